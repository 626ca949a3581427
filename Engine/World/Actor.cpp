/*
 * Carries an actor from spawn to destruction and forwards most transform calls to its root
 * component. A spawn runs PostSpawnInitialize, FinishSpawning, PostActorConstruction,
 * InitializeActorForPlay and DispatchBeginPlay in that order; ending runs through RouteEndPlay to
 * EndPlay and UninitializeComponents. The steps share bActorInitialized and ActorHasBegunPlay,
 * which stop a step from running twice and let a level that is shown again repeat them. Steps that
 * call overridable or component code are often followed by a validity check, because that code may
 * destroy the actor. The component lists, the net roles, the owner chain and the tick function are
 * kept here too, and the lifecycle steps use them.
 */
#include "World/Actor.h"

#include "Object/CoreStructs.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "World/ActorComponent.h"
#include "World/EngineLogs.h"
#include "World/Level.h"
#include "World/SceneComponent.h"
#include "World/TimerManager.h"
#include "World/World.h"

// In this table bHidden and bCanBeDamaged are marked replicated, and Owner and Instigator name a
// handler for their arrival. The other entries carry no such mark, so listing a property here does
// not by itself mark it for replication.
QD_IMPLEMENT_CLASS(AActor, Engine) {
  QD_PROPERTY(R, Tags);
  QD_PROPERTY(R, bReplicates);
  QD_PROPERTY(R, bAlwaysRelevant);
  QD_PROPERTY(R, bOnlyRelevantToOwner);
  QD_PROPERTY(R, bNetUseOwnerRelevancy);
  QD_PROPERTY(R, NetUpdateFrequency);
  QD_PROPERTY(R, MinNetUpdateFrequency);
  QD_PROPERTY(R, NetCullDistanceSquared);
  QD_PROPERTY(R, NetPriority);
  QD_PROPERTY(R, NetDormancy);
  QD_PROPERTY(R, bHidden).Replicated();
  QD_PROPERTY(R, bActorEnableCollision);
  QD_PROPERTY(R, bCanBeDamaged).Replicated();
  QD_PROPERTY(R, CustomTimeDilation);
  QD_PROPERTY(R, InitialLifeSpan);
  QD_PROPERTY(R, SpawnCollisionHandlingMethod);
  QD_PROPERTY(R, Owner).RepNotify(&AActor::OnRep_Owner);
  QD_PROPERTY(R, Instigator).RepNotify(&AActor::OnRep_Instigator);
  // Roles are swapped by the net layer on the way, never copied as they are.
  QD_PROPERTY(R, Role, CPF_Transient);
  QD_PROPERTY(R, RemoteRole, CPF_Transient);
  QD_FUNCTION(R, OnRep_Owner);
  QD_FUNCTION(R, OnRep_Instigator);
}

// Ticking is opt-in: bCanEverTick starts false, and a subclass has to set it before BeginPlay,
// where the tick function is registered. bStartWithTickEnabled has no effect until then.
AActor::AActor() {
  PrimaryActorTick.Target = this;
  PrimaryActorTick.bCanEverTick = false;
  PrimaryActorTick.bStartWithTickEnabled = true;
  PrimaryActorTick.TickGroup = TG_PrePhysics;
}

AActor::~AActor() = default;

// Reports the root and both component lists to the collector, so that components stay reachable
// through their actor. A component leaves the two lists together in RemoveOwnedComponent.
void AActor::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(RootComponent);
  Collector.AddReferencedObjects(OwnedComponents);
  Collector.AddReferencedObjects(InstanceComponents);
}

// RemoteRole is derived here and not in the constructor, because subclass constructors run after
// AActor's and may still change bReplicates.
void AActor::PostInitProperties() {
  Super::PostInitProperties();
  RemoteRole = bReplicates ? ROLE_SimulatedProxy : ROLE_None;
}

// ---- Spawning -------------------------------------------------------------------------------

