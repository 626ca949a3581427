#pragma once
// AAIController: the server's controller of a pawn that no player steers.

#include "World/Actor.h"
#include "World/ActorComponent.h"

class UBrainComponent;

class APawn;

class AAIController : public AActor {
  QD_CLASS(AAIController, AActor)

  AAIController();
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // Takes the pawn (releasing any pawn held before, and the pawn's previous controller's hold).
  virtual void Possess(APawn* InPawn);
  virtual void UnPossess();
  APawn* GetPawn() const;
  UBrainComponent* GetBrainComponent() const;

  // The logic that receives AI messages, and the component that follows paths (an
  // UPathFollowingComponent of the AI area; the controller class that makes it decides which).
  TObjectPtr<UActorComponent> BrainComponent;
  TObjectPtr<UActorComponent> PathFollowingComponent;

 private:
  TObjectPtr<APawn> Pawn;
};
