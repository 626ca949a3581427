#pragma once
// The project's enhanced-input settings (configuration "Input"): the mapping contexts every
// player's input starts with, so that actions a controller or its components bind have keys
// before any pawn adds contexts of its own.

#include "Object/SoftObjectPath.h"

class UEnhancedPlayerInput;
class UInputMappingContext;

struct FDefaultContextSetting {
  QD_STRUCT(FDefaultContextSetting)
  TSoftObjectPtr<UInputMappingContext> InputMappingContext;
  int32 Priority = 0;
};

class UEnhancedInputDeveloperSettings : public UObject {
  QD_CLASS(UEnhancedInputDeveloperSettings, UObject)

  static const UEnhancedInputDeveloperSettings* Get();
  // Adds the default contexts to a player's input; one that does not load is skipped.
  static void AddDefaultMappingContexts(UEnhancedPlayerInput& Input);

  TArray<FDefaultContextSetting> DefaultMappingContexts;
  bool bEnableDefaultMappingContexts = true;
};
