/*
 * Rounds divisions and doubles down to int32, toward minus infinity on both sides of zero.
 */
#pragma once
// Helpers the classes implemented beside this header share.

#include <cmath>

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/GameInstance.h"
#include "World/World.h"

namespace NavigationHelpers {
// ---- Types ----

namespace {
// C++ division truncates toward zero, so -1 / 16 gives 0 and is corrected to -1, while -16 / 16
// stays -1. Divisor must not be zero.
inline int32 FloorDiv(int32 Value, int32 Divisor) {
  const int32 Q = Value / Divisor;
  return (Value % Divisor != 0 && ((Value < 0) != (Divisor < 0))) ? Q - 1 : Q;
}
// Out-of-range values clamp; NaN fails the first comparison and gives INT32_MIN.
inline int32 FloorToInt(double V) {
  const double F = std::floor(V);
  if (!(F > -2147483648.0)) return INT32_MIN;
  if (!(F < 2147483647.0)) return INT32_MAX;
  return static_cast<int32>(F);
}
}
}  // namespace NavigationHelpers
