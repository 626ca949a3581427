#pragma once
// UQD_DroneMovementComponent: flies the drone and keeps it within FlyRadius of the character
// that launched it. Every move is bent at the sphere's surface, so a drone flying outwards
// stops on it.

#include "Framework/FloatingPawnMovement.h"

class UQD_DroneMovementComponent : public UFloatingPawnMovement {
  QD_CLASS(UQD_DroneMovementComponent, UFloatingPawnMovement)

  // 0 or less: unlimited.
  double FlyRadius = 1000.0;

 protected:
  bool MoveUpdatedComponentImpl(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit,
                                ETeleportType Teleport) override;
};
