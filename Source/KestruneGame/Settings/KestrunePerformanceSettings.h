#pragma once
// Performance configuration: the frame-rate choices and the statistics a player may show
// ("PerformanceSettings"), and the running platform's rendering settings ("Game": device-profile
// quality choices, frame-pacing style, mobile frame rates, benchmark support).

#include "Core/CoreMinimal.h"
#include "Framework/DeveloperSettings.h"
#include "Object/Class.h"
#include "Tags/GameplayTagQuery.h"

// Enumerator names of the statistics and frame-pacing styles, by value, shared by both
// configuration families.
inline constexpr const char* DisplayablePerformanceStatNames[] = {
    "ClientFPS",           "ServerFPS",           "IdleTime",            "FrameTime",
    "FrameTime_GameThread", "FrameTime_RenderThread", "FrameTime_RHIThread", "FrameTime_GPU",
    "Ping",                "PacketLoss_Incoming", "PacketLoss_Outgoing", "PacketRate_Incoming",
    "PacketRate_Outgoing", "PacketSize_Incoming", "PacketSize_Outgoing", "Count"};
inline constexpr const char* FramePacingModeNames[] = {"DesktopStyle", "ConsoleStyle", "MobileStyle"};

enum class EKestruneDisplayablePerformanceStat : uint8 {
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
  Count
};
QD_DECLARE_ENUM(EKestruneDisplayablePerformanceStat)

enum class EKestruneStatDisplayMode : uint8 { Hidden = 0, TextOnly, GraphOnly, TextAndGraph };
QD_DECLARE_ENUM(EKestruneStatDisplayMode)

enum class EKestruneFramePacingMode : uint8 { DesktopStyle = 0, ConsoleStyle, MobileStyle };
QD_DECLARE_ENUM(EKestruneFramePacingMode)

struct FKestrunePerformanceStatGroup {
  QD_STRUCT(FKestrunePerformanceStatGroup)

  FGameplayTagQuery VisibilityQuery;
  TSet<EKestruneDisplayablePerformanceStat> AllowedStats;
};

struct FKestruneQualityDeviceProfileVariant {
  QD_STRUCT(FKestruneQualityDeviceProfileVariant)

  FText DisplayName;
  FString DeviceProfileSuffix;
  int32 MinRefreshRate = 0;
};

class UKestrunePerformanceSettings : public UDeveloperSettings {
  QD_CLASS(UKestrunePerformanceSettings, UDeveloperSettings)

  UKestrunePerformanceSettings();

  TArray<int32> DesktopFrameRateLimits = {30, 60, 120, 144, 160, 165, 180, 200, 240, 360};
  TArray<FKestrunePerformanceStatGroup> UserFacingPerformanceStats;
};

class UKestrunePlatformSpecificRenderingSettings : public UObject {
  QD_CLASS(UKestrunePlatformSpecificRenderingSettings, UObject)

  // The running platform's settings (the class default object, read from "Game").
  static const UKestrunePlatformSpecificRenderingSettings* Get();

  FString DefaultDeviceProfileSuffix;
  TArray<FKestruneQualityDeviceProfileVariant> UserFacingDeviceProfileOptions;
  bool bSupportsGranularVideoQualitySettings = true;
  bool bSupportsAutomaticVideoQualityBenchmark = true;
  EKestruneFramePacingMode FramePacingMode = EKestruneFramePacingMode::DesktopStyle;
  TArray<int32> MobileFrameRateLimits = {20, 30, 45, 60, 90, 120};
};
