#include "KestruneGame/Settings/KestruneSettingsShared.h"

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UKestruneSettingsShared, KestruneGame) {
  QD_PROPERTY(R, InvertVerticalAxis, CPF_BlueprintVisible | CPF_SaveGame);
  QD_PROPERTY(R, MouseSensitivityX, CPF_BlueprintVisible | CPF_SaveGame);
  QD_PROPERTY(R, MouseSensitivityY, CPF_BlueprintVisible | CPF_SaveGame);
}

UKestruneSettingsShared* UKestruneSettingsShared::LoadOrCreateForLocalPlayer(ULocalPlayer* LocalPlayer) {
  return IsValid(LocalPlayer) ? NewObject<UKestruneSettingsShared>(LocalPlayer, FName("SharedGameSettings")) : nullptr;
}
