/*
 * Plans an AI pawn's move over the navigation grid and hands it to the engine as a finished path.
 * FindPathForMove resolves pawn and goal, PlanPathPoints looks up the profile and its grids and
 * runs the planner, and TilePathPoints turns the planned tiles into world points. An empty list of
 * points stands for failure between these steps.
 */
#include "KestruneGame/AISystem/QD_AITask_MoveTo.h"

#include "Framework/AIController.h"
#include "Framework/Character.h"
#include "KestruneGame/AISystem/KestruneNavGridPathPlanner.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_AITask_MoveTo, KestruneGame) {}

TArray<FVector> QD_Navigation::TilePathPoints(const FQD_TilePath& TilePath) {
  TArray<FVector> Points;
  Points.reserve(TilePath.TileOrder.size());
  for (const FKestruneTile& Tile : TilePath.TileOrder) {
    auto It = TilePath.TilesToVectorMap.find(Tile);
    // A tile without an entry in the map is skipped, so the list can be shorter than the tile
    // order.
    if (It != TilePath.TilesToVectorMap.end()) Points.push_back(It->second);
  }
  return Points;
}

TArray<FVector> QD_Navigation::PlanPathPoints(const ACharacter* Character, const FVector& Start, const FVector& Goal,
                                              bool& bOutPartial) {
  bOutPartial = false;
  UNavGenerationDataAsset* Profile = UKestruneRuzavNavigation::GetNavGenerationDataAsset(Character);
  UQD_WorldGridController* Grids = Profile ? UKestruneRuzavNavigation::GetWorldGridController(Profile, Character) : nullptr;
  if (!Grids) return {};
  const FNavGridPathPlan Plan = NavGridPathPlanner::PlanPath(Character, Start, Goal, Profile, Grids);
  if (Plan.GridTileParts.empty() || Plan.TilePath.TileOrder.empty()) return {};
  TArray<FVector> Points = TilePathPoints(Plan.TilePath);
  // A tile order A, B, C with goal tile D is partial; it is complete when its last tile is D.
  bOutPartial = !(Plan.TilePath.TileOrder.back() == Plan.GoalTile);
  return Points;
}

bool UQD_AITask_MoveTo::FindPathForMove(const FAIMoveRequest& Request, FNavPathSharedPtr& OutPath) {
  AAIController* Controller = GetAIController();
  auto* Character = Controller ? Cast<ACharacter>(Controller->GetPawn()) : nullptr;
  if (!Character) return false;
  AActor* GoalActor = Request.GoalActor.Get();
  // A live goal actor takes precedence over GoalLocation, and its position is read once for each
  // planning.
  const FVector Goal = GoalActor ? GoalActor->GetActorLocation() : Request.GoalLocation;
  bool bPartial = false;
  TArray<FVector> Points = QD_Navigation::PlanPathPoints(Character, Character->GetActorLocation(), Goal, bPartial);
  if (Points.empty() || (bPartial && !Request.bAllowPartialPath)) return false;
  auto Path = std::make_shared<FNavigationPath>();
  Path->PathPoints.push_back({Character->GetActorLocation()});
  for (const FVector& Point : Points) Path->PathPoints.push_back({Point});
  Path->BaseActor = Controller;
  Path->bReady = true;
  Path->bIsPartial = bPartial;
  OutPath = std::move(Path);
  return true;
}
