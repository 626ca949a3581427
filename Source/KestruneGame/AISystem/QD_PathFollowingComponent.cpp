/*
 * Steers along the current path segment each frame, either by a normalised input that fades near
 * the end or by a velocity, and lets the hooks alter it before the movement component receives it.
 */
#include "KestruneGame/AISystem/QD_PathFollowingComponent.h"

#include <cfloat>

#include "Framework/CharacterMovementComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_PathFollowingComponent, KestruneGame) {
  QD_FUNCTION(R, GetBlockDetectionInterval);
  QD_FUNCTION(R, SetBlockDetectionInterval, FUNC_Native, {"Interval"});
  QD_FUNCTION(R, GetBlockDetectionSampleCount);
  QD_FUNCTION(R, SetBlockDetectionSampleCount, FUNC_Native, {"Count"});
}

void UQD_PathFollowingComponent::FollowPathSegment(float DeltaTime) {
  UCharacterMovementComponent* Movement = GetMovementComponent();
  if (!Path || !Movement) return;
  const FVector Current = GetCurrentNavLocation();
  const FVector Target = GetCurrentTargetLocation();
  bIsDecelerating = false;
  if (Movement->bUseAccelerationForPaths) {
    FVector Flat = Target - Current;
    Flat.Z = 0;
    const double L2 = Flat.SizeSquared();
    // Almost no horizontal distance gives zero input, avoiding a division by zero.
    CurrentMoveInput = L2 < double(1e-8f) ? FVector::ZeroVector : Flat / std::sqrt(L2);
    if (bStopMovementOnFinish && MoveSegmentStartIndex >= DecelerationSegmentIndex) {
      const FVector End =
          Path->PathPoints.empty() ? FVector(DBL_MAX, DBL_MAX, DBL_MAX) : Path->PathPoints.back().Location;
      const double D = FVector::Dist(Current, End);
      const double Braking = CachedBrakingDistance;
      // With a braking distance of 200, the input at 50 units from the end is scaled to 0.25. An
      // empty path has its end at the largest double and so never brakes.
      if (D * D < Braking * Braking) {
        bIsDecelerating = true;
        CurrentMoveInput *= std::clamp(D / Braking, 0.0, 1.0);
      }
    }
    if (PostProcessMove) PostProcessMove(this, CurrentMoveInput);
    ReceivePostProcessMoveInput(CurrentMoveInput);
    RequestPathMoveOnMovement(CurrentMoveInput);
    return;
  }
  if (DeltaTime == 0.f) return;
  // The speed that covers the rest in one frame: 300 units in 0.1 s give 3000.
  FVector Velocity = (Target - Current) / double(DeltaTime);
  // False on the last segment: with four points, starts 0 and 1 force full speed and 2 does not.
  const bool bForceMaxSpeed = MoveSegmentStartIndex < int32(Path->PathPoints.size()) - 2;
  if (PostProcessMove) PostProcessMove(this, Velocity);
  ReceivePostProcessMoveInput(Velocity);
  RequestDirectMoveOnMovement(Velocity, bForceMaxSpeed);
}
