// The introspective sort: every path (selection, partitions, heap) yields a sorted permutation.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "Core/Containers.h"
#include "Core/IntroSort.h"
#include "Core/Math/RandomStream.h"

namespace {

TEST(IntroSort, SortsEverySizeAndKeySpreadIntoAPermutation) {
  FRandomStream Stream(7);
  // Few distinct keys drive the partitions deep enough for the heap sort.
  for (const int32 KeyRange : {1, 3, 1000}) {
    for (int32 Count : {0, 1, 2, 8, 9, 17, 100, 2000}) {
      TArray<std::pair<int32, int32>> Items;  // key, original position
      for (int32 I = 0; I < Count; ++I) Items.emplace_back(Stream.RandRange(0, KeyRange - 1), I);
      TArray<std::pair<int32, int32>> Sorted = Items;
      QD::IntroSort(Sorted, [](const auto& A, const auto& B) { return A.first < B.first; });
      EXPECT_TRUE(std::is_sorted(Sorted.begin(), Sorted.end(),
                                 [](const auto& A, const auto& B) { return A.first < B.first; }))
          << Count << " items, " << KeyRange << " keys";
      std::sort(Items.begin(), Items.end());
      std::sort(Sorted.begin(), Sorted.end());
      EXPECT_EQ(Sorted, Items) << "nothing lost or doubled";
    }
  }
}

}  // namespace
