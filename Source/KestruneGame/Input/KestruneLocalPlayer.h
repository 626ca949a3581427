#pragma once
// UKestruneLocalPlayer: the game's local player; it owns the player's shared settings, loaded
// or made on first use.

#include "World/LocalPlayer.h"

class UKestruneSettingsLocal;
class UKestruneSettingsShared;

class UKestruneLocalPlayer : public ULocalPlayer {
  QD_CLASS(UKestruneLocalPlayer, ULocalPlayer)

  UKestruneSettingsShared* GetSharedSettings();
  // The machine's settings (the engine's game-user settings object); null without an engine.
  UKestruneSettingsLocal* GetLocalSettings() const;

 private:
  TObjectPtr<UKestruneSettingsShared> SharedSettings;
};
