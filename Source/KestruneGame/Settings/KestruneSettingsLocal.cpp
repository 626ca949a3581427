/*
 * Keeps one machine's graphics, audio, controller and statistics choices, and turns them into
 * engine values, console variables and a device profile. Choices are loaded from config, repaired
 * where a stored value is out of range, and pushed out by ApplyNonResolutionSettings. Some setters
 * act at once, while others only store a choice that waits for that call. The frame-pacing style
 * of the running platform steers the frame-rate limit, the dynamic-resolution budget and the
 * overall quality level. Apply the device profile before the upscaling and ray tracing variables,
 * so that the player's choices are written last.
 */
#include "KestruneGame/Settings/KestruneSettingsLocal.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include <fmt/format.h>

#include "Core/Config.h"
#include "Core/Console.h"
#include "Object/Reflection.h"
#include "UI/CommonInput.h"
#include "World/DeviceProfiles.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/Engine.h"
#include "World/PlatformDevice.h"
#include "World/World.h"

QD_IMPLEMENT_ENUM(EKestruneUpscalingMode, KestruneGame) {
  E.Value("FXAA", int64(EKestruneUpscalingMode::FXAA));
  E.Value("TAA", int64(EKestruneUpscalingMode::TAA));
  E.Value("TSR", int64(EKestruneUpscalingMode::TSR));
  E.Value("DLSS", int64(EKestruneUpscalingMode::DLSS));
}
QD_IMPLEMENT_ENUM(EKestruneUpscalingQuality, KestruneGame) {
  E.Value("UltraQuality", int64(EKestruneUpscalingQuality::UltraQuality));
  E.Value("Quality", int64(EKestruneUpscalingQuality::Quality));
  E.Value("Balanced", int64(EKestruneUpscalingQuality::Balanced));
  E.Value("Performance", int64(EKestruneUpscalingQuality::Performance));
}
// GetAppliedRenderingSettingsSummary looks these names up by value, so a renamed entry changes the
// text it reports.
QD_IMPLEMENT_ENUM(EKestruneRayTracingQuality, KestruneGame) {
  E.Value("Low", int64(EKestruneRayTracingQuality::Low));
  E.Value("Medium", int64(EKestruneRayTracingQuality::Medium));
  E.Value("High", int64(EKestruneRayTracingQuality::High));
  E.Value("Epic", int64(EKestruneRayTracingQuality::Epic));
}

