/*
 * Drives a component through registration, play, ticking and destruction, with a flag guarding
 * each stage so that teardown undoes only what was done. Registering is the entry point: it
 * records the world, calls the hooks, then brings the component level with an owner that is
 * already initialised or playing. Ticking needs both registration and a tick function that may
 * tick, and each tick passes through the tick function's own checks before it reaches the
 * component. Destruction runs the stages backwards and finally detaches the component from its
 * owner.
 */
#include "World/ActorComponent.h"

#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/EngineLogs.h"
#include "World/Level.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UActorComponent, Engine) {
  QD_PROPERTY(R, ComponentTags);
  QD_PROPERTY(R, bAutoActivate);
  QD_PROPERTY(R, bReplicates).Replicated();
  QD_PROPERTY(R, bIsActive).RepNotify(&UActorComponent::OnRep_IsActive);
  QD_FUNCTION(R, OnRep_IsActive);
}

// Ticking is opt-in: with bCanEverTick false, both SetComponentTickEnabled(true) and tick
// registration do nothing, so a subclass that ticks must set it.
UActorComponent::UActorComponent() {
  PrimaryComponentTick.Target = this;
  PrimaryComponentTick.bCanEverTick = false;
  PrimaryComponentTick.bStartWithTickEnabled = true;
  PrimaryComponentTick.TickGroup = TG_DuringPhysics;
}

UActorComponent::~UActorComponent() = default;

// The component adds itself to its owner's list here, so creating one inside an actor is enough
// for the actor to know it.
void UActorComponent::PostInitProperties() {
  Super::PostInitProperties();
  if (AActor* Owner = GetOwner()) Owner->AddOwnedComponent(this);
}

// The owner is found through the outer chain and is not stored, so a component nested in another
// object of the actor still resolves to that actor.
AActor* UActorComponent::GetOwner() const { return GetTypedOuter<AActor>(); }

// An owner's answer is final, even when it is null. The world recorded at registration serves only
// components without an owner, and is returned even once it is garbage so that teardown can still
// reach it.
UWorld* UActorComponent::GetWorld() const {
  if (const AActor* Owner = GetOwner()) return Owner->GetWorld();
  if (UWorld* World = WorldPrivate.Get(/*bEvenIfGarbage=*/true)) return World;
  return Super::GetWorld();
}

ENetRole UActorComponent::GetOwnerRole() const {
  const AActor* Owner = GetOwner();
  return Owner ? Owner->GetLocalRole() : ROLE_None;
}

ENetMode UActorComponent::GetNetMode() const {
  if (const AActor* Owner = GetOwner()) return Owner->GetNetMode();
  const UWorld* World = GetWorld();
  return World ? World->GetNetMode() : NM_Standalone;
}

// ---- Registration ---------------------------------------------------------------------------

void UActorComponent::RegisterComponent() {
  AActor* Owner = GetOwner();
  UWorld* World = Owner ? Owner->GetWorld() : GetWorld();
  if (!World) return;
  RegisterComponentWithWorld(World);
}

void UActorComponent::RegisterComponentWithWorld(UWorld* InWorld) {
  // Repeated calls are harmless, and a component being destroyed can't be registered again from
  // one of its own teardown hooks.
  if (bRegistered || !InWorld || IsTemplate() || bIsBeingDestroyed || !IsValid(this)) return;
  AActor* Owner = GetOwner();
  if (Owner && Owner->IsActorBeingDestroyed()) return;
  // The base OnComponentCreated sets the flag tested here; an override that skips the base would
  // be called again at the next registration.
  if (!bHasBeenCreated) OnComponentCreated();
  WorldPrivate = InWorld;
  // Set before OnRegister and the catch-up below, because RegisterComponentTickFunctions refuses
  // an unregistered component.
  bRegistered = true;
  OnRegister();
  if (!Owner) return;
  // A component added to an actor that is further along catches up with it.
  if (Owner->IsActorInitialized()) {
    // Activation comes before InitializeComponent, so an override of Activate can't rely on
    // initialised state.
    if (bAutoActivate && !IsActive()) Activate(true);
    if (bWantsInitializeComponent && !bHasBeenInitialized) InitializeComponent();
  }
  // BeginningPlay counts too: a component registered from within its actor's BeginPlay starts
  // here, and bHasBegunPlay guards against a second start.
  if ((Owner->HasActorBegunPlay() || Owner->IsActorBeginningPlay()) && !bHasBegunPlay) {
    RegisterComponentTickFunctions(true);
    BeginPlay();
  }
}

void UActorComponent::UnregisterComponent() {
  if (!bRegistered) return;
  // Ticks stop first, while OnUnregister still sees the component as registered and its world as
  // set.
  RegisterComponentTickFunctions(false);
  OnUnregister();
  bRegistered = false;
  WorldPrivate.Reset();
}

void UActorComponent::OnRegister() {}
void UActorComponent::OnUnregister() {}
void UActorComponent::OnComponentCreated() { bHasBeenCreated = true; }

// ---- Initialisation and play ----------------------------------------------------------------

void UActorComponent::InitializeComponent() { bHasBeenInitialized = true; }
void UActorComponent::UninitializeComponent() { bHasBeenInitialized = false; }

void UActorComponent::BeginPlay() {
  // Set before the script event, so a component that destroys itself in ReceiveBeginPlay still
  // goes through EndPlay.
  bHasBegunPlay = true;
  ReceiveBeginPlay();
}

void UActorComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  ReceiveEndPlay(EndPlayReason);
  bHasBegunPlay = false;
  RegisterComponentTickFunctions(false);
}

