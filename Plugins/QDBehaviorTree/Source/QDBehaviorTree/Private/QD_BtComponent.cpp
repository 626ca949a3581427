/*
 * Runs one behavior tree instance for an actor, and only where that actor has authority. Requests
 * such as start, restart, pause or configure mostly set flags and halt the tree; the next advance
 * applies them in Reconcile, once the old instance has no work left. BeginAdvance decides whether
 * a tick is due, the caller ticks the tree, and EndAdvance picks up a fault. While nothing
 * changes, the runtime subsystem keeps the brain in a steady record and ticks it without these
 * steps, so whatever alters a condition of that record must leave it first.
 */
#include "QD_BtComponent.h"

#include <cmath>

#include "BtContext.h"
#include "BtDefinition.h"
#include "BtInstance.h"
#include "BtRuntimeSubsystem.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/World.h"

namespace {
// Restores a flag on every way out.
struct FFlagScope {
  FFlagScope(bool& InFlag, bool bValue) : Flag(InFlag), bPrevious(InFlag) { Flag = bValue; }
  ~FFlagScope() { Flag = bPrevious; }
  bool& Flag;
  // The earlier value comes back, not false, so an inner scope does not clear a flag an outer one
  // still holds.
  bool bPrevious;
};

bool IsConcreteContextFactory(UClass* Class) {
  return Class && Class->IsChildOf(UBtContextFactory::StaticClass()) && QDBehaviorTree::IsConcreteClass(Class);
}
}  // namespace

// Set by the subsystem around the tick of a brain in its steady record, where bAdvancing is left
// alone; null at other times.
const UQD_BtComponent* UQD_BtComponent::BatchAdvancing = nullptr;

UQD_BtComponent::UQD_BtComponent() {
  // Advanced by the runtime subsystem in one batch per world frame instead.
  PrimaryComponentTick.bCanEverTick = false;
  ContextFactory = UBtContextFactory::StaticClass();
}

bool UQD_BtComponent::IsAuthorityOwner() const {
  if (!IsInGameThread() || bEnded) return false;
  // In play, the owner is live until its end of play clears the field: its flags are read directly.
  if (const AActor* InPlay = OwnerInPlay) {
    return !InPlay->IsGarbage() && !InPlay->IsActorBeingDestroyed() && InPlay->GetLocalRole() == ROLE_Authority &&
           !bClientWorld;
  }
  // Outside play the cached owner is null, so owner and net mode are looked up afresh. A component
  // without a world counts as having authority if its owner does.
  AActor* Owner = GetOwner();
  if (!Owner || !IsValid(Owner) || Owner->IsActorBeingDestroyed()) return false;
  if (Owner->GetLocalRole() != ROLE_Authority) return false;
  UWorld* World = GetWorld();
  return !World || World->GetNetMode() != NM_Client;
}

bool UQD_BtComponent::IsAuthorityInPlay() const {
  return OwnerInPlay && !IsGarbage() && OwnerInPlay->GetLocalRole() == ROLE_Authority && !bClientWorld;
}

bool UQD_BtComponent::InstanceHasActiveWork() const { return Instance && Instance->HasActiveWork(); }

// Reads the map itself. bHasStopSources mirrors it for the per-frame checks and is kept up to date
// by SetStopCount.
bool UQD_BtComponent::HasStopReasons() const { return !StopSources.empty() || IsResourceLocked(); }

// The conditions the steady pass then takes for granted. EnterSteady divides by TickRate and
// copies the instance and owner pointers, hence those checks. A subclass is kept out by the exact
// class test and goes through BeginAdvance each time. The state of the instance is not tested here
// because the pass asks for it every frame.
bool UQD_BtComponent::CanEnterSteadyRecord() const {
  return GetClass() == StaticClass() && bAutomaticTick && bRegisteredWithRuntime && InstanceObject &&
         IsAuthorityInPlay() && bRunRequested && !bPaused && !bRestartRequested && !bDiscardInstance &&
         !bHasStopSources && !IsResourceLocked() && !bHasReplacement && !bAdvancing && !bReconciling &&
         std::isfinite(TickAccumulator) && std::isfinite(TickRate) && TickRate > 0.0;
}

