#pragma once
// Actors that carry characters from outside their own movement, and the component through which
// other code announces that an actor left a mover.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"

class AKestruneExternalMover : public AActor {
  QD_CLASS(AKestruneExternalMover, AActor)

 public:
  AKestruneExternalMover();
  virtual void ActorLeavesMover(AActor* Actor) {}
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FActorLeavesMoverDelegate, AActor*, Actor);

class UQD_ExternalMoverComponent : public UActorComponent {
  QD_CLASS(UQD_ExternalMoverComponent, UActorComponent)

 public:
  void ActorLeavesMover(AActor* Actor) { OnActorLeavesMover.Broadcast(Actor); }
  FActorLeavesMoverDelegate& GetOnActorLeavesMover() { return OnActorLeavesMover; }

  FActorLeavesMoverDelegate OnActorLeavesMover;
};
