#pragma once
// UQD_EnhancedInputLocalPlayerSubsystem: registers the game's input mapping contexts with a
// local player's input user settings whenever those are initialised, and once as it starts.

#include "World/LocalPlayerSubsystem.h"

class UEnhancedInputUserSettings;

class UQD_EnhancedInputLocalPlayerSubsystem : public ULocalPlayerSubsystem {
  QD_CLASS(UQD_EnhancedInputLocalPlayerSubsystem, ULocalPlayerSubsystem)

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  void HandleUserSettingsInitialized(UEnhancedInputUserSettings* Settings);
};
