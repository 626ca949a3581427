#pragma once
// The player's camera arm: a sideways offset that stays out of walls, a pitch curve that
// lengthens the arm, a probe margin that keeps the camera off walls, and a smoothed lift that
// keeps the camera above the ground.

#include "Framework/SpringArmComponent.h"

class UCurveFloat;

class UKestruneSpringArmComponent : public USpringArmComponent {
  QD_CLASS(UKestruneSpringArmComponent, USpringArmComponent)

  float GroundDistanceTarget = 110.f;
  float GroundProbeSize = 6.f;
  float SideProbeSize = 16.f;
  float ProbeOffsetDistance = 16.f;
  float GroundDistanceLerpSpeed = 20.f;
  TObjectPtr<UCurveFloat> PitchRemapCurve;
  float RemappedPitchSpringArmLengthFactor = 0.25f;
  float TargetOffsetHeightModifier = 0.f;
  float TargetOffsetRelativeRightModifier = 0.f;

  float GetCurrentGroundLift() const { return CurrentGroundLift; }
  float GetGroundLiftTarget() const { return GroundLiftTarget; }
  // The arm length of the last update, after the pitch lengthening.
  float GetLastArmLength() const { return LastArmLength; }

 protected:
  void UpdateDesiredArmLocation(bool bDoTrace, bool bDoLocationLag, bool bDoRotationLag, float DeltaTime) override;

 private:
  // Where the ground lets the camera be: a sweep down, then back up by what was left.
  FVector GroundProbe(const FVector& Origin, const FVector& Direction, float Distance, float Radius) const;

  float GroundLiftTarget = 0.f;
  float CurrentGroundLift = 0.f;
  float LastArmLength = 0.f;
  bool bTraceComplex = true;
};
