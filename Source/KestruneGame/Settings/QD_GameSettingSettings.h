#pragma once
// The game's settings-screen configuration, in "Game": the input mapping contexts every local
// player registers with its input user settings (so their keys can be remapped), and the order
// of the controls page.

#include "Framework/DeveloperSettings.h"
#include "Input/InputMappingContext.h"
#include "Object/SoftObjectPath.h"

#include "KestruneGame/Settings/QD_KeyBindingOrderDataAsset.h"

struct FQD_InputMappingContextAndPriority {
  QD_STRUCT(FQD_InputMappingContextAndPriority)
  FQD_InputMappingContextAndPriority() = default;
  FQD_InputMappingContextAndPriority(TSoftObjectPtr<UInputMappingContext> InMapping) : InputMapping(std::move(InMapping)) {}
  TSoftObjectPtr<UInputMappingContext> InputMapping;
};

class UQD_GameSettingSettings : public UDeveloperSettings {
  QD_CLASS(UQD_GameSettingSettings, UDeveloperSettings)

  // The class default object.
  static UQD_GameSettingSettings* Get();

  TArray<FQD_InputMappingContextAndPriority> InputMappingsToRegister;
  // May be empty: the controls page then sorts by category and name alone.
  TSoftObjectPtr<UQD_KeyBindingOrderDataAsset> KeyBindingOrderAsset;
};