void UActorComponent::DestroyComponent(bool bPromoteChildren) {
  (void)bPromoteChildren;
  if (bIsBeingDestroyed) return;
  // Set before any hook runs, so a hook that calls DestroyComponent again returns at once.
  bIsBeingDestroyed = true;
  if (bHasBegunPlay) EndPlay(EEndPlayReason::Destroyed);
  if (bHasBeenInitialized) UninitializeComponent();
  UnregisterComponent();
  OnComponentDestroyed(false);
  // Comes after every hook, so the owner still lists the component while they run.
  if (AActor* Owner = GetOwner()) Owner->RemoveOwnedComponent(this);
  MarkAsGarbage();
}

// ---- Ticking --------------------------------------------------------------------------------

void UActorComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                    FActorComponentTickFunction* ThisTickFunction) {
  (void)TickType;
  (void)ThisTickFunction;
  ReceiveTick(DeltaTime);
}

void UActorComponent::SetComponentTickEnabled(bool bEnabled) {
  if (PrimaryComponentTick.bCanEverTick && !IsTemplate()) PrimaryComponentTick.SetTickFunctionEnable(bEnabled);
}

void UActorComponent::SetComponentTickInterval(float TickInterval) {
  PrimaryComponentTick.UpdateTickIntervalAndCoolDown(TickInterval);
}

void UActorComponent::AddTickPrerequisiteActor(AActor* PrerequisiteActor) {
  if (PrerequisiteActor) PrimaryComponentTick.AddPrerequisite(PrerequisiteActor, PrerequisiteActor->PrimaryActorTick);
}

void UActorComponent::AddTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent) {
  // A component can't be its own prerequisite, as its tick would then wait for itself.
  if (PrerequisiteComponent && PrerequisiteComponent != this) {
    PrimaryComponentTick.AddPrerequisite(PrerequisiteComponent, PrerequisiteComponent->PrimaryComponentTick);
  }
}

void UActorComponent::RemoveTickPrerequisiteActor(AActor* PrerequisiteActor) {
  if (PrerequisiteActor) {
    PrimaryComponentTick.RemovePrerequisite(PrerequisiteActor, PrerequisiteActor->PrimaryActorTick);
  }
}

void UActorComponent::RemoveTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent) {
  if (PrerequisiteComponent) {
    PrimaryComponentTick.RemovePrerequisite(PrerequisiteComponent, PrerequisiteComponent->PrimaryComponentTick);
  }
}

void UActorComponent::RegisterComponentTickFunctions(bool bRegister) {
  if (!bRegister) {
    PrimaryComponentTick.UnRegisterTickFunction();
    return;
  }
  if (!PrimaryComponentTick.bCanEverTick || IsTemplate() || !bRegistered) return;
  const AActor* Owner = GetOwner();
  PrimaryComponentTick.Target = this;
  PrimaryComponentTick.RegisterTickFunction(Owner ? Owner->GetLevel() : nullptr);
}

// Names the owning actor's tick as the one to go before this one, without a prerequisite having to
// be added.
FTickFunction* FActorComponentTickFunction::GetSameGroupPredecessor() const {
  AActor* Owner = Target ? Target->GetOwner() : nullptr;
  return Owner ? &Owner->PrimaryActorTick : nullptr;
}

void FActorComponentTickFunction::ExecuteTick(float DeltaTime, ELevelTick TickType) {
  // Checked at each execution, since a tick that ran earlier in the frame may have destroyed or
  // unregistered the target.
  if (!Target || !IsValid(Target) || Target->IsBeingDestroyed() || !Target->IsRegistered()) return;
  if (TickType == LEVELTICK_ViewportsOnly && !Target->bTickInEditor) return;
  const AActor* Owner = Target->GetOwner();
  // Only the owner's dilation is applied here: with CustomTimeDilation 0.5, a DeltaTime of 0.02
  // reaches TickComponent as 0.01.
  const float Dilation = Owner ? Owner->CustomTimeDilation : 1.f;
  Target->TickComponent(DeltaTime * Dilation, TickType, this);
}

FString FActorComponentTickFunction::DiagnosticMessage() const {
  return FString::Printf("%s[TickComponent]", Target ? *Target->GetFullName() : "None");
}

// ---- Activation and replication -------------------------------------------------------------

void UActorComponent::Activate(bool bReset) {
  // bReset bypasses the check, so an active component is activated again and the delegate
  // broadcasts once more.
  if (!bReset && !ShouldActivate()) return;
  SetComponentTickEnabled(true);
  bIsActive = true;
  OnComponentActivated.Broadcast(this, bReset);
}

void UActorComponent::Deactivate() {
  // ShouldActivate is true for an inactive component in the base class, so deactivating twice
  // broadcasts once. An override that changes its meaning also changes when deactivation is
  // allowed.
  if (ShouldActivate()) return;
  SetComponentTickEnabled(false);
  bIsActive = false;
  OnComponentDeactivated.Broadcast(this);
}

void UActorComponent::SetActive(bool bNewActive, bool bReset) {
  // With bReset, SetActive(true, true) restarts an active component, while SetActive(false, true)
  // on an inactive one still stops at the check in Deactivate.
  if (bNewActive != IsActive() || bReset) {
    if (bNewActive) {
      Activate(bReset);
    } else {
      Deactivate();
    }
  }
}

void UActorComponent::SetIsReplicated(bool bShouldReplicate) { bReplicates = bShouldReplicate; }

bool UActorComponent::IsNameStableForNetworking() const {
  return bNetAddressable || Super::IsNameStableForNetworking();
}

bool UActorComponent::IsSupportedForNetworking() const { return IsNameStableForNetworking() || GetIsReplicated(); }

// The none tag never matches, even if ComponentTags holds an empty entry.
bool UActorComponent::ComponentHasTag(FName Tag) const { return !Tag.IsNone() && Contains(ComponentTags, Tag); }
