#include "Net/FastArraySerializer.h"

#include <algorithm>

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FFastArraySerializerItem, QDNet) {}
QD_IMPLEMENT_STRUCT(FFastArraySerializer, QDNet) {}

void FFastArraySerializer::MarkItemDirty(FFastArraySerializerItem& Item) {
  if (Item.ReplicationID == INDEX_NONE) {
    // Ids come from one counter per array and never take the "none" value, even after wrapping.
    uint32 Next = static_cast<uint32>(IDCounter) + 1u;
    if (static_cast<int32>(Next) == INDEX_NONE) ++Next;
    IDCounter = static_cast<int32>(Next);
    Item.ReplicationID = IDCounter;
  }
  Item.ReplicationKey = static_cast<int32>(static_cast<uint32>(Item.ReplicationKey) + 1u);
  MarkArrayDirty();
}

void FFastArraySerializer::MarkArrayDirty() { IncrementArrayReplicationKey(); }

void FFastArraySerializer::IncrementArrayReplicationKey() {
  uint32 Next = static_cast<uint32>(ArrayReplicationKey) + 1u;
  if (static_cast<int32>(Next) == INDEX_NONE) ++Next;
  ArrayReplicationKey = static_cast<int32>(Next);
}

namespace QD::Net {

bool FastArrayDeltaWrite(void* Items, const FFastArrayItemOps& Ops, FFastArraySerializer& Array,
                         FNetDeltaSerializeInfo& Parms) {
  const auto* Old = dynamic_cast<const FFastArrayBaseState*>(Parms.OldState);
  if (Old && Old->ArrayReplicationKey == Array.GetArrayReplicationKey()) return false;

  auto New = std::make_shared<FFastArrayBaseState>();
  TArray<int32> Changed;
  bool bHeldBack = false;
  const int32 Count = Ops.Num(Items);
  for (int32 I = 0; I < Count; ++I) {
    FFastArraySerializerItem* Item = Ops.At(Items, I);
    // Added without MarkItemDirty: give it an identity now rather than never sending it.
    if (Item->ReplicationID == INDEX_NONE) Array.MarkItemDirty(*Item);
    TMap<int32, int32>::const_iterator It;
    bool bHeld = false;
    if (Old) {
      It = Old->IDToKey.find(Item->ReplicationID);
      bHeld = It != Old->IDToKey.end();
    }
    if (bHeld && It->second == Item->ReplicationKey) {
      New->IDToKey.insert_or_assign(Item->ReplicationID, Item->ReplicationKey);
      continue;
    }
    if (Ops.ShouldWrite && !Ops.ShouldWrite(Array, *Item)) {
      // Left for a later delta: the connection keeps what it has of the item, if anything.
      if (bHeld) New->IDToKey.insert_or_assign(Item->ReplicationID, It->second);
      bHeldBack = true;
      continue;
    }
    New->IDToKey.insert_or_assign(Item->ReplicationID, Item->ReplicationKey);
    Changed.push_back(I);
  }
  TArray<int32> Deleted;
  if (Old) {
    for (const auto& [ID, Key] : Old->IDToKey) {
      if (!New->IDToKey.contains(ID)) Deleted.push_back(ID);
    }
  }
  // With items held back the array is not up to date for this connection yet.
  New->ArrayReplicationKey = bHeldBack ? INDEX_NONE : Array.GetArrayReplicationKey();
  // The driver then considers the array again at its next pass, as it does for unmapped items.
  if (bHeldBack) Parms.bOutHasUnmapped = true;

  // Nothing new for this connection (an empty array is what a new copy has already).
  if (Changed.empty() && Deleted.empty()) {
    *Parms.NewState = New;
    return false;
  }

  FBitWriter& Ar = *Parms.Writer;
  uint32 NumDeleted = static_cast<uint32>(Deleted.size());
  Ar.SerializeIntPacked(NumDeleted);
  for (int32 ID : Deleted) Ar << ID;
  uint32 NumChanged = static_cast<uint32>(Changed.size());
  Ar.SerializeIntPacked(NumChanged);
  for (int32 Index : Changed) {
    FFastArraySerializerItem* Item = Ops.At(Items, Index);
    int32 ID = Item->ReplicationID;
    Ar << ID;
    FNetSerializeContext Ctx{Parms.Map};
    FNetPropertySerializer::SerializeStruct(Ar, Ops.ItemStruct, Item, Ctx);
    Item->MostRecentArrayReplicationKey = Array.GetArrayReplicationKey();
    if (Ctx.bHasUnmapped) {
      // The peer could not resolve a reference yet: send this item again next time.
      Parms.bOutHasUnmapped = true;
      New->IDToKey.insert_or_assign(ID, INDEX_NONE - 1);
      New->ArrayReplicationKey = INDEX_NONE;
    }
  }
  *Parms.NewState = New;
  return true;
}

bool FastArrayDeltaRead(void* Items, const FFastArrayItemOps& Ops, FFastArraySerializer& Array,
                        const FFastArrayCallbacks& Callbacks, FNetDeltaSerializeInfo& Parms) {
  FBitReader& Ar = *Parms.Reader;
  TMap<int32, int32> IDToIndex;
  for (int32 I = 0; I < Ops.Num(Items); ++I) IDToIndex.insert_or_assign(Ops.At(Items, I)->ReplicationID, I);

  uint32 NumDeleted = 0;
  Ar.SerializeIntPacked(NumDeleted);
  if (Ar.IsError() || static_cast<int64>(NumDeleted) > Ar.GetBitsLeft()) {
    Ar.SetError();
    return false;
  }
  TArray<int32> Removed;
  for (uint32 I = 0; I < NumDeleted; ++I) {
    int32 ID = 0;
    Ar << ID;
    if (Ar.IsError()) return false;
    auto It = IDToIndex.find(ID);
    if (It != IDToIndex.end() && !Contains(Removed, It->second)) Removed.push_back(It->second);
  }

  uint32 NumChanged = 0;
  Ar.SerializeIntPacked(NumChanged);
  if (Ar.IsError() || static_cast<int64>(NumChanged) > Ar.GetBitsLeft()) {
    Ar.SetError();
    return false;
  }
  TArray<int32> Added, Changed;
  for (uint32 I = 0; I < NumChanged; ++I) {
    int32 ID = 0;
    Ar << ID;
    if (Ar.IsError()) return false;
    FNetSerializeContext Ctx{Parms.Map};
    auto It = IDToIndex.find(ID);
    // A client's item key moves on with every update of the item it receives, so that code
    // on the client tells changed items by their (id, key) pair as the server does.
    if (It != IDToIndex.end()) {
      FFastArraySerializerItem* Item = Ops.At(Items, It->second);
      FNetPropertySerializer::SerializeStruct(Ar, Ops.ItemStruct, Item, Ctx);
      Item->ReplicationKey = static_cast<int32>(static_cast<uint32>(Item->ReplicationKey) + 1u);
      if (!Contains(Changed, It->second)) Changed.push_back(It->second);
    } else {
      const int32 Index = Ops.Num(Items);
      FFastArraySerializerItem* Item = Ops.AddDefault(Items);
      Item->ReplicationID = ID;
      Item->ReplicationKey = 0;
      FNetPropertySerializer::SerializeStruct(Ar, Ops.ItemStruct, Item, Ctx);
      IDToIndex.insert_or_assign(ID, Index);
      Added.push_back(Index);
    }
    if (Ctx.bHasUnmapped) Parms.bOutHasUnmapped = true;
    if (Ar.IsError()) return false;
  }

  const int32 FinalSize = Ops.Num(Items) - static_cast<int32>(Removed.size());
  if (!Removed.empty()) Callbacks.PreRemove(Items, Callbacks.Array, Removed, FinalSize);
  if (!Added.empty()) Callbacks.PostAdd(Items, Callbacks.Array, Added, FinalSize);
  if (!Changed.empty()) Callbacks.PostChange(Items, Callbacks.Array, Changed, FinalSize);
  std::sort(Removed.begin(), Removed.end(), std::greater<int32>());
  for (int32 Index : Removed) Ops.RemoveAt(Items, Index);
  FFastArrayPostReceiveParameters Post;
  Post.bHasMoreUnmappedReferences = Parms.bOutHasUnmapped;
  Callbacks.PostReceive(Callbacks.Array, Post);
  return true;
}

}  // namespace QD::Net
