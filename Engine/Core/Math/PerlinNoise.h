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
