#pragma once
// UKestruneSettingsShared: a player's settings that follow them from machine to machine (aim
// inversion and mouse sensitivity here). Until the settings screens store them, a local player
// starts from the defaults.

#include "Object/Object.h"

class ULocalPlayer;

class UKestruneSettingsShared : public UObject {
  QD_CLASS(UKestruneSettingsShared, UObject)

  // The local player's settings, made with the defaults; none without a player.
  static UKestruneSettingsShared* LoadOrCreateForLocalPlayer(ULocalPlayer* LocalPlayer);

  bool InvertVerticalAxis = false;
  double MouseSensitivityX = 1.0;
  double MouseSensitivityY = 1.0;
};
