#pragma once
// Gives every eligible mesh component of an actor (every instance of an instanced one) a
// one-byte blend value, chosen per size class so that meshes whose world boxes overlap never
// share one, and writes value / 255 into the custom data slot of the materials' "AutoBlendID".
// Work stops at the deadline and resumes at the same component and instance on the next call.

#include <array>
#include <memory>
#include <utility>

#include "Core/Math/Box.h"
#include "Core/Math/IntPoint.h"
#include "MeshBlendTypes.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class AActor;
class UMaterialInterface;
class UStaticMesh;
class UStaticMeshComponent;
class UInstancedStaticMeshComponent;

// Blocks for the cells' box chunks, carved in turn from larger pieces of memory that a
// processor's buckets share (one huge page each once they hold a few MB), so a walk over many
// cells touches few pages and emptying the buckets gives everything back at once. A freed block
// is kept by its size for the next request of that size. Game thread only.
class FBlendBlockArena {
 public:
  static constexpr std::size_t Granule = 64;  // blocks start on a cache line
  static constexpr std::size_t BlockBytes(std::size_t Bytes) { return (Bytes + Granule - 1) & ~(Granule - 1); }

  FBlendBlockArena() = default;
  FBlendBlockArena(const FBlendBlockArena&) = delete;
  FBlendBlockArena& operator=(const FBlendBlockArena&) = delete;
  ~FBlendBlockArena() { Reset(); }

  void* Allocate(std::size_t Bytes);
  // Bytes: the size Allocate was given.
  void Free(void* Block, std::size_t Bytes);
  // Every block is gone: the memory goes back.
  void Reset();
  // Bytes of memory held, in blocks handed out, kept for reuse or not yet carved.
  std::size_t GetAllocatedSize() const { return HeldBytes; }

 private:
  struct FFreeBlock {
    FFreeBlock* Next = nullptr;
  };
  struct FMemory {
    void* Start = nullptr;
    std::size_t Align = 0;
  };
  static constexpr std::size_t MaxListedBytes = 4096;
  FFreeBlock*& FreeList(std::size_t Size);
  FFreeBlock* SmallFree[MaxListedBytes / Granule + 1] = {};
  TArray<std::pair<std::size_t, FFreeBlock*>> LargeFree;
  TArray<FMemory> Held;
  unsigned char* Cursor = nullptr;
  std::size_t Left = 0;
  std::size_t HeldBytes = 0;
};

// The boxes stored in one 10000-unit grid cell, in chunks of up to 18 that hold only the boxes
// that exist: the first chunk grows 1, 4, 8, then 18 boxes as the cell fills (a cell of a few
// boxes keeps a few, not a whole chunk); every further chunk holds 18. Its blocks belong to its
// bucket's arena, which the bucket passes in. The validity flag of a stored box is always set,
// so only the corners are kept.
struct FGridCell {
  static constexpr int32 ChunkSize = 18;
  struct FStoredBox {
    FVector Min;
    FVector Max;
  };

  void Add(const FBox& Box, FBlendBlockArena& Arena);
  bool Overlaps(const FBox& Box) const;
  // Gives the cell's blocks back and empties it.
  void Release(FBlendBlockArena& Arena);
  // The first chunk's boxes, for a look-ahead.
  const FStoredBox* FirstBoxes() const { return FirstChunk; }
  std::size_t GetAllocatedSize() const;

  int32 Count = 0;
  // The blend value whose boxes these are (the key of the cell beside its coordinates).
  uint8 Value = 0;

 private:
  FStoredBox* FirstChunk = nullptr;
  FStoredBox** MoreChunks = nullptr;
};

// The cells of every blend value in one flat open-addressed table keyed by value and cell
// coordinates, in memory of its own (whole huge pages once it is large) given back as it grows:
// one table instead of one per value keeps the pages a run of lookups touches few.
class FBlendCellTable {
 public:
  FBlendCellTable() = default;
  FBlendCellTable(const FBlendCellTable&) = delete;
  FBlendCellTable& operator=(const FBlendCellTable&) = delete;
  ~FBlendCellTable() { Clear(); }

  const FGridCell* Find(uint8 Value, FIntPoint Cell) const;
  // A new cell is empty: the caller adds a box to it at once.
  FGridCell& FindOrAdd(uint8 Value, FIntPoint Cell);
  void Prefetch(uint8 Value, FIntPoint Cell) const;
  // Gives the blocks of Value's cells back to Arena and takes the cells out.
  void RemoveValue(uint8 Value, FBlendBlockArena& Arena);
  // Drops every cell (their blocks are the arena's to reset) and the table's memory.
  void Clear();
  // The chunk bytes of Value's cells and the slots they take.
  std::size_t GetValueBytes(uint8 Value) const;
  std::size_t GetAllocatedSize() const { return NumSlots * sizeof(FSlot); }