void AActor::PostSpawnInitialize(const FTransform* SpawnTransform, AActor* InOwner, AActor* InInstigator,
                                 bool bRemoteOwned, bool bNoFail, bool bDeferConstruction) {
  (void)bNoFail;
  // Owner, instigator and roles are settled before any component is created or registered, so
  // component callbacks already see their final values.
  SetOwner(InOwner);
  SetInstigator(InInstigator);
  ExchangeNetRoles(bRemoteOwned);
  // An actor owned by the remote side must not begin play before its first network state is in.
  // DispatchBeginPlay returns early while this flag is set, and PostNetInit clears it.
  bDeferBeginPlayUntilNetInit = bRemoteOwned;

  // The root keeps the transform its class gave it relative to the spawn transform.
  const FTransform UserTransform = SpawnTransform ? *SpawnTransform : FTransform::Identity;
  FTransform FinalTransform = UserTransform;
  if (USceneComponent* Root = GetRootComponent(); Root && !Root->GetAttachParent()) {
    // The root's relative transform is saved before SetWorldTransform overwrites it, since a
    // deferred FinishSpawning needs it again. With a root offset of (0,0,50) and an unrotated,
    // unscaled spawn at (100,0,0), the root ends at (100,0,50).
    RootTemplateTransform = Root->GetRelativeTransform();
    FinalTransform = *RootTemplateTransform * UserTransform;
    Root->SetWorldTransform(FinalTransform);
  }

  // HasBeenCreated keeps the creation callback to one call per component, and it comes before
  // registration.
  for (UActorComponent* Component : GetComponentsInternal()) {
    if (!Component->HasBeenCreated()) Component->OnComponentCreated();
  }
  RegisterAllComponents();
  // Registering runs component code that may destroy this actor, in which case the spawn stops
  // here.
  if (!IsValid(this) || IsActorBeingDestroyed()) return;
  PostActorCreated();
  // FinalTransform already contains the root offset, so true is passed to keep FinishSpawning from
  // applying it a second time. With bDeferConstruction the caller has to call FinishSpawning
  // itself; until then the actor is neither constructed nor initialised.
  if (!bDeferConstruction && IsValid(this) && !IsActorBeingDestroyed()) FinishSpawning(FinalTransform, true);
}

// Second half of a spawn; bHasFinishedSpawning makes later calls do nothing. With
// bIsDefaultTransform false, UserTransform is the plain spawn transform without the root's offset,
// and the offset saved by PostSpawnInitialize is put in front of it.
void AActor::FinishSpawning(const FTransform& UserTransform, bool bIsDefaultTransform) {
  if (bHasFinishedSpawning || !IsValid(this) || IsActorBeingDestroyed()) return;
  bHasFinishedSpawning = true;
  USceneComponent* Root = GetRootComponent();
  if (!bIsDefaultTransform && Root && !Root->GetAttachParent()) {
    const FTransform FinalTransform = RootTemplateTransform ? *RootTemplateTransform * UserTransform : UserTransform;
    Root->SetWorldTransform(FinalTransform);
  }
  // Construction gets the root's actual world transform, offset included; only an actor without a
  // root gets UserTransform as passed.
  OnConstruction(Root ? Root->GetComponentTransform() : UserTransform);
  if (!IsValid(this) || IsActorBeingDestroyed()) return;
  PostActorConstruction();
}

// Brings a constructed actor up to the state of its world: initialised if the world's actors are,
// and playing if the world is. An actor spawned during play therefore goes through both steps
// inside the spawn call.
void AActor::PostActorConstruction() {
  UWorld* World = GetWorld();
  const ULevel* Level = GetLevel();
  // Actors of a level that is not (yet) part of a playing world initialise when it joins.
  if (!World || !World->AreActorsInitialized() || !Level || !Level->bIsVisible) return;
  InitializeActorForPlay();
  if (!IsValid(this) || IsActorBeingDestroyed()) return;
  if (World->HasBegunPlay()) DispatchBeginPlay();
}

// Initialises components once per stay in the world; RouteEndPlay clears the flag when the level
// is removed. Only registered components take part, so RegisterAllComponents has to come first.
void AActor::InitializeActorForPlay() {
  if (bActorInitialized) return;
  PreInitializeComponents();
  if (!IsValid(this) || IsActorBeingDestroyed()) return;
  InitializeComponents();
  PostInitializeComponents();
  // Set here as well as in the base PostInitializeComponents, so the flag holds even when an
  // override does not call its parent.
  bActorInitialized = true;
}

void AActor::PostInitializeComponents() { bActorInitialized = true; }

