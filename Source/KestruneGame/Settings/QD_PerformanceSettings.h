/*
 * Declares the stats that can be displayed, the frame pacing styles and two settings classes.
 * UQD_PerformanceSettings holds the desktop frame rate limits and the stat groups, while
 * UQD_PlatformSpecificRenderingSettings holds what depends on the platform; the frame pacing edit
 * condition reads its mode through Get. The member initialisers supply the values used where
 * config sets none.
 */
#pragma once
// The second family of the performance configuration, read by the settings screens: the same
// members as KestrunePerformanceSettings.h under the QD names ("Game" config, category "Game").

#include "Core/CoreMinimal.h"
#include "Framework/DeveloperSettings.h"
#include "KestruneGame/Settings/KestrunePerformanceSettings.h"
#include "Object/Class.h"
#include "Tags/GameplayTagQuery.h"

enum class EQD_DisplayablePerformanceStat : uint8 {
  ClientFPS = 0,
  ServerFPS,
  IdleTime,
  FrameTime,
  FrameTime_GameThread,
  FrameTime_RenderThread,
  FrameTime_RHIThread,
  FrameTime_GPU,
  Ping,
  PacketLoss_Incoming,
  PacketLoss_Outgoing,
  PacketRate_Incoming,
  PacketRate_Outgoing,
  PacketSize_Incoming,
  PacketSize_Outgoing,
  // Must stay last: its value, 15, is the number of stats, and both the constructor's loop and the
  // check on the name array rely on it.
  Count
};
QD_DECLARE_ENUM(EQD_DisplayablePerformanceStat)

enum class EQD_FramePacingMode : uint8 { DesktopStyle = 0, ConsoleStyle, MobileStyle };
QD_DECLARE_ENUM(EQD_FramePacingMode)

struct FQD_PerformanceStatGroup {
  QD_STRUCT(FQD_PerformanceStatGroup)

  FGameplayTagQuery VisibilityQuery;
  // A set, so a stat that is added twice is still held once.
  TSet<EQD_DisplayablePerformanceStat> AllowedStats;
};

struct FQD_QualityDeviceProfileVariant {
  QD_STRUCT(FQD_QualityDeviceProfileVariant)

  FText DisplayName;
  FString DeviceProfileSuffix;
  int32 MinRefreshRate = 0;
};

class UQD_PerformanceSettings : public UDeveloperSettings {
  QD_CLASS(UQD_PerformanceSettings, UDeveloperSettings)

  UQD_PerformanceSettings();
  FName GetCategoryName() const override { return FName("Game"); }

  TArray<int32> DesktopFrameRateLimits = {30, 60, 120, 144, 160, 165, 180, 200, 240, 360};
  // Has no initialiser because the constructor adds the first group.
  TArray<FQD_PerformanceStatGroup> UserFacingPerformanceStats;
};

class UQD_PlatformSpecificRenderingSettings : public UObject {
  QD_CLASS(UQD_PlatformSpecificRenderingSettings, UObject)

  static const UQD_PlatformSpecificRenderingSettings* Get();

  FString DefaultDeviceProfileSuffix;
  TArray<FQD_QualityDeviceProfileVariant> UserFacingDeviceProfileOptions;
  bool bSupportsGranularVideoQualitySettings = true;
  bool bSupportsAutomaticVideoQualityBenchmark = true;
  // The frame pacing edit condition falls back to this same style when Get returns null, so a new
  // default here has to be matched there.
  EQD_FramePacingMode FramePacingMode = EQD_FramePacingMode::DesktopStyle;
  // Separate from DesktopFrameRateLimits: this list runs from 20 to 120 and that one from 30 to
  // 360, and a change to one leaves the other as it is.
  TArray<int32> MobileFrameRateLimits = {20, 30, 45, 60, 90, 120};
};
