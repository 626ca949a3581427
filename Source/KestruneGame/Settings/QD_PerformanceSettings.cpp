/*
 * Registers the performance enums, structs and settings classes with reflection and builds the
 * default stat list. Enum values are registered from arrays of names, with the index as the value,
 * so each array must keep the order of its enum. By default one group allows every stat.
 */
#include "KestruneGame/Settings/QD_PerformanceSettings.h"

#include <iterator>

#include "KestruneGame/Settings/KestruneSettingsRegistrationHelpers.h"
#include "Object/Reflection.h"

using namespace SettingsRegistration;

QD_IMPLEMENT_ENUM(EQD_DisplayablePerformanceStat, KestruneGame) {
  // There are 15 stats and the array also names Count, so it must have 16 entries. A stat added
  // without a name stops the build here; the check covers the number of names, not their order.
  static_assert(std::size(DisplayablePerformanceStatNames) == std::size_t(EQD_DisplayablePerformanceStat::Count) + 1);
  for (std::size_t i = 0; i < std::size(DisplayablePerformanceStatNames); ++i) E.Value(DisplayablePerformanceStatNames[i], int64(i));
}
QD_IMPLEMENT_ENUM(EQD_FramePacingMode, KestruneGame) {
  // The index becomes the value, so the name at index 1 is registered for ConsoleStyle.
  for (std::size_t i = 0; i < std::size(FramePacingModeNames); ++i) E.Value(FramePacingModeNames[i], int64(i));
}

QD_IMPLEMENT_STRUCT(FQD_PerformanceStatGroup, KestruneGame) {
  QD_PROPERTY(R, VisibilityQuery, CPF_Edit);
  QD_PROPERTY(R, AllowedStats, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FQD_QualityDeviceProfileVariant, KestruneGame) {
  QD_PROPERTY(R, DisplayName, CPF_Edit);
  QD_PROPERTY(R, DeviceProfileSuffix, CPF_Edit);
  QD_PROPERTY(R, MinRefreshRate, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UQD_PerformanceSettings, KestruneGame) {
  R.Config("Game");
  QD_PROPERTY(R, DesktopFrameRateLimits, ConfigEdit);
  QD_PROPERTY(R, UserFacingPerformanceStats, ConfigEdit);
}

UQD_PerformanceSettings::UQD_PerformanceSettings() {
  FQD_PerformanceStatGroup Everything;
  // Stops before Count, so the values 0 to 14 go into the set and the end marker does not.
  for (int32 Stat = 0; Stat < int32(EQD_DisplayablePerformanceStat::Count); ++Stat) {
    Everything.AllowedStats.insert(EQD_DisplayablePerformanceStat(Stat));
  }
  // Moved because the local group is not used again, which saves copying its set.
  UserFacingPerformanceStats.push_back(std::move(Everything));
}

QD_IMPLEMENT_CLASS(UQD_PlatformSpecificRenderingSettings, KestruneGame) {
  R.Config("Game");
  QD_PROPERTY(R, DefaultDeviceProfileSuffix, ConfigEdit);
  QD_PROPERTY(R, UserFacingDeviceProfileOptions, ConfigEdit);
  QD_PROPERTY(R, bSupportsGranularVideoQualitySettings, ConfigEdit);
  QD_PROPERTY(R, bSupportsAutomaticVideoQualityBenchmark, ConfigEdit);
  QD_PROPERTY(R, FramePacingMode, ConfigEdit);
  QD_PROPERTY(R, MobileFrameRateLimits, ConfigEdit);
}

const UQD_PlatformSpecificRenderingSettings* UQD_PlatformSpecificRenderingSettings::Get() {
  return GetSettingsDefault<UQD_PlatformSpecificRenderingSettings>();
}
