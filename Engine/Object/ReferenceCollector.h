#pragma once
// FReferenceCollector: what garbage collection hands an object's AddReferencedObjects so the
// object can report what it keeps alive beside its reflected properties.
//
// An object stays alive while it can be reached from the root set (rooted objects, class
// default objects and their subobjects, types, standalone objects, engines and worlds)
// through its outer, its default subobjects, its reflected object properties (weak, lazy and
// soft references do not keep alive), what AddReferencedObjects reports and what live
// FGCObjects (TStrongObjectPtr among them) report. An object held only in a member that is
// not registered with reflection (a raw pointer, a std::vector or map of pointers, a helper
// struct) is collected unless its holder reports it.

#include "Object/WeakObjectPtr.h"

class UStruct;

class FReferenceCollector {
 public:
  virtual ~FReferenceCollector() = default;

  // Keeps the object alive. None, garbage and addresses of objects already deleted are ignored.
  virtual void AddReferencedObject(const UObject* Object) = 0;
  // Keeps alive what the reflected properties of a struct value (of that struct type) refer to.
  virtual void AddPropertyReferences(const UStruct* Struct, const void* Data) = 0;

  template <typename T>
  void AddReferencedObject(const TObjectPtr<T>& Object) {
    AddReferencedLiveObject(static_cast<const UObject*>(Object.Get()));
  }
  // Every element of a range of object pointers (raw or checked).
  template <typename TRange>
  void AddReferencedObjects(const TRange& Range) {
    for (const auto& Object : Range) AddReferencedObject(Object);
  }

 protected:
  // For pointers known to be none or live (checked pointers): skips the check of the address.
  virtual void AddReferencedLiveObject(const UObject* Object) { AddReferencedObject(Object); }
};
