#pragma once
// The Ruzav grid objects: one analysed grid tile (UKestruneNavGrid), the registry and scheduler
// of one agent profile (UQD_WorldGridController) and the top of the model, one controller per
// profile (UKestruneNavGridSystemController).

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "KestruneGame/AISystem/RuzavGridTypes.h"
#include "Object/Delegates.h"

class ACharacter;
class UKestruneNavGrid;
class UQD_WorldGridController;
class UKestruneRuzavNavigationSubsystem;
class FRuzavSurfaceAnalyzerWorker;
class FWorldGridTaskWorker;

DECLARE_DELEGATE_OneParam(FOnNavGridAnalysisFinished, UKestruneNavGrid*);

// The timing of one named analysis step: its last start and the last 30 durations (ms).
struct FNavGridStageTimer {
  double StartSeconds = 0.0;
  std::deque<double> DurationsMs;
};

// Every step name timed on a controller's grids, each with its tracker flag. Shared with the
// workers, which note names from their threads.
struct FNavTimedStageNames {
  std::mutex Lock;
  TMap<FName, bool> Names;
  std::atomic<bool> bControllerAlive = true;
};

// What a grid shares with the workers that analyse it: whether it is gone (released, flagged
// as garbage or destroyed), and its step timings. Workers never touch the grid object itself.
struct FNavGridSharedState {
  std::atomic<bool> bGone = false;
  std::mutex Lock;
  TMap<FName, FNavGridStageTimer> StageTimers;
  TMap<FName, bool> TimersRunning;
  TMap<FName, bool> TimersCompleted;
  std::shared_ptr<FNavTimedStageNames> ControllerStageNames;

  bool IsGone() const { return bGone.load(std::memory_order_acquire); }
  // Skipped when the grid is gone; a stop without a start records nothing.
  void StartStageTimer(FName Name);
  void StopStageTimer(FName Name);
};

// The world-level data of one profile that the grid task works on: parts by grid tile, the
// world island of each part, and the parts of each island.
struct FWorldFlowFieldData {
  using FPartsByGridTile = TMap<FKestruneTile, TArray<std::shared_ptr<FKestruneGridTilePart>>>;
  using FPartIslands = TMap<FWeakPartRef, int32>;
  using FIslandParts = TMap<int32, TSet<FWeakPartRef>>;

  std::mutex Lock;
  FPartsByGridTile PartsByGridTile;
  FPartIslands PartIslands;
  FIslandParts IslandParts;
  // Numbers released by merges, reused last in first out.
  TArray<int32> FreeIslandIds;
  int32 NextIslandId = 0;
  // What the last grid task produced, moved into the controller's published maps.
  std::shared_ptr<const FPartsByGridTile> ResultPartsByGridTile;
  std::shared_ptr<const FPartIslands> ResultPartIslands;
  std::shared_ptr<const FIslandParts> ResultIslandParts;

  void Reset();
};

class UKestruneNavGrid : public UObject {
  QD_CLASS(UKestruneNavGrid, UObject)

  // Records the request and hands the grid to the world's subsystem; a refused grid finishes
  // at once without results.
  void StartGridAnalysis(const FNavGenerationData& Data);
  // Takes a finished worker's results over (game thread).
  void CopyAllValues(FRuzavSurfaceAnalyzerWorker& Worker);
  FKestruneTile GetGridTile() const;
  std::optional<FKestruneTile> GetClosestValidTile(const FVector& WorldPosition) const;

  // Step timings, from any thread.
  void StartStageTimer(FName Name) { Shared->StartStageTimer(Name); }
  void StopStageTimer(FName Name) { Shared->StopStageTimer(Name); }
  // Released: workers analysing the grid stop at their next stage.
  void MarkGone() { Shared->bGone.store(true, std::memory_order_release); }

  FOnNavGridAnalysisFinished OnAnalysisFinished;
  mutable std::mutex Lock;
  TWeakObjectPtr<UQD_WorldGridController> Controller;
  FVector GridCenter = FVector::ZeroVector;
  FNavGenerationData NavGenerationData;
  FString DebugName;
  std::shared_ptr<const FPathTileMap> PathTileMap;
  std::shared_ptr<const FAirTileMap> AirTileMap;
  std::shared_ptr<const FBorderTileMap> BorderTileMap;
  TMap<FKestruneTile, TArray<int32>> OutsideGridConnections;
  TArray<std::shared_ptr<FKestruneGridTilePart>> GridTileParts;
  TArray<FKestruneOctreeTile> AirOctreeTiles;
  // Timings and liveness, shared with the grid's workers.
  std::shared_ptr<FNavGridSharedState> Shared = std::make_shared<FNavGridSharedState>();
  bool bAnalysisRequested = false;
  bool bAnalysed = false;

  UKestruneNavGrid();
  ~UKestruneNavGrid() override;
};

