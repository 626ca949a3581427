#pragma once
// UAbilityAsync: an asynchronous action that watches one ability-system component from outside
// any ability (scripts' latent nodes). It ends itself, or with its component.

#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class AActor;
class UAbilitySystemComponent;

class UAbilityAsync : public UObject {
  QD_CLASS(UAbilityAsync, UObject)

 public:
  // Starts the action (kept alive until it ends).
  virtual void Activate();
  // Stops listening and lets the action go.
  virtual void EndAction();
  // Delegates may fire: the action has not ended and its component lives.
  virtual bool ShouldBroadcastDelegates() const;

  void SetAbilityActor(AActor* InActor);
  void SetAbilitySystemComponent(UAbilitySystemComponent* InComponent) { AbilitySystemComponent = InComponent; }
  UAbilitySystemComponent* GetAbilitySystemComponent() const { return AbilitySystemComponent.Get(); }
  bool IsActive() const { return bActive; }

 private:
  TWeakObjectPtr<UAbilitySystemComponent> AbilitySystemComponent;
  bool bActive = false;
  bool bEnded = false;
};
