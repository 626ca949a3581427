#pragma once
// Fast arrays: an array of items replicated as a delta of the items each connection has not
// seen. An item carries a replication id (its identity on both ends) and a key that grows on
// every MarkItemDirty; the array's key grows on every change, so an unchanged array costs one
// comparison per connection.
//
//   struct FMyItem : FFastArraySerializerItem {
//     QD_STRUCT_DERIVED(FMyItem, FFastArraySerializerItem)
//     int32 Value = 0;
//     void PostReplicatedAdd(const struct FMyArray& Array);      // optional client callbacks
//     void PostReplicatedChange(const struct FMyArray& Array);
//     void PreReplicatedRemove(const struct FMyArray& Array);
//   };
//   struct FMyArray : FFastArraySerializer {
//     QD_STRUCT_DERIVED(FMyArray, FFastArraySerializer)
//     TArray<FMyItem> Items;
//     bool NetDeltaSerialize(FNetDeltaSerializeInfo& Parms) {
//       return FastArrayDeltaSerialize<FMyItem, FMyArray>(Items, Parms, *this);
//     }
//   };
//   // .cpp: QD_IMPLEMENT_STRUCT(FMyArray, Module) { QD_PROPERTY(R, Items); }
//   //       QD_NET_DELTA_SERIALIZER(FMyArray)
//
// The array may also declare PreReplicatedRemove / PostReplicatedAdd / PostReplicatedChange
// taking (const TArray<int32>& Indices, int32 FinalSize), and PostReplicatedReceive. An item
// type with QD_NET_SERIALIZER is written by its own NetSerialize; other items travel field by
// field. On a client, removals are announced first (while the items still exist), then
// additions, then changes; the removed items are taken out last, keeping the order of the rest.

#include "Core/CoreMinimal.h"
#include "Net/NetPropertySerializer.h"
#include "Net/NetSerialization.h"
#include "Object/Class.h"

struct FFastArraySerializer;

struct FFastArraySerializerItem {
  QD_STRUCT(FFastArraySerializerItem)

  FFastArraySerializerItem() = default;
  // A copy is a new item: it gets its own id when it is marked dirty.
  FFastArraySerializerItem(const FFastArraySerializerItem&) {}
  FFastArraySerializerItem& operator=(const FFastArraySerializerItem& Other) {
    if (this != &Other) ResetReplicationState();
    return *this;
  }
  // Moves (array growth, removal from the middle) keep the identity.
  FFastArraySerializerItem(FFastArraySerializerItem&&) noexcept = default;
  FFastArraySerializerItem& operator=(FFastArraySerializerItem&&) noexcept = default;

  int32 ReplicationID = INDEX_NONE;
  int32 ReplicationKey = INDEX_NONE;
  int32 MostRecentArrayReplicationKey = INDEX_NONE;

  // Client callbacks; item types hide these with their own.
  void PreReplicatedRemove(const FFastArraySerializer&) {}
  void PostReplicatedAdd(const FFastArraySerializer&) {}
  void PostReplicatedChange(const FFastArraySerializer&) {}

 protected:
  void ResetReplicationState() {
    ReplicationID = INDEX_NONE;
    ReplicationKey = INDEX_NONE;
    MostRecentArrayReplicationKey = INDEX_NONE;
  }
};

struct FFastArrayPostReceiveParameters {
  bool bHasMoreUnmappedReferences = false;
};

struct FFastArraySerializer {
  QD_STRUCT(FFastArraySerializer)

  FFastArraySerializer() = default;
  // Copies start a fresh history: ids are per array, not per value.
  FFastArraySerializer(const FFastArraySerializer&) {}
  FFastArraySerializer& operator=(const FFastArraySerializer& Other) {
    if (this != &Other) {
      IDCounter = 0;
      ArrayReplicationKey = 0;
    }
    return *this;
  }

  // Gives the item an id if it has none and moves its key on, so every connection gets it.
  void MarkItemDirty(FFastArraySerializerItem& Item);
  // After removing items, or changing several at once.
  void MarkArrayDirty();

  int32 GetArrayReplicationKey() const { return ArrayReplicationKey; }
  int32 GetIDCounter() const { return IDCounter; }

  // Array-level client callbacks; arrays hide these with their own.
  void PreReplicatedRemove(const TArray<int32>& RemovedIndices, int32 FinalSize) {}
  void PostReplicatedAdd(const TArray<int32>& AddedIndices, int32 FinalSize) {}
  void PostReplicatedChange(const TArray<int32>& ChangedIndices, int32 FinalSize) {}
  void PostReplicatedReceive(const FFastArrayPostReceiveParameters& Parameters) {}
  // Whether a changed item goes into the delta being written; one left out goes in a later one.
  // Arrays hide this with their own to spread a large change over several updates.
  bool ShouldWriteFastArrayItem(const FFastArraySerializerItem& Item) const { return true; }

 private:
  void IncrementArrayReplicationKey();

  int32 IDCounter = 0;
  int32 ArrayReplicationKey = 0;
};