// The gate in front of BeginPlay: it passes only from HasNotBegunPlay, so repeated calls do
// nothing. The state is BeginningPlay while BeginPlay runs, which also blocks a nested call.
void AActor::DispatchBeginPlay(bool bFromLevelStreaming) {
  (void)bFromLevelStreaming;
  UWorld* World = GetWorld();
  if (!World || ActorHasBegunPlay != EActorBeginPlayState::HasNotBegunPlay) return;
  if (!IsValid(this) || IsActorBeingDestroyed() || bDeferBeginPlayUntilNetInit) return;
  ActorHasBegunPlay = EActorBeginPlayState::BeginningPlay;
  BeginPlay();
  if (ActorHasBegunPlay == EActorBeginPlayState::BeginningPlay) ActorHasBegunPlay = EActorBeginPlayState::HasBegunPlay;
  // A destroy requested while BeginPlay was running is carried out now, when the state is
  // HasBegunPlay. RouteEndPlay calls EndPlay only in that state, so the actor gets a matching
  // EndPlay.
  if (bActorWantsDestroyDuringBeginPlay) {
    bActorWantsDestroyDuringBeginPlay = false;
    Destroy();
  }
}

// Lifts the hold that PostSpawnInitialize put on a remote-owned actor. If the world has not begun
// play or the actor is not initialised yet, nothing starts here, but a later DispatchBeginPlay is
// no longer held back.
void AActor::PostNetInit() {
  bDeferBeginPlayUntilNetInit = false;
  if (HasActorBegunPlay()) return;
  const UWorld* World = GetWorld();
  if (World && World->HasBegunPlay() && bActorInitialized) DispatchBeginPlay();
}

// An override has to call this base version, or the life span timer, the tick functions and the
// components do not start.
void AActor::BeginPlay() {
  if (InitialLifeSpan > 0.f) SetLifeSpan(InitialLifeSpan);
  // Only the actor's own tick is registered here; each component's tick is registered in the loop,
  // just before that component begins play.
  RegisterAllActorTickFunctions(true, false);
  for (UActorComponent* Component : GetComponentsInternal()) {
    // The loop runs over a snapshot, and one component's BeginPlay may destroy another, so
    // validity is tested again. HasBegunPlay skips components that were started some other way.
    if (IsValid(Component) && Component->IsRegistered() && !Component->HasBegunPlay()) {
      Component->RegisterComponentTickFunctions(true);
      Component->BeginPlay();
    }
  }
  ReceiveBeginPlay();
}

void AActor::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (ActorHasBegunPlay == EActorBeginPlayState::HasBegunPlay) {
    // The state is reset before the callbacks, so a nested EndPlay does not broadcast again. It
    // returns to HasNotBegunPlay, which lets DispatchBeginPlay start the actor anew when its level
    // comes back.
    ActorHasBegunPlay = EActorBeginPlayState::HasNotBegunPlay;
    ReceiveEndPlay(EndPlayReason);
    OnEndPlay.Broadcast(this, EndPlayReason);
    for (UActorComponent* Component : GetComponentsInternal()) {
      if (Component->HasBegunPlay()) Component->EndPlay(EndPlayReason);
    }
  }
  // The timer and tick cleanup runs even if play had not begun, because SetLifeSpan can start the
  // timer before BeginPlay.
  if (TimerHandle_LifeSpanExpired.IsValid()) {
    if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(TimerHandle_LifeSpanExpired);
    TimerHandle_LifeSpanExpired.Invalidate();
  }
  RegisterAllActorTickFunctions(false, true);
}

// Ends play first and uninitialises components second, the reverse of the start-up order. An actor
// that was initialised but never began play is only uninitialised.
void AActor::RouteEndPlay(EEndPlayReason::Type EndPlayReason) {
  if (bActorInitialized) {
    if (ActorHasBegunPlay == EActorBeginPlayState::HasBegunPlay) EndPlay(EndPlayReason);
    UninitializeComponents();
  }
  // A level that is shown again initialises and begins play for its actors once more.
  if (EndPlayReason == EEndPlayReason::RemovedFromWorld) bActorInitialized = false;
}

// Play ends before the destroyed notifications go out, so their listeners see an actor that is no
// longer playing.
void AActor::Destroyed() {
  RouteEndPlay(EEndPlayReason::Destroyed);
  ReceiveDestroyed();
  OnDestroyed.Broadcast(this);
}

// Returns true when destruction is already under way and false without a world, which includes
// templates, since GetWorld gives them null. Otherwise the world decides.
bool AActor::Destroy(bool bNetForce, bool bShouldModifyLevel) {
  if (IsActorBeingDestroyed()) return true;
  UWorld* World = GetWorld();
  if (!World) return false;
  return World->DestroyActor(this, bNetForce, bShouldModifyLevel);
}

