/*
 * Registers a component's smart object on the authority and creates one context per slot and
 * activity definition. The contexts replicate as sub-objects, and both sides derive a by-slot
 * lookup from the ActivityContexts array. Registration has to come before context creation,
 * because the slots are fetched through the registered handle. The remaining queries read either
 * the definition, which needs no subsystem, or the contexts.
 */
#include "KestruneGame/AISystem/SmartObjects/QD_SmartObjectComponent.h"

#include "KestruneGame/AISystem/SmartObjects/Tasks/QD_ActivityDefinitionContext.h"
#include "Net/ReplicatedSubObjects.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_SmartObjectActivityDefinition, KestruneGame) {
  QD_PROPERTY(R, ActivityTag, CPF_Edit);
  QD_PROPERTY(R, StateTree, CPF_Edit);
  QD_PROPERTY(R, SmartObjectUserCapsuleParams, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, SmartObjectSlotValidationFilter, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_SmartObjectDefinition, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_SmartObjectSubsystem, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_SmartObjectComponent, KestruneGame) {
  QD_PROPERTY(R, ValidationFilter, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, UserCapsuleParams, CPF_Edit | CPF_BlueprintVisible);
  // ActivityContexts is the registered property, not the by-slot lookup, so a receiver has to
  // rebuild the lookup when the array arrives.
  QD_PROPERTY(R, ActivityContexts).RepNotify(&UQD_SmartObjectComponent::OnRep_ActivityContexts);
  QD_FUNCTION(R, OnRep_ActivityContexts, FUNC_Native);
  QD_FUNCTION(R, GetTotalSlots, FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

namespace {
// Stricter than IsValid alone: it also rejects objects whose destruction has begun.
bool IsLive(const UObject* Object) { return IsValid(Object) && !Object->HasAnyFlags(RF_BeginDestroyed); }
}  // namespace

// ---- Activity definition ----

UWorld* UQD_SmartObjectActivityDefinition::GetWorld() const {
  // Walks the outers rather than asking a process-wide object: every world of a process with
  // several (a host and its in-process clients) keeps its own.
  for (const UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter()) {
    if (Outer->ImplementsGetWorld() || Cast<UWorld>(Outer)) return Outer->GetWorld();
  }
  return nullptr;
}

// The owner becomes the context's outer. A null owner gives null, which CreateActivityContext
// passes on.
UQD_ActivityContext* UQD_SmartObjectActivityDefinition::OnCreateActivityContext(UObject* InOwner) {
  return InOwner ? NewObject<UQD_ActivityContext>(InOwner) : nullptr;
}

// ---- Subsystem ----

bool UQD_SmartObjectSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  // Network clients get no subsystem, so code that also runs there has to cope with GetCurrent
  // returning null.
  if (const auto* World = Cast<UWorld>(Outer); World && World->GetNetMode() == NM_Client) return false;
  TArray<UClass*> Derived;
  GetDerivedClasses(GetClass(), Derived);
  // Only a class without subclasses is created, so a derived subsystem takes the place of this one
  // instead of running beside it.
  return Derived.empty();
}

// ---- Component ----

UQD_SmartObjectComponent::UQD_SmartObjectComponent() {
  PrimaryComponentTick.bCanEverTick = true;
  PrimaryComponentTick.bStartWithTickEnabled = false;
  UserCapsuleParams.Radius = 25.f;
  UserCapsuleParams.Height = 50.f;
  UserCapsuleParams.StepHeight = 50.f;
}

// Registers the object once, on the authority only. Further calls return early while it is
// registered, and a failed registration leaves the flag false so that a later call can try again.
void UQD_SmartObjectComponent::RegisterToSubsystem() {
  AActor* Owner = GetOwner();
  if (!Owner || Owner->GetLocalRole() != ROLE_Authority) return;
  if (bRegisteredToSubsystem || !GetDefinition() || !GetWorld()) return;
  if (USmartObjectSubsystem* Subsystem = USmartObjectSubsystem::GetCurrent(GetWorld())) {
    bRegisteredToSubsystem = Subsystem->RegisterSmartObject(this);
  }
  // The check for an empty array keeps a repeated registration from creating a second set of
  // contexts.
  if (ActivityContexts.empty()) CreateActivityContexts();
}

void UQD_SmartObjectComponent::RegisterSmartObjectDefinitionToSubsystem(USmartObjectDefinition* InDefinition) {
  // The first definition wins: once a base definition is set, later ones are ignored.
  if (GetBaseDefinition() || !IsLive(InDefinition)) return;
  SetDefinition(InDefinition);
  const AActor* Owner = GetOwner();
  // Before play has begun the definition is merely stored; registering at this point also needs
  // authority and a world.
  if (Owner && Owner->GetLocalRole() == ROLE_Authority && GetWorld() && HasBegunPlay() && !bRegisteredToSubsystem) {
    RegisterToSubsystem();
  }
}

void UQD_SmartObjectComponent::BeginPlay() {
  Super::BeginPlay();
  const AActor* Owner = GetOwner();
  if (Owner && Owner->GetLocalRole() == ROLE_Authority && GetIsOwnerActive()) SetComponentTickEnabled(false);
}

void UQD_SmartObjectComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  Super::EndPlay(EndPlayReason);
  bRegisteredToSubsystem = false;
  AActor* Owner = GetOwner();
  // The loop runs over a copy, so changes to ActivityContexts during the teardown cannot disturb
  // it.
  const TArray<TObjectPtr<UQD_ActivityContext>> Contexts = ActivityContexts;
  for (const TObjectPtr<UQD_ActivityContext>& Context : Contexts) {
    if (!IsValid(Context.Get()) || !Owner || !Owner->HasAuthority()) continue;
    // Taken off the replication list before it is destroyed, so the list does not keep a dead
    // object.
    QD::Net::RemoveActorComponentReplicatedSubObject(Owner, this, Context.Get());
    Context->DestroyObject();
  }
}

