/*
 * Runs surface analyses and grid tasks on two background pools and brings their results back to
 * the game thread. A queue method copies the inputs into a worker, hands it to a pool and records
 * it in a map. When the worker's bWorking flag falls, ProcessFinishedWork, called from Tick,
 * removes it from the map, publishes its results and lets the controller go on. Used workers then
 * wait in a list until Tick sends them to the global pool to be destroyed. Shutdown first cancels
 * every recorded worker and waits for it, and only then destroys the pools.
 */
#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"

#include <thread>

#include "AI/NavigationSystem.h"
#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"
#include "KestruneGame/AISystem/KestruneNavigationWorldSettings.h"
#include "World/WorldSettings.h"
#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"
#include "PCG/PCGComponent.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneRuzavNavigationSubsystem, KestruneGame) {}

// ---- Workers --------------------------------------------------------------------------------

const std::shared_ptr<FRuzavWorkerCounters>& FRuzavWorkerCounters::SurfaceAnalyzerWorkers() {
  // One counter object for the process, made on first use. Workers share ownership of it, so one
  // destroyed after its subsystem can still count itself down.
  static const auto Counters = std::make_shared<FRuzavWorkerCounters>();
  return Counters;
}

const std::shared_ptr<FRuzavWorkerCounters>& FRuzavWorkerCounters::WorldGridTaskWorkers() {
  static const auto Counters = std::make_shared<FRuzavWorkerCounters>();
  return Counters;
}

FRuzavWorkerBase::FRuzavWorkerBase(std::shared_ptr<FRuzavWorkerCounters> InCounters) : Counters(std::move(InCounters)) {
  // Alive spans construction to destruction, not the run, so a finished worker still counts until
  // its last reference goes. Null counters leave the worker uncounted.
  if (Counters) Counters->Add(1, 0);
}

FRuzavWorkerBase::~FRuzavWorkerBase() {
  if (Counters) Counters->Add(-1, 0);
}

void FRuzavWorkerBase::Execute() {
  EState Expected = EState::Queued;
  // Execute and TryAbandon both try to move the state away from Queued, and the exchange lets only
  // one succeed. A job whose worker was abandoned first returns here without touching anything.
  if (!State.compare_exchange_strong(Expected, EState::Running)) return;
  // The subject went while the job was queued. The worker closes without running or counting as
  // working, and the cleared bWorking lets the next ProcessFinishedWork retire it.
  if (IsStale()) {
    Cancel();
    State.store(EState::Done);
    bWorking.store(false, std::memory_order_release);
    return;
  }
  if (Counters) Counters->Add(0, 1);
  // A worker cancelled before this point, or queued with invalid input, skips Run but still goes
  // through the steps that mark it as done.
  if (ShouldKeepRunning()) Run();
  if (Counters) Counters->Add(0, -1);
  // Done is stored before bWorking falls. The release store below pairs with the acquire load in
  // IsWorking, so a game thread that reads false also sees the results Run wrote.
  State.store(EState::Done);
  // The last touch of this worker on the pool thread: the game thread may drop it right after.
  bWorking.store(false, std::memory_order_release);
}

bool FRuzavWorkerBase::TryAbandon() {
  EState Expected = EState::Queued;
  // False means the worker is already running or done; a caller that needs it stopped must then
  // wait for IsWorking to turn false.
  if (!State.compare_exchange_strong(Expected, EState::Done)) return false;
  bWorking.store(false, std::memory_order_release);
  return true;
}

void FRuzavWorkerBase::AddToPool(FQueuedThreadPool* Pool, const std::shared_ptr<FRuzavWorkerBase>& Worker,
                                 EQueuedWorkPriority Priority) {
  // Dropping the job without running it (a stopped pool) abandons the worker.
  struct FAbandonOnDrop {
    std::shared_ptr<FRuzavWorkerBase> Worker;
    ~FAbandonOnDrop() {
      if (Worker) Worker->TryAbandon();
    }
  };
  // Copies of the job share this one guard, so its destructor runs only when the last copy is
  // gone. After a normal run the state is Done, so the TryAbandon there changes nothing.
  auto Guard = std::make_shared<FAbandonOnDrop>();
  Guard->Worker = Worker;
  Pool->AddQueuedWork([Guard] { Guard->Worker->Execute(); }, Priority);
}

