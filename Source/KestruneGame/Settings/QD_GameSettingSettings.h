#pragma once
// The game's settings-screen configuration, in "Game": the input mapping contexts every local
// player registers with its input user settings (so their keys can be remapped).

#include "Framework/DeveloperSettings.h"
#include "Input/InputMappingContext.h"
#include "Object/SoftObjectPath.h"

class UQD_GameSettingSettings : public UDeveloperSettings {
  QD_CLASS(UQD_GameSettingSettings, UDeveloperSettings)

  // The class default object.
  static UQD_GameSettingSettings* Get();

  TArray<TSoftObjectPtr<UInputMappingContext>> InputMappingsToRegister;
};
