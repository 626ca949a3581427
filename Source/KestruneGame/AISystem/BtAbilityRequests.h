#pragma once
// Behaviour-tree nodes use gameplay abilities through these objects: an ability request grants
// and runs one ability for a running node and completes the node when the ability ends; a
// combat lease records the abilities its own activation calls start. Both follow the node's
// activation token, so a report reaches only the activation that asked.

#include "Abilities/AbilitySystemComponent.h"
#include "BtRuntimeNode.h"
#include "BtTypes.h"
#include "World/TimerManager.h"

class UBtAbilityRequest : public UObject {
  QD_CLASS(UBtAbilityRequest, UObject)

 public:
  // Grants AbilityClass and activates it once with Payload; false when it could not start.
  bool Start(UBtRuntimeNode* Node, UAbilitySystemComponent* AbilitySystem, TSubclassOf<UGameplayAbility> AbilityClass,
             FGameplayEventData Payload, double TimeoutSeconds);
  // Ends the ability; true when the request is over now. With bAcknowledgeWhenReleased the
  // node's cancellation is acknowledged once the ability has ended.
  bool Cancel(bool bAcknowledgeWhenReleased);
  UGameplayAbility* GetAbility() const { return Ability.Get(); }
  EBtResult GetResult() const;

  void BeginDestroy() override;

  TWeakObjectPtr<UBtRuntimeNode> OwnerNode;
  TWeakObjectPtr<UAbilitySystemComponent> ASC;
  TObjectPtr<UGameplayAbility> Ability;

 private:
  void OnAbilityEnded(const FAbilityEndedData& EndedData);
  // Reports the result to the node, unless Start or a cancel is running (they report it).
  void CompleteNode();
  void OnTimeout();
  void ClearBindings();
  void ClearGrantedAbility();

  FGameplayAbilitySpecHandle SpecHandle;
  // An end heard inside the grant, before its handle came back (an ability that ends within its
  // own activation); replayed once the handle is known.
  UClass* PendingClass = nullptr;
  FAbilityEndedData EndedInStart;
  FDelegateHandle EndedHandle;
  FTimerHandle TimeoutTimer;
  FBtActivationToken Token;
  EBtResult Result = EBtResult::Running;
  bool bStarted = false;
  bool bAcknowledgeWhenReleased = false;
  bool bInStart = false;
  bool bCancelling = false;
  bool bTimedOut = false;
};

class UBtCombatAbilityLease : public UObject {
  QD_CLASS(UBtCombatAbilityLease, UObject)

 public:
  bool Start(UBtRuntimeNode* Node, UAbilitySystemComponent* AbilitySystem);
  bool Activate(FGameplayAbilitySpecHandle Handle);
  int32 SendEvent(FGameplayTag Tag, FGameplayEventData Payload);
  bool Owns(UGameplayAbility* InAbility) const;
  // Cancels every owned ability; true when none is left running.
  bool Cancel(bool bAcknowledgeWhenReleased);

  void BeginDestroy() override;

  TArray<TObjectPtr<UGameplayAbility>> Owned;

 private:
  void OnAbilityActivated(UGameplayAbility* InAbility);
  void OnAbilityEnded(const FAbilityEndedData& EndedData);
  void RemoveBindings();

  TWeakObjectPtr<UBtRuntimeNode> OwnerNode;
  TWeakObjectPtr<UAbilitySystemComponent> ASC;
  FBtActivationToken Token;
  FDelegateHandle ActivatedHandle;
  FDelegateHandle EndedHandle;
  bool bStarted = false;
  bool bActivating = false;
  bool bCancelInProgress = false;
  bool bPendingAcknowledgement = false;
  bool bCancelled = false;
};
