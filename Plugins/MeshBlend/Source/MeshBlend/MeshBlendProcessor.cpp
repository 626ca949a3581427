/*
 * Walks an actor's static mesh components, looks for a blend value whose stored boxes do not
 * overlap the component's or instance's world box, and writes it as custom data. ProcessActor
 * first settles the option and the data slot, then FindBlendValue takes candidates from a counter
 * and asks each candidate's bucket. A bucket spreads a box over grid cells that live in one hash
 * table, and those cells point to box chunks carved from one arena, so table and arena have to be
 * emptied together. Counters, buckets and the resume position outlive a call, so results depend on
 * the order in which actors come in.
 */
#include "MeshBlendProcessor.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "Core/Prefetch.h"
#include "Core/Threading.h"
#include "Framework/StaticMeshComponent.h"
#include "Object/Reflection.h"
#include "World/Actor.h"

// Of the processor's state only the four counters are registered as properties; the buckets,
// caches and resume position are plain members.
QD_IMPLEMENT_CLASS(UMeshBlendProcessor, MeshBlend) {
  QD_PROPERTY(R, SmallCounter, CPF_Transient);
  QD_PROPERTY(R, MediumCounter, CPF_Transient);
  QD_PROPERTY(R, LargeCounter, CPF_Transient);
  QD_PROPERTY(R, ExtraLargeCounter, CPF_Transient);
}

namespace {
const FName AutoBlendIDName("AutoBlendID");
// Custom data slots a material can name; beyond it the index counts as none.
constexpr int32 MaxPrimitiveDataIndex = 255;

// Floor, not a plain cast, keeps cells equally wide across zero: 25000 gives 2 and -1 gives -1,
// where truncation would put -1 into cell 0 and make that cell twice as wide.
int32 CellCoordinate(double Value) { return static_cast<int32>(std::floor(Value * 0.0001)); }

// The axis-aligned box around Local moved by Transform.
FBox TransformBox(const FBox& Local, const FTransform& Transform) {
  // Works on centre and half size instead of eight corners. Each world half size is the sum of
  // what the three local axes add to it, taken as absolute values so that a rotated or mirrored
  // axis cannot shrink the box. A half size of (10, 2, 0) turned 90 degrees about Z becomes (2,
  // 10, 0).
  const FVector Center = (Local.Min + Local.Max) * 0.5;
  const FVector Extent = (Local.Max - Local.Min) * 0.5;
  const FVector AxisX = Transform.TransformVector(FVector(1.0, 0.0, 0.0));
  const FVector AxisY = Transform.TransformVector(FVector(0.0, 1.0, 0.0));
  const FVector AxisZ = Transform.TransformVector(FVector(0.0, 0.0, 1.0));
  const FVector WorldExtent(std::abs(AxisX.X) * Extent.X + std::abs(AxisY.X) * Extent.Y + std::abs(AxisZ.X) * Extent.Z,
                            std::abs(AxisX.Y) * Extent.X + std::abs(AxisY.Y) * Extent.Y + std::abs(AxisZ.Y) * Extent.Z,
                            std::abs(AxisX.Z) * Extent.X + std::abs(AxisY.Z) * Extent.Y + std::abs(AxisZ.Z) * Extent.Z);
  const FVector WorldCenter = Transform.TransformPosition(Center);
  return FBox(WorldCenter - WorldExtent, WorldCenter + WorldExtent);
}

FBox MeshLocalBounds(const UStaticMeshComponent* Component) {
  const UStaticMesh* Mesh = Component->GetStaticMesh();
  // Without usable bounds the box is a single point at the local origin. It still gets a value and
  // still counts as overlapping any box that contains it.
  if (!Mesh || !Mesh->LocalBounds.IsValid) return FBox(FVector(0.0), FVector(0.0));
  return Mesh->LocalBounds;
}

// The comparison is strict, so a deadline equal to the current time has not passed yet.
bool IsPastDeadline(double Deadline) { return Deadline < FPlatformTime::Seconds(); }
}  // namespace

// ---- Buckets ------------------------------------------------------------------------------

// ---- Arena ---------------------------------------------------------------------------------

namespace {
constexpr std::size_t SmallChunkBytes = std::size_t{64} << 10;
constexpr std::size_t HugePageBytes = std::size_t{2} << 20;
// Held bytes from which new chunks are whole huge pages.
constexpr std::size_t HugeChunksFrom = std::size_t{4} << 20;
}  // namespace

// Returns the list head by reference so that callers can push and pop through it. Size must
// already be rounded by BlockBytes: sizes up to 4096 index SmallFree directly (128 is list 2),
// larger ones are searched one by one. The reference may point into LargeFree, whose growth can
// move it, so use it before the next call.
FBlendBlockArena::FFreeBlock*& FBlendBlockArena::FreeList(std::size_t Size) {
  if (Size <= MaxListedBytes) return SmallFree[Size / Granule];
  for (auto& [ListSize, Head] : LargeFree) {
    if (ListSize == Size) return Head;
  }
  LargeFree.emplace_back(Size, nullptr);
  return LargeFree.back().second;
}

