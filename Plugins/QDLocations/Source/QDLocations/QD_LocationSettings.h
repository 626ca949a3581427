#pragma once
// UQD_LocationSettings: the locations module's settings, in "Game".

#include "Framework/DeveloperSettings.h"

class UQD_LocationSettings : public UDeveloperSettings {
  QD_CLASS(UQD_LocationSettings, UDeveloperSettings)

  // Kept for the editor's tools; the game does not read it.
  float EditorStreamingRadius = 10000.f;
};
