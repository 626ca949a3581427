#pragma once
// The world's two worker pools of the Ruzav grid, the workers in flight and the take-over of
// their results. Workers read only their own copies (generation data, trace profiles, the
// navigation world), so a grid's results depend only on geometry and profile.

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "Core/Threading.h"
#include "KestruneGame/AISystem/KestruneNavGrid.h"
#include "Object/Delegates.h"
#include "World/TimerManager.h"
#include "World/WorldSubsystem.h"

class UWorld;

// Alive and working counts of one worker kind, shared by the subsystem and its workers (a
// worker may outlive the subsystem on the release pool). The game's two kinds count process-wide
// ("SurfaceAnalyzerWorker", "WorldGridTaskWorker"); a count zeroed while workers still live
// stays at zero as they go.
struct FRuzavWorkerCounters {
  std::mutex Lock;
  int32 Alive = 0;
  int32 Working = 0;
  void Add(int32 AliveDelta, int32 WorkingDelta) {
    std::lock_guard Guard(Lock);
    Alive = std::max(0, Alive + AliveDelta);
    Working = std::max(0, Working + WorkingDelta);
  }
  static const std::shared_ptr<FRuzavWorkerCounters>& SurfaceAnalyzerWorkers();
  static const std::shared_ptr<FRuzavWorkerCounters>& WorldGridTaskWorkers();
  int32 GetAlive() {
    std::lock_guard Guard(Lock);
    return Alive;
  }
  int32 GetWorking() {
    std::lock_guard Guard(Lock);
    return Working;
  }
  void Zero() {
    std::lock_guard Guard(Lock);
    Alive = Working = 0;
  }
};

// A worker's life: queued on its pool, running, then done; a worker that never started is
// abandoned (cancelled, or dropped by a pool that stopped) and counts as done at once.
class FRuzavWorkerBase {
 public:
  explicit FRuzavWorkerBase(std::shared_ptr<FRuzavWorkerCounters> InCounters);
  virtual ~FRuzavWorkerBase();
  // On the pool thread.
  void Execute();
  // True when the worker had not started; it never will.
  bool TryAbandon();
  // Cleared to cancel; workers check it between their slices.
  bool ShouldKeepRunning() const { return bKeepRunning.load(std::memory_order_acquire); }
  void Cancel() {
    std::lock_guard Guard(Lock);
    bKeepRunning.store(false, std::memory_order_release);
  }
  bool IsWorking() const { return bWorking.load(std::memory_order_acquire); }
  // Queues the worker on the pool, which keeps it alive until its job ran or was dropped.
  static void AddToPool(FQueuedThreadPool* Pool, const std::shared_ptr<FRuzavWorkerBase>& Worker,
                        EQueuedWorkPriority Priority);

  mutable std::mutex Lock;
  std::atomic<bool> bKeepRunning = false;
  std::atomic<bool> bWorking = false;
  std::atomic<bool> bResultsTaken = false;

 protected:
  virtual void Run() = 0;
  // A job whose subject is already gone ends before it counts as working.
  virtual bool IsStale() const { return false; }

 private:
  enum class EState : uint8 { Queued, Running, Done };
  std::atomic<EState> State = EState::Queued;
  std::shared_ptr<FRuzavWorkerCounters> Counters;
};

class FRuzavSurfaceAnalyzerWorker;
// The analysis a surface worker runs on its pool thread.
using FRuzavAnalysisFunction = std::function<void(FRuzavSurfaceAnalyzerWorker&)>;

class FRuzavSurfaceAnalyzerWorker : public FRuzavWorkerBase {
 public:
  using FRuzavWorkerBase::FRuzavWorkerBase;

  // Inputs, copied on the game thread.
  TWeakObjectPtr<UKestruneNavGrid> Grid;
  // The grid's liveness and timings: the worker never touches the grid object.
  std::shared_ptr<FNavGridSharedState> GridState;
  FNavGenerationData GenerationData;
  bool bHasTraceProfiles = false;
  FNavTraceProfilesCopy TraceProfiles;
  FVector GridCenter = FVector::ZeroVector;
  FKestruneTile GridTile;
  int32 StepsPerSlice = 10;
  // The analysing world: it outlives the worker, since ending it waits for every worker.
  const UWorld* NavigationWorld = nullptr;
  FRuzavAnalysisFunction Analysis;

  // Results, handed over on the game thread once the worker stopped working.
  std::shared_ptr<const FPathTileMap> PathTileMap;
  std::shared_ptr<const FBorderTileMap> BorderTileMap;
  std::shared_ptr<const FAirTileMap> AirTileMap;
  TArray<std::shared_ptr<FKestruneGridTilePart>> GridTileParts;
  TMap<FKestruneTile, TArray<int32>> OutsideGridConnections;
  TArray<FKestruneOctreeTile> AirOctreeTiles;

