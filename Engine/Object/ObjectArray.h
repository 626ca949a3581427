#pragma once
// The global object array: every live object has a slot whose index is reused after the
// object is deleted. Each slot carries a serial number that changes on reuse, which is what
// weak pointers compare against, and the internal flags (garbage, root set).
// The slots also hold the object registry itself, as links between slot indices rather than
// containers per object: the name hash (outer, name) chains through the slots, and every
// object is linked into the list of its outer and of its exact class, so finding the objects
// inside an outer or of a class costs what it returns rather than a pass over every slot.
// Slots live in fixed chunks that never move, so the array grows without copying. Weak and
// checked pointers resolve on worker threads while the game thread makes objects: the table of
// chunks is allocated once at its full size and never moves either, and the slot count is
// atomic, so a read never touches memory a growing array let go of.

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>

#include "Core/Containers.h"
#include "Core/Name.h"
#include "Object/ObjectMacros.h"

class UClass;
class UObject;

struct FUObjectItem {
  UObject* Object = nullptr;
  int32 SerialNumber = 0;
  uint32 Flags = 0;  // EInternalObjectFlags, and the array's own bits above them
  // Garbage collection: the collection that last reached the object.
  uint32 MarkEpoch = 0;

  bool HasFlag(EInternalObjectFlags F) const { return (Flags & static_cast<uint32>(F)) != 0; }
  // Has made default subobjects, which garbage collection keeps alive with it.
  bool HasDefaultSubobjects() const { return (Flags & DefaultSubobjectsBit) != 0; }
  void SetHasDefaultSubobjects() { Flags |= DefaultSubobjectsBit; }

 private:
  friend class FUObjectArray;
  static constexpr uint32 DefaultSubobjectsBit = 1u << 29;
  static constexpr uint32 HashedBit = 1u << 30;     // in the name hash
  static constexpr uint32 ClassHeadBit = 1u << 31;  // heads a list of the objects of its class

  // Links are slot indices; -1 is none. The lists are doubly linked with the first entry's
  // Prev pointing at the last, so appending and unlinking are both constant time.
  int32 HashNext = -1;  // next in the name hash bucket; next free slot while free
  uint32 NameHash = 0;
  int32 OuterOwner = -1;  // slot of the outer whose list holds this one (NullOuterOwner: none)
  int32 FirstInner = -1;
  int32 NextInner = -1;
  int32 PrevInner = -1;
  int32 ClassOwner = -1;  // slot of the class whose list holds this one
  int32 NextOfClass = -1;
  int32 PrevOfClass = -1;
};

class FUObjectArray {
 public:
  using FObjectListener = std::function<void(UObject*, int32 /*Index*/)>;

  // Asked for on every weak pointer's read: made on first use, then one load.
  static FUObjectArray& Get() {
    FUObjectArray* Made = Instance.load(std::memory_order_acquire);
    return Made ? *Made : Make();
  }
  FUObjectArray();
  ~FUObjectArray();
  FUObjectArray(const FUObjectArray&) = delete;
  FUObjectArray& operator=(const FUObjectArray&) = delete;

  int32 AllocateIndex(UObject* Object);
  void FreeIndex(int32 Index);

  const FUObjectItem* IndexToItem(int32 Index) const {
    return static_cast<uint32>(Index) < static_cast<uint32>(NumItems.load(std::memory_order_acquire)) ? &ItemAt(Index) : nullptr;
  }
  FUObjectItem* IndexToItem(int32 Index) {
    return static_cast<uint32>(Index) < static_cast<uint32>(NumItems.load(std::memory_order_acquire)) ? &ItemAt(Index) : nullptr;
  }
  int32 GetSerialNumber(int32 Index) const {
    const FUObjectItem* Item = IndexToItem(Index);
    return Item ? Item->SerialNumber : 0;
  }
  int32 GetObjectArrayNum() const { return NumItems.load(std::memory_order_acquire); }
  int32 GetObjectCount() const { return LiveCount; }

