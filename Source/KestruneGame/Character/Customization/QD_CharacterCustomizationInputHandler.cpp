/*
 * Registers the pawn with reflection and forwards input set-up to a script event whose native body
 * is empty, so no bindings are made unless script overrides it. The pawn is also allowed to tick.
 */
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationInputHandler.h"

#include "Input/InputComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AQD_CharacterCustomizationInputHandler, KestruneGame) {
  R.Config("Game");
  QD_FUNCTION(R, ReceiveSetupPlayerInputComponent,
             FUNC_Native | FUNC_BlueprintEvent, {"PlayerInputComponent"});
}

AQD_CharacterCustomizationInputHandler::AQD_CharacterCustomizationInputHandler() {
  PrimaryActorTick.bCanEverTick = true;
}

void AQD_CharacterCustomizationInputHandler::SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) {
  ReceiveSetupPlayerInputComponent(PlayerInputComponent);
}
