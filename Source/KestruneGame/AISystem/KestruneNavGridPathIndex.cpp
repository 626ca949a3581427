/*
 * Flattens a part's tile map into arrays that share one numbering, and caches the result per part.
 * Get looks the part up under the cache lock, then takes the part's own lock while it compares the
 * stored index with the map or has Make rebuild it. Callers receive a shared pointer to const
 * data, so an index they hold outlives its replacement or removal from the cache.
 */
#include "KestruneGame/AISystem/KestruneNavGridPathIndex.h"

#include <bit>
#include <mutex>
#include <unordered_map>

namespace {
// The final shift folds high bits into the low ones, since callers keep only the low bits through
// Mask.
uint32 SlotHash(const FKestruneTile& T) {
  uint64 H = uint64(uint32(T.X)) * 0x9E3779B97F4A7C15ull;
  H ^= uint64(uint32(T.Y)) * 0xC2B2AE3D27D4EB4Full;
  H ^= uint64(uint32(T.Z)) * 0x165667B19E3779F9ull;
  return uint32(H ^ (H >> 29));
}
}  // namespace

int32 FPartTileIndex::Find(const FKestruneTile& Tile) const {
  // A default-constructed index has no slots, so probing even slot 0 would read out of bounds.
  if (Slots.empty()) return -1;
  for (uint32 S = SlotHash(Tile) & Mask;; S = (S + 1) & Mask) {
    const int32 I = Slots[S];
    if (I < 0) return -1;
    if (Tiles[size_t(I)] == Tile) return I;
  }
}

size_t FPartTileIndex::GetAllocatedBytes() const {
  return sizeof(*this) + Tiles.capacity() * sizeof(FKestruneTile) + FirstLink.capacity() * sizeof(uint32) +
         Links.capacity() * sizeof(FLink) + Border.capacity() + Points.capacity() * sizeof(FVector) +
         Slots.capacity() * sizeof(int32);
}

std::shared_ptr<const FPartTileIndex> FPartTileIndex::Make(const FPathTileMap& Map, int32 TileSize) {
  auto Index = std::make_shared<FPartTileIndex>();
  const size_t N = Map.size();
  Index->TileSize = TileSize;
  Index->SourceSize = N;
  Index->Tiles.reserve(N);
  Index->Border.reserve(N);
  Index->Points.reserve(N);
  Index->FirstLink.reserve(N + 1);
  // At most half full, so a probe ends within a few slots.
  const uint32 NumSlots = std::bit_ceil(uint32(std::max<size_t>(8, 2 * N)));
  // With 5 tiles, 2 * N is 10, which rounds up to 16 slots and a mask of 15. The mask works only
  // for powers of two, and the -1 slots left over are what end a probe in Find.
  Index->Slots.assign(NumSlots, -1);
  Index->Mask = NumSlots - 1;
  size_t NumLinks = 0;
  for (const auto& [Tile, Data] : Map) {
    uint32 S = SlotHash(Tile) & Index->Mask;
    while (Index->Slots[S] >= 0) S = (S + 1) & Index->Mask;
    Index->Slots[S] = int32(Index->Tiles.size());
    Index->Tiles.push_back(Tile);
    Index->Border.push_back(Data.IsBorderTile ? 1 : 0);
    Index->Points.push_back(Data.ImpactPointLocations.empty() ? UTileFunctionLibrary::GetWorldByTile(Tile, TileSize, true)
                                                              : Data.ImpactPointLocations.front());
    for (const auto& [Next, List] : Data.Connections) NumLinks += List.size();
  }
  Index->Links.reserve(NumLinks);
  // A second pass is needed because Find can number a link's target only once every tile is in the
  // table. The unchanged map iterates in the same order, which keeps FirstLink aligned with Tiles.
  for (const auto& [Tile, Data] : Map) {
    Index->FirstLink.push_back(uint32(Index->Links.size()));
    for (const auto& [Next, List] : Data.Connections) {
      const int32 ToIndex = Index->Find(Next);
      for (const FKestrunePathConnection& C : List) {
        Index->Links.push_back({Next, ToIndex, C.ConnectionCost, C.ConnectionDistance / float(TileSize), C.ConnectingPoint});
      }
    }
  }
  // Closing entry, so the last tile's range also has an end to read at I + 1.
  Index->FirstLink.push_back(uint32(Index->Links.size()));
  return Index;
}

namespace NavGridPathIndex {
namespace {
struct FCached {
  std::weak_ptr<FKestruneGridTilePart> Part;  // keeps the address from being reused
  std::shared_ptr<const FPartTileIndex> Index;
};
struct FCache {
  std::mutex Lock;
  std::unordered_map<const FKestruneGridTilePart*, FCached> Entries;
  size_t SweepAt = 256;
};
FCache& Cache() {
  static FCache Instance;
  return Instance;
}
}  // namespace

std::shared_ptr<const FPartTileIndex> Get(const std::shared_ptr<FKestruneGridTilePart>& Part, int32 TileSize) {
  if (!Part) return nullptr;
  FCache& C = Cache();
  std::lock_guard Guard(C.Lock);
  // A part not seen before gets an empty entry here, and its null Index leads to Make below.
  FCached& Entry = C.Entries[Part.get()];
  std::lock_guard PartGuard(Part->Lock);
  const std::shared_ptr<const FPartTileIndex>& Index = Entry.Index;
  // A released part's address may come back with a new part: the owner must be this one.
  const bool bSameOwner = !Entry.Part.owner_before(Part) && !Part.owner_before(Entry.Part) && !Entry.Part.expired();
  if (Index && bSameOwner && Index->TileSize == TileSize && Index->SourceSize == Part->PathTileMap.size()) return Index;
  Entry.Part = Part;
  Entry.Index = FPartTileIndex::Make(Part->PathTileMap, TileSize);
  std::shared_ptr<const FPartTileIndex> Made = Entry.Index;
  if (C.Entries.size() >= C.SweepAt) {
    std::erase_if(C.Entries, [](const auto& E) { return E.second.Part.expired(); });
    // If 200 entries survive, the next sweep waits for 400; if 100 survive, the floor of 256
    // applies.
    C.SweepAt = std::max<size_t>(256, 2 * C.Entries.size());
  }
  return Made;
}

size_t NumCached() {
  FCache& C = Cache();
  std::lock_guard Guard(C.Lock);
  return C.Entries.size();
}
}  // namespace NavGridPathIndex
