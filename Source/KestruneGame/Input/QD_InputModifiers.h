#pragma once
// Input modifiers that apply a game player's shared settings: aim inversion flips the vertical
// axis, sensitivity scales the two mouse axes. Outside a game local player's controller values
// pass unchanged; the result is always a three-axis value.

#include "Input/InputModifiers.h"

class UQD_InputModifierAimInversion : public UInputModifier {
  QD_CLASS(UQD_InputModifierAimInversion, UInputModifier)
  FInputActionValue ModifyRaw(const UEnhancedPlayerInput* PlayerInput, FInputActionValue CurrentValue,
                              float DeltaTime) override;
};

class UQD_InputModifierSensitivity : public UInputModifier {
  QD_CLASS(UQD_InputModifierSensitivity, UInputModifier)
  FInputActionValue ModifyRaw(const UEnhancedPlayerInput* PlayerInput, FInputActionValue CurrentValue,
                              float DeltaTime) override;
};
