#include "MeshBlendProcessor.h"

#include <cmath>

#include "Core/HugePagePool.h"
#include "Core/Prefetch.h"
#include "Core/Threading.h"
#include "Framework/StaticMeshComponent.h"
#include "Object/Reflection.h"
#include "World/Actor.h"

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

int32 CellCoordinate(double Value) { return static_cast<int32>(std::floor(Value * 0.0001)); }

// The axis-aligned box around Local moved by Transform.
FBox TransformBox(const FBox& Local, const FTransform& Transform) {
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
  if (!Mesh || !Mesh->LocalBounds.IsValid) return FBox(FVector(0.0), FVector(0.0));
  return Mesh->LocalBounds;
}

bool IsPastDeadline(double Deadline) { return Deadline < FPlatformTime::Seconds(); }
}  // namespace

// ---- Buckets ------------------------------------------------------------------------------

namespace {
// Never destroyed: cells may be freed during static destruction.
FHugePageBlockPool& BoxPool() {
  static FHugePageBlockPool* Pool = new FHugePageBlockPool();
  return *Pool;
}

// The first chunk's room for Count boxes (at most a chunk).
int32 FirstChunkRoom(int32 Count) { return Count <= 1 ? 1 : Count <= 4 ? 4 : Count <= 8 ? 8 : FGridCell::ChunkSize; }
// Chunks after the first for Count boxes, and the room of their list (a power of two).
int32 MoreChunkCount(int32 Count) { return Count <= FGridCell::ChunkSize ? 0 : (Count - 1) / FGridCell::ChunkSize; }
int32 MoreChunkRoom(int32 Chunks) {
  int32 Room = 2;
  while (Room < Chunks) Room *= 2;
  return Chunks == 0 ? 0 : Room;
}
constexpr std::size_t ChunkBytes = sizeof(FGridCell::FStoredBox) * FGridCell::ChunkSize;

bool StoredOverlaps(const FBox& A, const FGridCell::FStoredBox& B) {
  return A.Max.X >= B.Min.X && A.Min.X <= B.Max.X && A.Max.Y >= B.Min.Y && A.Min.Y <= B.Max.Y && A.Max.Z >= B.Min.Z &&
         A.Min.Z <= B.Max.Z;
}
}  // namespace

FGridCell::~FGridCell() {
  if (FirstChunk) BoxPool().Free(FirstChunk, sizeof(FStoredBox) * static_cast<std::size_t>(FirstChunkRoom(std::min(Count, ChunkSize))));
  const int32 Chunks = MoreChunkCount(Count);
  for (int32 Chunk = 0; Chunk < Chunks; ++Chunk) BoxPool().Free(MoreChunks[Chunk], ChunkBytes);
  if (MoreChunks) BoxPool().Free(MoreChunks, sizeof(FStoredBox*) * static_cast<std::size_t>(MoreChunkRoom(Chunks)));
}

void FGridCell::Swap(FGridCell& Other) noexcept {
  std::swap(Count, Other.Count);
  std::swap(FirstChunk, Other.FirstChunk);
  std::swap(MoreChunks, Other.MoreChunks);
}

void FGridCell::Add(const FBox& Box) {
  const FStoredBox Stored{Box.Min, Box.Max};
  if (Count < ChunkSize) {
    // Grown a little at a time, never past a whole chunk.
    const int32 Room = Count == 0 ? 0 : FirstChunkRoom(Count);
    if (Count == Room) {
      auto* Grown = static_cast<FStoredBox*>(BoxPool().Allocate(sizeof(FStoredBox) * static_cast<std::size_t>(FirstChunkRoom(Count + 1))));
      if (FirstChunk) {
        std::copy(FirstChunk, FirstChunk + Count, Grown);
        BoxPool().Free(FirstChunk, sizeof(FStoredBox) * static_cast<std::size_t>(Room));
      }
      FirstChunk = Grown;
    }
    FirstChunk[Count++] = Stored;
    return;
  }
  const int32 InChunk = (Count - ChunkSize) % ChunkSize;
  int32 Chunks = MoreChunkCount(Count);
  if (InChunk == 0) {
    // A new chunk of 18, its list's room doubled when full.
    const int32 Room = MoreChunkRoom(Chunks);
    if (Chunks == Room) {
      const int32 NewRoom = MoreChunkRoom(Chunks + 1);
      auto* Grown = static_cast<FStoredBox**>(BoxPool().Allocate(sizeof(FStoredBox*) * static_cast<std::size_t>(NewRoom)));
      if (MoreChunks) {
        std::copy(MoreChunks, MoreChunks + Chunks, Grown);
        BoxPool().Free(MoreChunks, sizeof(FStoredBox*) * static_cast<std::size_t>(Room));
      }
      MoreChunks = Grown;
    }
    MoreChunks[Chunks++] = static_cast<FStoredBox*>(BoxPool().Allocate(ChunkBytes));
  }
  MoreChunks[Chunks - 1][InChunk] = Stored;
  ++Count;
}

