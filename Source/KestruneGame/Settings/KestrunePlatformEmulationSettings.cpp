/*
 * Registers the options for pretending to be another platform as editable, per-user editor
 * settings, and supplies the names those options offer. The values are read through Get, which
 * hands out the shared settings default, while the two list functions are registered for
 * reflection so that they can be called by name.
 */
#include "KestruneGame/Settings/KestrunePlatformEmulationSettings.h"

#include "KestruneGame/Settings/KestruneDeveloperSettings.h"
#include "KestruneGame/Settings/KestruneGameplayEffectsSettings.h"
#include "KestruneGame/Settings/KestruneSettingsRegistrationHelpers.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "KestruneGame/Settings/QD_DeveloperLoreSettings.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/Settings/QD_RevelDeveloperSettings.h"
#include "Object/Reflection.h"
#include "World/Engine.h"

using namespace SettingsRegistration;

QD_IMPLEMENT_CLASS(UKestrunePlatformEmulationSettings, KestruneGame) {
  R.Config("EditorPerProjectUserSettings");
  QD_PROPERTY(R, AdditionalPlatformTraitsToEnable,
             ConfigEdit);
  QD_PROPERTY(R, AdditionalPlatformTraitsToSuppress, ConfigEdit);
  QD_PROPERTY(R, PretendPlatform, ConfigEdit);
  QD_PROPERTY(R, PretendBaseDeviceProfile, ConfigEdit);
  QD_PROPERTY(R, ApplyFrameRateSettingsInPIE,
             ConfigEdit);
  QD_PROPERTY(R, ApplyFrontEndPerformanceOptionsInPIE, ConfigEdit);
  QD_PROPERTY(R, ApplyDeviceProfilesInPIE, ConfigEdit);
  QD_FUNCTION(R, GetKnownPlatformIds);
  QD_FUNCTION(R, GetKnownDeviceProfiles);
}
const UKestrunePlatformEmulationSettings* UKestrunePlatformEmulationSettings::Get() {
  return GetSettingsDefault<UKestrunePlatformEmulationSettings>();
}
// Taken from the project's name at run time, so the category follows a renamed project.
FName UKestrunePlatformEmulationSettings::GetCategoryName() const { return FName(FApp::GetProjectName()); }
TArray<FName> UKestrunePlatformEmulationSettings::GetKnownPlatformIds() const {
  // None first: "no pretend platform".
  return {NAME_None, FName("Linux"), FName("Windows")};
}
// LinuxServer is a profile without a platform id of its own, so this list can't be derived from
// GetKnownPlatformIds; a new platform needs an entry in both.
TArray<FName> UKestrunePlatformEmulationSettings::GetKnownDeviceProfiles() const {
  return {NAME_None, FName("Linux"), FName("LinuxServer"), FName("Windows")};
}
