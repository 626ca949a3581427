#pragma once
// A creature's or player's identity on its actor: the identity data it carries and the actor
// its runtime record is bound to. A client holds back an actor's begin play until the actor
// is bound to its identity.

#include "Core/Text.h"
#include "World/ActorComponent.h"

// What an identity is: its name among others.
class UQD_BaseGurrowIdentityData : public UObject {
  QD_CLASS(UQD_BaseGurrowIdentityData, UObject)
  FText DisplayName;

  // Script events, asked of the identity class's default object: the identity's customization
  // preset (an object of the game's preset class) or none, and storing one.
  virtual UObject* GetIdentityCustomizationPreset() const { return nullptr; }
  virtual void SetIdentityCustomizationPreset(UObject* Preset) {}
};

class UQD_GurrowIdentityComponent : public UActorComponent {
  QD_CLASS(UQD_GurrowIdentityComponent, UActorComponent)

  // Whether the owner's begin play waits: false without identity data or once the runtime
  // record is bound to the owner; otherwise the owner is hidden without collision until then.
  bool ShouldDeferOwnerBeginPlay();
  bool HasDeferredOwnerBeginPlay() const { return bDeferred; }
  FText GetIdentityDisplayName() const;

  TObjectPtr<UQD_BaseGurrowIdentityData> IdentityData;
  // The actor the identity's runtime record is bound to.
  TWeakObjectPtr<AActor> RuntimeBoundActor;

 private:
  bool bDeferred = false;
  bool bOwnerWasHidden = false;
  bool bOwnerHadCollision = true;
};
