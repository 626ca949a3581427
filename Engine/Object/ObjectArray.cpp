/*
 * Keeps a table of slots, one for each registered object, and threads several indexes through it:
 * names in a hash, the inners of each outer, and the instances of each exact class. AllocateIndex
 * only fills a slot; HashName, IndexOuter and IndexClass then enter the object into the indexes,
 * and FreeIndex takes it out of them before the slot joins the free list. Links are slot numbers
 * rather than pointers, with -1 as the end of a list. Creation and deletion listeners are kept
 * apart from the slots and run through one shared loop.
 */
#include "Object/ObjectArray.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "Object/Class.h"
#include "Object/Object.h"

namespace {
uint32 NameKeyHash(const UObject* Outer, FName Name) {
  // The name's index fills the upper 32 bits and its number the lower 32, so index 5 with number 2
  // gives 0x0000000500000002. The cast to uint32 keeps a negative number from spreading its sign
  // into the index half.
  const uint64 Key = (static_cast<uint64>(Name.GetComparisonIndex()) << 32) | static_cast<uint32>(Name.GetNumber());
  uint64 H = (static_cast<uint64>(reinterpret_cast<std::uintptr_t>(Outer)) ^ (Key * 0x9E3779B97F4A7C15ull)) *
             0xC2B2AE3D27D4EB4Full;
  H ^= H >> 31;
  return static_cast<uint32>(H ^ (H >> 32));
}
}  // namespace

FUObjectArray::FUObjectArray() : Chunks(new std::atomic<FUObjectItem*>[MaxChunks]) {
  for (int32 I = 0; I < MaxChunks; ++I) Chunks[I].store(nullptr, std::memory_order_relaxed);
}

// Frees the slot chunks only; the objects they point to are not deleted here.
FUObjectArray::~FUObjectArray() {
  for (int32 I = 0; I < NumChunks; ++I) delete[] Chunks[I].load(std::memory_order_relaxed);
}

std::atomic<FUObjectArray*> FUObjectArray::Instance{nullptr};

FUObjectArray& FUObjectArray::Make() {
  // Never destroyed: objects deleted by other statics' destructors at exit still find their
  // slots, and objects left at exit stay reachable.
  static FUObjectArray& Array = *new FUObjectArray;
  // The static is built once, but this store repeats on every call with the same pointer. Release
  // order lets a thread that loads it with acquire see a fully built array.
  Instance.store(&Array, std::memory_order_release);
  return Array;
}

// Reuses the most recently freed slot first and extends the table only when the free list is
// empty. The new slot is in no index yet.
int32 FUObjectArray::AllocateIndex(UObject* Object) {
  int32 Index;
  if (FreeHead >= 0) {
    // A free slot has no place in a name chain, so HashNext serves as its free-list link. It must
    // be read before the slot is reset below.
    Index = FreeHead;
    FreeHead = ItemAt(Index).HashNext;
  } else {
    Index = NumItems.load(std::memory_order_relaxed);
    if ((Index >> ChunkBits) >= NumChunks) {
      if (NumChunks >= MaxChunks) {
        std::fprintf(stderr, "Fatal error: more than %d objects at once.\n", MaxChunks * ChunkSize);
        std::abort();
      }
      Chunks[NumChunks].store(new FUObjectItem[ChunkSize], std::memory_order_release);
      ++NumChunks;
    }
    // The count is raised only after the chunk is stored, so a reader that acquires the new count
    // can also see the chunk behind it.
    NumItems.store(Index + 1, std::memory_order_release);
  }
  FUObjectItem& Item = ItemAt(Index);
  Item = FUObjectItem();
  Item.Object = Object;
  Item.SerialNumber = NextSerial;
  // Serial numbers stay positive however long the process runs; 0 means a free slot.
  NextSerial = NextSerial == std::numeric_limits<int32>::max() ? 1 : NextSerial + 1;
  ++LiveCount;
  return Index;
}

void FUObjectArray::FreeIndex(int32 Index) {
  FUObjectItem* Found = IndexToItem(Index);
  // Freeing an unknown or already free index does nothing, which keeps a slot from entering the
  // free list twice.
  if (!Found || !Found->Object) return;
  if (Found->Flags & FUObjectItem::HashedBit) UnlinkName(Index);
  UnlinkOuter(Index);
  UnlinkClass(Index);
  ReleaseInners(Index);
  // The flag is read after UnlinkClass on purpose: if the object was the last entry in its own
  // class list, that call has already dropped the list and cleared the bit.
  if (Found->Flags & FUObjectItem::ClassHeadBit) ReleaseClassList(Index);
  FUObjectItem& Item = ItemAt(Index);
  // Every unlink above reads links stored in this slot, so the reset has to come last.
  Item = FUObjectItem();
  Item.HashNext = FreeHead;
  FreeHead = Index;
  --LiveCount;
}

