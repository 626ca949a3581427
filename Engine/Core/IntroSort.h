#pragma once
// An introspective sort whose order of equal elements is fixed by its steps, so that results
// that show it (ties between equal keys) are the same on every platform and library:
// quick-sort partitions around the middle element, a selection sort below nine elements, and a
// heap sort once the partitions go deeper than twice the natural logarithm of the count.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "Core/CoreTypes.h"

namespace QD {
namespace IntroSortDetail {

template <typename T, typename LessT>
void SelectionSort(T* First, size_t Count, LessT& Less) {
  // Moves the largest remaining element to the back each round.
  for (size_t Last = Count; Last > 1; --Last) {
    size_t Max = 0;
    for (size_t I = 1; I < Last; ++I) {
      if (Less(First[Max], First[I])) Max = I;
    }
    std::swap(First[Max], First[Last - 1]);
  }
}

template <typename T, typename LessT>
void Sort(T* First, size_t Count, uint32 DepthLeft, LessT& Less) {
  while (Count > 1) {
    if (DepthLeft == 0) {
      std::make_heap(First, First + Count, Less);
      std::sort_heap(First, First + Count, Less);
      return;
    }
    if (Count <= 8) {
      SelectionSort(First, Count, Less);
      return;
    }
    // The middle element as pivot keeps presorted input from the worst case.
    std::swap(First[Count / 2], First[0]);
    size_t Lo = 1;
    size_t Hi = Count - 1;
    for (;;) {
      while (Lo <= Hi && !Less(First[0], First[Lo])) ++Lo;
      while (Hi >= Lo && Less(First[0], First[Hi])) --Hi;
      if (Lo > Hi) break;
      std::swap(First[Lo++], First[Hi--]);
    }
    std::swap(First[0], First[Hi]);
    --DepthLeft;
    // Recurse into the smaller side, loop over the larger: the stack stays logarithmic.
    const size_t LeftCount = Hi;
    const size_t RightCount = Count - Hi - 1;
    if (LeftCount < RightCount) {
      Sort(First, LeftCount, DepthLeft, Less);
      First += Hi + 1;
      Count = RightCount;
    } else {
      Sort(First + Hi + 1, RightCount, DepthLeft, Less);
      Count = LeftCount;
    }
  }
}

}  // namespace IntroSortDetail

template <typename ContainerT, typename LessT>
void IntroSort(ContainerT& Container, LessT Less) {
  const size_t Count = Container.size();
  if (Count < 2) return;
  const auto Depth = static_cast<uint32>(2.0 * std::log(static_cast<double>(Count)));
  IntroSortDetail::Sort(Container.data(), Count, Depth, Less);
}

}  // namespace QD
