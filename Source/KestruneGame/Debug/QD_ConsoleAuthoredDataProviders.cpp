/*
 * Supplies the developer console with values for four kinds of argument: character tags, lore
 * entries, lore types and save slots. For each kind, Complete lists the options, BuildPreview
 * fills the rows and status for one chosen option, and CompactDetail, where overridden, gives a
 * one-line summary. Lore entries depend on an earlier argument, the lore type, which arrives as
 * the query's DependencyValue. Options carry what the preview later needs, such as the asset path
 * or the detail text. Previews only describe: they spawn, unlock, save and load nothing.
 */
#include "KestruneGame/Debug/QD_ConsoleAuthoredDataProviders.h"

#include "Framework/AssetManager.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Compendium/QD_LoreCompendiumPluginSettings.h"
#include "KestruneGame/Compendium/QD_LoreDataAsset.h"
#include "KestruneGame/Data/KestrunePrimaryAssetFunctionLibrary.h"
#include "KestruneGame/Debug/QD_ConsoleWorldProviders.h"
#include "Object/Reflection.h"
#include "QD_ConsoleSubsystem.h"
#include "QD_SaveTypes.h"
#include "Tags/GameplayTagsManager.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleCharacterProvider, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_ConsoleLoreProvider, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_ConsoleLoreTypeProvider, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_ConsoleSaveProvider, KestruneGame) {}

namespace {
// The character and lore lists stay empty until a live player controller is in a world. The save
// list does not use this test.
bool HasWorld(const FQD_ConsoleValueContext& Context) {
  const APlayerController* Player = Context.Player.Get();
  return IsValid(Player) && Player->GetWorld();
}
}  // namespace

// ---- Characters -------------------------------------------------------------------------------

UQD_ConsoleCharacterProvider::UQD_ConsoleCharacterProvider() {
  TypeId = "Character";
  Title = "CHARACTER SPAWN";
  bUsesAsset = true;
}

TArray<FQD_ConsoleOption> UQD_ConsoleCharacterProvider::Complete(const FQD_ConsoleValueContext& Query) const {
  TArray<FQD_ConsoleOption> Options;
  if (!HasWorld(Query)) return Options;
  const UGameplayTagsManager& Tags = UGameplayTagsManager::Get();
  // The root tag may be absent from the tag table; asking without an error makes that an empty
  // list.
  const FGameplayTag Root = Tags.RequestGameplayTag("Character", /*bErrorIfNotFound=*/false);
  if (!Root.IsValid()) return Options;
  UAssetManager* Manager = UAssetManager::GetIfInitialized();
  const FGameplayTagContainer Below = Tags.RequestGameplayTagChildren(Root);
  for (const FGameplayTag& Tag : Below.GetGameplayTagArray()) {
    FPrimaryAssetId Id;
    // Depth 2 makes the first two tag levels the type: Character.A.B gives type Character.A and
    // name B. Character.A has no proper ancestor at that depth, so the conversion fails and the id
    // stays invalid.
    if (!UKestrunePrimaryAssetFunctionLibrary::ConvertGameplayTagToPrimaryAssetId(Tag, 2, Id)) Id = FPrimaryAssetId();
    FQD_ConsoleOption Option = QD_ConsoleProviders::MakeOption(Tag.ToString(), Tag.ToString(), "Character");
    Option.Identity = FName(Id.ToString());
    // A path is looked up only with a manager and a valid id. Tags without one are still listed,
    // marked Missing, so the user sees that the tag exists but has no definition.
    Option.AssetPath = Manager && Id.IsValid() ? Manager->GetPrimaryAssetPath(Id) : FSoftObjectPath();
    const bool bRegistered = Option.AssetPath.IsValid();
    Option.Resolution = bRegistered ? EQD_ConsoleValueStatus::Resolved : EQD_ConsoleValueStatus::Missing;
    Option.Status = bRegistered ? "Spawn definition" : "No registered spawn definition";
    Options.push_back(std::move(Option));
  }
  return Options;
}

