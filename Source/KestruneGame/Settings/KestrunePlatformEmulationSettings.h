#pragma once
// Pretending to be another platform while developing, in "EditorPerProjectUserSettings".

#include "Framework/DeveloperSettings.h"
#include "Tags/GameplayTagContainer.h"

class UKestrunePlatformEmulationSettings : public UDeveloperSettings {
  QD_CLASS(UKestrunePlatformEmulationSettings, UDeveloperSettings)

  static const UKestrunePlatformEmulationSettings* Get();
  FName GetCategoryName() const override;

  // The platforms and device profiles the pretend options offer.
  TArray<FName> GetKnownPlatformIds() const;
  TArray<FName> GetKnownDeviceProfiles() const;

  FGameplayTagContainer AdditionalPlatformTraitsToEnable;
  FGameplayTagContainer AdditionalPlatformTraitsToSuppress;
  FName PretendPlatform;
  FName PretendBaseDeviceProfile;
  bool ApplyFrameRateSettingsInPIE = false;
  bool ApplyFrontEndPerformanceOptionsInPIE = false;
  bool ApplyDeviceProfilesInPIE = false;
};
