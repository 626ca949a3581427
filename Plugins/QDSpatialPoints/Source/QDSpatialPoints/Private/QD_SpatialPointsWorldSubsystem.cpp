/*
 * Keeps tagged boxes in two places: Points maps a handle to its box and tags, and PointGrid maps
 * grid cells to handles. Adding and removing must change both, using the same bounds, or queries
 * would miss points or meet handles that lead nowhere. A query runs in two steps: QueryCandidates
 * takes a coarse handle list from the grid, then the caller looks each handle up in Points and
 * tests the real box. Results are copies, apart from the pointer that FindSpatialPoint returns.
 */
#include "QD_SpatialPointsWorldSubsystem.h"

#include <algorithm>

#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_SpatialPointHandle, QDSpatialPoints) {}
QD_IMPLEMENT_STRUCT(FQD_SpatialPoint, QDSpatialPoints) {}

QD_IMPLEMENT_CLASS(UQD_SpatialPointsWorldSubsystem, QDSpatialPoints) {
  QD_FUNCTION(R, AddSpatialPoint);
  QD_FUNCTION(R, RemoveSpatialPoint);
  QD_FUNCTION(R, QuerySpatialPoints);
  QD_FUNCTION(R, QuerySpatialPointWithTags);
}

namespace {
// Shared by every world of the process and never reset.
int32 NextSpatialPointHandle = 0;

// Closed intervals on both axes: a box ending at X = 100 overlaps a query starting at X = 100, but
// not one starting at 100.5.
bool OverlapsXY(const FBox& Point, const FBox& Query) {
  return Point.Min.X <= Query.Max.X && Point.Max.X >= Query.Min.X && Point.Min.Y <= Query.Max.Y &&
         Point.Max.Y >= Query.Min.Y;
}

// Squared distance from L to the nearest spot of Box, summed per axis. For L.X = 0 and a box from
// 300 to 310 the X part is 300 * 300 = 90000; an axis on which L lies within the box adds 0.
double SquaredDistanceToBox(const FVector& L, const FBox& Box) {
  auto Axis = [](double V, double Min, double Max) {
    const double D = V < Min ? Min - V : (V > Max ? V - Max : 0.0);
    return D * D;
  };
  return Axis(L.X, Box.Min.X, Box.Max.X) + Axis(L.Y, Box.Min.Y, Box.Max.Y) + Axis(L.Z, Box.Min.Z, Box.Max.Z);
}
}  // namespace

UQD_SpatialPointsWorldSubsystem* UQD_SpatialPointsWorldSubsystem::Get(const UObject* WorldContextObject) {
  UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<UQD_SpatialPointsWorldSubsystem>() : nullptr;
}

bool UQD_SpatialPointsWorldSubsystem::DoesSupportWorldType(EWorldType::Type WorldType) const {
  return WorldType == EWorldType::Game || WorldType == EWorldType::PIE || WorldType == EWorldType::GamePreview ||
         WorldType == EWorldType::GameRPC;
}

void UQD_SpatialPointsWorldSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // GridCellSize is read only here, so a later change to it does not reach the grid.
  PointGrid.Initialize(GridCellSize);
}

void UQD_SpatialPointsWorldSubsystem::Deinitialize() {
  Points.clear();
  PointGrid.Reset();
  Super::Deinitialize();
}

FQD_SpatialPointHandle UQD_SpatialPointsWorldSubsystem::AddSpatialPoint(const FBox& Bounds,
                                                                        const FGameplayTagContainer& Tags) {
  const int32 Handle = NextSpatialPointHandle;
  // Goes back to 0 after INT32_MAX, since signed overflow is undefined; handles thus stay clear of
  // -1, the Id of a default handle.
  NextSpatialPointHandle = NextSpatialPointHandle == INT32_MAX ? 0 : NextSpatialPointHandle + 1;
  Points[Handle] = FQD_SpatialPoint{Bounds, Tags};
  PointGrid.Add(Handle, PointGrid.CalcCellLocation(Bounds));
  return FQD_SpatialPointHandle(Handle);
}

