#pragma once
// Binds the move input when the character sets up its input and moves the character relative
// to the view's yaw, sliding the input along a climbing surface.

#include "KestruneGame/Character/QD_CharacterActorComponent.h"
#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "Tags/GameplayTag.h"

class UInputAction;
struct FInputActionValue;

class UWalkComponentDataAsset : public UCharacterComponentDataAsset {
  QD_CLASS(UWalkComponentDataAsset, UCharacterComponentDataAsset)
  TObjectPtr<UInputAction> InputActionMove;
  // A gameplay effect class (abilities are not built here).
  TSubclassOf<UObject> LowStaminaGE;
  float RunSpeedPercentageAt0Stamina = 0.f;
  FGameplayTag MoveSpeedTag;
};

class UKestruneWalkComponent : public UQD_CharacterActorComponent {
  QD_CLASS(UKestruneWalkComponent, UQD_CharacterActorComponent)

  void OnOwnerSetupInput(UEnhancedInputComponent* EnhancedInputComponent) override;

  // The input direction slid along a climbing surface; OutScale is the input's scale.
  FVector ProjectOnClimbingSurface(const FVector& Direction, float& OutScale) const;

  TObjectPtr<UInputAction> InputActionMove;
  float RunSpeedPercentageAt0Stamina = 0.f;
  FGameplayTag MoveSpeedTag;
  FGameplayTag DeadTag;
  TSubclassOf<UObject> LowStaminaGE;

 private:
  void InitializeFromDataAsset();
  void Move(const FInputActionValue& Value);
};
