/*
 * Sorts identity data classes into three lists by kind, keyed by name, and answers lookups from
 * them. GatherIdentities empties the lists, scans the content path and passes each loaded class to
 * AddIdentityClass. The lookups see only what has been listed so far, and identities are handed
 * out as class default objects, which all callers share.
 */
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityCollection.h"

#include <algorithm>

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "Core/Math/MathUtility.h"
#include "KestruneGame/Data/Characters/Identity/QD_BaseGurrowIdentityData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "Framework/AssetRegistry.h"
#include "Object/Reflection.h"
#include "Object/SoftObjectPath.h"

QD_IMPLEMENT_CLASS(UQD_BaseGurrowIdentityData, KestruneGame) {
  QD_PROPERTY(R, IdentityName, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, IdentityType, CPF_Edit | CPF_BlueprintVisible);
  const EFunctionFlags Event = FUNC_Native | FUNC_BlueprintEvent | FUNC_BlueprintCallable;
  QD_FUNCTION(R, GetAvatarClass, Event);
  QD_FUNCTION(R, GetIdentityCustomizationPreset, Event);
  QD_FUNCTION(R, SetIdentityCustomizationPreset, Event, {"InPreset"});
  QD_FUNCTION(R, GetIdentityRuntimeDataClass, Event);
  QD_FUNCTION(R, InitializeAvatar, Event, {"Avatar"});
  QD_FUNCTION(R, TryPopulateRuntimeData, Event, {"DataToPopulate"});
  QD_FUNCTION(R, TryInitializeRuntimeIdentity, Event, {"RuntimeIdentity"});
  QD_FUNCTION(R, TryPopulateEditorPreviewRuntimeData, Event, {"DataToPopulate"});
  QD_FUNCTION(R, ReceiveRestoreRuntimeData, Event, {"DataToRestore"});
}

// The plain runtime data class serves unless an identity class overrides this.
UClass* UQD_BaseGurrowIdentityData::GetIdentityRuntimeDataClass() const {
  return UQD_GurrowIdentityRuntimeData::StaticClass();
}

QD_IMPLEMENT_CLASS(UQD_GurrowIdentityCollection, KestruneGame) {
  QD_PROPERTY(R, IdentityDataPath, CPF_Edit);
  QD_PROPERTY(R, AuthoredGurrowIdentityList, CPF_BlueprintVisible);
  QD_PROPERTY(R, RandomizedGurrowIdentityList, CPF_BlueprintVisible);
  QD_PROPERTY(R, DruvelIdentityList, CPF_BlueprintVisible);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, GatherIdentities, Callable);
  QD_FUNCTION(R, GetAllIdentityNames, Callable);
  QD_FUNCTION(R, GetIdentityObject, Callable, {"InDescription"});
  QD_FUNCTION(R, GetRandomDruvelIdentity, Callable);
}

// The pointer leads to the member itself, so a later gather changes what it shows.
const UQD_GurrowIdentityCollection::FIdentityList* UQD_GurrowIdentityCollection::GetList(EQD_GurrowIdentityType Type) const {
  switch (Type) {
    case EQD_GurrowIdentityType::RandomizedGurrow: return &RandomizedGurrowIdentityList;
    case EQD_GurrowIdentityType::AuthoredGurrow: return &AuthoredGurrowIdentityList;
    case EQD_GurrowIdentityType::Druvel: return &DruvelIdentityList;
    default: return nullptr;
  }
}