// While the record is held, the subsystem's copy of the accumulator is the current one; leaving
// writes it back to TickAccumulator. Code that reads or resets the accumulator therefore has to
// call this first.
void UQD_BtComponent::LeaveSteadyRecord() {
  if (!bInSteadyRecord) return;
  bInSteadyRecord = false;
  if (UBtRuntimeSubsystem* Subsystem = UBtRuntimeSubsystem::Get()) Subsystem->LeaveSteady(this);
}

// Asks the tree to stop but keeps the instance, which may still have work to wind down;
// BeginAdvance goes on ticking it until that is done. The record is left before the accumulator is
// zeroed, or the write-back would undo the zero.
void UQD_BtComponent::Halt() {
  LeaveSteadyRecord();
  if (UBtInstance* Current = Instance) {
    if (Current->GetState() == EBtInstanceState::Running || Current->HasActiveWork()) {
      Current->Stop(EBtExitReason::Shutdown);
    }
  }
  TickAccumulator = 0.0;
}

// The single-brain form of what the subsystem does for its batch: begin, tick with bAdvancing set,
// end.
void UQD_BtComponent::Advance(double DeltaTime) {
  double Elapsed = 0.0;
  UBtInstance* Due = BeginAdvance(DeltaTime, Elapsed);
  if (!Due) return;
  {
    FFlagScope Advancing(bAdvancing, true);
    Due->Tick(Elapsed);
  }
  EndAdvance(Due);
}

bool UQD_BtComponent::IsSteady(const UBtInstance* Current, double DeltaTime) {
  // What the steps below would find before they reach the tick: authority, a finite time, no
  // obstacle, nothing to swap or restart, and the tree running outside its own tick.
  return Current && IsAuthorityInPlay() && std::isfinite(DeltaTime) && DeltaTime >= 0.0 &&
         std::isfinite(DeltaTime + TickAccumulator) && bRunRequested && !bPaused && !bRestartRequested &&
         !bDiscardInstance && !bHasStopSources && !IsResourceLocked() && !bHasReplacement &&
         Current->GetState() == EBtInstanceState::Running && !Current->IsTicking() && !Current->IsInitializing() &&
         IsContextReady();
}

// Returns the instance to tick now, or null. OutElapsed is written only when an instance is
// returned, and the caller must then tick it and call EndAdvance. Any tick made in here serves
// only to wind down an instance that is stopping.
UBtInstance* UQD_BtComponent::BeginAdvance(double DeltaTime, double& OutElapsed) {
  if (IsAdvancing() || bReconciling) return nullptr;
  LeaveSteadyRecord();
  // The usual advance: nothing but the rate to account for.
  if (UBtInstance* Current = InstanceObject; IsSteady(Current, DeltaTime)) {
    TickAccumulator += DeltaTime;
    // At 10 Hz with frames of 0.03 s the sum reaches 0.12 on the fourth frame, and the tree gets
    // one tick of 0.12; nothing is carried over. The 1e-8 lets a sum that rounding left just under
    // 0.1 count as due.
    if (TickAccumulator + 1e-8 < 1.0 / TickRate) return nullptr;
    OutElapsed = TickAccumulator;
    TickAccumulator = 0.0;
    return Current;
  }
  FFlagScope Advancing(bAdvancing, true);
  if (!IsAuthorityOwner()) {
    Halt();
    // Work left after the halt still gets its ticks, so that it can finish without authority. A
    // negative or non-finite step is passed as 0.
    if (InstanceHasActiveWork()) Instance->Tick(std::isfinite(DeltaTime) && DeltaTime > 0.0 ? DeltaTime : 0.0);
    return nullptr;
  }
  // The sum is tested too, since two finite values can overflow to infinity.
  if (!std::isfinite(DeltaTime) || DeltaTime < 0.0 || !std::isfinite(DeltaTime + TickAccumulator)) {
    LastError = "Advance requires finite nonnegative elapsed game time.";
    bFaulted = true;
    Halt();
    return nullptr;
  }
  // Only the steps below that call into the tree (the halt's stop, a stopping tick) can replace
  // or drop the instance: it is read again after them.
  // Authority, checked above, is checked again only after such a call.
  UBtInstance* Current = Instance;
  bool bCalledTree = false;
  if (Current) {
    if (bPaused || HasStopReasons() || !bRunRequested || !IsContextReady()) {
      Halt();
      Current = Instance;
      bCalledTree = true;
    }
  }
  // A stopping tree is ticked on each advance with the plain frame time, without waiting for the
  // tick rate.
  if (Current && Current->GetState() != EBtInstanceState::Running && Current->HasActiveWork()) {
    Current->Tick(DeltaTime);
    Current = Instance;
    bCalledTree = true;
  }
  // With a restart, discard or replacement pending, the fault is not recorded, because Reconcile
  // is about to deal with the faulted instance.
  if (Current && Current->GetState() == EBtInstanceState::Faulted && !bRestartRequested && !bDiscardInstance &&
      !Replacement) {
    bFaulted = true;
    LastError = Current->GetLastError();
  }
  // True means Reconcile left a working instance in place and no call went into the tree, so the
  // authority checked above still holds and need not be checked again.
  const bool bUnchanged = Reconcile(/*bAuthorityKnown=*/!bCalledTree) && !bCalledTree;
  const UBtInstance* Running = Instance;
  if ((bUnchanged || IsAuthorityOwner()) && Running && Running->GetState() == EBtInstanceState::Running) {
    TickAccumulator += DeltaTime;
    if (TickAccumulator + 1e-8 >= 1.0 / TickRate) {
      OutElapsed = TickAccumulator;
      TickAccumulator = 0.0;
      return Instance;
    }
  }
  return nullptr;
}