// Only the authority may set it; 0 or less cancels the expiry. The value is also kept in
// InitialLifeSpan, so a span set before play is applied again in full by BeginPlay: 5 seconds set
// two seconds before play still counts 5 from BeginPlay.
void AActor::SetLifeSpan(float InLifespan) {
  if (GetLocalRole() != ROLE_Authority) return;
  InitialLifeSpan = InLifespan;
  UWorld* World = GetWorld();
  if (!World || IsTemplate()) return;
  if (InLifespan > 0.f) {
    World->GetTimerManager().SetTimer(TimerHandle_LifeSpanExpired, this, &AActor::LifeSpanExpired, InLifespan);
  } else {
    World->GetTimerManager().ClearTimer(TimerHandle_LifeSpanExpired);
  }
}

// 0 means that no expiry is pending; a negative remaining time is reported as 0 too.
float AActor::GetLifeSpan() const {
  const UWorld* World = GetWorld();
  if (!World || !TimerHandle_LifeSpanExpired.IsValid()) return 0.f;
  const float Remaining = World->GetTimerManager().GetTimerRemaining(TimerHandle_LifeSpanExpired);
  return Remaining > 0.f ? Remaining : 0.f;
}

void AActor::LifeSpanExpired() {
  // The handle is dropped first, so the EndPlay that Destroy leads to finds no timer left to
  // clear.
  TimerHandle_LifeSpanExpired.Invalidate();
  Destroy();
}

// ---- World ----------------------------------------------------------------------------------

UWorld* AActor::GetWorld() const {
  // Class defaults and archetypes have no world. Many methods here rely on this null to do nothing
  // for them.
  if (HasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject)) return nullptr;
  const ULevel* Level = GetLevel();
  return Level ? Level->OwningWorld.Get() : nullptr;
}

// The outer object decides the level; an actor whose outer is not a ULevel has no level and so no
// world.
ULevel* AActor::GetLevel() const { return Cast<ULevel>(GetOuter()); }

UGameInstance* AActor::GetGameInstance() const {
  const UWorld* World = GetWorld();
  return World ? World->GetGameInstance() : nullptr;
}

ENetMode AActor::GetNetMode() const {
  const UWorld* World = GetWorld();
  return World ? World->GetNetMode() : NM_Standalone;
}

bool AActor::IsNameStableForNetworking() const {
  return IsNetStartupActor() || HasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject) || bForceNetAddressable;
}

// ---- Roles and ownership --------------------------------------------------------------------

void AActor::SetRole(ENetRole InRole) {
  if (Role == InRole) return;
  Role = InRole;
  NotifyRoleChanged();
}

// Turns the sender's view of the roles into the local one. An actor with Role ROLE_Authority and
// RemoteRole ROLE_SimulatedProxy becomes a simulated proxy here, with the authority on the remote
// side. A second call would swap them back, so it belongs to the spawn only.
void AActor::ExchangeNetRoles(bool bRemoteOwned) {
  if (!bRemoteOwned || Role == RemoteRole) return;
  std::swap(Role, RemoteRole);
  NotifyRoleChanged();
}

void AActor::NotifyRoleChanged() {
  // By index: a component's answer may add components.
  for (std::size_t Index = 0; Index < OwnedComponents.size(); ++Index) {
    // The size is read again on every pass, so components added by a callback are notified as
    // well; dead entries come back as null and are skipped.
    if (UActorComponent* Component = GetLiveOwnedComponent(Index)) Component->OnOwnerRoleChanged();
  }
}

void AActor::SetReplicates(bool bInReplicates) {
  if (GetLocalRole() != ROLE_Authority) {
    UE_LOG(LogActor, Warning, "SetReplicates called on %s, which has no authority to change it", *GetName());
    return;
  }
  if (bReplicates == bInReplicates) return;
  bReplicates = bInReplicates;
  // Switching off clears RemoteRole. Switching on fills it only if it is ROLE_None, so a role that
  // was already chosen is kept.
  if (!bReplicates) {
    RemoteRole = ROLE_None;
  } else if (RemoteRole == ROLE_None) {
    RemoteRole = ROLE_SimulatedProxy;
  }
}

// Has no effect unless the actor already replicates, so SetReplicates(true) has to come first.
void AActor::SetAutonomousProxy(bool bInAutonomousProxy) {
  if (!bReplicates || GetLocalRole() != ROLE_Authority) return;
  RemoteRole = bInAutonomousProxy ? ROLE_AutonomousProxy : ROLE_SimulatedProxy;
}

