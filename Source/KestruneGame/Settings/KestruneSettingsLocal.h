/*
 * Gathers this machine's options in one object, with most simple reads answered inline and the
 * work of applying them left to functions defined outside the header. A choice may exist twice,
 * once as edited and once as in force, so callers have to pick the getter that matches their
 * question. The upscaling, ray tracing and device-profile functions carry stored choices onward,
 * and the multicast events let other systems follow without being known here. Scalability values
 * read from a device profile travel in a snapshot type of their own, apart from the user's
 * choices.
 */
#pragma once
// UKestruneSettingsLocal: what belongs to this computer rather than to a player: audio volumes
// and output, display and frame-rate limits, upscaling, ray tracing, device-profile quality, the
// controller platform and the performance statistics shown. The engine makes it as its game-user
// settings object ("GameUserSettings"). The settings screen edits the desired values; they
// become the saved ones when the settings are applied.

#include "Core/CoreMinimal.h"
#include "KestruneGame/Settings/KestrunePerformanceSettings.h"
#include "Object/Delegates.h"
#include "World/GameUserSettings.h"

// These types appear below only behind pointers, so forward declarations are enough; code that
// dereferences them has to include their headers itself.
class UCommonInputSubsystem;
class USoundControlBus;
class USoundControlBusMix;

// The explicit numbers tie a value kept as a number to its mode. A new mode needs an unused
// number, because renumbering would turn a stored 2 from TSR into something else.
enum class EKestruneUpscalingMode : uint8 { FXAA = 0, TAA = 1, TSR = 2, DLSS = 3 };
QD_DECLARE_ENUM(EKestruneUpscalingMode)
enum class EKestruneUpscalingQuality : uint8 { UltraQuality = 0, Quality = 1, Balanced = 2, Performance = 3 };
QD_DECLARE_ENUM(EKestruneUpscalingQuality)
enum class EKestruneRayTracingQuality : uint8 { Low = 0, Medium = 1, High = 2, Epic = 3 };
// Quality rises with the number here, while the upscaling enum above runs the other way, from
// UltraQuality at 0 to Performance at 3. An index cannot be passed from one to the other without
// reversing it.
QD_DECLARE_ENUM(EKestruneRayTracingQuality)

// What is applied, for the settings screen.
struct FQD_RenderingSettingsSummary {
  // The fields are finished display text. Logic should use the enum getters of the settings class
  // instead of comparing these strings, which may be localized.
  QD_STRUCT(FQD_RenderingSettingsSummary)

  FText HardwareRayTracing;
  FText AAUpscaling;
  FText QualityPreset;
  FText GlobalRayTracingQuality;
};

// The device profile's own scalability values (-1: the profile does not set the group).
struct FKestruneScalabilitySnapshot {
  Scalability::FQualityLevels Qualities;
  bool bHasOverrides = false;

  // Construction goes through Reset, so a new snapshot and a reused one begin in the same state.
  FKestruneScalabilitySnapshot() { Reset(); }
  void Reset();
};

// The parameterless events carry no values, so a listener reads the settings object again when one
// fires.
DECLARE_MULTICAST_DELEGATE(FOnKestruneSettingsApplied);
DECLARE_MULTICAST_DELEGATE(FOnPerfStatSettingsChanged);
DECLARE_MULTICAST_DELEGATE(FOnGammaCalibrationRequested);
// The id arrives by reference and is only certain to live for the call; a listener that needs it
// later must copy it.
DECLARE_MULTICAST_DELEGATE_OneParam(FOnAudioOutputDeviceChanged, const FString& /*DeviceId*/);

class UKestruneSettingsLocal : public UGameUserSettings {
  QD_CLASS(UKestruneSettingsLocal, UGameUserSettings)

  UKestruneSettingsLocal();
  ~UKestruneSettingsLocal() override;

  static UKestruneSettingsLocal* Get();

  // ---- Engine overrides ----------------------------------------------------------------------
  void BeginDestroy() override;
  void SetToDefaults() override;
  void LoadSettings(bool bForceReload = false) override;
  void ResetToCurrentSettings() override;
  void ApplyNonResolutionSettings() override;
  // Only forwards to the base, so confirming a video mode adds no step of this class.
  void ConfirmVideoMode() override { Super::ConfirmVideoMode(); }
  void SetOverallScalabilityLevel(int32 Value) override;
  int32 GetOverallScalabilityLevel() const override;
  float GetEffectiveFrameRateLimit() override;

  // ---- Controller platform --------------------------------------------------------------------
  FName GetControllerPlatform() const { return ControllerPlatform; }
  // Also told to the owning player's common input as its gamepad type.
  void SetControllerPlatform(FName InControllerPlatform);

