#pragma once
// UKestruneLocalPlayer: the game's local player; it owns the player's shared settings, loaded
// or made on first use.

#include "World/LocalPlayer.h"

class UKestruneSettingsShared;

class UKestruneLocalPlayer : public ULocalPlayer {
  QD_CLASS(UKestruneLocalPlayer, ULocalPlayer)

  UKestruneSettingsShared* GetSharedSettings();

 private:
  TObjectPtr<UKestruneSettingsShared> SharedSettings;
};
