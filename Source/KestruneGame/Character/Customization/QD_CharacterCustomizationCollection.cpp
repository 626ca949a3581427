/*
 * Finds customization assets through the asset manager, files them by slot and name for one
 * character type, and answers name look-ups with soft pointers. A request for a collection makes
 * the subsystem load its catalogue if that is still empty, and a collection that comes in without
 * maps is gathered on the way. GatherDescriptorAssets then turns the names in a descriptor into
 * asset paths for the caller to stream. Look-ups read the gathered maps and nothing else, so
 * gathering has to come first. Registration blocks at the top set which fields may be edited, read
 * or saved.
 */
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationCollection.h"

#include <cstdlib>

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationDescriptor.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationSubsystem.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "Framework/AssetManager.h"
#include "Object/Reflection.h"
#include "World/Engine.h"

using namespace KestruneGameplayTags;

QD_IMPLEMENT_STRUCT(FQD_MorphTarget, KestruneGame) {
  QD_PROPERTY(R, MorphTargetName, CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame);
  QD_PROPERTY(R, MorphTargetValue, CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame);
}
QD_IMPLEMENT_STRUCT(FQD_CustomizationDeformData, KestruneGame) {
  QD_PROPERTY(R, MorphTargets, CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame);
}
QD_IMPLEMENT_STRUCT(FQD_CustomizationSlotDescriptor, KestruneGame) {
  constexpr EPropertyFlags F = CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame;
  QD_PROPERTY(R, SlotTag, F);
  QD_PROPERTY(R, SlotMesh, F);
  QD_PROPERTY(R, SlotParameters, F);
  QD_PROPERTY(R, SlotAttachSocket, F);
}
// The descriptor and the structs nested in it carry CPF_SaveGame on every field, because together
// they are the saved look. The asset classes below omit the flag: a save refers to assets by name,
// not by content.
QD_IMPLEMENT_STRUCT(FQD_CharacterCustomizationDescriptor, KestruneGame) {
  constexpr EPropertyFlags F = CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame;
  QD_PROPERTY(R, CharacterType, F);
  QD_PROPERTY(R, DeformName, F);
  QD_PROPERTY(R, SkinOverrideParameters, F);
  QD_PROPERTY(R, CharacterScale, F);
  QD_PROPERTY(R, CustomizationSlots, F);
  QD_PROPERTY(R, DeformData, F);
}

QD_IMPLEMENT_ENUM(EQD_CustomizationAssetReleasableState, KestruneGame) {
  E.Value("Data", int64(EQD_CustomizationAssetReleasableState::Data));
  E.Value("Testing", int64(EQD_CustomizationAssetReleasableState::Testing));
  E.Value("Releasable", int64(EQD_CustomizationAssetReleasableState::Releasable));
}
QD_IMPLEMENT_ENUM(EQD_CustomizationAssetType, KestruneGame) {
  E.Value("Mesh", int64(EQD_CustomizationAssetType::Mesh));
  E.Value("Parameter", int64(EQD_CustomizationAssetType::Parameter));
  E.Value("Deform", int64(EQD_CustomizationAssetType::Deform));
}

