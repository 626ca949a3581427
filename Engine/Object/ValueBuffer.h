#pragma once
// Aligned storage for values that reflection describes: the elements of one property, a
// function's parameter block, or raw bytes that the owner lays out (a shadow of several
// properties). Values are constructed on creation and destroyed with the buffer.

#include <cstddef>

#include "Core/CoreTypes.h"

class FProperty;
class UFunction;
class UScriptStruct;

class FValueBuffer {
 public:
  FValueBuffer() = default;
  // Raw bytes, zero-filled; the owner constructs and destroys what it places there.
  FValueBuffer(int32 Size, int32 Align);
  // Count default-constructed elements of Property (its ArrayDim when negative).
  explicit FValueBuffer(const FProperty* Property, int32 Count = -1);
  // A default-constructed parameter block of Function.
  explicit FValueBuffer(const UFunction* Function);
  // A value of Struct: a copy of Source when given, else the type's default (padding zeroed).
  FValueBuffer(const UScriptStruct* Struct, const void* Source);
  ~FValueBuffer();
  FValueBuffer(FValueBuffer&& Other) noexcept;
  FValueBuffer& operator=(FValueBuffer&& Other) noexcept;
  FValueBuffer(const FValueBuffer&) = delete;
  FValueBuffer& operator=(const FValueBuffer&) = delete;

  void* Get() const { return Memory; }
  // Element Index of a property buffer.
  void* At(int32 Index) const;

 private:
  void Allocate(std::size_t Size, std::size_t Align);
  void Release();

  void* Memory = nullptr;
  std::size_t Alignment = 1;
  const FProperty* Property = nullptr;
  const UFunction* Function = nullptr;
  const UScriptStruct* Struct = nullptr;
  int32 Count = 0;
};
