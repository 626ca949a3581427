#pragma once
// The activity context (UQD_ActivityContext): the shared, replicated state of one activity on
// one smart-object slot, created by the server for each pair of slot and activity definition.
// The activity task claims it while a creature performs the activity. FActivityDefinitionContext
// is the running state tree of one performance, with the external data activity trees expect.

#include "AI/GameplayInteraction.h"
#include "AI/SmartObjectSubsystem.h"
#include "AI/StateTree.h"
#include "QD_ReplicatedObject.h"

class UQD_ActivityContext;
class UQD_SmartObjectActivityDefinition;
class UQD_SmartObjectComponent;
class UQD_UseActivityDefinitionStateTree;

enum class EActivityContextState : uint8 { Ready = 0, Continue = 1, End = 2 };
QD_DECLARE_ENUM(EActivityContextState)

struct FActivityRequestContext {
  QD_STRUCT(FActivityRequestContext)
  TObjectPtr<AActor> Station;
  TObjectPtr<AActor> Performer;
  FInstancedStruct OptionalPayload;
};

struct FActivityContextDebugData {
  QD_STRUCT(FActivityContextDebugData)
  TArray<FString> DebugStrings;
  FVector DrawLocation = FVector::ZeroVector;
};

DECLARE_DELEGATE_RetVal_TwoParams(bool, FOnCanPerformActivity_Signature, UQD_ActivityContext*, const FActivityRequestContext&);
DECLARE_DELEGATE_RetVal_TwoParams(float, FOnEvaluateEffort_Signature, UQD_ActivityContext*, const FActivityRequestContext&);
DECLARE_MULTICAST_DELEGATE_TwoParams(FOnGetActivityContextStateStructData_Signature, const UQD_ActivityContext*, TArray<FInstancedStruct>&);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnGetActivityContextDebugData_Signature, FActivityContextDebugData&);
DECLARE_MULTICAST_DELEGATE_TwoParams(FOnActivityContextStateChange_Signature, UQD_ActivityContext*, EActivityContextState);

class UQD_ActivityContext : public UQD_ReplicatedObject {
  QD_CLASS(UQD_ActivityContext, UQD_ReplicatedObject)

  // The smart-object component's world, else the owner actor's, else the outer's.
  UWorld* GetWorld() const override;

  EActivityContextState GetActivityState() const { return ActivityContextState; }
  // Stores the state and always broadcasts it (also when it does not change).
  void SetActivityState(const EActivityContextState NewState);
  FSmartObjectSlotHandle GetSlotHandle() const { return SlotHandle; }
  UQD_UseActivityDefinitionStateTree* GetTaskOwner() const;
  // Whether the slot can be reached: the first entrance of this slot that the definition-wide
  // search finds, else the subsystem's search; the default result (valid) when pieces are missing.
  FSmartObjectSlotEntranceLocationResult CanBeReached() const;
  virtual bool CanContinueActivity(const FActivityRequestContext& InActivityContext) const;
  virtual TArray<FInstancedStruct> GetActivityContextStateStructData() const;

  // Script events.
  virtual bool CanPerformActivity(const FActivityRequestContext& InActivityContext) const { return false; }
  virtual float GetEffort(const FActivityRequestContext& InActivityContext) { return 0.f; }
  virtual void OnInitialize(AActor* InOwnerActor, UQD_SmartObjectActivityDefinition* InActivityDefinition) {}
  virtual void OnActivityClaimed(AActor* InTaskPerformer) {}
  virtual void OnActivityUnclaimed(AActor* InTaskPerformer) {}

  FOnCanPerformActivity_Signature OnCanPerformActivity;
  FOnCanPerformActivity_Signature OnCanContinueActivity;
  FOnEvaluateEffort_Signature OnEvaluateEffort;
  FOnGetActivityContextStateStructData_Signature OnGetActivityContextStateStructData;
  FOnGetActivityContextDebugData_Signature OnGetActivityContextDebugData;
  FOnActivityContextStateChange_Signature OnActivityContextStateChange;
  FInstancedStruct OptionalPayload;
  TWeakObjectPtr<UQD_SmartObjectComponent> SmartObjectComponent;
  TWeakObjectPtr<AActor> OwnerActor;
  TWeakObjectPtr<UQD_SmartObjectActivityDefinition> ActivityDefinition;
  FSmartObjectSlotHandle SlotHandle;
  TWeakObjectPtr<UQD_UseActivityDefinitionStateTree> TaskOwner;
  TWeakObjectPtr<AActor> TaskPerformer;
  EActivityContextState ActivityContextState = EActivityContextState::Ready;
};

// Runs the definition-wide entrance query: for every slot of Definition placed at Transform,
// its candidates up to and including its first valid one. True when any result was collected.
bool QueryEntranceLocationsForAllSlots(const UWorld* World, const USmartObjectDefinition* Definition, const FTransform& Transform,
                                       const AActor* SmartObjectActor, const FSmartObjectSlotEntranceLocationRequest& Request,
                                       const FSmartObjectSlotHandle& RequestSlot,
                                       TArray<FSmartObjectSlotEntranceLocationResult>& OutResults);

// The trees of activities: the gameplay-interaction context plus the activity context.
class UQD_ActivityStateTreeSchema : public UGameplayInteractionStateTreeSchema {
  QD_CLASS(UQD_ActivityStateTreeSchema, UGameplayInteractionStateTreeSchema)
  UQD_ActivityStateTreeSchema();
};

struct FActivityDefinitionContext {
  QD_STRUCT(FActivityDefinitionContext)

  // Starts the activity definition's tree for the performer; false (with a log line) when it cannot.
  bool Activate(UQD_ActivityContext* InActivityContext);
  // The tree's tick result; sets LastRunStatus.
  bool Tick(float DeltaTime);
  // Stops the tree with CompletionStatus and clears the slot's user.
  void Deactivate(EStateTreeRunStatus CompletionStatus);
  // The tree of the context's activity definition; none when it has none.
  const UStateTree* GetStateTree() const;
  bool SetContextRequirements(FStateTreeExecutionContext& Context);
  bool ValidateSchema(const FStateTreeExecutionContext& Context) const;

  // Shared by copies of the context: one run.
  std::shared_ptr<FStateTreeInstanceData> StateTreeInstanceData = std::make_shared<FStateTreeInstanceData>();
  FSmartObjectClaimHandle ClaimedHandle;
  FSmartObjectSlotEntranceHandle SlotEntranceHandle;
  FGameplayInteractionAbortContext AbortContext;
  TObjectPtr<AActor> ContextActor;
  TObjectPtr<AActor> SmartObjectActor;
  EStateTreeRunStatus LastRunStatus = EStateTreeRunStatus::Unset;
  TObjectPtr<UQD_ActivityContext> ActivityContext;
};

// The slot callbacks of a performance: the slot's user data names the performer while the tree runs.
void MarkSlotUser(const FSmartObjectSlotView& Slot, AActor* ContextActor);
void ClearSlotUser(const FSmartObjectSlotView& Slot);
