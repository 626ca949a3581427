/*
 * Builds state trees and runs them. States, tasks and transitions are added to a tree, and Compile
 * links the tasks and checks the named targets. An execution context then drives one run with
 * Start, Tick and Stop, keeping its progress in the instance data while the tree itself stays
 * unchanged. Entering a state clones its tasks, and a finished task or a matching event leads to
 * FollowTransition, which exits the state and enters the next or ends the run. Finish records the
 * result but calls no task, so active tasks have to be exited before it.
 */
#include "AI/StateTree.h"

#include "Framework/AIController.h"
#include "Object/Reflection.h"
#include "World/Actor.h"

DEFINE_LOG_CATEGORY(LogStateTree)

QD_IMPLEMENT_CLASS(UStateTreeSchema, QDAI) {}
QD_IMPLEMENT_CLASS(UStateTreeComponentSchema, QDAI) {}
QD_IMPLEMENT_CLASS(UStateTreeAIComponentSchema, QDAI) {}
QD_IMPLEMENT_CLASS(UStateTree, QDAI) { QD_PROPERTY(R, Schema); }
QD_IMPLEMENT_STRUCT(FStateTreeReference, QDAI) {
  QD_PROPERTY(R, StateTree, CPF_Edit);
  QD_PROPERTY(R, Parameters, CPF_Edit);
}

// Unset and any value outside the enumerators both give "Unset".
const char* LexToString(EStateTreeRunStatus Status) {
  switch (Status) {
    case EStateTreeRunStatus::Running: return "Running";
    case EStateTreeRunStatus::Stopped: return "Stopped";
    case EStateTreeRunStatus::Succeeded: return "Succeeded";
    case EStateTreeRunStatus::Failed: return "Failed";
    default: return "Unset";
  }
}

// Returns the position of the class in the descriptor list, which is also the index
// GetExternalDataByIndex takes during a run. Classes are compared exactly, so a base class and a
// class derived from it get separate entries.
int32 FStateTreeLinker::Link(UClass* Class, EStateTreeExternalDataRequirement Requirement) {
  if (!Descs || !Class) return INDEX_NONE;
  for (int32 I = 0; I < Num(*Descs); ++I) {
    FStateTreeExternalDataDesc& Desc = (*Descs)[I];
    if (Desc.Struct != Class) continue;
    // One entry per class: it is required when any task requires it.
    if (Requirement == EStateTreeExternalDataRequirement::Required) Desc.Requirement = Requirement;
    return I;
  }
  Descs->push_back({Class->GetFName(), Class, Requirement});
  return Num(*Descs) - 1;
}

// ---- Schemas -----------------------------------------------------------------------------------

UStateTreeComponentSchema::UStateTreeComponentSchema() {
  ContextActorClass = AActor::StaticClass();
  ContextDataDescs.push_back({FName("Actor"), AActor::StaticClass(), EStateTreeExternalDataRequirement::Required});
}

// A null class or one that is not an actor class is ignored and the earlier class stays.
void UStateTreeComponentSchema::SetContextActorClass(UClass* InClass) {
  if (!InClass || !InClass->IsChildOf(AActor::StaticClass())) return;
  ContextActorClass = InClass;
  // The descriptor's type follows the class, so runs check the actor against it.
  for (FStateTreeExternalDataDesc& Desc : ContextDataDescs) {
    if (Desc.Name == FName("Actor")) Desc.Struct = InClass;
  }
}

UStateTreeAIComponentSchema::UStateTreeAIComponentSchema() {
  AIControllerClass = AAIController::StaticClass();
  // Appended to the list, so descriptors already in it still have to be met as well.
  ContextDataDescs.push_back({FName("AIController"), AAIController::StaticClass(), EStateTreeExternalDataRequirement::Required});
}

// ---- Tree ----------------------------------------------------------------------------------------

