#pragma once
// The game's character movement base.

#include "Framework/CharacterMovementComponent.h"

class UQD_BaseCharacterMovementComponent : public UCharacterMovementComponent {
  QD_CLASS(UQD_BaseCharacterMovementComponent, UCharacterMovementComponent)
};
