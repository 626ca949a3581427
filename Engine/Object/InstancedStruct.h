#pragma once
// FInstancedStruct: a value of any script struct type, chosen at run time. It owns a copy of the
// struct's memory, constructed through the type's own operations; copies are deep.

#include "Object/Class.h"
#include "Object/ValueBuffer.h"

class FInstancedStruct {
 public:
  QD_STRUCT(FInstancedStruct)

  FInstancedStruct() = default;
  explicit FInstancedStruct(const UScriptStruct* InScriptStruct) { InitializeAs(InScriptStruct); }
  FInstancedStruct(const FInstancedStruct& Other) { InitializeAs(Other.ScriptStruct, Other.Memory); }
  FInstancedStruct(FInstancedStruct&& Other) noexcept { *this = std::move(Other); }
  FInstancedStruct& operator=(const FInstancedStruct& Other);
  FInstancedStruct& operator=(FInstancedStruct&& Other) noexcept;
  ~FInstancedStruct() = default;

  template <typename T>
  static FInstancedStruct Make(const T& Value) {
    FInstancedStruct Result;
    Result.InitializeAs(StaticStructOf<T>(), reinterpret_cast<const uint8*>(&Value));
    return Result;
  }

  // Holds a new value of the type: a copy of Source when given, else the type's default.
  // A none type leaves the instance empty.
  void InitializeAs(const UScriptStruct* InScriptStruct, const uint8* Source = nullptr);
  template <typename T>
  T& InitializeAs() {
    InitializeAs(StaticStructOf<T>());
    return *reinterpret_cast<T*>(Memory);
  }
  void Reset();

  bool IsValid() const { return ScriptStruct && Memory; }
  const UScriptStruct* GetScriptStruct() const { return ScriptStruct; }
  const uint8* GetMemory() const { return Memory; }
  uint8* GetMutableMemory() { return Memory; }

  // None unless the held type is T or derived from it.
  template <typename T>
  const T* GetPtr() const {
    return ScriptStruct && ScriptStruct->IsChildOf(StaticStructOf<T>()) ? reinterpret_cast<const T*>(Memory) : nullptr;
  }
  template <typename T>
  T* GetMutablePtr() {
    return ScriptStruct && ScriptStruct->IsChildOf(StaticStructOf<T>()) ? reinterpret_cast<T*>(Memory) : nullptr;
  }

  // Same type and equal values (two empty instances are equal).
  bool operator==(const FInstancedStruct& Other) const;

 private:
  const UScriptStruct* ScriptStruct = nullptr;
  FValueBuffer Storage;
  uint8* Memory = nullptr;  // Storage's bytes
};