int32 UStateTree::AddState(FName StateName) {
  FStateTreeState& State = States.emplace_back();
  // The returned index is what AddTask and AddTransition take. Each of the three clears bCompiled,
  // because a changed tree has to be compiled again before its links and targets can be relied on.
  State.Name = StateName;
  bCompiled = false;
  return Num(States) - 1;
}

void UStateTree::AddTask(int32 StateIndex, std::shared_ptr<FStateTreeTaskBase> Task) {
  // A bad index or an empty task is dropped without a message, and the compiled flag is left as it
  // was.
  if (StateIndex < 0 || StateIndex >= Num(States) || !Task) return;
  States[StateIndex].Tasks.push_back(std::move(Task));
  bCompiled = false;
}

void UStateTree::AddTransition(int32 StateIndex, const FStateTreeTransition& Transition) {
  if (StateIndex < 0 || StateIndex >= Num(States)) return;
  States[StateIndex].Transitions.push_back(Transition);
  bCompiled = false;
}

// Can be called again after changes: the descriptors are rebuilt from nothing, so indices handed
// out by an earlier compile no longer count. The first task that fails to link or the first
// unknown target ends it, leaving the tree not compiled.
bool UStateTree::Compile() {
  bCompiled = false;
  ExternalDataDescs.clear();
  FStateTreeLinker Linker;
  Linker.Descs = &ExternalDataDescs;
  for (FStateTreeState& State : States) {
    for (const std::shared_ptr<FStateTreeTaskBase>& Task : State.Tasks) {
      if (!Task->Link(Linker)) {
        UE_LOG(LogStateTree, Error, "%s: task %s of state %s failed to link.", GetName().c_str(),
               Task->Name.ToString().c_str(), State.Name.ToString().c_str());
        return false;
      }
    }
    for (const FStateTreeTransition& Transition : State.Transitions) {
      // Only GotoState names its target. NextState is resolved during the run, where stepping past
      // the last state fails the run.
      if (Transition.Type == EStateTreeTransitionType::GotoState && FindStateByName(Transition.TargetState) == INDEX_NONE) {
        UE_LOG(LogStateTree, Error, "%s: state %s has a transition to the unknown state %s.", GetName().c_str(),
               State.Name.ToString().c_str(), Transition.TargetState.ToString().c_str());
        return false;
      }
    }
  }
  // A tree without states does not compile, since a run starts by entering state 0.
  bCompiled = !States.empty();
  return bCompiled;
}

// When two states share a name, the first one added is found.
int32 UStateTree::FindStateByName(FName StateName) const {
  for (int32 I = 0; I < Num(States); ++I) {
    if (States[I].Name == StateName) return I;
  }
  return INDEX_NONE;
}

const FStateTreeState* UStateTree::GetStateFromIndex(int32 Index) const {
  return Index >= 0 && Index < Num(States) ? &States[Index] : nullptr;
}

// Brings the reference in line with the tree's declared parameters: values for known names are
// kept, missing ones take the default and unknown ones go. With defaults A=1 and B=2, a reference
// holding B=5 and C=7 becomes A=1 and B=5. Without a tree nothing is declared, so nothing is kept.
void FStateTreeReference::SyncParameters() {
  const UStateTree* Tree = StateTree.Get();
  if (!Tree) {
    Parameters.clear();
    return;
  }
  FStateTreeParameters Synced;
  for (const auto& [Name, Default] : Tree->DefaultParameters) {
    auto It = Parameters.find(Name);
    Synced.emplace(Name, It != Parameters.end() ? It->second : Default);
  }
  Parameters = std::move(Synced);
}

// Drops the active tasks without calling their ExitState, so a live run has to be stopped first,
// as Start does. The random stream is not touched; Start seeds it.
void FStateTreeInstanceData::Reset() {
  RunStatus = EStateTreeRunStatus::Unset;
  ActiveState = INDEX_NONE;
  ActiveTasks.clear();
  PendingEvents.clear();
  Parameters.clear();
  LastTransition = FStateTreeTransitionResult();
}

// ---- Execution -------------------------------------------------------------------------------------

