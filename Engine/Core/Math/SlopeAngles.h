#pragma once
// The pitch and roll, in degrees, that make a body stand on a floor: from its right axis, the
// floor's normal and its up axis.

#include <algorithm>
#include <cmath>

#include "Core/Math/Vector.h"

namespace QD::Math {

inline void GetSlopeDegreeAngles(const FVector& MyRightYAxis, const FVector& FloorNormal, const FVector& UpVector,
                                 float& OutSlopePitchDegreeAngle, float& OutSlopeRollDegreeAngle) {
  const FVector FloorZAxis = FloorNormal;
  const FVector FloorXAxis = MyRightYAxis ^ FloorZAxis;
  const FVector FloorYAxis = FloorZAxis ^ FloorXAxis;
  auto DegreesFromUp = [&UpVector](const FVector& Axis) {
    return 90.0 - FMath::RadiansToDegrees(std::acos(std::clamp(Axis | UpVector, -1.0, 1.0)));
  };
  OutSlopePitchDegreeAngle = static_cast<float>(DegreesFromUp(FloorXAxis));
  OutSlopeRollDegreeAngle = static_cast<float>(DegreesFromUp(FloorYAxis));
}

}  // namespace QD::Math
