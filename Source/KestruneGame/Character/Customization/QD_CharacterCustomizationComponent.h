#pragma once
// UQD_CharacterCustomizationComponent: turns a customization descriptor into meshes and
// materials on a character. The authority merges the base descriptor and the slot overrides into
// the final descriptor, which replicates; every machine loads its assets asynchronously and then
// builds one skeletal mesh component per slot on the main mesh.

#include <memory>

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationDescriptor.h"
#include "KestruneGame/Character/QD_CharacterActorComponent.h"
#include "Object/Delegates.h"
#include "Object/SoftObjectPath.h"
#include "Object/WeakObjectPtr.h"

class UMaterialInstanceDynamic;
class UQD_CharacterCustomizationPreset;
class UQD_CharacterCustomizationCollection;
class UQD_ParameterCustomizationAsset;
class UQD_SkeletalMeshCustomizationAsset;
class USkeletalMeshComponent;
struct FStreamableHandle;

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FQD_OnCustomizationUpdateFinished);

// Runtime state of one slot.
struct FQD_CustomizationSlotEntry {
  QD_STRUCT(FQD_CustomizationSlotEntry)

  // Stores the component and its slot index; a live component stops receiving decals.
  void SetComponent(USkeletalMeshComponent* InComponent, int32 InSlotIndex);
  // Takes the descriptor's socket and the assets its names resolve to in the collection, as far
  // as they are loaded; a name that resolves to nothing keeps the asset the entry had.
  void ResolveAssets(const FQD_CustomizationSlotDescriptor& Descriptor,
                     const UQD_CharacterCustomizationCollection* Collection);
  // Puts the entry's mesh, materials and parameters on its component.
  void Apply();
  // The morph-target weights of a character-mesh asset, in map order; false when none.
  bool GetMorphTargets(TArray<std::pair<FName, float>>& Out) const;
  void Reset();

  TObjectPtr<USkeletalMeshComponent> EntryComponent;
  FGameplayTag EntrySlotTag;
  TArray<TWeakObjectPtr<UMaterialInstanceDynamic>> DynamicMaterials;
  TObjectPtr<UQD_SkeletalMeshCustomizationAsset> SlotSkeletalMesh;
  TObjectPtr<UQD_ParameterCustomizationAsset> SlotParameters;
  FName AttachSocket;
  // The component was made for the slot and goes with it.
  bool SlotOwnsComponentLifetime = false;
  // The slot's place in the descriptor it was applied from.
  int32 SlotIndex = INDEX_NONE;
};

class UQD_CharacterCustomizationComponent : public UQD_CharacterActorComponent {
  QD_CLASS(UQD_CharacterCustomizationComponent, UQD_CharacterActorComponent)

  UQD_CharacterCustomizationComponent();
  ~UQD_CharacterCustomizationComponent() override;

  void SetBaseCustomizationDescriptor(const FQD_CharacterCustomizationDescriptor& InDescriptor,
                                      bool GenerateNewDescriptor);
  // The preset fills the base descriptor (its "Random" names chosen now).
  void SetBaseCustomizationDescriptorFromPreset(UQD_CharacterCustomizationPreset* InPreset, bool GenerateNewDescriptor);
  void AddSlotOverride(const FQD_CustomizationSlotDescriptor& SlotDescriptor, bool GenerateNewDescriptor);
  void RemoveSlotOverride(FGameplayTag SlotTag, bool GenerateNewDescriptor);
  void ClearAllSlotOverrides(bool GenerateNewDescriptor);
  void CopyBaseCustomizationDescriptor(FQD_CharacterCustomizationDescriptor& Out) const { Out = BaseCustomizationDescriptor; }
  void CopyFinalCustomizationDescriptor(FQD_CharacterCustomizationDescriptor& Out) const {
    Out = FinalCustomizationDescriptor;
  }
  bool HasAnyCustomization() const { return FinalCustomizationDescriptor.IsValid(); }
  void SetSkinOverrideFromName(FName InAssetName);
  void ClearSkinOverride();
  void SetForcedLodLevel(int32 InLodLevel);
  void SetLightChannels(bool bInLightChannel0, bool bInLightChannel1, bool bInLightChannel2);
  void SetMainCustomizationMesh(USkeletalMeshComponent* InMainCustomizationMesh) {
    MainCustomizationMesh = InMainCustomizationMesh;
  }
  void CleanupAllSlots();
  void CleanupGeneratedData() { FinalCustomizationDescriptor.ClearDeform(); }
  void OnCustomizationAssetsLoaded();
  void OnSkinOverrideAssetLoaded(const FSoftObjectPath& AssetPath, UObject* LoadedObject);
  void OnRep_FinalCustomizationDescriptor();
  void OnRep_SkinOverrideName();

  // Composes the final descriptor on the authority, then updates.
  void GenerateFinalCustomizationDescriptor();
  // Cleans up and loads what the final descriptor needs, then applies it.
  void RequestCustomizationUpdate();
  void ApplyCustomization();
  void UpdateSkinOverride();
  void ApplySkinOverride();

  const TArray<TObjectPtr<USkeletalMeshComponent>>& GetGeneratedCustomizationMeshes() const {
    return GeneratedCustomizationMeshes;
  }
  bool IsCustomizationLoadPending() const;

  FQD_CharacterCustomizationDescriptor FinalCustomizationDescriptor;
  FQD_CharacterCustomizationDescriptor BaseCustomizationDescriptor;
  TObjectPtr<UQD_CharacterCustomizationCollection> CustomizationCollection;
  TObjectPtr<USkeletalMeshComponent> MainCustomizationMesh;
  TArray<TObjectPtr<USkeletalMeshComponent>> GeneratedCustomizationMeshes;
  TMap<FGameplayTag, FQD_CustomizationSlotEntry> CustomizationSlots;
  FName SkinOverrideName;
  TObjectPtr<UQD_ParameterCustomizationAsset> SkinOverrideParameters;
  FQD_OnCustomizationUpdateFinished OnCustomizationUpdateFinished;

 private:
  void FindCustomizationCollection();
  void CreateSlotComponent(FQD_CustomizationSlotEntry& Entry, int32 SlotIndex);

  TMap<FGameplayTag, FQD_CustomizationSlotDescriptor> SlotOverrides;
  std::shared_ptr<FStreamableHandle> CustomizationLoadHandle;
  // The pending load of a skin override; a newer name cancels it.
  std::shared_ptr<FStreamableHandle> SkinOverrideLoadHandle;
  bool bLightingChannel0 = true;
  bool bLightingChannel1 = true;
  bool bLightingChannel2 = true;
  int32 ForcedLodLevel = 0;
};