  // ---- Audio ------------------------------------------------------------------------------------
  float GetOverallVolume() const { return OverallVolume; }
  void SetOverallVolume(float InVolume);
  float GetMusicVolume() const { return MusicVolume; }
  void SetMusicVolume(float InVolume);
  float GetAmbientVolume() const { return AmbientVolume; }
  void SetAmbientVolume(float InVolume);
  float GetSoundFXVolume() const { return SoundFXVolume; }
  void SetSoundFXVolume(float InVolume);
  void ReloadVolumes();
  FString GetAudioOutputDeviceId() const { return AudioOutputDeviceId; }
  void SetAudioOutputDeviceId(const FString& InAudioOutputDeviceId);
  bool IsHDRAudioModeEnabled() const { return UseHDRAudioMode; }
  void SetHDRAudioModeEnabled(bool bEnabled);
  bool IsHeadphoneModeEnabled() const { return UseHeadphoneMode; }
  void SetHeadphoneModeEnabled(bool bEnabled);
  bool CanModifyHeadphoneModeEnabled() const;

  void LoadUserControlBusMix();
  void ActivateUserControlBusMix();
  void SetVolumeForControlBus();
  // Returns a map by value: a snapshot that later volume changes do not alter.
  TMap<FName, float> CollectVolumesByBusName() const;

  // ---- Display and frame rate ------------------------------------------------------------------
  void SetWindowMode(EWindowMode InWindowMode);
  float GetDisplayGamma() const { return DisplayGamma; }
  void SetDisplayGamma(float InGamma);
  void SetResolutionScaleNormalized_Fixed(float NewScaleNormalized);
  // Reads the limit held by the base class. No second copy is kept in this class, so the two
  // cannot drift apart.
  float GetFrameRateLimit_Always() const { return GetFrameRateLimit(); }
  void SetFrameRateLimit_Always(float NewLimitFPS);
  bool GetUseCustomFrameRateLimit() const { return bUseCustomFrameRateLimit; }
  void SetUseCustomFrameRateLimit(bool bInUseCustomFrameRateLimit);
  // Can differ from GetUserChosenDeviceProfileSuffix, since the desired and the chosen suffix are
  // separate fields.
  FString GetDesiredDeviceProfileQualitySuffix() const { return DesiredUserChosenDeviceProfileSuffix; }
  void SetDesiredDeviceProfileQualitySuffix(const FString& InDesiredSuffix);
  FString GetUserChosenDeviceProfileSuffix() const { return UserChosenDeviceProfileSuffix; }

  void EnforceWindowedFullscreen();
  void UpdateGameModeDeviceProfileAndFps();

  // ---- Upscaling, frame generation, ray tracing -------------------------------------------------
  EKestruneUpscalingMode GetUpscalingMode() const { return UpscalingMode; }
  void SetUpscalingMode(EKestruneUpscalingMode InMode);
  EKestruneUpscalingQuality GetUpscalingQuality() const { return UpscalingQuality; }
  void SetUpscalingQuality(EKestruneUpscalingQuality InQuality);
  bool IsDLSSFrameGenerationEnabled() const { return bDLSSFrameGenerationEnabled; }
  // Stores the flag and nothing more; no renderer state changes in this call. SetRayTracingEnabled
  // works the same way.
  void SetDLSSFrameGenerationEnabled(bool bEnabled) { bDLSSFrameGenerationEnabled = bEnabled; }
  bool IsRayTracingEnabled() const { return bRayTracingEnabled; }
  void SetRayTracingEnabled(bool bEnabled) { bRayTracingEnabled = bEnabled; }
  EKestruneRayTracingQuality GetRayTracingQuality() const { return RayTracingQuality; }
  void SetRayTracingQuality(EKestruneRayTracingQuality InQuality);
  FQD_RenderingSettingsSummary GetAppliedRenderingSettingsSummary() const;
  bool HasAutoSelectedInitialUpscaler() const { return bHasAutoSelectedInitialUpscaler; }

  // Static, so a screen can ask about a mode and quality pair without a settings object and
  // without making that pair current.
  static float GetUpscalingScreenPercentage(EKestruneUpscalingMode Mode, EKestruneUpscalingQuality Quality);
  void ApplyUpscalingConsoleVariables();
  void ApplyFrameGenerationMode();
  void ApplyRayTracingQualityConsoleVariables();
  void AutoSelectInitialUpscaler();