QD_IMPLEMENT_STRUCT(FQD_RenderingSettingsSummary, KestruneGame) {
  QD_PROPERTY(R, HardwareRayTracing, CPF_BlueprintVisible);
  QD_PROPERTY(R, AAUpscaling, CPF_BlueprintVisible);
  QD_PROPERTY(R, QualityPreset, CPF_BlueprintVisible);
  QD_PROPERTY(R, GlobalRayTracingQuality, CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UKestruneSettingsLocal, KestruneGame) {
  R.Config("GameUserSettings");
  QD_PROPERTY(R, DisplayStatList, CPF_Config);
  QD_PROPERTY(R, bHasCompletedGammaCalibration, CPF_Config | CPF_BlueprintVisible);
  QD_PROPERTY(R, DisplayGamma, CPF_Config);
  QD_PROPERTY(R, bUseCustomFrameRateLimit, CPF_Config);
  QD_PROPERTY(R, UpscalingMode, CPF_Config);
  QD_PROPERTY(R, bHasAutoSelectedInitialUpscaler, CPF_Config);
  QD_PROPERTY(R, UpscalingQuality, CPF_Config);
  QD_PROPERTY(R, bDLSSFrameGenerationEnabled, CPF_Config);
  QD_PROPERTY(R, FrameRateLimit_OnBattery, CPF_Config);
  QD_PROPERTY(R, FrameRateLimit_InMenu, CPF_Config);
  QD_PROPERTY(R, FrameRateLimit_WhenBackgrounded, CPF_Config);
  QD_PROPERTY(R, bRayTracingEnabled, CPF_Config);
  QD_PROPERTY(R, RayTracingQuality, CPF_Config);
  // A pending choice, kept out of the config. ApplyNonResolutionSettings copies it into
  // UserChosenDeviceProfileSuffix, whereas LoadSettings and ResetToCurrentSettings overwrite it
  // with the saved value.
  QD_PROPERTY(R, DesiredUserChosenDeviceProfileSuffix, CPF_Transient);
  QD_PROPERTY(R, CurrentAppliedDeviceProfileOverrideSuffix, CPF_Transient);
  QD_PROPERTY(R, UserChosenDeviceProfileSuffix, CPF_Config);
  QD_PROPERTY(R, DesiredHeadphoneMode, CPF_Transient | CPF_BlueprintVisible);
  QD_PROPERTY(R, UseHeadphoneMode, CPF_Config);
  QD_PROPERTY(R, UseHDRAudioMode, CPF_Config | CPF_BlueprintVisible);
  QD_PROPERTY(R, AudioOutputDeviceId, CPF_Config);
  QD_PROPERTY(R, OverallVolume, CPF_Config);
  QD_PROPERTY(R, MusicVolume, CPF_Config);
  QD_PROPERTY(R, AmbientVolume, CPF_Config);
  QD_PROPERTY(R, SoundFXVolume, CPF_Config);
  QD_PROPERTY(R, SoundControlBusMixLoaded, CPF_Transient);
  QD_PROPERTY(R, SafeZoneScale, CPF_Config);
  QD_PROPERTY(R, ControllerPlatform, CPF_Config);
  QD_PROPERTY(R, ControllerPreset, CPF_Config);
  QD_PROPERTY(R, InputConfigName, CPF_Config);
  QD_FUNCTION(R, GetControllerPlatform);
  QD_FUNCTION(R, SetControllerPlatform);
  QD_FUNCTION(R, GetOverallVolume);
  QD_FUNCTION(R, SetOverallVolume);
  QD_FUNCTION(R, GetMusicVolume);
  QD_FUNCTION(R, SetMusicVolume);
  QD_FUNCTION(R, GetAmbientVolume);
  QD_FUNCTION(R, SetAmbientVolume);
  QD_FUNCTION(R, GetSoundFXVolume);
  QD_FUNCTION(R, SetSoundFXVolume);
  QD_FUNCTION(R, ReloadVolumes);
  QD_FUNCTION(R, GetAudioOutputDeviceId);
  QD_FUNCTION(R, SetAudioOutputDeviceId);
  QD_FUNCTION(R, IsHDRAudioModeEnabled);
  QD_FUNCTION(R, SetHDRAudioModeEnabled);
  QD_FUNCTION(R, IsHeadphoneModeEnabled);
  QD_FUNCTION(R, SetHeadphoneModeEnabled);
  QD_FUNCTION(R, CanModifyHeadphoneModeEnabled);
  QD_FUNCTION(R, SetWindowMode);
  QD_FUNCTION(R, GetDisplayGamma);
  QD_FUNCTION(R, SetDisplayGamma);
  QD_FUNCTION(R, SetResolutionScaleNormalized_Fixed);
  QD_FUNCTION(R, GetFrameRateLimit_Always);
  QD_FUNCTION(R, SetFrameRateLimit_Always);
  QD_FUNCTION(R, GetUseCustomFrameRateLimit);
  QD_FUNCTION(R, SetUseCustomFrameRateLimit);
  QD_FUNCTION(R, GetDesiredDeviceProfileQualitySuffix);
  QD_FUNCTION(R, SetDesiredDeviceProfileQualitySuffix);
  QD_FUNCTION(R, GetUpscalingMode);
  QD_FUNCTION(R, SetUpscalingMode);
  QD_FUNCTION(R, GetUpscalingQuality);
  QD_FUNCTION(R, SetUpscalingQuality);
  QD_FUNCTION(R, IsDLSSFrameGenerationEnabled);
  QD_FUNCTION(R, SetDLSSFrameGenerationEnabled);
  QD_FUNCTION(R, IsRayTracingEnabled);
  QD_FUNCTION(R, SetRayTracingEnabled);
  QD_FUNCTION(R, GetRayTracingQuality);
  QD_FUNCTION(R, SetRayTracingQuality);
  QD_FUNCTION(R, GetAppliedRenderingSettingsSummary);
  QD_FUNCTION(R, RunAutoBenchmark);
  QD_FUNCTION(R, CanRunAutoBenchmark);
  QD_FUNCTION(R, ShouldRunAutoBenchmarkAtStartup);
}

namespace {
// Here and in the target FPS below, -1 means the device profile states no wish, and
// UpdateGameModeDeviceProfileAndFps then leaves the engine's value as it is.
FAutoConsoleVariable CVarConsoleFrameSyncType("KS.DeviceProfile.Console.FrameSyncType", -1,
                                              "Sync type when being driven by device profile. Corresponds to r.GTSyncType");
FAutoConsoleVariable CVarConsoleTargetFPS("KS.DeviceProfile.Console.TargetFPS", -1,
                                          "Target FPS when being driven by device profile");
FAutoConsoleVariable CVarMobileQualityLimits(
    "KS.DeviceProfile.Mobile.OverallQualityLimits", "",
    "List of limits on resolution quality of the form \"FPS:MaxQuality,FPS2:MaxQuality2,...\", kicking in when FPS "
    "is at or above the threshold");

// The running platform's rendering settings; before its class default object exists (while the
// class defaults are being made) the built-in defaults answer.
struct FPlatformRenderingValues {
  FString DefaultDeviceProfileSuffix;
  TArray<FKestruneQualityDeviceProfileVariant> UserFacingDeviceProfileOptions;
  bool bSupportsAutomaticVideoQualityBenchmark = true;
  EKestruneFramePacingMode FramePacingMode = EKestruneFramePacingMode::DesktopStyle;
};
FPlatformRenderingValues PlatformSettings() {
  FPlatformRenderingValues Values;
  if (const auto* Settings = UKestrunePlatformSpecificRenderingSettings::Get()) {
    // The braces fill the members by position, so this list must keep the order in which
    // FPlatformRenderingValues declares them.
    Values = {Settings->DefaultDeviceProfileSuffix, Settings->UserFacingDeviceProfileOptions,
              Settings->bSupportsAutomaticVideoQualityBenchmark, Settings->FramePacingMode};
  }
  return Values;
}

IConsoleVariable* FindCVar(const char* Name) { return IConsoleManager::Get().FindConsoleVariable(Name); }

// A limit of 0 or less is "none".
float CombineFrameRateLimits(float Current, float Further) {
  // A plain minimum would let "none" win over a real limit. With these two tests 0 and 60 give 60,
  // 144 and 30 give 30, and two missing limits stay missing.
  if (Current <= 0.0f) return Further;
  if (Further <= 0.0f) return Current;
  return std::min(Current, Further);
}

// Null without an engine, without a play world, or while that world is being torn down, so work
// that needs a live world is skipped during shutdown.
UWorld* CurrentPlayWorld() {
  UWorld* World = GEngine ? GEngine->GetCurrentPlayWorld() : nullptr;
  return World && !World->bIsTearingDown ? World : nullptr;
}

// A decimal integer that saturates instead of overflowing; false when Text is not one.
bool ParseSaturatingInt(std::string_view Text, int32& Out) {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
  bool bNegative = false;
  if (!Text.empty() && (Text.front() == '-' || Text.front() == '+')) {
    bNegative = Text.front() == '-';
    Text.remove_prefix(1);
  }
  // Blank text and a lone sign both end up here and are refused; Out is left untouched on every
  // failure.
  if (Text.empty()) return false;
  int64 Value = 0;
  for (const char Ch : Text) {
    if (Ch < '0' || Ch > '9') return false;
    // Capping at each digit keeps the product far inside int64 however long the text is. The cap
    // is one above INT32_MAX so that "-2147483648" still reaches INT32_MIN after the sign is
    // applied, while the same digits without a sign are clamped to 2147483647.
    Value = std::min<int64>(Value * 10 + (Ch - '0'), int64(INT32_MAX) + 1);
  }
  if (bNegative) Value = -Value;
  Out = int32(std::clamp<int64>(Value, INT32_MIN, INT32_MAX));
  return true;
}
}  // namespace

// Marks every level as "not given" with -1, so that levels left by an earlier fill can't pass for
// overrides of the current profile. FillScalabilitySnapshotFromDeviceProfile relies on this before
// it reads anything.
void FKestruneScalabilitySnapshot::Reset() {
  Qualities.ResolutionQuality = -1.0f;
  for (int32* Level : Qualities.GetGroupLevels()) *Level = -1;
  Qualities.CPUBenchmarkResults = Qualities.GPUBenchmarkResults = -1.0f;
  Qualities.CPUBenchmarkSteps.clear();
  Qualities.GPUBenchmarkSteps.clear();
  bHasOverrides = false;
}

// ---- Construction, defaults, load, apply ---------------------------------------------------------

UKestruneSettingsLocal::UKestruneSettingsLocal() {
  // The class default object only carries default values, so it must not react to focus changes or
  // pick an upscaler and save settings on its own.
  if (!HasAnyFlags(RF_ClassDefaultObject)) {
    ApplicationActivationHandle =
        QD::Device::OnApplicationActivationStateChanged.AddUObject(this, &UKestruneSettingsLocal::OnAppActivationStateChanged);
    EngineLoopInitHandle = UEngine::OnPostEngineInit.AddUObject(this, &UKestruneSettingsLocal::AutoSelectInitialUpscaler);
  }
  // The same two steps as SetToDefaults. The base goes first because ApplyLocalDefaults raises and
  // replaces values the base has just set.
  UGameUserSettings::SetToDefaults();
  ApplyLocalDefaults();
}

UKestruneSettingsLocal::~UKestruneSettingsLocal() {
  QD::Device::OnApplicationActivationStateChanged.Remove(ApplicationActivationHandle);
  UEngine::OnPostEngineInit.Remove(EngineLoopInitHandle);
}

// Unsubscribes as soon as destruction begins, so that neither delegate can call into a
// half-destroyed object. The handles are emptied because the destructor removes them a second
// time.
void UKestruneSettingsLocal::BeginDestroy() {
  QD::Device::OnApplicationActivationStateChanged.Remove(ApplicationActivationHandle);
  UEngine::OnPostEngineInit.Remove(EngineLoopInitHandle);
  ApplicationActivationHandle = EngineLoopInitHandle = FDelegateHandle();
  Super::BeginDestroy();
}

// The cast gives null when the engine's settings object is of another class, so callers have to
// check the result.
UKestruneSettingsLocal* UKestruneSettingsLocal::Get() {
  return Cast<UKestruneSettingsLocal>(UGameUserSettings::GetGameUserSettings());
}

void UKestruneSettingsLocal::ApplyLocalDefaults() {
  UseHeadphoneMode = false;
  UseHDRAudioMode = false;
  // Global illumination has a floor of 1, also kept by LoadSettings, SetOverallScalabilityLevel
  // and ClampQualityLevelsForBenchmark. GetOverallScalabilityLevel counts on it when it recognises
  // the Low preset, so change these places together.
  ScalabilityQuality.GlobalIlluminationQuality = std::max(ScalabilityQuality.GlobalIlluminationQuality, 1);
  // Makes the next ApplyNonResolutionSettings load the control bus mix again.
  SoundControlBusMixLoaded = false;
  bHasAutoSelectedInitialUpscaler = false;
  bDLSSFrameGenerationEnabled = false;
  EnforceWindowedFullscreen();
  UserChosenDeviceProfileSuffix = PlatformSettings().DefaultDeviceProfileSuffix;
  // Pending and saved suffix start out equal, so restoring the defaults leaves no device-profile
  // change waiting.
  DesiredUserChosenDeviceProfileSuffix = UserChosenDeviceProfileSuffix;
  FrameRateLimit_InMenu = 144.0f;
  FrameRateLimit_WhenBackgrounded = 30.0f;
  FrameRateLimit_OnBattery = 60.0f;
}

void UKestruneSettingsLocal::SetToDefaults() {
  Super::SetToDefaults();
  ApplyLocalDefaults();
}

void UKestruneSettingsLocal::LoadSettings(bool bForceReload) {
  Super::LoadSettings(bForceReload);
  // A map from the file may name statistics or modes this build does not have.
  for (auto It = DisplayStatList.begin(); It != DisplayStatList.end();) {
    // Count is itself no statistic, hence ">=", whereas TextAndGraph is a valid mode, hence ">".
    // The comparison is on the raw byte because a value from the file need not match any
    // enumerator.
    if (uint8(It->first) >= uint8(EKestruneDisplayablePerformanceStat::Count) ||
        uint8(It->second) > uint8(EKestruneStatDisplayMode::TextAndGraph)) {
      // Erasing returns the following entry, which is why this branch must not advance the
      // iterator as well.
      It = DisplayStatList.erase(It);
    } else {
      ++It;
    }
  }
  ScalabilityQuality.GlobalIlluminationQuality = std::max(ScalabilityQuality.GlobalIlluminationQuality, 1);
  EnforceWindowedFullscreen();
  // GetEffectiveFrameRateLimit ignores the player's limit under console pacing, so a limit left in
  // the file is cleared here too.
  if (PlatformSettings().FramePacingMode == EKestruneFramePacingMode::ConsoleStyle) SetFrameRateLimit(0.0f);
  DesiredHeadphoneMode = UseHeadphoneMode;
  SetHeadphoneModeEnabled(UseHeadphoneMode);
  DesiredUserChosenDeviceProfileSuffix = UserChosenDeviceProfileSuffix;
  // The empty suffix reads the plain names such as "sg.ShadowQuality".
  // GetHighestAllowedQualityLevel answers from this snapshot on mobile, so it must be filled
  // whenever the settings are loaded.
  FillScalabilitySnapshotFromDeviceProfile(DeviceScalabilitySnapshot, FString());
  PerfStatSettingsChanged.Broadcast();
}

// Drops headphone and device-profile choices that were made but not applied, by setting the
// pending values back to the saved ones.
void UKestruneSettingsLocal::ResetToCurrentSettings() {
  Super::ResetToCurrentSettings();
  DesiredHeadphoneMode = UseHeadphoneMode;
  DesiredUserChosenDeviceProfileSuffix = UserChosenDeviceProfileSuffix;
}

void UKestruneSettingsLocal::ApplyNonResolutionSettings() {
  Super::ApplyNonResolutionSettings();
  if (UWorld* World = CurrentPlayWorld()) {
    UE_LOG(LogTemp, Verbose, "AudioSystem : ApplyNonResolutionSettings World %s", *World->GetName());
  }
  // Loading comes before activation, and activation needs a live play world. Without one the mix
  // is still loaded and the volumes are still set, and a later apply with a world activates it.
  if (!SoundControlBusMixLoaded) LoadUserControlBusMix();
  if (CurrentPlayWorld()) ActivateUserControlBusMix();
  SetVolumeForControlBus();
  if (UCommonInputSubsystem* CommonInput = FindOwningCommonInput()) CommonInput->SetGamepadInputType(ControllerPlatform);
  if (DesiredHeadphoneMode != UseHeadphoneMode) SetHeadphoneModeEnabled(DesiredHeadphoneMode);
  if (!DesiredUserChosenDeviceProfileSuffix.Equals(UserChosenDeviceProfileSuffix, ESearchCase::IgnoreCase)) {
    // Must happen before UpdateGameModeDeviceProfileAndFps, which reads the saved suffix and not
    // the pending one.
    UserChosenDeviceProfileSuffix = DesiredUserChosenDeviceProfileSuffix;
  }
  // A process that can't render, such as a dedicated server, skips gamma, device profile,
  // upscaling and ray tracing, but still gets the audio and input settings above and the
  // notifications below.
  if (CanEverRender()) {
    QD::Device::EngineValues().DisplayGamma = DisplayGamma;
    UpdateGameModeDeviceProfileAndFps();
    ApplyUpscalingConsoleVariables();
    ApplyFrameGenerationMode();
    if (IConsoleVariable* RayTracing = FindCVar("r.RayTracing.Enable")) {
      const int32 Requested = bRayTracingEnabled ? 1 : 0;
      RayTracing->Set(Requested, ECVF_SetByGameSetting);
      // Reading the variable back shows whether the request took hold: a value set earlier with a
      // higher priority stays in place.
      UE_LOG(LogTemp, Verbose, "RT.Enable requested %d, cvar now reads %d", Requested, RayTracing->GetInt());
    }
    ApplyRayTracingQualityConsoleVariables();
  }
  PerfStatSettingsChanged.Broadcast();
  OnSettingsApplied.Broadcast();
}

void UKestruneSettingsLocal::SetControllerPlatform(FName InControllerPlatform) {
  if (ControllerPlatform == InControllerPlatform) return;
  ControllerPlatform = InControllerPlatform;
  // Without a local player the choice is merely stored, and ApplyNonResolutionSettings hands it
  // over once one can be found.
  if (UCommonInputSubsystem* CommonInput = FindOwningCommonInput()) CommonInput->SetGamepadInputType(ControllerPlatform);
}

UCommonInputSubsystem* UKestruneSettingsLocal::FindOwningCommonInput() const {
  // The machine's settings belong to its first local player: the one playing in the current
  // play world, or a player among the outers.
  const ULocalPlayer* Player = GetTypedOuter<ULocalPlayer>();
  if (!Player) {
    UWorld* World = CurrentPlayWorld();
    UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
    Player = GameInstance ? GameInstance->GetFirstGamePlayer() : nullptr;
  }
  // IsValid also refuses a player that is already marked for destruction, so callers need a single
  // null check for both cases.
  return IsValid(Player) ? UCommonInputSubsystem::Get(Player) : nullptr;
}

// ---- Display and frame rate ------------------------------------------------------------------------

void UKestruneSettingsLocal::SetWindowMode(EWindowMode InWindowMode) {
  // Exclusive fullscreen is turned into windowed fullscreen, the same rule
  // EnforceWindowedFullscreen applies to loaded and default values.
  SetFullscreenMode(InWindowMode == EWindowMode::Fullscreen ? EWindowMode::WindowedFullscreen : InWindowMode);
}

void UKestruneSettingsLocal::SetDisplayGamma(float InGamma) {
  DisplayGamma = InGamma;
  // Takes effect at once, so a gamma slider can preview its value without a full apply.
  QD::Device::EngineValues().DisplayGamma = InGamma;
}

void UKestruneSettingsLocal::SetResolutionScaleNormalized_Fixed(float NewScaleNormalized) {
  // The correction covers everything from 33 up to, but not including, 34: 0.3333 becomes 33.33
  // and is passed on as 34, while 0.32 goes through as about 32.
  float Percent = NewScaleNormalized * 100.0f;
  // A third shows as 33 on the slider but is meant as the 34 percent step.
  if (std::isfinite(Percent) && std::floor(Percent) == 33.0f) Percent = 34.0f;
  SetResolutionScaleValueEx(Percent);
}

void UKestruneSettingsLocal::SetFrameRateLimit_Always(float NewLimitFPS) {
  SetFrameRateLimit(NewLimitFPS);
  // The new number counts only while the custom limit is switched on; otherwise it is stored and
  // the display's refresh rate still decides. The floor of 0 turns a negative limit into the
  // engine's "no limit".
  QD::Device::EngineValues().MaxFPS = std::max(GetEffectiveFrameRateLimit(), 0.0f);
}

void UKestruneSettingsLocal::SetUseCustomFrameRateLimit(bool bInUseCustomFrameRateLimit) {
  if (bUseCustomFrameRateLimit == bInUseCustomFrameRateLimit) return;
  bUseCustomFrameRateLimit = bInUseCustomFrameRateLimit;
  QD::Device::EngineValues().MaxFPS = std::max(GetEffectiveFrameRateLimit(), 0.0f);
}

void UKestruneSettingsLocal::SetDesiredDeviceProfileQualitySuffix(const FString& InDesiredSuffix) {
  DesiredUserChosenDeviceProfileSuffix = InDesiredSuffix;
}

void UKestruneSettingsLocal::OnAppActivationStateChanged(bool /*bIsActive*/) {
  // The limit is worked out afresh and the flag ignored, since GetEffectiveFrameRateLimit asks for
  // the activation state itself. On desktop with a custom limit of 144 and a background limit of
  // 30, losing focus gives 30 and regaining it on mains power gives 144 again.
  QD::Device::EngineValues().MaxFPS = std::max(GetEffectiveFrameRateLimit(), 0.0f);
}

// Starts from the custom limit, or none, and tightens it step by step; 0 means unlimited. For
// example, a desktop on battery with no custom limit, a battery limit of 60 and a 144 Hz display
// goes from 0 to 60 and stays there. Console pacing has no limit here at all, and mobile pacing
// skips the battery and background steps.
float UKestruneSettingsLocal::GetEffectiveFrameRateLimit() {
  float Limit = bUseCustomFrameRateLimit ? GetFrameRateLimit() : 0.0f;
  const EKestruneFramePacingMode Pacing = PlatformSettings().FramePacingMode;
  if (Pacing == EKestruneFramePacingMode::ConsoleStyle) return 0.0f;
  if (Pacing == EKestruneFramePacingMode::DesktopStyle) {
    if (FPlatformMisc::IsRunningOnBattery()) Limit = CombineFrameRateLimits(Limit, FrameRateLimit_OnBattery);
    if (!IsApplicationActive()) Limit = CombineFrameRateLimits(Limit, FrameRateLimit_WhenBackgrounded);
  }
  // The refresh rate merely stands in for a missing custom limit. A player who asks for 240 on a
  // 60 Hz display keeps 240, and a refresh rate reported as 0 adds no limit.
  if (!bUseCustomFrameRateLimit) {
    const int32 RefreshRate = FPlatformMisc::GetMaxRefreshRate();
    if (RefreshRate > 0) Limit = CombineFrameRateLimits(Limit, float(RefreshRate));
  }
  return Limit;
}

void UKestruneSettingsLocal::EnforceWindowedFullscreen() {
  if (IConsoleVariable* Mode = FindCVar("r.FullScreenMode")) Mode->Set(1, ECVF_SetByGameSetting);
  if (GetFullscreenMode() == EWindowMode::Fullscreen) {
    SetFullscreenMode(EWindowMode::WindowedFullscreen);
    // Records the replacement as the confirmed mode, so that reverting the video mode doesn't
    // bring exclusive fullscreen back.
    ConfirmVideoMode();
  }
}

// Works in three stages: settle the quality suffix the display can keep up with, switch the device
// profile if the resulting name differs from the one last applied, then set the pacing values for
// the platform's style. It reads saved choices only, so pending ones must be copied first.
void UKestruneSettingsLocal::UpdateGameModeDeviceProfileAndFps() {
  const FPlatformRenderingValues Platform = PlatformSettings();
  const int32 RefreshRate = FPlatformMisc::GetMaxRefreshRate();

  // The chosen quality, stepping down while the display is too slow for it.
  const TArray<FKestruneQualityDeviceProfileVariant>& Options = Platform.UserFacingDeviceProfileOptions;
  // The options must run from least to most demanding, because stepping down means moving to a
  // lower index. With minimum rates of 0, 60 and 120, picking the third on a 60 Hz display ends on
  // the second.
  int32 Index = INDEX_NONE;
  for (int32 i = 0; i < Num(Options); ++i) {
    if (Options[std::size_t(i)].DeviceProfileSuffix.Equals(UserChosenDeviceProfileSuffix, ESearchCase::IgnoreCase)) {
      Index = i;
      break;
    }
  }
  while (Index >= 0 && RefreshRate < Options[std::size_t(Index)].MinRefreshRate) --Index;
  // The index is negative both for a suffix that no option carries and when even the first option
  // is too fast for the display; either way the platform's default suffix is used.
  const FString EffectiveSuffix = Index >= 0 ? Options[std::size_t(Index)].DeviceProfileSuffix
                                             : Platform.DefaultDeviceProfileSuffix;

  UDeviceProfileManager* Manager = UDeviceProfileManager::Get();
  const FString BaseName = UDeviceProfileManager::GetPlatformDeviceProfileName();
  FString ProfileToApply;
  if (!EffectiveSuffix.IsEmpty() && Manager) {
    // A base of "Windows" with the suffix "High" asks for "Windows_High". If no such profile can
    // be loaded, ProfileToApply stays empty, which stands for the default profile.
    const FString Candidate = BaseName + "_" + EffectiveSuffix;
    if (Manager->HasLoadableProfileName(Candidate)) {
      ProfileToApply = Candidate;
      UDeviceProfile* Profile = Manager->FindProfile(Candidate, false);
      if (!Profile) Profile = Manager->CreateProfile(Candidate, "", Candidate, "None");
      UE_LOG(LogConsoleResponse, Log, "Profile %s exists", *Profile->GetName());
    }
  }
  UE_LOG(LogConsoleResponse, Log,
         "UpdateGameModeDeviceProfileAndFps MaxRefreshRate=%d, ExperienceSuffix='%s', UserPicked='%s'->'%s', "
         "PlatformBase='%s', AppliedActual='%s'",
         RefreshRate, "", *UserChosenDeviceProfileSuffix, *EffectiveSuffix, *BaseName, *ProfileToApply);

  // Despite its name, the remembered value is a whole profile name, not a suffix. Comparing
  // against it makes repeated applies cheap, as the profile is switched only when the name
  // changes.
  if (Manager && !ProfileToApply.Equals(CurrentAppliedDeviceProfileOverrideSuffix, ESearchCase::IgnoreCase)) {
    if (!Manager->GetActiveDeviceProfileName().Equals(ProfileToApply, ESearchCase::IgnoreCase)) {
      // Goes back to the default first, so that the new override isn't laid on top of the previous
      // one.
      Manager->RestoreDefaultDeviceProfile();
    }
    // Nothing to apply means the default profile: no unnamed profile is made for it.
    if (!ProfileToApply.IsEmpty() &&
        !Manager->GetActiveDeviceProfileName().Equals(ProfileToApply, ESearchCase::IgnoreCase)) {
      if (UDeviceProfile* Profile = Manager->FindProfile(ProfileToApply, true)) {
        UE_LOG(LogConsoleResponse, Log, "Overriding device profile to %s", *ProfileToApply);
        Manager->SetOverrideDeviceProfile(Profile);
      }
    }
    CurrentAppliedDeviceProfileOverrideSuffix = ProfileToApply;
  }

  switch (Platform.FramePacingMode) {
    case EKestruneFramePacingMode::DesktopStyle: {
      const float Limit = GetEffectiveFrameRateLimit();
      // The budget is kept between 30 and 60 frames per second whatever the limit. A limit of 144
      // is treated as 60 and gives 16.6667 ms, a limit of 20 is treated as 30 and gives 33.3333
      // ms, and no limit counts as 60.
      const float Rate = Limit > 0.0f ? std::clamp(Limit, 30.0f, 60.0f) : 60.0f;
      if (IConsoleVariable* Budget = FindCVar("r.DynamicRes.FrameTimeBudget")) {
        Budget->Set(FString::Printf("%g", 1000.0 / double(Rate)), ECVF_SetByGameSetting);
      }
      break;
    }
    case EKestruneFramePacingMode::ConsoleStyle: {
      const int32 SyncType = CVarConsoleFrameSyncType->GetInt();
      if (SyncType != -1) {
        UE_LOG(LogConsoleResponse, Log, "Setting frame sync mode to %d.", SyncType);
        QD::Device::EngineValues().SyncType = SyncType;
        if (IConsoleVariable* GTSync = FindCVar("r.GTSyncType")) GTSync->Set(SyncType, ECVF_SetByCode);
      }
      const int32 TargetFPS = CVarConsoleTargetFPS->GetInt();
      if (TargetFPS != -1) {
        UE_LOG(LogConsoleResponse, Log, "Setting frame pace to %d Hz.", TargetFPS);
        QD::Device::EngineValues().FramePace = TargetFPS;
      }
      break;
    }
    case EKestruneFramePacingMode::MobileStyle:
      break;
  }
}

// ---- Upscaling, frame generation, ray tracing --------------------------------------------------------

void UKestruneSettingsLocal::SetUpscalingMode(EKestruneUpscalingMode InMode) {
  if (UpscalingMode == InMode) return;
  UpscalingMode = InMode;
  // Acts at once, without waiting for an apply; the early return avoids rewriting the console
  // variables when nothing changed.
  ApplyUpscalingConsoleVariables();
}

void UKestruneSettingsLocal::SetUpscalingQuality(EKestruneUpscalingQuality InQuality) {
  if (UpscalingQuality == InQuality) return;
  UpscalingQuality = InQuality;
  ApplyUpscalingConsoleVariables();
}

void UKestruneSettingsLocal::SetRayTracingQuality(EKestruneRayTracingQuality InQuality) {
  // Only stores the choice, unlike the upscaling setters. The console variables follow at the next
  // ApplyNonResolutionSettings, and until then the summary keeps reporting the quality applied
  // before.
  if (RayTracingQuality != InQuality) RayTracingQuality = InQuality;
}

float UKestruneSettingsLocal::GetUpscalingScreenPercentage(EKestruneUpscalingMode Mode,
                                                           EKestruneUpscalingQuality Quality) {
  // Only DLSS and TSR rebuild a full-size image from a smaller one, so the other modes render at
  // full size and ignore the quality. The percentage is per axis: Performance at 3840x2160 renders
  // 1920x1080.
  if (Mode != EKestruneUpscalingMode::DLSS && Mode != EKestruneUpscalingMode::TSR) return 100.0f;
  switch (Quality) {
    case EKestruneUpscalingQuality::UltraQuality: return Mode == EKestruneUpscalingMode::DLSS ? 77.0f : 75.0f;
    case EKestruneUpscalingQuality::Quality: return 66.7f;
    case EKestruneUpscalingQuality::Balanced: return 58.0f;
    case EKestruneUpscalingQuality::Performance: return 50.0f;
  }
  return 100.0f;
}

void UKestruneSettingsLocal::ApplyUpscalingConsoleVariables() {
  IConsoleVariable* DLSS = FindCVar("r.NGX.DLSS.Enable");
  // An unregistered variable can still be found by name once its plugin is gone, so it is treated
  // as absent.
  if (DLSS && (DLSS->GetFlags() & ECVF_Unregistered)) DLSS = nullptr;
  IConsoleVariable* AntiAliasing = FindCVar("r.AntiAliasingMethod");
  IConsoleVariable* ScreenPercentage = FindCVar("r.ScreenPercentage");
  auto SetIf = [](IConsoleVariable* Variable, int32 Value) {
    if (Variable) Variable->Set(Value, ECVF_SetByDeviceProfile);
  };
  float Percent = 100.0f;
  switch (UpscalingMode) {
    case EKestruneUpscalingMode::DLSS:
      // DLSS and TSR share anti-aliasing method 4, so r.NGX.DLSS.Enable alone tells them apart.
      // That is why the other modes have to switch it off explicitly.
      SetIf(AntiAliasing, 4);
      SetIf(DLSS, 1);
      Percent = GetUpscalingScreenPercentage(EKestruneUpscalingMode::DLSS, UpscalingQuality);
      break;
    case EKestruneUpscalingMode::TSR:
      SetIf(DLSS, 0);
      SetIf(AntiAliasing, 4);
      Percent = GetUpscalingScreenPercentage(EKestruneUpscalingMode::TSR, UpscalingQuality);
      break;
    case EKestruneUpscalingMode::TAA:
      SetIf(DLSS, 0);
      SetIf(AntiAliasing, 2);
      break;
    case EKestruneUpscalingMode::FXAA:
      SetIf(DLSS, 0);
      SetIf(AntiAliasing, 1);
      break;
    default:
      // A mode outside the enumerators, perhaps from the config file, changes nothing, not even
      // the screen percentage.
      return;
  }
  // Console priority outranks the game-setting and device-profile ones, so later writes at those
  // levels don't replace the percentage that belongs to the chosen mode.
  if (ScreenPercentage) ScreenPercentage->Set(FString(fmt::format("{}", Percent)), ECVF_SetByConsole);
}

void UKestruneSettingsLocal::ApplyFrameGenerationMode() {
  if (!UStreamlineLibraryDLSSG::IsModuleLoaded()) return;
  // The player's wish stays stored on hardware without support, and only the mode sent is Off. Off
  // is sent explicitly so that switching the option off takes effect.
  const bool bOn = bDLSSFrameGenerationEnabled && UStreamlineLibraryDLSSG::IsDLSSGSupported();
  UStreamlineLibraryDLSSG::SetDLSSGMode(bOn ? EStreamlineDLSSGMode::On2X : EStreamlineDLSSGMode::Off);
}

void UKestruneSettingsLocal::ApplyRayTracingQualityConsoleVariables() {
  struct FRow {
    const char* Name;
    float Values[5];  // Low, Medium, High, Epic, any other value
  };
  static constexpr FRow Rows[] = {
      {"r.RayTracing.Culling.Angle", {5, 1, 1, 1, 1}},
      {"r.RayTracing.Culling.Radius", {5000, 5000, 7500, 10000, 5000}},
      {"r.Lumen.Reflections.HardwareRayTracing", {1, 1, 1, 1, 1}},
      {"r.RayTracing.Shadows.AcceptFirstHit", {1, 1, 0, 0, 1}},
      {"r.Lumen.HardwareRayTracing.LightingMode", {0, 0, 2, 1, 0}},
      {"r.MegaLights.NumSamplesPerPixel", {2, 2, 4, 4, 4}},
      {"r.RayTracing.Geometry.StaticMeshes.WPO", {1, 1, 1, 1, 1}},
  };
  // The quality is used directly as the column, so the table must follow the enumerator order.
  // High picks column 2 and sets the culling radius to 7500; a value past Epic lands in the
  // fallback column instead of reading beyond the row.
  const std::size_t Column = std::min<std::size_t>(std::size_t(RayTracingQuality), 4);
  for (const FRow& Row : Rows) {
    if (IConsoleVariable* Variable = FindCVar(Row.Name)) {
      Variable->Set(FString(fmt::format("{}", Row.Values[Column])), ECVF_SetByGameOverride);
    }
  }
  // Remembers what was applied, as opposed to what is chosen, for
  // GetAppliedRenderingSettingsSummary. The flag beside it tells a real Low from "nothing applied
  // yet".
  AppliedRayTracingQuality = uint8(RayTracingQuality);
  bRayTracingQualityApplied = true;
}

void UKestruneSettingsLocal::AutoSelectInitialUpscaler() {
  if (!CanEverRender()) return;
  // Placed before the one-time check because frame generation has to be set up at every start.
  ApplyFrameGenerationMode();
  // The automatic pick happens once. Without this flag, a player who later chose TSR would be
  // switched back to DLSS at the next start.
  if (bHasAutoSelectedInitialUpscaler) return;
  if (UDLSSLibrary::IsDLSSSupported() && UpscalingMode != EKestruneUpscalingMode::DLSS) {
    UpscalingMode = EKestruneUpscalingMode::DLSS;
    ApplyUpscalingConsoleVariables();
  }
  // Set and saved even when DLSS is unsupported or already chosen, so the decision counts as made
  // in those cases too.
  bHasAutoSelectedInitialUpscaler = true;
  SaveSettings();
}

FQD_RenderingSettingsSummary UKestruneSettingsLocal::GetAppliedRenderingSettingsSummary() const {
  FQD_RenderingSettingsSummary Summary;
  // The leading "::" asks the engine for the state in force; the bare name would find this class's
  // own member function of the same name.
  Summary.HardwareRayTracing = FText::FromString(::IsRayTracingEnabled() ? "On" : "Off");

  const IConsoleVariable* DLSS = FindCVar("r.NGX.DLSS.Enable");
  // DLSS is tested first because it runs with method 4, which the table below would report as
  // "TSR".
  if (DLSS && !(DLSS->GetFlags() & ECVF_Unregistered) && DLSS->GetInt() != 0) {
    Summary.AAUpscaling = FText::FromString("DLSS");
  } else if (const IConsoleVariable* AntiAliasing = FindCVar("r.AntiAliasingMethod")) {
    static const char* const Names[] = {"None", "FXAA", "TAA", "MSAA", "TSR", "SMAA"};
    const int32 Method = AntiAliasing->GetInt();
    Summary.AAUpscaling = FText::FromString(Method >= 0 && Method <= 5 ? Names[Method] : "Unknown");
  } else {
    Summary.AAUpscaling = FText::FromString("Unavailable");
  }

  const int32 Level = Scalability::GetQualityLevels().GetSingleQualityLevel();
  // Groups set to different levels have no single level, and that case is shown as "Custom".
  Summary.QualityPreset = Level >= 0 && Level <= 4 ? Scalability::GetQualityLevelText(Level) : FText::FromString("Custom");

  Summary.GlobalRayTracingQuality =
      bRayTracingQualityApplied
          ? FText::FromString(StaticEnum<EKestruneRayTracingQuality>()->GetAuthoredNameStringByValue(AppliedRayTracingQuality))
          : FText::FromString("Unavailable");
  return Summary;
}

// ---- Scalability and benchmark ------------------------------------------------------------------------

void UKestruneSettingsLocal::SetOverallScalabilityLevel(int32 Value) {
  // Saved before the base call, which may change it, and put back under mobile pacing so that
  // choosing a preset there leaves the resolution alone.
  const float ResolutionQuality = ScalabilityQuality.ResolutionQuality;
  Super::SetOverallScalabilityLevel(std::clamp(Value, 0, 3));
  // Compares the unclamped value, so negative input is treated like Low: it is clamped to 0 and
  // global illumination is then held at 1.
  if (Value < 1) ScalabilityQuality.GlobalIlluminationQuality = 1;
  if (PlatformSettings().FramePacingMode == EKestruneFramePacingMode::MobileStyle) {
    ScalabilityQuality.ResolutionQuality = ResolutionQuality;
  }
}

namespace {
// The highest of the levels from view distance through shading; -1 when that is negative.
int32 HighestGroupLevel(Scalability::FQualityLevels Levels) {
  // Levels is a copy because GetGroupLevels hands out writable pointers into the object it is
  // called on. Removing the last pointer leaves landscape out only as long as that group stays at
  // the end of the list.
  TArray<int32*> Groups = Levels.GetGroupLevels();
  Groups.pop_back();  // landscape
  int32 Highest = -1;
  for (const int32* Group : Groups) Highest = std::max(Highest, *Group);
  return Highest < 0 ? -1 : Highest;
}
}  // namespace

int32 UKestruneSettingsLocal::GetOverallScalabilityLevel() const {
  int32 Level = Super::GetOverallScalabilityLevel();
  // Low everywhere with global illumination held at Medium is what choosing Low produces.
  if (Level == -1 && ScalabilityQuality.GlobalIlluminationQuality == 1) {
    // Tests a copy with the floor undone. All groups at 0 with global illumination at 1 gives 0,
    // the Low preset; all others at 2 still differ and stay at -1. The stored levels are not
    // touched.
    Scalability::FQualityLevels Copy = ScalabilityQuality;
    Copy.GlobalIlluminationQuality = 0;
    Level = Copy.GetSingleQualityLevel();
  }
  if (PlatformSettings().FramePacingMode == EKestruneFramePacingMode::MobileStyle) {
    // Mobile replaces the result with the highest group, so mixed levels still give a usable
    // number there instead of -1.
    Level = HighestGroupLevel(ScalabilityQuality);
  }
  return Level;
}

int32 UKestruneSettingsLocal::GetHighestAllowedQualityLevel() const {
  if (PlatformSettings().FramePacingMode == EKestruneFramePacingMode::MobileStyle &&
      DeviceScalabilitySnapshot.bHasOverrides) {
    return HighestGroupLevel(DeviceScalabilitySnapshot.Qualities);
  }
  return 3;
}

int32 UKestruneSettingsLocal::GetLowestFrameRateLimitedQuality() const {
  // Parsed again only when the text changed since the last parse.
  static FString LastParsedText;
  static TArray<std::pair<int32, int32>> Limits;
  static bool bParsedOnce = false;
  const FString Text = CVarMobileQualityLimits->GetString();
  if (!bParsedOnce || Text != LastParsedText) {
    bParsedOnce = true;
    LastParsedText = Text;
    Limits.clear();
    TArray<FString> Pairs;
    Text.ParseIntoArray(Pairs, ",", true);
    // Bounded by the text's length: at most one pair per character.
    for (const FString& Pair : Pairs) {
      const int32 Colon = Pair.Find(":");
      int32 FPS = 0, Quality = 0;
      // Catches a missing colon and one with nothing before it. Such a pair discards the whole
      // list, whereas a pair whose numbers don't parse is merely skipped: "60:2,90" leaves no
      // limits, but "60:2,x:1" keeps the first.
      if (Colon <= 0) {
        UE_LOG(LogTemp, Warning, "Malformed value for '%s'='%s', expecting a ':'",
               "KS.DeviceProfile.Mobile.OverallQualityLimits", *EscapeForLog(Text));
        Limits.clear();
        break;
      }
      if (ParseSaturatingInt(Pair.Left(Colon), FPS) && ParseSaturatingInt(Pair.Mid(Colon + 1), Quality)) {
        Limits.push_back({FPS, Quality});
      }
    }
  }
  // The smallest quality named by any pair, whatever its frame rate: "60:3,90:2" gives 2. The
  // result is -1 when there are no limits.
  int32 Lowest = -1;
  for (const auto& [FPS, Quality] : Limits) Lowest = Lowest < 0 ? Quality : std::min(Lowest, Quality);
  return Lowest;
}

void UKestruneSettingsLocal::ClampQualityLevelsForBenchmark(int32 UpperLevel) {
  for (int32* Level : ScalabilityQuality.GetGroupLevels()) {
    // The lower bound is applied last and so wins over UpperLevel: with an upper level of 0,
    // global illumination still ends at 1. Comparing addresses is what picks that group out of the
    // list.
    const int32 Lowest = Level == &ScalabilityQuality.GlobalIlluminationQuality ? 1 : 0;
    *Level = std::max(std::min(*Level, UpperLevel), Lowest);
  }
}

bool UKestruneSettingsLocal::CanRunAutoBenchmark() const {
  return PlatformSettings().bSupportsAutomaticVideoQualityBenchmark;
}

bool UKestruneSettingsLocal::ShouldRunAutoBenchmarkAtStartup() const {
  // A stored result of -1 stands for "no benchmark yet", an exact marker, so comparing floats for
  // equality is fine here.
  return CanRunAutoBenchmark() && GetLastCPUBenchmarkResult() == -1.0f;
}

void UKestruneSettingsLocal::RunAutoBenchmark(bool SaveImmediately) {
  RunHardwareBenchmark(10, 1.0f, 1.0f);
  // Caps the measured levels before they are handed to the scalability system, so an automatic
  // result goes no higher than 2 and the top level is left to the player's own choice.
  ClampQualityLevelsForBenchmark(2);
  if (RayTracingQuality == EKestruneRayTracingQuality::Epic) RayTracingQuality = EKestruneRayTracingQuality::High;
  Scalability::SetQualityLevels(ScalabilityQuality, false);
  if (UDLSSLibrary::IsDLSSSupported() && UpscalingMode != EKestruneUpscalingMode::DLSS) {
    UpscalingMode = EKestruneUpscalingMode::DLSS;
    ApplyUpscalingConsoleVariables();
  }
  // A caller that passes false has to save later, or the benchmark's result is lost when the game
  // closes.
  if (SaveImmediately) SaveSettings();
}

void UKestruneSettingsLocal::FillScalabilitySnapshotFromDeviceProfile(FKestruneScalabilitySnapshot& Snapshot,
                                                                      const FString& Suffix) const {
  Snapshot.Reset();
  UDeviceProfileManager* Manager = UDeviceProfileManager::Get();
  // Without a manager the snapshot stays in its reset state with no overrides, and
  // GetHighestAllowedQualityLevel falls back to 3.
  if (!Manager) return;
  float Resolution = 0.0f;
  if (Manager->GetScalabilityCVar("sg.ResolutionQuality" + Suffix, Resolution)) {
    Snapshot.Qualities.ResolutionQuality = Resolution;
    Snapshot.bHasOverrides = true;
  }
  Scalability::FQualityLevels& Q = Snapshot.Qualities;
  // Each pointer aims into the caller's snapshot, so reading a variable fills the level directly.
  // Landscape has no entry, in line with HighestGroupLevel, which leaves it out as well.
  const std::pair<const char*, int32*> Groups[] = {
      {"sg.ViewDistanceQuality", &Q.ViewDistanceQuality}, {"sg.AntiAliasingQuality", &Q.AntiAliasingQuality},
      {"sg.ShadowQuality", &Q.ShadowQuality},             {"sg.GlobalIlluminationQuality", &Q.GlobalIlluminationQuality},
      {"sg.ReflectionQuality", &Q.ReflectionQuality},     {"sg.PostProcessQuality", &Q.PostProcessQuality},
      {"sg.TextureQuality", &Q.TextureQuality},           {"sg.EffectsQuality", &Q.EffectsQuality},
      {"sg.FoliageQuality", &Q.FoliageQuality},           {"sg.ShadingQuality", &Q.ShadingQuality}};
  for (const auto& [Name, Level] : Groups) {
    if (Manager->GetScalabilityCVar(FString(Name) + Suffix, *Level)) Snapshot.bHasOverrides = true;
  }
}

// ---- Statistics shown ----------------------------------------------------------------------------------

EKestruneStatDisplayMode UKestruneSettingsLocal::GetPerfStatDisplayState(EKestruneDisplayablePerformanceStat Stat) const {
  const auto It = DisplayStatList.find(Stat);
  // A statistic without an entry is hidden, which is why SetPerfStatDisplayState removes the entry
  // instead of storing Hidden; the saved map then lists visible ones only.
  return It != DisplayStatList.end() ? It->second : EKestruneStatDisplayMode::Hidden;
}

void UKestruneSettingsLocal::SetPerfStatDisplayState(EKestruneDisplayablePerformanceStat Stat,
                                                     EKestruneStatDisplayMode DisplayMode) {
  if (DisplayMode == EKestruneStatDisplayMode::Hidden) {
    DisplayStatList.erase(Stat);
  } else {
    DisplayStatList[Stat] = DisplayMode;
  }
  PerfStatSettingsChanged.Broadcast();
}