void UQD_GurrowIdentityCollection::GatherIdentities() {
  // Cleared before the path is tested, so an empty path leaves empty lists rather than old
  // entries.
  AuthoredGurrowIdentityList.clear();
  RandomizedGurrowIdentityList.clear();
  DruvelIdentityList.clear();
  if (IdentityDataPath.IsEmpty()) return;
  IAssetRegistry& Registry = IAssetRegistry::Get();
  // The registry reports only assets it knows of, so the folder is scanned before it is queried.
  Registry.ScanPathsSynchronous({IdentityDataPath});
  TArray<FAssetData> Assets;
  Registry.GetAssetsByPath(FName(IdentityDataPath), Assets, /*bRecursive=*/true);
  for (const FAssetData& Asset : Assets) {
    // A Blueprint's generated class carries the asset's name with "_C" added: package
    // /Game/Ids/Foo with asset Foo gives /Game/Ids/Foo.Foo_C. Assets without such a class load as
    // null, which AddIdentityClass skips.
    const FSoftClassPath ClassPath(Asset.PackageName.ToString() + "." + Asset.AssetName.ToString() + "_C");
    AddIdentityClass(ClassPath.TryLoadClass());
  }
}

void UQD_GurrowIdentityCollection::AddIdentityClass(UClass* Class) {
  if (!Class || !Class->IsChildOf(UQD_BaseGurrowIdentityData::StaticClass())) return;
  // Name and kind are read from the default object, so no instance is needed.
  const auto* Defaults = Cast<UQD_BaseGurrowIdentityData>(Class->GetDefaultObject());
  if (!Defaults || Defaults->IdentityName.IsNone()) return;
  const char* Duplicate = nullptr;
  FIdentityList* List = nullptr;
  switch (Defaults->IdentityType) {
    case EQD_GurrowIdentityType::RandomizedGurrow:
      List = &RandomizedGurrowIdentityList;
      Duplicate = "Duplicate Randomized Gurrow identity name '%s'.";
      break;
    case EQD_GurrowIdentityType::AuthoredGurrow:
      List = &AuthoredGurrowIdentityList;
      Duplicate = "Duplicate authored Gurrow identity name '%s'.";
      break;
    case EQD_GurrowIdentityType::Druvel:
      List = &DruvelIdentityList;
      Duplicate = "Duplicate Druvel identity name '%s'.";
      break;
    default: return;
  }
  // Names need to be unique only within a kind. Which of two duplicates stays depends on the order
  // in which they are added.
  if (List->contains(Defaults->IdentityName)) {
    UE_LOG(LogKestrune, Error, Duplicate, *Defaults->IdentityName.ToString());
    return;
  }
  (*List)[Defaults->IdentityName] = Class;
}

TArray<FName> UQD_GurrowIdentityCollection::GetAllIdentityNames() const {
  TArray<FName> Names;
  // A name used in two kinds appears twice in the result.
  for (const FIdentityList* List : {&DruvelIdentityList, &AuthoredGurrowIdentityList, &RandomizedGurrowIdentityList}) {
    for (const auto& [Name, Class] : *List) {
      if (const UQD_BaseGurrowIdentityData* Defaults = Class.GetDefaultObject()) Names.push_back(Defaults->IdentityName);
    }
  }
  // The sort goes by text, not by the order FName itself uses for map keys.
  std::stable_sort(Names.begin(), Names.end(), [](const FName& A, const FName& B) { return A.LexicalLess(B); });
  return Names;
}

UQD_BaseGurrowIdentityData* UQD_GurrowIdentityCollection::GetIdentityObject(
    const FQD_GurrowIdentityDescription& InDescription) const {
  const FIdentityList* List = GetList(InDescription.IdentityType);
  if (!List) return nullptr;
  // Uses find, so asking for an unknown name does not add an entry.
  const auto It = List->find(InDescription.IdentityName);
  return It == List->end() ? nullptr : It->second.GetDefaultObject();
}

FName UQD_GurrowIdentityCollection::GetRandomDruvelIdentity() const {
  // Without this, an empty list would ask for a number between 0 and -1.
  if (DruvelIdentityList.empty()) return NAME_None;
  // Both ends are included: with four names the index runs from 0 to 3. The map has no access by
  // index, so the next line walks there from the beginning.
  const int32 Index = FMath::RandRange(0, Num(DruvelIdentityList) - 1);
  return std::next(DruvelIdentityList.begin(), Index)->first;
}
