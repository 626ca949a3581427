/*
 * Stores an object reference as an array index plus a serial number instead of an address, and
 * looks it up in the global object array on each access. FWeakObjectPtr does the lookup; the two
 * templates wrap it and cast the result to their own type, differing in whether an object marked
 * as garbage still resolves by default. A lookup can come back null at any access, and the
 * dereferencing operators do not check for it, so callers must.
 */
#pragma once
// Weak and checked references to objects. A weak pointer resolves to none once its object is
// marked as garbage or deleted; a checked pointer (TObjectPtr) resolves to none once the object
// is deleted, so members never dangle after the engine collects garbage.

#include <type_traits>

#include "Object/Object.h"
#include "Object/ObjectArray.h"

struct FWeakObjectPtr {
  FWeakObjectPtr() = default;
  FWeakObjectPtr(const UObject* Object) { *this = Object; }
  FWeakObjectPtr& operator=(const UObject* Object);

  UObject* Get(bool bEvenIfGarbage = false) const;
  bool IsValid(bool bEvenIfGarbage = false) const { return Get(bEvenIfGarbage) != nullptr; }
  // Was set to an object that is gone now.
  bool IsStale() const;
  // True for a pointer that was never bound, was bound to null or was reset. One whose object has
  // gone keeps its index, so it answers false here and true in IsStale.
  bool IsExplicitlyNull() const { return ObjectIndex == INDEX_NONE; }
  void Reset() { ObjectIndex = INDEX_NONE; ObjectSerialNumber = 0; }
  // Compares the stored pair without resolving it, so two pointers bound to the same object stay
  // equal after its deletion, and neither equals an empty pointer.
  bool operator==(const FWeakObjectPtr& Other) const {
    return ObjectIndex == Other.ObjectIndex && ObjectSerialNumber == Other.ObjectSerialNumber;
  }
  int32 GetObjectIndex() const { return ObjectIndex; }
  int32 GetSerialNumber() const { return ObjectSerialNumber; }

 private:
  int32 ObjectIndex = INDEX_NONE;
  int32 ObjectSerialNumber = 0;
};

inline UObject* FWeakObjectPtr::Get(bool bEvenIfGarbage) const {
  if (ObjectIndex == INDEX_NONE) return nullptr;
  const FUObjectItem* Item = FUObjectArray::Get().IndexToItem(ObjectIndex);
  // The index alone is not enough, because a slot can be reused: a pointer saved with serial
  // number 7 gives null once the slot carries 8, instead of returning the newer object.
  if (!Item || !Item->Object || Item->SerialNumber != ObjectSerialNumber) return nullptr;
  if (!bEvenIfGarbage && Item->HasFlag(EInternalObjectFlags::Garbage)) return nullptr;
  return Item->Object;
}

// Hashes the same stored pair that operator== compares, so the value does not change when the
// object is deleted.
inline uint32 GetTypeHash(const FWeakObjectPtr& P) {
  return HashCombine(static_cast<uint32>(P.GetObjectIndex()), static_cast<uint32>(P.GetSerialNumber()));
}

template <typename T>
class TWeakObjectPtr {
 public:
  TWeakObjectPtr() = default;
  TWeakObjectPtr(std::nullptr_t) {}
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TWeakObjectPtr(U* Object) : Weak(static_cast<const UObject*>(static_cast<const T*>(Object))) {}
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TWeakObjectPtr(const TWeakObjectPtr<U>& Other) : Weak(Other.GetWeak()) {}

  T* Get(bool bEvenIfGarbage = false) const { return static_cast<T*>(Weak.Get(bEvenIfGarbage)); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return IsValid(); }
  bool IsValid(bool bEvenIfGarbage = false) const { return Weak.IsValid(bEvenIfGarbage); }
  bool IsStale() const { return Weak.IsStale(); }
  bool IsExplicitlyNull() const { return Weak.IsExplicitlyNull(); }
  void Reset() { Weak.Reset(); }
  const FWeakObjectPtr& GetWeak() const { return Weak; }

  bool operator==(const TWeakObjectPtr& Other) const { return Weak == Other.Weak; }
  // Resolves objects marked as garbage too, so the pointer still equals its object's address
  // between marking and deletion, although Get() already returns null by then.
  bool operator==(const T* Other) const { return Get(true) == Other; }

 private:
  FWeakObjectPtr Weak;
};

template <typename T>
uint32 GetTypeHash(const TWeakObjectPtr<T>& P) {
  return GetTypeHash(P.GetWeak());
}

template <typename T>
class TObjectPtr {
 public:
  TObjectPtr() = default;
  TObjectPtr(std::nullptr_t) {}
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TObjectPtr(U* Object) { Set(Object); }
  // Copies through Get, so a source whose object is deleted gives an empty pointer and not a stale
  // one.
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TObjectPtr(const TObjectPtr<U>& Other) { Set(Other.Get()); }
  TObjectPtr& operator=(T* Object) { Set(Object); return *this; }
  TObjectPtr& operator=(std::nullptr_t) { Set(nullptr); return *this; }

  T* Get() const { return static_cast<T*>(Weak.Get(/*bEvenIfGarbage=*/true)); }
  operator T*() const { return Get(); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const TObjectPtr& Other) const { return Get() == Other.Get(); }
  bool operator==(const T* Other) const { return Get() == Other; }
  // The exact match, so a comparison with a plain pointer is not ambiguous with the reversed
  // comparison through the converting constructor.
  bool operator==(T* Other) const { return Get() == Other; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  // The index and serial number, for comparing without resolving.
  const FWeakObjectPtr& GetWeak() const { return Weak; }

 private:
  void Set(T* Object) { Weak = static_cast<const UObject*>(Object); }
  FWeakObjectPtr Weak;
};

template <typename T>
uint32 GetTypeHash(const TObjectPtr<T>& P) {
  return static_cast<uint32>(std::hash<const void*>{}(P.Get()));
}

template <typename T>
T* ToRawPtr(const TObjectPtr<T>& P) {
  return P.Get();
}