 private:
  // One cache line holds two whole slots; a slot is in use while its cell holds a box.
  struct alignas(32) FSlot {
    FIntPoint Key;
    FGridCell Cell;
  };
  static_assert(sizeof(FSlot) == 32);
  void Rebuild(std::size_t NewSlots);
  // A power of two in size, at most three quarters full.
  FSlot* Slots = nullptr;
  std::size_t NumSlots = 0;
  std::size_t NumUsed = 0;
};

// What the buckets of a processor share: their cells and the memory of their chunks.
struct FBlendBucketStore {
  FBlendBlockArena Arena;
  FBlendCellTable Cells;
};

// The boxes that already carry one blend value, by grid cell. A bucket of a processor keeps its
// cells in the processor's store; one on its own keeps a store of its own.
struct FBlendValueBucket {
  static constexpr double CellSize = 10000.0;

  FBlendValueBucket() = default;
  FBlendValueBucket(const FBlendValueBucket&) = delete;
  FBlendValueBucket& operator=(const FBlendValueBucket&) = delete;
  ~FBlendValueBucket() { Reset(); }

  // Touching boxes overlap.
  bool Overlaps(const FBox& Box) const;
  void Add(const FBox& Box);
  const FGridCell* FindCell(FIntPoint Cell) const;
  int32 NumCells() const { return NumUsed; }
  void Reset();
  // Bytes of the cells' chunks and table slots (for measurements).
  std::size_t GetAllocatedSize() const;

 private:
  friend class UMeshBlendProcessor;
  // Ask for the memory a test of Box will read, a few instances ahead: first the table slot of
  // the cell at its minimum corner, then (once that slot is at hand) the cell's boxes.
  void PrefetchSlot(const FBox& Box) const;
  void PrefetchBoxes(const FBox& Box) const;
  FBlendBucketStore& GetStore();
  FBlendBucketStore* Store = nullptr;
  std::unique_ptr<FBlendBucketStore> OwnStore;
  uint8 Value = 0;
  int32 NumUsed = 0;
};

struct FMeshBlendPrimitiveDataIndexHelperData {
  int32 PrimitiveDataIndex = -1;
};

class FMeshBlendPrimitiveDataIndexHelper {
 public:
  // The custom data slot the material binds to "AutoBlendID"; -1 for none.
  int32 GetMaterialIndex(UMaterialInterface* Material);
  // The component's slot: its own materials when it overrides any, else cached per mesh.
  int32 GetComponentIndex(UStaticMeshComponent* Component);
  void Reset();

  TMap<TWeakObjectPtr<UStaticMesh>, FMeshBlendPrimitiveDataIndexHelperData> CachedMeshIndexes;
  TMap<TWeakObjectPtr<UMaterialInterface>, int32> CachedMaterialIndexes;
};

class UMeshBlendProcessor : public UObject {
  QD_CLASS(UMeshBlendProcessor, UObject)

  static constexpr int32 CandidateTries = 21;

  UMeshBlendProcessor();
  ~UMeshBlendProcessor() override;

  // True when the actor is finished; false when the deadline (platform seconds) passed inside
  // it: call again with the same actor to resume.
  bool ProcessActor(AActor* Actor, double Deadline, bool bWriteDefaultData);
  uint8 FindBlendValue(const FBox& Box, EAutoBlendOption Option);
  uint8 NextBlendValue(EAutoBlendOption Option);
  // Empties the buckets and caches; the counters keep their values.
  void Reset();
  void ResetResumePosition() {
    ResumeComponentIndex = 0;
    ResumeInstanceIndex = 0;
  }
  void SetCounters(int32 InSmall, int32 InMedium, int32 InLarge, int32 InExtraLarge) {
    SmallCounter = InSmall;
    MediumCounter = InMedium;
    LargeCounter = InLarge;
    ExtraLargeCounter = InExtraLarge;
  }
  // Bytes the buckets hold (for measurements).
  std::size_t GetBucketAllocatedSize() const;

  int32 SmallCounter = 7;
  int32 MediumCounter = 70;
  int32 LargeCounter = 133;
  int32 ExtraLargeCounter = 196;
  int32 ResumeComponentIndex = 0;
  int32 ResumeInstanceIndex = 0;
  TWeakObjectPtr<AActor> CurrentActor;
  // The cells and memory of every bucket (before them: they give blocks back to it).
  FBlendBucketStore BucketStore;
  // One bucket per blend value, by value.
  std::array<FBlendValueBucket, 256> BlendValueBucket;
  FMeshBlendPrimitiveDataIndexHelper PrimitiveDataIndexHelper;

 private:
  // The value NextBlendValue would give after Steps more calls, the counters unchanged.
  uint8 PeekBlendValue(EAutoBlendOption Option, int32 Steps) const;
};

namespace MeshBlend {
// The option a component's values are written with: its own tag, else its actor's, else its
// mesh's user data; Disabled excludes it.
EAutoBlendOption GetComponentWriteOption(UStaticMeshComponent* Component);
// Gives every instance at least Count custom floats, keeping the existing ones.
void EnsureInstanceCustomData(UInstancedStaticMeshComponent* Component, int32 Count);
}  // namespace MeshBlend
