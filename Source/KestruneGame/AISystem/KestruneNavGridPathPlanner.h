#pragma once
// Path queries over the Ruzav grid: a search over the grid-tile parts of the world island that
// holds start and goal, then an A* over the tiles of the parts found, thinned to the tiles where
// the direction changes and optionally smoothed by sphere sweeps. Everything runs synchronously
// on the calling thread; the controller's published maps are pinned for the length of a query.

#include <memory>
#include <optional>

#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "KestruneGame/AISystem/RuzavGridTypes.h"

class AActor;
class ACharacter;
class UObject;
class UWorld;
class UQD_WorldGridController;
class UNavGenerationDataAsset;

// The options of one query.
struct FPathPlanRequest {
  TWeakObjectPtr<AActor> GoalActor;
  std::optional<FVector> Goal;
  int32 GridTileSearches = 2;
  int32 HierarchicalRefinementPasses = 1;
  float LOSCheckRadius = 50.f;
  float AcceptableRadius = 5.f;
  float GridTilePartPathfindingGreediness = 0.f;
  float TilePathfindingGreediness = 0.f;
  bool bPlanGridTilePath = false;
  bool bPlanHierarchically = false;
  bool bPlanTilePath = false;
  bool UseFunnelSmoothing = true;
  bool UseHierarchicalSearch = false;
  uint8 LOSCollisionChannel = 3;  // visibility
};

struct FQD_TilePath {
  QD_STRUCT(FQD_TilePath)
  TMap<FKestruneTile, FVector> TilesToVectorMap;
  TArray<FKestruneTile> TileOrder;
  FKestruneTile TargetTile;
  int32 TileSize = 0;
  void Reset();
};

// One query's shared state and, copied by value, its result.
struct FNavGridPathPlan : std::enable_shared_from_this<FNavGridPathPlan> {
  FNavGridPathPlan() = default;
  // A copy carries no link to the shared original.
  FNavGridPathPlan(const FNavGridPathPlan& O);
  FNavGridPathPlan& operator=(const FNavGridPathPlan& O);

  TArray<std::shared_ptr<FKestruneGridTilePart>> GridTileParts;
  FKestruneTile StartTile;
  FKestruneTile GoalTile;
  FQD_TilePath TilePath;
  TSet<FTilePartRef> ClosedParts;
  bool bTilePathPending = false;

  bool IsValidForFollowing() const { return !GridTileParts.empty() && !TilePath.TileOrder.empty(); }
  // Empties every field.
  void Reset();
};

struct FQD_TilePathResult {
  QD_STRUCT(FQD_TilePathResult)
  FQD_TilePath Path;
  FKestruneTile StartTile;
  FKestruneTile TargetTile;
  std::optional<FKestruneTile> EndTile;
  bool IsCompletePath = false;
};

struct FQD_GridTilePartPath {
  TArray<std::shared_ptr<FKestruneGridTilePart>> Parts;
  FKestruneTile StartTile;
  FKestruneTile GoalTile;
};

struct FQD_GridTilePathResult {
  FQD_GridTilePartPath TilePath;
  FKestruneTile StartTile;
  std::optional<FKestruneTile> EndTile;
  TSet<const FKestruneGridTilePart*> ClosedParts;
  bool IsCompletePath = false;
};

using FGridTilePartMap = TMap<FKestruneTile, TArray<std::shared_ptr<FKestruneGridTilePart>>>;
using FPartAndTile = std::pair<std::shared_ptr<FKestruneGridTilePart>, FKestruneTile>;