// Takes a freed block of the same rounded size first, then carves from the current chunk, and only
// then asks the system for memory. A request of 0 bytes counts as 1, so every result is a distinct
// block of at least 64 bytes.
void* FBlendBlockArena::Allocate(std::size_t Bytes) {
  const std::size_t Size = BlockBytes(std::max<std::size_t>(Bytes, 1));
  FFreeBlock*& Head = FreeList(Size);
  if (Head) {
    FFreeBlock* Block = Head;
    Head = Block->Next;
    return Block;
  }
  if (Size > Left) {
    // Chunks stay at 64 KB until 4 MB are held, so a processor with few boxes stays small. When a
    // new shared chunk starts, the tail of the old one is no longer carved, though it stays
    // counted in HeldBytes until Reset.
    const std::size_t ChunkBytes = HeldBytes < HugeChunksFrom ? SmallChunkBytes : HugePageBytes;
    // A block of more than half a chunk has memory of its own; the chunk's rest stays in use.
    const bool bOwn = Size > ChunkBytes / 2;
    const std::size_t Bytes0 = bOwn ? Size : ChunkBytes;
    const std::size_t Align = Bytes0 >= HugePageBytes ? HugePageBytes : Granule;
    auto* Memory = static_cast<unsigned char*>(::operator new(Bytes0, std::align_val_t{Align}));
    // A hint: without it the chunk has small pages.
    if (Align == HugePageBytes) madvise(Memory, Bytes0 & ~(HugePageBytes - 1), MADV_HUGEPAGE);
    // The alignment is kept beside the address because the aligned delete in Reset must be given
    // the same one as the new.
    Held.push_back({Memory, Align});
    HeldBytes += Bytes0;
    // Cursor and Left are left alone here, so the next small request goes on carving the chunk
    // that was current before.
    if (bOwn) return Memory;
    Cursor = Memory;
    Left = ChunkBytes;
  }
  void* Block = Cursor;
  Cursor += Size;
  Left -= Size;
  return Block;
}

// Bytes has to round to the same size as at Allocate, or the block lands in a list whose users
// expect another size. Nothing returns to the system before Reset.
void FBlendBlockArena::Free(void* Block, std::size_t Bytes) {
  if (!Block) return;
  FFreeBlock*& Head = FreeList(BlockBytes(std::max<std::size_t>(Bytes, 1)));
  // The link is written into the block itself, which overwrites its first bytes: anything still
  // wanted from the block must be copied out before.
  Head = new (Block) FFreeBlock{Head};
}

// Every pointer handed out is dead after this. The free lists must be emptied too, since their
// links lie in the memory just deleted.
void FBlendBlockArena::Reset() {
  for (const FMemory& Memory : Held) ::operator delete(Memory.Start, std::align_val_t{Memory.Align});
  Held = TArray<FMemory>();
  LargeFree = {};
  std::fill(std::begin(SmallFree), std::end(SmallFree), nullptr);
  Cursor = nullptr;
  Left = 0;
  HeldBytes = 0;
}

// ---- Buckets ------------------------------------------------------------------------------

namespace {
// The first chunk's room for Count boxes (at most a chunk).
int32 FirstChunkRoom(int32 Count) { return Count <= 1 ? 1 : Count <= 4 ? 4 : Count <= 8 ? 8 : FGridCell::ChunkSize; }
// Chunks after the first for Count boxes, and the room of their list (a power of two).
int32 MoreChunkCount(int32 Count) { return Count <= FGridCell::ChunkSize ? 0 : (Count - 1) / FGridCell::ChunkSize; }
// Room for 1 chunk is 2, for 3 is 4, for 5 is 8. No room is stored in a cell; it is worked out
// from Count each time, so Add, Release and GetAllocatedSize agree only while they all use these
// helpers.
int32 MoreChunkRoom(int32 Chunks) {
  int32 Room = 2;
  while (Room < Chunks) Room *= 2;
  return Chunks == 0 ? 0 : Room;
}
std::size_t BoxBytes(int32 Boxes) { return sizeof(FGridCell::FStoredBox) * static_cast<std::size_t>(Boxes); }
std::size_t ListBytes(int32 Room) { return sizeof(FGridCell::FStoredBox*) * static_cast<std::size_t>(Room); }

bool StoredOverlaps(const FBox& A, const FGridCell::FStoredBox& B) {
  return A.Max.X >= B.Min.X && A.Min.X <= B.Max.X && A.Max.Y >= B.Min.Y && A.Min.Y <= B.Max.Y && A.Max.Z >= B.Min.Z &&
         A.Min.Z <= B.Max.Z;
}
}  // namespace

