/*
 * Holds one process-wide device description and answers the display, RHI, power, focus, DLSS and
 * ray-tracing queries from it. Changes to the description go through QD::Device::Set, which brings
 * the DLSS console variable in line and broadcasts a change of focus; LoadFromConfig and
 * SetForeground edit a copy and hand it to Set. The display values and the frame-generation mode
 * are separate state, written directly and without an event. Reset puts all three back to their
 * defaults.
 */
#include "World/PlatformDevice.h"

#include <algorithm>
#include <charconv>

#include "Core/Config.h"
#include "Core/Console.h"
#include "Core/Paths.h"
#include "World/Engine.h"
#include "World/EngineLogs.h"

// Raised from Set alone, and only when the foreground flag really changes; it carries the new
// state.
FOnApplicationActivationStateChanged QD::Device::OnApplicationActivationStateChanged;

namespace {
// The static inside the function is built on first use, so callers do not depend on initialisation
// order between files. Writing through the returned reference skips the variable sync and the
// event that Set performs.
FDeviceDescription& Current() {
  static FDeviceDescription Description;
  return Description;
}
EStreamlineDLSSGMode GFrameGenerationMode = EStreamlineDLSSGMode::Off;

// The renderer's variables the settings write and read back beyond the engine's own table
// (Console.cpp); without a renderer nothing else registers them.
FAutoConsoleVariable CVarGTSyncType("r.GTSyncType", 0, "How the game thread syncs with the render thread.");
FAutoConsoleVariable CVarCullingAngle("r.RayTracing.Culling.Angle", 1.0f, "Ray-tracing culling angle in degrees.");
FAutoConsoleVariable CVarCullingRadius("r.RayTracing.Culling.Radius", 10000.0f, "Ray-tracing culling radius.");
FAutoConsoleVariable CVarLumenReflectionsHWRT("r.Lumen.Reflections.HardwareRayTracing", 1,
                                              "Lumen reflections use hardware ray tracing.");
FAutoConsoleVariable CVarShadowsAcceptFirstHit("r.RayTracing.Shadows.AcceptFirstHit", 1,
                                               "Ray-traced shadows accept the first hit.");
FAutoConsoleVariable CVarLumenLightingMode("r.Lumen.HardwareRayTracing.LightingMode", 0,
                                           "Lighting mode of Lumen hardware ray tracing.");
FAutoConsoleVariable CVarMegaLightsSamples("r.MegaLights.NumSamplesPerPixel", 4, "MegaLights samples per pixel.");
FAutoConsoleVariable CVarStaticMeshesWPO("r.RayTracing.Geometry.StaticMeshes.WPO", 1,
                                         "World position offset of static meshes in ray tracing.");

// Not an FAutoConsoleVariable like those above, because its presence depends on the device:
// SyncDLSSVariable adds and removes it at run time.
constexpr const char* DLSSVariableName = "r.NGX.DLSS.Enable";

// Acts only when support and registration disagree, so calling it again with the same flag does
// nothing. A variable that is found but flagged ECVF_Unregistered counts as absent and is
// registered again when support returns.
void SyncDLSSVariable(bool bSupported) {
  IConsoleManager& Console = IConsoleManager::Get();
  IConsoleVariable* Variable = Console.FindConsoleVariable(DLSSVariableName);
  const bool bRegistered = Variable && !(Variable->GetFlags() & ECVF_Unregistered);
  if (bSupported && !bRegistered) {
    Console.RegisterConsoleVariable(DLSSVariableName, 0, "Enables NVIDIA DLSS.", ECVF_Default);
  } else if (!bSupported && bRegistered) {
    Console.UnregisterConsoleObject(DLSSVariableName, false);
  }
}

// Trims spaces, but not tabs, and accepts decimal or 0x-prefixed hexadecimal: "0x10DE" gives 4318.
// Empty or overflowing text fails. Out may already hold a partial number after a failure ("12px"
// stores 12), so callers must test the result first.
bool ParseInt(std::string_view Text, int64& Out) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
  int Base = 10;
  // A bare "0x" keeps its prefix, is read as 0 up to the 'x' and then fails the check that all
  // text was used.
  if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
    Text.remove_prefix(2);
    Base = 16;
  }
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Out, Base);
  return Error == std::errc() && End == Text.data() + Text.size();
}