void UQD_ConsoleCharacterProvider::BuildPreview(const FQD_ConsoleValueContext&, const FQD_ConsoleOption& Option,
                                                UObject* Asset) {
  // Set before the cast is tested, so the preview also counts as complete when there is no usable
  // asset.
  bComplete = true;
  const auto* Definition = Cast<UCharacterPrimaryDataAsset>(Asset);
  if (!Definition) {
    Status = "Character settings unavailable for this tag.";
    return;
  }
  Add(Option.Value, "Resolved tag: " + Definition->CharacterTag.ToString(), 0);
  // Character is a soft reference, and ToString only prints it; resolving it here would contradict
  // the status text below.
  Add("Character class", Definition->Character.ToString(), 0);
  Add("Appearance", FString::Printf("%d base presets | Skin override: %s", Num(Definition->BaseCustomizationPresets),
                                    *Definition->VuzareSkinParameterOverrideAsset.ToString()),
      0);
  Status = "Spawn definition; no actor is spawned and the soft character class is not requested.";
}

FString UQD_ConsoleCharacterProvider::CompactDetail(const FQD_ConsoleOption& Option) const {
  // Gives for example "Spawn definition | Character.A.B"; an option without a status falls back to
  // "Character | Character.A.B".
  return Option.Status.IsEmpty() ? "Character | " + Option.Value : Option.Status + " | " + Option.Value;
}

// ---- Lore -------------------------------------------------------------------------------------

namespace {
const TArray<FPrimaryAssetType>& LoreTypes() {
  // The function returns a reference, so the empty fallback has to be static to outlive the call.
  static const TArray<FPrimaryAssetType> None;
  const UQD_LoreCompendiumPluginSettings* Settings = UQD_LoreCompendiumPluginSettings::GetDefaultSettings();
  return Settings ? Settings->LoreAssetTypes : None;
}
}  // namespace

UQD_ConsoleLoreProvider::UQD_ConsoleLoreProvider() {
  TypeId = "Lore";
  Title = "LORE ENTRY";
  bUsesAsset = true;
}

TArray<FQD_ConsoleOption> UQD_ConsoleLoreProvider::Complete(const FQD_ConsoleValueContext& Query) const {
  TArray<FQD_ConsoleOption> Options;
  // Without a chosen lore type there is nothing to list, so an unset dependency gives no options.
  if (!HasWorld(Query) || !Query.DependencyValue.has_value()) return Options;
  const FPrimaryAssetType Type(FName(*Query.DependencyValue.value()));
  const TArray<FPrimaryAssetType>& Types = LoreTypes();
  // Only types named in the lore settings are accepted. Without this test any registered primary
  // asset type typed as the first argument, such as a character's, would be listed as lore.
  if (std::find(Types.begin(), Types.end(), Type) == Types.end()) return Options;
  UAssetManager* Manager = UAssetManager::GetIfInitialized();
  TArray<FPrimaryAssetId> Ids;
  if (!Manager || !Manager->GetPrimaryAssetIdList(Type, Ids)) return Options;
  for (const FPrimaryAssetId& Id : Ids) {
    const FString Name = Id.PrimaryAssetName.ToString();
    FQD_ConsoleOption Option = QD_ConsoleProviders::MakeOption(Name, Name, Type.ToString());
    // The value shown is the bare asset name, while the identity holds type and name together, so
    // equal names under two types stay apart.
    Option.Identity = FName(Id.ToString());
    Option.AssetPath = Manager->GetPrimaryAssetPath(Id);
    Option.Resolution = EQD_ConsoleValueStatus::Resolved;
    Options.push_back(std::move(Option));
  }
  return Options;
}

void UQD_ConsoleLoreProvider::BuildPreview(const FQD_ConsoleValueContext&, const FQD_ConsoleOption&, UObject* Asset) {
  bComplete = true;
  const auto* Entry = Cast<UQD_LoreDataAsset>(Asset);
  if (!Entry) {
    Status = "Lore settings unavailable.";
    return;
  }
  Add(Entry->GetLoreAssetName().ToString(), "Category: " + Entry->GetSubCategory().ToString(), 0);
  // The image belongs to the row just added. The test is needed because back() on an empty array
  // is undefined.
  if (!Rows.empty()) Rows.back().Icon = TSoftObjectPtr<UObject>(Entry->GetUnlockedAssetImage().ToSoftObjectPath());
  for (const TObjectPtr<UQD_LoreAdditionalSlotData>& Slot : Entry->GetAdditionalInfoSlots()) {
    // Stops as soon as the row limit has been reported; the same flag then picks the status text,
    // so a cut list is announced as partial. Null slots are passed over.
    if (bLimited) break;
    if (Slot) Add(Slot->AdditionalSlotTag.ToString(), "Additional information slot", 1);
  }
  Status = bLimited ? "Partial lore preview; row limit reached." : "Authored compendium entry; unlock state is unchanged.";
}

