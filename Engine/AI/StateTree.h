#pragma once
// State trees: a tree asset of named states, each with tasks and transitions, run for an owner
// by an execution context over per-run instance data. One state is active at a time; the first
// task of the active state that completes completes the state, and the state's transitions
// (on success, failure, completion or an event) pick what runs next. A schema names the context
// data a tree needs (by name and class); the tasks name the external data they link (world
// subsystems, components, actors) and the owner supplies both before each start or tick.

#include <functional>
#include <memory>

#include "Core/CoreMinimal.h"
#include "Core/Math/RandomStream.h"
#include "Object/InstancedStruct.h"
#include "Object/Object.h"
#include "Object/SubclassOf.h"
#include "Object/WeakObjectPtr.h"
#include "Tags/GameplayTagContainer.h"

DECLARE_LOG_CATEGORY_EXTERN(LogStateTree, Log, All)

class UStateTree;
class UWorld;
struct FStateTreeExecutionContext;

enum class EStateTreeRunStatus : uint8 { Running = 0, Stopped = 1, Succeeded = 2, Failed = 3, Unset = 4 };
const char* LexToString(EStateTreeRunStatus Status);

struct FStateTreeEvent {
  FGameplayTag Tag;
  FInstancedStruct Payload;
  FName Origin;
};

// Where a run went: the tree it ran in, the state it left and the state it entered.
struct FStateTreeTransitionResult {
  TWeakObjectPtr<const UStateTree> SourceStateTree;
  int32 SourceState = INDEX_NONE;
  int32 TargetState = INDEX_NONE;
  EStateTreeRunStatus CurrentRunStatus = EStateTreeRunStatus::Unset;
};

// Named values a reference starts its tree with (they override the tree's defaults).
using FStateTreeParameters = TMap<FName, FString>;

enum class EStateTreeExternalDataRequirement : uint8 { Required, Optional };

// One piece of context or external data: its name, its class and whether a run needs it.
struct FStateTreeExternalDataDesc {
  FName Name;
  UClass* Struct = nullptr;
  EStateTreeExternalDataRequirement Requirement = EStateTreeExternalDataRequirement::Required;
};

// A task's link to one external data entry of its tree (an index into the run's list).
template <class T>
struct TStateTreeExternalDataHandle {
  int32 DataIndex = INDEX_NONE;
  bool IsValid() const { return DataIndex != INDEX_NONE; }
};

// Collects the external data the tree's tasks link to, at tree build.
struct FStateTreeLinker {
  TArray<FStateTreeExternalDataDesc>* Descs = nullptr;
  template <class T>
  void LinkExternalData(TStateTreeExternalDataHandle<T>& Handle,
                        EStateTreeExternalDataRequirement Requirement = EStateTreeExternalDataRequirement::Required) {
    Handle.DataIndex = Link(T::StaticClass(), Requirement);
  }
  int32 Link(UClass* Class, EStateTreeExternalDataRequirement Requirement);
};

// The base of struct tasks. A tree holds one prototype per task; each run enters a state with
// fresh copies (Clone), so a task's members are its instance data.
struct FStateTreeTaskBase {
  virtual ~FStateTreeTaskBase() = default;
  virtual std::unique_ptr<FStateTreeTaskBase> Clone() const = 0;
  virtual bool Link(FStateTreeLinker& Linker) { return true; }
  virtual EStateTreeRunStatus EnterState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult& Transition) {
    return EStateTreeRunStatus::Running;
  }
  virtual EStateTreeRunStatus Tick(FStateTreeExecutionContext& Context, float DeltaTime) {
    return EStateTreeRunStatus::Running;
  }
  virtual void ExitState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult& Transition) {}
  FName Name;
};

// Copies a task type through its copy constructor.
template <class TDerived>
struct TStateTreeTask : FStateTreeTaskBase {
  std::unique_ptr<FStateTreeTaskBase> Clone() const override {
    return std::make_unique<TDerived>(static_cast<const TDerived&>(*this));
  }
};

