// Garbage collection: objects marked as garbage, everything inside them, and every object no
// longer reachable from the root set are told BeginDestroy and FinishDestroy, then deleted.

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "Object/Class.h"
#include "Object/GCObject.h"
#include "Object/InstancedStruct.h"
#include "Object/ObjectInternals.h"
#include "Object/ReferenceCollector.h"
#include "Object/UObjectGlobals.h"

namespace {
// Raised by RequestGarbageCollection and lowered as the first act of CollectGarbage, so a request
// made while a collection is running survives it and asks for another one.
bool GGarbageRequested = false;
// An object counts as reached when its item's MarkEpoch equals this number. Raising it by one for
// each collection makes all marks of the last pass stale at once, with no sweep to clear them.
uint32 GMarkEpoch = 0;

// Weak, lazy and soft properties name an object without keeping it alive. The other object
// property kinds count as strong.
bool IsStrongReference(const FProperty* Property) {
  return !Property->IsA<FWeakObjectProperty>() && !Property->IsA<FLazyObjectProperty>() &&
         !Property->IsA<FSoftObjectProperty>();
}

// The reflected properties of each struct (its supers included) that can hold an object
// reference, found once per collection.
class FReferenceSchemas {
 public:
  // Callers loop over the returned list while visiting nested values, which can add schemas for
  // other structs. That is sound because an unordered_map keeps its elements in place when it
  // grows.
  const TArray<const FProperty*>& Of(const UStruct* Struct) {
    auto It = Schemas.find(Struct);
    if (It != Schemas.end()) return It->second;
    TArray<const FProperty*> Found;
    for (const UStruct* Level = Struct; Level; Level = Level->GetSuperStruct()) {
      for (const FProperty* Property : Level->GetOwnProperties()) {
        if (HoldsReferences(Property)) Found.push_back(Property);
      }
    }
    return Schemas.emplace(Struct, std::move(Found)).first->second;
  }

  bool HoldsReferences(const FProperty* Property) {
    if (const auto* Object = CastField<FObjectPropertyBase>(Property)) return IsStrongReference(Object);
    if (Property->IsA<FInterfaceProperty>()) return true;
    if (const auto* Struct = CastField<FStructProperty>(Property)) {
      if (!Struct->Struct) return false;
      // FInstancedStruct is registered without properties, so its schema would come out empty and
      // the property would be skipped. What it holds is known per value, hence the unconditional
      // yes here and the look inside in VisitValue.
      if (Struct->Struct == FInstancedStruct::StaticStruct()) return true;
      // A struct that reaches itself through a container is treated as holding none while
      // its own schema is being built.
      if (!InProgress.insert(Struct->Struct).second) return false;
      const bool bHolds = !Of(Struct->Struct).empty();
      InProgress.erase(Struct->Struct);
      return bHolds;
    }
    if (const auto* Array = CastField<FArrayProperty>(Property)) return Array->Inner && HoldsReferences(Array->Inner);
    if (const auto* Set = CastField<FSetProperty>(Property)) return Set->ElementProp && HoldsReferences(Set->ElementProp);
    if (const auto* Map = CastField<FMapProperty>(Property)) {
      // One side that can hold references is enough to visit the map; VisitValue then tests each
      // side again.
      return (Map->KeyProp && HoldsReferences(Map->KeyProp)) || (Map->ValueProp && HoldsReferences(Map->ValueProp));
    }
    if (const auto* Optional = CastField<FOptionalProperty>(Property)) {
      return Optional->ValueProperty && HoldsReferences(Optional->ValueProperty);
    }
    return false;
  }

 private:
  std::unordered_map<const UStruct*, TArray<const FProperty*>> Schemas;
  std::unordered_set<const UStruct*> InProgress;
};

// The addresses of every live object, made once per collection: a raw member may still point
// at an object deleted by an earlier purge, so an address is looked up before it is read.
class FLiveAddresses {
 public:
  // An open-addressing table whose size is a power of two and at least twice the object count. For
  // 100 objects the size goes 64, 128, 256 and the mask is 255. The empty slots left over are what
  // ends a probe in Contains.
  explicit FLiveAddresses(const FUObjectArray& Array) {
    std::size_t Capacity = 64;
    while (Capacity < static_cast<std::size_t>(Array.GetObjectCount()) * 2) Capacity *= 2;
    Slots.assign(Capacity, nullptr);
    Mask = Capacity - 1;
    const int32 Count = Array.GetObjectArrayNum();
    for (int32 I = 0; I < Count; ++I) {
      const UObject* Object = Array.IndexToItem(I)->Object;
      if (!Object) continue;
      std::size_t P = Slot(Object);
      while (Slots[P] && Slots[P] != Object) P = (P + 1) & Mask;
      Slots[P] = Object;
    }
  }
  // Compares addresses without reading through the pointer, so it can be asked about memory that
  // has been freed.
  bool Contains(const UObject* Object) const {
    for (std::size_t P = Slot(Object); Slots[P]; P = (P + 1) & Mask) {
      if (Slots[P] == Object) return true;
    }
    return false;
  }