// Block sizes are derived from Count, so it must still be intact here and is cleared last. With 40
// boxes that is a first chunk of 18, two more chunks and a list with room for 2. Arena must be the
// one that Add was given.
void FGridCell::Release(FBlendBlockArena& Arena) {
  if (FirstChunk) Arena.Free(FirstChunk, BoxBytes(FirstChunkRoom(std::min(Count, ChunkSize))));
  const int32 Chunks = MoreChunkCount(Count);
  for (int32 Chunk = 0; Chunk < Chunks; ++Chunk) Arena.Free(MoreChunks[Chunk], BoxBytes(ChunkSize));
  if (MoreChunks) Arena.Free(MoreChunks, ListBytes(MoreChunkRoom(Chunks)));
  *this = FGridCell();
}

void FGridCell::Add(const FBox& Box, FBlendBlockArena& Arena) {
  const FStoredBox Stored{Box.Min, Box.Max};
  if (Count < ChunkSize) {
    // Grown a little at a time, never past a whole chunk.
    const int32 Room = Count == 0 ? 0 : FirstChunkRoom(Count);
    // The first chunk is full exactly when Count equals its derived room, which happens at 0, 1, 4
    // and 8; it then grows to 1, 4, 8 and 18.
    if (Count == Room) {
      auto* Grown = static_cast<FStoredBox*>(Arena.Allocate(BoxBytes(FirstChunkRoom(Count + 1))));
      if (FirstChunk) {
        // Copied before the old chunk is freed, because Free writes its list link over the first
        // box.
        std::copy(FirstChunk, FirstChunk + Count, Grown);
        Arena.Free(FirstChunk, BoxBytes(Room));
      }
      FirstChunk = Grown;
    }
    FirstChunk[Count++] = Stored;
    return;
  }
  // Position inside the last further chunk; 0 means that the existing chunks are all full. At
  // Count 18 the first further chunk is made, at 19 the box goes to MoreChunks[0][1], and at 36 a
  // second chunk is needed.
  const int32 InChunk = (Count - ChunkSize) % ChunkSize;
  int32 Chunks = MoreChunkCount(Count);
  if (InChunk == 0) {
    // A new chunk of 18, its list's room doubled when full.
    const int32 Room = MoreChunkRoom(Chunks);
    // Chunks equals Room at 0, 2, 4, 8 and so on, so the list is copied only when its room runs
    // out. At Count 54 there are 2 chunks in a list of 2, and the list grows to 4.
    if (Chunks == Room) {
      auto* Grown = static_cast<FStoredBox**>(Arena.Allocate(ListBytes(MoreChunkRoom(Chunks + 1))));
      if (MoreChunks) {
        std::copy(MoreChunks, MoreChunks + Chunks, Grown);
        Arena.Free(MoreChunks, ListBytes(Room));
      }
      MoreChunks = Grown;
    }
    MoreChunks[Chunks++] = static_cast<FStoredBox*>(Arena.Allocate(BoxBytes(ChunkSize)));
  }
  MoreChunks[Chunks - 1][InChunk] = Stored;
  ++Count;
}

bool FGridCell::Overlaps(const FBox& Box) const {
  const int32 First = std::min(Count, ChunkSize);
  for (int32 Index = 0; Index < First; ++Index) {
    if (StoredOverlaps(Box, FirstChunk[Index])) return true;
  }
  // Rest counts the boxes not yet covered by earlier chunks. With 40 boxes it is 22, then 4, so
  // chunk 0 is tested in full and only the first 4 places of chunk 1, the rest of which was never
  // written.
  for (int32 Rest = Count - ChunkSize, Chunk = 0; Rest > 0; Rest -= ChunkSize, ++Chunk) {
    const FStoredBox* Boxes = MoreChunks[Chunk];
    for (int32 Index = 0, End = std::min(Rest, ChunkSize); Index < End; ++Index) {
      if (StoredOverlaps(Box, Boxes[Index])) return true;
    }
  }
  return false;
}

// Sums the rounded block sizes this cell uses now; smaller blocks it outgrew are on the arena's
// free lists and are not counted.
std::size_t FGridCell::GetAllocatedSize() const {
  if (Count == 0) return 0;
  const int32 Chunks = MoreChunkCount(Count);
  std::size_t Bytes = FBlendBlockArena::BlockBytes(BoxBytes(FirstChunkRoom(std::min(Count, ChunkSize))));
  Bytes += static_cast<std::size_t>(Chunks) * FBlendBlockArena::BlockBytes(BoxBytes(ChunkSize));
  if (Chunks > 0) Bytes += FBlendBlockArena::BlockBytes(ListBytes(MoreChunkRoom(Chunks)));
  return Bytes;
}

