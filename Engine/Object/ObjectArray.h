#pragma once
// The global object array: every live object has a slot whose index is reused after the
// object is deleted. Each slot carries a serial number that changes on reuse, which is what
// weak pointers compare against, and the internal flags (garbage, root set).
// Objects are also indexed by their outer and by their exact class, so finding the objects
// inside an outer or of a class costs what it returns rather than a pass over every slot.

#include <functional>
#include <memory>

#include "Core/Containers.h"
#include "Object/ObjectMacros.h"

class UClass;
class UObject;

struct FUObjectItem {
  UObject* Object = nullptr;
  int32 SerialNumber = 0;
  uint32 Flags = 0;  // EInternalObjectFlags
  // Garbage collection: the collection that last reached the object.
  uint32 MarkEpoch = 0;
  // Where the object sits in the outer and class indices (-1: not indexed).
  int32 OuterSlot = -1;
  int32 ClassSlot = -1;
  // Has made default subobjects, which garbage collection keeps alive with it.
  bool bHasDefaultSubobjects = false;
  const UObject* IndexedOuter = nullptr;
  const UClass* IndexedClass = nullptr;

  bool HasFlag(EInternalObjectFlags F) const { return (Flags & static_cast<uint32>(F)) != 0; }
};

class FUObjectArray {
 public:
  using FObjectListener = std::function<void(UObject*, int32 /*Index*/)>;

  static FUObjectArray& Get();
  FUObjectArray();
  ~FUObjectArray();

  int32 AllocateIndex(UObject* Object);
  void FreeIndex(int32 Index);

  const FUObjectItem* IndexToItem(int32 Index) const;
  FUObjectItem* IndexToItem(int32 Index);
  int32 GetSerialNumber(int32 Index) const;
  int32 GetObjectArrayNum() const { return Num(Items); }
  int32 GetObjectCount() const { return LiveCount; }

  // Listeners run on the game thread when an object has been fully created and when it is
  // about to be deleted. Handles are positive; 0 means none.
  int32 AddCreationListener(FObjectListener Listener);
  void RemoveCreationListener(int32 Handle);
  int32 AddDeletionListener(FObjectListener Listener);
  void RemoveDeletionListener(int32 Handle);
  void NotifyCreated(UObject* Object, int32 Index);
  void NotifyDeleted(UObject* Object, int32 Index);

  // Index maintenance: an object is indexed under its outer from construction and under its
  // class once the class is known; both move when the object is renamed or its class is set.
  void IndexOuter(UObject* Object, const UObject* Outer);
  void IndexClass(UObject* Object, const UClass* Class);
  // Objects directly inside the outer, or of exactly the class, in no particular order
  // (garbage included); none when there are none.
  const TArray<UObject*>* FindObjectsWithOuter(const UObject* Outer) const;
  const TArray<UObject*>* FindObjectsOfExactClass(const UClass* Class) const;
  // True when the address is a live object (one not yet deleted), without reading it.
  bool IsLiveObject(const UObject* Object) const;

 private:
  struct FIndices;
  std::unique_ptr<FIndices> Indices;
  TArray<FUObjectItem> Items;
  TArray<int32> FreeIndices;
  int32 LiveCount = 0;
  int32 NextSerial = 1;
  int32 NextListenerHandle = 1;
  TArray<std::pair<int32, FObjectListener>> CreationListeners;
  TArray<std::pair<int32, FObjectListener>> DeletionListeners;
};