  // Listeners run on the game thread when an object has been fully created and when it is
  // about to be deleted. Handles are positive; 0 means none.
  int32 AddCreationListener(FObjectListener Listener);
  void RemoveCreationListener(int32 Handle);
  int32 AddDeletionListener(FObjectListener Listener);
  void RemoveDeletionListener(int32 Handle);
  void NotifyCreated(UObject* Object, int32 Index);
  void NotifyDeleted(UObject* Object, int32 Index);

  // Index maintenance: an object is listed under its outer from construction and under its
  // class once the class is known; both move when the object is renamed or its class is set.
  // An outer or class that is deleted first lets go of the objects it listed.
  void IndexOuter(UObject* Object, const UObject* Outer);
  void IndexClass(UObject* Object, const UClass* Class);
  // Objects directly inside the outer (a none outer: the outermost objects), or of exactly
  // the class, in the order they were listed, garbage included. The visitor must not move
  // objects between outers or classes, nor delete any.
  template <typename TVisitor>
  void ForEachObjectWithOuter(const UObject* Outer, TVisitor&& Visit) const {
    for (int32 I = FirstWithOuter(Outer); I >= 0; I = ItemAt(I).NextInner) Visit(ItemAt(I).Object);
  }
  template <typename TVisitor>
  void ForEachObjectOfExactClass(const UClass* Class, TVisitor&& Visit) const {
    for (int32 I = FirstOfExactClass(Class); I >= 0; I = ItemAt(I).NextOfClass) Visit(ItemAt(I).Object);
  }
  bool HasObjectsWithOuter(const UObject* Outer) const { return FirstWithOuter(Outer) >= 0; }

  // The name hash: (outer, name) of every live object that is not garbage. Hashing an object
  // replaces one hashed under the same outer and name.
  void HashName(UObject* Object);
  void UnhashName(UObject* Object);
  UObject* FindByName(const UObject* Outer, FName Name) const;

 private:
  static FUObjectArray& Make();
  static std::atomic<FUObjectArray*> Instance;

  static constexpr int32 ChunkBits = 11;
  static constexpr int32 ChunkSize = 1 << ChunkBits;
  // 134 million slots; the table of chunk pointers takes 512 KB.
  static constexpr int32 MaxChunks = 1 << 16;
  static constexpr int32 NullOuterOwner = -2;

  const FUObjectItem& ItemAt(int32 Index) const {
    return Chunks[Index >> ChunkBits].load(std::memory_order_acquire)[Index & (ChunkSize - 1)];
  }
  FUObjectItem& ItemAt(int32 Index) { return Chunks[Index >> ChunkBits].load(std::memory_order_acquire)[Index & (ChunkSize - 1)]; }
  // The slot of a live object, or -1 when the address is not the object its slot holds.
  int32 SlotOf(const UObject* Object) const;
  int32 FirstWithOuter(const UObject* Outer) const;
  int32 FirstOfExactClass(const UClass* Class) const;
  int32* OuterHead(int32 Owner);
  void UnlinkOuter(int32 Index);
  void UnlinkClass(int32 Index);
  void ReleaseInners(int32 Owner);
  void ReleaseClassList(int32 Owner);
  void UnlinkName(int32 Index);
  void GrowNameHash();
  void RemoveListener(TArray<std::pair<int32, FObjectListener>>& Listeners, int32 Handle);
  void Notify(TArray<std::pair<int32, FObjectListener>>& Listeners, UObject* Object, int32 Index);

  // MaxChunks entries, made once; a chunk is published before the slot count covers it.
  std::unique_ptr<std::atomic<FUObjectItem*>[]> Chunks;
  int32 NumChunks = 0;
  std::atomic<int32> NumItems{0};
  int32 FreeHead = -1;
  int32 LiveCount = 0;
  int32 NextSerial = 1;
  int32 NullOuterFirst = -1;
  std::unordered_map<int32, int32> ClassFirst;  // class slot -> first object of the class
  TArray<int32> NameBuckets;                    // a power of two in size, or empty
  int32 NumHashed = 0;
  int32 NextListenerHandle = 1;
  int32 NotifyDepth = 0;
  bool bListenersRemoved = false;
  TArray<std::pair<int32, FObjectListener>> CreationListeners;
  TArray<std::pair<int32, FObjectListener>> DeletionListeners;
};
