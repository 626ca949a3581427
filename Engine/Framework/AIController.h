#pragma once
// AAIController: the server's controller of a pawn that no player steers.

#include "World/Actor.h"

class APawn;

class AAIController : public AActor {
  QD_CLASS(AAIController, AActor)

  AAIController();
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // Takes the pawn (releasing any pawn held before, and the pawn's previous controller's hold).
  virtual void Possess(APawn* InPawn);
  virtual void UnPossess();
  APawn* GetPawn() const;

 private:
  TObjectPtr<APawn> Pawn;
};
