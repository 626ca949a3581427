/*
 * Turns the surface points found for one grid tile into a graph of path tiles with costs.
 * RunTileConnections drives it: walkable connections come first, spread over slices, and the last
 * slice adds the climbable ones, the joins across the grid tile's faces, the costs and the air
 * links. The steps share Job.PathTileMap and build on one another, so their order matters: a
 * walkable connection is refused once the source tile has any connection to that destination, and
 * the costs need the finished connections. An insertion may move the map's entries, so references
 * to them are fetched again rather than kept.
 */
#include "KestruneGame/AISystem/RuzavTileConnections.h"

#include <algorithm>
#include <cmath>

#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/AISystem/KestruneTraceProfileQueries.h"
#include "KestruneGame/AISystem/RuzavConnectionTests.h"
#include "KestruneGame/AISystem/RuzavOctreeAnalysis.h"
#include "KestruneGame/AISystem/RuzavSurfaceTracing.h"
#include "KestruneGame/Core/KestrunePerformanceFunctionLibrary.h"
#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"

namespace RuzavSurfaceAnalysis {
namespace {

// Adds a small margin to a capsule size, so 34 becomes 34.05, while a size of exactly 0 stays 0
// and keeps its meaning of no extent.
float Inflated(float Value) { return Value != 0.f ? Value + 0.05f : Value; }

bool IsUsable(ETileSurfaceType Type) { return Type == ETileSurfaceType::Walkable || Type == ETileSurfaceType::Climbable; }

// Hands over the address of the worker's run flag, not its value, so a test can see the flag
// change while it runs. The context must therefore not outlive the Job.
RuzavConnectionTests::FContext TestContext(const FJob& Job) {
  return {Job.World, &Job.Worker.bKeepRunning};
}

// Builds a one-way connection. ConnectionCost stays at 999 until ComputeTileCosts overwrites it
// with the destination's cost.
FKestrunePathConnection MakeConnection(const FVector& From, const FVector& To, const FVector& Normal,
                                       EPathConnectionType Type) {
  FKestrunePathConnection Connection;
  Connection.FromPoint = From;
  Connection.ConnectingPoint = To;
  Connection.ConnectionNormal = Normal;
  const double Distance = (To - From).Size();
  Connection.ConnectionDistance = float(Distance);
  // Two points at the same place give a zero direction instead of a division by zero.
  Connection.NormalizedDirection = Distance > 0.0 ? (To - From) / Distance : FVector::ZeroVector;
  Connection.ConnectionCost = 999.f;
  Connection.PathConnection = Type;
  return Connection;
}

FVector NormalisedOrZero(const FVector& V, double Threshold) {
  return V.SizeSquared() < Threshold ? FVector::ZeroVector : V / V.Size();
}

// Finds or creates the entry of a tile. A TileSize of -1 with no connections marks one that was
// just created, and only then are its tile and size filled in, so existing entries keep their
// data. The reference holds until the next insertion into PathTileMap.
FKestrunePathTileData& EntryOf(FJob& Job, const FKestruneTile& Tile) {
  FKestrunePathTileData& Entry = Job.PathTileMap[Tile];
  if (Entry.TileSize == -1 && Entry.Connections.empty()) {
    Entry.Tile = Tile;
    Entry.TileSize = Job.Data.TileSize;
  }
  return Entry;
}

// Climbable connection both ways between a climbable point of one tile and a usable point of
// another, when the climb trace passes.
bool PassesClimbTrace(const FJob& Job, const FKestruneTileData& From, size_t I, const FKestruneTileData& To,
                      size_t J) {
  const FTraceProfile& Profile = Job.Profiles->NeighborTraceProfile;
  TArray<FHitResult> Hits;
  // Just the verdict is used and Hits is dropped. The capsule goes in at its plain size here,
  // whereas the walkable tests use the inflated one.
  return RuzavConnectionTests::TestClimbTrace(
      TestContext(Job), Hits, From.ImpactPoints[I], To.ImpactPoints[J], From.ImpactNormals[I], To.ImpactNormals[J],
      To.SurfaceTypes[J], Job.Data.CharacterCapsuleHalfHeight, Profile,
      RuzavTrace::MakeShapeArgs(Profile, Job.Data.CharacterCapsuleRadius));
}

// Declared early because FindAndConnectNeighbors calls it before its definition; both unnamed
// namespace blocks in this source are the same namespace. RB belongs to the destination and RA to
// the source.
void ConnectWalkableFrom(FJob& Job, FKestrunePathTileData& Entry, const FKestruneTile& Destination,
                         const FKestruneTileData& RB, const FKestruneTileData& RA);

}  // namespace

// Runs one slice of the stage. Again asks for another slice while either walkable pass still has a
// resume tile; a finished pass has none and returns at once, so later slices fall through to the
// next step. The steps after the two passes are not sliced and run together in the final call.
ERuzavStageResult RunTileConnections(FJob& Job) {
  if (Job.IsGridGone()) return ERuzavStageResult::Abort;
  // One tile per slice would never move past the tile a slice resumes on.
  const int32 Budget = std::max(2, Job.StepsPerSlice);
  FindAndConnectNeighbors(Job, Job.InnerSurfaceMap, Job.InnerResumeTile, Budget, false);
  if (Job.InnerResumeTile) return ERuzavStageResult::Again;
  FindAndConnectNeighbors(Job, Job.OuterSurfaceMap, Job.OuterResumeTile, Budget, true);
  if (Job.OuterResumeTile) return ERuzavStageResult::Again;
  ConnectClimbableNeighbors(Job, Job.InnerSurfaceMap);
  ConnectClimbableNeighbors(Job, Job.OuterSurfaceMap);
  FindAndConnectBorderTiles(Job);
  // Costs depend on how many directions a tile connects in, so this has to follow every step that
  // adds connections.
  ComputeTileCosts(Job.PathTileMap, UKestruneNavigationDeveloperSettings::Get()->NavCostConfig);
  LinkAirTiles(Job.PathTileMap, Job.AirTileMap, Job.Data.TileSize);
  return ERuzavStageResult::Next;
}

// Handles up to Budget tiles, starting with ResumeTile, and connects each to its neighbours within
// the same SurfaceMap. Connections are one-way: the reverse is made when the neighbour has its own
// turn. SurfaceMap must not change between slices, since the walk picks up its iteration order
// from the resume tile.
void FindAndConnectNeighbors(FJob& Job, const FTileDataMap& SurfaceMap, std::optional<FKestruneTile>& ResumeTile,
                             int32 Budget, bool bBorder) {
  if (!Job.Profiles || !ResumeTile) return;
  UKestrunePerformanceFunctionLibrary::StartTimer("FindAndConnectNeighbors", NAME_None);
  auto It = SurfaceMap.find(*ResumeTile);
  // Makes room for the tiles of this map up front, so that the insertions below seldom force the
  // map to grow.
  Job.PathTileMap.reserve(Job.PathTileMap.size() + SurfaceMap.size());
  for (int32 Handled = 0; Handled < Budget && It != SurfaceMap.end(); ++Handled, ++It) {
    const FKestruneTile& Tile = It->first;
    const FKestruneTileData& Record = It->second;
    // Records the tile in hand, not the next one. With a budget of 2 and tiles A, B, C, the first
    // slice does A and B, the second does B again and then C, and reaching the end clears the
    // mark.
    ResumeTile = Tile;
    FKestrunePathTileData Fresh;
    Fresh.Tile = Tile;
    Fresh.TileSize = Job.Data.TileSize;
    Fresh.IsBorderTile = bBorder;
    for (size_t I = 0; I < Record.ImpactPoints.size(); ++I) {
      // The entry's three point arrays stay parallel to each other, but their indices differ from
      // the record's as soon as a point is skipped. Points of type FoundImpactPointWrongTile are
      // left out here although ConnectWalkableFrom may still start a connection at one.
      if (Record.ImpactPointTypes[I] != EImpactPointType::FoundImpactPoint || !IsUsable(Record.SurfaceTypes[I])) {
        continue;
      }
      Fresh.ImpactPointLocations.push_back(Record.ImpactPoints[I]);
      Fresh.ImpactPointNormals.push_back(Record.ImpactNormals[I]);
      Fresh.SurfaceTypes.push_back(Record.SurfaceTypes[I]);
    }
    FKestrunePathTileData& Entry = Job.PathTileMap[Tile];
    // Replaces whatever an earlier slice left, so the tile that is handled twice does not collect
    // its points and connections twice.
    Entry = std::move(Fresh);
    for (const FKestruneTile& Offset : RuzavGrid::GetNeighborOffsets()) {
      const auto Neighbour = SurfaceMap.find(Tile + Offset);
      if (Neighbour != SurfaceMap.end()) ConnectWalkableFrom(Job, Entry, Neighbour->first, Neighbour->second, Record);
    }
  }
  if (It == SurfaceMap.end()) ResumeTile.reset();
  UKestrunePerformanceFunctionLibrary::StopTimer("FindAndConnectNeighbors", NAME_None);
}

namespace {

// The connections from Entry's tile to Destination's; nothing here adds tiles to the map, so the
// entry stays where it is.
void ConnectWalkableFrom(FJob& Job, FKestrunePathTileData& Entry, const FKestruneTile& Destination,
                         const FKestruneTileData& RB, const FKestruneTileData& RA) {
  // Keeps a pair from being connected twice. It also means that climbable connections have to be
  // added after the walkable ones, or they would block them here.
  if (Entry.Connections.contains(Destination)) return;
  const FNavGenerationData& Data = Job.Data;
  auto Candidates = [](const FKestruneTileData& R, TArray<size_t>& Out) {
    Out.clear();
    for (size_t I = 0; I < R.SurfaceTypes.size(); ++I) {
      const EImpactPointType Type = R.ImpactPointTypes[I];
      if (R.SurfaceTypes[I] == ETileSurfaceType::Walkable &&
          (Type == EImpactPointType::FoundImpactPoint || Type == EImpactPointType::FoundImpactPointWrongTile)) {
        Out.push_back(I);
      }
    }
    return !Out.empty();
  };
  // Kept per thread: this runs for every pair of neighbouring surface tiles.
  thread_local TArray<size_t> FromPoints, ToPoints;
  // Both lists must hold a point. They are cleared on each use, so nothing carries over from the
  // pair handled before.
  if (!Candidates(RA, FromPoints) || !Candidates(RB, ToPoints)) return;
  const FTraceProfile& Profile = Job.Profiles->GridConnectionProfile;
  const float Radius = Inflated(Data.CharacterCapsuleRadius);
  const float HalfHeight = Inflated(Data.CharacterCapsuleHalfHeight);
  const RuzavConnectionTests::FContext Context = TestContext(Job);
  TArray<FKestrunePathConnection> Made;
  for (const size_t I : FromPoints) {
    const FVector& PA = RA.ImpactPoints[I];
    TArray<size_t> Accepted;
    for (const size_t J : ToPoints) {
      const FVector& PB = RB.ImpactPoints[J];
      // Positive when the destination is lower. With a MaxStepHeight of 50 and PA at height 120, a
      // PB at 60 is skipped, one at 100 may take the shortcut below, and one at 140 needs a query.
      const double DZ = PA.Z - PB.Z;
      if (std::abs(DZ) > Data.MaxStepHeight) continue;
      // A clean walkable point just below needs no query.
      if (RB.ImpactPointComplexityType[J] == EImpactPointComplexityType::NoOverlap && DZ > 0.0 &&
          DZ <= Data.MaxStepHeight && SlopeDegrees(RB.ImpactNormals[J]) <= Data.MaxWalkableSlopeAngle) {
        Accepted.push_back(J);
        continue;
      }
      // A value settles the pair either way, so a false result is final and skips the physics
      // queries. An empty optional means the terrain gave no answer and the traces have to decide.
      const std::optional<bool> Walk = RuzavConnectionTests::WalkOverTerrain(
          Job.Terrain, PA, PB, Data.MaxWalkableSlopeAngle, Data.MaxStepHeight, Radius, HalfHeight);
      if (Walk) {
        RuzavTerrain::CountWalk(true);
        if (*Walk) Accepted.push_back(J);
        continue;
      }
      if (Job.Terrain.IsValid()) RuzavTerrain::CountWalk(false);
      // The move simulation runs only when the step test has failed.
      if (RuzavConnectionTests::TestWalkableStep(Context, PA, PB, Profile, Data.MaxWalkableSlopeAngle,
                                                 Data.MaxStepHeight, Radius, HalfHeight) ||
          RuzavConnectionTests::TraceMoveSimulation(Context, PA, PB, Profile,
                                                    Job.Profiles->DistanceToTargetThreshold,
                                                    Data.MaxWalkableSlopeAngle, Data.MaxStepHeight, Radius,
                                                    HalfHeight, -1, Data.TraceMoveSimulationAsync)) {
        Accepted.push_back(J);
      }
    }
    // Each source point is joined to each of its accepted destination points, so 2 source points
    // and 3 destination points can yield up to 6 connections.
    for (const size_t J : Accepted) {
      const FVector Mean = (RA.ImpactNormals[I] + RB.ImpactNormals[J]) * 0.5;
      // Nearly opposite normals leave a mean too short to divide by, and it is then stored as it
      // is, unlike in NormalisedOrZero, which returns zero.
      const FVector Normal = Mean.SizeSquared() <= 1e-8 ? Mean : Mean / Mean.Size();
      Made.push_back(MakeConnection(PA, RB.ImpactPoints[J], Normal, EPathConnectionType::Walkable));
    }
  }
  // Returning before the lookup below matters: it would create an empty list, and the mere key
  // would then count as a connection in CountConnectionDirections and in the checks for an
  // existing connection.
  if (Made.empty()) return;
  TArray<FKestrunePathConnection>& List = Entry.Connections[Destination];
  List.insert(List.end(), Made.begin(), Made.end());
}

}  // namespace

// Connects two tiles in one direction only, looking up the source entry itself. The destination's
// record comes before the source's. The source gets an entry even if no connection results.
void ConnectWalkableTiles(FJob& Job, const FKestruneTile& Source, const FKestruneTile& Destination,
                          const FKestruneTileData& RB, const FKestruneTileData& RA) {
  if (!Job.Profiles) return;
  ConnectWalkableFrom(Job, EntryOf(Job, Source), Destination, RB, RA);
}

// For each tile with a climbable point, picks the closest pair of a climbable point here and a
// usable point in each neighbour, and connects the tiles if that pair passes the climb trace.
void ConnectClimbableNeighbors(FJob& Job, const FTileDataMap& SurfaceMap) {
  if (!Job.Profiles) return;
  for (const auto& [Tile, Record] : SurfaceMap) {
    if (std::none_of(Record.SurfaceTypes.begin(), Record.SurfaceTypes.end(),
                     [](ETileSurfaceType T) { return T == ETileSurfaceType::Climbable; })) {
      continue;
    }
    for (const FKestruneTile& Offset : RuzavGrid::GetNeighborOffsets()) {
      const FKestruneTile Other = Tile + Offset;
      const auto Neighbour = SurfaceMap.find(Other);
      if (Neighbour == SurfaceMap.end()) continue;
      const FKestruneTileData& To = Neighbour->second;
      std::optional<std::pair<size_t, size_t>> Best;
      double BestDistance = 0.0;
      for (size_t I = 0; I < Record.SurfaceTypes.size(); ++I) {
        if (Record.SurfaceTypes[I] != ETileSurfaceType::Climbable) continue;
        for (size_t J = 0; J < To.SurfaceTypes.size(); ++J) {
          if (!IsUsable(To.SurfaceTypes[J])) continue;
          const double D = FVector::DistSquared(Record.ImpactPoints[I], To.ImpactPoints[J]);
          // Squared distances are enough for comparing. On a tie the earlier pair stays.
          if (!Best || D < BestDistance) {
            Best = {I, J};
            BestDistance = D;
          }
        }
      }
      // Only the closest pair is traced; if it fails, no other pair of these two tiles is tried
      // from this side.
      if (!Best || !PassesClimbTrace(Job, Record, Best->first, To, Best->second)) continue;
      const auto [I, J] = *Best;
      const FVector Normal = NormalisedOrZero(Record.ImpactNormals[I] + To.ImpactNormals[J], 1e-8);
      EntryOf(Job, Tile).Connections[Other].push_back(
          MakeConnection(Record.ImpactPoints[I], To.ImpactPoints[J], Normal, EPathConnectionType::Climbable));
      EntryOf(Job, Tile).IsClimbable = true;
      // A walkable point gets its way back here. When the other end is climbable, its tile has its
      // own turn in the outer loop and looks for a pair in the opposite direction.
      if (To.SurfaceTypes[J] == ETileSurfaceType::Walkable) {
        FKestrunePathTileData& Back = EntryOf(Job, Other);
        Back.Connections[Tile].push_back(
            MakeConnection(To.ImpactPoints[J], Record.ImpactPoints[I], Normal, EPathConnectionType::Climbable));
        Back.IsClimbable = true;
      }
    }
  }
}

// Joins outer surface tiles to the path tiles along this grid tile's faces, and records in
// BorderTileMap which outer tiles each inner one reaches.
void FindAndConnectBorderTiles(FJob& Job) {
  if (!Job.Profiles) return;
  UKestrunePerformanceFunctionLibrary::StartTimer("FindAndConnectBorderTiles", NAME_None);
  const FNavGenerationData& Data = Job.Data;
  TSet<FKestruneTile> Border;
  // The face tiles are gathered first because the loop below may insert into PathTileMap, which
  // must not happen while iterating over it.
  for (const auto& [Tile, Entry] : Job.PathTileMap) {
    if (IsGridFaceTile(Tile, Job.GridTile, Data.GridSize)) Border.insert(Tile);
  }
  for (const auto& [Outer, RH] : Job.OuterSurfaceMap) {
    const FKestruneTile G = UTileFunctionLibrary::GetGridTileByTile(Outer, Data.GridSize, Data.TileSize);
    const FKestruneTile D = G - Job.GridTile;
    // Keeps tiles of the directly adjoining grid tiles, diagonals included. For grid tile (2,0,0),
    // a tile in (3,1,0) gives (1,1,0) and stays, while one in (4,0,0) gives (2,0,0) and is
    // skipped, as is one in (2,0,0) itself.
    if (D == FKestruneTile() || std::abs(D.X) > 1 || std::abs(D.Y) > 1 || std::abs(D.Z) > 1) continue;
    TArray<FKestruneTile> Inner;
    for (const FKestruneTile& Offset : RuzavGrid::GetNeighborOffsets()) {
      const FKestruneTile P = Outer + Offset;
      if (Border.contains(P) && Job.PathTileMap.contains(P)) Inner.push_back(P);
    }
    if (Inner.empty()) continue;
    EntryOf(Job, Outer);
    for (const FKestruneTile& P : Inner) {
      EntryOf(Job, P);
      const auto RP = Job.InnerSurfaceMap.find(P);
      if (RP == Job.InnerSurfaceMap.end()) continue;
      // Walkable connections are tried in both directions, each with its own tests, since a drop
      // may pass where the climb back up does not.
      ConnectWalkableTiles(Job, Outer, P, RP->second, RH);
      ConnectWalkableTiles(Job, P, Outer, RH, RP->second);
      if (EntryOf(Job, P).Connections.contains(Outer)) {
        Job.BorderTileMap[P].ConnectedOuterBorderTiles.push_back(Outer);
      }
      bool bClimbed = false;
      // Unlike ConnectClimbableNeighbors, this tries each climbable outer point against each
      // usable inner point, and a single passed trace yields connections both ways.
      for (size_t I = 0; I < RH.SurfaceTypes.size(); ++I) {
        if (RH.SurfaceTypes[I] != ETileSurfaceType::Climbable) continue;
        for (size_t J = 0; J < RP->second.SurfaceTypes.size(); ++J) {
          if (!IsUsable(RP->second.SurfaceTypes[J]) || !PassesClimbTrace(Job, RH, I, RP->second, J)) continue;
          const FVector Normal = NormalisedOrZero(RH.ImpactNormals[I] + RP->second.ImpactNormals[J], 1e-8);
          EntryOf(Job, Outer).Connections[P].push_back(MakeConnection(
              RH.ImpactPoints[I], RP->second.ImpactPoints[J], Normal, EPathConnectionType::Climbable));
          EntryOf(Job, P).Connections[Outer].push_back(MakeConnection(
              RP->second.ImpactPoints[J], RH.ImpactPoints[I], Normal, EPathConnectionType::Climbable));
          bClimbed = true;
        }
      }
      if (bClimbed && EntryOf(Job, P).Connections.contains(Outer)) {
        Job.BorderTileMap[P].ConnectedOuterBorderTiles.push_back(Outer);
      }
    }
  }
  UKestrunePerformanceFunctionLibrary::StopTimer("FindAndConnectBorderTiles", NAME_None);
}

// Returns the most frequent surface type, or Walkable when there are no points. A tie goes to the
// type met first: Climbable, Walkable, Walkable, Climbable gives Climbable, as 2 is not greater
// than 2.
ETileSurfaceType GetDominantSurfaceType(const FKestrunePathTileData& Entry) {
  if (Entry.SurfaceTypes.empty()) return ETileSurfaceType::Walkable;
  ETileSurfaceType Best = Entry.SurfaceTypes.front();
  size_t BestCount = 0;
  for (const ETileSurfaceType Type : Entry.SurfaceTypes) {
    const size_t Count = size_t(std::count(Entry.SurfaceTypes.begin(), Entry.SurfaceTypes.end(), Type));
    if (Count > BestCount) {
      Best = Type;
      BestCount = Count;
    }
  }
  return Best;
}

int32 CountConnectionDirections(const FKestrunePathTileData& Entry) {
  bool Seen[3][3] = {};
  int32 Count = 0;
  for (const auto& [Key, Connections] : Entry.Connections) {
    const FKestruneTile D =
        RuzavGrid::GetDirectionOffset(UTileFunctionLibrary::GetTileDirection(Key - Entry.Tile));
    // Height is ignored: offsets (1,0,0) and (1,0,1) share Seen[2][1] and count once, and a purely
    // vertical offset does not count at all.
    if (D.X == 0 && D.Y == 0) continue;
    bool& Flag = Seen[D.X + 1][D.Y + 1];
    if (!Flag) ++Count;
    Flag = true;
  }
  return Count;
}

// Adds up the surface, border, climbing and direction costs. A direction count absent from the
// table costs 30: with a base of 10, a border cost of 5 and no climbing, the total is then 45.
float GetTileCost(const FKestrunePathTileData& Entry, const FNavCostConfig& Costs) {
  const ETileSurfaceType Surface = GetDominantSurfaceType(Entry);
  const auto Base = Costs.SurfaceBaseCosts.find(Surface);
  float Cost = Base != Costs.SurfaceBaseCosts.end() ? Base->second : Costs.DefaultSurfaceCost;
  if (Entry.IsBorderTile) Cost += Costs.BorderTileCost;
  if (Entry.IsClimbable) Cost += Costs.ClimbableTileCost;
  const auto Direction = Costs.DirectionCosts.find(CountConnectionDirections(Entry));
  return Cost + (Direction != Costs.DirectionCosts.end() ? Direction->second : 30.f);
}

// Works in two passes because a connection takes the cost of its destination, which may come later
// in the map. Tiles without connections keep the cost they had.
void ComputeTileCosts(FPathTileMap& PathTileMap, const FNavCostConfig& Costs) {
  for (auto It = PathTileMap.begin(); It != PathTileMap.end(); ++It) {
    if (It->second.Connections.empty()) continue;
    const float Cost = GetTileCost(It->second, Costs);
    It.value().CostToEnter = Cost;
    It.value().NeighborCost = Cost;
  }
  for (auto It = PathTileMap.begin(); It != PathTileMap.end(); ++It) {
    FKestrunePathTileData& Entry = It.value();
    for (auto C = Entry.Connections.begin(); C != Entry.Connections.end(); ++C) {
      const auto Destination = PathTileMap.find(C->first);
      // Connections to tiles outside the map keep the 999 from MakeConnection.
      if (Destination == PathTileMap.end()) continue;
      for (FKestrunePathConnection& Connection : C.value()) Connection.ConnectionCost = Destination->second.CostToEnter;
    }
  }
}

// Links surface tiles and air tiles that touch or overlap, in both directions. Air and Centres run
// parallel, so an index from the candidate search fits both.
void LinkAirTiles(FPathTileMap& PathTileMap, FAirTileMap& AirTileMap, int32 TileSize) {
  TArray<FKestruneOctreeTile> Air;
  TArray<FVector> Centres;
  Air.reserve(AirTileMap.size());
  for (const auto& [Tile, Data] : AirTileMap) {
    Air.push_back(Tile);
    Centres.push_back(GetOctreeTileCentre(Tile));
  }
  // Only air tiles near a tile can touch it; they are taken in map order, as a pass over the
  // whole map would.
  const FOctreeTileIndex Index(Air);
  TArray<size_t> Near;
  for (auto It = PathTileMap.begin(); It != PathTileMap.end(); ++It) {
    const FKestruneTile& Tile = It->first;
    const FVector Centre = UTileFunctionLibrary::GetWorldByTile(Tile, TileSize, true);
    Index.Candidates(Tile, TileSize, Near);
    for (const size_t I : Near) {
      const FKestruneOctreeTile& A = Air[I];
      // An air tile with the same coordinates and size is the surface tile itself, not a
      // neighbour.
      if (A.Tile == Tile && A.TileSize == TileSize && A.Size == 1) continue;
      // Half the sum of both edge lengths is the centre distance at which the boxes just touch.
      // Sizes of 100 and 2 x 100 give 150, and a distance of exactly 150 still counts.
      const double Half = (double(TileSize) + double(A.TileSize) * A.Size) * 0.5;
      const FVector D = Centres[I] - Centre;
      if (std::abs(D.X) > Half || std::abs(D.Y) > Half || std::abs(D.Z) > Half) continue;
      // Air tiles centred below the surface tile are left out; those level with it stay.
      if (Centres[I].Z < Centre.Z) continue;
      It.value().ConnectedAirTiles.insert(A);
      AirTileMap[A].OverlappingSurfaceTiles.insert(Tile);
    }
  }
}

}  // namespace RuzavSurfaceAnalysis