// "W x H" or "WxH@Hz", each part 1..65535.
bool ParseSize(std::string_view Text, FScreenResolutionRHI& Out) {
  std::string_view RefreshPart;
  if (const std::size_t At = Text.find('@'); At != std::string_view::npos) {
    RefreshPart = Text.substr(At + 1);
    Text = Text.substr(0, At);
  }
  const std::size_t X = Text.find_first_of("xX");
  if (X == std::string_view::npos) return false;
  int64 W = 0, H = 0, Hz = 0;
  if (!ParseInt(Text.substr(0, X), W) || !ParseInt(Text.substr(X + 1), H)) return false;
  if (!RefreshPart.empty() && !ParseInt(RefreshPart, Hz)) return false;
  // The refresh rate has its own range, 0..1000, and stays 0 when nothing follows the size.
  // Checking in int64 before the casts below stops large or negative numbers from wrapping into
  // valid ones.
  if (W < 1 || W > 65535 || H < 1 || H > 65535 || Hz < 0 || Hz > 1000) return false;
  Out = {uint32(W), uint32(H), uint32(Hz)};
  return true;
}

// Callers carry on after this warning: a bad list entry is dropped and a bad single value leaves
// the field as it was.
void WarnMalformed(const char* Key, const FString& Value) {
  UE_LOG(LogEngine, Warning, "Device: ignoring malformed value %s=%s", Key, *EscapeForLog(Value));
}
}  // namespace

void FDisplayMetrics::RebuildDisplayMetrics(FDisplayMetrics& OutMetrics) {
  const FDeviceDescription& Device = Current();
  OutMetrics.MonitorInfo = Device.Monitors;
  // Zeroed first, so an empty monitor list reports 0 x 0 and not sizes left from an earlier call.
  OutMetrics.PrimaryDisplayWidth = OutMetrics.PrimaryDisplayHeight = 0;
  const FMonitorInfo* Primary = nullptr;
  for (const FMonitorInfo& Monitor : Device.Monitors) {
    if (Monitor.bIsPrimary) {
      Primary = &Monitor;
      break;
    }
  }
  // With several monitors flagged as primary the first one wins; with none flagged, the first in
  // the list stands in.
  if (!Primary && !Device.Monitors.empty()) Primary = &Device.Monitors[0];
  if (Primary) {
    OutMetrics.PrimaryDisplayWidth = Primary->NativeWidth;
    OutMetrics.PrimaryDisplayHeight = Primary->NativeHeight;
  }
}

