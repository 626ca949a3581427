#pragma once
// Math helpers for scripts: camera bases, rotation axes, limits and powers of two.

#include "Core/Math/Rotator.h"
#include "Core/Math/Vector.h"
#include "Object/Class.h"
#include "Object/Object.h"

// Which rotation axis GetScaledAxis returns.
enum class EQD_Axis : uint8 { None, X, Y, Z };
QD_DECLARE_ENUM(EQD_Axis)

class UQD_MathFunctionLibrary : public UObject {
  QD_CLASS(UQD_MathFunctionLibrary, UObject)

  // The rotation's X, Y and Z axes, each normalised (a near-zero axis becomes zero).
  static void BuildCameraBasis(const FRotator& Rotation, FVector& OutForward, FVector& OutRight, FVector& OutUp);
  // The chosen axis of the rotation, component by component made positive; zero for None.
  static FVector GetScaledAxis(const FRotator& Rotation, EQD_Axis InAxis);
  static float Min3(float A, float B, float C);
  // The lowest finite float.
  static float MinFloat();
  // One above the smallest int32: scripts use it as a "no value" that negates safely.
  static int32 MinInt();
  // The smallest power of two not below Value; 1 for 0 and 1. Values above 2^31 have no
  // 32-bit answer and give 0.
  static uint32 RoundUpToPowerOfTwo(uint32 Value);
};
