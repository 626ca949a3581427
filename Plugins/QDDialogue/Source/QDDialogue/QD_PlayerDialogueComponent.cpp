/*
 * Follows one player controller and its pawn through weak pointers. BindToController drops any
 * earlier binding before it subscribes to possession changes, and EndPlay drops the last one, so
 * the component holds at most one subscription.
 */
#include "QD_PlayerDialogueComponent.h"

#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_PlayerDialogueComponent, QDDialogue) {}

UQD_PlayerDialogueComponent::UQD_PlayerDialogueComponent() { SetIsReplicatedByDefault(true); }

void UQD_PlayerDialogueComponent::BindToController(APlayerController* InController) {
  Unbind();
  // Passing null or an invalid controller therefore just unbinds.
  if (!IsValid(InController)) return;
  BoundController = InController;
  BoundPawn = InController->GetPawn();
  PawnChangedHandle = InController->OnPossessedPawnChanged.AddUObject(this, &UQD_PlayerDialogueComponent::OnControllerPawnChanged);
}

void UQD_PlayerDialogueComponent::OnControllerPawnChanged(APawn* OldPawn, APawn* NewPawn) { BoundPawn = NewPawn; }

void UQD_PlayerDialogueComponent::Unbind() {
  // The controller may already be gone; then there is nothing to unsubscribe from and only the
  // fields are cleared.
  if (APlayerController* Controller = BoundController.Get(); Controller && PawnChangedHandle.IsValid()) {
    Controller->OnPossessedPawnChanged.Remove(PawnChangedHandle);
  }
  PawnChangedHandle.Reset();
  BoundController = nullptr;
  BoundPawn = nullptr;
}

void UQD_PlayerDialogueComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  Unbind();
  Super::EndPlay(EndPlayReason);
}
