#pragma once
// UQD_SpatialPointsWorldSubsystem: tagged boxes ("spatial points") a world's generation
// registers for gameplay to find, kept by handle and in a grid over their centres. Handles come
// from one process-wide counter, so a handle never names two points even across worlds.

#include <unordered_map>

#include "Core/CoreMinimal.h"
#include "Tags/GameplayTagContainer.h"
#include "World/WorldSubsystem.h"

struct FQD_SpatialPoint {
  FBox Bounds;
  FGameplayTagContainer Tags;
};

class UQD_SpatialPointsWorldSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_SpatialPointsWorldSubsystem, UWorldSubsystem)

  static UQD_SpatialPointsWorldSubsystem* Get(const UObject* WorldContextObject);

  int32 AddSpatialPoint(const FBox& Bounds, const FGameplayTagContainer& Tags);
  // Unknown handles are ignored.
  void RemoveSpatialPoint(int32 Handle);

  const FQD_SpatialPoint* FindSpatialPoint(int32 Handle) const;
  int32 GetNumSpatialPoints() const { return static_cast<int32>(Points.size()); }
  // Handles of the points whose box overlaps the query box, ascending.
  TArray<int32> QueryOverlapping(const FBox& Query) const;

  void Deinitialize() override;

  // Width of a grid cell; a point is filed in the cell of its box's centre.
  static constexpr double CellSize = 10000.0;

 private:
  using FCellKey = std::pair<int64, int64>;
  struct FCellKeyHash {
    size_t operator()(const FCellKey& Key) const { return std::hash<int64>()(Key.first * 73856093 ^ Key.second); }
  };
  static FCellKey CellOf(const FVector& Location);

  std::unordered_map<int32, FQD_SpatialPoint> Points;
  std::unordered_map<FCellKey, TArray<int32>, FCellKeyHash> Cells;
  // The largest half-extent filed, so a query widens by it and misses no overlap.
  double LargestHalfExtent = 0.0;
};