// A supplied function replaces the built-in analysis. Either one gets the worker itself, reads the
// inputs from it and leaves the results in it.
void FRuzavSurfaceAnalyzerWorker::Run() {
  if (Analysis) {
    Analysis(*this);
  } else {
    RuzavSurfaceAnalysis::Analyse(*this);
  }
}

void FWorldGridTaskWorker::Run() {
  if (Task) {
    Task(*this);
  } else {
    RuzavSurfaceAnalysis::RunGridTask(*this);
  }
}

// ---- Subsystem ------------------------------------------------------------------------------

std::atomic<bool>& UKestruneRuzavNavigationSubsystem::GenerateSwitch() {
  static std::atomic<bool> bGenerate = true;
  return bGenerate;
}

UKestruneRuzavNavigationSubsystem::~UKestruneRuzavNavigationSubsystem() {
  Release->bSubsystemAlive = false;
  // After Deinitialize the maps are empty and this returns at once; otherwise it waits here for
  // the workers still recorded.
  CancelAllWork();
}

UKestruneRuzavNavigationSubsystem* UKestruneRuzavNavigationSubsystem::Get(const UWorld* World) {
  return World ? UWorld::GetSubsystem<UKestruneRuzavNavigationSubsystem>(World) : nullptr;
}

void UKestruneRuzavNavigationSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  UWorld* World = GetWorld();
  // Without pools HasPools stays false and both queue methods return false, so a client world
  // starts no work.
  if (!World || World->GetNetMode() == NM_Client) return;
  const UKestruneNavigationDeveloperSettings* Settings = UKestruneNavigationDeveloperSettings::Get();
  SurfaceAnalyzerPool = std::make_shared<FQueuedThreadPool>();
  // The clamp comes before the cast because a negative setting would wrap: -1 would turn into
  // 4294967295 threads.
  SurfaceAnalyzerPool->Create(uint32(std::max(0, Settings->SurfaceAnalyzeWorkerStartPoolCount)), 0x41C00,
                              TPri_BelowNormal, "RuzavSurfaceAnalyzerWorker Pool");
  GridTaskPool = std::make_shared<FQueuedThreadPool>();
  GridTaskPool->Create(uint32(std::max(0, Settings->WorldGridTaskWorkerStartPoolCount)), 0x5800, TPri_BelowNormal,
                       "RuzavGridTaskThread Pool");
  // A world that is not a game world keeps its pools, but bEnableRuzavNav stays false, so it
  // refuses surface analyses while grid tasks can still be queued.
  if (!World->IsGameWorld()) return;
  bGameWorld = true;
  // The world's own timer, not the core ticker (which runs after every world, in no order of
  // this world's choosing): the lock is in place before the first frame's actors tick.
  StartupTimerHandle = World->GetTimerManager().SetTimerForNextTick(this, &UKestruneRuzavNavigationSubsystem::StartupCheck);
  bEnableRuzavNav = Settings->EnableRuzavNav;
}

void UKestruneRuzavNavigationSubsystem::StartupCheck() {
  StartupTimerHandle.Invalidate();
  UWorld* World = GetWorld();
  const auto* WorldSettings =
      World ? dynamic_cast<const IKestruneNavigationWorldSettings*>(World->GetWorldSettings()) : nullptr;
  // The cast gives null when the world settings lack the interface, and then no lock is placed.
  if (!WorldSettings || !WorldSettings->ShouldWaitForNavigationGeneration() || !UPCGSubsystem::GetInstance(World)) {
    return;
  }
  UNavigationSystemV1* NavigationSystem = UNavigationSystemV1::GetCurrent(World);
  if (!NavigationSystem) return;
  NavigationSystem->bInitialBuildingLocked = true;
  NavigationSystem->AddNavigationBuildLock(uint8(ENavigationBuildLock::InitialLock));
  // A one-shot timer: the lock ends after the configured wait, whether or not generation is done
  // by then. The callback holds a raw this, which is why Deinitialize clears the timer.
  World->GetTimerManager().SetTimer(BuildLockTimerHandle, [this] { EndBuildLock(); },
                                    WorldSettings->GetNavigationGenerationWait(), false);
}

