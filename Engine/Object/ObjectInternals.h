#pragma once
// Internal bookkeeping shared by the object and reflection implementation files.

#include "Object/Class.h"
#include "Object/Object.h"

struct FObjectConstructParams {
  UClass* Class = nullptr;
  FName Name;
  UObject* Outer = nullptr;
  EObjectFlags Flags = RF_NoFlags;
  UClass* (*DeferredClass)() = nullptr;  // for reflection objects made during bootstrap
};

struct FObjectInternals {
  // Construction parameters are handed to the UObject constructor through this stack, so that
  // a constructor can already see its name, outer and class (and create default subobjects).
  static void PushConstruct(const FObjectConstructParams& Params);
  static void PopConstruct();

  static void SetName(UObject* Object, FName Name) { Object->NamePrivate = Name; }
  static void SetOuter(UObject* Object, UObject* Outer) {
    Object->OuterPrivate = Outer;
    FUObjectArray::Get().IndexOuter(Object, Outer);
  }
  static void SetClass(UObject* Object, UClass* Class) {
    Object->ClassPrivate = Class;
    FUObjectArray::Get().IndexClass(Object, Class);
  }

  // Name hash: (outer, name) of every live, non-garbage object.
  static void HashObject(UObject* Object);
  static void UnhashObject(UObject* Object);
  static UObject* FindInHash(const UObject* Outer, FName Name);

  // Objects marked as garbage since the last collection.
  static TArray<UObject*>& PendingGarbage();

  static void ResolveDeferredClasses();
  static void RegisterClass(UClass* Class);
};
