#pragma once
// UQD_CharacterCustomizationCollection: every customization asset allowed for one character
// type, by slot and by name. Gathering fills the maps from the asset manager's
// "CustomizationAsset" list; look-ups never load.

#include "KestruneGame/Character/Customization/QD_CustomizationAssets.h"
#include "Object/SoftObjectPath.h"

struct FQD_CharacterCustomizationCollectionEntry {
  QD_STRUCT(FQD_CharacterCustomizationCollectionEntry)
  FName EntryId;
  FGameplayTag EntryGenderTag;
  TSoftObjectPtr<UQD_BaseCustomizationAsset> EntryAsset;
};

struct FQD_CharacterCustomizationCollectionSlotMap {
  QD_STRUCT(FQD_CharacterCustomizationCollectionSlotMap)
  TMap<FName, FQD_CharacterCustomizationCollectionEntry> Map;
};

class UQD_CharacterCustomizationCollection : public UKestrunePrimaryDataAsset {
  QD_CLASS(UQD_CharacterCustomizationCollection, UKestrunePrimaryDataAsset)

  static const FPrimaryAssetType PrimaryAssetType;
  FPrimaryAssetId GetPrimaryAssetId() const override;

  // Rebuilds the three maps from every "CustomizationAsset" allowed for the character type.
  void GatherAllCustomizationAssets();

  TArray<FName> GetAllNamesForDeforms() const;
  // Names of the slot: all of them for gender Any, else the gender's and the Any entries.
  TArray<FName> GetAllNamesForMeshSlot(FGameplayTag InSlotTag, FGameplayTag InGenderTag) const;
  TArray<FName> GetAllNamesForParameterSlot(FGameplayTag InSlotTag, FGameplayTag InGenderTag) const;
  FGameplayTag GetCollectionCharacterType() const { return CollectionCharacterType; }
  TSoftObjectPtr<UQD_DeformCustomizationAsset> GetCustomizationDeformAsset(FName InAssetName) const;
  TSoftObjectPtr<UQD_SkeletalMeshCustomizationAsset> GetCustomizationMeshAsset(FName InAssetName,
                                                                              FGameplayTag InSlotTag) const;
  TSoftObjectPtr<UQD_ParameterCustomizationAsset> GetCustomizationParameterAsset(FName InAssetName,
                                                                                FGameplayTag InSlotTag) const;

  FGameplayTag CollectionCharacterType;
  TMap<FGameplayTag, FQD_CharacterCustomizationCollectionSlotMap> CustomizationMeshAssets;
  TMap<FGameplayTag, FQD_CharacterCustomizationCollectionSlotMap> CustomizationParameterAssets;
  TMap<FName, FQD_CharacterCustomizationCollectionEntry> CustomizationDeformAssets;
};

// The assets of a primary asset type, each loaded synchronously (found in memory first), in the
// asset manager's order; entries that do not load are left out.
TArray<UObject*> LoadPrimaryAssetsOfType(FPrimaryAssetType Type);