FStateTreeExecutionContext::FStateTreeExecutionContext(UObject& InOwner, const UStateTree& InTree,
                                                       FStateTreeInstanceData& InInstanceData)
    : Owner(InOwner), Tree(InTree), InstanceData(InInstanceData) {}

UWorld* FStateTreeExecutionContext::GetWorld() const { return Owner.GetWorld(); }

// Accepts only names the schema describes, so a tree without a schema takes no context data. The
// type is not checked here but in AreContextDataViewsValid.
bool FStateTreeExecutionContext::SetContextDataByName(FName Name, UObject* Value) {
  const UStateTreeSchema* Schema = Tree.GetSchema();
  if (!Schema) return false;
  for (const FStateTreeExternalDataDesc& Desc : Schema->GetContextDataDescs()) {
    if (Desc.Name != Name) continue;
    ContextData[Name] = Value;
    return true;
  }
  return false;
}

// Validity is tested at each read, because an object set earlier may have gone since.
UObject* FStateTreeExecutionContext::GetContextDataByName(FName Name) const {
  auto It = ContextData.find(Name);
  return It != ContextData.end() && ::IsValid(It->second) ? It->second : nullptr;
}

bool FStateTreeExecutionContext::AreContextDataViewsValid() const {
  const UStateTreeSchema* Schema = Tree.GetSchema();
  if (!Schema) return true;
  for (const FStateTreeExternalDataDesc& Desc : Schema->GetContextDataDescs()) {
    UObject* Value = GetContextDataByName(Desc.Name);
    // A value of the wrong type fails the check even when the entry is optional; a missing value
    // fails it only when the entry is required.
    if (Value && Desc.Struct && !Value->IsA(Desc.Struct)) return false;
    if (!Value && Desc.Requirement == EStateTreeExternalDataRequirement::Required) return false;
  }
  return true;
}

UObject* FStateTreeExecutionContext::GetExternalDataByIndex(int32 Index) const {
  return Index >= 0 && Index < Num(ExternalData) && ::IsValid(ExternalData[Index]) ? ExternalData[Index] : nullptr;
}

bool FStateTreeExecutionContext::CollectData() {
  const TArray<FStateTreeExternalDataDesc>& Descs = Tree.GetExternalDataDescs();
  ExternalData.assign(Descs.size(), nullptr);
  if (!Descs.empty() && CollectExternalData && !CollectExternalData(*this, &Tree, Descs, ExternalData)) return false;
  // The callback is handed the array itself and may change its size; this restores one entry per
  // descriptor before the loop indexes it.
  ExternalData.resize(Descs.size());
  for (int32 I = 0; I < Num(Descs); ++I) {
    UObject* Value = ExternalData[I];
    // A value of the wrong type is treated as missing. That fails the run for a required entry,
    // while an optional one just reads as null.
    if (Value && !Value->IsA(Descs[I].Struct)) ExternalData[I] = Value = nullptr;
    if (!Value && Descs[I].Requirement == EStateTreeExternalDataRequirement::Required) return false;
  }
  return true;
}

EStateTreeRunStatus FStateTreeExecutionContext::Start(const FStateTreeParameters* InitialParameters, int32 RandomSeed) {
  if (!IsValid()) return EStateTreeRunStatus::Failed;
  // The old run's tasks get their ExitState here, before Reset throws them away.
  if (InstanceData.RunStatus == EStateTreeRunStatus::Running) Stop();
  InstanceData.Reset();
  InstanceData.Parameters = Tree.DefaultParameters;
  if (InitialParameters) {
    // The tree's defaults are laid down first and the caller's values go over them. Names the tree
    // does not declare are added too, unlike in SyncParameters.
    for (const auto& [Name, Value] : *InitialParameters) InstanceData.Parameters[Name] = Value;
  }
  // A seed of -1 asks for a new one; any other value starts the stream from that seed, so its
  // sequence can be repeated.
  if (RandomSeed == -1) {
    InstanceData.RandomStream.GenerateNewSeed();
  } else {
    InstanceData.RandomStream.Initialize(RandomSeed);
  }
  if (!AreContextDataViewsValid() || !CollectData()) {
    UE_LOG(LogStateTree, Warning, "%s: the context or external data of the run is missing.", Tree.GetName().c_str());
    return Finish(EStateTreeRunStatus::Failed);
  }
  // Set before the first state is entered, because SendEvent drops events unless the run is
  // running and a task may send one on entry.
  InstanceData.RunStatus = EStateTreeRunStatus::Running;
  const EStateTreeRunStatus StateStatus = EnterState(0, INDEX_NONE);
  if (StateStatus != EStateTreeRunStatus::Running) CompleteState(StateStatus);
  // The stored status is returned rather than the first state's result. If state 0 succeeds at
  // entry and a transition leads to a state that keeps running, the answer is Running.
  return InstanceData.RunStatus;
}

