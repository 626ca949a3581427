/*
 * Joins the parts of a freshly analysed grid tile to the parts around it, then gives them world
 * islands and flow fields. RunGridTask drives the other functions in a fixed order: old links and
 * island memberships go first, the new parts are registered, links are written in both directions,
 * islands are derived from those links, costs are spread through the air tiles, and the world maps
 * are copied last. The shared world maps rely on Data->Lock, which RunGridTask takes, while tile
 * and link edits inside a part use that part's own Lock.
 */
#include "KestruneGame/AISystem/RuzavGridTask.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>

#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/AISystem/RuzavOctreeAnalysis.h"
#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"
#include "KestruneGame/Core/KestrunePerformanceFunctionLibrary.h"

namespace RuzavGridTask {
namespace {

using RuzavSurfaceAnalysis::GetOctreeTileCentre;
using RuzavSurfaceAnalysis::SafeNormal;

// A linear search that keeps insertion order, so the cost of adding grows with the list; a value
// already present changes nothing.
template <typename T>
void AddUnique(TArray<T>& List, const T& Value) {
  if (std::find(List.begin(), List.end(), Value) == List.end()) List.push_back(Value);
}

void AddTouched(FPartList& Touched, const std::shared_ptr<FKestruneGridTilePart>& Part) { AddUnique(Touched, Part); }

bool IsUsable(const std::shared_ptr<FKestruneGridTilePart>& Part) { return Part && !Part->bInvalidated; }

// Tests a cube with its faces included. With TileSize 100 and Size 4, Half is 200, so a point
// exactly 200 below the centre still counts as inside; the downward walks below therefore take one
// more step when they land on the bottom face.
bool Inside(const FKestruneOctreeTile& Air, const FVector& Centre, const FVector& P) {
  const double Half = double(Air.TileSize) * Air.Size * 0.5;
  return std::abs(P.X - Centre.X) <= Half && std::abs(P.Y - Centre.Y) <= Half && std::abs(P.Z - Centre.Z) <= Half;
}

// One complete flow record, written in a single go by StoreFlowEntry. It is filled by position in
// braces, so the field order must match those initialisers.
struct FFlowEntry {
  FVector Direction;
  FVector Target;
  std::optional<FKestruneTile> TargetTile;
  FKestruneOctreeTile Next;
  float Cost = 0.f;
};

// Copies the record into the part's AirTileMap while holding its lock. An air tile without an
// entry there is ignored and never inserted, which matters because LinkedAirTileMap can name air
// tiles that AirTileMap lacks.
void StoreFlowEntry(FKestruneGridTilePart& Part, const FKestruneOctreeTile& Air, const FFlowEntry& Entry) {
  std::lock_guard Guard(Part.Lock);
  auto It = Part.AirTileMap.find(Air);
  if (It == Part.AirTileMap.end()) return;
  FKestruneAirTileData& Data = It.value();
  Data.FlowDirection = Entry.Direction;
  Data.FlowTargetLocation = Entry.Target;
  Data.FlowTargetTile = Entry.TargetTile;
  Data.FlowNextTile = Entry.Next;
  Data.FlowCost = Entry.Cost;
}

// Finds where the flow of a part ends. Linked air tiles with a surface tile straight below their
// centre become seeds of cost 0 and fill the queue. When there are none, every air tile gets a
// direct entry of cost 1 instead, and the queue stays empty, so the caller's walk does nothing for
// that part.
void SeedFlowField(std::deque<FKestruneOctreeTile>& Queue, TSet<FKestruneOctreeTile>& Queued,
                   FKestruneGridTilePart& Part, int32 GridSize) {
  for (const auto& [Air, Record] : Part.LinkedAirTileMap) {
    const FVector Centre = GetOctreeTileCentre(Air);
    const std::optional<FKestruneTile> Surface = FindSurfaceTileBelow(Record, Centre);
    if (!Surface) continue;
    Queue.push_back(Air);
    const FVector Target = UTileFunctionLibrary::GetWorldByTile(*Surface, Air.TileSize, true);
    // A seed names itself as the next tile, which marks the end of a chain of flow steps.
    StoreFlowEntry(Part, Air, {SafeNormal(Target - Centre), Target, Surface, Air, 0.f});
    Queued.insert(Air);
  }
  if (!Queue.empty()) return;
  // Iterates over a copy, so StoreFlowEntry can lock the part and change the live records during
  // the loop.
  TArray<std::pair<FKestruneOctreeTile, FKestruneAirTileData>> All(Part.AirTileMap.begin(), Part.AirTileMap.end());
  for (const auto& [Air, Record] : All) {
    const FVector Centre = GetOctreeTileCentre(Air);
    const FKestruneOctreeTile Below = FindClosestVerticalAirTile(Record, Centre, GridSize);
    const FVector BelowCentre = GetOctreeTileCentre(Below);
    StoreFlowEntry(Part, Air, {SafeNormal(Centre - BelowCentre), BelowCentre, std::nullopt, Below, 1.f});
  }
}

}  // namespace

// Under P's lock: Q leaves P's working walk and air links.
void UnlinkPart(FKestruneGridTilePart& Part, const FWeakPartRef& Other) {
  std::lock_guard Guard(Part.Lock);
  Part.WalkLinks.erase(Other);
  Part.AirLinks.erase(Other);
}

// Drops the links that neighbouring parts hold to parts of GridTile. It has to run while the old
// parts are still listed in PartsByGridTile, because that list keeps them alive and a reference
// must be pinned before its grid tile can be read.
void DetachNeighbourParts(const FPartList& NeighbourParts, const FKestruneTile& GridTile, FPartList& Touched) {
  for (const std::shared_ptr<FKestruneGridTilePart>& Part : NeighbourParts) {
    if (!Part) continue;
    TArray<FWeakPartRef> Remove;
    {
      std::lock_guard Guard(Part->Lock);
      auto OfGrid = [&GridTile](const FWeakPartRef& Ref) {
        const std::shared_ptr<FKestruneGridTilePart> Other = Ref.Pin();
        return Other && Other->GridTile == GridTile;
      };
      for (const auto& [Ref, Tiles] : Part->WalkLinks) {
        if (OfGrid(Ref)) Remove.push_back(Ref);
      }
      for (const auto& [Ref, Tiles] : Part->AirLinks) {
        if (OfGrid(Ref)) Remove.push_back(Ref);
      }
    }
    // The references were collected first because erasing inside the loops above would disturb
    // their iteration, and UnlinkPart takes the same lock itself.
    for (const FWeakPartRef& Ref : Remove) UnlinkPart(*Part, Ref);
    AddTouched(Touched, Part);
  }
}

// Takes the previous parts of GridTile out of both island maps. It needs Data->Lock held and must
// run before the new list replaces the old one in PartsByGridTile, since that old list tells which
// parts to remove.
void RemoveOldParts(FWorldFlowFieldData& Data, const FKestruneTile& GridTile) {
  const auto Old = Data.PartsByGridTile.find(GridTile);
  if (Old == Data.PartsByGridTile.end()) return;
  for (const std::shared_ptr<FKestruneGridTilePart>& Part : Old->second) {
    if (!Part) continue;
    const FWeakPartRef Ref(Part);
    const auto Island = Data.PartIslands.find(Ref);
    if (Island == Data.PartIslands.end()) continue;
    // Copied before the erase, which invalidates the iterator.
    const int32 Number = Island->second;
    Data.PartIslands.erase(Island);
    if (auto Set = Data.IslandParts.find(Number); Set != Data.IslandParts.end()) Set.value().erase(Ref);
  }
}

// P's border face tiles towards Q's grid tile, when at least one of them is a tile of Q.
std::optional<TArray<FKestruneTile>> GetConnectingTiles(const FKestruneGridTilePart& Part,
                                                        const FKestruneGridTilePart& Other) {
  // The keys are the grid tiles across the six faces, so parts that meet only at an edge or a
  // corner never connect for walking.
  const auto Face = Part.BorderFaceTiles.find(Other.GridTile);
  if (Face == Part.BorderFaceTiles.end()) return std::nullopt;
  // Removal edits the other part's tiles on the game thread.
  std::lock_guard Guard(Other.Lock);
  for (const FKestruneTile& Tile : Face->second) {
    // One hit is enough to return a copy of the whole face list. LinkWalkingParts narrows it to
    // the tiles both sides share.
    if (Other.PathTileMap.contains(Tile)) return Face->second;
  }
  return std::nullopt;
}

// Writes links in one direction only, from Part to the parts in Parts. RunGridTask calls it a
// second time with the roles swapped to get the way back.
void LinkWalkingParts(FPartList& Touched, const FPartList& Parts, const std::shared_ptr<FKestruneGridTilePart>& Part) {
  if (!IsUsable(Part)) return;
  for (const std::shared_ptr<FKestruneGridTilePart>& Other : Parts) {
    if (!IsUsable(Other) || Other == Part) continue;
    const std::optional<TArray<FKestruneTile>> Connecting = GetConnectingTiles(*Part, *Other);
    if (!Connecting) continue;
    TArray<FKestruneTile> Shared;
    {
      std::lock_guard Guard(Other->Lock);
      for (const FKestruneTile& Tile : *Connecting) {
        if (Other->PathTileMap.contains(Tile)) Shared.push_back(Tile);
      }
    }
    // Tiles can vanish between the two times Other is locked. Leaving here matters because
    // WalkLinks[...] below would create an empty entry, and AssignWorldIsland would then join two
    // islands that share no tile.
    if (Shared.empty()) continue;
    {
      // Other's lock has been released by now. Two part locks are never held together, so tasks
      // that link the same pair from opposite sides cannot wait on each other.
      std::lock_guard Guard(Part->Lock);
      TArray<FKestruneTile>& Links = Part->WalkLinks[FWeakPartRef(Other)];
      for (const FKestruneTile& Tile : Shared) AddUnique(Links, Tile);
    }
    AddTouched(Touched, Part);
  }
}

// The flying counterpart of LinkWalkingParts, also one way. BorderAirTiles is keyed by all
// surrounding grid tiles, so diagonal neighbours can be linked here as well.
void LinkAirParts(FPartList& Touched, const FPartList& Parts, const std::shared_ptr<FKestruneGridTilePart>& Part) {
  if (!IsUsable(Part)) return;
  for (const std::shared_ptr<FKestruneGridTilePart>& Other : Parts) {
    if (!IsUsable(Other) || Other == Part) continue;
    const auto Facing = Part->BorderAirTiles.find(Other->GridTile);
    if (Facing == Part->BorderAirTiles.end()) continue;
    TArray<FKestruneOctreeTile> OtherFacing;
    if (const auto It = Other->BorderAirTiles.find(Part->GridTile); It != Other->BorderAirTiles.end()) {
      OtherFacing = It->second;
    }
    for (const FKestruneOctreeTile& Air : Facing->second) {
      const FVector C = GetOctreeTileCentre(Air);
      const double E = double(Air.TileSize) * Air.Size;
      TArray<FKestruneOctreeTile> Touching;
      for (const FKestruneOctreeTile& O : OtherFacing) {
        // Two cubes touch or overlap when their centres are no further apart on each axis than
        // half the sum of their edges. With TileSize 100 and Sizes 4 and 2, Half is (400 + 200) *
        // 0.5 = 300, so centres exactly 300 apart on X still touch.
        const double Half = (E + double(O.TileSize) * O.Size) * 0.5;
        const FVector D = GetOctreeTileCentre(O) - C;
        if (std::abs(D.X) <= Half && std::abs(D.Y) <= Half && std::abs(D.Z) <= Half) Touching.push_back(O);
      }
      {
        std::lock_guard Guard(Part->Lock);
        AddUnique(Part->AirLinks[FWeakPartRef(Other)], Air);
        // Each touching tile once, however often the neighbour is analysed again.
        TArray<FKestruneOctreeTile>& Overlaps = Part->AirOverlaps[Air].ConnectedOuterBorderTiles;
        for (const FKestruneOctreeTile& O : Touching) AddUnique(Overlaps, O);
      }
      AddTouched(Touched, Part);
    }
  }
}

// Needs Data->Lock held and the part's walk links already written. Air links are not consulted, so
// being able to fly between two parts does not put them on the same island.
void AssignWorldIsland(FWorldFlowFieldData& Data, const std::shared_ptr<FKestruneGridTilePart>& Part) {
  if (!Part) return;
  TArray<int32> Islands;
  {
    std::lock_guard Guard(Part->Lock);
    for (const auto& [Ref, Tiles] : Part->WalkLinks) {
      // Linked parts that have no island number yet are skipped.
      if (const auto It = Data.PartIslands.find(Ref); It != Data.PartIslands.end()) AddUnique(Islands, It->second);
    }
  }
  if (!Islands.empty()) {
    MergeWorldIslands(Data, Islands, Part);
    return;
  }
  // Numbers released by merges are reused, the last one freed first, before the counter grows.
  int32 Number = 0;
  if (!Data.FreeIslandIds.empty()) {
    Number = Data.FreeIslandIds.back();
    Data.FreeIslandIds.pop_back();
  } else {
    Number = Data.NextIslandId++;
  }
  // PartIslands and IslandParts are inverses of each other, and WorldIslandId repeats the number
  // on the part. All three must change together.
  Data.PartIslands[FWeakPartRef(Part)] = Number;
  Data.IslandParts[Number].insert(FWeakPartRef(Part));
  Part->WorldIslandId = Number;
}

// Moves the parts of several islands into one and adds Part to it. Islands must not be empty, as
// the smallest number is read without a check. For {7, 3, 5} the kept island is 3, the parts of 7
// and 5 move over, and 7 and 5 become free numbers.
void MergeWorldIslands(FWorldFlowFieldData& Data, const TArray<int32>& Islands,
                       const std::shared_ptr<FKestruneGridTilePart>& Part) {
  const int32 Kept = *std::min_element(Islands.begin(), Islands.end());
  TArray<FWeakPartRef> Moved;
  for (const int32 Number : Islands) {
    if (Number == Kept) continue;
    if (const auto Set = Data.IslandParts.find(Number); Set != Data.IslandParts.end()) {
      Moved.insert(Moved.end(), Set->second.begin(), Set->second.end());
      Data.IslandParts.erase(Set);
    }
    // A number listed twice as free would later be handed to two separate islands.
    AddUnique(Data.FreeIslandIds, Number);
  }
  // Taken after the loop, so that IslandParts gains and loses no entries while this reference is
  // in use.
  TSet<FWeakPartRef>& Target = Data.IslandParts[Kept];
  for (const FWeakPartRef& Ref : Moved) {
    Data.PartIslands[Ref] = Kept;
    // A part that is already destroyed still gets its map entries moved; there is just no object
    // left to update.
    if (const std::shared_ptr<FKestruneGridTilePart> Alive = Ref.Pin()) Alive->WorldIslandId = Kept;
    Target.insert(Ref);
  }
  Target.insert(FWeakPartRef(Part));
  Data.PartIslands[FWeakPartRef(Part)] = Kept;
  Part->WorldIslandId = Kept;
}

// Needs Data->Lock held. Each call builds fresh constant copies, so a reader that kept an earlier
// pointer goes on seeing an unchanged snapshot while later tasks edit the working maps. The cost
// grows with the whole world, not with the one grid tile.
void PublishWorldMaps(FWorldFlowFieldData& Data) {
  Data.ResultPartIslands = std::make_shared<const FWorldFlowFieldData::FPartIslands>(Data.PartIslands);
  Data.ResultIslandParts = std::make_shared<const FWorldFlowFieldData::FIslandParts>(Data.IslandParts);
  Data.ResultPartsByGridTile = std::make_shared<const FWorldFlowFieldData::FPartsByGridTile>(Data.PartsByGridTile);
}

// Looks only at the column under Point. With TileSize 100 and an air tile of Size 4 spanning 0 to
// 400, the centre is at 200: P goes to 100, 0 and then -100, which is outside, and tile Z -1 is
// looked up. The four extra steps just clear a tile of Size 8 when starting from its centre.
std::optional<FKestruneTile> FindSurfaceTileBelow(const FKestruneAirTileData& Record, const FVector& Point) {
  if (Record.OverlappingSurfaceTiles.empty()) return std::nullopt;
  const FKestruneOctreeTile& Air = Record.OctreeTile;
  const int32 T = Air.TileSize;
  const FVector Centre = GetOctreeTileCentre(Air);
  FVector P = Point - FVector(0, 0, T);
  for (int32 I = 0; I < 4 && Inside(Air, Centre, P); ++I) P.Z -= T;
  const FKestruneTile Surface = UTileFunctionLibrary::GetTileByWorld(P, T);
  if (Record.OverlappingSurfaceTiles.contains(Surface)) return Surface;
  return std::nullopt;
}

// Lists the air tiles that could contain Point, from the grid size down by halves and capped at
// 100. GridSize 16 gives edges 16, 8, 4, 2, 1 and 1 again, because 0.5 is raised to 1. A GridSize
// of zero or less gives an empty list.
TArray<FKestruneOctreeTile> GetCandidateAirTiles(const FVector& Point, int32 GridSize, int32 TileSize) {
  TArray<FKestruneOctreeTile> Out;
  for (int32 K = 0; K <= 5; ++K) {
    float S = float(GridSize) * std::ldexp(1.f, -K);
    if (!(S > 0.f)) break;
    S = std::min(S, 100.f);
    const int32 E = int32(std::max(S, 1.f));
    Out.push_back({UTileFunctionLibrary::GetGridTileByWorld(Point, E, TileSize), TileSize, E});
  }
  return Out;
}

// Searches under Point for a connected air tile, first with a drop as long as the air tile's own
// edge, then with halved drops that probe closer beneath it. At each probe the largest connected
// candidate wins. The single return at the end keeps the timer's start and stop paired.
FKestruneOctreeTile FindClosestVerticalAirTile(const FKestruneAirTileData& Record, const FVector& Point,
                                               int32 GridSize) {
  UKestrunePerformanceFunctionLibrary::StartTimer("FindClosestVerticalAirTile", NAME_None);
  const FKestruneOctreeTile& Air = Record.OctreeTile;
  const int32 T = Air.TileSize;
  const FVector Centre = GetOctreeTileCentre(Air);
  std::optional<FKestruneOctreeTile> Found;
  for (int32 K = Air.Size; K > 0 && !Found; K /= 2) {
    const double Drop = double(K) * T;
    FVector P = Point - FVector(0, 0, Drop);
    for (int32 I = 0; I < 4 && Inside(Air, Centre, P); ++I) P.Z -= Drop;
    for (const FKestruneOctreeTile& Candidate : GetCandidateAirTiles(P, GridSize, T)) {
      if (Record.AirConnections.contains(Candidate)) {
        Found = Candidate;
        break;
      }
    }
  }
  // No connected air tile was found, so single tiles are stepped through until the first one below
  // the air tile. If it is one of the overlapping surface tiles, the result is a default tile;
  // otherwise it is that position as a tile of Size 1, which need not be among the connections.
  // Point's own tile remains the answer if the limit runs out first.
  if (!Found) {
    Found = FKestruneOctreeTile{UTileFunctionLibrary::GetTileByWorld(Point, T), T, 1};
    FVector P = Point - FVector(0, 0, T);
    // Bounded by the grid size, itself bounded here: it comes from an asset.
    const int32 Limit = std::clamp(GridSize, 0, 4096);
    for (int32 I = 0; I < Limit; ++I) {
      if (Inside(Air, Centre, P)) {
        P.Z -= T;
        continue;
      }
      const FKestruneTile Below = UTileFunctionLibrary::GetTileByWorld(P, T);
      Found = Record.OverlappingSurfaceTiles.contains(Below) ? FKestruneOctreeTile() : FKestruneOctreeTile{Below, T, 1};
      break;
    }
  }
  UKestrunePerformanceFunctionLibrary::StopTimer("FindClosestVerticalAirTile", NAME_None);
  return *Found;
}

// Spreads flow costs outwards from the seeds of SeedFlowField, separately for each part. Tiles are
// taken in breadth-first order and queued at most once, which bounds the walk; a cheaper entry
// found later is stored but not spread again.
void ComputeFlowFieldForIsland(const FPartList& Parts, int32 GridSize) {
  std::deque<FKestruneOctreeTile> Queue;
  TSet<FKestruneOctreeTile> Queued;
  for (const std::shared_ptr<FKestruneGridTilePart>& Part : Parts) {
    if (!Part) continue;
    Queue.clear();
    Queued.clear();
    Queued.reserve(350);
    SeedFlowField(Queue, Queued, *Part, GridSize);
    while (!Queue.empty()) {
      const FKestruneOctreeTile N = Queue.front();
      Queue.pop_front();
      // This thread is the only writer of the flow entries, so reading them needs no lock.
      const auto NIt = Part->AirTileMap.find(N);
      // A seed taken from LinkedAirTileMap may be absent from AirTileMap; StoreFlowEntry ignored
      // it and the walk drops it here.
      if (NIt == Part->AirTileMap.end()) continue;
      const float Cost = NIt->second.FlowCost;
      const FVector CN = GetOctreeTileCentre(N);
      TArray<FKestruneOctreeTile> Neighbours;
      for (const auto& [M, Connections] : NIt->second.AirConnections) Neighbours.push_back(M);
      for (const FKestruneOctreeTile& M : Neighbours) {
        const auto MIt = Part->AirTileMap.find(M);
        if (MIt == Part->AirTileMap.end()) continue;
        const FVector CM = GetOctreeTileCentre(M);
        // V compares the step from N to M with straight down: -1 means M is right above N, 1 right
        // below. Agents travel the other way, from M to N, so the factor is 0.5 for a vertical
        // descent, 4 for a slanted one, 8 for level flight and 16 for a climb.
        const float V = float(SafeNormal(CM - CN) | FVector(0, 0, -1));
        const float Factor = V < -0.9f ? 0.5f : V < 0.f ? 4.f : V == 0.f ? 8.f : 16.f;
        // The distance counts in tiles. With TileSize 100 and N at cost 0, a tile 200 straight
        // above costs 0.5 + 2 = 2.5, while one 200 to the side costs 8 + 2 = 10.
        const float Candidate = Factor + float((CM - CN).Size() / double(N.TileSize)) + Cost;
        if (!(Candidate < MIt->second.FlowCost)) continue;
        // M points at N, whose cost is lower, so following the next tiles cannot loop and ends at
        // a seed.
        StoreFlowEntry(*Part, M, {SafeNormal(CN - CM), CN, std::nullopt, N, Candidate});
        if (Queued.insert(M).second) Queue.push_back(M);
      }
    }
  }
}

}  // namespace RuzavGridTask

