/*
 * Registers the mover types for reflection and enables ticking from the start, so that derived
 * movers such as the rope elevator can do their work in Tick.
 */
#include "KestruneGame/RopeElevator/KestruneExternalMover.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AKestruneExternalMover, KestruneGame) {
  QD_FUNCTION(R, ActorLeavesMover, FUNC_Native | FUNC_BlueprintCallable, {"Actor"});
}
QD_IMPLEMENT_CLASS(UQD_ExternalMoverComponent, KestruneGame) {
  QD_PROPERTY(R, OnActorLeavesMover, CPF_BlueprintAssignable);
  QD_FUNCTION(R, ActorLeavesMover, FUNC_Native | FUNC_BlueprintCallable, {"Actor"});
}

AKestruneExternalMover::AKestruneExternalMover() {
  PrimaryActorTick.bCanEverTick = true;
  PrimaryActorTick.bStartWithTickEnabled = true;
}