// Null clears the owner. The walk starts at NewOwner itself, so an actor cannot own itself either:
// if A owns B, making B the owner of A reaches A from B and is refused, leaving the old owner in
// place.
void AActor::SetOwner(AActor* NewOwner) {
  if (Owner.Get() == NewOwner) return;
  for (const AActor* Test = NewOwner; Test; Test = Test->GetOwner()) {
    if (Test == this) {
      UE_LOG(LogActor, Warning, "SetOwner: %s cannot own %s, the owners would form a loop", *GetNameSafe(NewOwner),
             *GetName());
      return;
    }
  }
  Owner = NewOwner;
}

AActor* AActor::GetOwner() const { return Owner.Get(); }

// An actor counts as owned by itself, and null gives false. The walk needs an owner chain without
// loops to end, which is what SetOwner's check is for.
bool AActor::IsOwnedBy(const AActor* TestOwner) const {
  for (const AActor* Arg = this; Arg; Arg = Arg->GetOwner()) {
    if (Arg == TestOwner) return true;
  }
  return false;
}

void AActor::SetInstigator(AActor* InInstigator) { Instigator = InInstigator; }

AActor* AActor::GetInstigatorActor() const { return Instigator.Get(); }

bool AActor::ActorHasTag(FName Tag) const { return !Tag.IsNone() && Contains(Tags, Tag); }

// ---- Components -----------------------------------------------------------------------------

TArray<UActorComponent*> AActor::GetComponentsInternal() const {
  TArray<UActorComponent*> Result;
  Result.reserve(OwnedComponents.size());
  for (const TObjectPtr<UActorComponent>& Component : OwnedComponents) {
    if (IsValid(Component.Get())) Result.push_back(Component.Get());
  }
  return Result;
}

// Null for an index past the end as well as for a dead component, so a loop by index survives a
// list that shrinks.
UActorComponent* AActor::GetLiveOwnedComponent(std::size_t Index) const {
  UActorComponent* Component = Index < OwnedComponents.size() ? OwnedComponents[Index].Get() : nullptr;
  return IsValid(Component) ? Component : nullptr;
}

void AActor::GetComponents(TArray<UActorComponent*>& OutComponents, bool bIncludeFromChildActors) const {
  (void)bIncludeFromChildActors;
  OutComponents = GetComponentsInternal();
}

TArray<UActorComponent*> AActor::K2_GetComponentsByClass(TSubclassOf<UActorComponent> ComponentClass) const {
  TArray<UActorComponent*> Result;
  const UClass* Class = ComponentClass.Get();
  // A null class gives an empty result, not every component; GetComponentsByTag inherits this.
  if (!Class) return Result;
  for (UActorComponent* Component : GetComponentsInternal()) {
    if (Component->IsA(Class)) Result.push_back(Component);
  }
  return Result;
}

TArray<UActorComponent*> AActor::GetComponentsByTag(TSubclassOf<UActorComponent> ComponentClass, FName Tag) const {
  TArray<UActorComponent*> Result;
  for (UActorComponent* Component : K2_GetComponentsByClass(ComponentClass)) {
    if (Component->ComponentHasTag(Tag)) Result.push_back(Component);
  }
  return Result;
}

// Returns the first valid match in list order, subclasses included. It walks the list directly,
// without the copy that GetComponentsInternal makes.
UActorComponent* AActor::FindComponentByClass(const UClass* ComponentClass) const {
  if (!ComponentClass) return nullptr;
  for (const TObjectPtr<UActorComponent>& Component : OwnedComponents) {
    UActorComponent* Raw = Component.Get();
    if (IsValid(Raw) && Raw->IsA(ComponentClass)) return Raw;
  }
  return nullptr;
}

UActorComponent* AActor::GetComponentByClass(TSubclassOf<UActorComponent> ComponentClass) const {
  return FindComponentByClass(ComponentClass.Get());
}

UActorComponent* AActor::GetComponentByName(FName Name) const {
  for (UActorComponent* Component : GetComponentsInternal()) {
    if (Component->GetFName() == Name) return Component;
  }
  return nullptr;
}

void AActor::AddOwnedComponent(UActorComponent* Component) {
  if (Component) AddUnique(OwnedComponents, Component);
}

