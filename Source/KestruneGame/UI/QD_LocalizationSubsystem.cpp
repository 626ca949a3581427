/*
 * Loads localization assets and string tables for a world and turns input keys into label text.
 * Initialize walks the settings and loads what they list; GetInputKeyLabel later searches the
 * string tables in memory by id, so it depends on the key table having been loaded. When no table
 * or entry is found, the label falls back to the key's display name.
 */
#include "KestruneGame/UI/QD_LocalizationSubsystem.h"

#include "Framework/StringTable.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "UI/CommonInput.h"

QD_IMPLEMENT_CLASS(UQD_LocalizationDataAsset, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_LocalizationSubsystem, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_PROPERTY(R, LocalizationDataAssets, CPF_Transient | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}

namespace {
// Searches the loaded objects and loads nothing itself; a table that isn't in memory gives null.
const UStringTable* FindStringTable(FName TableId) {
  if (TableId.IsNone()) return nullptr;
  for (const UStringTable* Table : TObjectRange<UStringTable>(false)) {
    if (IsValid(Table) && Table->GetStringTableId() == TableId) return Table;
  }
  return nullptr;
}
// Null means the key is absent, while an entry with an empty string is still found and returned.
// The pointer leads into the table's own map, so use it before the table can change.
const FString* FindEntry(const UStringTable* Table, const FString& Key) {
  if (!Table) return nullptr;
  auto It = Table->Entries.find(Key);
  return It == Table->Entries.end() ? nullptr : &It->second;
}
}  // namespace

bool UQD_LocalizationSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  return Super::ShouldCreateSubsystem(Outer) && !GetClass()->HasAnyClassFlags(CLASS_Abstract);
}

void UQD_LocalizationSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // The script event runs before the settings are read, so LocalizationDataAssets isn't filled yet
  // when it is called.
  BP_OnInitialize();
  const UQD_LocalizationDeveloperSettings* Settings = UQD_LocalizationDeveloperSettings::Get();
  if (!Settings) return;
  // The loop walks a copy, so a change to the settings list during a load can't upset the
  // iteration.
  const TArray<TSoftObjectPtr<UObject>> Assets = Settings->LocalizationDataAssets;
  for (const TSoftObjectPtr<UObject>& Reference : Assets) {
    if (Reference.IsNull()) continue;
    UObject* Object = Reference.Get();
    if (!Object) Object = Reference.LoadSynchronous();
    // References to anything else are skipped quietly.
    if (auto* Asset = Cast<UQD_LocalizationDataAsset>(Object); IsValid(Asset)) LocalizationDataAssets.push_back(Asset);
  }
  const auto Tables = Settings->StringTableReferences;
  for (const auto& [Name, Reference] : Tables) {
    if (!Reference.bPreload || Reference.StringTable.IsNull()) continue;
    // A table already in memory isn't loaded again.
    if (!Reference.StringTable.Get()) Reference.StringTable.LoadSynchronous();
  }
}

void UQD_LocalizationSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(LocalizationDataAssets);
}

FText UQD_LocalizationSubsystem::GetInputKeyLabel(const FKey& Key, bool bLongName) {
  // The id is looked up once and kept; while it is still none, each call asks the settings again.
  if (InputKeysTableId.IsNone()) {
    if (const UQD_LocalizationDeveloperSettings* Settings = UQD_LocalizationDeveloperSettings::Get()) {
      InputKeysTableId = Settings->GetStringTableIdFromReferencedData(FName("InputKeys"));
    }
  }
  const UStringTable* Table = FindStringTable(InputKeysTableId);
  const FString Base = "INPUTKEYS_" + Key.GetFName().ToString();
  if (!bLongName) {
    // For a key named SpaceBar this tries "INPUTKEYS_SpaceBar_Short"; if that is absent, the line
    // below tries "INPUTKEYS_SpaceBar".
    if (const FString* Short = FindEntry(Table, Base + "_Short")) return FText::FromString(*Short);
  }
  if (const FString* Entry = FindEntry(Table, Base)) return FText::FromString(*Entry);
  return GetKeyDisplayName(Key, bLongName);
}