int32 FUObjectArray::AddCreationListener(FObjectListener Listener) {
  const int32 Handle = NextListenerHandle++;
  CreationListeners.emplace_back(Handle, std::move(Listener));
  return Handle;
}

int32 FUObjectArray::AddDeletionListener(FObjectListener Listener) {
  const int32 Handle = NextListenerHandle++;
  DeletionListeners.emplace_back(Handle, std::move(Listener));
  return Handle;
}

void FUObjectArray::RemoveCreationListener(int32 Handle) { RemoveListener(CreationListeners, Handle); }
void FUObjectArray::RemoveDeletionListener(int32 Handle) { RemoveListener(DeletionListeners, Handle); }

void FUObjectArray::RemoveListener(TArray<std::pair<int32, FObjectListener>>& Listeners, int32 Handle) {
  // Zero marks a cleared entry, so it is not accepted as a handle.
  if (Handle <= 0) return;
  if (NotifyDepth == 0) {
    std::erase_if(Listeners, [Handle](const auto& P) { return P.first == Handle; });
    return;
  }
  // While listeners run, a removed one is only cleared, so the running loop's places hold.
  for (auto& Entry : Listeners) {
    if (Entry.first == Handle) {
      Entry.first = 0;
      bListenersRemoved = true;
    }
  }
}

void FUObjectArray::Notify(TArray<std::pair<int32, FObjectListener>>& Listeners, UObject* Object, int32 Index) {
  if (Listeners.empty()) return;
  // Listeners added by a listener run from the next object on.
  const std::size_t Count = Listeners.size();
  ++NotifyDepth;
  for (std::size_t I = 0; I < Count && I < Listeners.size(); ++I) {
    if (Listeners[I].first == 0) continue;
    const FObjectListener Fn = Listeners[I].second;  // the list may grow while it runs
    Fn(Object, Index);
  }
  // Listeners may cause further notifications, so only the outermost loop erases the cleared
  // entries. It sweeps both lists, since a creation listener may have removed a deletion listener.
  if (--NotifyDepth == 0 && bListenersRemoved) {
    bListenersRemoved = false;
    std::erase_if(CreationListeners, [](const auto& P) { return P.first == 0; });
    std::erase_if(DeletionListeners, [](const auto& P) { return P.first == 0; });
  }
}

void FUObjectArray::NotifyCreated(UObject* Object, int32 Index) { Notify(CreationListeners, Object, Index); }
void FUObjectArray::NotifyDeleted(UObject* Object, int32 Index) { Notify(DeletionListeners, Object, Index); }

// ---- Outer and class lists ------------------------------------------------------------------

namespace {
// Appends to and unlinks from a list threaded through the slots by two link members; the
// first entry's Prev is the last entry.
template <int32 FUObjectItem::*Next, int32 FUObjectItem::*Prev, typename TItemAt>
void AppendLink(int32& First, int32 Index, TItemAt&& ItemAt) {
  FUObjectItem& Item = ItemAt(Index);
  Item.*Next = -1;
  if (First < 0) {
    First = Index;
    Item.*Prev = Index;
    return;
  }
  // Keeping the last entry in the head's Prev makes appending constant time. With the list 3, 5
  // and new index 7: slot 3's Prev gives 5, then 5's Next becomes 7, 7's Prev becomes 5 and 3's
  // Prev becomes 7.
  FUObjectItem& Head = ItemAt(First);
  const int32 Last = Head.*Prev;
  ItemAt(Last).*Next = Index;
  Item.*Prev = Last;
  Head.*Prev = Index;
}

// Keeps the head's Prev on the last entry in each case. From 3, 5, 7, removing 3 makes 5 the head
// with Prev 7; removing 7 ends the list at 5 and sets 3's Prev to 5. Removing a sole entry leaves
// First at -1. The index must be in this list, as nothing here checks it.
template <int32 FUObjectItem::*Next, int32 FUObjectItem::*Prev, typename TItemAt>
void UnlinkLink(int32& First, int32 Index, TItemAt&& ItemAt) {
  FUObjectItem& Item = ItemAt(Index);
  const int32 After = Item.*Next;
  const int32 Before = Item.*Prev;
  if (First == Index) {
    First = After;
    if (After >= 0) ItemAt(After).*Prev = Before;
  } else {
    ItemAt(Before).*Next = After;
    if (After >= 0) ItemAt(After).*Prev = Before;
    else ItemAt(First).*Prev = Before;
  }
  Item.*Next = -1;
  Item.*Prev = -1;
}
}  // namespace

