#pragma once
// Container names of the engine. TArray is std::vector; TMap and TSet keep insertion order,
// which several callers rely on (save documents, listener lists, registries).

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include "Core/CoreTypes.h"

// Pointers hash by address, the same in every file. Declared before the hash concept, so that
// every pointer type finds it, and so that a type built implicitly from a pointer (a soft object
// path from an object) never takes over the hash of pointer keys in the files that see it: such
// keys would hash by path there and by address elsewhere, and a map filled in one file would
// miss in another, or after a rename.
template <typename T>
uint32 GetTypeHash(T* const Pointer) {
  // The address's low bits are alignment zeros; mix them in (the murmur finaliser).
  uint64 V = static_cast<uint64>(reinterpret_cast<std::uintptr_t>(Pointer));
  V ^= V >> 33;
  V *= 0xff51afd7ed558ccdULL;
  V ^= V >> 33;
  return static_cast<uint32>(V);
}

template <typename T>
concept HasGetTypeHash = requires(const T& Value) {
  { GetTypeHash(Value) } -> std::convertible_to<uint32>;
};

template <typename T>
struct TDefaultHash {
  std::size_t operator()(const T& Value) const {
    if constexpr (HasGetTypeHash<T>) {
      return static_cast<std::size_t>(GetTypeHash(Value));
    } else {
      return std::hash<T>{}(Value);
    }
  }
};

inline uint32 HashCombine(uint32 A, uint32 C) {
  // Bob Jenkins' lookup2 mix, as the engine's hash combine.
  uint32 B = 0x9e3779b9;
  A += B;
  A -= B; A -= C; A ^= (C >> 13);
  B -= C; B -= A; B ^= (A << 8);
  C -= A; C -= B; C ^= (B >> 13);
  A -= B; A -= C; A ^= (C >> 12);
  B -= C; B -= A; B ^= (A << 16);
  C -= A; C -= B; C ^= (B >> 5);
  A -= B; A -= C; A ^= (C >> 3);
  B -= C; B -= A; B ^= (A << 10);
  C -= A; C -= B; C ^= (B >> 15);
  return C;
}

template <typename T>
using TArray = std::vector<T>;

template <typename K, typename V>
using TMap = tsl::ordered_map<K, V, TDefaultHash<K>>;

template <typename T>
using TSet = tsl::ordered_set<T, TDefaultHash<T>>;

template <typename T>
using TOptional = std::optional<T>;

template <typename A, typename B>
using TPair = std::pair<A, B>;

// Small helpers in the engine's words, for the operations callers use most.
template <typename T, typename U>
bool Contains(const TArray<T>& Array, const U& Value) {
  for (const T& Item : Array) {
    if (Item == Value) return true;
  }
  return false;
}

template <typename T, typename U>
int32 IndexOf(const TArray<T>& Array, const U& Value) {
  for (std::size_t I = 0; I < Array.size(); ++I) {
    if (Array[I] == Value) return static_cast<int32>(I);
  }
  return INDEX_NONE;
}

template <typename T, typename U>
bool AddUnique(TArray<T>& Array, const U& Value) {
  if (Contains(Array, Value)) return false;
  Array.push_back(Value);
  return true;
}

template <typename T, typename U>
int32 RemoveAll(TArray<T>& Array, const U& Value) {
  const std::size_t Before = Array.size();
  std::erase(Array, Value);
  return static_cast<int32>(Before - Array.size());
}

template <typename T>
int32 Num(const T& Container) {
  return static_cast<int32>(Container.size());
}

template <typename T>
bool IsValidIndex(const TArray<T>& Array, int32 Index) {
  return Index >= 0 && static_cast<std::size_t>(Index) < Array.size();
}