namespace RuzavSurfaceAnalysis {

// Runs the stages in order and asks ShouldKeepRunning before each, so a stop takes effect between
// stages and never in the middle of one.
void RunGridTask(FWorldGridTaskWorker& Worker) {
  FWorldFlowFieldData* Data = Worker.FlowFieldData.get();
  if (!Data) return;
  const FKestruneTile T = Worker.GridTile;
  const auto GridGone = [&Worker] { return !Worker.GridState || Worker.GridState->IsGone(); };
  // Stage 0 took the neighbour grids' parts on the game thread.
  for (int32 Stage = 1; Stage < 8 && Worker.ShouldKeepRunning(); ++Stage) {
    switch (Stage) {
      case 1:
        if (GridGone()) break;
        for (const RuzavGridTask::FPartList& Parts : Worker.NeighbourParts) {
          RuzavGridTask::DetachNeighbourParts(Parts, T, Worker.TouchedParts);
        }
        break;
      case 2: {
        std::lock_guard Guard(Data->Lock);
        RuzavGridTask::RemoveOldParts(*Data, T);
        break;
      }
      case 3: {
        std::lock_guard Guard(Data->Lock);
        // Must follow stage 2, which still needs the list being replaced here.
        Data->PartsByGridTile[T] = Worker.NewParts;
        break;
      }
      case 4:
        for (const std::shared_ptr<FKestruneGridTilePart>& Part : Worker.NewParts) {
          for (const RuzavGridTask::FPartList& Parts : Worker.NeighbourParts) {
            RuzavGridTask::LinkWalkingParts(Worker.TouchedParts, Parts, Part);
            RuzavGridTask::LinkAirParts(Worker.TouchedParts, Parts, Part);
          }
        }
        break;
      case 5:
        // The link functions write only to the part passed last, so this stage repeats stage 4
        // with new and neighbouring parts swapped.
        for (const RuzavGridTask::FPartList& Parts : Worker.NeighbourParts) {
          for (const std::shared_ptr<FKestruneGridTilePart>& Part : Parts) {
            RuzavGridTask::LinkWalkingParts(Worker.TouchedParts, Worker.NewParts, Part);
            RuzavGridTask::LinkAirParts(Worker.TouchedParts, Worker.NewParts, Part);
          }
        }
        break;
      case 6: {
        {
          // Relies on the walk links from stage 4. One lock covers all new parts, so other holders
          // of Data->Lock never see half of them assigned.
          std::lock_guard Guard(Data->Lock);
          for (const std::shared_ptr<FKestruneGridTilePart>& Part : Worker.NewParts) {
            RuzavGridTask::AssignWorldIsland(*Data, Part);
          }
        }
        UKestrunePerformanceFunctionLibrary::StartTimer("ComputeFlowFieldForIsland", NAME_None);
        // Runs after Data->Lock is released, so the long walk blocks others only for the short
        // part locks in StoreFlowEntry.
        RuzavGridTask::ComputeFlowFieldForIsland(Worker.NewParts, Worker.GridSize);
        UKestrunePerformanceFunctionLibrary::StopTimer("ComputeFlowFieldForIsland", NAME_None);
        break;
      }
      case 7: {
        // Comes last so that the copies contain the new parts and their final island numbers.
        std::lock_guard Guard(Data->Lock);
        RuzavGridTask::PublishWorldMaps(*Data);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace RuzavSurfaceAnalysis