// Checks that the slot still holds this very object, so an object without a slot gives -1. The
// object is read to get its index, so its memory must still exist.
int32 FUObjectArray::SlotOf(const UObject* Object) const {
  if (!Object) return -1;
  const int32 Index = Object->GetInternalIndex();
  const FUObjectItem* Item = IndexToItem(Index);
  return Item && Item->Object == Object ? Index : -1;
}

// Returns a pointer so that callers can change the head in place. Null means the owner has no
// list, as for an object that is in none.
int32* FUObjectArray::OuterHead(int32 Owner) {
  if (Owner == NullOuterOwner) return &NullOuterFirst;
  return Owner >= 0 ? &ItemAt(Owner).FirstInner : nullptr;
}

int32 FUObjectArray::FirstWithOuter(const UObject* Outer) const {
  if (!Outer) return NullOuterFirst;
  const int32 Owner = SlotOf(Outer);
  return Owner >= 0 ? ItemAt(Owner).FirstInner : -1;
}

int32 FUObjectArray::FirstOfExactClass(const UClass* Class) const {
  const int32 Owner = SlotOf(static_cast<const UObject*>(Class));
  if (Owner < 0) return -1;
  auto It = ClassFirst.find(Owner);
  return It == ClassFirst.end() ? -1 : It->second;
}

void FUObjectArray::UnlinkOuter(int32 Index) {
  FUObjectItem& Item = ItemAt(Index);
  if (int32* First = OuterHead(Item.OuterOwner)) {
    UnlinkLink<&FUObjectItem::NextInner, &FUObjectItem::PrevInner>(*First, Index,
                                                                    [this](int32 I) -> FUObjectItem& { return ItemAt(I); });
  }
  Item.OuterOwner = -1;
}

void FUObjectArray::UnlinkClass(int32 Index) {
  FUObjectItem& Item = ItemAt(Index);
  if (Item.ClassOwner < 0) return;
  auto It = ClassFirst.find(Item.ClassOwner);
  if (It != ClassFirst.end()) {
    UnlinkLink<&FUObjectItem::NextOfClass, &FUObjectItem::PrevOfClass>(
        It->second, Index, [this](int32 I) -> FUObjectItem& { return ItemAt(I); });
    // An empty list is removed from the map and the owner's bit is cleared with it, so the bit is
    // set exactly while the map has an entry.
    if (It->second < 0) {
      ItemAt(Item.ClassOwner).Flags &= ~FUObjectItem::ClassHeadBit;
      ClassFirst.erase(It);
    }
  }
  Item.ClassOwner = -1;
}

// Detaches the inners without deleting them. Their owner is cleared because this slot may be
// reused, and a later unlink would otherwise edit the new occupant's list.
void FUObjectArray::ReleaseInners(int32 Owner) {
  int32 I = ItemAt(Owner).FirstInner;
  ItemAt(Owner).FirstInner = -1;
  while (I >= 0) {
    FUObjectItem& Inner = ItemAt(I);
    // The next link is taken before the lines below wipe it.
    I = Inner.NextInner;
    Inner.OuterOwner = -1;
    Inner.NextInner = Inner.PrevInner = -1;
  }
}

void FUObjectArray::ReleaseClassList(int32 Owner) {
  auto It = ClassFirst.find(Owner);
  if (It == ClassFirst.end()) return;
  for (int32 I = It->second; I >= 0;) {
    FUObjectItem& Instance = ItemAt(I);
    I = Instance.NextOfClass;
    Instance.ClassOwner = -1;
    Instance.NextOfClass = Instance.PrevOfClass = -1;
  }
  ClassFirst.erase(It);
}

void FUObjectArray::IndexOuter(UObject* Object, const UObject* Outer) {
  const int32 Index = SlotOf(Object);
  if (Index < 0) return;
  const int32 Owner = Outer ? SlotOf(Outer) : NullOuterOwner;
  // An object already listed under this outer keeps its place in the order. An outer without a
  // slot gives -1, and the object then ends up in no list.
  if (ItemAt(Index).OuterOwner == Owner && Owner != -1) return;
  UnlinkOuter(Index);
  if (int32* First = OuterHead(Owner)) {
    AppendLink<&FUObjectItem::NextInner, &FUObjectItem::PrevInner>(*First, Index,
                                                                    [this](int32 I) -> FUObjectItem& { return ItemAt(I); });
    ItemAt(Index).OuterOwner = Owner;
  }
}