// Removes the component from both lists; left in InstanceComponents, it would still be reported to
// the collector.
void AActor::RemoveOwnedComponent(UActorComponent* Component) {
  if (!Component) return;
  RemoveAll(OwnedComponents, Component);
  RemoveAll(InstanceComponents, Component);
}

void AActor::AddInstanceComponent(UActorComponent* Component) {
  if (!Component) return;
  Component->CreationMethod = EComponentCreationMethod::Instance;
  AddUnique(InstanceComponents, Component);
}

void AActor::RemoveInstanceComponent(UActorComponent* Component) { RemoveAll(InstanceComponents, Component); }

// With bDestroyComponents false the components only lose their instance entry and stay in
// OwnedComponents.
void AActor::ClearInstanceComponents(bool bDestroyComponents) {
  TArray<TObjectPtr<UActorComponent>> Components;
  // The list is emptied before anything is destroyed, so a removal from InstanceComponents during
  // DestroyComponent cannot disturb the loop below.
  Components.swap(InstanceComponents);
  if (!bDestroyComponents) return;
  for (const TObjectPtr<UActorComponent>& Component : Components) {
    if (IsValid(Component.Get())) Component->DestroyComponent();
  }
}

// Returns null for a null or non-instantiable class, on a template and on an actor being
// destroyed. With bDeferredFinish the component comes back unregistered, so the caller can set it
// up and must then call FinishAddComponent.
UActorComponent* AActor::AddComponentByClass(TSubclassOf<UActorComponent> Class, bool bManualAttachment,
                                             const FTransform& RelativeTransform, bool bDeferredFinish) {
  UClass* ComponentClass = Class.Get();
  if (!ComponentClass || !ComponentClass->CanBeInstantiated() || IsTemplate() || IsActorBeingDestroyed()) {
    return nullptr;
  }
  UActorComponent* Component = NewObject<UActorComponent>(this, ComponentClass);
  if (!Component) return nullptr;
  AddInstanceComponent(Component);
  Component->OnComponentCreated();
  if (!bDeferredFinish) FinishAddComponent(Component, bManualAttachment, RelativeTransform);
  return Component;
}

// Attaches, places and then registers, so a scene component is registered at its final place.
// Components that are not scene components are only registered.
void AActor::FinishAddComponent(UActorComponent* Component, bool bManualAttachment,
                                const FTransform& RelativeTransform) {
  if (!IsValid(Component)) return;
  if (USceneComponent* Scene = Cast<USceneComponent>(Component)) {
    if (!bManualAttachment) {
      // On an actor without a root, the first scene component becomes the root; having no parent,
      // it then takes RelativeTransform as its world placement.
      if (!GetRootComponent()) {
        SetRootComponent(Scene);
      } else if (Scene != GetRootComponent()) {
        Scene->AttachToComponent(GetRootComponent(), FAttachmentTransformRules::KeepRelativeTransform);
      }
    }
    // Applied after attaching, so the transform is relative to the new parent. It is applied with
    // manual attachment too.
    Scene->SetRelativeTransform(RelativeTransform);
  }
  Component->RegisterComponent();
}

void AActor::RegisterAllComponents() {
  UWorld* World = GetWorld();
  if (!World || IsTemplate()) return;
  PreRegisterAllComponents();
  // The root first, then creation order: a parent registers before the components under it.
  USceneComponent* Root = GetRootComponent();
  if (Root && !Root->IsRegistered() && Root->bAutoRegister) Root->RegisterComponentWithWorld(World);
  // The root was registered above and is skipped by IsRegistered; bAutoRegister false leaves a
  // component for its owner code to register.
  for (UActorComponent* Component : GetComponentsInternal()) {
    if (!Component->IsRegistered() && Component->bAutoRegister) Component->RegisterComponentWithWorld(World);
  }
  bHasRegisteredAllComponents = true;
  PostRegisterAllComponents();
}

void AActor::UnregisterAllComponents() {
  UnregisterActorTickFunctions();
  for (UActorComponent* Component : GetComponentsInternal()) {
    if (Component->IsRegistered()) Component->UnregisterComponent();
  }
  bHasRegisteredAllComponents = false;
}

void AActor::InitializeComponents() {
  for (UActorComponent* Component : GetComponentsInternal()) {
    if (!Component->IsRegistered()) continue;
    // Activation comes before InitializeComponent, and the two are independent: a component can be
    // activated without wanting initialisation. The state tests keep a repeated call from doing
    // either twice.
    if (Component->bAutoActivate && !Component->IsActive()) Component->Activate(true);
    if (Component->bWantsInitializeComponent && !Component->HasBeenInitialized()) Component->InitializeComponent();
  }
}