void UKestruneRuzavNavigationSubsystem::EndBuildLock() {
  // The navigation system is looked up afresh because it may have gone during the wait. The flag
  // must be the one StartupCheck added.
  if (UNavigationSystemV1* NavigationSystem = UNavigationSystemV1::GetCurrent(GetWorld())) {
    NavigationSystem->RemoveNavigationBuildLock(uint8(ENavigationBuildLock::InitialLock));
  }
  BuildLockTimerHandle.Invalidate();
}

void UKestruneRuzavNavigationSubsystem::Deinitialize() {
  if (bGameWorld) {
    if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(BuildLockTimerHandle);
    if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(StartupTimerHandle);
  }
  // Must come before the pools are destroyed and the world goes, since running workers occupy pool
  // threads and hold a raw pointer to the world.
  CancelAllWork();
  if (SurfaceAnalyzerPool) SurfaceAnalyzerPool->Destroy();
  // With the pool gone, a late QueueSurfaceAnalysis returns false instead of queuing.
  SurfaceAnalyzerPool.reset();
  SurfaceCounters->Zero();
  if (GridTaskPool) GridTaskPool->Destroy();
  GridTaskPool.reset();
  GridTaskCounters->Zero();
  Super::Deinitialize();
}

bool UKestruneRuzavNavigationSubsystem::QueueSurfaceAnalysis(UKestruneNavGrid* Grid, const FNavGenerationData& Data) {
  if (!SurfaceAnalyzerPool || !bEnableRuzavNav) return false;
  auto Worker = std::make_shared<FRuzavSurfaceAnalyzerWorker>(SurfaceCounters);
  Worker->Grid = Grid;
  // An invalid grid still gets a worker, but with both flags false. It counts as finished at once,
  // and the next ProcessFinishedWork retires it without copying values. The method returns true
  // all the same.
  const bool bValid = IsValid(Grid);
  if (bValid) {
    Worker->GenerationData = Data;
    Worker->StepsPerSlice = Data.TileIterationsPerGameFrame;
    Worker->GridCenter = Grid->GridCenter;
    Worker->GridState = Grid->Shared;
    Worker->GridTile = Grid->GetGridTile();
    if (const UNavGenerationDataTraceProfiles* Profiles = Data.TraceProfiles.Get()) {
      Worker->bHasTraceProfiles = true;
      Worker->TraceProfiles = Profiles->MakeAnalysisCopy(Data.CollisionProfile);
    }
    // Only the traces of this world: a client world or a second server never shares it.
    Worker->NavigationWorld = GetWorld();
    Worker->Analysis = AnalysisFunction;
  }
  // Both flags must be set before AddToPool, as the job may run at once. Setting bWorking
  // afterwards could overwrite the false stored by Execute, and the worker would then never be
  // collected.
  Worker->bKeepRunning = bValid;
  Worker->bWorking = bValid;
  FRuzavWorkerBase::AddToPool(SurfaceAnalyzerPool.get(), Worker, EQueuedWorkPriority::Lowest);
  SurfaceAnalyzerWorkers[Grid] = Worker;
  return true;
}

namespace {
// The live grids of the 26 grid tiles around a grid, in neighbour order, the grid itself left out.
TArray<UKestruneNavGrid*> GetNeighbourGrids(const UQD_WorldGridController& Controller, const UKestruneNavGrid& Grid) {
  TArray<UKestruneNavGrid*> Grids;
  Grids.reserve(27);
  const FKestruneTile GridTile = Grid.GetGridTile();
  // Each offset leads to a grid tile, its centre and the grid found there. Absent grids are
  // skipped, so the result can hold fewer than 26 entries and an index does not tell which
  // neighbour it is.
  for (const FKestruneTile& Offset : RuzavGrid::GetNeighborOffsets()) {
    UKestruneNavGrid* Neighbour = Controller.GetGridByWorld(Controller.GetGridTileCenter(GridTile + Offset));
    if (IsValid(Neighbour) && Neighbour != &Grid) Grids.push_back(Neighbour);
  }
  return Grids;
}
}  // namespace