 private:
  // The low four address bits are dropped before the multiplication, as aligned allocations differ
  // little there. The mask then brings the result into the table, which relies on the capacity
  // being a power of two.
  std::size_t Slot(const UObject* Object) const {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(Object) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & Mask;
  }
  TArray<const UObject*> Slots;
  std::size_t Mask = 0;
};

// Marks with an explicit stack instead of recursion, so a long chain of objects does not use up
// the call stack. An object is marked when it is pushed, not when it is popped, so it is pushed at
// most once per epoch and reference cycles end.
class FReachabilityMarker final : public FReferenceCollector {
 public:
  FReachabilityMarker(FUObjectArray& InArray, uint32 InEpoch) : Array(InArray), Live(InArray), Epoch(InEpoch) {}

  // For pointers that may dangle: the address has to be in the live table before anything is read
  // through it.
  void AddReferencedObject(const UObject* Object) override {
    if (Object && Live.Contains(Object)) AddReferencedLiveObject(Object);
  }

  // Reads the object's index straight away, so the caller must know that the pointer is null or
  // refers to an existing object.
  void AddReferencedLiveObject(const UObject* Object) override {
    if (!Object) return;
    FUObjectItem* Item = Array.IndexToItem(Object->GetInternalIndex());
    if (!Item || Item->Object != Object || Item->MarkEpoch == Epoch) return;
    // Garbage is neither marked nor followed, so a strong reference does not bring it back and
    // what it refers to gains nothing from it.
    if (Item->HasFlag(EInternalObjectFlags::Garbage)) return;
    Item->MarkEpoch = Epoch;
    Stack.push_back(const_cast<UObject*>(Object));
  }

  // Serves objects and plain structs alike: Data is the start of an instance of Struct, and a
  // fixed-size array member is visited once per element through ArrayDim.
  void AddPropertyReferences(const UStruct* Struct, const void* Data) override {
    if (!Struct || !Data) return;
    for (const FProperty* Property : Schemas.Of(Struct)) {
      for (int32 I = 0; I < Property->ArrayDim; ++I) VisitValue(Property, Property->ContainerPtrToValuePtr<void>(Data, I));
    }
  }

  void AddRoot(UObject* Object) { AddReferencedLiveObject(Object); }

  void Run() {
    while (!Stack.empty()) {
      UObject* Object = Stack.back();
      Stack.pop_back();
      // The outer of a live object is live.
      AddReferencedLiveObject(Object->GetOuter());
      // Default subobjects live as long as their owner, however the owner holds them.
      const FUObjectItem* Item = Array.IndexToItem(Object->GetInternalIndex());
      // CreateDefaultSubobject sets this flag on the owner's item, which spares the search by
      // outer for objects that never made a subobject.
      if (Item && Item->HasDefaultSubobjects()) {
        Array.ForEachObjectWithOuter(Object, [this](UObject* Subobject) {
          if (Subobject->HasAnyFlags(RF_DefaultSubObject)) AddReferencedLiveObject(Subobject);
        });
      }
      UClass* Class = Object->GetClass();
      AddReferencedLiveObject(Class);
      if (Class) AddPropertyReferences(Class, Object);
      // Runs after the reflected properties, so an object can report references that no property
      // describes.
      Object->AddReferencedObjects(*this);
    }
  }

