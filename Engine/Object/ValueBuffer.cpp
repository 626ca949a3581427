/*
 * Allocates one aligned, zero-filled block and runs the construction and destruction routines that
 * reflection supplies for its contents. Each constructor records the kind of description it was
 * given, and Release picks the matching teardown from that record, so at most one description
 * pointer is set. A move transfers the block together with its description.
 */
#include "Object/ValueBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "Object/Class.h"
#include "Object/Property.h"

namespace {
// Raises an alignment to at least that of a pointer. With 8-byte pointers, 0 and 4 both give 8,
// and 16 stays 16.
std::size_t ValidAlign(int32 Align) {
  const std::size_t A = Align > 0 ? static_cast<std::size_t>(Align) : 1;
  return std::max(A, alignof(void*));
}
}  // namespace

void FValueBuffer::Allocate(std::size_t Size, std::size_t Align) {
  Alignment = Align;
  // A zero size still gets one byte, so a constructed buffer has a non-null address and Release
  // does not take it for an empty one.
  Memory = ::operator new(Size > 0 ? Size : 1, std::align_val_t(Alignment));
  std::memset(Memory, 0, Size > 0 ? Size : 1);
}

FValueBuffer::FValueBuffer(int32 Size, int32 Align) {
  Allocate(static_cast<std::size_t>(std::max(Size, 0)), ValidAlign(Align));
}

FValueBuffer::FValueBuffer(const FProperty* InProperty, int32 InCount) : Property(InProperty) {
  Count = InCount < 0 ? Property->ArrayDim : InCount;
  Allocate(static_cast<std::size_t>(Property->GetElementSize()) * static_cast<std::size_t>(Count),
           ValidAlign(Property->GetMinAlignment()));
  for (int32 E = 0; E < Count; ++E) Property->InitializeValue(At(E));
}

FValueBuffer::FValueBuffer(const UFunction* InFunction) : Function(InFunction) {
  Allocate(static_cast<std::size_t>(std::max(Function->GetParmsSize(), 0)),
           std::max(ValidAlign(Function->GetMinAlignment()), alignof(std::max_align_t)));
  Function->InitializeParms(Memory);
}

FValueBuffer::FValueBuffer(const UScriptStruct* InStruct, const void* Source) : Struct(InStruct) {
  const FCppStructOps& Ops = Struct->GetCppStructOps();
  Allocate(static_cast<std::size_t>(std::max(Ops.Size, 0)), ValidAlign(Ops.Alignment));
  if (Ops.Construct) Ops.Construct(Memory);
  if (Source && Ops.Copy) Ops.Copy(Memory, Source);
}

FValueBuffer::~FValueBuffer() { Release(); }

void FValueBuffer::Release() {
  if (!Memory) return;
  if (Property) {
    for (int32 E = 0; E < Count; ++E) Property->DestroyValue(At(E));
  } else if (Function) {
    Function->DestroyParms(Memory);
  } else if (Struct && Struct->GetCppStructOps().Destruct) {
    Struct->GetCppStructOps().Destruct(Memory);
  }
  ::operator delete(Memory, std::align_val_t(Alignment));
  Memory = nullptr;
}

FValueBuffer::FValueBuffer(FValueBuffer&& Other) noexcept { *this = std::move(Other); }

FValueBuffer& FValueBuffer::operator=(FValueBuffer&& Other) noexcept {
  if (this == &Other) return *this;
  // The old contents go first, while their own description is still in place. The source keeps its
  // description, but its null Memory makes its later Release return at once.
  Release();
  Memory = std::exchange(Other.Memory, nullptr);
  Alignment = Other.Alignment;
  Property = Other.Property;
  Function = Other.Function;
  Struct = Other.Struct;
  Count = Other.Count;
  return *this;
}

void* FValueBuffer::At(int32 Index) const {
  return static_cast<uint8*>(Memory) + static_cast<std::size_t>(Index) * static_cast<std::size_t>(Property->GetElementSize());
}
