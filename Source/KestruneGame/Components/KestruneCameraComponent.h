#pragma once
// Binds the look input when the character sets up its input, and turns the controller's view.

#include "KestruneGame/Character/QD_CharacterActorComponent.h"
#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"

class UCurveFloat;
class UInputAction;
struct FInputActionValue;

class UCameraComponentDataAsset : public UCharacterComponentDataAsset {
  QD_CLASS(UCameraComponentDataAsset, UCharacterComponentDataAsset)
  TObjectPtr<UInputAction> InputActionLook;
  TObjectPtr<UCurveFloat> SideOffsetCurve;
  TObjectPtr<UCurveFloat> HeightOffsetCurve;
  TObjectPtr<UObject> PPVignetteMaterial;
  TObjectPtr<UObject> PPXRayMaterial;
};

class UKestruneCameraComponent : public UQD_CharacterActorComponent {
  QD_CLASS(UKestruneCameraComponent, UQD_CharacterActorComponent)

  void OnOwnerSetupInput(UEnhancedInputComponent* EnhancedInputComponent) override;
  void SetSensMultiplier(float NewMultiplier) { SensMultiplier = NewMultiplier; }
  float GetSensMultiplier() const { return SensMultiplier; }
  UInputAction* GetLookAction() const;
  // Raised after the data asset is applied.
  virtual void InitializeDataAssetBP() {}

 private:
  void InitializeFromDataAsset();
  void Look(const FInputActionValue& Value);

  TObjectPtr<UInputAction> InputActionLook;
  float SensMultiplier = 1.f;
};