class UQD_WorldGridController : public UObject {
  QD_CLASS(UQD_WorldGridController, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  void InitializeController(const FNavGenerationData& Data);
  void RegisterCharacter(ACharacter* Character);
  void Tick(float DeltaTime);
  UKestruneNavGrid* RequestGrid(const FVector& WorldPosition, int32 Priority);
  UKestruneNavGrid* CreateGrid(const FVector& WorldPosition, int32 Priority);
  void QueueGridTile(const FKestruneTile& GridTile, int32 Priority);
  void DispatchNextGrid();
  void OnGridAnalysisFinished(UKestruneNavGrid* Grid);
  void StartGridTask();
  UKestruneNavGrid* GetGridByWorld(const FVector& WorldPosition) const;
  std::optional<FKestruneTile> GetClosestValidGridTile(const FVector& WorldPosition) const;
  // Releases every grid and empties the maps and queues. The regenerate form also starts with
  // fresh world data and copies in the new generation data.
  void Clear();
  void ClearAndRegenerate(const FNavGenerationData& Data);
  // A tile characters keep getting stuck on leaves its published part at once, and its grid
  // tile is analysed again first.
  void RemoveBlockedTile(const FKestruneTile& Tile);
  std::shared_ptr<FKestruneGridTilePart> FindGridTilePartOfTile(const FKestruneTile& Tile) const;
  // Every step name timed on one of the grids; a new one comes in with its flag off.
  void NoteTimedStage(FName Name);

  // Whether every grid tile of the character coverage around the position is analysed and
  // linked: its parts are in the published maps.
  bool IsCoverageReady(const FVector& WorldPosition) const;
  FVector GetGridTileCenter(const FKestruneTile& GridTile) const;
  FKestruneTile GetGridTileOf(const FVector& WorldPosition) const;
  UKestruneRuzavNavigationSubsystem* GetNavigationSubsystem() const;
  int32 GetAnalysisCapacity() const;

  FNavGenerationData NavGenerationData;
  TMap<TWeakObjectPtr<ACharacter>, FKestruneTile> RegisteredCharacters;
  TMap<FKestruneTile, TObjectPtr<UKestruneNavGrid>> Grids;
  TMap<FKestruneTile, int32> QueuedTilesPriority;

  // Ascending priority; each bucket in insertion order.
  std::map<int32, TArray<FKestruneTile>> QueuedTilesByPriority;
  TArray<TWeakObjectPtr<UKestruneNavGrid>> AnalysingGrids;
  TArray<TWeakObjectPtr<UKestruneNavGrid>> AnalysedGridQueue;
  bool bGridTaskRunning = false;
  std::shared_ptr<FWorldFlowFieldData> FlowFieldData;
  std::shared_ptr<const FWorldFlowFieldData::FPartsByGridTile> PartsByGridTile;
  std::shared_ptr<const FWorldFlowFieldData::FPartIslands> PartIslands;
  std::shared_ptr<const FWorldFlowFieldData::FIslandParts> IslandParts;
  // Guards the three published maps above: the game thread swaps them as wholes, and a path
  // query on any thread copies their pointers under it and searches without it.
  mutable std::mutex PublishedLock;
  struct FPublishedMaps {
    std::shared_ptr<const FWorldFlowFieldData::FPartsByGridTile> PartsByGridTile;
    std::shared_ptr<const FWorldFlowFieldData::FPartIslands> PartIslands;
    std::shared_ptr<const FWorldFlowFieldData::FIslandParts> IslandParts;
  };
  FPublishedMaps PinPublishedMaps() const {
    std::lock_guard Guard(PublishedLock);
    return {PartsByGridTile, PartIslands, IslandParts};
  }
  // Every step name ever timed on one of the grids (under its own lock).
  std::shared_ptr<FNavTimedStageNames> TimedStageNames = std::make_shared<FNavTimedStageNames>();
  ~UQD_WorldGridController() override;

 private:
  void ReleaseGrids();
  bool bDispatching = false;
  bool bDispatchAgain = false;
};

class UKestruneNavGridSystemController : public UObject {
  QD_CLASS(UKestruneNavGridSystemController, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  void Tick(float DeltaTime);
  // Registers each player's character with every profile's grid (once), and drops characters
  // that are gone.
  void RegisterPlayerCharacters(const TArray<UQD_WorldGridController*>& Controllers);
  UQD_WorldGridController* GetOrCreateWorldGridController(UNavGenerationDataAsset* Asset);
  UNavGenerationDataAsset* GetNavGenerationDataAssetForCharacter(const ACharacter* Character) const;
  void RegisterCharacterAsset(ACharacter* Character, UNavGenerationDataAsset* Asset);
  // Whether every registered character of every profile has the grid of its coverage ready.
  bool IsRegisteredCoverageReady() const;
  void Reset();

  TMap<TObjectPtr<UNavGenerationDataAsset>, TObjectPtr<UQD_WorldGridController>> WorldGridControllers;
  TMap<TWeakObjectPtr<ACharacter>, TObjectPtr<UNavGenerationDataAsset>> CharacterToNavGenerationDataAsset;
};
