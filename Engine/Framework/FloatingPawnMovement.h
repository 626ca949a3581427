#pragma once
// UFloatingPawnMovement: free flight without gravity. Input accelerates the pawn up to its
// maximum speed (turning faster than it speeds up); without input it brakes to a stop. Only
// the machine that controls the pawn moves it.

#include "Framework/PawnMovementComponent.h"

class UFloatingPawnMovement : public UPawnMovementComponent {
  QD_CLASS(UFloatingPawnMovement, UPawnMovementComponent)

  UFloatingPawnMovement();
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
  float GetMaxSpeed() const override { return MaxSpeed; }

  float MaxSpeed = 1200.f;
  float Acceleration = 4000.f;
  float Deceleration = 8000.f;
  // How much faster than acceleration alone the velocity turns towards the input.
  float TurningBoost = 8.f;

 protected:
  // Turns, speeds up or brakes the velocity from this frame's input, and takes the input.
  void ApplyControlInputToVelocity(float DeltaTime);
};
