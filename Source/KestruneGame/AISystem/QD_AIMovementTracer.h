#pragma once
// A small component for AI movement: it can tick every 0.1 s, has no per-tick work of its own,
// and remembers its owner when that is a character.

#include "World/ActorComponent.h"

class ACharacter;

class UQD_AIMovementTracer : public UActorComponent {
  QD_CLASS(UQD_AIMovementTracer, UActorComponent)
  UQD_AIMovementTracer();
  void BeginPlay() override;
  ACharacter* GetOwnerCharacter() const { return OwnerCharacter.Get(); }

 private:
  TWeakObjectPtr<ACharacter> OwnerCharacter;
};