void UQD_BtComponent::EndAdvance(UBtInstance* Ticked) {
  // Read from the instance just ticked, which is still this brain's unless its tick ended play.
  if (Ticked && Ticked->GetState() == EBtInstanceState::Faulted && Instance.Get() == Ticked) {
    bFaulted = true;
    LastError = Ticked->GetLastError();
  }
}

// Applies what was requested, in order: swap in the replacement, discard, restart, then create and
// start if a run is wanted. Returns true only if the instance owns work and was left alone; false
// covers both "changed something" and "could not run", so it is not an error.
bool UQD_BtComponent::Reconcile(bool bAuthorityKnown) {
  if (bReconciling || (!bAuthorityKnown && !IsAuthorityOwner())) return false;
  LeaveSteadyRecord();
  UBtInstance* Current = Instance;
  if (Current && (Current->IsTicking() || Current->IsInitializing())) return false;
  FFlagScope Reconciling(bReconciling, true);
  // The usual case: the tree runs, and nothing is swapped while it owns work.
  if (Current && Current->HasActiveWork()) return true;
  if (Replacement) {
    if (Instance) Instance->Reset();
    SetInstance(Replacement.Get());
    SetReplacement(nullptr);
  }
  // Never pending together with a replacement: Configure clears this flag and RebuildDefinition
  // drops the replacement. The instance is created anew from the factories below if a run is still
  // requested.
  if (bDiscardInstance) {
    if (Instance) Instance->Reset();
    SetInstance(nullptr);
    bDiscardInstance = false;
    bFaulted = false;
    LastError.clear();
  }
  if (bRestartRequested) {
    bRestartRequested = false;
    bFaulted = false;
    LastError.clear();
    // Only a faulted instance is initialized again. One that merely stopped is started by the last
    // block. Definition and context are read before Reset, so they do not depend on what it leaves
    // behind.
    if (Instance && Instance->GetState() == EBtInstanceState::Faulted) {
      UBtDefinition* Definition = Instance->GetDefinition();
      UBtContext* Context = Instance->GetContext();
      Instance->Reset();
      if (!Instance->Initialize(Definition, Context)) {
        LastError = Instance->GetLastError();
        bFaulted = true;
        Halt();
      }
    }
  }
  if (bRunRequested && !bPaused && !HasStopReasons() && !bFaulted && IsContextReady()) {
    UBtRuntimeSubsystem* Subsystem = UBtRuntimeSubsystem::Get();
    // An earlier instance for this owner is still winding down in the subsystem. Nothing is marked
    // as failed, so the next advance tries again.
    if (Subsystem && Subsystem->HasBusyRetiredInstanceFor(GetOwner())) return false;
    if (!Instance && !CreateInstanceFromFactories()) return false;
    if (Instance->GetState() == EBtInstanceState::Stopped) {
      Instance->Start();
      TickAccumulator = 0.0;
    }
  }
  return false;
}

