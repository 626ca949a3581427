#pragma once
// Per-user developer switches of the game, in "EditorPerProjectUserSettings".

#include "Framework/DeveloperSettings.h"

class UKestruneDeveloperSettings : public UDeveloperSettings {
  QD_CLASS(UKestruneDeveloperSettings, UDeveloperSettings)

  static const UKestruneDeveloperSettings* Get();
  // Listed under the application's project name.
  FName GetCategoryName() const override;

  bool TestFullGameFlowInPIE = false;
  bool SkipLoadingCosmeticBackgroundsInPIE = false;
  FString DeveloperCulture = "en";
  bool EnableCheatsToRun = true;
  TArray<FString> CheatsToRun;
};