bool FGridCell::Overlaps(const FBox& Box) const {
  const int32 First = std::min(Count, ChunkSize);
  for (int32 Index = 0; Index < First; ++Index) {
    if (StoredOverlaps(Box, FirstChunk[Index])) return true;
  }
  for (int32 Rest = Count - ChunkSize, Chunk = 0; Rest > 0; Rest -= ChunkSize, ++Chunk) {
    const FStoredBox* Boxes = MoreChunks[Chunk];
    for (int32 Index = 0, End = std::min(Rest, ChunkSize); Index < End; ++Index) {
      if (StoredOverlaps(Box, Boxes[Index])) return true;
    }
  }
  return false;
}

std::size_t FGridCell::GetAllocatedSize() const {
  if (Count == 0) return 0;
  auto Block = [](std::size_t Bytes) { return FHugePageBlockPool::BlockBytes(Bytes); };
  const int32 Chunks = MoreChunkCount(Count);
  std::size_t Bytes = Block(sizeof(FStoredBox) * static_cast<std::size_t>(FirstChunkRoom(std::min(Count, ChunkSize))));
  Bytes += static_cast<std::size_t>(Chunks) * Block(ChunkBytes);
  if (Chunks > 0) Bytes += Block(sizeof(FStoredBox*) * static_cast<std::size_t>(MoreChunkRoom(Chunks)));
  return Bytes;
}

