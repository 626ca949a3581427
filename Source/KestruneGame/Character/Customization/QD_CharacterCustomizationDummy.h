#pragma once
// AQD_CharacterCustomizationDummy: a placeable actor that shows a customization preset on a
// skeletal mesh, for levels, menus and editing. With IdentityToModify set it shows (and edits)
// that identity's preset; unlinked again, it keeps a copy of its own.

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationDescriptor.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Object/SubclassOf.h"
#include "World/Actor.h"

class UAnimSequenceBase;
class UQD_BaseGurrowIdentityData;
class UQD_CharacterCustomizationComponent;
class UQD_CharacterCustomizationPreset;

class AQD_CharacterCustomizationDummy : public AActor {
  QD_CLASS(AQD_CharacterCustomizationDummy, AActor)

  AQD_CharacterCustomizationDummy();

  // Rebuilds the look from the preset.
  void RefreshDummy();

  // The engine's component registration: a dummy without a live preset makes one, then shows it.
  void PostRegisterAllComponents() override;
  // Around a duplication of the dummy: the source drops its generated slots first, the copy
  // builds its own.
  void PreDuplicate();
  void PostDuplicate(bool bDuplicateForPIE);

  TSubclassOf<UQD_BaseGurrowIdentityData> IdentityToModify;
  TObjectPtr<UQD_CharacterCustomizationPreset> CustomizationData;
  EAnimationMode AnimationMode = EAnimationMode::AnimationBlueprint;
  TObjectPtr<UAnimSequenceBase> AnimationToPlay;
  TSubclassOf<UAnimInstance> AnimBlueprintClass;
  bool ShouldAnimateInEditor = true;
  bool bLightingChannel0 = true;
  bool bLightingChannel1 = true;
  bool bLightingChannel2 = true;
  int32 ForcedLodLevel = 0;
  FQD_CharacterCustomizationDescriptor GeneratedDescriptor;
  TObjectPtr<USkeletalMeshComponent> MainMeshComponent;
  TObjectPtr<UQD_CharacterCustomizationComponent> CustomizationComponent;

  bool IsPresetFromIdentity() const { return bPresetFromIdentity; }

 private:
  void ClearGeneratedLook();

  // The preset object currently belongs to the identity class.
  bool bPresetFromIdentity = false;
};
