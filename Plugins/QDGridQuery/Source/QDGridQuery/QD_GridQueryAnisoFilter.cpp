// The view-cone filter of the grid query subsystem: an elliptical cone with its own half angle
// horizontally and vertically, tested conservatively against each box.

#include <algorithm>
#include <cmath>

#include "Core/Math/Matrix.h"
#include "Framework/DebugDrawRecorder.h"
#include "QD_GridQueryConsoleVariables.h"
#include "QD_GridQuerySubsystem.h"
#include "World/Engine.h"
#include "World/World.h"

namespace {

// The tangents belong to the half angles: at distance D along Forward the cone is D * TanYaw wide
// and D * TanPitch high, each measured from its axis. Forward, Right and Up are unit vectors at
// right angles, which the projections below rely on.
struct FQD_AnisoConeTest {
  float TanYaw = 0.f;
  float TanPitch = 0.f;
  FVector Origin = FVector::ZeroVector;
  FVector Forward = FVector::ZeroVector;
  FVector Right = FVector::ZeroVector;
  FVector Up = FVector::ZeroVector;
};

// A box is kept when Far is positive and V * V + H * H is at most 1, so V and H are coordinates in
// a unit circle that stands for the cone's ellipse.
struct FConeValues {
  float Far = 0.f;
  float V = 0.f;
  float H = 0.f;
};

// Half the length of the box's shadow on a unit Axis. The absolute values pick the farthest corner
// whatever the signs of the axis: Axis (0.6, 0.8, 0) and E (10, 5, 0) give 6 + 4 = 10.
double ProjectedExtent(const FVector& Axis, const FVector& E) {
  return std::abs(Axis.X) * E.X + std::abs(Axis.Y) * E.Y + std::abs(Axis.Z) * E.Z;
}

// Far: how far along the view the box's farthest point lies; V and H: how far its nearest part
// lies outside the cone, relative to the cone's half height and half width at Far. A divisor
// that is not positive gives 1 when bDebugRatios (only the drawing asks for that).
FConeValues Evaluate(const FQD_AnisoConeTest& Cone, const FBox& Box, bool bDebugRatios) {
  const FVector C = Box.GetCenter();
  const FVector E = (Box.Max - Box.Min) * 0.5;
  const FVector D = C - Cone.Origin;
  FConeValues Out;
  // Measuring at the far end uses the widest cone section the box reaches, so doubtful boxes are
  // kept. A box centred 100 ahead with a projected extent of 20 has Far 120; with TanYaw 0.5 the
  // half width there is 60.
  Out.Far = static_cast<float>(D.Dot(Cone.Forward) + ProjectedExtent(Cone.Forward, E));
  const float VDivisor = Out.Far * Cone.TanPitch;
  const float HDivisor = Out.Far * Cone.TanYaw;
  // Zero as soon as the box's shadow covers the view axis. With a half width of 60, a box 80 to
  // the side with a projected extent of 20 has HOut 60 and H 1, the last value that passes while V
  // is 0.
  const float VOut = static_cast<float>(std::max(0.0, std::abs(D.Dot(Cone.Up)) - ProjectedExtent(Cone.Up, E)));
  const float HOut = static_cast<float>(std::max(0.0, std::abs(D.Dot(Cone.Right)) - ProjectedExtent(Cone.Right, E)));
  Out.V = VDivisor > 0.f ? VOut / VDivisor : (bDebugRatios ? 1.f : 0.f);
  Out.H = HDivisor > 0.f ? HOut / HDivisor : (bDebugRatios ? 1.f : 0.f);
  return Out;
}

// The filter is static and is given no world, so its drawing goes to the first game world of the
// engine. Null, without an engine or a game world, just skips the drawing.
UWorld* FirstGameWorld() {
  if (!GEngine) return nullptr;
  for (const FWorldContext& Context : GEngine->GetWorldContexts()) {
    UWorld* World = Context.World();
    if (World && World->IsGameWorld()) return World;
  }
  return nullptr;
}

// Angle 0 lies on the Right side and a quarter turn later on the Up side; both radii grow with
// Distance.
FVector EllipsePoint(const FQD_AnisoConeTest& Cone, const FVector& Center, double Distance, double Angle) {
  return Center + Cone.Right * (std::cos(Angle) * Distance * Cone.TanYaw) + Cone.Up * (std::sin(Angle) * Distance * Cone.TanPitch);
}

// Draws the cone with its tip at P0, ahead of the camera by the start offset, while the test
// itself starts at the camera.
void DrawCone(UWorld* World, const FQD_AnisoConeTest& Cone, const FVector& CameraLocation) {
  const double Range = std::max(CVarAnisoRange.GetValueOnGameThread(), 350.f);
  const int32 Slices = std::clamp(CVarAnisoSlices.GetValueOnGameThread(), 2, 64);
  const int32 Segments = std::clamp(CVarAnisoSegments.GetValueOnGameThread(), 16, 256);
  const FVector P0 = CameraLocation + Cone.Forward * CVarAnisoVisualStartOffset.GetValueOnGameThread();
  const FColor Color = FColor::Cyan;
  auto SliceDistance = [&](int32 I) {
    const double T = static_cast<double>(I) / Slices;
    // Squaring T packs the slices near the tip: with a range of 5000 and 7 slices the first lies
    // at 5000 / 49, about 102, and the last at 5000.
    return Range * T * T;
  };
  for (int32 I = 1; I <= Slices; ++I) {
    const double Distance = SliceDistance(I);
    const FVector Center = P0 + Cone.Forward * Distance;
    for (int32 J = 0; J < Segments; ++J) {
      const double A0 = 2.0 * UE_DOUBLE_PI * J / Segments;
      const double A1 = 2.0 * UE_DOUBLE_PI * (J + 1) / Segments;
      DrawDebugLine(World, EllipsePoint(Cone, Center, Distance, A0), EllipsePoint(Cone, Center, Distance, A1), Color);
    }
  }
  constexpr int32 Lengthwise = 12;
  for (int32 J = 0; J < Lengthwise; ++J) {
    const double Angle = 2.0 * UE_DOUBLE_PI * J / Lengthwise;
    for (int32 I = 1; I < Slices; ++I) {
      const double D0 = SliceDistance(I);
      const double D1 = SliceDistance(I + 1);
      DrawDebugLine(World, EllipsePoint(Cone, P0 + Cone.Forward * D0, D0, Angle),
                    EllipsePoint(Cone, P0 + Cone.Forward * D1, D1, Angle), Color);
    }
  }
}

// Repeats the filter's own test on the uncut list, so the colours show what the filter is about to
// do.
void DrawItems(UWorld* World, const FQD_AnisoConeTest& Cone, const TArray<FQD_GridQueryItem>& Items) {
  const bool bAll = CVarAnisoPerItemAll.GetValueOnGameThread() == 1;
  const bool bAccepted = CVarAnisoPerItemAccepted.GetValueOnGameThread() == 1;
  const bool bRejected = CVarAnisoPerItemRejected.GetValueOnGameThread() == 1;
  if (!bAll && !bAccepted && !bRejected) return;
  const FColor Green = FLinearColor(0.f, 1.f, 0.f, 1.f).ToFColor(true);
  const FColor Red = FLinearColor(1.f, 0.f, 0.f, 1.f).ToFColor(true);
  for (const FQD_GridQueryItem& Item : Items) {
    const FConeValues Values = Evaluate(Cone, Item.BoundingBox, true);
    const FVector Center = Item.BoundingBox.GetCenter();
    // A box entirely behind the camera has no usable ratio, so it is drawn as rejected and without
    // a test point.
    if (!(Values.Far > 0.f)) {
      if (bAll || bRejected) DrawDebugBox(World, Center, Item.BoundingBox.GetExtent(), Red);
      continue;
    }
    const bool bAccept = Values.V * Values.V + Values.H * Values.H <= 1.f;
    if (!(bAll || (bAccept ? bAccepted : bRejected))) continue;
    const FColor Color = bAccept ? Green : Red;
    DrawDebugBox(World, Center, Item.BoundingBox.GetExtent(), Color);
    DrawDebugBox(World, Center, FVector(5.0), Color);  // the test point
  }
}

}  // namespace

