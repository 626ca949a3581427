/*
 * Holds the shared state of an activity on a slot and drives the state tree of one performance of
 * it. Reachability is answered from the definition's slots first and from the subsystem second. A
 * performance goes through Activate, repeated Tick calls and Deactivate; each builds a short-lived
 * execution context over the same instance data and fills it through SetContextRequirements. The
 * slot's user data is set just before the tree starts and cleared after it stops.
 */
#include "KestruneGame/AISystem/SmartObjects/Tasks/QD_ActivityDefinitionContext.h"

#include "AI/NavigationSystem.h"
#include "KestruneGame/AISystem/SmartObjects/QD_SmartObjectComponent.h"
#include "KestruneGame/AISystem/SmartObjects/Subsystem/SmartObjectValidationContextData.h"
#include "KestruneGame/AISystem/SmartObjects/Tasks/QD_UseActivityDefinitionStateTree.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/World.h"

DECLARE_LOG_CATEGORY_EXTERN(LogGameplayInteractions, Log, All)
DEFINE_LOG_CATEGORY(LogGameplayInteractions)

QD_IMPLEMENT_ENUM(EActivityContextState, KestruneGame) {
  // These numbers repeat the enumerators' values in the header, so a change to one needs the same
  // change in the other.
  E.Value("Ready", 0);
  E.Value("Continue", 1);
  E.Value("End", 2);
}
QD_IMPLEMENT_STRUCT(FActivityRequestContext, KestruneGame) {
  QD_PROPERTY(R, Station, CPF_BlueprintVisible);
  QD_PROPERTY(R, Performer, CPF_BlueprintVisible);
  QD_PROPERTY(R, OptionalPayload, CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FActivityContextDebugData, KestruneGame) {
  QD_PROPERTY(R, DebugStrings, CPF_BlueprintVisible);
  QD_PROPERTY(R, DrawLocation, CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UQD_ActivityContext, KestruneGame) {
  QD_PROPERTY(R, OptionalPayload, CPF_BlueprintVisible);
  QD_PROPERTY(R, SmartObjectComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly).Replicated();
  QD_PROPERTY(R, OwnerActor, CPF_BlueprintVisible | CPF_BlueprintReadOnly).Replicated();
  QD_PROPERTY(R, ActivityDefinition, CPF_BlueprintVisible | CPF_BlueprintReadOnly).Replicated();
  QD_PROPERTY(R, SlotHandle, CPF_BlueprintVisible | CPF_BlueprintReadOnly).Replicated();
  // The task owner and performer are not marked Replicated, and neither is OptionalPayload. A
  // value set on the server therefore does not reach clients through these properties, unlike the
  // component, owner, definition, slot and state.
  QD_PROPERTY(R, TaskOwner);
  QD_PROPERTY(R, TaskPerformer);
  QD_PROPERTY(R, ActivityContextState, CPF_BlueprintVisible | CPF_BlueprintReadOnly).Replicated();
}
QD_IMPLEMENT_CLASS(UQD_ActivityStateTreeSchema, KestruneGame) {}
QD_IMPLEMENT_STRUCT(FActivityDefinitionContext, KestruneGame) { QD_PROPERTY(R, ActivityContext); }

// ---- Activity context ----

UWorld* UQD_ActivityContext::GetWorld() const {
  if (const UQD_SmartObjectComponent* Component = SmartObjectComponent.Get()) return Component->GetWorld();
  if (const AActor* Owner = OwnerActor.Get()) return Owner->GetWorld();
  const UObject* Outer = GetOuter();
  // An outer that is being destroyed is not asked for its world; callers must accept a null world.
  if (!Outer || Outer->HasAnyFlags(RF_BeginDestroyed) || !IsValid(Outer)) return nullptr;
  return Outer->GetWorld();
}

// The value is stored before the broadcast, so a listener that calls GetActivityState already sees
// the new state.
void UQD_ActivityContext::SetActivityState(const EActivityContextState NewState) {
  ActivityContextState = NewState;
  OnActivityContextStateChange.Broadcast(this, NewState);
}

UQD_UseActivityDefinitionStateTree* UQD_ActivityContext::GetTaskOwner() const { return TaskOwner.Get(); }

// With no delegate bound the activity may continue. The const_cast is there because the delegate's
// signature takes a mutable context.
bool UQD_ActivityContext::CanContinueActivity(const FActivityRequestContext& InActivityContext) const {
  if (OnCanContinueActivity.IsBound()) return OnCanContinueActivity.Execute(const_cast<UQD_ActivityContext*>(this), InActivityContext);
  return true;
}

// Every listener receives the same array by reference and can add its own structs; with no
// listeners the result is empty.
TArray<FInstancedStruct> UQD_ActivityContext::GetActivityContextStateStructData() const {
  TArray<FInstancedStruct> Result;
  OnGetActivityContextStateStructData.Broadcast(this, Result);
  return Result;
}

FSmartObjectSlotEntranceLocationResult UQD_ActivityContext::CanBeReached() const {
  FSmartObjectSlotEntranceLocationResult Result;
  // The default result names no slot, so an answer given because a piece was missing can be told
  // from one found for a slot.
  Result.EntranceHandle.SlotHandle.SlotIndex = INDEX_NONE;
  const UQD_SmartObjectActivityDefinition* Definition = ActivityDefinition.Get();
  UWorld* World = GetWorld();
  auto* Subsystem = Cast<UQD_SmartObjectSubsystem>(USmartObjectSubsystem::GetCurrent(World));
  const AActor* Owner = OwnerActor.Get();
  if (!Definition || !Subsystem || Subsystem->HasAnyFlags(RF_BeginDestroyed) || !Owner) return Result;

  FSmartObjectSlotEntranceLocationRequest Request;
  Request.ValidationFilter = Definition->GetSmartObjectSlotValidationFilter();
  // Navigation data is optional here: without a navigation system the request goes on with the
  // field as constructed.
  if (UNavigationSystemV1* Nav = UNavigationSystemV1::GetCurrent(World)) Request.NavigationData = Nav->GetMainNavData();
  Request.UserCapsuleParams = Definition->GetSmartObjectUserCapsuleParams();
  const USceneComponent* Root = Owner->GetRootComponent();
  Request.SearchLocation = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
  Request.SelectMethod = FSmartObjectSlotEntrySelectionMethod::First;
  Request.LocationType = ESmartObjectSlotNavigationLocationType::Entry;
  Request.bProjectNavigationLocation = Request.bTraceGroundLocation = Request.bCheckTransitionTrajectory = true;
  Request.bCheckEntranceLocationOverlap = Request.bCheckSlotLocationOverlap = true;
  Request.bUseSlotLocationAsFallback = false;
  Request.bUseUpAxisLockedRotation = false;

  const UQD_SmartObjectComponent* Component = SmartObjectComponent.Get();
  const USmartObjectDefinition* SmartObjectDefinition = Component ? Component->GetDefinition() : nullptr;
  if (!SmartObjectDefinition) return Result;
  TArray<FSmartObjectSlotEntranceLocationResult> Found;
  // The owner's root transform places the definition's slots in the world. The slot handle
  // supplies the smart-object handle, which the results need in order to compare equal to it
  // below.
  QueryEntranceLocationsForAllSlots(World, SmartObjectDefinition, Root ? Root->GetComponentTransform() : FTransform::Identity, Owner,
                                    Request, SlotHandle, Found);
  // The list mixes candidates of all the definition's slots, so only one that carries this
  // context's own handle may answer.
  for (const FSmartObjectSlotEntranceLocationResult& Candidate : Found) {
    if (Candidate.EntranceHandle.SlotHandle == SlotHandle) return Candidate;
  }
  // A search that ran and found no valid entrance means the slot cannot be reached; only the
  // missing pieces above keep the default answer.
  if (!Subsystem->FindEntranceLocationForSlot(SlotHandle, Request, Result)) Result.bIsValid = false;
  return Result;
}

bool QueryEntranceLocationsForAllSlots(const UWorld* World, const USmartObjectDefinition* Definition, const FTransform& Transform,
                                       const AActor* SmartObjectActor, const FSmartObjectSlotEntranceLocationRequest& Request,
                                       const FSmartObjectSlotHandle& RequestSlot,
                                       TArray<FSmartObjectSlotEntranceLocationResult>& OutResults) {
  // Cleared before the checks, so a false return also leaves no results from an earlier query.
  OutResults.clear();
  FSmartObjectValidationContextData Context;
  if (!Definition || !Context.Init(World, Request, SmartObjectActor)) return false;
  for (int32 I = 0; I < Num(Definition->GetSlots()); ++I) {
    const std::optional<FTransform> SlotTransform = Definition->GetSlotWorldTransform(I, Transform);
    // Only the object part of RequestSlot is used; the index comes from the loop. A request for
    // slot 2 of a three-slot definition still visits slots 0, 1 and 2.
    const FSmartObjectSlotHandle Slot(RequestSlot.SmartObjectHandle, I);
    // A valid candidate ends the search of its own slot only, and the loop goes on. If slot 0
    // yields invalid then valid and slot 1 yields one invalid, OutResults holds three entries.
    VisitSlotEntranceLocations(World, Context, Request, Slot, Definition->GetSlots()[I], *SlotTransform, {},
                               [&](const FSmartObjectSlotEntranceLocationResult& R) { return AppendEntranceResult(OutResults, R); });
  }
  // True says that something was collected, not that it is valid; callers must still read
  // bIsValid.
  return !OutResults.empty();
}

// ---- Schema ----

UQD_ActivityStateTreeSchema::UQD_ActivityStateTreeSchema() {
  // The name, including its space, must match the one SetContextRequirements uses to supply the
  // object.
  ContextDataDescs.push_back({FName("Activity Context"), UQD_ActivityContext::StaticClass(), EStateTreeExternalDataRequirement::Required});
}

// ---- Slot callbacks ----

void MarkSlotUser(const FSmartObjectSlotView& Slot, AActor* ContextActor) {
  // A slot without this kind of state data is left unchanged.
  if (auto* User = Slot.GetMutableStateDataPtr<FGameplayInteractionSlotUserData>()) User->UserActor = ContextActor;
}

void ClearSlotUser(const FSmartObjectSlotView& Slot) {
  if (auto* User = Slot.GetMutableStateDataPtr<FGameplayInteractionSlotUserData>()) User->UserActor = nullptr;
}

// ---- Running the tree ----

namespace {
// Turns null into "None", so the error logs can name objects that may be missing.
FString NameOf(const UObject* Object) { return Object ? Object->GetName() : FString("None"); }
}  // namespace

// The definition is held weakly, so this can become null during a run; Tick and Deactivate look
// the tree up again for that reason.
const UStateTree* FActivityDefinitionContext::GetStateTree() const {
  const UQD_SmartObjectActivityDefinition* Definition = ActivityContext ? ActivityContext->ActivityDefinition.Get() : nullptr;
  return Definition ? Definition->GetStateTree().GetStateTree() : nullptr;
}

// Expects the tree and both actors to be non-null, which Activate checks first. The cast also
// accepts derived schemas, so activity trees pass as well as plain gameplay-interaction trees.
bool FActivityDefinitionContext::ValidateSchema(const FStateTreeExecutionContext& Context) const {
  const UStateTree* Tree = Context.GetStateTree();
  const auto* Schema = Cast<UGameplayInteractionStateTreeSchema>(Tree->GetSchema());
  if (!Schema) {
    UE_LOG(LogGameplayInteractions, Error, "Failed to activate interaction for %s. Expecting %s schema for StateTree asset: %s.",
           *NameOf(ContextActor.Get()), "GameplayInteractionStateTreeSchema", *NameOf(Tree));
    return false;
  }
  if (!ContextActor->IsA(Schema->GetContextActorClass())) {
    UE_LOG(LogGameplayInteractions, Error,
           "Failed to activate interaction for %s. Expecting Actor to be of type %s (found %s) for StateTree asset: %s.",
           *NameOf(ContextActor.Get()), *NameOf(Schema->GetContextActorClass()), *NameOf(ContextActor->GetClass()), *NameOf(Tree));
    return false;
  }
  if (!SmartObjectActor->IsA(Schema->GetSmartObjectActorClass())) {
    UE_LOG(LogGameplayInteractions, Error,
           "Failed to activate interaction for %s. SmartObject Actor to be of type %s (found %s) for StateTree asset: %s.",
           *NameOf(ContextActor.Get()), *NameOf(Schema->GetSmartObjectActorClass()), *NameOf(SmartObjectActor->GetClass()), *NameOf(Tree));
    return false;
  }
  return true;
}

bool FActivityDefinitionContext::SetContextRequirements(FStateTreeExecutionContext& Context) {
  if (!Context.IsValid()) return false;
  Context.SetContextDataByName(FName("Actor"), ContextActor.Get());
  Context.SetContextDataByName(FName("SmartObjectActor"), SmartObjectActor.Get());
  // The three structs are passed by address, so this object must stay in place while the execution
  // context is in use. The callers keep that context as a local variable.
  Context.SetContextStructByName(FName("SmartObjectClaimedHandle"), FSmartObjectClaimHandle::StaticStruct(), &ClaimedHandle);
  Context.SetContextStructByName(FName("SlotEntranceHandle"), FSmartObjectSlotEntranceHandle::StaticStruct(), &SlotEntranceHandle);
  Context.SetContextStructByName(FName("AbortContext"), FGameplayInteractionAbortContext::StaticStruct(), &AbortContext);
  Context.SetContextDataByName(FName("Activity Context"), ActivityContext.Get());
  const AActor* Actor = ContextActor.Get();
  // Captures the raw actor pointer rather than this object; like the struct views, it is meant for
  // the current call only.
  Context.SetCollectExternalDataCallback([Actor](const FStateTreeExecutionContext&, const UStateTree*,
                                                 const TArray<FStateTreeExternalDataDesc>& Descs, TArray<UObject*>& Out) {
    return CollectInteractionExternalData(Actor, Descs, Out);
  });
  return Context.AreContextDataViewsValid();
}

// Checks run from cheap to costly, and the slot is touched only after all of them pass, so a
// failed start leaves no user marked on it.
bool FActivityDefinitionContext::Activate(UQD_ActivityContext* InActivityContext) {
  // Stored first because GetStateTree reads it. It stays set when activation fails.
  ActivityContext = InActivityContext;
  const UStateTree* Tree = GetStateTree();
  if (!ClaimedHandle.IsValid() || !ContextActor || !SmartObjectActor) {
    UE_LOG(LogGameplayInteractions, Error, "Failed to activate interaction. Context is not properly setup.");
    return false;
  }
  if (!Tree) {
    const UObject* Definition = ActivityContext ? ActivityContext->ActivityDefinition.Get() : nullptr;
    UE_LOG(LogGameplayInteractions, Error, "Failed to activate interaction for %s. Definition %s doesn't point to a valid StateTree asset.",
           *NameOf(ContextActor.Get()), *NameOf(Definition));
    return false;
  }
  // This context is a temporary view; the state of the run lives in StateTreeInstanceData, which
  // lets Tick and Deactivate pick it up with contexts of their own.
  FStateTreeExecutionContext Context(*ContextActor, *Tree, *StateTreeInstanceData);
  if (!Context.IsValid()) {
    UE_LOG(LogGameplayInteractions, Error,
           "Failed to activate interaction for %s. Unable to initialize StateTree execution context for StateTree asset: %s.",
           *NameOf(ContextActor.Get()), *NameOf(Tree));
    return false;
  }
  if (!ValidateSchema(Context)) return false;
  if (!SetContextRequirements(Context)) {
    UE_LOG(LogGameplayInteractions, Error,
           "Failed to activate interaction for %s. Unable to provide all external data views for StateTree asset: %s.",
           *NameOf(ContextActor.Get()), *NameOf(Tree));
    return false;
  }
  USmartObjectSubsystem* Subsystem = USmartObjectSubsystem::GetCurrent(ContextActor->GetWorld());
  if (!Subsystem) {
    UE_LOG(LogGameplayInteractions, Error, "Failed to retrieve %s. The subsystem should exist at this point.", "None");
    return false;
  }
  AActor* User = ContextActor.Get();
  // Marked before Start, so tasks entered during the start can already find the performer in the
  // slot's data.
  Subsystem->MutateSlotData(ClaimedHandle.SlotHandle, [User](const FSmartObjectSlotView& Slot) { MarkSlotUser(Slot, User); });
  // Works on a copy, so syncing the parameters does not alter the definition, which other contexts
  // may share. The copy must outlive the Start call, which takes a pointer into it.
  FStateTreeReference Reference = ActivityContext->ActivityDefinition->GetStateTree();
  Reference.SyncParameters();
  Context.Start(&Reference.Parameters, -1);
  return true;
}

// False means the caller has nothing left to tick: a piece is gone, the context data could not be
// set, or the tree is no longer running.
bool FActivityDefinitionContext::Tick(float DeltaTime) {
  const UStateTree* Tree = GetStateTree();
  if (!ActivityContext || !ClaimedHandle.IsValid() || !ContextActor || !SmartObjectActor || !Tree) return false;
  FStateTreeExecutionContext Context(*ContextActor, *Tree, *StateTreeInstanceData);
  // Reset first, so a tick whose context data cannot be set does not report the Running of the
  // previous tick.
  LastRunStatus = EStateTreeRunStatus::Unset;
  if (SetContextRequirements(Context)) LastRunStatus = Context.Tick(DeltaTime);
  return LastRunStatus == EStateTreeRunStatus::Running;
}

void FActivityDefinitionContext::Deactivate(EStateTreeRunStatus CompletionStatus) {
  if (!ActivityContext || !ContextActor) return;
  const UStateTree* Tree = GetStateTree();
  if (!Tree) {
    UE_LOG(LogGameplayInteractions, Error, "Failed to deactivate interaction for %s. Definition %s doesn't point to a valid StateTree asset.",
           *NameOf(ContextActor.Get()), *NameOf(ActivityContext->ActivityDefinition.Get()));
    return;
  }
  FStateTreeExecutionContext Context(*ContextActor, *Tree, *StateTreeInstanceData);
  // Stopped before the slot's user is cleared, so tasks that exit here can still read the
  // performer from the slot. Stop needs the context data too, and is skipped when it cannot be
  // provided.
  if (SetContextRequirements(Context)) Context.Stop(CompletionStatus);
  // The subsystem may already be gone, for instance during world teardown; then there is no slot
  // data to clear.
  if (USmartObjectSubsystem* Subsystem = USmartObjectSubsystem::GetCurrent(ContextActor->GetWorld())) {
    Subsystem->MutateSlotData(ClaimedHandle.SlotHandle, [](const FSmartObjectSlotView& Slot) { ClearSlotUser(Slot); });
  }
}