namespace QD::Device {
// Refers to the live object, which Set overwrites in place. Copy it to compare the state before
// and after a change.
const FDeviceDescription& Get() { return Current(); }

void Set(const FDeviceDescription& Description) {
  // Read before the assignment below overwrites it. The event comes last, so listeners already see
  // the new description and the matching DLSS variable.
  const bool bWasForeground = Current().bForeground;
  Current() = Description;
  SyncDLSSVariable(Description.bSupportsDLSS);
  if (bWasForeground != Description.bForeground) OnApplicationActivationStateChanged.Broadcast(Description.bForeground);
}

void SetForeground(bool bForeground) {
  FDeviceDescription Description = Current();
  Description.bForeground = bForeground;
  Set(Description);
}

void LoadFromConfig() {
  constexpr const char* Section = "Device";
  // Starts from the current description, so keys absent from the configuration keep their present
  // values. The single Set at the end means listeners see the finished result and get at most one
  // event.
  FDeviceDescription Description = Current();
  TArray<FString> Values;
  constexpr std::size_t MaxEntries = 256;
  // One or more entries replace the whole list; with none the earlier list stays. The list is
  // cleared before the entries are checked, so it ends up empty if all of them are malformed.
  if (GConfig->GetArray(Section, "Monitor", Values, GEngineIni) > 0) {
    // "Name,Width,Height[,Primary]"
    Description.Monitors.clear();
    for (const FString& Value : Values) {
      // Counts accepted monitors, not lines read, so malformed lines do not use up the limit.
      if (Description.Monitors.size() >= MaxEntries) break;
      TArray<FString> Parts;
      Value.ParseIntoArray(Parts, ",", false);
      int64 W = 0, H = 0;
      // The size test must come first, since the tests after it index Parts[1] and Parts[2].
      if (Parts.size() < 3 || !ParseInt(Parts[1], W) || !ParseInt(Parts[2], H) || W < 1 || H < 1 || W > 65535 ||
          H > 65535) {
        WarnMalformed("Monitor", Value);
        continue;
      }
      // The fourth field is optional. Only "1" or "true" in any letter case sets the flag; other
      // text means false, without a warning.
      const bool bPrimary = Parts.size() > 3 && (Parts[3].TrimStartAndEnd().Equals("true", ESearchCase::IgnoreCase) ||
                                                 Parts[3].TrimStartAndEnd() == "1");
      Description.Monitors.push_back({Parts[0].TrimStartAndEnd(), int32(W), int32(H), bPrimary});
    }
  }
  // Values and, below, Text are reused between keys, so the monitor lines are dropped before the
  // next list is read.
  Values.clear();
  if (GConfig->GetArray(Section, "Resolution", Values, GEngineIni) > 0) {
    Description.DriverResolutions.clear();
    for (const FString& Value : Values) {
      if (Description.DriverResolutions.size() >= MaxEntries) break;
      FScreenResolutionRHI Resolution;
      if (ParseSize(Value, Resolution)) {
        Description.DriverResolutions.push_back(Resolution);
      } else {
        WarnMalformed("Resolution", Value);
      }
    }
  }
  FString Text;
  if (GConfig->GetString(Section, "SystemResolution", Text, GEngineIni)) {
    FScreenResolutionRHI Size;
    // Both dimensions change together or not at all. A refresh part is accepted but not used:
    // "2560x1440@120" sets 2560 and 1440, while the rate comes from its own key.
    if (ParseSize(Text, Size)) {
      Description.SystemResolutionX = int32(Size.Width);
      Description.SystemResolutionY = int32(Size.Height);
    } else {
      WarnMalformed("SystemResolution", Text);
    }
  }
  // Tests the range in int64 and only then casts to the field's own type, so one lambda serves
  // int32 and uint32 fields. A missing key returns without a warning.
  auto ReadInt = [&](const char* Key, int64 Min, int64 Max, auto& Out) {
    if (!GConfig->GetString(Section, Key, Text, GEngineIni)) return;
    int64 Value = 0;
    if (ParseInt(Text, Value) && Value >= Min && Value <= Max) {
      Out = static_cast<std::decay_t<decltype(Out)>>(Value);
    } else {
      WarnMalformed(Key, Text);
    }
  };
  ReadInt("RefreshRate", 0, 1000, Description.CurrentRefreshRate);
  // The upper bound is the full uint32 range, which would not fit in an int32.
  ReadInt("GPUVendorId", 0, 0xFFFFFFFFll, Description.GPUVendorId);
  ReadInt("BenchmarkQualityLevel", 0, 4, Description.BenchmarkQualityLevel);
  GConfig->GetBool(Section, "OnBattery", Description.bRunningOnBattery, GEngineIni);
  GConfig->GetBool(Section, "Foreground", Description.bForeground, GEngineIni);
  GConfig->GetBool(Section, "RayTracing", Description.bSupportsRayTracing, GEngineIni);
  GConfig->GetBool(Section, "DLSS", Description.bSupportsDLSS, GEngineIni);
  GConfig->GetBool(Section, "DLSSFrameGeneration", Description.bSupportsDLSSFrameGeneration, GEngineIni);
  Set(Description);
}

FEngineDisplayValues& EngineValues() {
  static FEngineDisplayValues Values;
  return Values;
}

FIntPoint GetSystemResolution() {
  const FEngineDisplayValues& Values = EngineValues();
  // Both sizes must be positive. An applied 1280 x 0 falls back to the whole desktop size and
  // never mixes the two sources.
  if (Values.SystemResolutionX > 0 && Values.SystemResolutionY > 0) {
    return FIntPoint(Values.SystemResolutionX, Values.SystemResolutionY);
  }
  return FIntPoint(Current().SystemResolutionX, Current().SystemResolutionY);
}

void Reset() {
  // Goes through Set, so listeners hear of it if the application was in the background, and the
  // DLSS variable is removed because support is off by default. The other console variables keep
  // their values.
  Set(FDeviceDescription());
  EngineValues() = FEngineDisplayValues();
  GFrameGenerationMode = EStreamlineDLSSGMode::Off;
}
}  // namespace QD::Device

