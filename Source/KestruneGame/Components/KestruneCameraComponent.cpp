/*
 * Turns look input into controller yaw and pitch for the owning character. Input setup first
 * copies the look action from the owner's camera data asset and then binds it to the handler,
 * which scales each axis by a sensitivity multiplier.
 */
#include "KestruneGame/Components/KestruneCameraComponent.h"

#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Framework/CurveFloat.h"
#include "KestruneGame/Character/QD_CharacterFunctionLibrary.h"
#include "Input/InputComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UCameraComponentDataAsset, KestruneGame) {
  QD_PROPERTY(R, InputActionLook, CPF_Edit);
  QD_PROPERTY(R, SideOffsetCurve, CPF_Edit);
  QD_PROPERTY(R, HeightOffsetCurve, CPF_Edit);
  QD_PROPERTY(R, PPVignetteMaterial, CPF_Edit);
  QD_PROPERTY(R, PPXRayMaterial, CPF_Edit);
}
// The look action is transient because every input setup copies it from the data asset again.
QD_IMPLEMENT_CLASS(UKestruneCameraComponent, KestruneGame) {
  QD_PROPERTY(R, InputActionLook, CPF_Transient);
  QD_FUNCTION(R, SetSensMultiplier, FUNC_Native | FUNC_BlueprintCallable,
             {"NewMultiplier"});
  QD_FUNCTION(R, InitializeDataAssetBP,
             FUNC_Native | FUNC_Event | FUNC_BlueprintEvent);
}

UInputAction* UKestruneCameraComponent::GetLookAction() const { return InputActionLook.Get(); }

void UKestruneCameraComponent::InitializeFromDataAsset() {
  AActor* Owner = GetOwner();
  auto* DataAsset = UQD_CharacterFunctionLibrary::GetComponentDataAssetByType<UCameraComponentDataAsset>(Owner);
  if (IsValid(DataAsset)) {
    InputActionLook = DataAsset->InputActionLook;
    InitializeDataAssetBP();
    return;
  }
  // Without an asset, InputActionLook keeps its earlier value, null at first, and
  // InitializeDataAssetBP is not raised.
  UE_LOG(LogKestruneCamera, Error, "%s No CameraComponentDataAsset found for %s",
         "UKestruneCameraComponent::InitializeFromDataAsset", Owner ? *Owner->GetName() : "None");
}

void UKestruneCameraComponent::OnOwnerSetupInput(UEnhancedInputComponent* EnhancedInputComponent) {
  // This has to come before the binding, which reads InputActionLook.
  InitializeFromDataAsset();
  if (IsValid(EnhancedInputComponent)) {
    EnhancedInputComponent->BindAction(InputActionLook.Get(), ETriggerEvent::Triggered, this,
                                       &UKestruneCameraComponent::Look);
  }
  UQD_CharacterActorComponent::OnOwnerSetupInput(EnhancedInputComponent);
}

void UKestruneCameraComponent::Look(const FInputActionValue& Value) {
  AQD_CharacterBase* Owner = OwnerAsBaseCharacter.Get();
  if (!IsValid(Owner)) return;
  const FVector2D Axis = Value.GetAxis2D();
  // With a multiplier of 0.5, an axis value of (2, -1) adds 1 to the yaw input and -0.5 to the
  // pitch input. A multiplier of 0 stops the view from turning.
  const float Yaw = SensMultiplier * static_cast<float>(Axis.X);
  const float Pitch = SensMultiplier * static_cast<float>(Axis.Y);
  if (Yaw != 0.f) Owner->AddControllerYawInput(Yaw);
  if (Pitch != 0.f) Owner->AddControllerPitchInput(Pitch);
}
