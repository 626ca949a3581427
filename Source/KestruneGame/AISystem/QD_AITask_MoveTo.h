#pragma once
// The game's AI move-to task: the engine's (which already takes a request replaced by a new one of
// the same component for no finish), with paths planned over the Ruzav grid of the pawn's
// navigation profile: the pawn's location, then the tile path's points to the goal.

#include "AI/AITask_MoveTo.h"

class UQD_AITask_MoveTo : public UAITask_MoveTo {
  QD_CLASS(UQD_AITask_MoveTo, UAITask_MoveTo)
  bool FindPathForMove(const FAIMoveRequest& Request, FNavPathSharedPtr& OutPath) override;
};

class ACharacter;
struct FQD_TilePath;

namespace QD_Navigation {
// For each tile of the path's tile order, in order, its world point.
TArray<FVector> TilePathPoints(const FQD_TilePath& TilePath);
// The points of a Ruzav plan from Start to Goal for the character's profile: one per tile of the
// tile order, in order. Empty when the plan has no grid-tile part or no tile. bOutPartial: the
// path ends short of the goal's tile.
TArray<FVector> PlanPathPoints(const ACharacter* Character, const FVector& Start, const FVector& Goal, bool& bOutPartial);
}  // namespace QD_Navigation
