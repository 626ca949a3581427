#pragma once
// The AI task with which a creature performs an activity: on a claimed smart-object slot it
// finds the slot's activity definition and context, marks the context as used by itself and its
// pawn, runs the definition's state tree every tick until the tree stops, and at every end (the
// tree's, an abort, a slot invalidation, a failed start or the owner going away) stops the tree,
// releases the context, frees the claim and reports success or failure.

#include "AI/AITask.h"
#include "KestruneGame/AISystem/SmartObjects/Tasks/QD_ActivityDefinitionContext.h"

DECLARE_MULTICAST_DELEGATE(FGenericGameplayTaskDelegate);

class UQD_UseActivityDefinitionStateTree : public UAITask {
  QD_CLASS(UQD_UseActivityDefinitionStateTree, UAITask)

  UQD_UseActivityDefinitionStateTree();

  // A task of Controller on the claim; none (with a log line) without a controller or claim.
  // ClaimPriority has no effect.
  static UQD_UseActivityDefinitionStateTree* UseActivityDefinitionStateTree(
      AAIController* Controller, FSmartObjectClaimHandle ClaimHandle,
      const TSubclassOf<USmartObjectBehaviorDefinition>& InActivityDefinitionClass, ESmartObjectClaimPriority ClaimPriority);

  void RequestAbort();
  void BeginDestroy() override;

  FGenericGameplayTaskDelegate OnFinished;
  FGenericGameplayTaskDelegate OnSucceeded;
  FGenericGameplayTaskDelegate OnFailed;
  FActivityDefinitionContext TaskDefinitionContext;
  FSmartObjectClaimHandle ClaimedHandle;
  TWeakObjectPtr<UQD_ActivityContext> ActivityContext;
  FGameplayInteractionAbortContext AbortContext;

 protected:
  void Activate() override;
  void TickTask(float DeltaTime) override;
  void OnDestroy(bool bInOwnerFinished) override;

 private:
  bool StartActivity();
  void OnClaimedSlotInvalidated(const FSmartObjectClaimHandle& ClaimHandle, ESmartObjectSlotState State);

  TSubclassOf<USmartObjectBehaviorDefinition> ActivityDefinitionClass;
  // The claim's world, for freeing the claim after the controller went.
  TWeakObjectPtr<UWorld> ClaimWorld;
  bool bInteractionCompleted = false;
};
