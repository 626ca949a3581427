#pragma once
// UQD_PlayerDialogueComponent: a player controller's dialogue side. It knows its controller and
// the pawn the controller holds, following every possession change.

#include "Object/WeakObjectPtr.h"
#include "World/ActorComponent.h"

class APawn;
class APlayerController;

class UQD_PlayerDialogueComponent : public UActorComponent {
  QD_CLASS(UQD_PlayerDialogueComponent, UActorComponent)

  UQD_PlayerDialogueComponent();
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // Records the controller and its current pawn and follows the controller's pawn changes.
  void BindToController(APlayerController* InController);
  void OnControllerPawnChanged(APawn* OldPawn, APawn* NewPawn);

  APlayerController* GetBoundController() const { return BoundController.Get(); }
  APawn* GetBoundPawn() const { return BoundPawn.Get(); }

 private:
  void Unbind();

  TWeakObjectPtr<APlayerController> BoundController;
  TWeakObjectPtr<APawn> BoundPawn;
  FDelegateHandle PawnChangedHandle;
};
