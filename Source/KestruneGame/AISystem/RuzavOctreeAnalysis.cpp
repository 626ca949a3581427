/*
 * Splits a grid tile into ever smaller cubes wherever collision is found, and turns the result
 * into air tiles with their connections and into trace records around occupied tiles.
 * RunOctreeAnalysis drives the order: the levels are built first, the free nodes then become air
 * tiles, the occupied tiles of the deepest level are traced from their free face neighbours, and
 * the air tiles are linked last. The steps hand over through the job: its octree levels, the
 * worker's air tile list, which is touched under the worker's lock, and the neighbour trace map.
 * Whether that map is empty decides if a surface stage follows or the parts are published here.
 */
#include "KestruneGame/AISystem/RuzavOctreeAnalysis.h"

#include <algorithm>
#include <cmath>

#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/AISystem/KestruneTraceProfileQueries.h"
#include "KestruneGame/AISystem/RuzavGridTileParts.h"

namespace RuzavSurfaceAnalysis {

// The unshifted centre, used for the touch test and distances between air tiles. Scene queries
// take GetOctreeTileQueryCentre instead, so the two results differ by half a unit on each axis.
FVector GetOctreeTileCentre(const FKestruneOctreeTile& Tile) {
  return UTileFunctionLibrary::GetWorldByTile(Tile.Tile, Tile.TileSize * Tile.Size, true);
}

FVector GetTileQueryCentre(const FKestruneTile& Tile, int32 Edge) {
  // Shifted after widening: the single-precision centre cannot hold half a unit far out.
  return UTileFunctionLibrary::GetWorldByTile(Tile, Edge, true) - FVector(0.5);
}

FVector GetOctreeTileQueryCentre(const FKestruneOctreeTile& Tile) {
  return GetTileQueryCentre(Tile.Tile, Tile.TileSize * Tile.Size);
}

// Returns Next when there are trace records for a later stage, Finished when the job is done here,
// and Abort when the grid is gone or no deepest level is found.
ERuzavStageResult RunOctreeAnalysis(FJob& Job) {
  if (Job.IsGridGone()) return ERuzavStageResult::Abort;
  Job.StartStageTimer("AnalyzeOverlappingOctreeGrid");
  const FKestruneTile RootTile =
      UTileFunctionLibrary::GetGridTileByWorld(Job.GridCenter, Job.Data.GridSize, Job.Data.TileSize);
  AnalyzeOverlappingOctreeGrid(Job, Job.OctreeLevels, RootTile);
  // Levels are keyed from -1 without gaps, so the deepest key is the count minus two: keys -1, 0,
  // 1 and 2 make four levels, and 4 - 2 = 2.
  const auto Deepest = Job.OctreeLevels.find(int32(Job.OctreeLevels.size()) - 2);
  Job.StopStageTimer("AnalyzeOverlappingOctreeGrid");
  if (Deepest == Job.OctreeLevels.end()) return ERuzavStageResult::Abort;

  Job.StartStageTimer("IdentifyFlyingNavigableOctreeNodes");
  {
    TArray<FKestruneOctreeTile> AirTiles;
    IdentifyFlyingNavigableOctreeNodes(AirTiles, Job.OctreeLevels);
    // The nodes are collected into a local list first, so the lock is held only for the append.
    // Tiles already in the worker's list stay there.
    std::lock_guard Guard(Job.Worker.Lock);
    Job.Worker.AirOctreeTiles.insert(Job.Worker.AirOctreeTiles.end(), AirTiles.begin(), AirTiles.end());
  }
  Job.StopStageTimer("IdentifyFlyingNavigableOctreeNodes");
  if (Deepest->second.empty()) return ERuzavStageResult::Finished;

  Job.StartStageTimer("AnalyzeNeighboringTilesConnectivity");
  AnalyzeNeighboringTilesConnectivity(Job, Deepest->second);
  Job.StopStageTimer("AnalyzeNeighboringTilesConnectivity");

  {
    TArray<FKestruneOctreeTile> AirTiles;
    {
      // Copied under the lock so that the slower linking can run on the copy without holding it.
      std::lock_guard Guard(Job.Worker.Lock);
      AirTiles = Job.Worker.AirOctreeTiles;
    }
    BuildAirTileConnections(Job.AirTileMap, AirTiles);
  }
  // A trace that met nothing still files a record, so one occupied tile with a free neighbour
  // inside the grid is normally enough to go on to the next stage.
  if (!Job.NeighborTraceMap.empty()) return ERuzavStageResult::Next;
  // Nothing but air: the parts and the publication happen here.
  BuildGridTileParts(Job);
  PublishAnalysisResults(Job);
  return ERuzavStageResult::Finished;
}

// Builds the levels breadth first. Depth -1 holds the whole grid tile as one node, and each later
// level holds only the children of nodes that overlapped something, so free space stays in large
// cubes while occupied space is refined.
void AnalyzeOverlappingOctreeGrid(FJob& Job, FOctreeLevels& Levels, const FKestruneTile& RootTile) {
  const FNavGenerationData& Data = Job.Data;
  const int32 T = Data.TileSize;
  Levels.clear();
  FKestruneOctreeGrid Root;
  Root.OctreeTile = {RootTile, T, Data.GridSize};
  Root.Depth = -1;
  Levels[-1] = {Root};
  for (int32 D = 0;; ++D) {
    const auto Parent = Levels.find(D - 1);
    if (Parent == Levels.end()) break;
    TArray<FKestruneOctreeGrid> Level;
    TSet<FKestruneOctreeTile> Seen;
    // At most eight children per parent, so the hint never outgrows the parent level.
    const size_t Hint = std::min<size_t>(size_t(1) << std::min(3 * D, 30), Parent->second.size() * 8);
    // With D = 2 and five parents the hint is min(64, 40) = 40. Capping 3 * D at 30 keeps the
    // shift and the reservation bounded for deep trees.
    Level.reserve(Hint);
    Seen.reserve(Hint);
    for (const FKestruneOctreeGrid& Node : Parent->second) {
      // The root is never queried and keeps zero overlaps, so it needs its own condition to be
      // divided at all.
      if (Node.Overlaps > 0 || D - 1 == -1) SubdivideOctreeGrid(Level, Seen, D, Node, Data);
    }
    // An empty level is not stored. This keeps the keys contiguous, which the lookup of the
    // deepest level relies on.
    if (Level.empty()) break;
    // Without profiles the counts stay 0, so the nodes of depth 0 read as free and the next round
    // finds nothing to divide.
    if (Job.Profiles) {
      const FTraceProfile& Profile = Job.Profiles->OctreeOverlapProfile;
      TArray<FOverlapResult> Overlaps;
      for (FKestruneOctreeGrid& Node : Level) {
        Overlaps.clear();
        const float Edge = float(T) * float(Node.OctreeTile.Size);
        // The shape reaches slightly past the cube by TileQueryReach, so that geometry lying on
        // its faces is counted too.
        RuzavTrace::OverlapWithTraceProfile(Job.World, Overlaps, GetOctreeTileQueryCentre(Node.OctreeTile), Profile,
                                            RuzavTrace::MakeShapeArgs(Profile, Edge * 0.5f + TileQueryReach));
        Node.Overlaps = int32(std::min<size_t>(Overlaps.size(), 0x7fffffff));
      }
    }
    Levels[D] = std::move(Level);
    // Stops once the nodes just stored are a single tile wide. With GridSize 8 the depths 0, 1 and
    // 2 have edges of 4, 2 and 1 tiles, and at depth 2 the test 1 > 1 fails.
    if (!(std::ldexp(1.f, -(D + 1)) * float(Data.GridSize) > 1.f)) break;
  }
}

// Adds up to eight children of one parent. Each child is found by stepping from the parent's
// centre to the child's centre and converting that position back to a cell of the child's size.
void SubdivideOctreeGrid(TArray<FKestruneOctreeGrid>& Level, TSet<FKestruneOctreeTile>& Seen, int32 Depth,
                         const FKestruneOctreeGrid& Parent, const FNavGenerationData& Data) {
  const float G = float(Data.GridSize);
  const int32 T = Data.TileSize;
  // Edges in tiles of the parent (Sp) and the child (Sc), cut to whole numbers and kept within 1
  // to 100. For GridSize 8 at Depth 1 they are 4 and 2.
  const int32 Sp = int32(std::clamp(std::ldexp(1.f, -Depth) * G, 1.f, 100.f));
  const int32 Sc = int32(std::clamp(std::ldexp(1.f, -(Depth + 1)) * G, 1.f, 100.f));
  const FVector ParentCentre = UTileFunctionLibrary::GetWorldByGridTile(Parent.OctreeTile.Tile, Sp, T, true);
  // A quarter of the parent's edge in world units, the distance per axis between the two centres.
  // GridSize 8, TileSize 100 and Depth 1 give 800 * 0.5 * 0.25 = 100, for a parent 400 wide.
  const float U = G * float(T) * std::ldexp(1.f, -Depth) * 0.25f;
  for (int32 SX = -1; SX <= 1; SX += 2) {
    for (int32 SY = -1; SY <= 1; SY += 2) {
      for (int32 SZ = -1; SZ <= 1; SZ += 2) {
        const FVector Centre = ParentCentre + FVector(double(SX) * U, double(SY) * U, double(SZ) * U);
        FKestruneOctreeGrid Child;
        Child.OctreeTile = {UTileFunctionLibrary::GetGridTileByWorld(Centre, Sc, T), T, Sc};
        Child.Depth = Depth;
        // Once the child edge is cut or held at one tile, several centres can land in the same
        // cell. The set, shared by the whole level, keeps such a cell from being queried and
        // listed twice.
        if (Seen.insert(Child.OctreeTile).second) Level.push_back(Child);
      }
    }
  }
}

// Appends the nodes without overlaps from the divided levels. A free node has no children, so its
// space is not listed again at a finer depth.
void IdentifyFlyingNavigableOctreeNodes(TArray<FKestruneOctreeTile>& AirTiles, const FOctreeLevels& Levels) {
  const size_t N = Levels.size() + 1;
  AirTiles.reserve(AirTiles.size() + N * N * N);
  const size_t Before = AirTiles.size();
  std::optional<FKestruneOctreeTile> Root;
  for (const auto& [Depth, Level] : Levels) {
    if (Depth == -1) {
      // With nothing stored below depth 0, the root becomes the fallback and the walk ends. Eight
      // free children, for example, leave depth 1 empty, and the grid tile can then be one air
      // tile instead of eight.
      if (Levels.size() <= 2) {
        if (!Level.empty()) Root = Level.front().OctreeTile;
        break;
      }
      continue;
    }
    for (const FKestruneOctreeGrid& Node : Level) {
      if (Node.Overlaps == 0) AirTiles.push_back(Node.OctreeTile);
    }
  }
  if (AirTiles.size() == Before && Root) AirTiles.push_back(*Root);
}

namespace {
// Widened to 64 bits so that the products of coordinate and edge in Candidates do not overflow 32
// bits.
int64 AxisOf(const FKestruneTile& Tile, int32 Axis) { return Axis == 0 ? Tile.X : Axis == 1 ? Tile.Y : Tile.Z; }
}  // namespace

// Groups the tiles by world edge length, since cell coordinates are comparable only between cubes
// of the same edge. Each group gets a dense box of cells whose heads start chains through Next.
// The stored numbers are positions in the given list, so they are meaningful only for that list.
FOctreeTileIndex::FOctreeTileIndex(const TArray<FKestruneOctreeTile>& Tiles) {
  Places.resize(Tiles.size());
  Next.assign(Tiles.size(), -1);
  for (size_t I = 0; I < Tiles.size(); ++I) {
    Places[I] = Tiles[I].Tile;
    const int64 Edge = int64(Tiles[I].TileSize) * Tiles[I].Size;
    auto Group = std::find_if(Groups.begin(), Groups.end(), [Edge](const FGroup& G) { return G.Edge == Edge; });
    if (Group == Groups.end()) {
      Groups.emplace_back();
      Group = Groups.end() - 1;
      Group->Edge = Edge;
    }
    Group->Members.push_back(I);
  }
  // A box of cells per edge when the tiles lie close together (those of one grid tile always do).
  constexpr int64 MaxCells = 1 << 18;
  for (FGroup& Group : Groups) {
    int64 Max[3];
    for (int32 A = 0; A < 3; ++A) {
      Group.Min[A] = Max[A] = AxisOf(Places[Group.Members.front()], A);
      for (const size_t I : Group.Members) {
        Group.Min[A] = std::min(Group.Min[A], AxisOf(Places[I], A));
        Max[A] = std::max(Max[A], AxisOf(Places[I], A));
      }
      Group.Dim[A] = Max[A] - Group.Min[A] + 1;
    }
    // A box of more than 262144 cells, the volume of 64 x 64 x 64, gets no heads. The empty Head
    // tells Candidates to scan the group's members instead.
    if (Group.Dim[0] * Group.Dim[1] * Group.Dim[2] > MaxCells) continue;
    Group.Head.assign(size_t(Group.Dim[0] * Group.Dim[1] * Group.Dim[2]), -1);
    // Chained backwards, so that each chain runs in list order.
    for (size_t K = Group.Members.size(); K-- > 0;) {
      // If members 3 and 7 share a cell, 7 is entered first with Next -1, then 3 with Next 7, and
      // the chain reads 3, 7.
      const size_t I = Group.Members[K];
      int32& H = Group.Head[size_t(((Places[I].X - Group.Min[0]) * Group.Dim[1] + (Places[I].Y - Group.Min[1])) *
                                       Group.Dim[2] +
                                   (Places[I].Z - Group.Min[2]))];
      Next[I] = H;
      H = int32(I);
    }
  }
}

// Fills Out with the list positions of cubes that may touch the given one, including the cube
// itself if it is listed. The result can hold cubes that do not touch, so the caller must still
// test them.
void FOctreeTileIndex::Candidates(const FKestruneTile& Tile, int64 Edge, TArray<size_t>& Out) const {
  Out.clear();
  if (Edge <= 0) return;
  for (const FGroup& Group : Groups) {
    if (Group.Edge <= 0) continue;
    // The cubes of this edge whose span meets [Tile * Edge, (Tile + 1) * Edge] on every axis.
    int64 Lo[3], Hi[3];
    bool bEmpty = false;
    for (int32 A = 0; A < 3; ++A) {
      const int64 C = AxisOf(Tile, A);
      // The extra -1 brings in the cube that ends exactly where the span starts. Tile 1 with Edge
      // 400 spans 400 to 800; against cubes of 200 the range is 1 to 4, where cube 1 ends at 400
      // and cube 4 starts at 800. Clipping to the box keeps the later cell index in range.
      Lo[A] = std::max<int64>(RuzavGrid::FloorDiv(C * Edge, Group.Edge) - 1, Group.Min[A]);
      Hi[A] = std::min<int64>(RuzavGrid::FloorDiv((C + 1) * Edge, Group.Edge), Group.Min[A] + Group.Dim[A] - 1);
      bEmpty = bEmpty || Lo[A] > Hi[A];
    }
    if (bEmpty) continue;
    if (Group.Head.empty()) {
      for (const size_t I : Group.Members) {
        const FKestruneTile& P = Places[I];
        if (P.X >= Lo[0] && P.X <= Hi[0] && P.Y >= Lo[1] && P.Y <= Hi[1] && P.Z >= Lo[2] && P.Z <= Hi[2]) Out.push_back(I);
      }
      continue;
    }
    for (int64 X = Lo[0]; X <= Hi[0]; ++X) {
      for (int64 Y = Lo[1]; Y <= Hi[1]; ++Y) {
        const size_t Row = size_t(((X - Group.Min[0]) * Group.Dim[1] + (Y - Group.Min[1])) * Group.Dim[2]);
        for (int64 Z = Lo[2]; Z <= Hi[2]; ++Z) {
          for (int32 I = Group.Head[Row + size_t(Z - Group.Min[2])]; I >= 0; I = Next[size_t(I)]) Out.push_back(size_t(I));
        }
      }
    }
  }
  // Matches were gathered group by group, so sorting restores the list order across different edge
  // lengths.
  std::sort(Out.begin(), Out.end());
}

// Gives each air tile an entry, even one without neighbours. A touching pair is met once from
// either side, so both entries receive a connection with their own centre as FromPoint.
void BuildAirTileConnections(FAirTileMap& AirTileMap, const TArray<FKestruneOctreeTile>& AirTiles) {
  const size_t N = AirTiles.size();
  TArray<FVector> Centres(N);
  TArray<double> Edges(N);
  for (size_t I = 0; I < N; ++I) {
    Centres[I] = GetOctreeTileCentre(AirTiles[I]);
    Edges[I] = double(AirTiles[I].TileSize) * double(AirTiles[I].Size);
  }
  // Only tiles near each other can touch; they are tested in list order, as a pass over the
  // whole list would.
  const FOctreeTileIndex Index(AirTiles);
  TArray<size_t> Near;
  AirTileMap.reserve(AirTileMap.size() + N);
  for (size_t P = 0; P < N; ++P) {
    FKestruneAirTileData& Entry = AirTileMap[AirTiles[P]];
    Entry.OctreeTile = AirTiles[P];
    Index.Candidates(AirTiles[P].Tile, int64(AirTiles[P].TileSize) * AirTiles[P].Size, Near);
    for (const size_t Q : Near) {
      if (AirTiles[Q] == AirTiles[P]) continue;
      // Two cubes touch when their centres are no further apart than half the sum of their edges
      // on all three axes. Edges 400 and 200 give 300, and since exactly 300 still passes, contact
      // at a face, edge or corner counts.
      const double Half = double(float((Edges[P] + Edges[Q]) * 0.5));
      const FVector D = Centres[P] - Centres[Q];
      if (std::abs(D.X) > Half || std::abs(D.Y) > Half || std::abs(D.Z) > Half) continue;
      FKestruneAirConnection Connection;
      Connection.FromPoint = Centres[P];
      Connection.ConnectingPoint = Centres[Q];
      Connection.ConnectionDistance = float(D.Size());
      Connection.PathConnection = EPathConnectionType::Air;
      Entry.AirConnections[AirTiles[Q]].push_back(Connection);
    }
  }
}

// Traces from free face neighbours into occupied tiles to find the surfaces between them. Without
// profiles it returns with the trace map untouched.
void AnalyzeNeighboringTilesConnectivity(FJob& Job, const TArray<FKestruneOctreeGrid>& DeepestLevel) {
  if (!Job.Profiles) return;
  const FNavGenerationData& Data = Job.Data;
  const int32 T = Data.TileSize;
  TSet<FKestruneTile> Occupied;
  for (const FKestruneOctreeGrid& Node : DeepestLevel) {
    // The cell can serve as a plain tile coordinate: a deepest node with overlaps exists only when
    // division stopped at the one-tile size, as otherwise it would have been divided further.
    if (Node.Overlaps > 0) Occupied.insert(Node.OctreeTile.Tile);
  }
  const FTraceProfile& Overlap = Job.Profiles->OctreeOverlapProfile;
  const FTraceProfile& Trace = Job.Profiles->NeighborTraceProfile;
  TArray<FOverlapResult> Overlaps;
  for (const FKestruneTile& Tile : Occupied) {
    for (const FKestruneTile& Offset : RuzavGrid::GetFaceOffsets()) {
      const FKestruneTile Neighbour = Tile + Offset;
      // Two occupied tiles have no free side to trace from, so nothing is recorded between them.
      if (Occupied.contains(Neighbour)) continue;
      if (UTileFunctionLibrary::IsTileInsideGridTile(Neighbour, Job.GridCenter, Data.GridSize, T)) {
        AddTileToTileTrace(Job.World, Job.NeighborTraceMap, Neighbour, Tile, T, Trace);
        continue;
      }
      // The octree covers only this grid tile, so a neighbour beyond its border is missing from
      // Occupied whether free or not. It needs its own overlap query before a trace may start
      // there.
      const FVector Centre = GetTileQueryCentre(Neighbour, T);
      Overlaps.clear();
      if (RuzavTrace::OverlapWithTraceProfile(Job.World, Overlaps, Centre, Overlap,
                                              RuzavTrace::MakeShapeArgs(Overlap, float(T) * 0.5f))) {
        // Filed under the occupied tile: nothing was traced.
        AddTraceRecord(Job.NeighborTraceMap[Tile], Neighbour, Tile, Neighbour, FVector::ZeroVector,
                       FVector::ZeroVector, EImpactPointType::IsOverlappingOutsideGrid, ETileSurfaceType::Unknown,
                       Centre, EImpactPointComplexityType::NoData);
      } else {
        AddTileToTileTrace(Job.World, Job.NeighborTraceMap, Neighbour, Tile, T, Trace);
      }
    }
  }
}

// Appends one record across nine parallel lists. Equal indices belong together, so a value must be
// pushed to each list on every call.
void AddTraceRecord(FKestruneTileData& Data, const FKestruneTile& From, const FKestruneTile& To,
                    const FKestruneTile& Hit, const FVector& ImpactPoint, const FVector& ImpactNormal,
                    EImpactPointType Type, ETileSurfaceType SurfaceType, const FVector& TracedFrom,
                    EImpactPointComplexityType Complexity) {
  // A tile holds a few records: one allocation per list instead of one per doubling.
  if (Data.TraceFromTiles.empty()) {
    constexpr size_t Few = 4;
    Data.TraceFromTiles.reserve(Few);
    Data.TraceToTiles.reserve(Few);
    Data.TraceHitTiles.reserve(Few);
    Data.ImpactPoints.reserve(Few);
    Data.ImpactNormals.reserve(Few);
    Data.ImpactPointTypes.reserve(Few);
    Data.SurfaceTypes.reserve(Few);
    Data.TracedFromPoints.reserve(Few);
    Data.ImpactPointComplexityType.reserve(Few);
  }
  Data.TraceFromTiles.push_back(From);
  Data.TraceToTiles.push_back(To);
  Data.TraceHitTiles.push_back(Hit);
  Data.ImpactPoints.push_back(ImpactPoint);
  Data.ImpactNormals.push_back(ImpactNormal);
  Data.ImpactPointTypes.push_back(Type);
  Data.SurfaceTypes.push_back(SurfaceType);
  Data.TracedFromPoints.push_back(TracedFrom);
  Data.ImpactPointComplexityType.push_back(Complexity);
}

void CopyTraceRecord(FKestruneTileData& Data, const FKestruneTileData& S, size_t I) {
  AddTraceRecord(Data, S.TraceFromTiles[I], S.TraceToTiles[I], S.TraceHitTiles[I], S.ImpactPoints[I],
                 S.ImpactNormals[I], S.ImpactPointTypes[I], S.SurfaceTypes[I], S.TracedFromPoints[I],
                 S.ImpactPointComplexityType[I]);
}

FKestruneTileData TraceTileToTile(const UWorld* World, const FKestruneTile& From, const FKestruneTile& To,
                                  int32 TileSize, const FTraceProfile& Profile) {
  FKestruneTileData Records;
  const FVector A = GetTileQueryCentre(From, TileSize);
  FVector B = GetTileQueryCentre(To, TileSize);
  // A tile traced onto itself would have no direction. Lowering the target by one unit makes the
  // trace run straight down.
  if (From == To) B.Z -= 1.0;
  const FVector D = SafeNormal(B - A);
  const float Half = float(TileSize) * 0.5f;
  // Past the far face by the reach: a surface lying on To's lower face is To's and must be met.
  const FVector E = B + D * double(Half + TileQueryReach);
  TArray<FHitResult> Hits;
  if (RuzavTrace::TraceWithTraceProfile(World, Hits, A, E, Profile, RuzavTrace::MakeShapeArgs(Profile, Half))) {
    for (const FHitResult& Hit : Hits) {
      const FKestruneTile H = UTileFunctionLibrary::GetTileByWorld(Hit.ImpactPoint, TileSize);
      EImpactPointType Type = EImpactPointType::FoundImpactPoint;
      // The hit is judged by the tile containing the impact point, then by its normal against the
      // trace direction. For a trace going down, a floor normal of (0, 0, 1) gives -1 and is
      // accepted, while a vertical wall gives 0 and counts as opposite.
      if (!(H == To)) {
        Type = EImpactPointType::FoundImpactPointWrongTile;
      } else if (float(Hit.Normal | D) >= 0.f) {
        Type = EImpactPointType::FoundImpactPointOppositeNormal;
      }
      AddTraceRecord(Records, From, To, H, Hit.ImpactPoint, Hit.Normal, Type, ETileSurfaceType::Unknown, A,
                     EImpactPointComplexityType::NoData);
    }
  } else {
    // A miss is also a record, with To as the hit tile and zero vectors for point and normal, so
    // readers must check the type before using those.
    AddTraceRecord(Records, From, To, To, FVector::ZeroVector, FVector::ZeroVector, EImpactPointType::NoImpactPoint,
                   ETileSurfaceType::Unknown, A, EImpactPointComplexityType::NoData);
  }
  return Records;
}

// Files each record under the tile it hit, not the tile aimed at, so one trace can add to several
// map entries. A miss ends up under To.
void AddTileToTileTrace(const UWorld* World, FTileDataMap& Map, const FKestruneTile& From, const FKestruneTile& To,
                        int32 TileSize, const FTraceProfile& Profile) {
  const FKestruneTileData Records = TraceTileToTile(World, From, To, TileSize, Profile);
  for (size_t I = 0; I < Records.ImpactPoints.size(); ++I) {
    AddTraceRecord(Map[Records.TraceHitTiles[I]], Records.TraceFromTiles[I], Records.TraceToTiles[I],
                   Records.TraceHitTiles[I], Records.ImpactPoints[I], Records.ImpactNormals[I],
                   Records.ImpactPointTypes[I], ETileSurfaceType::Unknown, Records.TracedFromPoints[I],
                   EImpactPointComplexityType::NoData);
  }
}

}  // namespace RuzavSurfaceAnalysis