// A run that is not running is left alone and just reports its status. Lost context or required
// external data ends the run as failed, with the active tasks exited through Stop.
EStateTreeRunStatus FStateTreeExecutionContext::Tick(float DeltaTime) {
  if (InstanceData.RunStatus != EStateTreeRunStatus::Running || !IsValid()) return InstanceData.RunStatus;
  if (!AreContextDataViewsValid() || !CollectData()) return Stop(EStateTreeRunStatus::Failed);
  // Events first: each may move the run to another state before the tasks tick.
  TArray<FStateTreeEvent> Events = std::move(InstanceData.PendingEvents);
  InstanceData.PendingEvents.clear();
  for (const FStateTreeEvent& Event : Events) {
    // An earlier event may have ended the run, and the remaining ones then have no state to act
    // on.
    if (InstanceData.RunStatus != EStateTreeRunStatus::Running) return InstanceData.RunStatus;
    FollowTransition(EStateTreeTransitionTrigger::OnEvent, &Event.Tag, EStateTreeRunStatus::Running);
  }
  if (InstanceData.RunStatus != EStateTreeRunStatus::Running) return InstanceData.RunStatus;
  EStateTreeRunStatus StateStatus = EStateTreeRunStatus::Running;
  // The tasks are held here while they tick: a task may stop the run from inside its tick.
  const int32 TickedState = InstanceData.ActiveState;
  TArray<std::unique_ptr<FStateTreeTaskBase>> Tasks = std::move(InstanceData.ActiveTasks);
  InstanceData.ActiveTasks.clear();
  for (std::unique_ptr<FStateTreeTaskBase>& Task : Tasks) {
    const EStateTreeRunStatus TaskStatus = Task->Tick(*this, DeltaTime);
    // The first task to succeed or fail settles the state, and the tasks after it do not tick this
    // time.
    if (TaskStatus == EStateTreeRunStatus::Succeeded || TaskStatus == EStateTreeRunStatus::Failed) {
      StateStatus = TaskStatus;
      break;
    }
    if (InstanceData.RunStatus != EStateTreeRunStatus::Running || InstanceData.ActiveState != TickedState) break;
  }
  // A task ended the run or moved it from inside its tick. ExitActiveState found no tasks then,
  // since they are held here, so their ExitState calls are made now, in reverse order. The state's
  // own result no longer matters.
  if (InstanceData.RunStatus != EStateTreeRunStatus::Running || InstanceData.ActiveState != TickedState) {
    FStateTreeTransitionResult Transition;
    Transition.SourceStateTree = &Tree;
    Transition.SourceState = TickedState;
    Transition.CurrentRunStatus = InstanceData.RunStatus;
    for (auto It = Tasks.rbegin(); It != Tasks.rend(); ++It) (*It)->ExitState(*this, Transition);
    return InstanceData.RunStatus;
  }
  // The tasks must be back in place before CompleteState, which exits them through the instance
  // data.
  InstanceData.ActiveTasks = std::move(Tasks);
  if (StateStatus != EStateTreeRunStatus::Running) CompleteState(StateStatus);
  return InstanceData.RunStatus;
}

