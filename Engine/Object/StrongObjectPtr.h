#pragma once
// TStrongObjectPtr: keeps one object alive from code that is not an object (a helper, a test,
// a local across frames), as a rooted reference that ends with the pointer. The object still
// goes when it is marked as garbage.

#include <memory>

#include "Object/GCObject.h"

template <typename T>
class TStrongObjectPtr {
 public:
  TStrongObjectPtr() = default;
  explicit TStrongObjectPtr(T* Object) { Reset(Object); }
  TStrongObjectPtr(const TStrongObjectPtr& Other) { Reset(Other.Get()); }
  TStrongObjectPtr& operator=(const TStrongObjectPtr& Other) {
    Reset(Other.Get());
    return *this;
  }

  T* Get() const { return Holder ? static_cast<T*>(Holder->Object.Get()) : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset(T* Object = nullptr) {
    if (!Object) {
      Holder.reset();
      return;
    }
    if (!Holder) Holder = std::make_unique<FHolder>();
    Holder->Object = Object;
  }

 private:
  struct FHolder final : FGCObject {
    TObjectPtr<UObject> Object;
    void AddReferencedObjects(FReferenceCollector& Collector) override { Collector.AddReferencedObject(Object); }
  };
  // On the heap, so the registered holder keeps its address when the pointer moves.
  std::unique_ptr<FHolder> Holder;
};
