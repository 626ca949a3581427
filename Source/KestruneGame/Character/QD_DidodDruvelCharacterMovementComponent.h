/*
 * Keeps a climbing flag and a surface normal that change together. SetClimbing overwrites both,
 * and a call without a normal stores the zero vector, so SetClimbing(false) also clears the normal
 * of the last climb.
 */
#pragma once
// The Druvel's movement: it also climbs, on a surface whose normal it keeps.

#include "KestruneGame/Character/QD_BaseCharacterMovementComponent.h"

class UQD_DidodDruvelCharacterMovementComponent : public UQD_BaseCharacterMovementComponent {
  QD_CLASS(UQD_DidodDruvelCharacterMovementComponent, UQD_BaseCharacterMovementComponent)

  bool IsClimbing() const { return bIsClimbing; }
  const FVector& GetClimbingSurfaceNormal() const { return ClimbingSurfaceNormal; }
  void SetClimbing(bool bClimbing, const FVector& SurfaceNormal = FVector::ZeroVector) {
    bIsClimbing = bClimbing;
    ClimbingSurfaceNormal = SurfaceNormal;
  }

 private:
  bool bIsClimbing = false;
  FVector ClimbingSurfaceNormal = FVector::ZeroVector;
};