bool UKestruneRuzavNavigationSubsystem::QueueGridTask(UQD_WorldGridController* Controller, UKestruneNavGrid* Grid) {
  if (!GridTaskPool) return false;
  auto Worker = std::make_shared<FWorldGridTaskWorker>(GridTaskCounters);
  Worker->Controller = Controller;
  Worker->FlowFieldData = Controller ? Controller->FlowFieldData : nullptr;
  Worker->Grid = Grid;
  // All three are needed; if one is missing, the worker is queued with its flags off and ends
  // without running.
  const bool bValid = IsValid(Grid) && IsValid(Controller) && Worker->FlowFieldData;
  if (bValid) {
    {
      // Copies the list under the grid's lock, which the inner scope releases before a neighbour's
      // lock is taken, so two grid locks are never held together here. The parts themselves stay
      // shared, so their links still need each part's own lock.
      std::lock_guard Guard(Grid->Lock);
      Worker->NewParts = Grid->GridTileParts;
    }
    Worker->GridTile = Grid->GetGridTile();
    Worker->GridState = Grid->Shared;
    Worker->GridSize = Controller->NavGenerationData.GridSize;
    Worker->TileSize = Controller->NavGenerationData.TileSize;
    for (UKestruneNavGrid* Neighbour : GetNeighbourGrids(*Controller, *Grid)) {
      std::lock_guard Guard(Neighbour->Lock);
      Worker->NeighbourParts.push_back(Neighbour->GridTileParts);
    }
  }
  Worker->Task = GridTaskFunction;
  Worker->bKeepRunning = bValid;
  Worker->bWorking = bValid;
  FRuzavWorkerBase::AddToPool(GridTaskPool.get(), Worker, EQueuedWorkPriority::Normal);
  // Keyed by controller, not by grid. ProcessFinishedWork erases this entry before it calls
  // StartGridTask, so a task queued from there finds the slot free.
  GridTaskWorkers[Controller] = Worker;
  return true;
}

void UKestruneRuzavNavigationSubsystem::Tick(float) {
  // One batch is released at a time. Workers that finish while a batch is in flight gather in the
  // list for a later tick.
  if (!WorkersPendingRelease.empty() && !Release->bReleaseInFlight) {
    Release->bReleaseInFlight = true;
    {
      std::lock_guard Guard(Release->Lock);
      Release->BeingReleased = std::move(WorkersPendingRelease);
    }
    // A moved-from array has no guaranteed content, so it is emptied explicitly.
    WorkersPendingRelease.clear();
    // The job captures the shared state and not this, so it can finish after the subsystem is
    // gone.
    std::shared_ptr<FReleaseState> State = Release;
    GThreadPool->AddQueuedWork([State] {
      TArray<std::shared_ptr<FRuzavWorkerBase>> Batch;
      {
        std::lock_guard Guard(State->Lock);
        // Moved to a local array so that the workers' destructors, which may free large tile maps,
        // run outside the lock.
        Batch = std::move(State->BeingReleased);
        State->BeingReleased.clear();
      }
      Batch.clear();
      // The flag falls on the game thread, and a later Tick may then send the next batch.
      AsyncTask(ENamedThreads::GameThread, [State] { State->bReleaseInFlight = false; });
    });
  }
  // Runs after the release step, so a worker retired in this tick is sent off in the next one at
  // the earliest.
  if (HasPools()) ProcessFinishedWork();
}

