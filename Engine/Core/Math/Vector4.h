#pragma once
// FVector4: four doubles, for data that carries a fourth component (procedural attributes).

#include "Core/CoreTypes.h"

struct FVector4 {
  double X = 0.0, Y = 0.0, Z = 0.0, W = 0.0;

  constexpr FVector4() = default;
  constexpr FVector4(double InX, double InY, double InZ, double InW) : X(InX), Y(InY), Z(InZ), W(InW) {}

  bool operator==(const FVector4& O) const { return X == O.X && Y == O.Y && Z == O.Z && W == O.W; }
  bool operator!=(const FVector4& O) const { return !(*this == O); }
};