  // ---- Scalability and benchmark -----------------------------------------------------------------
  void RunAutoBenchmark(bool SaveImmediately);
  bool CanRunAutoBenchmark() const;
  bool ShouldRunAutoBenchmarkAtStartup() const;
  int32 GetHighestAllowedQualityLevel() const;
  // The smallest quality of "KS.DeviceProfile.Mobile.OverallQualityLimits"; -1 without pairs.
  int32 GetLowestFrameRateLimitedQuality() const;
  // The result goes to Snapshot, and the method is const, so a caller can examine another suffix
  // in a temporary without disturbing DeviceScalabilitySnapshot.
  void FillScalabilitySnapshotFromDeviceProfile(FKestruneScalabilitySnapshot& Snapshot, const FString& Suffix) const;
  void ClampQualityLevelsForBenchmark(int32 UpperLevel);
  // Hands out a reference to the member: it follows later refills and must not outlive the
  // settings object. Copy it to compare before and after.
  const FKestruneScalabilitySnapshot& GetDeviceScalabilitySnapshot() const { return DeviceScalabilitySnapshot; }

  // ---- Statistics shown ---------------------------------------------------------------------------
  EKestruneStatDisplayMode GetPerfStatDisplayState(EKestruneDisplayablePerformanceStat Stat) const;
  void SetPerfStatDisplayState(EKestruneDisplayablePerformanceStat Stat, EKestruneStatDisplayMode DisplayMode);

  // ---- Events and public values -----------------------------------------------------------------
  FOnGammaCalibrationRequested OnGammaCalibrationRequested;
  bool bHasCompletedGammaCalibration = false;
  FOnKestruneSettingsApplied OnSettingsApplied;
  // Independent of UseHeadphoneMode, which IsHeadphoneModeEnabled returns: with this true and the
  // other still false, the getter answers false.
  bool DesiredHeadphoneMode = false;
  // Public, so a direct write changes what IsHDRAudioModeEnabled returns without running
  // SetHDRAudioModeEnabled.
  bool UseHDRAudioMode = false;
  // Raised at the end of LoadSettings and of ApplyNonResolutionSettings.
  FOnPerfStatSettingsChanged PerfStatSettingsChanged;
  FOnAudioOutputDeviceChanged AudioOutputDeviceChanged;

 private:
  UCommonInputSubsystem* FindOwningCommonInput() const;
  void ApplyLocalDefaults();
  void OnAppActivationStateChanged(bool bIsActive);

  // Holds at most one mode per statistic. A statistic may have no entry, so a lookup has to allow
  // for that.
  TMap<EKestruneDisplayablePerformanceStat, EKestruneStatDisplayMode> DisplayStatList;
  float DisplayGamma = 2.2f;
  bool bUseCustomFrameRateLimit = false;
  EKestruneUpscalingMode UpscalingMode = EKestruneUpscalingMode::TSR;
  // TSR is also the default mode, so the mode alone cannot tell an untouched setup from a player
  // who picked TSR; this flag records the difference.
  bool bHasAutoSelectedInitialUpscaler = false;
  EKestruneUpscalingQuality UpscalingQuality = EKestruneUpscalingQuality::Quality;
  bool bDLSSFrameGenerationEnabled = false;
  // Caps in frames per second, beside the limit kept by the base class. At these defaults a frame
  // has about 16.7 ms (1000 / 60), 6.9 ms (1000 / 144) and 33.3 ms (1000 / 30).
  float FrameRateLimit_OnBattery = 60.0f;
  float FrameRateLimit_InMenu = 144.0f;
  float FrameRateLimit_WhenBackgrounded = 30.0f;
  bool bRayTracingEnabled = true;
  EKestruneRayTracingQuality RayTracingQuality = EKestruneRayTracingQuality::Medium;
  FString DesiredUserChosenDeviceProfileSuffix;
  FString CurrentAppliedDeviceProfileOverrideSuffix;
  FString UserChosenDeviceProfileSuffix;
  bool UseHeadphoneMode = false;
  FString AudioOutputDeviceId;
  float OverallVolume = 1.0f;
  float MusicVolume = 1.0f;
  float AmbientVolume = 1.0f;
  float SoundFXVolume = 1.0f;
  // Keyed by FName like the result of CollectVolumesByBusName, so volumes and buses can be matched
  // by name.
  TMap<FName, TObjectPtr<USoundControlBus>> ControlBusMap;
  TObjectPtr<USoundControlBusMix> ControlBusMix;
  bool SoundControlBusMixLoaded = false;
  float SafeZoneScale = -1.0f;
  FName ControllerPlatform;
  FName ControllerPreset = FName("Default");
  FName InputConfigName = FName("Default");

  FKestruneScalabilitySnapshot DeviceScalabilitySnapshot;
  // 0 is also the number of Low, so this value alone cannot show whether a quality has been
  // applied; the flag below settles that.
  uint8 AppliedRayTracingQuality = 0;
  bool bRayTracingQualityApplied = false;
  // A handle identifies one registration, so that exactly this binding can be removed later
  // without touching those of other listeners.
  FDelegateHandle ApplicationActivationHandle;
  FDelegateHandle EngineLoopInitHandle;
};