// Draws first and removes afterwards, because rejected boxes can only be shown while they are
// still in the list. A half angle of 100 degrees has a negative tangent and empties the list, just
// as a zero angle does.
void UQD_GridQuerySubsystem::FilterByAnisotropicAngle(TArray<FQD_GridQueryItem>& OutResults, const FVector& CameraLocation,
                                                      const FRotator& CameraRotation, float PitchHalfDeg, float YawHalfDeg) {
  constexpr float DegToRad = 0.017453292f;
  FQD_AnisoConeTest Cone;
  Cone.TanYaw = std::tan(YawHalfDeg * DegToRad);
  Cone.TanPitch = std::tan(PitchHalfDeg * DegToRad);
  Cone.Origin = CameraLocation;
  const FRotationMatrix Rotation(CameraRotation);
  Cone.Forward = Rotation.GetScaledAxis(EAxis::X).GetSafeNormal(1e-8);
  Cone.Right = Rotation.GetScaledAxis(EAxis::Y).GetSafeNormal(1e-8);
  Cone.Up = Rotation.GetScaledAxis(EAxis::Z).GetSafeNormal(1e-8);

  const bool bShapeValid = YawHalfDeg > 0.f && PitchHalfDeg > 0.f && Cone.TanYaw > 0.f && Cone.TanPitch > 0.f;
  if (UWorld* World = (CVarAnisoShow.GetValueOnGameThread() != 0 || CVarAnisoPerItemAll.GetValueOnGameThread() == 1 ||
                       CVarAnisoPerItemAccepted.GetValueOnGameThread() == 1 ||
                       CVarAnisoPerItemRejected.GetValueOnGameThread() == 1)
                          ? FirstGameWorld()
                          : nullptr) {
    if (CVarAnisoShow.GetValueOnGameThread() != 0 && bShapeValid) DrawCone(World, Cone, CameraLocation);
    DrawItems(World, Cone, OutResults);
  }

  // The negated comparisons also catch NaN, which would pass a plain "less than or equal to zero"
  // test.
  if (!(YawHalfDeg > 0.f) || !(PitchHalfDeg > 0.f) || !(Cone.TanYaw > 0.f) || !(Cone.TanPitch > 0.f)) {
    OutResults.clear();
    return;
  }
  OutResults.erase(std::remove_if(OutResults.begin(), OutResults.end(),
                                  [&Cone](const FQD_GridQueryItem& Item) {
                                    const FConeValues Values = Evaluate(Cone, Item.BoundingBox, false);
                                    // This has to come before the ratios: when Far is not
                                    // positive, Evaluate returns 0 for both, and a box behind the
                                    // camera would pass.
                                    if (!(Values.Far > 0.f)) return true;
                                    return Values.V * Values.V + Values.H * Values.H > 1.f;
                                  }),
                   OutResults.end());
}