// Every failure sets bFaulted, which keeps Reconcile from calling the factories again each frame
// until a restart, rebuild or new configuration clears it.
bool UQD_BtComponent::CreateInstanceFromFactories() {
  UBtRuntimeSubsystem* Subsystem = UBtRuntimeSubsystem::Get();
  if (!Subsystem) {
    LastError = "Missing definition/context factory or runtime subsystem.";
    bFaulted = true;
    Halt();
    return false;
  }
  FString Error;
  UBtDefinition* Definition = Subsystem->GetDefinition(DefinitionFactory.Get(), Error);
  if (!Definition || !IsConcreteContextFactory(ContextFactory.Get())) {
    LastError = !Error.IsEmpty() ? Error : FString("Missing definition/context factory or runtime subsystem.");
    bFaulted = true;
    Halt();
    return false;
  }
  FString FactoryError;
  UBtContext* Context =
      static_cast<UBtContextFactory*>(ContextFactory.Get()->GetDefaultObject())->CreateContext(GetOwner(), FactoryError);
  UBtInstance* NewInstance = NewObject<UBtInstance>(GetTransientPackage());
  if (Context && Context->Owner.Get() == GetOwner() && NewInstance->Initialize(Definition, Context)) {
    SetInstance(NewInstance);
    NewInstance->OwningComponent = this;
    return true;
  }
  // The most specific message wins: the factory's own, then the instance's, then a general one.
  LastError = !FactoryError.IsEmpty()         ? FactoryError
              : !NewInstance->GetLastError().IsEmpty() ? NewInstance->GetLastError()
                                                    : FString("Context factory returned null or a foreign owner.");
  bFaulted = true;
  Halt();
  return false;
}

// Prepares the new instance beside the current one and halts the latter; the swap waits for
// Reconcile. If initialization fails, the current instance and any earlier replacement stay as
// they were and only LastError changes.
bool UQD_BtComponent::Configure(UBtDefinition* Definition, UBtContext* Context) {
  if (!IsAuthorityOwner() || IsAdvancing() || bReconciling || !Context || !IsValid(Context) ||
      Context->Owner.Get() != GetOwner()) {
    LastError = "Configuration requires authority, this owner and a non-reentrant call.";
    return false;
  }
  FFlagScope Reconciling(bReconciling, true);
  UBtInstance* NewInstance = NewObject<UBtInstance>(GetTransientPackage());
  if (!NewInstance->Initialize(Definition, Context)) {
    LastError = NewInstance->GetLastError();
    return false;
  }
  if (Replacement) Replacement->Reset();
  SetReplacement(NewInstance);
  NewInstance->OwningComponent = this;
  bDiscardInstance = false;
  bFaulted = false;
  bRestartRequested = false;
  LastError.clear();
  Halt();
  return true;
}

bool UQD_BtComponent::ConfigureFactories(UClass* InDefinitionFactory, UClass* InContextFactory) {
  if (!IsAuthorityOwner() || bReconciling || IsAdvancing()) return false;
  UBtRuntimeSubsystem* Subsystem = UBtRuntimeSubsystem::Get();
  if (!Subsystem) {
    LastError = "Valid definition/context factories and runtime subsystem are required.";
    return false;
  }
  FString Error;
  UBtDefinition* Definition = Subsystem->GetDefinition(InDefinitionFactory, Error);
  if (!Definition || !IsConcreteContextFactory(InContextFactory)) {
    LastError = !Error.IsEmpty() ? Error : FString("Valid definition/context factories and runtime subsystem are required.");
    return false;
  }
  FString FactoryError;
  UBtContext* Context =
      static_cast<UBtContextFactory*>(InContextFactory->GetDefaultObject())->CreateContext(GetOwner(), FactoryError);
  if (!Context) {
    LastError = !FactoryError.IsEmpty() ? FactoryError : FString("Context factory rejected the owner.");
    return false;
  }
  const bool bOk = Configure(Definition, Context);
  if (bOk) {
    // Stored only after success, so a rejected pair leaves the previous factories for later
    // rebuilds.
    DefinitionFactory = InDefinitionFactory;
    ContextFactory = InContextFactory;
  }
  return bOk;
}

