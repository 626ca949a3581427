/*
 * Pins the Core math types to hand-worked values and to each other. Rotators, quaternions,
 * matrices and transforms must agree on where a vector lands, so a changed sign or order in one
 * conversion shows up as a mismatch with another. Composition order has its own cases: a
 * quaternion product applies its right operand first, while transforms and matrices apply their
 * left. Text, hash and byte-layout cases fix forms that other code may store or compare. The tests
 * share no state, and the random frames come from a fixed seed, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Core/CoreMinimal.h"
#include "Core/Math/Box.h"
#include "Core/Math/Box2D.h"
#include "Core/Math/Color.h"
#include "Core/Math/IntPoint.h"
#include "Core/Math/IntVector.h"
#include "Core/Math/MathUtility.h"
#include "Core/Math/Matrix.h"
#include "Core/Math/Quat.h"
#include "Core/Math/RandomStream.h"
#include "Core/Math/Rotator.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector.h"
#include "Core/Math/Vector2D.h"

namespace {
// Compares within a tolerance because rotated results carry rounding error. EXPECT_TRUE alone
// would report just "false", so both vectors are streamed into the message.
void ExpectVectorNear(const FVector& Actual, const FVector& Expected, double Tolerance = 1e-9) {
  EXPECT_TRUE(Actual.Equals(Expected, Tolerance)) << Actual.ToString() << " vs " << Expected.ToString();
}
}  // namespace

// Halves round towards positive infinity, not away from zero: 2.5 gives 3 but -1.5 gives -1.
// Truncation drops the fraction, so -1.9 gives -1 where floor gives -2. The value beyond 32 bits
// is 2^32 + 5.5, hence the expected 5.
TEST(MathUtility, RoundingAndIntegerConversions) {
  const struct {
    double Value;
    int32 Round, Floor, Ceil, Trunc;
  } Cases[] = {
      {0.5, 1, 0, 1, 0},
      {-0.5, 0, -1, 0, 0},
      {-1.5, -1, -2, -1, -1},
      {2.5, 3, 2, 3, 2},
      {-0.1, 0, -1, 0, 0},
      {-1.9, -2, -2, -1, -1},
      // floor(v + 0.5) done naively rounds this up to 1, because the sum rounds to 1.0.
      {0.49999999999999994, 0, 0, 1, 0},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(FMath::RoundToInt(C.Value), C.Round) << C.Value;
    EXPECT_EQ(FMath::FloorToInt(C.Value), C.Floor) << C.Value;
    EXPECT_EQ(FMath::CeilToInt(C.Value), C.Ceil) << C.Value;
    EXPECT_EQ(FMath::TruncToInt(C.Value), C.Trunc) << C.Value;
  }
  // Results beyond 32 bits keep their low 32 bits.
  EXPECT_EQ(FMath::FloorToInt(4294967301.5), 5);
  // Halves to the even neighbour; a fraction within 1e-8 of a half counts as a half.
  EXPECT_EQ(FMath::RoundHalfToEven(7.5f), 8.0f);
  // 2.5 lies between 2 and 3 and 2 is the even one; RoundToInt gives 3 for the same input.
  EXPECT_EQ(FMath::RoundHalfToEven(2.5f), 2.0f);
  EXPECT_EQ(FMath::RoundHalfToEven(-2.5), -2.0);
  // This is 5e-9 above the half, inside the 1e-8 band, so it still goes to the even 2. The next
  // value is 1e-5 above and rounds up normally.
  EXPECT_EQ(FMath::RoundHalfToEven(2.500000005), 2.0);
  EXPECT_EQ(FMath::RoundHalfToEven(2.50001), 3.0);
  EXPECT_EQ(FMath::RoundHalfToEven(3.4), 3.0);
}

TEST(MathUtility, AnglesModuloAndSnapping) {
  // The remainder keeps the sign of the dividend: -370 is -1 * 360 - 10.
  EXPECT_DOUBLE_EQ(FMath::Fmod(-370.0, 360.0), -10.0);
  // A zero divisor gives 0 here, where std::fmod would give NaN.
  EXPECT_EQ(FMath::Fmod(5.0, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(FMath::UnwindDegrees(190.0), -170.0);
  // -540 + 360 = -180, and that end of the range is kept rather than turned into +180.
  EXPECT_DOUBLE_EQ(FMath::UnwindDegrees(-540.0), -180.0);
  EXPECT_DOUBLE_EQ(FMath::UnwindDegrees(720.0 + 45.0), 45.0);
  // The plain difference is -340; unwinding it by a full turn gives the short way round, 20.
  EXPECT_DOUBLE_EQ(FMath::FindDeltaAngleDegrees(170.0, -170.0), 20.0);
  EXPECT_DOUBLE_EQ(FMath::ClampAngle(100.0, -45.0, 45.0), 45.0);
  // An angle outside the range goes to the nearer end measured round the circle: -170 is 125
  // degrees from -45 but 145 from 45.
  EXPECT_DOUBLE_EQ(FMath::ClampAngle(-170.0, -45.0, 45.0), -45.0);
  EXPECT_DOUBLE_EQ(FMath::GridSnap(14.0, 10.0), 10.0);
  EXPECT_DOUBLE_EQ(FMath::GridSnap(15.0, 10.0), 20.0);
  // Halves snap upwards on the negative side as well, so -15 goes to -10 and not to -20.
  EXPECT_DOUBLE_EQ(FMath::GridSnap(-15.0, 10.0), -10.0);
  // A zero grid means no snapping; the value comes back unchanged instead of being divided by
  // zero.
  EXPECT_DOUBLE_EQ(FMath::GridSnap(7.3, 0.0), 7.3);
  EXPECT_DOUBLE_EQ(FMath::DegreesToRadians(180.0), UE_DOUBLE_PI);
  EXPECT_DOUBLE_EQ(FMath::RadiansToDegrees(UE_DOUBLE_HALF_PI), 90.0);
  EXPECT_TRUE(FMath::IsNearlyEqual(1.0, 1.0 + 1e-9));
  EXPECT_FALSE(FMath::IsNearlyEqual(1.0, 1.001, 1e-4));
  EXPECT_EQ(FMath::Clamp(5, 0, 3), 3);
  EXPECT_EQ(FMath::Max(2.5f, 3.0), 3.0);
  EXPECT_DOUBLE_EQ(FMath::Lerp(10.0, 20.0, 0.25), 12.5);
  // The input 20 lies past the end of 0..10, so the output stops at 200 instead of running on to
  // 300.
  EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(0.0, 10.0, 100.0, 200.0, 20.0), 200.0);
}

TEST(Vector, ArithmeticAndTextForms) {
  const FVector A(1.0, -2.5, 0.0);
  EXPECT_EQ(A.ToString(), "X=1.000 Y=-2.500 Z=0.000");
  // The compact form leaves out zero components, which is why an all-zero vector needs the special
  // text on the next line.
  EXPECT_EQ(FVector(1.0, 0.0, 3.0).ToCompactString(), "V(X=1.00, Z=3.00)");
  EXPECT_EQ(FVector::ZeroVector.ToCompactString(), "V(0)");
  FVector Parsed;
  ASSERT_TRUE(Parsed.InitFromString(A.ToString()));
  EXPECT_EQ(Parsed, A);
  // All three components must be present; a missing Z fails the parse.
  EXPECT_FALSE(Parsed.InitFromString("X=1 Y=2"));

  // Left-handed, Z up: X ^ Y = Z as the engine computes it.
  EXPECT_EQ(FVector::ForwardVector ^ FVector::RightVector, FVector::UpVector);
  // 9 + 16 + 144 = 169, whose root is 13. Size2D leaves out Z, so it gives the root of 25.
  EXPECT_DOUBLE_EQ(FVector(3, 4, 12).Size(), 13.0);
  EXPECT_DOUBLE_EQ(FVector(3, 4, 12).Size2D(), 5.0);
  EXPECT_DOUBLE_EQ(FVector::DistSquared(FVector(1, 1, 1), FVector(2, 3, 4)), 14.0);
  // A vector this short counts as having no direction, so the result is zero rather than a unit
  // vector made from noise.
  EXPECT_EQ(FVector(1e-5, 0, 0).GetSafeNormal(), FVector::ZeroVector);
  ExpectVectorNear(FVector(0, 3, 4).GetSafeNormal(), FVector(0, 0.6, 0.8));
  EXPECT_TRUE(FVector(1e-5, -1e-5, 0).IsNearlyZero());
  // The two checks bracket the default tolerance: a difference of 5e-5 passes and one of 1e-3 does
  // not.
  EXPECT_TRUE(FVector(1, 2, 3).Equals(FVector(1.00005, 2, 3)));
  EXPECT_FALSE(FVector(1, 2, 3).Equals(FVector(1.001, 2, 3)));
  EXPECT_EQ(2.0 * FVector(1, 2, 3) - FVector(1), FVector(1, 3, 5));

  // Equal vectors are one key, including the signed zeros.
  TSet<FVector> Keys{FVector(0, 0, 0), FVector(-0.0, 0, -0.0), FVector(1, 2, 3)};
  // -0.0 == 0.0 holds, so both zeros must hash alike too. A hash over the raw bits could file them
  // as separate keys and give a size of 3.
  EXPECT_EQ(Keys.size(), 2u);
}

// Constructor arguments are pitch, yaw, roll in degrees. Each of the first checks turns about a
// single axis, so a flipped sign points straight at the angle concerned.
TEST(Rotator, AxesFollowTheEngineConvention) {
  // Yaw turns forward towards +Y, positive pitch looks up, positive roll tips up towards +Y.
  ExpectVectorNear(FRotator(0, 90, 0).Vector(), FVector(0, 1, 0));
  ExpectVectorNear(FRotator(90, 0, 0).Vector(), FVector(0, 0, 1));
  ExpectVectorNear(FRotator(0, 0, 90).RotateVector(FVector::UpVector), FVector(0, 1, 0));
  ExpectVectorNear(FRotator(0, 0, 90).RotateVector(FVector::RightVector), FVector(0, 0, -1));
  // Two routes to the forward axis, directly from the angles and through the quaternion, must
  // agree when pitch and yaw are both in play.
  ExpectVectorNear(FRotator(30, 45, 0).Vector(), FRotator(30, 45, 0).Quaternion().GetForwardVector());
  ExpectVectorNear(FRotator(0, 0, 0).Vector(), FVector::ForwardVector);
  const FRotator R(20, -130, 75);
  ExpectVectorNear(R.UnrotateVector(R.RotateVector(FVector(1, 2, 3))), FVector(1, 2, 3));
  // (1, 1, sqrt 2) has length 2, so its direction is (0.5, 0.5, sqrt 0.5), at pitch 45 and yaw 45.
  // The length is lost on the way through the rotator; the direction is not.
  ExpectVectorNear(FVector(1, 1, FMath::Sqrt(2.0)).Rotation().Vector(), FVector(0.5, 0.5, FMath::Sqrt(0.5)));
}

// The cases stay just short of the pitch range that snaps to 90, so the angles themselves must
// come back. Angles beyond a full turn compare modulo 360: 375 matches 15 and -700 matches 20.
TEST(Rotator, QuaternionRoundTrip) {
  const FRotator Cases[] = {{0, 0, 0},       {0, 90, 0},    {45, 30, -60},  {-89.9, 170, 10},
                            {10, -179.5, 179}, {89.8, -45, 5}, {-30, 360 + 15, -720 + 20}};
  for (const FRotator& R : Cases) {
    const FRotator Back = R.Quaternion().Rotator();
    EXPECT_TRUE(Back.Equals(R, 1e-6)) << R.ToString() << " came back as " << Back.ToString();
    EXPECT_TRUE(FQuat(Back).Equals(R.Quaternion(), 1e-9));
  }
  // Zero angles come back as +0, so that printing an unrotated transform never gives "-0.000000".
  for (const FQuat& Q : {FQuat::Identity, FQuat(FRotator(0, 90, 0)), FQuat(FRotator(30, 0, 0))}) {
    const FRotator Back = Q.Rotator();
    for (const double Angle : {Back.Pitch, Back.Yaw, Back.Roll}) {
      // -0.0 also equals 0.0, so this picks out zeros of either sign and signbit then tells them
      // apart.
      if (Angle == 0.0) {
        EXPECT_FALSE(std::signbit(Angle)) << Back.ToString();
      }
    }
  }
  EXPECT_EQ(FRotator(FQuat::Identity).ToString(), "P=0.000000 Y=0.000000 R=0.000000");

  // Near pitch 90 yaw and roll are one degree of freedom: pitch snaps to 90 (from about 89.9) and
  // the rotation, not the numbers, survives.
  const FQuat Singular(FRotator(90, 30, 20));
  EXPECT_DOUBLE_EQ(Singular.Rotator().Pitch, 90.0);
  EXPECT_TRUE(FQuat(Singular.Rotator()).Equals(Singular, 1e-9));
  // -89.95 lies inside the snapping range and becomes exactly -90, while -89.9 in the cases above
  // keeps its value.
  EXPECT_DOUBLE_EQ(FQuat(FRotator(-89.95, 10, 0)).Rotator().Pitch, -90.0);

  EXPECT_TRUE(FRotator(0, 350, 0).Equals(FRotator(0, -10, 0)));
  // GetNormalized brings each angle to the range around zero (270 to -90, -190 to 170), while
  // Clamp on the next line brings it to 0..360 (-90 to 270, 370 to 10).
  EXPECT_EQ(FRotator(0, 270, -190).GetNormalized(), FRotator(0, -90, 170));
  EXPECT_EQ(FRotator(0, -90, 370).Clamp(), FRotator(0, 270, 10));
  EXPECT_EQ(FRotator(1, 2, 3).ToString(), "P=1.000000 Y=2.000000 R=3.000000");
  FRotator Parsed;
  ASSERT_TRUE(Parsed.InitFromString("P=1.5 Y=-2 R=3"));
  EXPECT_EQ(Parsed, FRotator(1.5, -2, 3));
}

// The two 90 degree turns do not commute, so each product order sends forward to a different axis
// and a swapped multiplication cannot pass.
TEST(Quat, ProductAppliesTheRightOperandFirst) {
  const FQuat Yaw90(FRotator(0, 90, 0));
  const FQuat Pitch90(FRotator(90, 0, 0));
  // Pitch first turns X up; yaw leaves up alone.
  ExpectVectorNear((Yaw90 * Pitch90).RotateVector(FVector::ForwardVector), FVector(0, 0, 1));
  // Yaw first turns X to Y; pitch (about Y) leaves Y alone.
  ExpectVectorNear((Pitch90 * Yaw90).RotateVector(FVector::ForwardVector), FVector(0, 1, 0));
  ExpectVectorNear(Yaw90.Inverse().RotateVector(FVector(0, 1, 0)), FVector(1, 0, 0));
  EXPECT_TRUE((Yaw90 * Yaw90.Inverse()).IsIdentity(1e-12));
  // A quaternion and its negation describe the same rotation, so Equals has to accept either sign.
  // Conversions may return either one.
  EXPECT_TRUE(Yaw90.Equals(-Yaw90));
  // The axis and angle constructor takes radians, whereas rotators take degrees.
  EXPECT_TRUE(FQuat(FVector::UpVector, UE_DOUBLE_HALF_PI).Equals(Yaw90, 1e-12));
  ExpectVectorNear(FQuat::FindBetweenNormals(FVector::ForwardVector, FVector::UpVector).RotateVector(FVector::ForwardVector),
                   FVector::UpVector);
  // Opposite vectors have a zero cross product and so give no rotation axis. Any half turn about a
  // perpendicular axis will do, so the check is on where forward lands, not on the quaternion.
  ExpectVectorNear(FQuat::FindBetweenNormals(FVector::ForwardVector, -FVector::ForwardVector)
                       .RotateVector(FVector::ForwardVector),
                   -FVector::ForwardVector);
  const FQuat Half = FQuat::Slerp(FQuat::Identity, Yaw90, 0.5);
  EXPECT_TRUE(Half.Rotator().Equals(FRotator(0, 45, 0), 1e-9));
  EXPECT_NEAR(FQuat::Identity.AngularDistance(Yaw90), UE_DOUBLE_HALF_PI, 1e-9);
}

TEST(Transform, CompositionAppliesLeftThenRight) {
  const FTransform Move(FVector(100, 0, 0));
  const FTransform Turn(FRotator(0, 90, 0));
  // Move takes the origin to (100, 0, 0) and the yaw then swings that point to (0, 100, 0). In the
  // other order the turn leaves the origin in place and the move acts last.
  ExpectVectorNear((Move * Turn).TransformPosition(FVector::ZeroVector), FVector(0, 100, 0));
  ExpectVectorNear((Turn * Move).TransformPosition(FVector::ZeroVector), FVector(100, 0, 0));

  const FTransform Scale(FQuat::Identity, FVector::ZeroVector, FVector(2, 2, 2));
  const FTransform Lift(FVector(0, 0, 10));
  // (1, 1, 1) doubles to (2, 2, 2) and is then lifted by 10, giving Z = 12. Lifting first would
  // give 22.
  ExpectVectorNear((Scale * Lift).TransformPosition(FVector(1, 1, 1)), FVector(2, 2, 12));

  // A child's world transform is Relative * ParentWorld, and GetRelativeTransform undoes it.
  const FTransform Parent(FRotator(10, 40, -20), FVector(5, -7, 3), FVector(2, 2, 2));
  const FTransform Relative(FRotator(-30, 15, 60), FVector(1, 2, 3), FVector(1, 1, 1));
  // Parent has an even scale. An uneven one combined with a turned child would call for shear,
  // which a rotation, a translation and a scale cannot hold.
  const FTransform World = Relative * Parent;
  ExpectVectorNear(World.TransformPosition(FVector(4, 5, 6)),
                   Parent.TransformPosition(Relative.TransformPosition(FVector(4, 5, 6))));
  EXPECT_TRUE(World.GetRelativeTransform(Parent).Equals(Relative, 1e-9));
  EXPECT_TRUE((Parent * Parent.Inverse()).Equals(FTransform::Identity, 1e-9));

  // The inverse of a position is exact even with uneven scale.
  const FTransform Uneven(FRotator(33, -71, 12), FVector(10, 20, 30), FVector(1, 2, 4));
  // The point goes through and back on the same transform. The inverse of a rotated uneven scale
  // must unrotate before it unscales, so it is not in general another scale-then-rotate transform.
  ExpectVectorNear(Uneven.InverseTransformPosition(Uneven.TransformPosition(FVector(-3, 8, 1))), FVector(-3, 8, 1));
  ExpectVectorNear(Uneven.InverseTransformVector(Uneven.TransformVector(FVector(-3, 8, 1))), FVector(-3, 8, 1));
}

// The text holds location, then pitch, yaw and roll, then scale, split by "|", with six decimals
// each. The constructor takes the rotation first, so the order differs between the two.
TEST(Transform, TextFormRoundTrip) {
  const FTransform T(FRotator(10, 20, 30), FVector(1, 2.5, -3), FVector(1, 1, 2));
  EXPECT_EQ(T.ToString(), "1.000000,2.500000,-3.000000|10.000000,20.000000,30.000000|1.000000,1.000000,2.000000");
  FTransform Parsed;
  ASSERT_TRUE(Parsed.InitFromString(T.ToString()));
  // The tolerance matches the six printed decimals; the rotation also passes through a quaternion
  // on the way.
  EXPECT_TRUE(Parsed.Equals(T, 1e-6));
  EXPECT_EQ(FTransform::Identity.ToString(), "0.000000,0.000000,0.000000|0.000000,0.000000,0.000000|1.000000,1.000000,1.000000");

  // Blanks, a float suffix and exponents are read too.
  ASSERT_TRUE(Parsed.InitFromString(" 1, 2 ,3 | 0 ,90, 0 | 1.5f,1e0,2E+0 "));
  EXPECT_TRUE(Parsed.Equals(FTransform(FRotator(0, 90, 0), FVector(1, 2, 3), FVector(1.5, 1, 2)), 1e-9));
}

// printf is the reference for the formatting. 1e300 alone has 301 digits before the point, so the
// output length is not bounded by a few characters per value.
TEST(Transform, TextFormPrintsEachValueAsPrintfDoes) {
  // Halfway and near-halfway decimals, tiny negatives that round to zero, huge values, a
  // negative zero and infinity.
  const double Values[] = {0.0000005,  0.0000015, 2.5e-7,  -2.5e-7, -0.0,      1e15 + 0.5, 123456.7890125,
                           -98.7654325, 1e300,     -1.7e308, 1.0 / 3, 0.1 + 0.2, INFINITY};
  for (const double Value : Values) {
    const FTransform T(FQuat::Identity, FVector(Value, -Value, 7), FVector(Value, 1, -Value));
    // Adding 0.0 turns -0.0 into +0.0 and leaves other values alone, since a true zero prints
    // without a sign. A tiny negative such as -2.5e-7 is not zero and still prints as "-0.000000".
    const FString Expected = FString::Printf("%f,%f,%f|%f,%f,%f|%f,%f,%f", Value + 0.0, -Value + 0.0, 7.0, 0.0, 0.0,
                                             0.0, Value + 0.0, 1.0, -Value + 0.0);
    EXPECT_EQ(T.ToString(), Expected) << Value;
  }
}

TEST(Transform, MalformedTextLeavesTheIdentity) {
  const char* Bad[] = {
      "",
      "1,2,3",
      "1,2,3|0,0,0",
      "1,2,3|0,0,0|1,1",
      "1,2,3|0,0,0|1,1,1,1",
      "1,2,3|0,0,0|1,1,1|4,5,6",
      "a,2,3|0,0,0|1,1,1",
      "1,2,3|0,0,nan|1,1,1",
      "1,,3|0,0,0|1,1,1",
      "1,2,3|0,0,0|1,1,1x",
      "X=1 Y=2 Z=3|0,0,0|1,1,1",
  };
  for (const char* Text : Bad) {
    // T starts as the identity and is compared with zero tolerance. For "1,2,3|0,0,0|1,1,1x" the
    // location is readable and the error comes at the very end, so a location already written
    // would be caught here.
    FTransform T;
    EXPECT_FALSE(T.InitFromString(Text)) << Text;
    EXPECT_TRUE(T.Equals(FTransform::Identity, 0.0)) << Text;
  }
}

TEST(Box, GrowIntersectContainTransform) {
  FBox Box;
  EXPECT_FALSE(Box.IsValid);
  // The first point sets both Min and Max. Growing from the default coordinates as if they were a
  // real point could pull other space into the box.
  Box += FVector(1, 2, 3);
  EXPECT_TRUE(Box.IsValid);
  EXPECT_EQ(Box.Min, FVector(1, 2, 3));
  EXPECT_EQ(Box.Max, FVector(1, 2, 3));
  Box += FVector(-1, 5, 0);
  // Each axis is widened on its own: Min takes X from the second point, Y from the first and Z
  // from the second.
  EXPECT_EQ(Box, FBox(FVector(-1, 2, 0), FVector(1, 5, 3)));
  EXPECT_EQ(Box.GetCenter(), FVector(0, 3.5, 1.5));
  // The extent is half the size: (2, 3, 3) / 2.
  EXPECT_EQ(Box.GetExtent(), FVector(1, 1.5, 1.5));
  EXPECT_EQ(FBox(TArray<FVector>{FVector(1, 1, 1), FVector(-1, 0, 2)}), FBox(FVector(-1, 0, 1), FVector(1, 1, 2)));
  EXPECT_FALSE(FBox(TArray<FVector>{}).IsValid);

  const FBox Unit(FVector(0, 0, 0), FVector(1, 1, 1));
  EXPECT_TRUE(Unit.Intersect(FBox(FVector(1, 1, 1), FVector(2, 2, 2))));  // touching counts
  EXPECT_FALSE(Unit.Intersect(FBox(FVector(1.01, 0, 0), FVector(2, 1, 1))));
  // The overlap takes the larger Min and the smaller Max per axis; on Z that is max(0, -1) = 0 and
  // min(1, 0.5) = 0.5.
  EXPECT_EQ(Unit.Overlap(FBox(FVector(0.5, 0.5, -1), FVector(2, 2, 0.5))),
            FBox(FVector(0.5, 0.5, 0), FVector(1, 1, 0.5)));
  EXPECT_TRUE(Unit.IsInside(FVector(0.5, 0.5, 0.5)));
  EXPECT_FALSE(Unit.IsInside(FVector(1, 0.5, 0.5)));  // the surface is outside
  EXPECT_TRUE(Unit.IsInsideOrOn(FVector(1, 0.5, 0.5)));
  // The point is 2 past the box on X, within it on Y and 1 below it on Z: 4 + 0 + 1 = 5.
  EXPECT_DOUBLE_EQ(Unit.ComputeSquaredDistanceToPoint(FVector(3, 0.5, -1)), 5.0);

  // Yaw 90 sends (x, y) to (-y, x), so Y 0..20 becomes X -20..0. Moving Min and Max alone gives
  // (0, 0, 0) and (-20, 10, 1), which are no longer ordered, so the bounds must be taken afresh.
  const FBox Turned = FBox(FVector(0, 0, 0), FVector(10, 20, 1)).TransformBy(FTransform(FRotator(0, 90, 0)));
  EXPECT_TRUE(Turned.Equals(FBox(FVector(-20, 0, 0), FVector(0, 10, 1)), 1e-9)) << Turned.ToString();
  EXPECT_EQ(Unit.ToString(), "IsValid=true, Min=(X=0.000 Y=0.000 Z=0.000), Max=(X=1.000 Y=1.000 Z=1.000)");

  FBox2D Rect;
  Rect += FVector2D(2, 3);
  Rect += FVector2D(-2, 1);
  EXPECT_TRUE(Rect.bIsValid);
  EXPECT_EQ(Rect.GetSize(), FVector2D(4, 2));
  // The rectangles share just the corner (2, 3); touching counts in 2D as it does in 3D.
  EXPECT_TRUE(Rect.Intersect(FBox2D(FVector2D(2, 3), FVector2D(5, 5))));
}

TEST(Color, ConversionsAndByteLayout) {
  // Bytes in memory are B, G, R, A; the packed value is ARGB.
  const FColor Packed(1, 2, 3, 4);
  const uint8 Expected[4] = {3, 2, 1, 4};
  // Compares raw memory rather than named channels, so reordering the fields fails here even if
  // each accessor still works.
  EXPECT_EQ(std::memcmp(&Packed, Expected, 4), 0);
  EXPECT_EQ(Packed.DWColor(), 0x04010203u);
  EXPECT_EQ(FColor(0xFF000000u), FColor(0, 0, 0, 255));
  // The hex text runs R, G, B, A, while the packed number starts with alpha: "01020304" against
  // 0x04010203.
  EXPECT_EQ(Packed.ToHex(), "01020304");
  // The "#" is optional, and six digits mean full alpha. Text that is not hex gives zero in all
  // four channels, alpha included.
  EXPECT_EQ(FColor::FromHex("#FF8000"), FColor(255, 128, 0, 255));
  EXPECT_EQ(FColor::FromHex("01020304"), Packed);
  EXPECT_EQ(FColor::FromHex("zz"), FColor(0, 0, 0, 0));
  EXPECT_EQ(Packed.ToString(), "(R=1,G=2,B=3,A=4)");

  // Linear 0.5 is sRGB 0.7354, floor(0.7354 * 255.999) = 188; out-of-range channels clamp.
  EXPECT_EQ(FLinearColor(0.5f, 0.5f, 0.5f, 1.f).ToFColor(true), FColor(188, 188, 188, 255));
  // Without the sRGB curve, 0.5 * 255.999 = 127.9995, which floors to 127. The 2 and the -1 clamp
  // to 255 and 0.
  EXPECT_EQ(FLinearColor(0.5f, 2.f, -1.f, 0.5f).ToFColor(false), FColor(127, 255, 0, 127));
  EXPECT_EQ(FLinearColor::White.ToFColor(true), FColor::White);
  const FLinearColor Decoded(FColor(188, 0, 255, 51));
  EXPECT_NEAR(Decoded.R, 0.5029f, 1e-3f);
  EXPECT_EQ(Decoded.G, 0.f);
  EXPECT_EQ(Decoded.B, 1.f);
  // Alpha is not put through the sRGB curve: 51 / 255 = 0.2, while the red byte 188 decodes to
  // about 0.503.
  EXPECT_FLOAT_EQ(Decoded.A, 0.2f);
  EXPECT_EQ(FLinearColor(FColor(188, 0, 255, 51)).ToFColor(true), FColor(188, 0, 255, 51));
}

TEST(Color, HsvAndHueInterpolation) {
  // The HSV result reuses the colour channels: R holds hue in degrees, G saturation and B value,
  // with alpha passed through. Here the maximum is 1 and the minimum 0, so the hue is 60 * 0.5 =
  // 30.
  const FLinearColor Hsv = FLinearColor(1.f, 0.5f, 0.f, 0.25f).LinearRGBToHSV();
  EXPECT_FLOAT_EQ(Hsv.R, 30.f);
  EXPECT_FLOAT_EQ(Hsv.G, 1.f);
  EXPECT_FLOAT_EQ(Hsv.B, 1.f);
  EXPECT_FLOAT_EQ(Hsv.A, 0.25f);
  EXPECT_TRUE(Hsv.HSVToLinearRGB().Equals(FLinearColor(1.f, 0.5f, 0.f, 0.25f)));
  // Steps of 37 degrees run from 0 to 333 and land in each of the six 60 degree sectors that the
  // conversion distinguishes.
  for (float Hue = 0.f; Hue < 360.f; Hue += 37.f) {
    const FLinearColor Rgb = FLinearColor(Hue, 0.6f, 0.8f).HSVToLinearRGB();
    EXPECT_NEAR(Rgb.LinearRGBToHSV().R, Hue, 1e-3f) << Hue;
  }
  // Red to blue through the shorter arc passes magenta (hue 300), not the dark linear mix.
  const FLinearColor Mid = FLinearColor::LerpUsingHSV(FLinearColor::Red, FLinearColor::Blue, 0.5f);
  EXPECT_TRUE(Mid.Equals(FLinearColor(1.f, 0.f, 1.f, 1.f))) << Mid.ToString();
  // From 350 to 20 the shorter arc is 30 degrees across zero, so the middle is 365, which wraps to
  // 5. A plain average would give 185. Alpha is blended separately, from 1 to 0.
  const FLinearColor Wrap = FLinearColor::LerpUsingHSV(FLinearColor(350.f, 1.f, 1.f).HSVToLinearRGB(),
                                                       FLinearColor(20.f, 1.f, 1.f, 0.f).HSVToLinearRGB(), 0.5f);
  EXPECT_NEAR(Wrap.LinearRGBToHSV().R, 5.f, 1e-3f);
  EXPECT_FLOAT_EQ(Wrap.A, 0.5f);
}

TEST(IntTypes, ArithmeticTextAndHashKeys) {
  EXPECT_EQ(FIntPoint(3, 4) + FIntPoint(1, -1), FIntPoint(4, 3));
  EXPECT_EQ(FIntPoint(3, 4).Size(), 5);
  EXPECT_EQ(FIntPoint(-3, 7).ToString(), "X=-3 Y=7");
  // 7 / 4 rounds up to 2, and 8 / 4 is already whole and stays 2.
  EXPECT_EQ(FIntPoint::DivideAndRoundUp(FIntPoint(7, 8), 4), FIntPoint(2, 2));
  EXPECT_EQ(FIntPoint::NoneValue, FIntPoint(-1, -1));
  // Fixes the hash as X combined with Y in that order, so swapped coordinates get a different hash
  // in the next check.
  EXPECT_EQ(GetTypeHash(FIntPoint(3, 4)), HashCombine(3u, 4u));
  EXPECT_NE(GetTypeHash(FIntPoint(3, 4)), GetTypeHash(FIntPoint(4, 3)));
  EXPECT_EQ(FIntVector(1, -2, 3).ToString(), "X=1 Y=-2 Z=3");
  // Conversion from floating point truncates towards zero: -2.9 becomes -2, not -3.
  EXPECT_EQ(FIntVector(FVector(1.9, -2.9, 0.5)), FIntVector(1, -2, 0));
  FIntVector Parsed;
  ASSERT_TRUE(Parsed.InitFromString("X=4 Y=5 Z=-6"));
  EXPECT_EQ(Parsed, FIntVector(4, 5, -6));

  TMap<FIntPoint, int32> Cells;
  Cells[FIntPoint(0, 0)] = 1;
  Cells[FIntPoint(-1, 2)] = 2;
  // This finds the entry made above, so 1 + 5 = 6 and the map keeps two cells.
  Cells[FIntPoint(0, 0)] += 5;
  EXPECT_EQ(Cells.size(), 2u);
  EXPECT_EQ(Cells.at(FIntPoint(0, 0)), 6);
  TSet<FIntVector> Voxels{FIntVector(1, 2, 3), FIntVector(1, 2, 3), FIntVector(3, 2, 1)};
  EXPECT_EQ(Voxels.size(), 2u);
}

TEST(Matrix, RotationMatrixAgreesWithQuaternion) {
  // Several of these have a negative trace, which takes the other branch of the conversion.
  const FRotator Cases[] = {{0, 0, 0}, {0, 90, 0}, {0, 180, 0}, {10, 170, -170}, {0, 0, 180}, {-60, -120, 45}, {80, 10, 179}};
  // Yaw 180 shows why the conversion needs a second branch: the trace is -1 - 1 + 1 = -1 and the
  // quaternion's W is cos 90 = 0, so the other parts cannot be found by dividing by W.
  for (const FRotator& R : Cases) {
    const FRotationMatrix M(R);
    EXPECT_TRUE(M.ToQuat().Equals(R.Quaternion(), 1e-9)) << R.ToString();
    ExpectVectorNear(M.TransformVector(FVector(1, -2, 3)), R.RotateVector(FVector(1, -2, 3)));
    ExpectVectorNear(M.GetScaledAxis(EAxis::X), R.Vector());
  }
  // Row vectors: A * B applies A first.
  const FRotationMatrix Yaw(FRotator(0, 90, 0));
  const FRotationMatrix Pitch(FRotator(90, 0, 0));
  // Written the other way round from the quaternion test: Pitch * Yaw here does what Yaw90 *
  // Pitch90 does there.
  ExpectVectorNear((Pitch * Yaw).TransformVector(FVector::ForwardVector), FVector(0, 0, 1));
  ExpectVectorNear((Yaw * Pitch).TransformVector(FVector::ForwardVector), FVector(0, 1, 0));
}

TEST(Matrix, MakeFromAxesKeepsThePrimaryAxisAndBuildsARightFrame) {
  using FMaker = FMatrix (*)(const FVector&, const FVector&);
  // Pairs each builder with the axis its first argument fixes and the axis its second argument
  // steers, so one loop can check them all.
  const struct {
    FMaker Make;
    EAxis::Type Primary, Secondary;
  } Makers[] = {
      {&FRotationMatrix::MakeFromXY, EAxis::X, EAxis::Y}, {&FRotationMatrix::MakeFromXZ, EAxis::X, EAxis::Z},
      {&FRotationMatrix::MakeFromYX, EAxis::Y, EAxis::X}, {&FRotationMatrix::MakeFromYZ, EAxis::Y, EAxis::Z},
      {&FRotationMatrix::MakeFromZX, EAxis::Z, EAxis::X}, {&FRotationMatrix::MakeFromZY, EAxis::Z, EAxis::Y},
  };
  const FRandomStream Stream(5);
  for (int32 Trial = 0; Trial < 20; ++Trial) {
    // Scaling A by 3 makes sure the builder normalises its input; an axis that kept this length
    // would fail the comparison with the unit vector.
    const FVector A = Stream.VRand() * 3.0;
    const FVector B = Stream.VRand();
    for (const auto& Maker : Makers) {
      const FMatrix M = Maker.Make(A, B);
      const FVector X = M.GetScaledAxis(EAxis::X), Y = M.GetScaledAxis(EAxis::Y), Z = M.GetScaledAxis(EAxis::Z);
      ExpectVectorNear(M.GetScaledAxis(Maker.Primary), A.GetSafeNormal());
      // The secondary axis lies in the plane of the two inputs, on the side of B.
      const FVector Secondary = M.GetScaledAxis(Maker.Secondary);
      // A ^ B is perpendicular to the plane of the inputs, so a zero dot product puts the axis in
      // that plane. The sign check after it rules out the mirrored choice.
      EXPECT_NEAR(FVector::DotProduct(Secondary, A ^ B), 0.0, 1e-9);
      EXPECT_GT(FVector::DotProduct(Secondary, B), 0.0);
      EXPECT_NEAR(X.Size(), 1.0, 1e-9);
      EXPECT_NEAR(FVector::DotProduct(X, Y), 0.0, 1e-9);
      // X ^ Y = Z holds for one handedness only; with two axes right and the third flipped, this
      // is the check that fails.
      ExpectVectorNear(X ^ Y, Z);
    }
  }
  // Facing along X+Y with Z up is a plain 45 degree yaw; facing up-forward keeps Z in that plane.
  EXPECT_TRUE(FRotationMatrix::MakeFromXZ(FVector(1, 1, 0), FVector::UpVector).Rotator().Equals(FRotator(0, 45, 0), 1e-9));
  // Up is not perpendicular to (1, 0, 1), so Z tips back to the direction (-1, 0, 1). That is a
  // pure pitch of 45 with no roll.
  EXPECT_TRUE(FRotationMatrix::MakeFromXZ(FVector(1, 0, 1), FVector::UpVector).Rotator().Equals(FRotator(45, 0, 0), 1e-9));
  // Parallel inputs fall back to a world axis instead of degenerating.
  const FMatrix Parallel = FRotationMatrix::MakeFromXZ(FVector::UpVector, FVector::UpVector);
  // Which world axis the fallback picks is left open; what must hold is that the three axes still
  // form a proper frame.
  ExpectVectorNear(Parallel.GetScaledAxis(EAxis::X) ^ Parallel.GetScaledAxis(EAxis::Y), Parallel.GetScaledAxis(EAxis::Z));
  // With one axis given, the other two are free. For an input along its own world axis they must
  // come out as the world axes, whatever the input's length.
  EXPECT_TRUE(FRotationMatrix::MakeFromZ(FVector(0, 0, 5)).Equals(FMatrix::Identity, 1e-12));
  EXPECT_TRUE(FRotationMatrix::MakeFromX(FVector(2, 0, 0)).Equals(FMatrix::Identity, 1e-12));
  const FMatrix FromY = FRotationMatrix::MakeFromY(FVector(0, 0, 1));
  ExpectVectorNear(FromY.GetScaledAxis(EAxis::Y), FVector(0, 0, 1));
  ExpectVectorNear(FromY.GetScaledAxis(EAxis::X) ^ FromY.GetScaledAxis(EAxis::Y), FromY.GetScaledAxis(EAxis::Z));
}
