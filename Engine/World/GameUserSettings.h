#pragma once
// UGameUserSettings: the machine's game settings (window, frame-rate limit, vertical sync,
// scalability, benchmark results), saved in the "GameUserSettings" config under the class's
// section; the scalability levels go to its "ScalabilityGroups" section as "sg." keys. The engine
// makes one object of the class that "[/Script/Engine.Engine] GameUserSettingsClassName" of the
// "Engine" config names (a subclass of this one) when it initialises, and drops it when it exits.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/Object.h"
#include "World/Scalability.h"

enum class EWindowMode : uint8 { Fullscreen = 0, WindowedFullscreen = 1, Windowed = 2 };
QD_DECLARE_ENUM(EWindowMode)

class UGameUserSettings : public UObject {
  QD_CLASS(UGameUserSettings, UObject)

  UGameUserSettings();

  // The engine's settings object; null without an engine.
  static UGameUserSettings* GetGameUserSettings();
  // Made (and loaded) by the engine's Init, dropped by its PreExit.
  static void CreateGameUserSettings();
  static void DestroyGameUserSettings();

  virtual void SetToDefaults();
  // Reads the file; a value that does not parse, lies outside its enumeration or is not finite
  // takes its default with a warning naming the key.
  virtual void LoadSettings(bool bForceReload = false);
  virtual void SaveSettings();
  void ApplySettings(bool bCheckForCommandLineOverrides);
  virtual void ApplyNonResolutionSettings();
  void ApplyResolutionSettings(bool bCheckForCommandLineOverrides);
  virtual void ResetToCurrentSettings();
  virtual void ConfirmVideoMode();
  void ValidateSettings();
  bool IsDirty() const;

  void SetScreenResolution(FIntPoint Resolution);
  FIntPoint GetScreenResolution() const { return FIntPoint(ResolutionSizeX, ResolutionSizeY); }
  FIntPoint GetDesktopResolution() const;
  void SetFullscreenMode(EWindowMode InFullscreenMode);
  EWindowMode GetFullscreenMode() const { return FullscreenMode; }
  EWindowMode GetLastConfirmedFullscreenMode() const { return LastConfirmedFullscreenMode; }
  void SetVSyncEnabled(bool bEnable) { bUseVSync = bEnable; }
  bool IsVSyncEnabled() const { return bUseVSync; }

  void SetFrameRateLimit(float NewLimit) { FrameRateLimit = NewLimit; }
  float GetFrameRateLimit() const { return FrameRateLimit; }
  // The limit the engine enforces (0: none); the engine's frame limiting reads this hook.
  virtual float GetEffectiveFrameRateLimit();

  // Resolution quality in percent.
  void SetResolutionScaleValueEx(float NewScaleValue);
  float GetResolutionScaleValueEx() const { return ScalabilityQuality.ResolutionQuality; }
  float GetResolutionScaleNormalized() const;

  virtual void SetOverallScalabilityLevel(int32 Value);
  // -1 when the groups form no single level.
  virtual int32 GetOverallScalabilityLevel() const;
  void SetGlobalIlluminationQuality(int32 Value);
  int32 GetGlobalIlluminationQuality() const { return ScalabilityQuality.GlobalIlluminationQuality; }
  const Scalability::FQualityLevels& GetQualityLevels() const { return ScalabilityQuality; }
  // One scalability group each, 0 (low) to 4 (cinematic); values outside are clamped.
  void SetViewDistanceQuality(int32 Value);
  int32 GetViewDistanceQuality() const { return ScalabilityQuality.ViewDistanceQuality; }
  void SetAntiAliasingQuality(int32 Value);
  int32 GetAntiAliasingQuality() const { return ScalabilityQuality.AntiAliasingQuality; }
  void SetShadowQuality(int32 Value);
  int32 GetShadowQuality() const { return ScalabilityQuality.ShadowQuality; }
  void SetReflectionQuality(int32 Value);
  int32 GetReflectionQuality() const { return ScalabilityQuality.ReflectionQuality; }
  void SetPostProcessingQuality(int32 Value);
  int32 GetPostProcessingQuality() const { return ScalabilityQuality.PostProcessQuality; }
  void SetTextureQuality(int32 Value);
  int32 GetTextureQuality() const { return ScalabilityQuality.TextureQuality; }
  void SetVisualEffectQuality(int32 Value);
  int32 GetVisualEffectQuality() const { return ScalabilityQuality.EffectsQuality; }

  void RunHardwareBenchmark(int32 WorkScale = 10, float CPUMultiplier = 1.0f, float GPUMultiplier = 1.0f);
  void ApplyHardwareBenchmarkResults();
  float GetLastCPUBenchmarkResult() const { return LastCPUBenchmarkResult; }
  float GetLastGPUBenchmarkResult() const { return LastGPUBenchmarkResult; }

  // The settings version this build writes; a file of another version is replaced by defaults.
  static constexpr uint32 CurrentVersion = 5;

 protected:
  Scalability::FQualityLevels ScalabilityQuality;

  bool bUseVSync = false;
  uint32 ResolutionSizeX = 0;
  uint32 ResolutionSizeY = 0;
  uint32 LastUserConfirmedResolutionSizeX = 0;
  uint32 LastUserConfirmedResolutionSizeY = 0;
  EWindowMode FullscreenMode = EWindowMode::WindowedFullscreen;
  EWindowMode LastConfirmedFullscreenMode = EWindowMode::WindowedFullscreen;
  EWindowMode PreferredFullscreenMode = EWindowMode::WindowedFullscreen;
  uint32 Version = 0;
  float FrameRateLimit = 0.0f;
  float LastCPUBenchmarkResult = -1.0f;
  float LastGPUBenchmarkResult = -1.0f;
  TArray<float> LastCPUBenchmarkSteps;
  TArray<float> LastGPUBenchmarkSteps;

 private:
  void ValidateLoadedValues();
  void LoadScalabilityGroups();
  void SaveScalabilityGroups();
};