// The schema names what a tree's runs are given by their owner.
class UStateTreeSchema : public UObject {
  QD_CLASS(UStateTreeSchema, UObject)
  virtual const TArray<FStateTreeExternalDataDesc>& GetContextDataDescs() const { return ContextDataDescs; }

 protected:
  TArray<FStateTreeExternalDataDesc> ContextDataDescs;
};

// Trees of a state-tree component: the owning actor as "Actor", of the context actor class.
class UStateTreeComponentSchema : public UStateTreeSchema {
  QD_CLASS(UStateTreeComponentSchema, UStateTreeSchema)
  UStateTreeComponentSchema();
  void SetContextActorClass(UClass* InClass);
  UClass* GetContextActorClass() const { return ContextActorClass.Get(); }

 protected:
  TSubclassOf<UObject> ContextActorClass;
};

// Trees of a state-tree component on an AI-controlled pawn: also "AIController".
class UStateTreeAIComponentSchema : public UStateTreeComponentSchema {
  QD_CLASS(UStateTreeAIComponentSchema, UStateTreeComponentSchema)
  UStateTreeAIComponentSchema();
  TSubclassOf<UObject> AIControllerClass;
};

enum class EStateTreeTransitionTrigger : uint8 { OnStateSucceeded, OnStateFailed, OnStateCompleted, OnEvent };
enum class EStateTreeTransitionType : uint8 { GotoState, NextState, Succeeded, Failed };

struct FStateTreeTransition {
  EStateTreeTransitionTrigger Trigger = EStateTreeTransitionTrigger::OnStateCompleted;
  FGameplayTag EventTag;
  EStateTreeTransitionType Type = EStateTreeTransitionType::GotoState;
  FName TargetState;
};

struct FStateTreeState {
  FName Name;
  TArray<std::shared_ptr<FStateTreeTaskBase>> Tasks;
  TArray<FStateTreeTransition> Transitions;
};

class UStateTree : public UObject {
  QD_CLASS(UStateTree, UObject)

  // Adds a state (the first added is where a run starts); its index.
  int32 AddState(FName StateName);
  // The state's task list takes the task (a prototype: runs copy it).
  void AddTask(int32 StateIndex, std::shared_ptr<FStateTreeTaskBase> Task);
  void AddTransition(int32 StateIndex, const FStateTreeTransition& Transition);
  // Links the tasks' external data and resolves transition targets; false (with a log line)
  // for a tree that cannot run.
  bool Compile();

  bool IsReadyToRun() const { return bCompiled && !States.empty(); }
  int32 FindStateByName(FName StateName) const;
  const FStateTreeState* GetStateFromIndex(int32 Index) const;
  const TArray<FStateTreeState>& GetStates() const { return States; }
  const TArray<FStateTreeExternalDataDesc>& GetExternalDataDescs() const { return ExternalDataDescs; }
  const UStateTreeSchema* GetSchema() const { return Schema.Get(); }

  TObjectPtr<UStateTreeSchema> Schema;
  FStateTreeParameters DefaultParameters;

 private:
  TArray<FStateTreeState> States;
  TArray<FStateTreeExternalDataDesc> ExternalDataDescs;
  bool bCompiled = false;
};

// A tree with the parameters it starts with.
struct FStateTreeReference {
  QD_STRUCT(FStateTreeReference)
  TObjectPtr<UStateTree> StateTree;
  FStateTreeParameters Parameters;
  bool IsValid() const { return StateTree.Get() != nullptr; }
  const UStateTree* GetStateTree() const { return StateTree.Get(); }
  // Drops parameters the tree does not declare and adds those it declares that are missing.
  void SyncParameters();
};

// The state of one run, kept by its owner between ticks.
struct FStateTreeInstanceData {
  EStateTreeRunStatus RunStatus = EStateTreeRunStatus::Unset;
  int32 ActiveState = INDEX_NONE;
  TArray<std::unique_ptr<FStateTreeTaskBase>> ActiveTasks;
  TArray<FStateTreeEvent> PendingEvents;
  FStateTreeParameters Parameters;
  FRandomStream RandomStream{0};
  FStateTreeTransitionResult LastTransition;
  void Reset();
};