QD_IMPLEMENT_CLASS(UQD_BaseCustomizationAsset, KestruneGame) {
  QD_PROPERTY(R, Icon, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, ReleasableState, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, AllowedCharacterTypes, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, AllowedSlots, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, BlockedSlots, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, AllowedGender, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, bShowInCustomizationScreen, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UQD_SkeletalMeshCustomizationAsset, KestruneGame) {
  QD_PROPERTY(R, SkeletalMesh, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, OverrideMaterials, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, UseCustomAnimationBlueprint, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, AttachSocketName, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, AnimationBlueprint, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UQD_CharacterMeshCustomizationAsset, KestruneGame) {
  QD_PROPERTY(R, MorphTargetsToApply,
             CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UQD_ClothingPieceCustomizationAsset, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_HairStyleCustomizationAsset, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_ParameterCustomizationAsset, KestruneGame) {
  QD_PROPERTY(R, ScalarParameters, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, VectorParameters, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, TextureParameters, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FQD_CustomizationMorphTarget, KestruneGame) {
  QD_PROPERTY(R, MorphTargetName, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, MorphTargetMinValue, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, MorphTargetMaxValue, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UQD_DeformCustomizationAsset, KestruneGame) {
  QD_PROPERTY(R, MorphTargets, CPF_Edit | CPF_BlueprintVisible);
}

QD_IMPLEMENT_STRUCT(FQD_CharacterCustomizationCollectionEntry, KestruneGame) {
  QD_PROPERTY(R, EntryId, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, EntryGenderTag, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, EntryAsset, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FQD_CharacterCustomizationCollectionSlotMap, KestruneGame) {
  QD_PROPERTY(R, Map, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UQD_CharacterCustomizationCollection, KestruneGame) {
  QD_PROPERTY(R, CollectionCharacterType, CPF_Edit | CPF_BlueprintVisible);
  // The three maps are readable but not editable, since gathering overwrites them; the character
  // type above is the one authored input.
  QD_PROPERTY(R, CustomizationMeshAssets, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, CustomizationParameterAssets,
             CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, CustomizationDeformAssets, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_FUNCTION(R, GatherAllCustomizationAssets, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetAllNamesForDeforms, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetAllNamesForMeshSlot, FUNC_Native | FUNC_BlueprintCallable,
             {"InSlotTag", "InGenderTag"});
  QD_FUNCTION(R, GetAllNamesForParameterSlot, FUNC_Native | FUNC_BlueprintCallable,
             {"InSlotTag", "InGenderTag"});
  QD_FUNCTION(R, GetCollectionCharacterType, FUNC_Native | FUNC_BlueprintCallable);
}

QD_IMPLEMENT_CLASS(UQD_CharacterCustomizationSubsystem, KestruneGame) {
  QD_PROPERTY(R, CustomizationCollections, CPF_None);
  QD_FUNCTION(R, GetCustomizationCollection,
             FUNC_Native | FUNC_BlueprintCallable, {"InCharacterType"});
}

// ---- Descriptor -----------------------------------------------------------------------------

void FQD_CharacterCustomizationDescriptor::Reset() {
  // Skin, scale and deform data keep their values here, so a caller that needs a clean descriptor
  // has to assign a whole one.
  CharacterType = FGameplayTag();
  DeformName = NAME_None;
  CustomizationSlots.clear();
}

void FQD_CharacterCustomizationDescriptor::RandomizeDeformData(const UQD_DeformCustomizationAsset* DeformAsset) {
  // Existing morph values win over a new roll. This keeps a saved or already rolled face the same
  // however often the look is applied.
  if (!::IsValid(DeformAsset) || !DeformData.MorphTargets.empty()) return;
  for (const FQD_CustomizationMorphTarget& Target : DeformAsset->MorphTargets) {
    if (Target.MorphTargetName.IsNone()) continue;
    // The mask keeps the low 15 bits, so the fraction runs from 0 to 1 inclusive whatever RAND_MAX
    // is. With a range of -0.5 to 1.0 and a masked value of 16384, the fraction is about 0.5 and
    // the morph value about 0.25.
    const float Fraction = static_cast<float>(std::rand() & 0x7FFF) / 32767.f;
    DeformData.MorphTargets.push_back(
        {Target.MorphTargetName,
         Fraction * (Target.MorphTargetMaxValue - Target.MorphTargetMinValue) + Target.MorphTargetMinValue});
  }
}

// ---- Assets ---------------------------------------------------------------------------------

const FPrimaryAssetType UQD_BaseCustomizationAsset::PrimaryAssetType("CustomizationAsset");
// The same constant is used to build an asset's id and to ask the manager for the list, so both
// sides agree on the type. Changing the text also changes the ids of existing assets.
const FPrimaryAssetType UQD_CharacterCustomizationCollection::PrimaryAssetType("CustomizationCollection");

// Gender Any is the default so that an asset with no gender chosen is still listed under every
// gender filter.
UQD_BaseCustomizationAsset::UQD_BaseCustomizationAsset() : AllowedGender(TAG_Customization_Gender_Any) {}

FPrimaryAssetId UQD_BaseCustomizationAsset::GetPrimaryAssetId() const {
  const FPrimaryAssetId Base = Super::GetPrimaryAssetId();
  // The base class decides whether the object has an id at all; an invalid id is passed on
  // unchanged. A valid one is rebuilt with this family's type and the object's own name.
  return Base.IsValid() ? FPrimaryAssetId(PrimaryAssetType, GetFName()) : Base;
}

FPrimaryAssetId UQD_CharacterCustomizationCollection::GetPrimaryAssetId() const {
  const FPrimaryAssetId Base = Super::GetPrimaryAssetId();
  return Base.IsValid() ? FPrimaryAssetId(PrimaryAssetType, GetFName()) : Base;
}

TArray<UObject*> LoadPrimaryAssetsOfType(FPrimaryAssetType Type) {
  TArray<UObject*> Result;
  UAssetManager* Manager = UAssetManager::GetIfInitialized();
  TArray<FPrimaryAssetId> Ids;
  // Without a manager or a list the result is empty, not an error. The subsystem then keeps an
  // empty catalogue and tries again at the next request.
  if (!Manager || !Manager->GetPrimaryAssetIdList(Type, Ids)) return Result;
  for (const FPrimaryAssetId& Id : Ids) {
    const FSoftObjectPath Path = Manager->GetPrimaryAssetPath(Id);
    if (Path.IsNull()) continue;
    if (UObject* Object = Path.TryLoad()) Result.push_back(Object);
  }
  return Result;
}

// ---- Collection -----------------------------------------------------------------------------

namespace {
// Indexing creates the slot's map on first use. An asset allowed in two slots is filed twice, and
// one with no allowed slots is filed nowhere. Within a slot the key is the bare asset name, so a
// second asset of the same name replaces the first.
void FileUnderSlots(TMap<FGameplayTag, FQD_CharacterCustomizationCollectionSlotMap>& Maps,
                    const FGameplayTagContainer& Slots, const FQD_CharacterCustomizationCollectionEntry& Entry) {
  for (const FGameplayTag& Slot : Slots) Maps[Slot].Map[Entry.EntryId] = Entry;
}

TArray<FName> NamesForSlot(const TMap<FGameplayTag, FQD_CharacterCustomizationCollectionSlotMap>& Maps,
                           FGameplayTag SlotTag, FGameplayTag GenderTag) {
  TArray<FName> Names;
  if (!SlotTag.IsValid()) return Names;
  auto Found = Maps.find(SlotTag);
  if (Found == Maps.end()) return Names;
  // Asking for Any switches the filter off, including the check for a null asset. For a specific
  // gender G, entries marked G or Any pass and those marked with another gender are left out.
  const bool bAnyGender = GenderTag == TAG_Customization_Gender_Any.GetTag();
  for (const auto& [Name, Entry] : Found->second.Map) {
    if (bAnyGender || (!Entry.EntryAsset.IsNull() && (Entry.EntryGenderTag == TAG_Customization_Gender_Any.GetTag() ||
                                                      Entry.EntryGenderTag == GenderTag))) {
      Names.push_back(Name);
    }
  }
  return Names;
}

// Entries hold base-class pointers, so the typed pointer is rebuilt from the path without loading
// or checking the class. That T fits relies on gathering having sorted assets into maps by class.
// A miss at any step gives a null pointer, and find is used so that a look-up never adds an empty
// slot.
template <class T>
TSoftObjectPtr<T> FindInSlot(const TMap<FGameplayTag, FQD_CharacterCustomizationCollectionSlotMap>& Maps,
                             FName AssetName, FGameplayTag SlotTag) {
  if (!SlotTag.IsValid() || AssetName.IsNone()) return {};
  auto Slot = Maps.find(SlotTag);
  if (Slot == Maps.end()) return {};
  auto Entry = Slot->second.Map.find(AssetName);
  if (Entry == Slot->second.Map.end()) return {};
  return TSoftObjectPtr<T>(Entry->second.EntryAsset.ToSoftObjectPath());
}
}  // namespace

void UQD_CharacterCustomizationCollection::GatherAllCustomizationAssets() {
  // Clearing first makes this a full rebuild: an asset that is gone or no longer allowed does not
  // linger under its old name.
  CustomizationMeshAssets.clear();
  CustomizationParameterAssets.clear();
  CustomizationDeformAssets.clear();
  // The whole list is loaded synchronously before any filtering, so the cost depends on all
  // customization assets and not just on those of this character type.
  for (UObject* Object : LoadPrimaryAssetsOfType(UQD_BaseCustomizationAsset::PrimaryAssetType)) {
    auto* Asset = Cast<UQD_BaseCustomizationAsset>(Object);
    if (!::IsValid(Asset)) continue;
    // The match is exact, so allowing a parent tag does not allow its children. A collection with
    // no valid character type ends up with empty maps.
    if (!CollectionCharacterType.IsValid() || !Asset->AllowedCharacterTypes.HasTagExact(CollectionCharacterType)) {
      continue;
    }
    const FQD_CharacterCustomizationCollectionEntry Entry{Asset->GetFName(), Asset->AllowedGender,
                                                          TSoftObjectPtr<UQD_BaseCustomizationAsset>(Asset)};
    // IsA also accepts derived classes, so specialised mesh assets land in the mesh map. An asset
    // that fits none of the three branches is dropped.
    if (Asset->IsA<UQD_ParameterCustomizationAsset>()) {
      FileUnderSlots(CustomizationParameterAssets, Asset->AllowedSlots, Entry);
    } else if (Asset->IsA<UQD_SkeletalMeshCustomizationAsset>()) {
      FileUnderSlots(CustomizationMeshAssets, Asset->AllowedSlots, Entry);
    } else if (Asset->IsA<UQD_DeformCustomizationAsset>()) {
      // Deforms belong to the whole character, so they are keyed by name alone and their
      // AllowedSlots are not consulted.
      CustomizationDeformAssets[Entry.EntryId] = Entry;
    }
  }
}

TArray<FName> UQD_CharacterCustomizationCollection::GetAllNamesForDeforms() const {
  TArray<FName> Names;
  // Unlike the slot lists, deform names are returned without a gender filter.
  for (const auto& [Name, Entry] : CustomizationDeformAssets) Names.push_back(Name);
  return Names;
}

TArray<FName> UQD_CharacterCustomizationCollection::GetAllNamesForMeshSlot(FGameplayTag InSlotTag,
                                                                          FGameplayTag InGenderTag) const {
  return NamesForSlot(CustomizationMeshAssets, InSlotTag, InGenderTag);
}

TArray<FName> UQD_CharacterCustomizationCollection::GetAllNamesForParameterSlot(FGameplayTag InSlotTag,
                                                                               FGameplayTag InGenderTag) const {
  return NamesForSlot(CustomizationParameterAssets, InSlotTag, InGenderTag);
}

TSoftObjectPtr<UQD_DeformCustomizationAsset> UQD_CharacterCustomizationCollection::GetCustomizationDeformAsset(
    FName InAssetName) const {
  // Same contract as FindInSlot without the slot level: an empty or unknown name gives a null
  // pointer, and a found one may still point to an asset that is not in memory.
  if (InAssetName.IsNone()) return {};
  auto Found = CustomizationDeformAssets.find(InAssetName);
  if (Found == CustomizationDeformAssets.end()) return {};
  return TSoftObjectPtr<UQD_DeformCustomizationAsset>(Found->second.EntryAsset.ToSoftObjectPath());
}

TSoftObjectPtr<UQD_SkeletalMeshCustomizationAsset> UQD_CharacterCustomizationCollection::GetCustomizationMeshAsset(
    FName InAssetName, FGameplayTag InSlotTag) const {
  return FindInSlot<UQD_SkeletalMeshCustomizationAsset>(CustomizationMeshAssets, InAssetName, InSlotTag);
}

TSoftObjectPtr<UQD_ParameterCustomizationAsset>
UQD_CharacterCustomizationCollection::GetCustomizationParameterAsset(FName InAssetName, FGameplayTag InSlotTag) const {
  return FindInSlot<UQD_ParameterCustomizationAsset>(CustomizationParameterAssets, InAssetName, InSlotTag);
}

// ---- Subsystem ------------------------------------------------------------------------------

UQD_CharacterCustomizationSubsystem* UQD_CharacterCustomizationSubsystem::Get() {
  // Null before the engine object exists, so callers have to test the result.
  return GEngine ? GEngine->GetEngineSubsystem<UQD_CharacterCustomizationSubsystem>() : nullptr;
}

// Replaces the catalogue with what the asset manager lists now. A collection already in memory
// with filled maps is taken as it is, so a reload does not pick up newly added assets for it; that
// needs a direct call to GatherAllCustomizationAssets.
void UQD_CharacterCustomizationSubsystem::LoadCustomizationCollections() {
  CustomizationCollections.clear();
  for (UObject* Object : LoadPrimaryAssetsOfType(UQD_CharacterCustomizationCollection::PrimaryAssetType)) {
    auto* Collection = Cast<UQD_CharacterCustomizationCollection>(Object);
    if (!::IsValid(Collection)) continue;
    // Collections are authored without their maps (there is no editor step to gather them), so
    // one that arrives empty is gathered as it enters the catalogue.
    if (Collection->CustomizationMeshAssets.empty() && Collection->CustomizationParameterAssets.empty() &&
        Collection->CustomizationDeformAssets.empty()) {
      Collection->GatherAllCustomizationAssets();
    }
    CustomizationCollections.push_back(Collection);
  }
}

UQD_CharacterCustomizationCollection* UQD_CharacterCustomizationSubsystem::GetCustomizationCollection(
    FGameplayTag InCharacterType) {
  if (!InCharacterType.IsValid()) return nullptr;
  // The first request may block while collections and customization assets load. If nothing was
  // found, the list is still empty and the load is repeated on the next call.
  if (CustomizationCollections.empty()) LoadCustomizationCollections();
  for (const TObjectPtr<UQD_CharacterCustomizationCollection>& Collection : CustomizationCollections) {
    // The first exact match wins, in the asset manager's order, should two collections name the
    // same character type.
    if (::IsValid(Collection.Get()) && Collection->CollectionCharacterType == InCharacterType) return Collection.Get();
  }
  return nullptr;
}

bool UQD_CharacterCustomizationSubsystem::GatherDescriptorAssets(const FQD_CharacterCustomizationDescriptor& InDescriptor,
                                                                TArray<FSoftObjectPath>& Paths) {
  // A descriptor without slots counts as nothing to load, even if it names a deform or a skin.
  if (!InDescriptor.CharacterType.IsValid() || InDescriptor.CustomizationSlots.empty()) return false;
  const UQD_CharacterCustomizationCollection* Collection = GetCustomizationCollection(InDescriptor.CharacterType);
  if (!Collection) return false;
  // The return value says whether the path exists, not whether it was added. Two slots sharing a
  // mesh add its path once, yet both get true, so the second still has its parameters looked up.
  auto AddOnce = [&Paths](const FSoftObjectPath& Path) {
    if (Path.IsNull()) return false;
    if (std::find(Paths.begin(), Paths.end(), Path) == Paths.end()) Paths.push_back(Path);
    return true;
  };
  for (const FQD_CustomizationSlotDescriptor& Slot : InDescriptor.CustomizationSlots) {
    if (!Slot.SlotTag.IsValid() || Slot.SlotMesh.IsNone()) continue;
    // Parameters are applied to a mesh's materials, so a slot whose mesh is unknown to the
    // collection does not request them either.
    if (!AddOnce(Collection->GetCustomizationMeshAsset(Slot.SlotMesh, Slot.SlotTag).ToSoftObjectPath())) continue;
    AddOnce(Collection->GetCustomizationParameterAsset(Slot.SlotParameters, Slot.SlotTag).ToSoftObjectPath());
  }
  // Deform and skin are optional: their results are ignored, and a missing one adds no path.
  AddOnce(Collection->GetCustomizationDeformAsset(InDescriptor.DeformName).ToSoftObjectPath());
  AddOnce(Collection->GetCustomizationParameterAsset(InDescriptor.SkinOverrideParameters,
                                                     TAG_Customization_Slot_Skin.GetTag())
              .ToSoftObjectPath());
  // Paths is appended to and never cleared here, so entries the caller put in beforehand also make
  // this true.
  return !Paths.empty();
}
