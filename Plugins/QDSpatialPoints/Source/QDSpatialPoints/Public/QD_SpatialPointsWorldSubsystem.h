#pragma once
// UQD_SpatialPointsWorldSubsystem: a per-world index of tagged boxes ("spatial points") that
// generation and level actors add, and that spawning asks for nearby places of a kind. Points sit
// in a one-level grid over their centres (boxes wider than a cell in its spill list); queries
// take the grid's candidates and filter them exactly. Nothing is replicated or saved.

#include <unordered_map>

#include "Core/CoreMinimal.h"
#include "Core/HierarchicalHashGrid2D.h"
#include "Object/Class.h"
#include "Tags/GameplayTagContainer.h"
#include "World/WorldSubsystem.h"

// Handles come from one process-wide counter, from 0; a handle never names two points.
struct FQD_SpatialPointHandle {
  QD_STRUCT(FQD_SpatialPointHandle)

  FQD_SpatialPointHandle() = default;
  // Generation code keeps handles as plain numbers.
  FQD_SpatialPointHandle(int32 InId) : Id(InId) {}
  operator int32() const { return Id; }

  int32 Id = -1;
};

struct FQD_SpatialPoint {
  QD_STRUCT(FQD_SpatialPoint)

  FBox Bounds;
  FGameplayTagContainer Tags;
};

class UQD_SpatialPointsWorldSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_SpatialPointsWorldSubsystem, UWorldSubsystem)

  static UQD_SpatialPointsWorldSubsystem* Get(const UObject* WorldContextObject);

  bool DoesSupportWorldType(EWorldType::Type WorldType) const override;
  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  FQD_SpatialPointHandle AddSpatialPoint(const FBox& Bounds, const FGameplayTagContainer& Tags);
  // Unknown handles change nothing.
  void RemoveSpatialPoint(FQD_SpatialPointHandle NodeHandle);

  // Copies of the points whose box overlaps the query box in X and Y, edges included; heights
  // are ignored. OutHandles is emptied first (it receives points, not handles).
  void QuerySpatialPoints(const FBox& QueryBounds, TArray<FQD_SpatialPoint>& OutHandles) const;
  // As QuerySpatialPoints, keeping only points that have every explicit tag of RequiredTags
  // (a point's tags count with their parents).
  void QuerySpatialPointWithTags(const FBox& QueryBounds, const FGameplayTagContainer& RequiredTags,
                                 TArray<FQD_SpatialPoint>& OutPoints) const;
  // Points whose box is at most Radius from Location in three dimensions; none for a negative
  // or not-a-number radius.
  void QuerySpatialPointsInRadius(const FVector& Location, float Radius, TArray<FQD_SpatialPoint>& OutPoints) const;

  // Handles of the points whose box overlaps the query box in all three axes, ascending.
  TArray<int32> QueryOverlapping(const FBox& Query) const;
  const FQD_SpatialPoint* FindSpatialPoint(int32 Handle) const;
  int32 GetNumSpatialPoints() const { return static_cast<int32>(Points.size()); }

  float GridCellSize = 500.f;

 private:
  using FPointGrid = THierarchicalHashGrid2D<1, 2, int32, 500>;
  // Candidate handles of the box; filtered by the callers.
  void QueryCandidates(const FBox& Box, TArray<int32>& OutHandles) const;

  FPointGrid PointGrid;
  std::unordered_map<int32, FQD_SpatialPoint> Points;
};
