/*
 * Turns the tile pairs of the first boundary pass into classified surface points tested for
 * standing room, and later groups linked path tiles into islands. Stage 1 sorts filled tiles out
 * of the trace sources and traces from what is left, then from the surroundings of the filled
 * tiles. Stage 2 traces those pairs again with the surface profile, merges similar hits,
 * classifies slopes, tests a capsule on walkable points and searches for a better place where it
 * overlaps. The passes hand maps on to one another, so their order is fixed. A tile's records are
 * parallel arrays in which one index stands for one record throughout.
 */
#include "KestruneGame/AISystem/RuzavSurfaceTracing.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/AISystem/KestruneTraceProfileQueries.h"
#include "KestruneGame/AISystem/RuzavOctreeAnalysis.h"
#include "KestruneGame/Core/KestrunePerformanceFunctionLibrary.h"

namespace RuzavSurfaceAnalysis {
namespace {

// Zero stays zero, so that an unset dimension does not become a 0.05 shape; 34 becomes 34.05.
float Inflated(float Value) { return Value != 0.f ? Value + 0.05f : Value; }

bool HasBlockingHit(const TArray<FHitResult>& Hits) {
  return std::any_of(Hits.begin(), Hits.end(), [](const FHitResult& Hit) { return Hit.bBlockingHit; });
}

}  // namespace

// ---- Stage 1 --------------------------------------------------------------------------------

ERuzavStageResult RunNeighborConnectivitySecondPass(FJob& Job) {
  if (Job.IsGridGone()) return ERuzavStageResult::Abort;
  Job.StartStageTimer("AnalyzeNeighboringTilesConnectivity Second Pass");
  // Without profiles the stage still returns Next with its maps empty, and the later loops then
  // have nothing to visit.
  if (Job.Profiles) {
    const FTraceProfile& Profile = Job.Profiles->NeighborTraceProfile;
    const int32 T = Job.Data.TileSize;
    FTileDataMap Sources;
    // Must come before both traces: it fills Sources and also Job.OverlappingTiles, which the
    // first trace uses as its excluded sources and the second as its targets.
    CollectTraceSources(Job, Sources);
    TraceToSurface(Job.World, Job.InnerNeighborTraceMap, Job.OverlappingTiles, Sources, T, Profile);
    // Here the roles turn round: each filled tile becomes a target, and its face and edge
    // neighbours become the places to trace from.
    FTileDataMap Around;
    Around.reserve(Job.OverlappingTiles.size());
    for (const FKestruneTile& Tile : Job.OverlappingTiles) {
      TArray<FKestruneTile>& From = Around[Tile].TraceFromTiles;
      for (const FKestruneTile& Offset : RuzavGrid::GetFaceAndEdgeNeighborOffsets()) From.push_back(Tile + Offset);
    }
    // Tiles under which the first trace filed a record are not used as sources for the outer
    // trace.
    TSet<FKestruneTile> Inner;
    Inner.reserve(Job.InnerNeighborTraceMap.size());
    for (const auto& [Tile, Data] : Job.InnerNeighborTraceMap) Inner.insert(Tile);
    TraceToSurface(Job.World, Job.OuterNeighborTraceMap, Inner, Around, T, Profile);
  }
  Job.StopStageTimer("AnalyzeNeighboringTilesConnectivity Second Pass");
  return ERuzavStageResult::Next;
}

// Sorts the first pass's records into usable sources and filled tiles. A source recorded as
// overlapping is tested again with the neighbour profile: if confirmed it goes to
// Job.OverlappingTiles, otherwise it falls through and is kept as an ordinary source. Needs
// Job.Profiles to be set, which the caller checks.
void CollectTraceSources(FJob& Job, FTileDataMap& Sources) {
  const FNavGenerationData& Data = Job.Data;
  const FTraceProfile& Profile = Job.Profiles->NeighborTraceProfile;
  // Half a tile as the extent makes the shape span one tile around the query centre.
  const FTraceShapeArgs Shape = RuzavTrace::MakeShapeArgs(Profile, float(Data.TileSize) * 0.5f, -1.f);
  TArray<FOverlapResult> Overlaps;
  for (const auto& [Tile, Records] : Job.NeighborTraceMap) {
    if (!UTileFunctionLibrary::IsTileInsideGridTile(Tile, Job.GridCenter, Data.GridSize, Data.TileSize)) continue;
    for (size_t I = 0; I < Records.ImpactPointTypes.size(); ++I) {
      // Created before the record is judged, so a tile whose records are all dropped keeps an
      // entry with no sources; TraceToSurface then does nothing for it.
      FKestruneTileData& Entry = Sources[Tile];
      const EImpactPointType Type = Records.ImpactPointTypes[I];
      const FKestruneTile& From = Records.TraceFromTiles[I];
      if (Type == EImpactPointType::IsOverlapping || Type == EImpactPointType::IsOverlappingOutsideGrid) {
        Overlaps.clear();
        if (RuzavTrace::OverlapWithTraceProfile(Job.World, Overlaps, GetTileQueryCentre(From, Data.TileSize),
                                                Profile, Shape)) {
          Job.OverlappingTiles.insert(From);
          continue;
        }
      }
      if (Type == EImpactPointType::NoImpactPoint || Type == EImpactPointType::FoundImpactPointOppositeNormal) continue;
      Entry.TraceFromTiles.push_back(From);
    }
  }
}

// Each key of Input is a target and its TraceFromTiles are the starts. The results are filed under
// the tiles that were hit, which need not be the target. A start listed twice for one target is
// traced twice; CombineSimilarImpactPoints can fold the equal hits together later.
void TraceToSurface(const UWorld* World, FTileDataMap& Output, const TSet<FKestruneTile>& Excluded,
                    const FTileDataMap& Input, int32 TileSize, const FTraceProfile& Profile) {
  for (const auto& [Tile, Data] : Input) {
    for (const FKestruneTile& From : Data.TraceFromTiles) {
      if (!Excluded.contains(From)) AddTileToTileTrace(World, Output, From, Tile, TileSize, Profile);
    }
  }
}

// ---- Stage 2 --------------------------------------------------------------------------------

ERuzavStageResult RunSurfaceTracing(FJob& Job) {
  if (Job.IsGridGone()) return ERuzavStageResult::Abort;
  const FNavGenerationData& Data = Job.Data;
  Job.StartStageTimer("TraceToSurfaceFromNeighboringTiles");
  if (Job.Profiles) {
    // Nothing is excluded this time, as stage 1 has already chosen the pairs.
    const TSet<FKestruneTile> None;
    TraceToSurface(Job.World, Job.InnerSurfaceTraceMap, None, Job.InnerNeighborTraceMap, Data.TileSize,
                   Job.Profiles->SurfaceTraceProfile);
    TraceToSurface(Job.World, Job.OuterSurfaceTraceMap, None, Job.OuterNeighborTraceMap, Data.TileSize,
                   Job.Profiles->SurfaceTraceProfile);
  }
  Job.StopStageTimer("TraceToSurfaceFromNeighboringTiles");

  // Done before merging, so that the merge and the capsule queries are not spent on outer tiles
  // that get dropped.
  FilterOuterSurfaceTraces(Job);

  Job.StartStageTimer("SortSurfaceTraceResult");
  UKestrunePerformanceFunctionLibrary::StartTimer("UseCombineSimilarImpactPointsV2", NAME_None);
  if (Job.Profiles) {
    const float D = Job.Profiles->MergeImpactPointsTolerance;
    const float N = Job.Profiles->MergeNormalsTolerance;
    CombineSimilarImpactPoints(Job.InnerMergedMap, Job.InnerSurfaceTraceMap, D, N);
    CombineSimilarImpactPoints(Job.OuterMergedMap, Job.FilteredOuterSurfaceTraceMap, D, N);
  }
  UKestrunePerformanceFunctionLibrary::StopTimer("UseCombineSimilarImpactPointsV2", NAME_None);
  Job.StopStageTimer("SortSurfaceTraceResult");

  Job.StartStageTimer("AnalyzeTileSurface");
  // Classification has to precede the walking passes, since they choose what to do by surface
  // type.
  AnalyzeTileSurface(Job.InnerMergedMap, Data);
  AnalyzeTileSurface(Job.OuterMergedMap, Data);
  Job.StopStageTimer("AnalyzeTileSurface");

  Job.StartStageTimer("EvaluateWalkingImpactPoints_1");
  EvaluateWalkingImpactPoints_1(Job, Job.InnerWalkingMap, Job.InnerMergedMap);
  EvaluateWalkingImpactPoints_1(Job, Job.OuterWalkingMap, Job.OuterMergedMap);
  Job.StopStageTimer("EvaluateWalkingImpactPoints_1");

  Job.StartStageTimer("EvaluateWalkingImpactPoints_2");
  EvaluateWalkingImpactPoints_2(Job, Job.InnerSurfaceMap, Job.InnerWalkingMap);
  EvaluateWalkingImpactPoints_2(Job, Job.OuterSurfaceMap, Job.OuterWalkingMap);
  Job.StopStageTimer("EvaluateWalkingImpactPoints_2");

  Job.StartStageTimer("AnalyzeTileSurface_Second");
  // The second walking pass resets the points it searched for to Unknown; this run gives them a
  // type again, from the normal they have now.
  AnalyzeTileSurface(Job.InnerSurfaceMap, Data);
  AnalyzeTileSurface(Job.OuterSurfaceMap, Data);
  Job.StopStageTimer("AnalyzeTileSurface_Second");

  Job.InnerResumeTile.reset();
  Job.OuterResumeTile.reset();
  // An empty map leaves the resume tile unset, as begin() must not be read then.
  if (!Job.InnerSurfaceMap.empty()) Job.InnerResumeTile = Job.InnerSurfaceMap.begin()->first;
  if (!Job.OuterSurfaceMap.empty()) Job.OuterResumeTile = Job.OuterSurfaceMap.begin()->first;
  return ERuzavStageResult::Next;
}

// True for a tile in the outermost layer of the grid tile and false for one outside it. With a
// grid size of 10 and a grid tile at X = -1, tile X = -10 gives 0 and X = -1 gives 9, both on a
// face, while X = -11 gives -1 and is outside. The 64-bit arithmetic keeps the product of grid
// tile and size from overflowing.
bool IsGridFaceTile(const FKestruneTile& Tile, const FKestruneTile& GridTile, int32 GridSize) {
  const int64 G = GridSize;
  const int64 L[3] = {int64(Tile.X) - int64(GridTile.X) * G, int64(Tile.Y) - int64(GridTile.Y) * G,
                      int64(Tile.Z) - int64(GridTile.Z) * G};
  bool bOnFace = false;
  for (int64 V : L) {
    if (V < 0 || V >= G) return false;
    bOnFace = bOnFace || V == 0 || V == G - 1;
  }
  return bOnFace;
}

// Keeps an outer tile only if it lies outside the grid tile and shares a face or an edge with an
// inner tile of the outermost layer that has surface records. Outer tiles further away could not
// link directly to this grid's surface.
void FilterOuterSurfaceTraces(FJob& Job) {
  const FNavGenerationData& Data = Job.Data;
  TSet<FKestruneTile> FaceTiles;
  for (const auto& [Tile, Records] : Job.InnerSurfaceTraceMap) {
    if (IsGridFaceTile(Tile, Job.GridTile, Data.GridSize)) FaceTiles.insert(Tile);
  }
  for (const auto& [Tile, Records] : Job.OuterSurfaceTraceMap) {
    if (UTileFunctionLibrary::IsTileInsideGridTile(Tile, Job.GridCenter, Data.GridSize, Data.TileSize)) continue;
    for (const FKestruneTile& Offset : RuzavGrid::GetFaceAndEdgeNeighborOffsets()) {
      if (!FaceTiles.contains(Tile + Offset)) continue;
      Job.FilteredOuterSurfaceTraceMap.insert({Tile, Records});
      // One matching neighbour is enough; the records are copied whole.
      break;
    }
  }
}

// Greedy clustering in record order: a hit joins the first cluster whose running mean is near
// enough in place and direction, else it opens a new one. The result therefore depends on the
// order of the records. With a tolerance of 5, points at 0 and 4 along a line give a mean of 2,
// and one at 7 still joins because it is exactly 5 from that mean, though 7 from the first point.
void CombineSimilarImpactPoints(FTileDataMap& Output, const FTileDataMap& Input, float PointTolerance,
                                float NormalTolerance) {
  struct FCluster {
    FVector PointSum;
    FVector NormalSum;
    int32 Count = 0;
    size_t Opening = 0;
  };
  TArray<FCluster> Clusters;
  Clusters.reserve(8);
  const double D2 = double(PointTolerance) * double(PointTolerance);
  for (const auto& [Tile, Records] : Input) {
    Clusters.clear();
    for (size_t I = 0; I < Records.ImpactPointTypes.size(); ++I) {
      if (Records.ImpactPointTypes[I] == EImpactPointType::NoImpactPoint) continue;
      const FVector& Point = Records.ImpactPoints[I];
      const FVector& Normal = Records.ImpactNormals[I];
      bool bAccepted = false;
      for (FCluster& Cluster : Clusters) {
        const FVector Mean = Cluster.PointSum / double(Cluster.Count);
        const FVector MeanNormal = Cluster.NormalSum / double(Cluster.Count);
        // NormalTolerance is a lower bound on a dot product, not an angle. The mean normal is not
        // brought to unit length, so the more a cluster's normals spread, the shorter the mean and
        // the harder it is for another to join.
        if (FVector::DistSquared(Mean, Point) > D2 || float(MeanNormal | Normal) < NormalTolerance) continue;
        Cluster.PointSum += Point;
        Cluster.NormalSum += Normal;
        ++Cluster.Count;
        bAccepted = true;
        break;
      }
      if (!bAccepted) Clusters.push_back({Point, Normal, 1, I});
    }
    // A tile that had no impact gets no entry, and an entry already in Output is left as it was.
    if (Clusters.empty() || Output.contains(Tile)) continue;
    FKestruneTileData Merged;
    for (const FCluster& Cluster : Clusters) {
      const FVector Mean = Cluster.PointSum / double(Cluster.Count);
      const FVector MeanNormal = Cluster.NormalSum / double(Cluster.Count);
      // Tiles, impact type and trace start cannot be averaged, so they come from the record that
      // opened the cluster.
      const size_t O = Cluster.Opening;
      AddTraceRecord(Merged, Records.TraceFromTiles[O], Records.TraceToTiles[O], Records.TraceHitTiles[O], Mean,
                     MeanNormal.SizeSquared() < 1e-8 ? FVector::ZeroVector : MeanNormal / MeanNormal.Size(),
                     Records.ImpactPointTypes[O], ETileSurfaceType::Unknown, Records.TracedFromPoints[O],
                     Records.ImpactPointComplexityType[O]);
    }
    Output.insert({Tile, std::move(Merged)});
  }
}

// Touches Unknown entries alone, so it can run again after some points have been corrected without
// changing the types already given.
void AnalyzeTileSurface(FTileDataMap& Map, const FNavGenerationData& Data) {
  for (auto It = Map.begin(); It != Map.end(); ++It) {
    // The map's iterators give read-only access to the pair; value() is the way to change an entry
    // in place.
    FKestruneTileData& Records = It.value();
    for (size_t I = 0; I < Records.SurfaceTypes.size(); ++I) {
      if (Records.SurfaceTypes[I] != ETileSurfaceType::Unknown) continue;
      Records.SurfaceTypes[I] =
          ClassifySlope(SlopeDegrees(Records.ImpactNormals[I]), Data.MaxWalkableSlopeAngle, Data.MaxHangingAngle);
    }
  }
}

// Tests whether the character fits upright on each walkable point. Climbable points are accepted
// without a query, and the other types are copied unchanged. The outcome goes into the impact and
// complexity types, which the second pass reads to decide where to search.
void EvaluateWalkingImpactPoints_1(FJob& Job, FTileDataMap& Output, const FTileDataMap& Input) {
  if (!Job.Profiles) return;
  const FNavGenerationData& Data = Job.Data;
  const FTraceProfile& Profile = Job.Profiles->CharacterCapsuleOverlapProfile;
  const float Radius = Inflated(Data.CharacterCapsuleRadius);
  const float HalfHeight = Inflated(Data.CharacterCapsuleHalfHeight);
  const FTraceShapeArgs Shape = RuzavTrace::MakeShapeArgs(Profile, Radius, HalfHeight);
  Output.reserve(Output.size() + Input.size());
  TArray<FOverlapResult> Overlaps;
  for (const auto& [Tile, Records] : Input) {
    FKestruneTileData& Out = Output[Tile];
    for (size_t I = 0; I < Records.SurfaceTypes.size(); ++I) {
      CopyTraceRecord(Out, Records, I);
      // Output may already hold records for this tile, so the copy's index can differ from I.
      const size_t J = Out.SurfaceTypes.size() - 1;
      if (Records.SurfaceTypes[I] == ETileSurfaceType::Climbable) {
        Out.ImpactPointTypes[J] = EImpactPointType::FoundImpactPoint;
        Out.ImpactPointComplexityType[J] = EImpactPointComplexityType::NoOverlap;
      } else if (Records.SurfaceTypes[I] == ETileSurfaceType::Walkable) {
        Overlaps.clear();
        // Lifts the capsule one unit clear of the surface, so that the floor itself does not count
        // as an overlap: a half height of 90 becomes 90.05, the centre sits 91.05 above the point
        // and the lower end 1 above it.
        const FVector Centre = Records.ImpactPoints[I] + FVector(0, 0, double(HalfHeight) + 1.0);
        if (RuzavTrace::OverlapWithTraceProfile(Job.World, Overlaps, Centre, Profile, Shape)) {
          Out.ImpactPointTypes[J] = EImpactPointType::IsOverlapping;
          Out.ImpactPointComplexityType[J] = EImpactPointComplexityType::Overlap;
        } else {
          Out.ImpactPointComplexityType[J] = EImpactPointComplexityType::NoOverlap;
        }
        // Keeps the original surface point, as the next pass may replace ImpactPoints with a
        // corrected position.
        Out.TracedFromPoints[J] = Records.ImpactPoints[I];
      }
    }
  }
}

// Repairs walkable points where the capsule overlapped or the trace met an opposite normal, by
// asking FindStandingPosition for a place close by. Other walkable points are marked NoOverlap,
// and points that are not walkable pass through unchanged.
void EvaluateWalkingImpactPoints_2(FJob& Job, FTileDataMap& Output, const FTileDataMap& Input) {
  if (!Job.Profiles) return;
  Output.reserve(Output.size() + Input.size());
  for (const auto& [Tile, Records] : Input) {
    FKestruneTileData& Out = Output[Tile];
    for (size_t I = 0; I < Records.SurfaceTypes.size(); ++I) {
      CopyTraceRecord(Out, Records, I);
      if (Records.SurfaceTypes[I] != ETileSurfaceType::Walkable) continue;
      const size_t J = Out.SurfaceTypes.size() - 1;
      const EImpactPointType Type = Records.ImpactPointTypes[I];
      if (Type == EImpactPointType::FoundImpactPointOppositeNormal || Type == EImpactPointType::IsOverlapping) {
        const FStandingPosition Found = FindStandingPosition(Job, Records.ImpactPoints[I]);
        // Unknown makes the following AnalyzeTileSurface classify the point again. When the search
        // fails the old normal is still there, so the point becomes Walkable once more, and only
        // its impact type tells that it is blocked.
        Out.SurfaceTypes[J] = ETileSurfaceType::Unknown;
        if (Found.bFound) {
          Out.ImpactPoints[J] = Found.Position;
          Out.ImpactNormals[J] = Found.Normal;
          Out.ImpactPointTypes[J] = EImpactPointType::FoundImpactPoint;
          Out.ImpactPointComplexityType[J] = Found.bFirstSweepWalkable ? EImpactPointComplexityType::NoOverlap
                                                                       : EImpactPointComplexityType::CorrectedOverlap;
        } else {
          Out.ImpactPointTypes[J] = EImpactPointType::IsOverlapping;
          Out.ImpactPointComplexityType[J] = EImpactPointComplexityType::Overlap;
        }
      } else {
        Out.ImpactPointComplexityType[J] = EImpactPointComplexityType::NoOverlap;
      }
    }
  }
}

// Sweeps a capsule of half the character's half height down through the point's column, sliding
// sideways away from what it hits until a walkable foot position with free space above turns up or
// the tries run out. The short capsule finds the ground, and BlockedAbove then checks the rest of
// the height. Job.Profiles must be set.
FStandingPosition FindStandingPosition(const FJob& Job, const FVector& P) {
  FStandingPosition Result;
  const FNavGenerationData& Data = Job.Data;
  const FTraceProfile& Profile = Job.Profiles->CharacterCapsuleOverlapProfile;
  const float R = Inflated(Data.CharacterCapsuleRadius);
  // E is half the inflated half height, so the whole character is 4 * E tall: 90 gives E = 45.025
  // and a height of 180.1.
  const float E = Inflated(Data.CharacterCapsuleHalfHeight) * 0.5f;
  const FTraceShapeArgs Shape = RuzavTrace::MakeShapeArgs(Profile, R, E);
  const double MaxSlope = Data.MaxWalkableSlopeAngle;
  const FKestruneTile Home = UTileFunctionLibrary::GetTileByWorld(P, Data.TileSize);
  // The sweep starts with the capsule's lower end 2 * E + 1 above P, which for a half height of 90
  // is 91.05.
  FVector Start = P + FVector(0, 0, 3.0 * E + 1.0);
  // The lower face of the space that rounds into the home tile, half a unit below its geometric one.
  FVector End(P.X, P.Y, double(Home.Z) * Data.TileSize - 0.5);
  // Q is the centre of the short capsule standing on the ground. The sweep begins one unit higher
  // so that the ground does not block it, and touches that do not block are ignored.
  auto BlockedAbove = [&](const FVector& Q) {
    TArray<FHitResult> Hits;
    RuzavTrace::TraceWithTraceProfile(Job.World, Hits, Q + FVector(0, 0, 1), Q + FVector(0, 0, 3.0 * E), Profile,
                                      Shape);
    return HasBlockingHit(Hits);
  };
  // Bounded: the tries come from an asset.
  const int32 Tries = std::clamp(Job.Profiles->CapsuleTries, 0, 64);
  TArray<FHitResult> Hits;
  for (int32 Try = 0; Try < Tries; ++Try) {
    Hits.clear();
    // No hit means no ground in this column, and with nothing to slide away from the search ends.
    if (!RuzavTrace::TraceWithTraceProfile(Job.World, Hits, Start, End, Profile, Shape) || Hits.empty()) break;
    if (Try == 0) {
      Result.bFirstSweepWalkable = true;
      const FHitResult* Highest = nullptr;
      for (const FHitResult& Hit : Hits) {
        // One steep hit rules out the shortcut for the first sweep and leaves the point to the
        // search by earliest hit below.
        if (SlopeDegrees(Hit.ImpactNormal) > MaxSlope) {
          Result.bFirstSweepWalkable = false;
          break;
        }
        // Ground more than a step above the original point is not taken as the place to stand.
        if (Hit.ImpactPoint.Z <= P.Z + Data.MaxStepHeight && (!Highest || Hit.ImpactPoint.Z > Highest->ImpactPoint.Z)) {
          Highest = &Hit;
        }
      }
      if (Result.bFirstSweepWalkable && Highest) {
        const FVector Foot(End.X, End.Y, End.Z + std::abs(Highest->ImpactPoint.Z - End.Z));
        if (!BlockedAbove(Foot + FVector(0, 0, E))) {
          Result.bFound = true;
          Result.Position = Foot;
          Result.Normal = Highest->ImpactNormal;
          return Result;
        }
      }
    }
    // From here only the earliest hit counts, as the first contact on the way down; the list is
    // not assumed to be sorted by time.
    const FHitResult* First = &Hits.front();
    for (const FHitResult& Hit : Hits) {
      if (Hit.Time < First->Time) First = &Hit;
    }
    // Location is the capsule's centre at the contact, so the foot lies E below it.
    const FVector Foot = First->Location - FVector(0, 0, E);
    const FVector Flat(First->ImpactPoint.X - Foot.X, First->ImpactPoint.Y - Foot.Y, 0.0);
    const FVector Dir = Flat.SizeSquared() < 1e-8 ? FVector::ZeroVector : Flat / Flat.Size();
    const FVector Side = Foot + Dir * double(R);
    // How far the contact lies inside the capsule's rim, seen from above: with a radius of 40 and
    // a contact 30 from the axis, the gap is 10. A contact straight below the axis has no
    // direction, and the gap is then practically zero.
    const double Gap = FVector(First->ImpactPoint.X - Side.X, First->ImpactPoint.Y - Side.Y, 0.0).Size();
    // The foot must stay in the home tile because the caller files the result under the tile of
    // the original point.
    if (UTileFunctionLibrary::GetTileByWorld(Foot, Data.TileSize) == Home && !BlockedAbove(First->Location) &&
        SlopeDegrees(First->ImpactNormal) <= MaxSlope) {
      Result.bFound = true;
      Result.Position = Foot;
      Result.Normal = First->ImpactNormal;
      return Result;
    }
    // Moves the column along the horizontal part of the normal by the gap and one unit more, 11 in
    // the example above. The heights of start and end stay the same for each try.
    const double NX = First->Location.X + First->Normal.X * (Gap + 1.0);
    const double NY = First->Location.Y + First->Normal.Y * (Gap + 1.0);
    Start.X = End.X = NX;
    Start.Y = End.Y = NY;
  }
  Result.bFound = false;
  return Result;
}

// ---- Stage 4 passes -------------------------------------------------------------------------

void FloodFillIslands(FPathTileMap& PathTileMap, FBorderTileMap& BorderTileMap,
                      TMap<int32, TArray<FKestruneTile>>& IslandBorderTiles, TMap<int32, FPathTileMap>& IslandTiles) {
  // Numbers the islands from 0 by a depth-first fill, then copies tiles and borders into lists by
  // island. Tiles A-B-C and D-E, linked within each group, give islands 0 and 1. Links are
  // followed in the direction they are stored.
  TArray<FKestruneTile> Tiles;
  Tiles.reserve(PathTileMap.size());
  for (const auto& [Tile, Data] : PathTileMap) Tiles.push_back(Tile);
  std::unordered_set<FKestruneTile, TDefaultHash<FKestruneTile>> Visited;
  Visited.reserve(Tiles.size());
  TArray<FKestruneTile> Stack;
  Stack.reserve(Tiles.size());
  // The stack's members, so that the on-stack test needs no linear search.
  std::unordered_set<FKestruneTile, TDefaultHash<FKestruneTile>> OnStack;
  OnStack.reserve(Tiles.size());
  int32 Island = 0;
  for (const FKestruneTile& Start : Tiles) {
    if (Visited.contains(Start)) continue;
    Stack.push_back(Start);
    OnStack.insert(Start);
    while (!Stack.empty()) {
      const FKestruneTile Tile = Stack.back();
      Stack.pop_back();
      OnStack.erase(Tile);
      Visited.insert(Tile);
      auto Entry = PathTileMap.find(Tile);
      Entry.value().IslandId = Island;
      for (const auto& [Next, Connections] : Entry->second.Connections) {
        // A tile waiting on the stack is not pushed again, so it is visited once however many
        // links lead to it. Links to tiles outside the map are skipped, as there is no entry to
        // number.
        if (Visited.contains(Next) || OnStack.contains(Next) || !PathTileMap.contains(Next)) continue;
        Stack.push_back(Next);
        OnStack.insert(Next);
      }
    }
    ++Island;
  }
  IslandBorderTiles.reserve(size_t(Island));
  IslandTiles.reserve(size_t(Island));
  // A separate pass after the fill, so that the copies in IslandTiles carry their final island id.
  for (const auto& [Tile, Data] : PathTileMap) {
    IslandTiles[Data.IslandId].insert({Tile, Data});
    if (auto Border = BorderTileMap.find(Tile); Border != BorderTileMap.end()) {
      Border.value().IslandId = Data.IslandId;
      IslandBorderTiles[Data.IslandId].push_back(Tile);
    }
  }
  IslandTiles.shrink_to_fit();
}

void DetermineOutsideGridConnections(TMap<FKestruneTile, TArray<int32>>& OutsideGridConnections,
                                     TMap<int32, TArray<FKestruneTile>>& IslandOutsideTiles,
                                     const FPathTileMap& PathTileMap, const FTileDataMap& OuterSurfaceMap,
                                     const FNavGenerationData& Data) {
  // Needs the ids from FloodFillIslands. An outer tile counts once a link with connections leads
  // from it to a tile that is not outer; its island is then listed under the grid tile it lies in,
  // and the tile under its island.
  for (const auto& [Tile, Records] : OuterSurfaceMap) {
    const auto Entry = PathTileMap.find(Tile);
    if (Entry == PathTileMap.end()) continue;
    for (const auto& [Next, Connections] : Entry->second.Connections) {
      if (Connections.empty() || OuterSurfaceMap.contains(Next)) continue;
      const FKestruneTile G = UTileFunctionLibrary::GetGridTileByWorld(
          UTileFunctionLibrary::GetWorldByTile(Tile, Data.TileSize, true), Data.GridSize, Data.TileSize);
      TArray<int32>& Islands = OutsideGridConnections[G];
      const int32 Island = Entry->second.IslandId;
      // Several links of one tile, or several tiles of one island, would repeat the same entry;
      // both lists keep it once.
      if (std::find(Islands.begin(), Islands.end(), Island) == Islands.end()) Islands.push_back(Island);
      TArray<FKestruneTile>& Outside = IslandOutsideTiles[Island];
      if (std::find(Outside.begin(), Outside.end(), Tile) == Outside.end()) Outside.push_back(Tile);
    }
  }
}

}  // namespace RuzavSurfaceAnalysis
