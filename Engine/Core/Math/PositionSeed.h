#pragma once
// Seeds from locations and float-to-integer conversions that stay defined for any double.

#include "Core/CoreTypes.h"

struct FVector;

namespace FPositionSeed {
// A 32-bit seed from a location: each coordinate truncated toward zero (saturating, NaN as 0)
// and mixed with its own multiplier and offset, so nearby points get unrelated seeds.
int32 FromPosition(const FVector& Location);
// Float-to-integer conversion that never is undefined: saturates at the int32 (int64) range
// and maps NaN to 0.
int32 SaturatingTrunc(double Value);
int64 SaturatingTrunc64(double Value);
}  // namespace FPositionSeed
