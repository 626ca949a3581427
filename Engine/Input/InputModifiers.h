#pragma once
// UInputModifier: changes a key's value on its way to an action, after the mapping's swizzle
// and scale; a mapping's modifiers run in order.

#include "Input/InputAction.h"

class UEnhancedPlayerInput;

class UInputModifier : public UObject {
  QD_CLASS(UInputModifier, UObject)

  // The base passes the value through.
  virtual FInputActionValue ModifyRaw(const UEnhancedPlayerInput* PlayerInput, FInputActionValue CurrentValue,
                                      float DeltaTime) {
    return CurrentValue;
  }
};