namespace {
// Every bit of the value and both coordinates reaches the low bits the table masks (a plain
// multiply leaves X out of them, so a row of cells would share one probe chain).
std::size_t CellHash(uint8 Value, FIntPoint Cell) {
  // Y passes through uint32 before it is widened: a negative Y would otherwise be sign-extended
  // and set all the upper bits that hold X.
  uint64 Key = (static_cast<uint64>(static_cast<uint32>(Cell.X)) << 32) | static_cast<uint32>(Cell.Y);
  Key ^= static_cast<uint64>(Value) * 0x9E3779B97F4A7C15ull;
  // The shifts bring high bits down and the multiplications carry low bits up; both are needed
  // because X starts in the upper half of the key.
  Key = (Key ^ (Key >> 30)) * 0xBF58476D1CE4E5B9ull;
  Key = (Key ^ (Key >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::size_t>(Key ^ (Key >> 31));
}
}  // namespace

// Probes slot after slot from the hash position until the key matches or an empty slot ends the
// chain. The loop has no other end, so the table must keep at least one empty slot, which the
// limit in FindOrAdd ensures. The pointer is good only until the next rebuild.
const FGridCell* FBlendCellTable::Find(uint8 Value, FIntPoint Cell) const {
  if (NumSlots == 0) return nullptr;
  const std::size_t Mask = NumSlots - 1;
  for (std::size_t Slot = CellHash(Value, Cell) & Mask;; Slot = (Slot + 1) & Mask) {
    const FSlot& Entry = Slots[Slot];
    if (Entry.Cell.Count == 0) return nullptr;
    if (Entry.Key == Cell && Entry.Cell.Value == Value) return &Entry.Cell;
  }
}

void FBlendCellTable::Prefetch(uint8 Value, FIntPoint Cell) const {
  // Only the first slot of the probe chain is fetched; after a collision the wanted cell may lie
  // further on.
  if (NumSlots > 0) QD::PrefetchLine(&Slots[CellHash(Value, Cell) & (NumSlots - 1)]);
}

// Moves every used cell to a new table and recounts NumUsed on the way, so cells released
// beforehand simply drop out. NewSlots must be a power of two, for the mask, and larger than the
// number of used cells, or the search for a free slot would not end.
void FBlendCellTable::Rebuild(std::size_t NewSlots) {
  const std::size_t Bytes = NewSlots * sizeof(FSlot);
  // Slots are 32 bytes, so 65536 of them make the first table of 2 MB. Sizes double from there,
  // which keeps Bytes a whole number of huge pages. Both places that delete the table work out
  // this alignment again from NumSlots, so the rule has to be the same in all three.
  const std::size_t Align = Bytes >= HugePageBytes ? HugePageBytes : alignof(FSlot);
  auto* Grown = static_cast<FSlot*>(::operator new(Bytes, std::align_val_t{Align}));
  if (Align == HugePageBytes) madvise(Grown, Bytes, MADV_HUGEPAGE);
  // Gives each slot a Count of 0, which is what marks it empty. It comes after the madvise call
  // because memory gets its pages when first written.
  std::uninitialized_value_construct_n(Grown, NewSlots);
  const std::size_t Mask = NewSlots - 1;
  NumUsed = 0;
  for (std::size_t Old = 0; Old < NumSlots; ++Old) {
    if (Slots[Old].Cell.Count == 0) continue;
    std::size_t Slot = CellHash(Slots[Old].Cell.Value, Slots[Old].Key) & Mask;
    while (Grown[Slot].Cell.Count > 0) Slot = (Slot + 1) & Mask;
    // A plain copy hands over the chunk pointers. The old slots are then deleted without Release,
    // so each chunk still has one owner.
    Grown[Slot] = Slots[Old];
    ++NumUsed;
  }
  if (Slots) {
    const std::size_t OldBytes = NumSlots * sizeof(FSlot);
    ::operator delete(Slots, std::align_val_t{OldBytes >= HugePageBytes ? HugePageBytes : alignof(FSlot)});
  }
  Slots = Grown;
  NumSlots = NewSlots;
}

// The first call makes 64 slots; the 49th cell would pass three quarters of them and doubles the
// table to 128. Since any call may rebuild, a reference returned earlier must not be used after
// the next one.
FGridCell& FBlendCellTable::FindOrAdd(uint8 Value, FIntPoint Cell) {
  // Twice the room, every cell moved to its place in it.
  if ((NumUsed + 1) * 4 > NumSlots * 3) Rebuild(std::max<std::size_t>(64, NumSlots * 2));
  const std::size_t Mask = NumSlots - 1;
  std::size_t Slot = CellHash(Value, Cell) & Mask;
  for (; Slots[Slot].Cell.Count > 0; Slot = (Slot + 1) & Mask) {
    if (Slots[Slot].Key == Cell && Slots[Slot].Cell.Value == Value) return Slots[Slot].Cell;
  }
  Slots[Slot].Key = Cell;
  Slots[Slot].Cell.Value = Value;
  // Counted before the cell holds a box. Until the caller adds one, the slot still reads as empty
  // and another call could take it again.
  ++NumUsed;
  return Slots[Slot].Cell;
}

// Scans the whole table, whatever the number of matching cells. NumUsed is not lowered here; the
// rebuild at the end counts it anew.
void FBlendCellTable::RemoveValue(uint8 Value, FBlendBlockArena& Arena) {
  bool bAny = false;
  for (std::size_t Slot = 0; Slot < NumSlots; ++Slot) {
    FGridCell& Cell = Slots[Slot].Cell;
    if (Cell.Count == 0 || Cell.Value != Value) continue;
    Cell.Release(Arena);
    bAny = true;
  }
  // The holes would cut other cells' probe chains: the rest moves to a fresh table.
  if (bAny) Rebuild(NumSlots);
}

// The cells' chunk pointers are dropped, not freed, so both callers reset the arena right after.
void FBlendCellTable::Clear() {
  if (Slots) {
    const std::size_t Bytes = NumSlots * sizeof(FSlot);
    ::operator delete(Slots, std::align_val_t{Bytes >= HugePageBytes ? HugePageBytes : alignof(FSlot)});
  }
  Slots = nullptr;
  NumSlots = 0;
  NumUsed = 0;
}

std::size_t FBlendCellTable::GetValueBytes(uint8 Value) const {
  std::size_t Bytes = 0;
  for (std::size_t Slot = 0; Slot < NumSlots; ++Slot) {
    const FGridCell& Cell = Slots[Slot].Cell;
    if (Cell.Count > 0 && Cell.Value == Value) Bytes += sizeof(FSlot) + Cell.GetAllocatedSize();
  }
  return Bytes;
}

// Buckets of a processor get Store from its constructor and never reach the allocation; a bucket
// on its own makes its store on the first Add.
FBlendBucketStore& FBlendValueBucket::GetStore() {
  if (!Store) {
    OwnStore = std::make_unique<FBlendBucketStore>();
    Store = OwnStore.get();
  }
  return *Store;
}

const FGridCell* FBlendValueBucket::FindCell(FIntPoint Cell) const {
  // The NumUsed test also guards Store, which is still null in a lone bucket that never had a box.
  return NumUsed == 0 ? nullptr : Store->Cells.Find(Value, Cell);
}

void FBlendValueBucket::PrefetchSlot(const FBox& Box) const {
  if (NumUsed > 0) Store->Cells.Prefetch(Value, FIntPoint(CellCoordinate(Box.Min.X), CellCoordinate(Box.Min.Y)));
}

void FBlendValueBucket::PrefetchBoxes(const FBox& Box) const {
  // Reads the table slot itself, so it pays off only when PrefetchSlot ran for the same box early
  // enough.
  const FGridCell* Cell = FindCell(FIntPoint(CellCoordinate(Box.Min.X), CellCoordinate(Box.Min.Y)));
  if (!Cell) return;
  // At most the first 4 boxes are asked for, even in a full cell.
  QD::PrefetchSpan(Cell->FirstBoxes(), BoxBytes(std::min(Cell->Count, 4)), 4);
}

// Looks only in the cells the box covers in X and Y. That is enough because Add stores a box in
// every cell it covers, so two boxes that meet share a cell; boxes touching at X = 10000 both
// cover cell 1. Height is not part of the key and is settled by the box test.
bool FBlendValueBucket::Overlaps(const FBox& Box) const {
  if (NumUsed == 0) return false;
  const int32 MinX = CellCoordinate(Box.Min.X), MaxX = CellCoordinate(Box.Max.X);
  const int32 MinY = CellCoordinate(Box.Min.Y), MaxY = CellCoordinate(Box.Max.Y);
  for (int32 X = MinX; X <= MaxX; ++X) {
    for (int32 Y = MinY; Y <= MaxY; ++Y) {
      const FGridCell* Cell = Store->Cells.Find(Value, FIntPoint(X, Y));
      if (Cell && Cell->Overlaps(Box)) return true;
    }
  }
  return false;
}

// Stores the box once per covered cell: X from 9000 to 21000 with Y from 0 to 500 takes cells 0, 1
// and 2, three copies in all. A very large box therefore costs memory and time in proportion to
// its ground area.
void FBlendValueBucket::Add(const FBox& Box) {
  FBlendBucketStore& Shared = GetStore();
  const int32 MinX = CellCoordinate(Box.Min.X), MaxX = CellCoordinate(Box.Max.X);
  const int32 MinY = CellCoordinate(Box.Min.Y), MaxY = CellCoordinate(Box.Max.Y);
  for (int32 X = MinX; X <= MaxX; ++X) {
    for (int32 Y = MinY; Y <= MaxY; ++Y) {
      FGridCell& Cell = Shared.Cells.FindOrAdd(Value, FIntPoint(X, Y));
      // Must come before Cell.Add, which raises Count: a count of 0 here means that the cell is
      // new to this bucket.
      NumUsed += Cell.Count == 0;
      Cell.Add(Box, Shared.Arena);
    }
  }
}

// A bucket with its own store drops everything at once. One in a shared store may take out only
// its own cells, at the price of a scan and a rebuild of the whole table.
void FBlendValueBucket::Reset() {
  if (NumUsed == 0) return;
  NumUsed = 0;
  if (OwnStore) {
    OwnStore->Cells.Clear();
    OwnStore->Arena.Reset();
  } else {
    Store->Cells.RemoveValue(Value, Store->Arena);
  }
}

std::size_t FBlendValueBucket::GetAllocatedSize() const { return Store ? Store->Cells.GetValueBytes(Value) : 0; }

// ---- Index lookups -------------------------------------------------------------------------

int32 FMeshBlendPrimitiveDataIndexHelper::GetMaterialIndex(UMaterialInterface* Material) {
  if (!IsValid(Material)) return -1;
  const TWeakObjectPtr<UMaterialInterface> Key(Material);
  if (auto It = CachedMaterialIndexes.find(Key); It != CachedMaterialIndexes.end()) return It->second;
  int32 Index = -1;
  // A material without the parameter is not cached and is asked again next time, while an index
  // out of range is cached as -1.
  if (!Material->GetScalarParameterPrimitiveDataIndex(AutoBlendIDName, Index)) return -1;
  if (Index < 0 || Index > MaxPrimitiveDataIndex) Index = -1;
  CachedMaterialIndexes[Key] = Index;
  return Index;
}

int32 FMeshBlendPrimitiveDataIndexHelper::GetComponentIndex(UStaticMeshComponent* Component) {
  UStaticMesh* Mesh = Component->GetStaticMesh();
  if (!Mesh) return -1;
  bool bHasOverrides = false;
  for (const auto& Override : Component->OverrideMaterials) bHasOverrides |= Override.Get() != nullptr;
  // With any override the answer depends on the component, so it is worked out slot by slot and
  // not cached under the mesh. In both paths the first slot with an index decides for the whole
  // component.
  if (bHasOverrides) {
    const int32 Slots = std::max(Num(Component->OverrideMaterials), Num(Mesh->StaticMaterials));
    for (int32 Slot = 0; Slot < Slots; ++Slot) {
      UObject* Material = Component->GetMaterial(Slot);
      // A slot the component leaves empty falls back to the mesh's own material.
      if (!Material && Slot < Num(Mesh->StaticMaterials)) Material = Mesh->StaticMaterials[static_cast<size_t>(Slot)].MaterialInterface.Get();
      const int32 Index = GetMaterialIndex(Cast<UMaterialInterface>(Material));
      if (Index != -1) return Index;
    }
    return -1;
  }
  const TWeakObjectPtr<UStaticMesh> Key(Mesh);
  if (auto It = CachedMeshIndexes.find(Key); It != CachedMeshIndexes.end()) return It->second.PrimitiveDataIndex;
  int32 Result = -1;
  for (const FStaticMaterial& Slot : Mesh->StaticMaterials) {
    Result = GetMaterialIndex(Slot.MaterialInterface.Get());
    if (Result != -1) break;
  }
  // A result of -1 is stored as well, so a mesh without the parameter is searched once until
  // Reset.
  CachedMeshIndexes[Key].PrimitiveDataIndex = Result;
  return Result;
}

void FMeshBlendPrimitiveDataIndexHelper::Reset() {
  CachedMeshIndexes.clear();
  CachedMaterialIndexes.clear();
}

// ---- Values --------------------------------------------------------------------------------

uint8 UMeshBlendProcessor::NextBlendValue(EAutoBlendOption Option) {
  // Each counter walks base, base + 2, ..., base + 52, base + 1, ..., base + 51, then repeats.
  auto Advance = [](int32& Counter, int32 Base) {
    // The value handed out is the counter before it moves. For Small, 7 moves to 9, and 59 gives
    // (59 - 5) % 53 + 7 = 8, which starts the second half. As 53 is odd, steps of 2 reach all 53
    // values.
    const uint8 Value = static_cast<uint8>(Counter & 0xFF);
    Counter = (Counter - (Base - 2)) % 53 + Base;
    return Value;
  };
  // The walks cover 7 to 59, 70 to 122, 133 to 185 and 196 to 248, so size classes do not share
  // values while the counters are in range.
  switch (Option) {
    case EAutoBlendOption::Small: return Advance(SmallCounter, 7);
    case EAutoBlendOption::Medium: return Advance(MediumCounter, 70);
    case EAutoBlendOption::Large: return Advance(LargeCounter, 133);
    case EAutoBlendOption::Extra_Large: return Advance(ExtraLargeCounter, 196);
    case EAutoBlendOption::Disabled: break;
  }
  return 0;
}

uint8 UMeshBlendProcessor::PeekBlendValue(EAutoBlendOption Option, int32 Steps) const {
  int32 Counter = 0, Base = 0;
  switch (Option) {
    case EAutoBlendOption::Small: Counter = SmallCounter, Base = 7; break;
    case EAutoBlendOption::Medium: Counter = MediumCounter, Base = 70; break;
    case EAutoBlendOption::Large: Counter = LargeCounter, Base = 133; break;
    case EAutoBlendOption::Extra_Large: Counter = ExtraLargeCounter, Base = 196; break;
    case EAutoBlendOption::Disabled: return 0;
  }
  // On the walk each step adds 2 to the offset from the base, modulo 53; a counter set off the
  // walk is stepped one call at a time.
  if (Counter >= Base && Counter < Base + 53) {
    // Small at 55 with 8 steps gives (48 + 16) % 53 + 7 = 18, the same as stepping 57, 59, 8, 10,
    // 12, 14, 16, 18. Bases and step must match NextBlendValue, or the look-ahead fetches the
    // wrong buckets.
    return static_cast<uint8>(((Counter - Base + 2 * Steps) % 53 + Base) & 0xFF);
  }
  for (int32 Step = 0; Step < Steps; ++Step) Counter = (Counter - (Base - 2)) % 53 + Base;
  return static_cast<uint8>(Counter & 0xFF);
}

// The first free bucket wins and takes the box at once, so later boxes are tested against it. Each
// try moves the counter, also when it is refused, so the next box starts at a different value.
uint8 UMeshBlendProcessor::FindBlendValue(const FBox& Box, EAutoBlendOption Option) {
  for (int32 Try = 0; Try < CandidateTries; ++Try) {
    const uint8 Value = NextBlendValue(Option);
    FBlendValueBucket& Bucket = BlendValueBucket[Value];
    if (!Bucket.Overlaps(Box)) {
      Bucket.Add(Box);
      return Value;
    }
  }
  int32 ReserveBase = -1;
  switch (Option) {
    case EAutoBlendOption::Small: ReserveBase = 61; break;
    case EAutoBlendOption::Medium: ReserveBase = 124; break;
    case EAutoBlendOption::Large: ReserveBase = 187; break;
    case EAutoBlendOption::Extra_Large: ReserveBase = 250; break;
    case EAutoBlendOption::Disabled: break;
  }
  // Three reserve values per class lie just above its walk (61 to 63 for Small) and are tried in
  // fixed order, only when the 21 candidates are refused.
  for (int32 Offset = 0; Offset < 3; ++Offset) {
    const uint8 Value = ReserveBase < 0 ? 0 : static_cast<uint8>(ReserveBase + Offset);
    FBlendValueBucket& Bucket = BlendValueBucket[Value];
    if (!Bucket.Overlaps(Box)) {
      Bucket.Add(Box);
      return Value;
    }
  }
  // Reached when the reserve is refused too: the next value is handed out without a test, and the
  // box is not added to its bucket.
  return NextBlendValue(Option);
}

UMeshBlendProcessor::UMeshBlendProcessor() {
  for (std::size_t Value = 0; Value < BlendValueBucket.size(); ++Value) {
    // Buckets keep the address of the processor's own store, so they are tied to this object.
    BlendValueBucket[Value].Store = &BucketStore;
    BlendValueBucket[Value].Value = static_cast<uint8>(Value);
  }
}

// Buckets are destroyed before BucketStore, and each destructor calls Reset. With NumUsed at 0
// those return at once instead of scanning and rebuilding the shared table for each bucket.
UMeshBlendProcessor::~UMeshBlendProcessor() {
  // The store goes as a whole after them.
  for (FBlendValueBucket& Bucket : BlendValueBucket) Bucket.NumUsed = 0;
}

// The tags that ProcessActor put on components and actors stay, so components already done are
// still skipped afterwards.
void UMeshBlendProcessor::Reset() {
  // The store holds only the buckets' cells and blocks: they all go at once.
  for (FBlendValueBucket& Bucket : BlendValueBucket) Bucket.NumUsed = 0;
  BucketStore.Cells.Clear();
  BucketStore.Arena.Reset();
  PrimitiveDataIndexHelper.Reset();
  CurrentActor.Reset();
  ResetResumePosition();
}

std::size_t UMeshBlendProcessor::GetBucketAllocatedSize() const {
  return BucketStore.Arena.GetAllocatedSize() + BucketStore.Cells.GetAllocatedSize();
}

namespace MeshBlend {
EAutoBlendOption GetComponentWriteOption(UStaticMeshComponent* Component) {
  EAutoBlendOption Option = EAutoBlendOption::Disabled;
  if (!FindOptionTag(Component->ComponentTags, Option) && !FindActorOption(Component->GetOwner(), Option)) {
    // Set again so that the result does not depend on what an unsuccessful lookup left in Option.
    Option = EAutoBlendOption::Disabled;
  }
  if (Option == EAutoBlendOption::Disabled) FindMeshUserDataOption(Component, Option);
  return Option;
}

void EnsureInstanceCustomData(UInstancedStaticMeshComponent* Component, int32 Count) {
  if (Component->GetNumCustomDataFloats() < Count) Component->SetNumCustomDataFloats(Count);
}
}  // namespace MeshBlend

bool UMeshBlendProcessor::ProcessActor(AActor* Actor, double Deadline, bool bWriteDefaultData) {
  // An invalid actor counts as finished, so a caller that repeats until true moves on.
  if (!IsValid(Actor)) return true;
  // Only one interrupted actor is remembered: a call with another one discards the saved position.
  if (CurrentActor.Get() != Actor) {
    CurrentActor = Actor;
    ResetResumePosition();
  }
  TArray<UActorComponent*> Components;
  // The list is fetched anew on each call, and the saved component index counts in it, so resuming
  // relies on the order staying the same.
  Actor->GetComponents(Components);
  // One component or instance is handled per call before the deadline counts, so that a budget
  // of 0 slows the work down instead of stopping it.
  bool bMadeProgress = false;
  for (int32 ComponentIndex = std::max(ResumeComponentIndex, 0); ComponentIndex < Num(Components);
       ++ComponentIndex, bMadeProgress = true) {
    if (bMadeProgress && IsPastDeadline(Deadline)) {
      ResumeComponentIndex = ComponentIndex;
      return false;
    }
    UStaticMeshComponent* Component = MeshBlend::AsMeshComponent(Components[static_cast<size_t>(ComponentIndex)]);
    // The tag marks a component whose values are complete. Skipped components run the loop's
    // increment too and so count as progress.
    if (!IsValid(Component) || Contains(Component->ComponentTags, MeshBlendTags::HasPrimitiveData)) continue;
    const EAutoBlendOption Option = MeshBlend::GetComponentWriteOption(Component);
    if (Option == EAutoBlendOption::Disabled) continue;
    const int32 DataIndex = PrimitiveDataIndexHelper.GetComponentIndex(Component);
    if (DataIndex == -1) continue;
    const FBox LocalBounds = MeshLocalBounds(Component);

    if (auto* Instanced = Cast<UInstancedStaticMeshComponent>(Component)) {
      MeshBlend::EnsureInstanceCustomData(Instanced, DataIndex + 1);
      // Read after the call above, which may have raised it, because it is the row length used to
      // find an instance's floats.
      const int32 Floats = Instanced->GetNumCustomDataFloats();
      const int32 Count = Instanced->GetInstanceCount();
      // In a large component the buckets outgrow the caches and every test would wait on
      // memory, so the boxes are made a few instances ahead and the slot, then the boxes, each
      // is likely to test are asked for: the value it will try first is the walk's, assuming one
      // try for each instance before it (a wrong guess costs only the wait).
      constexpr int32 Lead = 8, Ring = 32;
      // Boxes from Instance to Instance + 16 are alive at once, so 17 ring places must not
      // collide, and the mask needs a power of two. Instance 40 sits in place 8, which is
      // overwritten only by 72, made when Instance reaches 56.
      static_assert(2 * Lead < Ring && (Ring & (Ring - 1)) == 0);
      std::array<FBox, Ring> Ahead;
      auto BoxOf = [&Ahead](int32 Instance) -> FBox& { return Ahead[static_cast<size_t>(Instance & (Ring - 1))]; };
      const int32 First = std::max(ResumeInstanceIndex, 0);
      // The ring is local to this call, so after a resume it is filled again from the first open
      // instance.
      int32 Made = First;
      for (int32 Instance = First; Instance < Count; ++Instance, bMadeProgress = true) {
        if (bMadeProgress && IsPastDeadline(Deadline)) {
          ResumeComponentIndex = ComponentIndex;
          ResumeInstanceIndex = Instance;
          return false;
        }
        // Makes 17 boxes on the first pass and then one per instance, until the last instance is
        // reached.
        for (const int32 Last = std::min(Count - 1, Instance + 2 * Lead); Made <= Last; ++Made) {
          FTransform InstanceTransform;
          Instanced->GetInstanceTransform(Made, InstanceTransform, true);
          BoxOf(Made) = TransformBox(LocalBounds, InstanceTransform);
        }
        // The slot is asked for 16 instances ahead and the boxes 8 ahead, so the slot has had 8
        // instances' time to arrive before PrefetchBoxes reads it.
        if (Instance + 2 * Lead < Count) BlendValueBucket[PeekBlendValue(Option, 2 * Lead)].PrefetchSlot(BoxOf(Instance + 2 * Lead));
        if (Instance + Lead < Count) BlendValueBucket[PeekBlendValue(Option, Lead)].PrefetchBoxes(BoxOf(Instance + Lead));
        const float Value = FindBlendValue(BoxOf(Instance), Option) / 255.0f;
        // Floats lie instance after instance: instance 10 with 4 floats and index 3 is place 43.
        // The factors are widened first so that the product cannot overflow int32.
        const size_t Slot = static_cast<size_t>(Instance) * static_cast<size_t>(Floats) + static_cast<size_t>(DataIndex);
        if (Slot < Instanced->PerInstanceSMCustomData.size()) Instanced->PerInstanceSMCustomData[Slot] = Value;
      }
      // Marked once after the last instance, not at each stop at the deadline.
      Instanced->MarkRenderStateDirty();
    } else {
      const float Value = FindBlendValue(TransformBox(LocalBounds, Component->GetComponentTransform()), Option) / 255.0f;
      if (bWriteDefaultData) Component->SetDefaultCustomPrimitiveDataFloat(DataIndex, Value);
      else Component->SetCustomPrimitiveDataFloat(DataIndex, Value);
    }
    // The next instanced component must start at its first instance, not where a resumed one went
    // on.
    ResumeInstanceIndex = 0;
    // Added only once all instances are written, so a component cut off by the deadline is taken
    // up again.
    Component->ComponentTags.push_back(MeshBlendTags::HasPrimitiveData);
  }
  ResetResumePosition();
  // The actor is tagged even when none of its components received a value.
  Actor->Tags.push_back(MeshBlendTags::HasPrimitiveData);
  CurrentActor.Reset();
  return true;
}