// What one connection has of a fast array: the array key it last got and each item's key.
class FFastArrayBaseState : public INetDeltaBaseState {
 public:
  int32 ArrayReplicationKey = INDEX_NONE;
  TMap<int32, int32> IDToKey;
};

namespace QD::Net {
// Type-erased halves of the delta, shared by every item type.
struct FFastArrayItemOps {
  const UScriptStruct* ItemStruct = nullptr;
  int32 (*Num)(void* Items) = nullptr;
  FFastArraySerializerItem* (*At)(void* Items, int32 Index) = nullptr;
  FFastArraySerializerItem* (*AddDefault)(void* Items) = nullptr;
  void (*RemoveAt)(void* Items, int32 Index) = nullptr;
  // Optional: the array's choice of the changed items to write now.
  bool (*ShouldWrite)(const FFastArraySerializer& Array, const FFastArraySerializerItem& Item) = nullptr;
};
struct FFastArrayCallbacks {
  void* Array = nullptr;
  void (*PreRemove)(void* Items, void* Array, const TArray<int32>& Indices, int32 FinalSize) = nullptr;
  void (*PostAdd)(void* Items, void* Array, const TArray<int32>& Indices, int32 FinalSize) = nullptr;
  void (*PostChange)(void* Items, void* Array, const TArray<int32>& Indices, int32 FinalSize) = nullptr;
  void (*PostReceive)(void* Array, const FFastArrayPostReceiveParameters& Parameters) = nullptr;
};
bool FastArrayDeltaWrite(void* Items, const FFastArrayItemOps& Ops, FFastArraySerializer& Array,
                         FNetDeltaSerializeInfo& Parms);
bool FastArrayDeltaRead(void* Items, const FFastArrayItemOps& Ops, FFastArraySerializer& Array,
                        const FFastArrayCallbacks& Callbacks, FNetDeltaSerializeInfo& Parms);
}  // namespace QD::Net

template <typename TItem, typename TArraySerializer>
bool FastArrayDeltaSerialize(TArray<TItem>& Items, FNetDeltaSerializeInfo& Parms, TArraySerializer& Array) {
  static_assert(std::is_base_of_v<FFastArraySerializerItem, TItem>, "items derive from FFastArraySerializerItem");
  static_assert(std::is_base_of_v<FFastArraySerializer, TArraySerializer>, "the array derives from FFastArraySerializer");
  using FItems = TArray<TItem>;
  QD::Net::FFastArrayItemOps Ops;
  Ops.ItemStruct = StaticStructOf<TItem>();
  Ops.Num = [](void* I) { return static_cast<int32>(static_cast<FItems*>(I)->size()); };
  Ops.At = [](void* I, int32 Index) -> FFastArraySerializerItem* { return &(*static_cast<FItems*>(I))[Index]; };
  Ops.AddDefault = [](void* I) -> FFastArraySerializerItem* { return &static_cast<FItems*>(I)->emplace_back(); };
  Ops.RemoveAt = [](void* I, int32 Index) {
    auto& A = *static_cast<FItems*>(I);
    A.erase(A.begin() + Index);
  };
  Ops.ShouldWrite = [](const FFastArraySerializer& A, const FFastArraySerializerItem& Item) {
    return static_cast<const TArraySerializer&>(A).ShouldWriteFastArrayItem(static_cast<const TItem&>(Item));
  };
  if (Parms.IsWriting()) return QD::Net::FastArrayDeltaWrite(&Items, Ops, Array, Parms);

  QD::Net::FFastArrayCallbacks Callbacks;
  Callbacks.Array = &Array;
  Callbacks.PreRemove = [](void* I, void* A, const TArray<int32>& Indices, int32 FinalSize) {
    auto& ItemsRef = *static_cast<FItems*>(I);
    auto& ArrayRef = *static_cast<TArraySerializer*>(A);
    for (int32 Index : Indices) ItemsRef[Index].PreReplicatedRemove(ArrayRef);
    ArrayRef.PreReplicatedRemove(Indices, FinalSize);
  };
  Callbacks.PostAdd = [](void* I, void* A, const TArray<int32>& Indices, int32 FinalSize) {
    auto& ItemsRef = *static_cast<FItems*>(I);
    auto& ArrayRef = *static_cast<TArraySerializer*>(A);
    for (int32 Index : Indices) ItemsRef[Index].PostReplicatedAdd(ArrayRef);
    ArrayRef.PostReplicatedAdd(Indices, FinalSize);
  };
  Callbacks.PostChange = [](void* I, void* A, const TArray<int32>& Indices, int32 FinalSize) {
    auto& ItemsRef = *static_cast<FItems*>(I);
    auto& ArrayRef = *static_cast<TArraySerializer*>(A);
    for (int32 Index : Indices) ItemsRef[Index].PostReplicatedChange(ArrayRef);
    ArrayRef.PostReplicatedChange(Indices, FinalSize);
  };
  Callbacks.PostReceive = [](void* A, const FFastArrayPostReceiveParameters& P) {
    static_cast<TArraySerializer*>(A)->PostReplicatedReceive(P);
  };
  return QD::Net::FastArrayDeltaRead(&Items, Ops, Array, Callbacks, Parms);
}
