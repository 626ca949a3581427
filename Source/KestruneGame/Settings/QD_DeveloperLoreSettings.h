#pragma once
// The developer settings of the game's lore, listed in "Game".

#include "Framework/DeveloperSettings.h"

class UQD_DeveloperLoreSettings : public UDeveloperSettings {
  QD_CLASS(UQD_DeveloperLoreSettings, UDeveloperSettings)

  // The class default object, made on first use.
  static const UQD_DeveloperLoreSettings* GetDefaultSettings();
};