// Makes a context for each pair of slot and activity definition: 2 slots with 3 activities each
// give 6. A pair whose context could not be made is skipped.
void UQD_SmartObjectComponent::CreateActivityContexts() {
  AActor* Owner = GetOwner();
  if (!Owner || Owner->GetLocalRole() != ROLE_Authority) return;
  USmartObjectSubsystem* Subsystem = USmartObjectSubsystem::GetCurrent(GetWorld());
  if (Subsystem && IsLive(Subsystem)) {
    TArray<FSmartObjectSlotHandle> Slots;
    Subsystem->GetAllSlots(GetRegisteredHandle(), Slots);
    for (const FSmartObjectSlotHandle& Slot : Slots) {
      for (UQD_SmartObjectActivityDefinition* Definition : GetActivityDefinitionsBySlotHandle(Slot)) {
        UQD_ActivityContext* Context = CreateActivityContext(Definition, Slot);
        if (!IsValid(Context)) continue;
        ActivityContexts.push_back(Context);
        if (Owner->HasAuthority()) QD::Net::AddActorComponentReplicatedSubObject(Owner, this, Context);
      }
    }
  }
  // Runs even when no subsystem was found, so the lookup still matches the array.
  RebuildActivityContextsBySlot();
}

// Definition must not be null; the caller's list holds none, as failed casts are dropped there.
// The fields are filled before OnInitialize so that it can read them, and the state becomes Ready
// last.
UQD_ActivityContext* UQD_SmartObjectComponent::CreateActivityContext(UQD_SmartObjectActivityDefinition* Definition,
                                                                     const FSmartObjectSlotHandle& Slot) {
  UQD_ActivityContext* Context = Definition->OnCreateActivityContext(this);
  if (!Context) return nullptr;
  Context->SmartObjectComponent = this;
  Context->OwnerActor = GetOwner();
  Context->SlotHandle = Slot;
  Context->ActivityDefinition = Definition;
  Context->OnInitialize(GetOwner(), Definition);
  Context->SetActivityState(EActivityContextState::Ready);
  return Context;
}

// Starts from nothing each time, so contexts that have left the array vanish from the lookup too.
// Entries that are null or being destroyed are passed over.
void UQD_SmartObjectComponent::RebuildActivityContextsBySlot() {
  ActivityContextsBySlot.clear();
  ActivityContextsBySlot.reserve(ActivityContexts.size());
  for (const TObjectPtr<UQD_ActivityContext>& Context : ActivityContexts) {
    if (!IsLive(Context.Get())) continue;
    ActivityContextsBySlot[Context->SlotHandle].push_back(Context.Get());
  }
}

void UQD_SmartObjectComponent::OnRep_ActivityContexts() { RebuildActivityContextsBySlot(); }

UQD_ActivityContext* UQD_SmartObjectComponent::GetActivityContext(const FSmartObjectSlotHandle& SlotHandle,
                                                                  const UQD_SmartObjectActivityDefinition* SmartObjectTaskDefinition) const {
  auto It = ActivityContextsBySlot.find(SlotHandle);
  if (It == ActivityContextsBySlot.end()) return nullptr;
  // The lookup holds weak pointers, so a destroyed context reads as null here and is skipped.
  for (const TWeakObjectPtr<UQD_ActivityContext>& Weak : It->second) {
    UQD_ActivityContext* Context = Weak.Get();
    // Compares the definition object itself, not its tag, so two definitions with equal tags stay
    // distinct.
    if (Context && Context->ActivityDefinition.Get() == SmartObjectTaskDefinition) return Context;
  }
  return nullptr;
}

TArray<UQD_ActivityContext*> UQD_SmartObjectComponent::GetActivityContextsByTag(const FGameplayTag& InActivityTag) const {
  TArray<UQD_ActivityContext*> Result;
  for (const TObjectPtr<UQD_ActivityContext>& Context : ActivityContexts) {
    const UQD_SmartObjectActivityDefinition* Definition = IsValid(Context.Get()) ? Context->ActivityDefinition.Get() : nullptr;
    // Matching is hierarchical: a definition tagged A.B matches a request for A, but one tagged A
    // does not match a request for A.B.
    if (Definition && Definition->GetActivityTag().MatchesTag(InActivityTag)) Result.push_back(Context.Get());
  }
  return Result;
}

