/*
 * Enables ticking at a 0.1 s interval and caches the owner when play begins; GetOwnerCharacter
 * returns null before that.
 */
#include "KestruneGame/AISystem/QD_AIMovementTracer.h"

#include "Framework/Character.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_AIMovementTracer, KestruneGame) {}

UQD_AIMovementTracer::UQD_AIMovementTracer() {
  PrimaryComponentTick.bCanEverTick = true;
  PrimaryComponentTick.TickInterval = 0.1f;
}

void UQD_AIMovementTracer::BeginPlay() {
  Super::BeginPlay();
  OwnerCharacter = Cast<ACharacter>(GetOwner());
}