EStateTreeRunStatus FStateTreeExecutionContext::Stop(EStateTreeRunStatus CompletionStatus) {
  // Tasks are exited while the status still reads Running, and Finish changes it afterwards.
  if (InstanceData.RunStatus == EStateTreeRunStatus::Running) {
    ExitActiveState(INDEX_NONE);
  }
  // Neither value describes an ended run, so both are recorded as Stopped.
  if (CompletionStatus == EStateTreeRunStatus::Running || CompletionStatus == EStateTreeRunStatus::Unset) {
    CompletionStatus = EStateTreeRunStatus::Stopped;
  }
  return Finish(CompletionStatus);
}

// Only queues the event; transitions are tried at the next tick. Events sent outside a run are
// dropped, and Finish clears those still waiting.
void FStateTreeExecutionContext::SendEvent(const FGameplayTag& Tag, const FInstancedStruct& Payload, FName Origin) {
  if (InstanceData.RunStatus != EStateTreeRunStatus::Running) return;
  InstanceData.PendingEvents.push_back({Tag, Payload, Origin});
}

FName FStateTreeExecutionContext::GetActiveStateName() const {
  const FStateTreeState* State = Tree.GetStateFromIndex(InstanceData.ActiveState);
  return State ? State->Name : NAME_None;
}

// The tasks stored in the tree are prototypes. Each entry works on fresh clones, so nothing a
// clone stores in itself carries over to the next entry or back into the tree.
EStateTreeRunStatus FStateTreeExecutionContext::EnterState(int32 StateIndex, int32 FromState) {
  const FStateTreeState* State = Tree.GetStateFromIndex(StateIndex);
  if (!State) return EStateTreeRunStatus::Failed;
  InstanceData.ActiveState = StateIndex;
  InstanceData.ActiveTasks.clear();
  FStateTreeTransitionResult Transition;
  Transition.SourceStateTree = &Tree;
  Transition.SourceState = FromState;
  Transition.TargetState = StateIndex;
  Transition.CurrentRunStatus = EStateTreeRunStatus::Running;
  InstanceData.LastTransition = Transition;
  for (const std::shared_ptr<FStateTreeTaskBase>& Prototype : State->Tasks) {
    // The clone is stored before it is entered, so a task that completes or fails at entry still
    // gets its ExitState. Later tasks are not cloned at all and so are not exited either.
    InstanceData.ActiveTasks.push_back(Prototype->Clone());
    const EStateTreeRunStatus Status = InstanceData.ActiveTasks.back()->EnterState(*this, Transition);
    // A task that completes at entry completes the state; the tasks after it are not entered.
    if (Status == EStateTreeRunStatus::Failed || Status == EStateTreeRunStatus::Succeeded) return Status;
  }
  return EStateTreeRunStatus::Running;
}

// TargetState is passed on to the tasks; INDEX_NONE means that no state follows. ActiveState is
// cleared at the end, so a caller that needs the old index has to save it first.
void FStateTreeExecutionContext::ExitActiveState(int32 TargetState) {
  FStateTreeTransitionResult Transition;
  Transition.SourceStateTree = &Tree;
  Transition.SourceState = InstanceData.ActiveState;
  Transition.TargetState = TargetState;
  Transition.CurrentRunStatus = InstanceData.RunStatus;
  // Exited in reverse order of entry, as entered.
  TArray<std::unique_ptr<FStateTreeTaskBase>> Tasks = std::move(InstanceData.ActiveTasks);
  InstanceData.ActiveTasks.clear();
  for (auto It = Tasks.rbegin(); It != Tasks.rend(); ++It) (*It)->ExitState(*this, Transition);
  InstanceData.ActiveState = INDEX_NONE;
}