void UKestruneRuzavNavigationSubsystem::ProcessFinishedWork() {
  // While the switch is off, finished workers stay in their maps and keep their results, which are
  // taken over once it is on again.
  if (!GenerateSwitch().load()) return;
  TArray<std::pair<TWeakObjectPtr<UKestruneNavGrid>, std::shared_ptr<FRuzavSurfaceAnalyzerWorker>>> Surface;
  // Finished workers are gathered first and erased afterwards, because erasing inside this loop
  // would invalidate its iterator.
  for (const auto& [Grid, Worker] : SurfaceAnalyzerWorkers) {
    if (!Worker->IsWorking()) Surface.emplace_back(Grid, Worker);
  }
  for (const auto& [Grid, Worker] : Surface) SurfaceAnalyzerWorkers.erase(Grid);
  for (auto& [WeakGrid, Worker] : Surface) {
    // If the grid died during the analysis, its results are dropped, but the worker still goes to
    // the release list.
    if (UKestruneNavGrid* Grid = WeakGrid.Get(); IsValid(Grid)) Grid->CopyAllValues(*Worker);
    Worker->bResultsTaken = true;
    WorkersPendingRelease.push_back(Worker);
  }
  TArray<std::pair<TWeakObjectPtr<UQD_WorldGridController>, std::shared_ptr<FWorldGridTaskWorker>>> Tasks;
  for (const auto& [Controller, Worker] : GridTaskWorkers) {
    if (!Worker->IsWorking()) Tasks.emplace_back(Controller, Worker);
  }
  for (const auto& [Controller, Worker] : Tasks) GridTaskWorkers.erase(Controller);
  // Comes after the surface results are copied, so the dispatch calls below already see the new
  // grid values.
  for (auto& [WeakController, Worker] : Tasks) {
    if (UQD_WorldGridController* Controller = WeakController.Get(); IsValid(Controller)) {
      if (FWorldFlowFieldData* Data = Worker->FlowFieldData.get()) {
        // Data's lock is taken before PublishedLock; code that needs both must keep this order or
        // risk a deadlock. A result the task did not set leaves the published map as it was.
        std::lock_guard Guard(Data->Lock);
        std::lock_guard Published(Controller->PublishedLock);
        if (Data->ResultPartsByGridTile) Controller->PartsByGridTile = std::move(Data->ResultPartsByGridTile);
        if (Data->ResultPartIslands) Controller->PartIslands = std::move(Data->ResultPartIslands);
        if (Data->ResultIslandParts) Controller->IslandParts = std::move(Data->ResultIslandParts);
      }
      for (const std::shared_ptr<FKestruneGridTilePart>& Part : Worker->TouchedParts) {
        std::lock_guard PartGuard(Part->Lock);
        // Copied rather than moved, so the working links stay in the part for the next task. Until
        // this step the published links are still those of the previous take-over.
        Part->PublishedWalkLinks = Part->WalkLinks;
        Part->PublishedAirLinks = Part->AirLinks;
      }
      // Cleared before the two calls so that they find the controller idle. This also happens for
      // a worker that never ran, so an invalid grid does not stall the controller's queue.
      Controller->bGridTaskRunning = false;
      Controller->DispatchNextGrid();
      Controller->StartGridTask();
    }
    Worker->bFinished = true;
    Worker->Grid.Reset();
    WorkersPendingRelease.push_back(Worker);
  }
  // After erasing, rehash(0) lets the map shrink its bucket array to what the remaining entries
  // need.
  if (!Surface.empty()) SurfaceAnalyzerWorkers.rehash(0);
  if (!Tasks.empty()) GridTaskWorkers.rehash(0);
}

void UKestruneRuzavNavigationSubsystem::CancelAllWork() {
  TArray<std::shared_ptr<FRuzavWorkerBase>> Collected;
  for (auto& [Grid, Worker] : SurfaceAnalyzerWorkers) {
    if (Worker->IsWorking()) Worker->Cancel();
    Collected.push_back(Worker);
  }
  for (auto& [Controller, Worker] : GridTaskWorkers) {
    if (Worker->IsWorking()) Worker->Cancel();
    Collected.push_back(Worker);
  }
  // With the maps empty, ProcessFinishedWork can no longer find these workers, so their results
  // are discarded.
  SurfaceAnalyzerWorkers.clear();
  GridTaskWorkers.clear();
  // Workers that never started are done at once; running ones return at their next slice. A
  // running worker may wait for the game thread, so its queue keeps being served meanwhile.
  for (const std::shared_ptr<FRuzavWorkerBase>& Worker : Collected) Worker->TryAbandon();
  // Blocks until every collected worker has stopped. With one worker finished, one still queued
  // and one running, the first pass removes the first two, and the loop then turns until the
  // running one notices the cancel.
  while (!Collected.empty()) {
    std::erase_if(Collected, [](const std::shared_ptr<FRuzavWorkerBase>& Worker) { return !Worker->IsWorking(); });
    if (Collected.empty()) break;
    // Only the game thread may serve its own queue; a caller on another thread just yields and
    // checks again.
    if (IsInGameThread()) FGameThreadQueue::Get().Pump();
    std::this_thread::yield();
  }
}
