/*
 * Exercises the value buffer in three of its uses: the elements of one property, a struct value
 * copied from a source, and a function's parameter block. Each buffer is filled or read through
 * raw addresses and then checked for contents, alignment or ownership. The parameter block also
 * goes through a reflected call, which shows that the return value lands in the same memory as the
 * arguments.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Object/CoreStructs.h"
#include "Object/ValueBuffer.h"
#include "ObjectTestTypes.h"

namespace {
bool IsAligned(const void* Pointer, std::size_t Align) { return reinterpret_cast<std::uintptr_t>(Pointer) % Align == 0; }
}  // namespace

TEST(ValueBuffer, HoldsPropertyElementsStructValuesAndParameterBlocks) {
  UClass* Class = UTestThing::StaticClass();

  // Every element of a fixed array, default-constructed; strings live and die with the buffer.
  const FProperty* Fixed = Class->FindPropertyByName("Fixed");
  FValueBuffer Elements(Fixed);
  EXPECT_EQ(*static_cast<int32*>(Elements.At(2)), 0);
  const FProperty* Str = Class->FindPropertyByName("Str");
  FValueBuffer Text(Str, 2);
  *static_cast<FString*>(Text.At(1)) = FString(200, 'x');
  // The move hands over the block itself, so the 200-character string is still readable through
  // Moved, while Text is left with a null address.
  FValueBuffer Moved = std::move(Text);
  EXPECT_EQ(Text.Get(), nullptr);
  EXPECT_EQ(static_cast<FString*>(Moved.At(1))->size(), 200u);

  // A struct value copied from a source, at the struct's alignment.
  const FTransform Source(FRotator(0, 90, 0), FVector(1, 2, 3), FVector(2, 2, 2));
  FValueBuffer Struct(StaticStructOf<FTransform>(), &Source);
  EXPECT_TRUE(IsAligned(Struct.Get(), alignof(FTransform)));
  EXPECT_TRUE(static_cast<FTransform*>(Struct.Get())->Equals(Source));

  // A parameter block, filled and called.
  UFunction* Add = Class->FindFunctionByName("Add");
  FValueBuffer Parms(Add);
  EXPECT_TRUE(IsAligned(Parms.Get(), alignof(std::max_align_t)));
  const auto& Props = Add->GetOwnProperties();
  *Props[0]->ContainerPtrToValuePtr<int32>(Parms.Get()) = 2;
  *Props[1]->ContainerPtrToValuePtr<int32>(Parms.Get()) = 3;
  UTestThing* Thing = NewObject<UTestThing>();
  Add->Invoke(Thing, Parms.Get());
  EXPECT_EQ(*Add->GetReturnProperty()->ContainerPtrToValuePtr<int32>(Parms.Get()), 5);
  Thing->MarkAsGarbage();
}
