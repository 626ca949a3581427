#include <gtest/gtest.h>

#include "Core/Containers.h"

namespace {

// A type an object pointer converts to implicitly, with a hash of its own (as a soft path is).
struct FConvertedFromPointer {
  FConvertedFromPointer(const int*) {}
};
[[maybe_unused]] uint32 GetTypeHash(const FConvertedFromPointer&) { return 7; }

TEST(PointerHashTest, PointersHashByAddressWhateverConversionsAreVisible) {
  int Value = 0;
  const int* Pointer = &Value;
  EXPECT_EQ(TDefaultHash<const int*>{}(Pointer), ::GetTypeHash(static_cast<const void*>(Pointer)));
  TMap<const int*, int> Map;
  Map[Pointer] = 1;
  EXPECT_EQ(Map.at(Pointer), 1);
}

}  // namespace
