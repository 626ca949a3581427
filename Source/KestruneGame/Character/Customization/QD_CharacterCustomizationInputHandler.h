#pragma once
// AQD_CharacterCustomizationInputHandler: the pawn a player controls while customizing; its
// bindings are made by script when the engine sets up its input.

#include "Framework/Pawn.h"

class UInputComponent;

class AQD_CharacterCustomizationInputHandler : public APawn {
  QD_CLASS(AQD_CharacterCustomizationInputHandler, APawn)

  AQD_CharacterCustomizationInputHandler();

  // Hands the input component to script; the pawn's own set-up does not run.
  void SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) override;

 protected:
  // Script event.
  virtual void ReceiveSetupPlayerInputComponent(UInputComponent* PlayerInputComponent) {}
};
