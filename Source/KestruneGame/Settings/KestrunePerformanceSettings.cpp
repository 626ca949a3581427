/*
 * Registers the enums, structs and settings classes behind the performance and rendering options.
 * Two of the enums take their registered names from arrays, where a name's position is its numeric
 * value, so array and enum have to stay in the same order. The performance settings also fill in a
 * starting stat group in their constructor, before anything else can write to the object.
 */
#include "KestruneGame/Settings/KestrunePerformanceSettings.h"

#include <iterator>

#include "KestruneGame/Settings/KestruneSettingsRegistrationHelpers.h"
#include "Object/Reflection.h"

using namespace SettingsRegistration;

QD_IMPLEMENT_ENUM(EKestruneDisplayablePerformanceStat, KestruneGame) {
  // The name array has one entry more than there are stats, because the loop also registers the
  // value of Count. If Count were 3, the stats would be 0 to 2 and the array would need 4 names,
  // the last for value 3. The build stops when a stat is added without a name, but two swapped
  // names would still compile.
  static_assert(std::size(DisplayablePerformanceStatNames) == std::size_t(EKestruneDisplayablePerformanceStat::Count) + 1);
  for (std::size_t i = 0; i < std::size(DisplayablePerformanceStatNames); ++i) E.Value(DisplayablePerformanceStatNames[i], int64(i));
}
QD_IMPLEMENT_ENUM(EKestruneStatDisplayMode, KestruneGame) {
  // Each name is paired with its enumerator, so reordering this enum cannot shift a name onto
  // another value.
  E.Value("Hidden", int64(EKestruneStatDisplayMode::Hidden));
  E.Value("TextOnly", int64(EKestruneStatDisplayMode::TextOnly));
  E.Value("GraphOnly", int64(EKestruneStatDisplayMode::GraphOnly));
  E.Value("TextAndGraph", int64(EKestruneStatDisplayMode::TextAndGraph));
}
QD_IMPLEMENT_ENUM(EKestruneFramePacingMode, KestruneGame) {
  // The index is the registered value: the first name stands for 0, the second for 1, and so on.
  for (std::size_t i = 0; i < std::size(FramePacingModeNames); ++i) E.Value(FramePacingModeNames[i], int64(i));
}

QD_IMPLEMENT_STRUCT(FKestrunePerformanceStatGroup, KestruneGame) {
  QD_PROPERTY(R, VisibilityQuery, CPF_Edit);
  QD_PROPERTY(R, AllowedStats, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FKestruneQualityDeviceProfileVariant, KestruneGame) {
  QD_PROPERTY(R, DisplayName, CPF_Edit);
  QD_PROPERTY(R, DeviceProfileSuffix, CPF_Edit);
  QD_PROPERTY(R, MinRefreshRate, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UKestrunePerformanceSettings, KestruneGame) {
  R.Config("PerformanceSettings");
  QD_PROPERTY(R, DesktopFrameRateLimits, ConfigEdit);
  QD_PROPERTY(R, UserFacingPerformanceStats, ConfigEdit);
}

// Starts the settings with one group that allows every stat and leaves its visibility query as
// constructed. The loop stops before Count, which marks the end of the enum and must not enter the
// set as a stat.
UKestrunePerformanceSettings::UKestrunePerformanceSettings() {
  FKestrunePerformanceStatGroup Everything;
  for (int32 Stat = 0; Stat < int32(EKestruneDisplayablePerformanceStat::Count); ++Stat) {
    Everything.AllowedStats.insert(EKestruneDisplayablePerformanceStat(Stat));
  }
  // The group is not used after this, so its set is moved into the list instead of copied.
  UserFacingPerformanceStats.push_back(std::move(Everything));
}

QD_IMPLEMENT_CLASS(UKestrunePlatformSpecificRenderingSettings, KestruneGame) {
  // These settings name a different config from the performance settings above, so the two classes
  // do not share a config name.
  R.Config("Game");
  QD_PROPERTY(R, DefaultDeviceProfileSuffix, ConfigEdit);
  QD_PROPERTY(R, UserFacingDeviceProfileOptions, ConfigEdit);
  QD_PROPERTY(R, bSupportsGranularVideoQualitySettings, ConfigEdit);
  QD_PROPERTY(R, bSupportsAutomaticVideoQualityBenchmark, ConfigEdit);
  QD_PROPERTY(R, FramePacingMode, ConfigEdit);
  QD_PROPERTY(R, MobileFrameRateLimits, ConfigEdit);
}

const UKestrunePlatformSpecificRenderingSettings* UKestrunePlatformSpecificRenderingSettings::Get() {
  return GetSettingsDefault<UKestrunePlatformSpecificRenderingSettings>();
}
