#pragma once
// The character settings the identity subsystem reads at start-up ("Game" config).

#include "Framework/DeveloperSettings.h"
#include "Object/SoftObjectPath.h"

class UQD_CharacterDeveloperSettings : public UDeveloperSettings {
  QD_CLASS(UQD_CharacterDeveloperSettings, UDeveloperSettings)

  static const UQD_CharacterDeveloperSettings* Get();

  // The identity collection (a UQD_GurrowIdentityCollection) every world's identity subsystem
  // loads when it initialises.
  FSoftObjectPath GurrowIdentityDataCollection;
};
