#include "KestruneGame/Settings/QD_PerformanceSettings.h"

#include "KestruneGame/Settings/KestruneSettingsRegistrationHelpers.h"
#include "Object/Reflection.h"

using namespace SettingsRegistration;

QD_IMPLEMENT_ENUM(EQD_DisplayablePerformanceStat, KestruneGame) {
  using E_ = EQD_DisplayablePerformanceStat;
  E.Value("ClientFPS", int64(E_::ClientFPS));
  E.Value("ServerFPS", int64(E_::ServerFPS));
  E.Value("IdleTime", int64(E_::IdleTime));
  E.Value("FrameTime", int64(E_::FrameTime));
  E.Value("FrameTime_GameThread", int64(E_::FrameTime_GameThread));
  E.Value("FrameTime_RenderThread", int64(E_::FrameTime_RenderThread));
  E.Value("FrameTime_RHIThread", int64(E_::FrameTime_RHIThread));
  E.Value("FrameTime_GPU", int64(E_::FrameTime_GPU));
  E.Value("Ping", int64(E_::Ping));
  E.Value("PacketLoss_Incoming", int64(E_::PacketLoss_Incoming));
  E.Value("PacketLoss_Outgoing", int64(E_::PacketLoss_Outgoing));
  E.Value("PacketRate_Incoming", int64(E_::PacketRate_Incoming));
  E.Value("PacketRate_Outgoing", int64(E_::PacketRate_Outgoing));
  E.Value("PacketSize_Incoming", int64(E_::PacketSize_Incoming));
  E.Value("PacketSize_Outgoing", int64(E_::PacketSize_Outgoing));
  E.Value("Count", int64(E_::Count));
}
QD_IMPLEMENT_ENUM(EQD_FramePacingMode, KestruneGame) {
  E.Value("DesktopStyle", int64(EQD_FramePacingMode::DesktopStyle));
  E.Value("ConsoleStyle", int64(EQD_FramePacingMode::ConsoleStyle));
  E.Value("MobileStyle", int64(EQD_FramePacingMode::MobileStyle));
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
  for (int32 Stat = 0; Stat < int32(EQD_DisplayablePerformanceStat::Count); ++Stat) {
    Everything.AllowedStats.insert(EQD_DisplayablePerformanceStat(Stat));
  }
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
