/*
 * Defines a small asset hierarchy over one base that carries the status and the tag filters shared
 * by every kind. Mesh assets branch into body, clothing and hair types; parameter sets and deforms
 * derive from the base directly. The types are almost pure data, and the filters are stored here
 * but not applied here.
 */
#pragma once
// The customization assets a collection indexes: meshes for body slots, material-parameter sets
// and body-shape deforms. All report the primary asset type "CustomizationAsset". Textures and
// materials are held as plain object references: nothing is drawn headless.

#include "Core/Math/Color.h"
#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Object/SubclassOf.h"
#include "Tags/GameplayTagContainer.h"

// The values rise with readiness, so states can be compared by order.
enum class EQD_CustomizationAssetReleasableState : uint8 { Data = 0, Testing = 1, Releasable = 2 };
QD_DECLARE_ENUM(EQD_CustomizationAssetReleasableState)
enum class EQD_CustomizationAssetType : uint8 { Mesh = 0, Parameter = 1, Deform = 2 };
// GetOptionNames in the preset switches on this kind to pick the collection query.
QD_DECLARE_ENUM(EQD_CustomizationAssetType)

class UQD_BaseCustomizationAsset : public UKestrunePrimaryDataAsset {
  QD_CLASS(UQD_BaseCustomizationAsset, UKestrunePrimaryDataAsset)

  UQD_BaseCustomizationAsset();
  FPrimaryAssetId GetPrimaryAssetId() const override;

  static const FPrimaryAssetType PrimaryAssetType;

  TObjectPtr<UObject> Icon;
  // A new asset starts in the lowest state until it is authored otherwise.
  EQD_CustomizationAssetReleasableState ReleasableState = EQD_CustomizationAssetReleasableState::Data;
  FGameplayTagContainer AllowedCharacterTypes;
  FGameplayTagContainer AllowedSlots;
  FGameplayTagContainer BlockedSlots;
  FGameplayTag AllowedGender;
  bool bShowInCustomizationScreen = true;
};

// Holds what the body, clothing and hair types below have in common.
class UQD_SkeletalMeshCustomizationAsset : public UQD_BaseCustomizationAsset {
  QD_CLASS(UQD_SkeletalMeshCustomizationAsset, UQD_BaseCustomizationAsset)

  TObjectPtr<USkeletalMesh> SkeletalMesh;
  // By material index; an unset element keeps the mesh's own material.
  TArray<TObjectPtr<UObject>> OverrideMaterials;
  bool UseCustomAnimationBlueprint = false;
  FName AttachSocketName;
  TSubclassOf<UAnimInstance> AnimationBlueprint;
};

// Adds morph weights keyed by target name, so a target has one weight per asset.
class UQD_CharacterMeshCustomizationAsset : public UQD_SkeletalMeshCustomizationAsset {
  QD_CLASS(UQD_CharacterMeshCustomizationAsset, UQD_SkeletalMeshCustomizationAsset)
  TMap<FName, float> MorphTargetsToApply;
};

// Adds no data; the separate class lets clothing be told apart by type.
class UQD_ClothingPieceCustomizationAsset : public UQD_SkeletalMeshCustomizationAsset {
  QD_CLASS(UQD_ClothingPieceCustomizationAsset, UQD_SkeletalMeshCustomizationAsset)
};

class UQD_HairStyleCustomizationAsset : public UQD_SkeletalMeshCustomizationAsset {
  QD_CLASS(UQD_HairStyleCustomizationAsset, UQD_SkeletalMeshCustomizationAsset)
};

// Each map holds one value per parameter name, but the same name may occur in more than one map.
class UQD_ParameterCustomizationAsset : public UQD_BaseCustomizationAsset {
  QD_CLASS(UQD_ParameterCustomizationAsset, UQD_BaseCustomizationAsset)

  bool HasAnyParameter() const {
    // Counts entries, not values: a scalar of 0 or a null texture still makes this true.
    return !ScalarParameters.empty() || !VectorParameters.empty() || !TextureParameters.empty();
  }

  TMap<FName, float> ScalarParameters;
  TMap<FName, FLinearColor> VectorParameters;
  TMap<FName, TObjectPtr<UObject>> TextureParameters;
};

struct FQD_CustomizationMorphTarget {
  QD_STRUCT(FQD_CustomizationMorphTarget)
  FName MorphTargetName;
  // Both limits default to 0, so an unedited entry spans the single value 0.
  float MorphTargetMinValue = 0.f;
  float MorphTargetMaxValue = 0.f;
};

class UQD_DeformCustomizationAsset : public UQD_BaseCustomizationAsset {
  QD_CLASS(UQD_DeformCustomizationAsset, UQD_BaseCustomizationAsset)
  TArray<FQD_CustomizationMorphTarget> MorphTargets;
};
