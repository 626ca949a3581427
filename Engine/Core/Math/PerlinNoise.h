#pragma once
// Improved Perlin noise (quintic fade, gradient set of the 2002 reference) over the reference
// permutation, so values are the same on every machine and build. Results lie roughly in
// [-1, 1]; integer lattice points give 0.

#include "Core/CoreTypes.h"

struct FVector;
struct FVector2D;

namespace FPerlinNoise {
float Noise2D(double X, double Y);
float Noise3D(double X, double Y, double Z);
float Noise2D(const FVector2D& Location);
float Noise3D(const FVector& Location);
}  // namespace FPerlinNoise

namespace FPositionSeed {
// A 32-bit seed from a location: each coordinate truncated toward zero (saturating, NaN as 0)
// and mixed with its own multiplier and offset, so nearby points get unrelated seeds.
int32 FromPosition(const FVector& Location);
// Float-to-integer conversion that never is undefined: saturates at the int32 (int64) range
// and maps NaN to 0.
int32 SaturatingTrunc(double Value);
int64 SaturatingTrunc64(double Value);
}  // namespace FPositionSeed
