#include "Object/InstancedStruct.h"

#include <utility>

#include "Object/Reflection.h"

// Registered without properties: its content is described by the held type, which the savers
// and the text forms reach through GetScriptStruct.
QD_IMPLEMENT_STRUCT(FInstancedStruct, CoreUObject) {}

FInstancedStruct& FInstancedStruct::operator=(const FInstancedStruct& Other) {
  if (this != &Other) InitializeAs(Other.ScriptStruct, Other.Memory);
  return *this;
}

FInstancedStruct& FInstancedStruct::operator=(FInstancedStruct&& Other) noexcept {
  if (this != &Other) {
    ScriptStruct = std::exchange(Other.ScriptStruct, nullptr);
    Storage = std::move(Other.Storage);
    Memory = std::exchange(Other.Memory, nullptr);
  }
  return *this;
}

void FInstancedStruct::InitializeAs(const UScriptStruct* InScriptStruct, const uint8* Source) {
  // Source may live inside this instance's own memory: the new value is made before the old
  // one goes.
  FValueBuffer NewStorage = InScriptStruct ? FValueBuffer(InScriptStruct, Source) : FValueBuffer();
  Storage = std::move(NewStorage);
  ScriptStruct = InScriptStruct;
  Memory = static_cast<uint8*>(Storage.Get());
}

void FInstancedStruct::Reset() {
  Storage = FValueBuffer();
  Memory = nullptr;
  ScriptStruct = nullptr;
}

bool FInstancedStruct::operator==(const FInstancedStruct& Other) const {
  if (ScriptStruct != Other.ScriptStruct) return false;
  if (!Memory || !Other.Memory) return Memory == Other.Memory;
  return ScriptStruct->CompareScriptStruct(Memory, Other.Memory);
}