namespace {
// Every bit of both coordinates reaches the low bits the table masks (a plain multiply leaves
// X out of them, so a row of cells would share one probe chain).
std::size_t CellHash(FIntPoint Cell) {
  uint64 Key = (static_cast<uint64>(static_cast<uint32>(Cell.X)) << 32) | static_cast<uint32>(Cell.Y);
  Key = (Key ^ (Key >> 30)) * 0xBF58476D1CE4E5B9ull;
  Key = (Key ^ (Key >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::size_t>(Key ^ (Key >> 31));
}
}  // namespace

const FGridCell* FBlendValueBucket::FindCell(FIntPoint Cell) const {
  if (Slots.empty()) return nullptr;
  const std::size_t Mask = Slots.size() - 1;
  for (std::size_t Slot = CellHash(Cell) & Mask;; Slot = (Slot + 1) & Mask) {
    const FCellSlot& Entry = Slots[Slot];
    if (Entry.Cell.Count == 0) return nullptr;
    if (Entry.Key == Cell) return &Entry.Cell;
  }
}

void FBlendValueBucket::PrefetchSlot(const FBox& Box) const {
  if (Slots.empty()) return;
  const FIntPoint Cell(CellCoordinate(Box.Min.X), CellCoordinate(Box.Min.Y));
  QD::PrefetchFixed<sizeof(FCellSlot)>(&Slots[CellHash(Cell) & (Slots.size() - 1)]);
}

void FBlendValueBucket::PrefetchBoxes(const FBox& Box) const {
  const FGridCell* Cell = FindCell(FIntPoint(CellCoordinate(Box.Min.X), CellCoordinate(Box.Min.Y)));
  if (!Cell) return;
  QD::PrefetchSpan(Cell->FirstBoxes(), static_cast<std::size_t>(std::min(Cell->Count, 4)) * sizeof(FGridCell::FStoredBox), 4);
}

FGridCell& FBlendValueBucket::FindOrAddCell(FIntPoint Cell) {
  if ((static_cast<std::size_t>(NumUsed) + 1) * 4 > Slots.size() * 3) {
    // Twice the room, every cell moved to its place in it.
    TArray<FCellSlot> Old = std::move(Slots);
    Slots = TArray<FCellSlot>(std::max<std::size_t>(16, Old.size() * 2));
    const std::size_t Mask = Slots.size() - 1;
    for (FCellSlot& Entry : Old) {
      if (Entry.Cell.Count == 0) continue;
      std::size_t Slot = CellHash(Entry.Key) & Mask;
      while (Slots[Slot].Cell.Count > 0) Slot = (Slot + 1) & Mask;
      Slots[Slot].Key = Entry.Key;
      Slots[Slot].Cell = std::move(Entry.Cell);
    }
  }
  const std::size_t Mask = Slots.size() - 1;
  std::size_t Slot = CellHash(Cell) & Mask;
  for (; Slots[Slot].Cell.Count > 0; Slot = (Slot + 1) & Mask) {
    if (Slots[Slot].Key == Cell) return Slots[Slot].Cell;
  }
  // The caller adds a box at once, which marks the slot used.
  Slots[Slot].Key = Cell;
  ++NumUsed;
  return Slots[Slot].Cell;
}

bool FBlendValueBucket::Overlaps(const FBox& Box) const {
  if (NumUsed == 0) return false;
  const int32 MinX = CellCoordinate(Box.Min.X), MaxX = CellCoordinate(Box.Max.X);
  const int32 MinY = CellCoordinate(Box.Min.Y), MaxY = CellCoordinate(Box.Max.Y);
  for (int32 X = MinX; X <= MaxX; ++X) {
    for (int32 Y = MinY; Y <= MaxY; ++Y) {
      const FGridCell* Cell = FindCell(FIntPoint(X, Y));
      if (Cell && Cell->Overlaps(Box)) return true;
    }
  }
  return false;
}

void FBlendValueBucket::Add(const FBox& Box) {
  const int32 MinX = CellCoordinate(Box.Min.X), MaxX = CellCoordinate(Box.Max.X);
  const int32 MinY = CellCoordinate(Box.Min.Y), MaxY = CellCoordinate(Box.Max.Y);
  for (int32 X = MinX; X <= MaxX; ++X) {
    for (int32 Y = MinY; Y <= MaxY; ++Y) FindOrAddCell(FIntPoint(X, Y)).Add(Box);
  }
}

void FBlendValueBucket::Reset() {
  Slots = TArray<FCellSlot>();
  NumUsed = 0;
}

std::size_t FBlendValueBucket::GetAllocatedSize() const {
  std::size_t Bytes = Slots.capacity() * sizeof(FCellSlot);
  for (const FCellSlot& Entry : Slots) Bytes += Entry.Cell.GetAllocatedSize();
  return Bytes;
}

// ---- Index lookups -------------------------------------------------------------------------

int32 FMeshBlendPrimitiveDataIndexHelper::GetMaterialIndex(UMaterialInterface* Material) {
  if (!IsValid(Material)) return -1;
  const TWeakObjectPtr<UMaterialInterface> Key(Material);
  if (auto It = CachedMaterialIndexes.find(Key); It != CachedMaterialIndexes.end()) return It->second;
  int32 Index = -1;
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
  if (bHasOverrides) {
    const int32 Slots = std::max(Num(Component->OverrideMaterials), Num(Mesh->StaticMaterials));
    for (int32 Slot = 0; Slot < Slots; ++Slot) {
      UObject* Material = Component->GetMaterial(Slot);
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
    const uint8 Value = static_cast<uint8>(Counter & 0xFF);
    Counter = (Counter - (Base - 2)) % 53 + Base;
    return Value;
  };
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
  if (Counter >= Base && Counter < Base + 53) return static_cast<uint8>(((Counter - Base + 2 * Steps) % 53 + Base) & 0xFF);
  for (int32 Step = 0; Step < Steps; ++Step) Counter = (Counter - (Base - 2)) % 53 + Base;
  return static_cast<uint8>(Counter & 0xFF);
}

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
  for (int32 Offset = 0; Offset < 3; ++Offset) {
    const uint8 Value = ReserveBase < 0 ? 0 : static_cast<uint8>(ReserveBase + Offset);
    FBlendValueBucket& Bucket = BlendValueBucket[Value];
    if (!Bucket.Overlaps(Box)) {
      Bucket.Add(Box);
      return Value;
    }
  }
  return NextBlendValue(Option);
}

void UMeshBlendProcessor::Reset() {
  for (FBlendValueBucket& Bucket : BlendValueBucket) Bucket.Reset();
  PrimitiveDataIndexHelper.Reset();
  CurrentActor.Reset();
  ResetResumePosition();
}

std::size_t UMeshBlendProcessor::GetBucketAllocatedSize() const {
  std::size_t Bytes = 0;
  for (const FBlendValueBucket& Bucket : BlendValueBucket) Bytes += Bucket.GetAllocatedSize();
  return Bytes;
}

namespace MeshBlend {
EAutoBlendOption GetComponentWriteOption(UStaticMeshComponent* Component) {
  EAutoBlendOption Option = EAutoBlendOption::Disabled;
  if (!FindOptionTag(Component->ComponentTags, Option) && !FindActorOption(Component->GetOwner(), Option)) {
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
  if (!IsValid(Actor)) return true;
  if (CurrentActor.Get() != Actor) {
    CurrentActor = Actor;
    ResetResumePosition();
  }
  TArray<UActorComponent*> Components;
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
    if (!IsValid(Component) || Contains(Component->ComponentTags, MeshBlendTags::HasPrimitiveData)) continue;
    const EAutoBlendOption Option = MeshBlend::GetComponentWriteOption(Component);
    if (Option == EAutoBlendOption::Disabled) continue;
    const int32 DataIndex = PrimitiveDataIndexHelper.GetComponentIndex(Component);
    if (DataIndex == -1) continue;
    const FBox LocalBounds = MeshLocalBounds(Component);

    if (auto* Instanced = Cast<UInstancedStaticMeshComponent>(Component)) {
      MeshBlend::EnsureInstanceCustomData(Instanced, DataIndex + 1);
      const int32 Floats = Instanced->GetNumCustomDataFloats();
      const int32 Count = Instanced->GetInstanceCount();
      // In a large component the buckets outgrow the caches and every test would wait on
      // memory, so the boxes are made a few instances ahead and the slot, then the boxes, each
      // is likely to test are asked for: the value it will try first is the walk's, assuming one
      // try for each instance before it (a wrong guess costs only the wait).
      constexpr int32 Lead = 8, Ring = 32;
      static_assert(2 * Lead < Ring && (Ring & (Ring - 1)) == 0);
      std::array<FBox, Ring> Ahead;
      const int32 First = std::max(ResumeInstanceIndex, 0);
      int32 Made = First;
      auto MakeBox = [&](int32 Instance) {
        FTransform InstanceTransform;
        Instanced->GetInstanceTransform(Instance, InstanceTransform, true);
        Ahead[static_cast<size_t>(Instance & (Ring - 1))] = TransformBox(LocalBounds, InstanceTransform);
      };
      for (int32 Instance = First; Instance < Count; ++Instance, bMadeProgress = true) {
        if (bMadeProgress && IsPastDeadline(Deadline)) {
          ResumeComponentIndex = ComponentIndex;
          ResumeInstanceIndex = Instance;
          return false;
        }
        for (const int32 Last = std::min(Count - 1, Instance + 2 * Lead); Made <= Last; ++Made) MakeBox(Made);
        if (Instance + 2 * Lead < Count) {
          BlendValueBucket[PeekBlendValue(Option, 2 * Lead)].PrefetchSlot(Ahead[static_cast<size_t>((Instance + 2 * Lead) & (Ring - 1))]);
        }
        if (Instance + Lead < Count) {
          BlendValueBucket[PeekBlendValue(Option, Lead)].PrefetchBoxes(Ahead[static_cast<size_t>((Instance + Lead) & (Ring - 1))]);
        }
        const float Value = FindBlendValue(Ahead[static_cast<size_t>(Instance & (Ring - 1))], Option) / 255.0f;
        const size_t Slot = static_cast<size_t>(Instance) * static_cast<size_t>(Floats) + static_cast<size_t>(DataIndex);
        if (Slot < Instanced->PerInstanceSMCustomData.size()) Instanced->PerInstanceSMCustomData[Slot] = Value;
      }
      Instanced->MarkRenderStateDirty();
    } else {
      const float Value = FindBlendValue(TransformBox(LocalBounds, Component->GetComponentTransform()), Option) / 255.0f;
      if (bWriteDefaultData) Component->SetDefaultCustomPrimitiveDataFloat(DataIndex, Value);
      else Component->SetCustomPrimitiveDataFloat(DataIndex, Value);
    }
    ResumeInstanceIndex = 0;
    Component->ComponentTags.push_back(MeshBlendTags::HasPrimitiveData);
  }
  ResetResumePosition();
  Actor->Tags.push_back(MeshBlendTags::HasPrimitiveData);
  CurrentActor.Reset();
  return true;
}