// Returns false only when an event matches no transition, which leaves the state as it was. In the
// other cases the run has moved to a state or has ended.
bool FStateTreeExecutionContext::FollowTransition(EStateTreeTransitionTrigger Trigger, const FGameplayTag* EventTag,
                                                  EStateTreeRunStatus StateStatus) {
  // A chain of states that complete as they are entered ends after one pass over the states.
  for (int32 Guard = 0; Guard <= Num(Tree.GetStates()); ++Guard) {
    const FStateTreeState* State = Tree.GetStateFromIndex(InstanceData.ActiveState);
    if (!State) {
      Finish(EStateTreeRunStatus::Failed);
      return true;
    }
    const FStateTreeTransition* Chosen = nullptr;
    for (const FStateTreeTransition& Transition : State->Transitions) {
      // The first match in the order of adding wins, so an OnStateCompleted transition placed
      // ahead of an OnStateFailed one also takes the failures. An event transition without a valid
      // tag never fires.
      const bool bMatches =
          Trigger == EStateTreeTransitionTrigger::OnEvent
              ? Transition.Trigger == Trigger && EventTag && Transition.EventTag.IsValid() && EventTag->MatchesTag(Transition.EventTag)
              : Transition.Trigger == Trigger || Transition.Trigger == EStateTreeTransitionTrigger::OnStateCompleted;
      if (bMatches) {
        Chosen = &Transition;
        break;
      }
    }
    if (!Chosen) {
      if (Trigger == EStateTreeTransitionTrigger::OnEvent) return false;
      // A completed state without a transition completes the tree with its result.
      ExitActiveState(INDEX_NONE);
      Finish(StateStatus);
      return true;
    }
    int32 Target = INDEX_NONE;
    switch (Chosen->Type) {
      case EStateTreeTransitionType::Succeeded:
      case EStateTreeTransitionType::Failed:
        ExitActiveState(INDEX_NONE);
        Finish(Chosen->Type == EStateTreeTransitionType::Succeeded ? EStateTreeRunStatus::Succeeded
                                                                  : EStateTreeRunStatus::Failed);
        return true;
      // From the last state this points past the end. With three states, leaving index 2 gives 3,
      // which names no state, so the run fails once the tasks have exited.
      case EStateTreeTransitionType::NextState: Target = InstanceData.ActiveState + 1; break;
      case EStateTreeTransitionType::GotoState: Target = Tree.FindStateByName(Chosen->TargetState); break;
    }
    // Saved now because ExitActiveState resets ActiveState, and EnterState reports the old index
    // to the new tasks.
    const int32 From = InstanceData.ActiveState;
    ExitActiveState(Target);
    if (!Tree.GetStateFromIndex(Target)) {
      Finish(EStateTreeRunStatus::Failed);
      return true;
    }
    StateStatus = EnterState(Target, From);
    if (StateStatus == EStateTreeRunStatus::Running) return true;
    // The new state completed at entry, so the next pass looks for its completion transitions,
    // even when an event started the chain.
    Trigger = StateStatus == EStateTreeRunStatus::Succeeded ? EStateTreeTransitionTrigger::OnStateSucceeded
                                                            : EStateTreeTransitionTrigger::OnStateFailed;
    EventTag = nullptr;
  }
  // Every state completed at entry in a loop: the run stops rather than spin.
  ExitActiveState(INDEX_NONE);
  Finish(EStateTreeRunStatus::Failed);
  return true;
}

// Every status other than Succeeded is handled as a failure.
void FStateTreeExecutionContext::CompleteState(EStateTreeRunStatus StateStatus) {
  FollowTransition(StateStatus == EStateTreeRunStatus::Succeeded ? EStateTreeTransitionTrigger::OnStateSucceeded
                                                                  : EStateTreeTransitionTrigger::OnStateFailed,
                   nullptr, StateStatus);
}

// Destroys any tasks left without calling ExitState, so callers run ExitActiveState first when a
// state is active. Parameters and LastTransition stay readable after the run.
EStateTreeRunStatus FStateTreeExecutionContext::Finish(EStateTreeRunStatus Status) {
  InstanceData.RunStatus = Status;
  InstanceData.ActiveState = INDEX_NONE;
  InstanceData.ActiveTasks.clear();
  InstanceData.PendingEvents.clear();
  return Status;
}
