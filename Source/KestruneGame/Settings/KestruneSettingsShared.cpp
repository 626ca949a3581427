#include "KestruneGame/Settings/KestruneSettingsShared.h"

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UKestruneSettingsShared, KestruneGame) {
  using C = UKestruneSettingsShared;
  R.Property("InvertVerticalAxis", &C::InvertVerticalAxis, CPF_BlueprintVisible | CPF_SaveGame);
  R.Property("MouseSensitivityX", &C::MouseSensitivityX, CPF_BlueprintVisible | CPF_SaveGame);
  R.Property("MouseSensitivityY", &C::MouseSensitivityY, CPF_BlueprintVisible | CPF_SaveGame);
}

UKestruneSettingsShared* UKestruneSettingsShared::LoadOrCreateForLocalPlayer(ULocalPlayer* LocalPlayer) {
  return IsValid(LocalPlayer) ? NewObject<UKestruneSettingsShared>(LocalPlayer, FName("SharedGameSettings")) : nullptr;
}
