#pragma once
// Gives every eligible mesh component of an actor (every instance of an instanced one) a
// one-byte blend value, chosen per size class so that meshes whose world boxes overlap never
// share one, and writes value / 255 into the custom data slot of the materials' "AutoBlendID".
// Work stops at the deadline and resumes at the same component and instance on the next call.

#include <array>
#include <memory>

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

// The boxes stored in one 10000-unit grid cell, in chunks of up to 18 that hold only the boxes
// that exist: the first chunk grows 1, 4, 8, then 18 boxes as the cell fills (a cell of a few
// boxes keeps a few, not a whole chunk); every further chunk holds 18. The chunks and their list
// come from huge-page blocks, so a walk over many cells touches few pages.
struct FGridCell {
  static constexpr int32 ChunkSize = 18;
  // The box corners; the validity flag of a stored box is always set.
  struct FStoredBox {
    FVector Min;
    FVector Max;
  };

  FGridCell() = default;
  FGridCell(FGridCell&& Other) noexcept { Swap(Other); }
  FGridCell& operator=(FGridCell&& Other) noexcept {
    Swap(Other);
    return *this;
  }
  FGridCell(const FGridCell&) = delete;
  FGridCell& operator=(const FGridCell&) = delete;
  ~FGridCell();

  void Add(const FBox& Box);
  bool Overlaps(const FBox& Box) const;
  // The first chunk's boxes, for a look-ahead.
  const FStoredBox* FirstBoxes() const { return FirstChunk; }
  std::size_t GetAllocatedSize() const;

  int32 Count = 0;

 private:
  void Swap(FGridCell& Other) noexcept;
  FStoredBox* FirstChunk = nullptr;
  FStoredBox** MoreChunks = nullptr;
};

// The boxes that already carry one blend value, by grid cell: the cells themselves in a flat
// open-addressed table keyed by their coordinates.
struct FBlendValueBucket {
  static constexpr double CellSize = 10000.0;

  // Touching boxes overlap.
  bool Overlaps(const FBox& Box) const;
  void Add(const FBox& Box);
  const FGridCell* FindCell(FIntPoint Cell) const;
  // Ask for the memory a test of Box will read, a few instances ahead: first the table slot of
  // the cell at its minimum corner, then (once that slot is at hand) the cell's boxes.
  void PrefetchSlot(const FBox& Box) const;
  void PrefetchBoxes(const FBox& Box) const;
  int32 NumCells() const { return NumUsed; }
  void Reset();
  // Bytes held by the table and the cells' chunks (for measurements).
  std::size_t GetAllocatedSize() const;

 private:
  // One cache line holds two whole slots; a slot is in use while its cell holds a box.
  struct alignas(32) FCellSlot {
    FIntPoint Key;
    FGridCell Cell;
  };
  static_assert(sizeof(FCellSlot) == 32);
  FGridCell& FindOrAddCell(FIntPoint Cell);
  // A power of two in size, at most three quarters full.
  TArray<FCellSlot> Slots;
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

  // True when the actor is finished; false when the deadline (platform seconds) passed inside
  // it: call again with the same actor to resume.
  bool ProcessActor(AActor* Actor, double Deadline, bool bWriteDefaultData);
  uint8 FindBlendValue(const FBox& Box, EAutoBlendOption Option);
  uint8 NextBlendValue(EAutoBlendOption Option);
  // The value NextBlendValue would give after Steps more calls, the counters unchanged.
  uint8 PeekBlendValue(EAutoBlendOption Option, int32 Steps) const;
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
  // One bucket per blend value, by value.
  std::array<FBlendValueBucket, 256> BlendValueBucket;
  FMeshBlendPrimitiveDataIndexHelper PrimitiveDataIndexHelper;
};

namespace MeshBlend {
// The option a component's values are written with: its own tag, else its actor's, else its
// mesh's user data; Disabled excludes it.
EAutoBlendOption GetComponentWriteOption(UStaticMeshComponent* Component);
// Gives every instance at least Count custom floats, keeping the existing ones.
void EnsureInstanceCustomData(UInstancedStaticMeshComponent* Component, int32 Count);
}  // namespace MeshBlend