bool RHIGetAvailableResolutions(TArray<FScreenResolutionRHI>& OutResolutions, bool bIgnoreRefreshRate) {
  OutResolutions.clear();
  for (const FScreenResolutionRHI& Resolution : Current().DriverResolutions) {
    // Modes of 1920x1080 at 60 and at 144 become one entry with rate 0, placed where the size
    // first appeared. Otherwise the driver's list is copied unchanged, duplicates included.
    if (bIgnoreRefreshRate) {
      const bool bListed = std::any_of(OutResolutions.begin(), OutResolutions.end(), [&](const FScreenResolutionRHI& R) {
        return R.Width == Resolution.Width && R.Height == Resolution.Height;
      });
      if (!bListed) OutResolutions.push_back({Resolution.Width, Resolution.Height, 0});
    } else {
      OutResolutions.push_back(Resolution);
    }
  }
  return !OutResolutions.empty();
}

// The results are string literals, so callers may keep the pointer and must not free it. The
// default adapter id 0 gives "Unknown".
const char* RHIVendorIdToString(uint32 VendorId) {
  switch (VendorId) {
    case 0x1002: return "AMD";
    case 0x1010: return "ImgTec";
    case 0x10DE: return "NVIDIA";
    case 0x13B5: return "ARM";
    case 0x144D: return "SamsungAMD";
    case 0x5143: return "Qualcomm";
    case 0x8086: return "Intel";
    case 0x106B: return "Apple";
    default: return "Unknown";
  }
}
const char* RHIVendorIdToString() { return RHIVendorIdToString(Current().GPUVendorId); }

int32 FPlatformMisc::GetMaxRefreshRate() {
  const int32 Rate = Current().CurrentRefreshRate;
  // A rate of 144 is returned as it is, 48 is raised to 60, and 0 takes the fallback.
  return Rate > 0 ? std::max(Rate, 60) : 60;
}
bool FPlatformMisc::IsRunningOnBattery() { return Current().bRunningOnBattery; }

bool IsApplicationActive() { return Current().bForeground; }

// Depends on how the process was started and not on the device description, so Set and Reset do
// not change the answer.
bool CanEverRender() { return !IsRunningCommandlet() && !FParse::Param(FCommandLine::Get(), "nullrhi"); }

bool IsRayTracingEnabled() {
  // The console variable is looked up only when the first two conditions hold, and a missing
  // variable counts as off.
  return CanEverRender() && Current().bSupportsRayTracing && [] {
    const IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable("r.RayTracing.Enable");
    return Variable && Variable->GetInt() != 0;
  }();
}

bool UDLSSLibrary::IsDLSSSupported() { return Current().bSupportsDLSS; }
bool UStreamlineLibraryDLSSG::IsDLSSGSupported() { return Current().bSupportsDLSSFrameGeneration; }
// Records the mode without consulting the support flag, so GetDLSSGMode returns whatever was last
// set.
void UStreamlineLibraryDLSSG::SetDLSSGMode(EStreamlineDLSSGMode Mode) { GFrameGenerationMode = Mode; }
EStreamlineDLSSGMode UStreamlineLibraryDLSSG::GetDLSSGMode() { return GFrameGenerationMode; }
bool UStreamlineLibraryDLSSG::IsModuleLoaded() { return Current().bSupportsDLSSFrameGeneration; }
