#pragma once
// The world's dimensions, in "Game".

#include "Framework/DeveloperSettings.h"

class UQD_WorldDeveloperSettings : public UDeveloperSettings {
  QD_CLASS(UQD_WorldDeveloperSettings, UDeveloperSettings)

  static const UQD_WorldDeveloperSettings* Get();

  // The edge length of the square world, in world units, centred on the origin.
  int32 WorldSize = 204800;
};