 private:
  void VisitValue(const FProperty* Property, const void* Value) {
    if (const auto* Object = CastField<FObjectPropertyBase>(Property)) {
      // Raw and checked members register alike, so the value's address is checked.
      if (IsStrongReference(Object)) AddReferencedObject(Object->GetObjectPropertyValue(Value));
    } else if (Property->IsA<FInterfaceProperty>()) {
      // Every interface value starts with the checked pointer to its object.
      FReferenceCollector::AddReferencedObject(*static_cast<const TObjectPtr<UObject>*>(Value));
    } else if (const auto* Struct = CastField<FStructProperty>(Property)) {
      if (Struct->Struct == FInstancedStruct::StaticStruct()) {
        const auto* Instance = static_cast<const FInstancedStruct*>(Value);
        // An empty instance is passed over. A filled one is walked with the schema of the type it
        // holds at this moment.
        if (Instance->IsValid()) AddPropertyReferences(Instance->GetScriptStruct(), Instance->GetMemory());
      } else {
        AddPropertyReferences(Struct->Struct, Value);
      }
    } else if (const auto* Array = CastField<FArrayProperty>(Property)) {
      FScriptArrayHelper Helper(Array, Value);
      const int32 Count = Helper.Num();
      for (int32 I = 0; I < Count; ++I) VisitValue(Array->Inner, Helper.GetRawPtr(I));
    } else if (const auto* Set = CastField<FSetProperty>(Property)) {
      FScriptSetHelper Helper(Set, Value);
      const int32 Count = Helper.Num();
      for (int32 I = 0; I < Count; ++I) VisitValue(Set->ElementProp, Helper.GetElementPtr(I));
    } else if (const auto* Map = CastField<FMapProperty>(Property)) {
      FScriptMapHelper Helper(Map, Value);
      const int32 Count = Helper.Num();
      // Tested once per map and not per pair: a map gets here when either side holds references,
      // and the other side may be plain data.
      const bool bKeys = Schemas.HoldsReferences(Map->KeyProp);
      const bool bValues = Schemas.HoldsReferences(Map->ValueProp);
      for (int32 I = 0; I < Count; ++I) {
        if (bKeys) VisitValue(Map->KeyProp, Helper.GetKeyPtr(I));
        if (bValues) VisitValue(Map->ValueProp, Helper.GetValuePtr(I));
      }
    } else if (const auto* Optional = CastField<FOptionalProperty>(Property)) {
      // An optional without a value yields null and has nothing to visit.
      if (const void* Inner = Optional->GetValuePointerForRead(Value)) VisitValue(Optional->ValueProperty, Inner);
    }
  }

  FUObjectArray& Array;
  FLiveAddresses Live;
  uint32 Epoch;
  FReferenceSchemas Schemas;
  TArray<UObject*> Stack;
};

// Objects that are alive whatever refers to them.
bool IsRoot(const UObject* Object, const FUObjectItem& Item, EObjectFlags KeepFlags) {
  if (Item.HasFlag(EInternalObjectFlags::RootSet)) return true;
  if (Object->HasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject | RF_Standalone)) return true;
  // Without KeepFlags this test is skipped. With them, an object carrying any one of the flags is
  // a root.
  if (KeepFlags != RF_NoFlags && Object->HasAnyFlags(KeepFlags)) return true;
  return Object->IsA(UField::StaticClass());  // types are never collected
}

// Everything inside a garbage object goes with it.
void MarkInnersAsGarbage(FUObjectArray& Array, const TArray<UObject*>& Garbage) {
  // A copy, because callers pass the pending list itself and MarkAsGarbage appends to that list
  // during the walk.
  TArray<UObject*> Outers(Garbage.begin(), Garbage.end());
  while (!Outers.empty()) {
    UObject* Outer = Outers.back();
    Outers.pop_back();
    Array.ForEachObjectWithOuter(Outer, [&Outers](UObject* O) {
      if (!O->IsGarbage()) O->MarkAsGarbage();
      // Pushed even when it was garbage already, since its own inner objects may not have been
      // marked yet.
      Outers.push_back(O);
    });
  }
}

// Counts the outers above an object: 0 for a package, 1 for an object directly in it, 2 for a
// subobject of that one.
int32 OuterDepth(const UObject* Object) {
  int32 Depth = 0;
  for (const UObject* O = Object->GetOuter(); O; O = O->GetOuter()) ++Depth;
  return Depth;
}