void UQD_SpatialPointsWorldSubsystem::RemoveSpatialPoint(FQD_SpatialPointHandle NodeHandle) {
  const auto Found = Points.find(NodeHandle.Id);
  if (Found == Points.end()) return;
  // Copied before the erase, which ends the life of the stored point. The grid finds the entry by
  // the cell computed from these bounds, so they must be the ones used when adding.
  const FBox Bounds = Found->second.Bounds;
  Points.erase(Found);
  PointGrid.Remove(NodeHandle.Id, PointGrid.CalcCellLocation(Bounds));
}

void UQD_SpatialPointsWorldSubsystem::QueryCandidates(const FBox& Box, TArray<int32>& OutHandles) const {
  OutHandles.clear();
  PointGrid.Query(Box, OutHandles);
}

void UQD_SpatialPointsWorldSubsystem::QuerySpatialPoints(const FBox& QueryBounds,
                                                         TArray<FQD_SpatialPoint>& OutHandles) const {
  TArray<int32> Candidates;
  QueryCandidates(QueryBounds, Candidates);
  OutHandles.clear();
  OutHandles.reserve(Candidates.size());
  for (int32 Handle : Candidates) {
    const auto Found = Points.find(Handle);
    if (Found != Points.end() && OverlapsXY(Found->second.Bounds, QueryBounds)) OutHandles.push_back(Found->second);
  }
}

void UQD_SpatialPointsWorldSubsystem::QuerySpatialPointWithTags(const FBox& QueryBounds,
                                                                const FGameplayTagContainer& RequiredTags,
                                                                TArray<FQD_SpatialPoint>& OutPoints) const {
  QuerySpatialPoints(QueryBounds, OutPoints);
  // Empty RequiredTags reject nothing, so the result is then that of the plain box query.
  std::erase_if(OutPoints, [&RequiredTags](const FQD_SpatialPoint& Point) { return !Point.Tags.HasAll(RequiredTags); });
}

void UQD_SpatialPointsWorldSubsystem::QuerySpatialPointsInRadius(const FVector& Location, float Radius,
                                                                 TArray<FQD_SpatialPoint>& OutPoints) const {
  OutPoints.clear();
  // No point lies within a negative distance; squaring would turn such a radius positive for the
  // wide boxes of the spill list only.
  if (!(Radius >= 0.f)) return;
  const FVector Reach(Radius, Radius, Radius);
  TArray<int32> Candidates;
  // The cube around the sphere only gathers candidates. With Radius 300 a small box near (290,
  // 290, 0) lies within the cube but about 410 away, so the distance test below drops it.
  QueryCandidates(FBox(Location - Reach, Location + Reach), Candidates);
  OutPoints.reserve(Candidates.size());
  const double RadiusSquared = static_cast<double>(Radius * Radius);
  for (int32 Handle : Candidates) {
    const auto Found = Points.find(Handle);
    if (Found != Points.end() && SquaredDistanceToBox(Location, Found->second.Bounds) <= RadiusSquared) {
      OutPoints.push_back(Found->second);
    }
  }
}

TArray<int32> UQD_SpatialPointsWorldSubsystem::QueryOverlapping(const FBox& Query) const {
  TArray<int32> Candidates;
  QueryCandidates(Query, Candidates);
  TArray<int32> Out;
  for (int32 Handle : Candidates) {
    const auto Found = Points.find(Handle);
    if (Found == Points.end()) continue;
    const FBox& Box = Found->second.Bounds;
    if (OverlapsXY(Box, Query) && Box.Min.Z <= Query.Max.Z && Box.Max.Z >= Query.Min.Z) Out.push_back(Handle);
  }
  // Candidates arrive in the grid's own order; sorting makes the result independent of it.
  std::sort(Out.begin(), Out.end());
  return Out;
}

const FQD_SpatialPoint* UQD_SpatialPointsWorldSubsystem::FindSpatialPoint(int32 Handle) const {
  const auto Found = Points.find(Handle);
  // Points into the map: adding other points leaves the address valid, but removing this one or
  // deinitializing the subsystem ends it.
  return Found == Points.end() ? nullptr : &Found->second;
}
