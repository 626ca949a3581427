#include "QD_SpatialPointsWorldSubsystem.h"

#include <atomic>
#include <cmath>

#include "Core/Math/PositionSeed.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_SpatialPointsWorldSubsystem, QDSpatialPoints) {}

namespace {
std::atomic<int32> NextHandle{0};
}

UQD_SpatialPointsWorldSubsystem* UQD_SpatialPointsWorldSubsystem::Get(const UObject* WorldContextObject) {
  UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<UQD_SpatialPointsWorldSubsystem>() : nullptr;
}

UQD_SpatialPointsWorldSubsystem::FCellKey UQD_SpatialPointsWorldSubsystem::CellOf(const FVector& Location) {
  return {FPositionSeed::SaturatingTrunc64(std::floor(Location.X / CellSize)),
          FPositionSeed::SaturatingTrunc64(std::floor(Location.Y / CellSize))};
}

int32 UQD_SpatialPointsWorldSubsystem::AddSpatialPoint(const FBox& Bounds, const FGameplayTagContainer& Tags) {
  const int32 Handle = ++NextHandle;
  Points[Handle] = FQD_SpatialPoint{Bounds, Tags};
  const FVector Extent = (Bounds.Max - Bounds.Min) * 0.5;
  const double HalfExtent = std::max(std::abs(Extent.X), std::abs(Extent.Y));
  if (std::isfinite(HalfExtent)) LargestHalfExtent = std::max(LargestHalfExtent, HalfExtent);
  Cells[CellOf(Bounds.GetCenter())].push_back(Handle);
  return Handle;
}

void UQD_SpatialPointsWorldSubsystem::RemoveSpatialPoint(int32 Handle) {
  const auto Found = Points.find(Handle);
  if (Found == Points.end()) return;
  const auto Cell = Cells.find(CellOf(Found->second.Bounds.GetCenter()));
  if (Cell != Cells.end()) {
    std::erase(Cell->second, Handle);
    if (Cell->second.empty()) Cells.erase(Cell);
  }
  Points.erase(Found);
  if (Points.empty()) LargestHalfExtent = 0.0;
}

const FQD_SpatialPoint* UQD_SpatialPointsWorldSubsystem::FindSpatialPoint(int32 Handle) const {
  const auto Found = Points.find(Handle);
  return Found == Points.end() ? nullptr : &Found->second;
}

TArray<int32> UQD_SpatialPointsWorldSubsystem::QueryOverlapping(const FBox& Query) const {
  TArray<int32> Out;
  auto Overlaps = [&Query](const FBox& Box) {
    return Box.Min.X <= Query.Max.X && Box.Max.X >= Query.Min.X && Box.Min.Y <= Query.Max.Y && Box.Max.Y >= Query.Min.Y &&
           Box.Min.Z <= Query.Max.Z && Box.Max.Z >= Query.Min.Z;
  };
  const FCellKey Low = CellOf(Query.Min - FVector(LargestHalfExtent, LargestHalfExtent, 0.0));
  const FCellKey High = CellOf(Query.Max + FVector(LargestHalfExtent, LargestHalfExtent, 0.0));
  // A query wider than the points' cells is cheaper as one walk over every point.
  const double Span = (static_cast<double>(High.first) - Low.first + 1) * (static_cast<double>(High.second) - Low.second + 1);
  if (!(Span <= static_cast<double>(Cells.size()))) {
    for (const auto& [Handle, Point] : Points) {
      if (Overlaps(Point.Bounds)) Out.push_back(Handle);
    }
  } else {
    for (int64 X = Low.first; X <= High.first; ++X) {
      for (int64 Y = Low.second; Y <= High.second; ++Y) {
        const auto Cell = Cells.find({X, Y});
        if (Cell == Cells.end()) continue;
        for (int32 Handle : Cell->second) {
          if (Overlaps(Points.at(Handle).Bounds)) Out.push_back(Handle);
        }
      }
    }
  }
  std::sort(Out.begin(), Out.end());
  return Out;
}

void UQD_SpatialPointsWorldSubsystem::Deinitialize() {
  Points.clear();
  Cells.clear();
  LargestHalfExtent = 0.0;
  Super::Deinitialize();
}