void AActor::UninitializeComponents() {
  for (UActorComponent* Component : GetComponentsInternal()) {
    if (Component->HasBeenInitialized()) Component->UninitializeComponent();
  }
}

USceneComponent* AActor::GetRootComponent() const { return RootComponent.Get(); }

// Refuses a component that belongs to another actor; null is accepted and leaves the actor without
// a root. It neither attaches nor registers anything.
bool AActor::SetRootComponent(USceneComponent* NewRootComponent) {
  if (NewRootComponent && NewRootComponent->GetOwner() != this) return false;
  RootComponent = NewRootComponent;
  return true;
}

// ---- Transform ------------------------------------------------------------------------------

FVector AActor::GetActorLocation() const {
  // Without a root the getters fall back to neutral values: zero location and rotation, scale one,
  // identity transform.
  const USceneComponent* Root = GetRootComponent();
  return Root ? Root->GetComponentLocation() : FVector::ZeroVector;
}

FRotator AActor::GetActorRotation() const {
  const USceneComponent* Root = GetRootComponent();
  return Root ? Root->GetComponentRotation() : FRotator::ZeroRotator;
}

FQuat AActor::GetActorQuat() const {
  const USceneComponent* Root = GetRootComponent();
  return Root ? Root->GetComponentQuat() : FQuat::Identity;
}

FVector AActor::GetActorScale3D() const {
  const USceneComponent* Root = GetRootComponent();
  return Root ? Root->GetComponentScale() : FVector::OneVector;
}

FTransform AActor::GetActorTransform() const { return GetTransform(); }

// Returns a reference, so take a copy, as GetActorTransform does, to keep the value across a move.
const FTransform& AActor::GetTransform() const {
  const USceneComponent* Root = GetRootComponent();
  return Root ? Root->GetComponentTransform() : FTransform::Identity;
}

FVector AActor::GetActorForwardVector() const { return GetActorQuat().GetForwardVector(); }
FVector AActor::GetActorRightVector() const { return GetActorQuat().GetRightVector(); }
FVector AActor::GetActorUpVector() const { return GetActorQuat().GetUpVector(); }

// The result only says that there was a root to move. After a sweep, whether something was hit has
// to be read from OutSweepHitResult.
bool AActor::SetActorLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutSweepHitResult,
                              ETeleportType Teleport) {
  USceneComponent* Root = GetRootComponent();
  if (!Root) return false;
  Root->SetWorldLocation(NewLocation, bSweep, OutSweepHitResult, Teleport);
  return true;
}

bool AActor::SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport) {
  USceneComponent* Root = GetRootComponent();
  if (!Root) return false;
  // Rotation alone is never swept, so no hit is reported.
  Root->SetWorldRotation(NewRotation, false, nullptr, Teleport);
  return true;
}

bool AActor::SetActorRotation(const FQuat& NewRotation, ETeleportType Teleport) {
  USceneComponent* Root = GetRootComponent();
  if (!Root) return false;
  Root->SetWorldRotation(NewRotation, false, nullptr, Teleport);
  return true;
}

bool AActor::SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep,
                                         FHitResult* OutSweepHitResult, ETeleportType Teleport) {
  USceneComponent* Root = GetRootComponent();
  if (!Root) return false;
  Root->SetWorldLocationAndRotation(NewLocation, NewRotation, bSweep, OutSweepHitResult, Teleport);
  return true;
}

bool AActor::SetActorTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutSweepHitResult,
                               ETeleportType Teleport) {
  USceneComponent* Root = GetRootComponent();
  if (!Root) return false;
  Root->SetWorldTransform(NewTransform, bSweep, OutSweepHitResult, Teleport);
  return true;
}

void AActor::SetActorScale3D(const FVector& NewScale3D) {
  if (USceneComponent* Root = GetRootComponent()) Root->SetWorldScale3D(NewScale3D);
}

void AActor::SetActorRelativeLocation(const FVector& NewRelativeLocation) {
  if (USceneComponent* Root = GetRootComponent()) Root->SetRelativeLocation(NewRelativeLocation);
}