 protected:
  void Run() override;
  bool IsStale() const override { return GridState && GridState->IsGone(); }
};

class FWorldGridTaskWorker;
using FGridTaskFunction = std::function<void(FWorldGridTaskWorker&)>;

class FWorldGridTaskWorker : public FRuzavWorkerBase {
 public:
  using FRuzavWorkerBase::FRuzavWorkerBase;

  TWeakObjectPtr<UQD_WorldGridController> Controller;
  std::shared_ptr<FWorldFlowFieldData> FlowFieldData;
  // The grid's parts and those of its live neighbour grids (in neighbour order), taken on the
  // game thread, which owns the controller's grid map.
  TArray<std::shared_ptr<FKestruneGridTilePart>> NewParts;
  TArray<TArray<std::shared_ptr<FKestruneGridTilePart>>> NeighbourParts;
  std::shared_ptr<FNavGridSharedState> GridState;
  FKestruneTile GridTile;
  int32 GridSize = 16;
  int32 TileSize = 100;
  TWeakObjectPtr<UKestruneNavGrid> Grid;
  // The parts the task touched, whose links the game thread publishes.
  TArray<std::shared_ptr<FKestruneGridTilePart>> TouchedParts;
  FGridTaskFunction Task;
  bool bFinished = false;

 protected:
  void Run() override;
};

class UKestruneRuzavNavigationSubsystem : public UWorldSubsystem {
  QD_CLASS(UKestruneRuzavNavigationSubsystem, UWorldSubsystem)

  ~UKestruneRuzavNavigationSubsystem() override;
  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;
  // Every world has one; client worlds make no pools.
  bool DoesSupportWorldType(EWorldType::Type WorldType) const override { return true; }

  static UKestruneRuzavNavigationSubsystem* Get(const UWorld* World);

  bool QueueSurfaceAnalysis(UKestruneNavGrid* Grid, const FNavGenerationData& Data);
  bool QueueGridTask(UQD_WorldGridController* Controller, UKestruneNavGrid* Grid);
  void Tick(float DeltaTime);
  void ProcessFinishedWork();
  void CancelAllWork();

  int32 GetSurfaceAnalyzerWorkersAlive() const { return SurfaceCounters->GetAlive(); }
  int32 GetSurfaceAnalyzerWorkersWorking() const { return SurfaceCounters->GetWorking(); }
  int32 GetGridTaskWorkersAlive() const { return GridTaskCounters->GetAlive(); }
  int32 GetGridTaskWorkersWorking() const { return GridTaskCounters->GetWorking(); }
  bool IsRuzavNavEnabled() const { return bEnableRuzavNav; }
  bool HasPools() const { return SurfaceAnalyzerPool && GridTaskPool; }

  // The analysis and grid task the workers of this world run (the built-in ones unless a test
  // supplies its own).
  FRuzavAnalysisFunction AnalysisFunction;
  FGridTaskFunction GridTaskFunction;
  // The Generate switch: finished work is taken over only while it is on.
  static std::atomic<bool>& GenerateSwitch();

  std::shared_ptr<FQueuedThreadPool> SurfaceAnalyzerPool;
  std::shared_ptr<FQueuedThreadPool> GridTaskPool;
  TMap<TWeakObjectPtr<UKestruneNavGrid>, std::shared_ptr<FRuzavSurfaceAnalyzerWorker>> SurfaceAnalyzerWorkers;
  TMap<TWeakObjectPtr<UQD_WorldGridController>, std::shared_ptr<FWorldGridTaskWorker>> GridTaskWorkers;
  TArray<std::shared_ptr<FRuzavWorkerBase>> WorkersPendingRelease;
  bool bEnableRuzavNav = false;

 private:
  // Once, at the world's first frame: holds the first navigation build while generation runs.
  void StartupCheck();
  void EndBuildLock();

  struct FReleaseState {
    std::mutex Lock;
    TArray<std::shared_ptr<FRuzavWorkerBase>> BeingReleased;
    std::atomic<bool> bReleaseInFlight = false;
    std::atomic<bool> bSubsystemAlive = true;
  };
  std::shared_ptr<FReleaseState> Release = std::make_shared<FReleaseState>();
  std::shared_ptr<FRuzavWorkerCounters> SurfaceCounters = FRuzavWorkerCounters::SurfaceAnalyzerWorkers();
  std::shared_ptr<FRuzavWorkerCounters> GridTaskCounters = FRuzavWorkerCounters::WorldGridTaskWorkers();
  FTimerHandle StartupTimerHandle;
  FTimerHandle BuildLockTimerHandle;
  bool bGameWorld = false;
};
