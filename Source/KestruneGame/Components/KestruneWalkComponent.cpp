/*
 * Turns move input into movement relative to the view's yaw. Input setup copies the tuning values
 * from the owner's walk data asset and then binds the move action. For each input the handler
 * checks the controller and the blocking tags, splits the axis into a forward and a right part,
 * and bends each part along the climbed surface before passing it to the character.
 */
#include "KestruneGame/Components/KestruneWalkComponent.h"

#include <cmath>

#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Character/Components/QD_DidodDruvelCharacterMovementComponent.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Character/QD_CharacterFunctionLibrary.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Input/InputComponent.h"
#include "Object/Reflection.h"
#include "KestruneGame/Settings/KestruneTags.h"

QD_IMPLEMENT_CLASS(UWalkComponentDataAsset, KestruneGame) {
  QD_PROPERTY(R, InputActionMove, CPF_Edit);
  QD_PROPERTY(R, LowStaminaGE, CPF_Edit);
  QD_PROPERTY(R, RunSpeedPercentageAt0Stamina, CPF_Edit);
  QD_PROPERTY(R, MoveSpeedTag, CPF_Edit);
}
// DeadTag is the one value here that the data asset does not supply, so it is editable on the
// component itself.
QD_IMPLEMENT_CLASS(UKestruneWalkComponent, KestruneGame) {
  QD_PROPERTY(R, InputActionMove, CPF_BlueprintVisible);
  QD_PROPERTY(R, RunSpeedPercentageAt0Stamina, CPF_BlueprintVisible);
  QD_PROPERTY(R, MoveSpeedTag, CPF_BlueprintVisible);
  QD_PROPERTY(R, DeadTag, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, LowStaminaGE, CPF_BlueprintVisible);
}

void UKestruneWalkComponent::InitializeFromDataAsset() {
  AActor* Owner = GetOwner();
  auto* DataAsset = UQD_CharacterFunctionLibrary::GetComponentDataAssetByType<UWalkComponentDataAsset>(Owner);
  if (IsValid(DataAsset)) {
    InputActionMove = DataAsset->InputActionMove;
    LowStaminaGE = DataAsset->LowStaminaGE;
    RunSpeedPercentageAt0Stamina = DataAsset->RunSpeedPercentageAt0Stamina;
    MoveSpeedTag = DataAsset->MoveSpeedTag;
    return;
  }
  UE_LOG(LogKestrune, Error, "%s No UWalkComponentDataAsset found for %s", "UKestruneWalkComponent::InitializeFromDataAsset",
         Owner ? *Owner->GetName() : "None");
}

void UKestruneWalkComponent::OnOwnerSetupInput(UEnhancedInputComponent* EnhancedInputComponent) {
  // The action has to be copied before the bindings below read it.
  InitializeFromDataAsset();
  if (IsValid(EnhancedInputComponent)) {
    EnhancedInputComponent->BindAction(InputActionMove.Get(), ETriggerEvent::Triggered, this, &UKestruneWalkComponent::Move);
    EnhancedInputComponent->BindAction(InputActionMove.Get(), ETriggerEvent::None, this, &UKestruneWalkComponent::Move);
  }
  UQD_CharacterActorComponent::OnOwnerSetupInput(EnhancedInputComponent);
}

void UKestruneWalkComponent::Move(const FInputActionValue& Value) {
  AQD_CharacterBase* Owner = OwnerAsBaseCharacter.Get();
  if (!IsValid(Owner) || !IsValid(Owner->GetController())) return;
  // Without an ability system component neither tag check applies and the movement goes ahead. An
  // unset DeadTag blocks nothing.
  if (const UKestruneAbilitySystemComponent* ASC = OwnerAbilitySystemComponent.Get()) {
    const UKestruneTags* Tags = UKestruneTags::Get();
    if (Tags && ASC->HasMatchingGameplayTag(Tags->TagAbilities.Movement)) return;
    if (DeadTag.IsValid() && ASC->HasMatchingGameplayTag(DeadTag)) return;
  }
  const FVector2D Axis = Value.GetAxis2D();
  // Pitch and roll are left out, so looking up or down neither tilts nor shortens the movement. At
  // yaw 90, an axis value of (0, 1) gives the world direction (0, 1, 0).
  const FQuat YawOnly(FRotator(0, Owner->GetControlRotation().Yaw, 0));
  const FVector Forward = YawOnly.RotateVector(FVector(1, 0, 0)) * Axis.Y;
  const FVector Right = YawOnly.RotateVector(FVector(0, 1, 0)) * Axis.X;
  // Each part is projected separately because the slope scales them differently. A zero part is
  // skipped.
  for (const FVector& Part : {Forward, Right}) {
    if (Part.IsNearlyZero(0.0)) continue;
    float Scale = 1.f;
    const FVector Direction = ProjectOnClimbingSurface(Part, Scale);
    Owner->AddMovementInput(Direction, Scale);
  }
}

FVector UKestruneWalkComponent::ProjectOnClimbingSurface(const FVector& Direction, float& OutScale) const {
  // Set before the early returns, so a direction that comes back unchanged has full scale.
  OutScale = 1.f;
  const UQD_DidodDruvelCharacterMovementComponent* Movement = OwnerDidodDruvelCharacterMovementComponent.Get();
  if (!IsValid(Movement) || !Movement->IsClimbing()) return Direction;
  const FVector Normal = Movement->GetClimbingSurfaceNormal();
  // A surface facing straight up, a missing normal or a speed of at most 1 leaves the input as it
  // is.
  if (Normal.Equals(FVector::UpVector, 1e-4) || Normal.IsNearlyZero(1e-4) || Movement->Velocity.SizeSquared() <= 1.0) {
    return Direction;
  }
  // Removes the share of the direction that points into or out of the surface. The result has unit
  // length, or is zero when the input runs straight along the normal.
  const FVector Projected = (Direction - Normal * (Direction | Normal)).GetSafeNormal(1e-8);
  const FVector Horizontal = FVector(Normal.X, Normal.Y, 0).GetSafeNormal(1e-8);
  // Maps the cosine from [-1, 1] to [0, 1], so climbing is slowest. With the normal (0.6, 0, 0.8),
  // the input (-1, 0, 0) projects to (-0.8, 0, 0.6) and gets a scale of 0.1. The opposite input
  // runs downhill at 0.9, and one straight across gets 0.5.
  OutScale = static_cast<float>(((Horizontal | Projected) + 1.0) * 0.5);
  return Projected;
}