bool AActor::TeleportTo(const FVector& DestLocation, const FRotator& DestRotation, bool bIsATest, bool bNoCheck) {
  (void)bNoCheck;
  if (!GetRootComponent()) return false;
  // A test moves nothing and answers true for any actor with a root; the destination is not
  // examined.
  if (bIsATest) return true;
  return SetActorLocationAndRotation(DestLocation, DestRotation, false, nullptr, ETeleportType::TeleportPhysics);
}

// ---- Visibility, collision, ticking ---------------------------------------------------------

void AActor::SetActorHiddenInGame(bool bNewHidden) { bHidden = bNewHidden; }

void AActor::SetActorEnableCollision(bool bNewActorEnableCollision) {
  bActorEnableCollision = bNewActorEnableCollision;
}

// Does nothing for a class that left bCanEverTick false, because its tick function is never
// registered.
void AActor::SetActorTickEnabled(bool bEnabled) {
  if (!IsTemplate() && PrimaryActorTick.bCanEverTick) PrimaryActorTick.SetTickFunctionEnable(bEnabled);
}

void AActor::SetActorTickInterval(float TickInterval) { PrimaryActorTick.UpdateTickIntervalAndCoolDown(TickInterval); }

void AActor::AddTickPrerequisiteActor(AActor* PrerequisiteActor) {
  // An actor is not made its own prerequisite, since its tick would then wait for itself.
  if (PrerequisiteActor && PrerequisiteActor != this) {
    PrimaryActorTick.AddPrerequisite(PrerequisiteActor, PrerequisiteActor->PrimaryActorTick);
  }
}

void AActor::AddTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent) {
  if (PrerequisiteComponent) {
    PrimaryActorTick.AddPrerequisite(PrerequisiteComponent, PrerequisiteComponent->PrimaryComponentTick);
  }
}

void AActor::RemoveTickPrerequisiteActor(AActor* PrerequisiteActor) {
  if (PrerequisiteActor) PrimaryActorTick.RemovePrerequisite(PrerequisiteActor, PrerequisiteActor->PrimaryActorTick);
}

void AActor::RemoveTickPrerequisiteComponent(UActorComponent* PrerequisiteComponent) {
  if (PrerequisiteComponent) {
    PrimaryActorTick.RemovePrerequisite(PrerequisiteComponent, PrerequisiteComponent->PrimaryComponentTick);
  }
}

// The actor's tick depends on bCanEverTick only when registering; unregistering is always passed
// on. EndPlay includes the components, while BeginPlay leaves them out and registers them one by
// one.
void AActor::RegisterAllActorTickFunctions(bool bRegister, bool bDoComponents) {
  if (IsTemplate()) return;
  if (bRegister) {
    if (PrimaryActorTick.bCanEverTick) {
      // ExecuteTick does nothing without a target, so it is set again right before registration.
      PrimaryActorTick.Target = this;
      PrimaryActorTick.RegisterTickFunction(GetLevel());
    }
  } else {
    UnregisterActorTickFunctions();
  }
  if (bDoComponents) {
    for (UActorComponent* Component : GetComponentsInternal()) Component->RegisterComponentTickFunctions(bRegister);
  }
}

void AActor::UnregisterActorTickFunctions() { PrimaryActorTick.UnRegisterTickFunction(); }

// An override that does not call this version also drops ReceiveTick.
void AActor::Tick(float DeltaSeconds) { ReceiveTick(DeltaSeconds); }

void AActor::TickActor(float DeltaTime, ELevelTick TickType, FActorTickFunction& ThisTickFunction) {
  (void)ThisTickFunction;
  // A registered tick can still fire before play has begun or during destruction; Tick is not
  // reached in either case.
  if (!IsValid(this) || IsActorBeingDestroyed() || !HasActorBegunPlay()) return;
  if (TickType == LEVELTICK_ViewportsOnly && !ShouldTickIfViewportsOnly()) return;
  Tick(DeltaTime);
}

void FActorTickFunction::ExecuteTick(float DeltaTime, ELevelTick TickType) {
  if (!Target || !IsValid(Target) || Target->IsActorBeingDestroyed()) return;
  // The actor's own time scale is applied here, so Tick receives scaled time: a frame of 0.02
  // seconds at a CustomTimeDilation of 0.5 arrives as 0.01.
  Target->TickActor(DeltaTime * Target->CustomTimeDilation, TickType, *this);
}

FString FActorTickFunction::DiagnosticMessage() const {
  return FString::Printf("%s[TickActor]", Target ? *Target->GetFullName() : "None");
}