// Deletes every pending garbage object without KeepFlags; those with them stay pending.
void DestroyPendingGarbage(EObjectFlags KeepFlags) {
  FUObjectArray& Array = FUObjectArray::Get();
  TArray<UObject*>& Pending = FObjectInternals::PendingGarbage();
  // Destructors may mark more objects: those go in a further round.
  while (!Pending.empty()) {
    MarkInnersAsGarbage(Array, Pending);
    TArray<UObject*> Doomed;
    TArray<UObject*> Kept;
    for (UObject* O : Pending) (KeepFlags != RF_NoFlags && O->HasAnyFlags(KeepFlags) ? Kept : Doomed).push_back(O);
    // From here the pending list holds just the kept objects, so whatever the callbacks below mark
    // is appended for the next round and does not disturb the loops over Doomed.
    Pending.swap(Kept);
    // Ends the loop when only kept objects remain; they stay in the list, so the loop condition
    // alone would never become false.
    if (Doomed.empty()) return;
    for (UObject* O : Doomed) {
      O->SetFlags(RF_BeginDestroyed);
      O->BeginDestroy();
    }
    // A second pass, so every doomed object has had BeginDestroy before the first FinishDestroy.
    // Nothing is deleted until both passes are over, and the callbacks can still read each other's
    // objects.
    for (UObject* O : Doomed) {
      O->SetFlags(RF_FinishDestroyed);
      O->FinishDestroy();
      Array.NotifyDeleted(O, O->GetInternalIndex());
    }
    // Inner objects first, so a destructor never sees a deleted outer.
    TArray<std::pair<int32, UObject*>> ByDepth;
    ByDepth.reserve(Doomed.size());
    // Depths are worked out before the first delete because OuterDepth reads through the outer
    // pointers. With depths 0, 2 and 1 the order of deletion is 2, 1, 0; equal depths keep their
    // pending order.
    for (UObject* O : Doomed) ByDepth.emplace_back(OuterDepth(O), O);
    std::stable_sort(ByDepth.begin(), ByDepth.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
    for (auto& Entry : ByDepth) delete Entry.second;
  }
}
}  // namespace

void RequestGarbageCollection() { GGarbageRequested = true; }
bool IsGarbageCollectionRequested() { return GGarbageRequested; }
// Includes objects that an earlier purge left pending because of its KeepFlags.
int32 GetPendingGarbageCount() { return Num(FObjectInternals::PendingGarbage()); }

// Does no reachability pass: it destroys what has been marked already, together with everything
// inside it.
void PurgePendingGarbage(EObjectFlags KeepFlags) { DestroyPendingGarbage(KeepFlags); }

void CollectGarbage(EObjectFlags KeepFlags, bool bFullPurge) {
  (void)bFullPurge;
  GGarbageRequested = false;
  // Marking reads each object's class to find its properties, so classes still deferred are
  // settled first.
  FObjectInternals::ResolveDeferredClasses();
  FUObjectArray& Array = FUObjectArray::Get();
  // Done before marking, so that a live reference to something inside a garbage object cannot mark
  // it as reached.
  MarkInnersAsGarbage(Array, FObjectInternals::PendingGarbage());

  const uint32 Epoch = ++GMarkEpoch;
  FReachabilityMarker Marker(Array, Epoch);
  const int32 Count = Array.GetObjectArrayNum();
  for (int32 I = 0; I < Count; ++I) {
    const FUObjectItem* Item = Array.IndexToItem(I);
    // Garbage wins over every reason to be a root, so an object in the root set that was marked as
    // garbage still goes.
    if (Item && Item->Object && !Item->HasFlag(EInternalObjectFlags::Garbage) && IsRoot(Item->Object, *Item, KeepFlags)) {
      Marker.AddRoot(Item->Object);
    }
  }
  // Holders add to the same stack as the roots, so they must report before Run empties it.
  FGCObject::AddAllReferencedObjects(Marker);
  Marker.Run();

  // What was not reached is garbage now, and absent for every query from here on.
  TArray<UObject*> Unreachable;
  for (int32 I = 0; I < Count; ++I) {
    const FUObjectItem* Item = Array.IndexToItem(I);
    // Count was taken before marking, so objects given a slot beyond it since then are not judged
    // by this pass.
    if (Item && Item->Object && Item->MarkEpoch != Epoch && !Item->HasFlag(EInternalObjectFlags::Garbage)) {
      Unreachable.push_back(Item->Object);
    }
  }
  for (UObject* O : Unreachable) O->MarkAsGarbage();
  DestroyPendingGarbage(KeepFlags);
}

// ---- FGCObject ------------------------------------------------------------------------------

namespace {
// A function-local static, so the list exists as soon as the first holder registers, even one
// constructed during static initialisation.
TArray<FGCObject*>& GCObjects() {
  static TArray<FGCObject*> List;
  return List;
}
}  // namespace

FGCObject::FGCObject() { GCObjects().push_back(this); }
// A copy is a holder in its own right and needs its own entry; its destructor removes that entry
// and leaves the source's alone.
FGCObject::FGCObject(const FGCObject&) { GCObjects().push_back(this); }
FGCObject::~FGCObject() { std::erase(GCObjects(), this); }

void FGCObject::AddAllReferencedObjects(FReferenceCollector& Collector) {
  // Works on a copy, so a holder constructed during a callback can grow the list without breaking
  // this loop. Such a holder is not asked in this pass.
  const TArray<FGCObject*> Holders = GCObjects();
  for (FGCObject* Holder : Holders) Holder->AddReferencedObjects(Collector);
}
