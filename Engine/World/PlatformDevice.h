#pragma once
// The machine as data: there is no renderer or window headless, so displays, the graphics
// driver's modes, power and focus are a description set from configuration (section "Device" of
// the "Engine" config) or by tests. The engine's display values (gamma, frame-rate cap, sync type,
// frame pace) are held here too, so that settings code can write and tests read them back.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"

struct FMonitorInfo {
  FString Name;
  int32 NativeWidth = 0;
  int32 NativeHeight = 0;
  bool bIsPrimary = false;
};

struct FDisplayMetrics {
  int32 PrimaryDisplayWidth = 0;
  int32 PrimaryDisplayHeight = 0;
  TArray<FMonitorInfo> MonitorInfo;
  // From the device description: the primary monitor's size (the first monitor's without one).
  static void RebuildDisplayMetrics(FDisplayMetrics& OutMetrics);
};

struct FScreenResolutionRHI {
  uint32 Width = 0;
  uint32 Height = 0;
  uint32 RefreshRate = 0;
};

struct FDeviceDescription {
  TArray<FMonitorInfo> Monitors = {{"Primary", 1920, 1080, true}};
  // The graphics driver's modes, in the driver's order.
  TArray<FScreenResolutionRHI> DriverResolutions = {{1920, 1080, 60}};
  // Frequency of the current display mode (0: it cannot be read).
  int32 CurrentRefreshRate = 60;
  // The desktop's current size (what a windowed game starts from).
  int32 SystemResolutionX = 1920;
  int32 SystemResolutionY = 1080;
  bool bRunningOnBattery = false;
  bool bForeground = true;
  uint32 GPUVendorId = 0;
  bool bSupportsRayTracing = true;
  bool bSupportsDLSS = false;
  bool bSupportsDLSSFrameGeneration = false;
  // The overall level the hardware benchmark picks on this machine (0..4).
  int32 BenchmarkQualityLevel = 3;
};

DECLARE_MULTICAST_DELEGATE_OneParam(FOnApplicationActivationStateChanged, bool /*bIsActive*/);

namespace QD::Device {
const FDeviceDescription& Get();
// Replaces the description; raises the activation event when the foreground state changed and
// registers "r.NGX.DLSS.Enable" only while DLSS is supported.
void Set(const FDeviceDescription& Description);
// Reads the "Device" section of the "Engine" config over the built-in description. Malformed
// values are skipped with a warning; counts are bounded.
void LoadFromConfig();
void SetForeground(bool bForeground);
extern FOnApplicationActivationStateChanged OnApplicationActivationStateChanged;

// The engine's display values.
struct FEngineDisplayValues {
  float DisplayGamma = 2.2f;
  float MaxFPS = 0.0f;
  int32 SyncType = -1;
  int32 FramePace = 0;
  // The window as last applied: size (0: the desktop's) and mode (0 fullscreen, 1 windowed
  // fullscreen, 2 windowed).
  int32 SystemResolutionX = 0;
  int32 SystemResolutionY = 0;
  int32 WindowMode = 1;
  // The renderer's colour-vision correction (type 0 none, 1 deuteranope, 2 protanope, 3
  // tritanope; severity 0..10).
  int32 ColorVisionDeficiencyType = 0;
  int32 ColorVisionDeficiencySeverity = 0;
  bool bCorrectDeficiency = false;
  bool bShowCorrectionWithDeficiency = false;
};
FEngineDisplayValues& EngineValues();
// The window's current size: what was last applied, else the desktop's.
FIntPoint GetSystemResolution();
// Back to the built-in description and display values (test isolation).
void Reset();
}  // namespace QD::Device

// Driver modes; false when the driver lists none. Refresh rates are kept unless ignored (then
// each size is listed once).
bool RHIGetAvailableResolutions(TArray<FScreenResolutionRHI>& OutResolutions, bool bIgnoreRefreshRate);
// "AMD", "NVIDIA", "Intel", "SamsungAMD", ... for a PCI vendor id; "Unknown" otherwise.
const char* RHIVendorIdToString(uint32 VendorId);
const char* RHIVendorIdToString();  // of the device's adapter

namespace FPlatformMisc {
// The current display mode's frequency, never below 60; 60 when it cannot be read.
int32 GetMaxRefreshRate();
bool IsRunningOnBattery();
}  // namespace FPlatformMisc

// The application is the foreground application.
bool IsApplicationActive();
// False in a commandlet and under "-nullrhi": nothing can be drawn at all.
bool CanEverRender();
// Ray tracing is on for the renderer: "r.RayTracing.Enable" is set and the hardware supports it.
bool IsRayTracingEnabled();

// The NVIDIA stand-ins: support comes from the device description; the frame-generation mode
// is recorded.
enum class EStreamlineDLSSGMode : uint8 { Off = 0, On2X = 1 };
namespace UDLSSLibrary {
bool IsDLSSSupported();
}
namespace UStreamlineLibraryDLSSG {
bool IsDLSSGSupported();
void SetDLSSGMode(EStreamlineDLSSGMode Mode);
EStreamlineDLSSGMode GetDLSSGMode();
// The module "StreamlineDLSSGBlueprint" is loaded (with frame-generation support).
bool IsModuleLoaded();
}  // namespace UStreamlineLibraryDLSSG
