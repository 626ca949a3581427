#include "Object/ObjectArray.h"

#include <unordered_map>
#include <unordered_set>

#include "Object/Object.h"

struct FUObjectArray::FIndices {
  std::unordered_map<const UObject*, TArray<UObject*>> ByOuter;
  std::unordered_map<const UClass*, TArray<UObject*>> ByClass;
  std::unordered_set<const UObject*> LiveObjects;
};

namespace {
// Swaps the entry with the last one of its list, so removal does not move the rest.
template <typename TKey>
void RemoveFromIndex(std::unordered_map<TKey, TArray<UObject*>>& Index, TKey Key, int32 FUObjectItem::*Slot,
                     TArray<FUObjectItem>& Items, int32 Position) {
  auto It = Index.find(Key);
  if (It == Index.end()) return;
  TArray<UObject*>& List = It->second;
  const std::size_t P = static_cast<std::size_t>(Position);
  if (P >= List.size()) return;
  UObject* Moved = List.back();
  List[P] = Moved;
  List.pop_back();
  if (P < List.size()) Items[static_cast<std::size_t>(Moved->GetInternalIndex())].*Slot = Position;
  if (List.empty()) Index.erase(It);
}
}  // namespace

FUObjectArray::FUObjectArray() : Indices(std::make_unique<FIndices>()) {}
FUObjectArray::~FUObjectArray() = default;

bool FUObjectArray::IsLiveObject(const UObject* Object) const { return Indices->LiveObjects.contains(Object); }

FUObjectArray& FUObjectArray::Get() {
  static FUObjectArray Array;
  return Array;
}

int32 FUObjectArray::AllocateIndex(UObject* Object) {
  int32 Index;
  if (!FreeIndices.empty()) {
    Index = FreeIndices.back();
    FreeIndices.pop_back();
  } else {
    Index = Num(Items);
    Items.emplace_back();
  }
  FUObjectItem& Item = Items[static_cast<std::size_t>(Index)];
  Item.Object = Object;
  Item.SerialNumber = NextSerial++;
  Item.Flags = 0;
  Item.MarkEpoch = 0;
  Item.bHasDefaultSubobjects = false;
  Indices->LiveObjects.insert(Object);
  ++LiveCount;
  return Index;
}

void FUObjectArray::FreeIndex(int32 Index) {
  if (Index < 0 || Index >= Num(Items)) return;
  FUObjectItem& Item = Items[static_cast<std::size_t>(Index)];
  if (Item.OuterSlot >= 0) RemoveFromIndex(Indices->ByOuter, Item.IndexedOuter, &FUObjectItem::OuterSlot, Items, Item.OuterSlot);
  if (Item.ClassSlot >= 0) RemoveFromIndex(Indices->ByClass, Item.IndexedClass, &FUObjectItem::ClassSlot, Items, Item.ClassSlot);
  Item.OuterSlot = Item.ClassSlot = -1;
  Item.IndexedOuter = nullptr;
  Item.IndexedClass = nullptr;
  Indices->LiveObjects.erase(Item.Object);
  Item.Object = nullptr;
  Item.SerialNumber = 0;
  Item.Flags = 0;
  FreeIndices.push_back(Index);
  --LiveCount;
}

const FUObjectItem* FUObjectArray::IndexToItem(int32 Index) const {
  if (Index < 0 || Index >= Num(Items)) return nullptr;
  return &Items[static_cast<std::size_t>(Index)];
}

FUObjectItem* FUObjectArray::IndexToItem(int32 Index) {
  if (Index < 0 || Index >= Num(Items)) return nullptr;
  return &Items[static_cast<std::size_t>(Index)];
}

int32 FUObjectArray::GetSerialNumber(int32 Index) const {
  const FUObjectItem* Item = IndexToItem(Index);
  return Item ? Item->SerialNumber : 0;
}

int32 FUObjectArray::AddCreationListener(FObjectListener Listener) {
  const int32 Handle = NextListenerHandle++;
  CreationListeners.emplace_back(Handle, std::move(Listener));
  return Handle;
}

void FUObjectArray::RemoveCreationListener(int32 Handle) {
  std::erase_if(CreationListeners, [Handle](const auto& P) { return P.first == Handle; });
}

int32 FUObjectArray::AddDeletionListener(FObjectListener Listener) {
  const int32 Handle = NextListenerHandle++;
  DeletionListeners.emplace_back(Handle, std::move(Listener));
  return Handle;
}

void FUObjectArray::RemoveDeletionListener(int32 Handle) {
  std::erase_if(DeletionListeners, [Handle](const auto& P) { return P.first == Handle; });
}

void FUObjectArray::NotifyCreated(UObject* Object, int32 Index) {
  const auto Listeners = CreationListeners;  // a listener may remove itself
  for (const auto& [Handle, Fn] : Listeners) Fn(Object, Index);
}

void FUObjectArray::NotifyDeleted(UObject* Object, int32 Index) {
  const auto Listeners = DeletionListeners;
  for (const auto& [Handle, Fn] : Listeners) Fn(Object, Index);
}

void FUObjectArray::IndexOuter(UObject* Object, const UObject* Outer) {
  FUObjectItem* Item = IndexToItem(Object->GetInternalIndex());
  if (!Item) return;
  if (Item->OuterSlot >= 0) {
    if (Item->IndexedOuter == Outer) return;
    RemoveFromIndex(Indices->ByOuter, Item->IndexedOuter, &FUObjectItem::OuterSlot, Items, Item->OuterSlot);
  }
  TArray<UObject*>& List = Indices->ByOuter[Outer];
  Item = IndexToItem(Object->GetInternalIndex());
  Item->OuterSlot = Num(List);
  Item->IndexedOuter = Outer;
  List.push_back(Object);
}

void FUObjectArray::IndexClass(UObject* Object, const UClass* Class) {
  FUObjectItem* Item = IndexToItem(Object->GetInternalIndex());
  if (!Item) return;
  if (Item->ClassSlot >= 0) {
    if (Item->IndexedClass == Class) return;
    RemoveFromIndex(Indices->ByClass, Item->IndexedClass, &FUObjectItem::ClassSlot, Items, Item->ClassSlot);
    Item->ClassSlot = -1;
    Item->IndexedClass = nullptr;
  }
  if (!Class) return;
  TArray<UObject*>& List = Indices->ByClass[Class];
  Item->ClassSlot = Num(List);
  Item->IndexedClass = Class;
  List.push_back(Object);
}

const TArray<UObject*>* FUObjectArray::FindObjectsWithOuter(const UObject* Outer) const {
  auto It = Indices->ByOuter.find(Outer);
  return It == Indices->ByOuter.end() ? nullptr : &It->second;
}

const TArray<UObject*>* FUObjectArray::FindObjectsOfExactClass(const UClass* Class) const {
  auto It = Indices->ByClass.find(Class);
  return It == Indices->ByClass.end() ? nullptr : &It->second;
}