void FUObjectArray::IndexClass(UObject* Object, const UClass* Class) {
  const int32 Index = SlotOf(Object);
  if (Index < 0) return;
  const int32 Owner = SlotOf(static_cast<const UObject*>(Class));
  if (ItemAt(Index).ClassOwner == Owner && Owner >= 0) return;
  UnlinkClass(Index);
  if (Owner < 0) return;
  // A new entry starts at -1, which AppendLink takes as an empty list.
  int32& First = ClassFirst.try_emplace(Owner, -1).first->second;
  AppendLink<&FUObjectItem::NextOfClass, &FUObjectItem::PrevOfClass>(First, Index,
                                                                      [this](int32 I) -> FUObjectItem& { return ItemAt(I); });
  ItemAt(Owner).Flags |= FUObjectItem::ClassHeadBit;
  ItemAt(Index).ClassOwner = Owner;
}

// ---- Name hash ------------------------------------------------------------------------------

void FUObjectArray::UnlinkName(int32 Index) {
  FUObjectItem& Item = ItemAt(Index);
  // The bucket comes from the stored hash, not from the object's present name, so unlinking still
  // works after a rename or a change of outer. Link points at the bucket or at a HashNext, so the
  // first entry needs no special case.
  int32* Link = &NameBuckets[Item.NameHash & static_cast<uint32>(Num(NameBuckets) - 1)];
  while (*Link >= 0 && *Link != Index) Link = &ItemAt(*Link).HashNext;
  if (*Link == Index) *Link = Item.HashNext;
  Item.HashNext = -1;
  Item.Flags &= ~FUObjectItem::HashedBit;
  --NumHashed;
}

void FUObjectArray::GrowNameHash() {
  // Sizes are powers of two, so size minus one works as a bit mask. Growing from 1024 to 2048
  // moves hash 1500 from bucket 476 to bucket 1500.
  const int32 NewSize = NameBuckets.empty() ? 1024 : Num(NameBuckets) * 2;
  TArray<int32> Old(static_cast<std::size_t>(NewSize), -1);
  Old.swap(NameBuckets);
  const uint32 Mask = static_cast<uint32>(NewSize - 1);
  for (int32 Head : Old) {
    for (int32 I = Head; I >= 0;) {
      FUObjectItem& Item = ItemAt(I);
      const int32 Next = Item.HashNext;
      int32& Bucket = NameBuckets[Item.NameHash & Mask];
      Item.HashNext = Bucket;
      Bucket = I;
      I = Next;
    }
  }
}

// Call after the object's name or outer has changed, since both are read from the object here.
// Until then a lookup by the new name misses it.
void FUObjectArray::HashName(UObject* Object) {
  const int32 Index = SlotOf(Object);
  if (Index < 0) return;
  if (ItemAt(Index).Flags & FUObjectItem::HashedBit) UnlinkName(Index);
  const UObject* Outer = Object->GetOuter();
  const FName Name = Object->GetFName();
  // One entry is kept for each outer and name: the newcomer replaces the earlier object, which
  // keeps its slot but is no longer found by name.
  if (UObject* Existing = FindByName(Outer, Name)) UnlinkName(Existing->GetInternalIndex());
  // Grows once there are as many entries as buckets. This also creates the first 1024 buckets, as
  // 0 >= 0 holds for an empty table, and must precede the bucket choice below.
  if (NumHashed >= Num(NameBuckets)) GrowNameHash();
  FUObjectItem& Item = ItemAt(Index);
  Item.NameHash = NameKeyHash(Outer, Name);
  int32& Bucket = NameBuckets[Item.NameHash & static_cast<uint32>(Num(NameBuckets) - 1)];
  Item.HashNext = Bucket;
  Bucket = Index;
  Item.Flags |= FUObjectItem::HashedBit;
  ++NumHashed;
}

void FUObjectArray::UnhashName(UObject* Object) {
  const int32 Index = SlotOf(Object);
  if (Index >= 0 && (ItemAt(Index).Flags & FUObjectItem::HashedBit)) UnlinkName(Index);
}

UObject* FUObjectArray::FindByName(const UObject* Outer, FName Name) const {
  if (NameBuckets.empty()) return nullptr;
  const uint32 Hash = NameKeyHash(Outer, Name);
  for (int32 I = NameBuckets[Hash & static_cast<uint32>(Num(NameBuckets) - 1)]; I >= 0;) {
    const FUObjectItem& Item = ItemAt(I);
    // The stored hash is compared first to skip most chain entries cheaply; outer and name are
    // still checked because different keys can share a hash.
    if (Item.NameHash == Hash && Item.Object->GetOuter() == Outer && Item.Object->GetFName() == Name) return Item.Object;
    I = Item.HashNext;
  }
  return nullptr;
}
