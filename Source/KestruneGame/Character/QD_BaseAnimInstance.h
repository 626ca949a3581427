#pragma once
// The game's animation instances: they slow their playback for large characters.

#include "Framework/SkeletalMeshComponent.h"

class UQD_BaseAnimInstance : public UAnimInstance {
  QD_CLASS(UQD_BaseAnimInstance, UAnimInstance)
  // Multiplies movement-driven playback speed; 1 / |scale| of the character.
  float ScaleSpeedMultiplier = 1.f;
};