using FOnCollectStateTreeExternalData = std::function<bool(const FStateTreeExecutionContext& Context, const UStateTree* Tree,
                                                           const TArray<FStateTreeExternalDataDesc>& Descs,
                                                           TArray<UObject*>& OutData)>;

// Runs a tree for an owner over instance data the owner keeps. Made for one call (start, tick
// or stop): set the context data and the external-data callback first.
struct FStateTreeExecutionContext {
  FStateTreeExecutionContext(UObject& InOwner, const UStateTree& InTree, FStateTreeInstanceData& InInstanceData);

  bool IsValid() const { return Tree.IsReadyToRun(); }
  bool SetContextDataByName(FName Name, UObject* Value);
  UObject* GetContextDataByName(FName Name) const;
  // Struct context data (a claim, an abort context), held by the caller for the call.
  void SetContextStructByName(FName Name, const UScriptStruct* Type, void* Memory) { ContextStructs[Name] = {Type, Memory}; }
  template <class T>
  T* GetContextStruct(FName Name) const {
    auto It = ContextStructs.find(Name);
    return It != ContextStructs.end() && It->second.first && It->second.first->IsChildOf(StaticStructOf<T>())
               ? static_cast<T*>(It->second.second)
               : nullptr;
  }
  template <class T>
  T* GetContextData(FName Name) const {
    return Cast<T>(GetContextDataByName(Name));
  }
  void SetCollectExternalDataCallback(FOnCollectStateTreeExternalData Callback) { CollectExternalData = std::move(Callback); }
  // Every required context entry of the schema is set, of its class.
  bool AreContextDataViewsValid() const;

  // A seed of -1 takes a fresh one from the owner's world.
  EStateTreeRunStatus Start(const FStateTreeParameters* InitialParameters = nullptr, int32 RandomSeed = -1);
  EStateTreeRunStatus Tick(float DeltaTime);
  EStateTreeRunStatus Stop(EStateTreeRunStatus CompletionStatus = EStateTreeRunStatus::Stopped);
  // Queued for the next tick's transitions.
  void SendEvent(const FGameplayTag& Tag, const FInstancedStruct& Payload = FInstancedStruct(), FName Origin = NAME_None);

  EStateTreeRunStatus GetStateTreeRunStatus() const { return InstanceData.RunStatus; }
  FName GetActiveStateName() const;
  UObject* GetOwner() const { return &Owner; }
  UWorld* GetWorld() const;
  const UStateTree* GetStateTree() const { return &Tree; }
  FStateTreeInstanceData& GetInstanceData() const { return InstanceData; }
  FRandomStream& GetRandomStream() const { return InstanceData.RandomStream; }

  UObject* GetExternalDataByIndex(int32 Index) const;
  template <class T>
  T* GetExternalDataPtr(const TStateTreeExternalDataHandle<T>& Handle) const {
    return Cast<T>(GetExternalDataByIndex(Handle.DataIndex));
  }

 private:
  bool CollectData();
  EStateTreeRunStatus EnterState(int32 StateIndex, int32 FromState);
  void ExitActiveState(int32 TargetState);
  // Follows the transition of the active state for its completion or an event; the new status.
  bool FollowTransition(EStateTreeTransitionTrigger Trigger, const FGameplayTag* EventTag, EStateTreeRunStatus StateStatus);
  // The active state ended with StateStatus (Succeeded or Failed): its transition follows.
  void CompleteState(EStateTreeRunStatus StateStatus);
  EStateTreeRunStatus Finish(EStateTreeRunStatus Status);

  UObject& Owner;
  const UStateTree& Tree;
  FStateTreeInstanceData& InstanceData;
  TMap<FName, UObject*> ContextData;
  TMap<FName, std::pair<const UScriptStruct*, void*>> ContextStructs;
  TArray<UObject*> ExternalData;
  FOnCollectStateTreeExternalData CollectExternalData;
};
