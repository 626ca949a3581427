#pragma once
// UKestruneInputComponent: the game's input component class; it adds nothing to enhanced input.

#include "Input/InputComponent.h"

class UKestruneInputComponent : public UEnhancedInputComponent {
  QD_CLASS(UKestruneInputComponent, UEnhancedInputComponent)
};
