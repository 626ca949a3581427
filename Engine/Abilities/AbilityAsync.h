#pragma once
// UAbilityAsync: an asynchronous action that watches one ability-system component from outside
// any ability (scripts' latent nodes). It ends itself, or with its component's actor.

#include "Abilities/AttributeSet.h"
#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"
#include "Tags/GameplayTagContainer.h"
#include "World/EngineTypes.h"

class AActor;
class UAbilitySystemComponent;
struct FOnAttributeChangeData;

// The base of script-created asynchronous actions: made by a factory, started by Activate.
class UBlueprintAsyncActionBase : public UObject {
  QD_CLASS(UBlueprintAsyncActionBase, UObject)

 public:
  virtual void Activate() {}
};

class UAbilityAsync : public UBlueprintAsyncActionBase {
  QD_CLASS(UAbilityAsync, UBlueprintAsyncActionBase)

 public:
  // Starts the action (kept alive until it ends).
  void Activate() override;
  // Stops listening and lets the action go. Runs its work once; later calls change nothing.
  virtual void EndAction();
  // Delegates may fire: the action has not ended and its component lives.
  virtual bool ShouldBroadcastDelegates() const;

  void SetAbilityActor(AActor* InActor);
  void SetAbilitySystemComponent(UAbilitySystemComponent* InComponent);
  UAbilitySystemComponent* GetAbilitySystemComponent() const;
  AActor* GetAbilityActor() const;
  bool IsActive() const { return bActive; }
  bool HasEnded() const { return bEnded; }

 private:
  // The watched actor went: nothing will fire again, so the action ends (once).
  void OnAbilityActorDestroyed(AActor* DestroyedActor);
  // So does an actor whose world ends without destroying it.
  void OnAbilityActorEndPlay(AActor* Actor, EEndPlayReason::Type Reason);
  void WatchActor();

  TWeakObjectPtr<UAbilitySystemComponent> AbilitySystemComponent;
  TWeakObjectPtr<AActor> AbilityActor;
  bool bActive = false;
  bool bEnded = false;
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(FAttributeChangedAsyncDelegate, FGameplayAttribute, Attribute, float,
                                               NewValue, float, OldValue);

// Waits for one attribute's current value to change.
class UAbilityAsync_WaitAttributeChanged : public UAbilityAsync {
  QD_CLASS(UAbilityAsync_WaitAttributeChanged, UAbilityAsync)

 public:
  static UAbilityAsync_WaitAttributeChanged* WaitForAttributeChanged(AActor* TargetActor, FGameplayAttribute Attribute,
                                                                     bool OnlyTriggerOnce = false);
  void Activate() override;
  void EndAction() override;

  FAttributeChangedAsyncDelegate Changed;

 private:
  void OnAttributeChanged(const FOnAttributeChangeData& ChangeData);

  FGameplayAttribute Attribute;
  bool OnlyTriggerOnce = false;
  FDelegateHandle MyHandle;
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FAsyncWaitGameplayTagCountDelegate, int32, TagCount);

// Waits for the count of one owned tag to change.
class UAbilityAsync_WaitGameplayTagCountChanged : public UAbilityAsync {
  QD_CLASS(UAbilityAsync_WaitGameplayTagCountChanged, UAbilityAsync)

 public:
  static UAbilityAsync_WaitGameplayTagCountChanged* WaitGameplayTagCountChangedOnActor(AActor* TargetActor, FGameplayTag Tag);
  void Activate() override;
  void EndAction() override;

  FAsyncWaitGameplayTagCountDelegate TagCountChanged;

 private:
  void GameplayTagCallback(const FGameplayTag InTag, int32 NewCount);

  FGameplayTag Tag;
  FDelegateHandle GameplayTagCountChangedHandle;
};