// Called for each live brain when the subsystem drops its cached definitions. Brains with a
// factory discard their instance and build from it again; one without has no source to rebuild
// from and faults.
void UQD_BtComponent::RebuildDefinition() {
  if (!IsAuthorityOwner() || !(Instance || Replacement || bRunRequested)) return;
  if (DefinitionFactory.Get()) {
    bRestartRequested = false;
    bDiscardInstance = true;
    if (Replacement) Replacement->Reset();
    SetReplacement(nullptr);
    Halt();
    return;
  }
  LastError = "Cannot rebuild a directly configured definition; configure a new definition or a factory.";
  bFaulted = true;
  Halt();
}

// Count replaces the source's earlier count and is not added to it: 2 followed by 0 leaves no
// entry. The tree may run again only when no source is left, and then starts on a later advance.
void UQD_BtComponent::SetStopCount(FName Source, int32 Count) {
  if (Source.IsNone()) return;
  if (Count >= 1) {
    StopSources[Source] = Count;
    Halt();
  } else {
    StopSources.erase(Source);
  }
  bHasStopSources = !StopSources.empty();
}

bool UQD_BtComponent::SetTickRate(double Hertz) {
  if (!std::isfinite(Hertz) || Hertz <= 0.0 || Hertz > 1000.0) return false;
  // The record holds an interval worked out from the old rate; entering it again computes the new
  // one.
  LeaveSteadyRecord();
  TickRate = Hertz;
  return true;
}

void UQD_BtComponent::SetAutomaticTick(bool bInAutomaticTick) {
  // The steady pass does not look at bAutomaticTick, so a brain left in its record would go on
  // ticking after the switch is turned off.
  LeaveSteadyRecord();
  bAutomaticTick = bInAutomaticTick;
}

// The order ranks the answers: an instance still winding down reports Stopping even if it has
// faulted, and a fault hides a pause.
EBtComponentState UQD_BtComponent::GetState() const {
  if (Instance && Instance->GetState() != EBtInstanceState::Running && Instance->HasActiveWork()) {
    return EBtComponentState::Stopping;
  }
  if (bFaulted || (Instance && Instance->GetState() == EBtInstanceState::Faulted)) return EBtComponentState::Faulted;
  if (IsRunning()) return EBtComponentState::Running;
  if (bPaused) return EBtComponentState::Paused;
  if (Instance || Replacement) return EBtComponentState::Stopped;
  return EBtComponentState::Uninitialized;
}

void UQD_BtComponent::BeginPlay() {
  LeaveSteadyRecord();
  Super::BeginPlay();
  bEnded = false;
  AActor* Owner = GetOwner();
  // Cached for the per-frame authority checks, as is bClientWorld below. LeavePlay and
  // BeginDestroy clear the pointer.
  OwnerInPlay = Owner && IsValid(Owner) && !Owner->IsActorBeingDestroyed() ? Owner : nullptr;
  const UWorld* World = OwnerInPlay ? GetWorld() : nullptr;
  bClientWorld = World && World->GetNetMode() == NM_Client;
  if (UBtRuntimeSubsystem* Subsystem = UBtRuntimeSubsystem::Get()) Subsystem->RegisterComponent(this);
  // Only records the request; the tree starts in Reconcile on a later advance.
  if (bStartAutomatically) StartLogic();
}

void UQD_BtComponent::StartLogic() {
  if (IsAuthorityOwner()) bRunRequested = true;
}

void UQD_BtComponent::RestartLogic() {
  if (!IsAuthorityOwner()) return;
  bRunRequested = true;
  bRestartRequested = true;
  Halt();
}

void UQD_BtComponent::StopLogic(const FString& Reason) {
  bRunRequested = false;
  bRestartRequested = false;
  Halt();
}

void UQD_BtComponent::PauseLogic(const FString& Reason) {
  bPaused = true;
  Halt();
}

// Pausing stopped the tree, so it does not go on where it was: the next Reconcile starts the
// instance again.
EAILogicResuming::Type UQD_BtComponent::ResumeLogic(const FString& Reason) {
  const EAILogicResuming::Type Result = Super::ResumeLogic(Reason);
  bPaused = false;
  return Result;
}

void UQD_BtComponent::Cleanup() {
  StopLogic("Cleanup");
  ReleaseInstance();
}

