#pragma once
// UQD_GameSettingRegistry: the game's settings pages for one local player (accessibility,
// video, gamma, audio, controls), every text looked up in the "Settings" string table, and the
// save order over the local and then the shared settings.

#include "GameSettings/GameSettingRegistry.h"

class UGameSettingCollection;

class UQD_GameSettingRegistry : public UGameSettingRegistry {
  QD_CLASS(UQD_GameSettingRegistry, UGameSettingRegistry)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  bool IsFinishedInitializing() const override;
  // Applies and saves the local settings (the file is written twice), then, for the game's
  // local player, applies and saves its shared settings.
  void SaveChanges() override;

  // A text of the settings string table; the missing-entry text while the table is not there.
  virtual FText GetSettingsText(FString Key);

  UGameSettingCollection* InitializeAccessibilitySettings(ULocalPlayer* InLocalPlayer);
  UGameSettingCollection* InitializeVideoSettings(ULocalPlayer* InLocalPlayer);
  UGameSettingCollection* InitializeGammaSettings(ULocalPlayer* InLocalPlayer);
  UGameSettingCollection* InitializeAudioSettings(ULocalPlayer* InLocalPlayer);
  UGameSettingCollection* InitializeControlSettings(ULocalPlayer* InLocalPlayer);

  TObjectPtr<UGameSettingCollection> AccessibilitySettings;
  TObjectPtr<UGameSettingCollection> VideoSettings;
  TObjectPtr<UGameSettingCollection> GammaSettings;
  TObjectPtr<UGameSettingCollection> AudioSettings;
  TObjectPtr<UGameSettingCollection> ControlSettings;

 protected:
  void OnInitialize(ULocalPlayer* InLocalPlayer) override;

 private:
  FName SettingsStringTableId;
};