// Collects the activities of all slots in slot order and ignores other kinds of behaviour. A
// definition used by two slots appears twice.
TArray<UQD_SmartObjectActivityDefinition*> UQD_SmartObjectComponent::GetActivityDefinitions() const {
  TArray<UQD_SmartObjectActivityDefinition*> Result;
  if (const USmartObjectDefinition* Definition = GetDefinition()) {
    for (const FSmartObjectSlotDefinition& Slot : Definition->GetSlots()) {
      for (const TObjectPtr<USmartObjectBehaviorDefinition>& Behavior : Slot.BehaviorDefinitions) {
        if (auto* Activity = Cast<UQD_SmartObjectActivityDefinition>(Behavior.Get())) Result.push_back(Activity);
      }
    }
  }
  return Result;
}

TArray<UQD_SmartObjectActivityDefinition*> UQD_SmartObjectComponent::GetActivityDefinitionsBySlotHandle(
    const FSmartObjectSlotHandle& SlotHandle) const {
  TArray<UQD_SmartObjectActivityDefinition*> Result;
  const USmartObjectDefinition* Definition = GetDefinition();
  // Uses just the handle's index into the definition, so it works without a subsystem. An unknown
  // slot or a missing definition gives an empty result.
  const FSmartObjectSlotDefinition* Slot = Definition ? Definition->GetSlot(SlotHandle.SlotIndex) : nullptr;
  if (!Slot) return Result;
  for (const TObjectPtr<USmartObjectBehaviorDefinition>& Behavior : Slot->BehaviorDefinitions) {
    if (auto* Activity = Cast<UQD_SmartObjectActivityDefinition>(Behavior.Get())) Result.push_back(Activity);
  }
  return Result;
}

TArray<UQD_SmartObjectActivityDefinition*> UQD_SmartObjectComponent::GetActivityDefinitionsByTag(const FGameplayTag& InActivityTag) const {
  TArray<UQD_SmartObjectActivityDefinition*> Result = GetActivityDefinitions();
  std::erase_if(Result, [&](const UQD_SmartObjectActivityDefinition* D) { return !D->GetActivityTag().MatchesTag(InActivityTag); });
  return Result;
}

bool UQD_SmartObjectComponent::GetActivityDefinitionsByTagAndSlotHandle(TArray<UQD_SmartObjectActivityDefinition*>& OutArray,
                                                                        const FSmartObjectSlotHandle& SlotHandle,
                                                                        const FGameplayTagContainer& InTagContainer) const {
  OutArray.clear();
  for (UQD_SmartObjectActivityDefinition* Definition : GetActivityDefinitionsBySlotHandle(SlotHandle)) {
    for (const FGameplayTag& Tag : InTagContainer) {
      if (Definition->GetActivityTag().MatchesTag(Tag)) {
        OutArray.push_back(Definition);
        // Stops at the first matching tag, so a definition that matches several is listed once. An
        // empty container matches nothing and the function returns false.
        break;
      }
    }
  }
  return !OutArray.empty();
}

// Copies the array unfiltered, unlike the tag query, so callers must allow for null entries.
TArray<UQD_ActivityContext*> UQD_SmartObjectComponent::GetAllActivityContexts() const {
  TArray<UQD_ActivityContext*> Result;
  for (const TObjectPtr<UQD_ActivityContext>& Context : ActivityContexts) Result.push_back(Context.Get());
  return Result;
}

// False means that there is no subsystem and leaves OutHandles untouched; true does not promise
// that any slot was found.
bool UQD_SmartObjectComponent::GetSmartObjectSlotHandles(TArray<FSmartObjectSlotHandle>& OutHandles) const {
  USmartObjectSubsystem* Subsystem = USmartObjectSubsystem::GetCurrent(GetWorld());
  if (!Subsystem) return false;
  Subsystem->GetAllSlots(GetRegisteredHandle(), OutHandles);
  return true;
}

// Claims at normal priority with UserActor attached as the user data. Without a subsystem the
// caller gets the invalid handle, so the result has to be checked.
FSmartObjectClaimHandle UQD_SmartObjectComponent::MarkSlotAsClaimed(FSmartObjectSlotHandle Slot, AActor* UserActor) {
  USmartObjectSubsystem* Subsystem = USmartObjectSubsystem::GetCurrent(GetWorld());
  if (!Subsystem) return FSmartObjectClaimHandle::InvalidHandle;
  FSmartObjectActorUserData UserData;
  UserData.UserActor = UserActor;
  return Subsystem->MarkSlotAsClaimed(Slot, ESmartObjectClaimPriority::Normal, FInstancedStruct::Make(UserData));
}

bool UQD_SmartObjectComponent::MarkSlotAsFree(FSmartObjectClaimHandle ClaimHandle) {
  USmartObjectSubsystem* Subsystem = USmartObjectSubsystem::GetCurrent(GetWorld());
  return Subsystem && Subsystem->MarkSlotAsFree(ClaimHandle);
}
