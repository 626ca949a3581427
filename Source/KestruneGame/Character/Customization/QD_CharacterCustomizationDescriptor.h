#pragma once
// A character's look as a plain value: the character type whose collection resolves the names,
// one slot descriptor per occupied body slot, the deform and skin override names, and the scale.
// Saved with identity data and replicated by the customization component.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Tags/GameplayTagContainer.h"

class UQD_DeformCustomizationAsset;

struct FQD_MorphTarget {
  QD_STRUCT(FQD_MorphTarget)
  FName MorphTargetName;
  float MorphTargetValue = 0.f;
  bool operator==(const FQD_MorphTarget& Other) const = default;
};

struct FQD_CustomizationDeformData {
  QD_STRUCT(FQD_CustomizationDeformData)
  TArray<FQD_MorphTarget> MorphTargets;
  bool operator==(const FQD_CustomizationDeformData& Other) const = default;
};

struct FQD_CustomizationSlotDescriptor {
  QD_STRUCT(FQD_CustomizationSlotDescriptor)
  FGameplayTag SlotTag;
  FName SlotMesh;
  FName SlotParameters;
  FName SlotAttachSocket;
  bool operator==(const FQD_CustomizationSlotDescriptor& Other) const = default;
};

struct FQD_CharacterCustomizationDescriptor {
  QD_STRUCT(FQD_CharacterCustomizationDescriptor)

  // Forgets the type, the deform name and the slots; scale, skin and deform data stay.
  void Reset();
  void ClearDeform() { DeformData.MorphTargets.clear(); }
  // A character type and at least one slot.
  bool IsValid() const { return CharacterType.IsValid() && !CustomizationSlots.empty(); }
  // Draws the deform's morph-target weights once: kept when weights are already there.
  void RandomizeDeformData(const UQD_DeformCustomizationAsset* DeformAsset);

  FGameplayTag CharacterType;
  FName DeformName;
  FName SkinOverrideParameters;
  // Uniform scale of the main mesh; 0 leaves the scale as it is.
  float CharacterScale = 1.f;
  TArray<FQD_CustomizationSlotDescriptor> CustomizationSlots;
  FQD_CustomizationDeformData DeformData;

  bool operator==(const FQD_CharacterCustomizationDescriptor& Other) const = default;
};