void UQD_BtComponent::ReleaseInstance() {
  UBtRuntimeSubsystem* Subsystem = UBtRuntimeSubsystem::Get();
  // Cleanup can also be called during play; the brain then stays registered and can be started
  // again.
  if (Subsystem && bEnded) Subsystem->UnregisterComponent(this);
  if (UBtInstance* Current = Instance) {
    Current->Stop(EBtExitReason::OwnerInvalidated);
    // An instance that is busy cannot be reset yet. The subsystem takes it over and ticks it until
    // its work is done.
    if (Current->HasActiveWork() || Current->IsTicking() || Current->IsInitializing()) {
      if (Subsystem) Subsystem->Retire(Current);
    } else {
      Current->Reset();
    }
  }
  SetInstance(nullptr);
  if (Replacement) Replacement->Reset();
  SetReplacement(nullptr);
}

// The one place that changes the instance, so that the plain pointer the per-frame paths read
// stays equal to Instance.
void UQD_BtComponent::SetInstance(UBtInstance* NewInstance) {
  LeaveSteadyRecord();
  Instance = NewInstance;
  InstanceObject = NewInstance;
}

void UQD_BtComponent::SetReplacement(UBtInstance* NewReplacement) {
  LeaveSteadyRecord();
  Replacement = NewReplacement;
  bHasReplacement = NewReplacement != nullptr;
}

// Must run before Cleanup: bEnded is what makes ReleaseInstance unregister the brain, and it also
// ends authority, so no later call can start the tree.
void UQD_BtComponent::LeavePlay() {
  LeaveSteadyRecord();
  bEnded = true;
  OwnerInPlay = nullptr;
}

void UQD_BtComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  LeavePlay();
  Cleanup();
  Super::EndPlay(EndPlayReason);
}

void UQD_BtComponent::UninitializeComponent() {
  LeavePlay();
  Cleanup();
  Super::UninitializeComponent();
}

// Collected without ending play: the runtime's list must not keep its address.
void UQD_BtComponent::BeginDestroy() {
  LeaveSteadyRecord();
  OwnerInPlay = nullptr;
  if (UBtRuntimeSubsystem* Subsystem = UBtRuntimeSubsystem::Get()) Subsystem->UnregisterComponent(this);
  Super::BeginDestroy();
}

bool UQD_BtComponent::IsRunning() const {
  if (!IsAuthorityOwner()) return false;
  const UBtInstance* Current = Instance;
  return Current && Current->GetState() == EBtInstanceState::Running;
}

FString UQD_BtComponent::GetDebugInfoString() const {
  return FString::Printf("QDBehaviorTree state=%d rate=%.3g Hz stop sources=%d error=%s", static_cast<int32>(GetState()),
                         TickRate, Num(StopSources), LastError.c_str());
}

// TickRate is registered without CPF_Edit; SetTickRate is the way to change it, as it checks the
// range and leaves the steady record.
QD_IMPLEMENT_CLASS(UQD_BtComponent, QDBehaviorTree) {
  QD_PROPERTY(R, DefinitionFactory, CPF_Edit);
  QD_PROPERTY(R, ContextFactory, CPF_Edit);
  QD_PROPERTY(R, bStartAutomatically, CPF_Edit);
  QD_PROPERTY(R, bAutomaticTick, CPF_Edit);
  QD_PROPERTY(R, Instance);
  QD_PROPERTY(R, Replacement);
  QD_PROPERTY(R, LastError);
  QD_PROPERTY(R, StopSources);
  QD_PROPERTY(R, TickRate);
  QD_FUNCTION(R, Configure);
  QD_FUNCTION(R, ConfigureFactories);
  QD_FUNCTION(R, RebuildDefinition);
  QD_FUNCTION(R, Advance);
  QD_FUNCTION(R, SetStopCount);
  QD_FUNCTION(R, HasStopReasons);
  QD_FUNCTION(R, SetTickRate);
  QD_FUNCTION(R, GetTickRate);
  QD_FUNCTION(R, IsAuthorityOwner);
  QD_FUNCTION(R, GetInstance);
  QD_FUNCTION(R, GetLastError);
  QD_FUNCTION(R, PauseBrain);
  QD_FUNCTION(R, ResumeBrain);
  QD_FUNCTION(R, DebugStep);
}