FString UQD_ConsoleLoreProvider::CompactDetail(const FQD_ConsoleOption& Option) const { return "Lore | " + Option.Value; }

UQD_ConsoleLoreTypeProvider::UQD_ConsoleLoreTypeProvider() {
  TypeId = "LoreType";
  Title = "LORETYPE PREVIEW";
  RefreshSeconds = 1.f;
}

TArray<FQD_ConsoleOption> UQD_ConsoleLoreTypeProvider::Complete(const FQD_ConsoleValueContext& Query) const {
  TArray<FQD_ConsoleOption> Options;
  if (!HasWorld(Query)) return Options;
  // The options come straight from the settings in their order, without asking the asset manager,
  // so a type with no registered entries is listed too.
  for (const FPrimaryAssetType& Type : LoreTypes()) {
    FQD_ConsoleOption Option = QD_ConsoleProviders::MakeOption(Type.ToString(), Type.ToString(), "Lore category");
    Option.Identity = FName(Type.ToString());
    Options.push_back(std::move(Option));
  }
  return Options;
}

void UQD_ConsoleLoreTypeProvider::BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option, UObject*) {
  // When OpenPreview refuses, it ends here without rows and without ClosePreview; the two calls
  // frame the rows of a preview that did open.
  if (!QD_ConsoleProviders::OpenPreview(*this, Context)) return;
  TArray<FPrimaryAssetId> Ids;
  // The result of the lookup is not tested: without a manager the array stays empty and the row
  // reads "0 registered lore entries".
  if (UAssetManager* Manager = UAssetManager::GetIfInitialized()) Manager->GetPrimaryAssetIdList(FPrimaryAssetType(FName(*Option.Value)), Ids);
  Add(Option.Value, FString::Printf("%d registered lore entries", Num(Ids)), 0);
  Add("Next argument", "Choose the exact lore asset name to unlock. Previewing unlocks nothing.", 0);
  QD_ConsoleProviders::ClosePreview(*this, Option.Value);
}

// ---- Save slots -------------------------------------------------------------------------------

UQD_ConsoleSaveProvider::UQD_ConsoleSaveProvider() {
  TypeId = "Save";
  Title = "SAVE SLOT";
}

TArray<FQD_ConsoleOption> UQD_ConsoleSaveProvider::Complete(const FQD_ConsoleValueContext& Query) const {
  UQD_ConsoleSubsystem* Console = UQD_ConsoleSubsystem::ForPlayer(Query.Player.Get());
  // The player may be null here; whenever no console subsystem is found for it, the list is empty.
  // The slots come from the subsystem, which is given the save directory.
  return Console ? Console->GetSaveSlots(QD_SaveLoad::GetSaveGamesDirectory()) : TArray<FQD_ConsoleOption>();
}

void UQD_ConsoleSaveProvider::BuildPreview(const FQD_ConsoleValueContext&, const FQD_ConsoleOption& Option, UObject*) {
  bComplete = true;
  Add(Option.Value, "Existing local save slot", 0);
  // Detail is presented as the modification time here and in CompactDetail, so GetSaveSlots has to
  // keep putting that text there.
  Add("Last modified", Option.Detail, 0);
  Add("Save / load", "SaveGame writes a snapshot; LoadGame restores the named slot. Preview does not open save contents.", 0);
  Status = "Cached local file metadata; server save slots may differ.";
}

FString UQD_ConsoleSaveProvider::CompactDetail(const FQD_ConsoleOption& Option) const { return "Saved " + Option.Detail; }
