/*
 * Turns the islands and air tiles found by an analysis job into grid tile parts, then hands
 * everything to the worker as shared objects. AssembleGridTileParts fills each part with its path
 * tiles, the air region it reaches, and the border lists keyed by neighbouring grid tile that the
 * later linking of parts looks up. Records are moved rather than copied at several points, so
 * BuildGridTileParts has to run before PublishAnalysisResults, and the job's maps are spent
 * afterwards.
 */
#include "KestruneGame/AISystem/RuzavGridTileParts.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <tuple>

#include "KestruneGame/AISystem/KestruneAIFunctionLibrary.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/AISystem/RuzavOctreeAnalysis.h"

namespace RuzavSurfaceAnalysis {

// Derives the grid tile from the grid's centre, a point well away from the tile's edges, so
// rounding cannot push it into a neighbour.
ERuzavStageResult BuildGridTileParts(FJob& Job) {
  if (Job.IsGridGone()) return ERuzavStageResult::Abort;
  AssembleGridTileParts(Job, UTileFunctionLibrary::GetGridTileByWorld(Job.GridCenter, Job.Data.GridSize,
                                                                      Job.Data.TileSize));
  return ERuzavStageResult::Next;
}

// Builds one part for each island that has an entry in IslandOutsideTiles; other islands are
// skipped and get no part. With no islands at all, a single part is made from the air tiles.
void AssembleGridTileParts(FJob& Job, const FKestruneTile& GridTile) {
  const int32 T = Job.Data.TileSize;
  const int32 G = Job.Data.GridSize;
  Job.Parts.reserve(Job.Parts.size() + Job.IslandOutsideTiles.size());
  // Each island's records move into its part: nothing reads them after this.
  for (auto It = Job.IslandTiles.begin(); It != Job.IslandTiles.end(); ++It) {
    const int32 Island = It->first;
    if (!Job.IslandOutsideTiles.contains(Island)) continue;
    auto Part = std::make_unique<FKestruneGridTilePart>(GridTile, T, Island);
    if (!It->second.empty()) {
      Part->PathTileMap = std::move(It.value());
      // A moved-from map is valid but its content is unspecified; clearing makes it certainly
      // empty.
      It.value().clear();
      const FPathTileMap& Tiles = Part->PathTileMap;
      int32 SX = 0, SY = 0, SZ = 0;
      for (const auto& [Tile, Entry] : Tiles) {
        // 32-bit sums, as the representative tile is defined.
        SX = int32(uint32(SX) + uint32(Tile.X));
        SY = int32(uint32(SY) + uint32(Tile.Y));
        SZ = int32(uint32(SZ) + uint32(Tile.Z));
      }
      const int32 N = int32(Tiles.size());
      // The average position, with division cutting towards zero: X values 1, 2 and 4 give 7 / 3 =
      // 2. It need not be a tile of the part. N cannot be zero, as empty islands skip this block.
      Part->RepresentativeTile = {SX / N, SY / N, SZ / N};
    }
    CollectOpenAreaTiles(*Part);
    std::optional<FKestruneOctreeTile> LastLinked;
    for (const auto& [Tile, Entry] : Part->PathTileMap) {
      for (const FKestruneOctreeTile& Air : Entry.ConnectedAirTiles) {
        // Many surface tiles can connect to the same air tile; its record is copied once.
        if (Part->LinkedAirTileMap.contains(Air)) continue;
        const auto Found = Job.AirTileMap.find(Air);
        if (Found == Job.AirTileMap.end()) continue;
        LastLinked = Air;
        std::lock_guard Guard(Part->Lock);
        Part->LinkedAirTileMap.insert({Air, Found->second});
      }
    }
    if (LastLinked) {
      // The flood starts from the last linked air tile alone, so AirTileMap holds the region
      // connected to that one. A part without linked air gets no air tiles and no border air
      // tiles, and LinkAirParts then finds nothing to link.
      AddConnectedAirTiles(*Part, *LastLinked, Job.AirTileMap);
      CollectBorderAirTiles(*Part, G);
    }
    if (const auto Border = Job.IslandBorderTiles.find(Island); Border != Job.IslandBorderTiles.end()) {
      for (const FKestruneTile& Tile : Border->second) {
        const auto Record = Job.BorderTileMap.find(Tile);
        if (Record != Job.BorderTileMap.end()) Part->BorderTileMap[Tile] = Record->second;
      }
    }
    constexpr ETileDirection Faces[] = {ETileDirection::Forward, ETileDirection::Backward, ETileDirection::Left,
                                        ETileDirection::Right,   ETileDirection::Up,       ETileDirection::Down};
    for (const ETileDirection Face : Faces) {
      TArray<FKestruneTile> OnFace = CollectFaceTilesInDirection(Face, GridTile, Part->BorderTileMap, G);
      // The key is the grid tile across that face, which is what GetConnectingTiles searches for.
      // Faces without tiles get no entry.
      if (!OnFace.empty()) Part->BorderFaceTiles[GridTile + RuzavGrid::GetDirectionOffset(Face)] = std::move(OnFace);
    }
    Job.Parts.push_back(std::move(Part));
  }
  // The loop above empties the inner maps but keeps their entries, so this holds only when the
  // analysis found no island. The flood begins at whichever air tile the map yields first.
  if (Job.IslandTiles.empty() && !Job.AirTileMap.empty()) {
    auto Part = std::make_unique<FKestruneGridTilePart>(GridTile, T, FKestruneGridTilePart::AirPartIslandId);
    AddConnectedAirTiles(*Part, Job.AirTileMap.begin()->first, Job.AirTileMap);
    CollectBorderAirTiles(*Part, G);
    Job.Parts.push_back(std::move(Part));
  }
}

void CollectOpenAreaTiles(FKestruneGridTilePart& Part) {
  for (const auto& [Tile, Entry] : Part.PathTileMap) {
    if (UKestruneAIFunctionLibrary::IsConsideredOpenArea(Entry.NumberOfDirections)) Part.OpenAreaTiles.push_back(Tile);
  }
}

void AddConnectedAirTiles(FKestruneGridTilePart& Part, const FKestruneOctreeTile& Start, const FAirTileMap& AirTiles) {
  if (Part.AirTileMap.size() < 100) Part.AirTileMap.reserve(100);
  // Tiles are marked when queued, not when taken out, so connections that run in circles cannot
  // queue one twice.
  TSet<FKestruneOctreeTile> Visited{Start};
  std::deque<FKestruneOctreeTile> Queue{Start};
  while (!Queue.empty()) {
    const FKestruneOctreeTile Tile = Queue.front();
    Queue.pop_front();
    const auto Found = AirTiles.find(Tile);
    // A connection may name a tile without a record; it is left out and the walk does not pass
    // through it.
    if (Found == AirTiles.end()) continue;
    Part.AirTileMap[Tile] = Found->second;
    for (const auto& [Next, Connections] : Found->second.AirConnections) {
      if (Visited.insert(Next).second) Queue.push_back(Next);
    }
  }
  // Gives back the spare capacity left by the reserve and by growth.
  Part.AirTileMap.shrink_to_fit();
}

// An air tile is on the boundary when one of its faces lies in a face plane of the grid tile. With
// GridSize 16 and TileSize 100, grid tile 0 spans 0 to 1600; an air tile of Size 4 centred at X
// 200 has its low face at 0 and is kept.
void CollectBorderAirTiles(FKestruneGridTilePart& Part, int32 GridSize) {
  const double E = double(GridSize) * Part.TileSize;
  const FVector C = UTileFunctionLibrary::GetWorldByGridTile(Part.GridTile, GridSize, Part.TileSize, true);
  const double Gh = double(float(E * 0.5));
  for (const auto& [Air, Data] : Part.AirTileMap) {
    const FVector P = GetOctreeTileCentre(Air);
    const double A = double(float(double(Air.TileSize) * Air.Size * 0.5));
    bool bTouches = false;
    for (int32 Axis = 0; Axis < 3 && !bTouches; ++Axis) {
      const double Pc = P[Axis];
      const double Cc = C[Axis];
      // The sums are rounded to float first, and the tolerance is so small that the planes must
      // practically coincide.
      bTouches = std::abs(double(float(Pc - A)) - (Cc - Gh)) <= 1e-8 || std::abs(double(float(Pc + A)) - (Cc + Gh)) <= 1e-8;
    }
    if (!bTouches) continue;
    {
      std::lock_guard Guard(Part.Lock);
      // Creates an empty entry, which LinkAirParts later fills with the touching tiles of the
      // neighbour.
      Part.AirOverlaps[Air];
    }
    for (const FKestruneTile& Neighbour : GetNeighborGridTilesOfAirTile(Air, GridSize)) {
      TArray<FKestruneOctreeTile>& List = Part.BorderAirTiles[Neighbour];
      if (std::find(List.begin(), List.end(), Air) == List.end()) List.push_back(Air);
    }
  }
}

// Steps one tile in all 26 directions from the corner cells and keeps the grid tiles that differ
// from the air tile's own. Corner cells suffice because they are the outermost ones on each axis.
// With GridSize 16, an air tile of Size 1 at tile X 15 reaches X 16 and so lists grid tile X 1. A
// tile in the grid's corner can yield up to seven neighbours.
TArray<FKestruneTile> GetNeighborGridTilesOfAirTile(const FKestruneOctreeTile& AirTile, int32 GridSize) {
  static constexpr int8 Steps[26][3] = {
      {1, 0, 0},   {-1, 0, 0},  {0, 1, 0},   {0, -1, 0},  {0, 0, 1},   {0, 0, -1},  {1, 1, 0},
      {1, -1, 0},  {-1, 1, 0},  {-1, -1, 0}, {1, 0, 1},   {1, 0, -1},  {-1, 0, 1},  {-1, 0, -1},
      {0, 1, 1},   {0, 1, -1},  {0, -1, 1},  {0, -1, -1}, {1, 1, 1},   {1, 1, -1},  {1, -1, 1},
      {1, -1, -1}, {-1, 1, 1},  {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}};
  const int32 S = AirTile.TileSize;
  const FKestruneTile Own = UTileFunctionLibrary::GetGridTileByWorld(GetOctreeTileCentre(AirTile), GridSize, S);
  TArray<FKestruneTile> Out;
  for (const FVector& P : GetCornerTileCentres(AirTile)) {
    for (const auto& D : Steps) {
      const FKestruneTile N = UTileFunctionLibrary::GetGridTileByWorld(
          P + FVector(double(D[0]) * S, double(D[1]) * S, double(D[2]) * S), GridSize, S);
      if (!(N == Own) && std::find(Out.begin(), Out.end(), N) == Out.end()) Out.push_back(N);
    }
  }
  return Out;
}

// Returns the centres of the single tiles in the air tile's corners. With TileSize 100 and Size 4
// the offset C is 200 - 50 = 150, so a centre at 200 gives 50 and 350. The trip through
// GetTileByWorld snaps them to exact tile centres, and duplicates are dropped.
TArray<FVector> GetCornerTileCentres(const FKestruneOctreeTile& AirTile) {
  const FVector Centre = GetOctreeTileCentre(AirTile);
  if (AirTile.Size == 1) return {Centre};
  const int32 S = AirTile.TileSize;
  const float E = float(S) * float(AirTile.Size);
  const double C = double(E * 0.5f - float(S) * 0.5f);
  TArray<FVector> Out;
  for (int32 X = -1; X <= 1; X += 2) {
    for (int32 Y = -1; Y <= 1; Y += 2) {
      for (int32 Z = -1; Z <= 1; Z += 2) {
        const FVector P = UTileFunctionLibrary::GetWorldByTile(
            UTileFunctionLibrary::GetTileByWorld(Centre + FVector(X * C, Y * C, Z * C), S), S, true);
        if (std::find(Out.begin(), Out.end(), P) == Out.end()) Out.push_back(P);
      }
    }
  }
  return Out;
}

// Works with positions local to the grid tile, in 64 bits so that the products cannot overflow.
// With G 16, grid tile X -1 and tile X -1, the local X is -1 + 16 = 15, the Forward layer.
TArray<FKestruneTile> CollectFaceTilesInDirection(ETileDirection Direction, const FKestruneTile& GridTile,
                                                  const FBorderTileMap& Candidates, int32 GridSize) {
  const int64 G = GridSize;
  int32 Axis = -1;
  int64 Layer = 0;
  switch (Direction) {
    case ETileDirection::Forward: Axis = 0; Layer = G - 1; break;
    case ETileDirection::Backward: Axis = 0; Layer = 0; break;
    case ETileDirection::Left: Axis = 1; Layer = 0; break;
    case ETileDirection::Right: Axis = 1; Layer = G - 1; break;
    case ETileDirection::Up: Axis = 2; Layer = G - 1; break;
    case ETileDirection::Down: Axis = 2; Layer = 0; break;
    // Edge and corner directions have no face.
    default: return {};
  }
  TArray<FKestruneTile> Out;
  for (const auto& [Tile, Record] : Candidates) {
    const int64 L[3] = {int64(Tile.X) - int64(GridTile.X) * G, int64(Tile.Y) - int64(GridTile.Y) * G,
                        int64(Tile.Z) - int64(GridTile.Z) * G};
    if (L[0] < 0 || L[0] >= G || L[1] < 0 || L[1] >= G || L[2] < 0 || L[2] >= G || L[Axis] != Layer) continue;
    Out.push_back(Tile);
  }
  // The face's own enumeration order: X outermost, then Y, then Z.
  std::sort(Out.begin(), Out.end(), [](const FKestruneTile& A, const FKestruneTile& B) {
    return std::tie(A.X, A.Y, A.Z) < std::tie(B.X, B.Y, B.Z);
  });
  return Out;
}

// Needs the parts to be complete, since they are moved into shared objects here and the job's list
// is cleared.
ERuzavStageResult PublishAnalysisResults(FJob& Job) {
  FRuzavSurfaceAnalyzerWorker& W = Job.Worker;
  TArray<std::shared_ptr<FKestruneGridTilePart>> Published;
  Published.reserve(Job.Parts.size());
  // One block for the part and its count; the self reference points at the shared part. The
  // job's records move out: publishing is its last step.
  for (const std::unique_ptr<FKestruneGridTilePart>& Part : Job.Parts) {
    Published.push_back(std::make_shared<FKestruneGridTilePart>(std::move(*Part)));
  }
  Job.Parts.clear();
  W.GridTileParts = std::move(Published);
  // Without surface tiles the worker's path and border maps are left as they were, whereas the air
  // map is published even when empty.
  if (!Job.PathTileMap.empty()) {
    W.PathTileMap = std::make_shared<const FPathTileMap>(std::move(Job.PathTileMap));
    W.BorderTileMap = std::make_shared<const FBorderTileMap>(std::move(Job.BorderTileMap));
  }
  auto Air = std::make_shared<const FAirTileMap>(std::move(Job.AirTileMap));
  // The air map is built before the lock is taken, so the lock covers just one pointer assignment.
  std::lock_guard Guard(W.Lock);
  W.AirTileMap = std::move(Air);
  return ERuzavStageResult::Next;
}

}  // namespace RuzavSurfaceAnalysis