namespace NavGridPathPlanner {
// A whole query: grid-tile step, then (when it found a path or the start is at the goal) the
// tile step. Without a controller it is looked up from the context for the profile.
FNavGridPathPlan PlanPath(const UObject* WorldContextObject, const FVector& StartLocation, const FVector& GoalLocation,
                          UNavGenerationDataAsset* Profile, UQD_WorldGridController* Controller);

// The world grid controller's query steps.
EPathPlanRequestResult TryFindGridTilePath(UQD_WorldGridController& Controller,
                                           const std::weak_ptr<FNavGridPathPlan>& Plan,
                                           const FPathPlanRequest& Request, const FVector& StartLocation);
EPathPlanRequestResult TryFindTilePath(UQD_WorldGridController& Controller, const std::weak_ptr<FNavGridPathPlan>& Plan,
                                       const FPathPlanRequest& Request, const FVector& StartLocation);
EPathPlanRequestResult TryFindTilePathFromPart(UQD_WorldGridController& Controller,
                                               const std::weak_ptr<FNavGridPathPlan>& Plan,
                                               const FPathPlanRequest& Request,
                                               const std::shared_ptr<FKestruneGridTilePart>& Part,
                                               const FKestruneTile& StartTile);

// The same, with the controller resolved from a world context (Failed_Invalid without one).
EPathPlanRequestResult TryFindGridTilePathForAgent(const UObject* WorldContextObject,
                                                   const std::weak_ptr<FNavGridPathPlan>& Plan,
                                                   UNavGenerationDataAsset* Profile, const FPathPlanRequest& Request,
                                                   const FVector& StartLocation);
EPathPlanRequestResult TryFindTilePathForAgent(const UObject* WorldContextObject,
                                               const std::weak_ptr<FNavGridPathPlan>& Plan,
                                               UNavGenerationDataAsset* Profile, const FPathPlanRequest& Request,
                                               const FVector& StartLocation);
EPathPlanRequestResult TryFindTilePathFromPartForAgent(const std::weak_ptr<FNavGridPathPlan>& Plan,
                                                       const ACharacter* Character, const FPathPlanRequest& Request,
                                                       const std::shared_ptr<FKestruneGridTilePart>& Part,
                                                       const FKestruneTile& StartTile);

// The tile search over the plan's parts. An empty result is Failed_NoValidPath.
EPathPlanRequestResult FindPath(const std::shared_ptr<FNavGridPathPlan>& Plan, const FPathPlanRequest& Request,
                                const FKestruneTile& StartTile, const std::shared_ptr<FKestruneGridTilePart>& StartPart,
                                int32 GridSize, int32 TileSize, bool bResetFirst, const UWorld* World);

// The part search; Greediness 1 keeps the first path the heuristic finds.
void FindShortestGridTilePartPath(FQD_GridTilePathResult& Result, const FVector& StartLocation,
                                  const std::optional<FVector>& GoalLocation,
                                  const TArray<std::shared_ptr<FKestruneGridTilePart>>& IslandParts,
                                  const FGridTilePartMap& PartMap, int32 GridSize, int32 TileSize, float Greediness,
                                  const FPartAndTile& Start, const FPartAndTile& Goal);

// The part and tile that stand for a tile: a downward trace first snaps a tile in the air to
// the ground, then the tile's grid tile, its neighbours' and a vertical trace are tried.
std::optional<FPartAndTile> FindClosestGridTilePartAndTile(const FKestruneTile& Tile, const FGridTilePartMap* PartMap,
                                                           const FNavGenerationData& Data, const UWorld* World);

// Drops every point a sphere can skip in a straight sweep; the first and last stay.
void FunnelTrace(FQD_TilePathResult& Result, float SphereRadius, uint8 CollisionChannel, const UWorld* World);

// Lets a search cross part borders: a tile missing from the current part, or a border tile
// there, is taken from the first plan part that holds it as an inner tile (or at all).
void ReEvaluatePathTileMapPointer(std::shared_ptr<FKestruneGridTilePart>& CurrentPart,
                                  const FKestrunePathTileData*& TileData,
                                  const TArray<std::shared_ptr<FKestruneGridTilePart>>& PlanParts,
                                  const FKestruneTile& Tile);

// The controller's closest tile with connections to a location (stuck recovery).
std::optional<FKestruneTile> GetClosestValidTile(const UQD_WorldGridController& Controller, const FVector& Location);
}  // namespace NavGridPathPlanner
