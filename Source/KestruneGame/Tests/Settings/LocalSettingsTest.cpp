// The machine's settings: defaults and loading (hostile files included), the apply order, frame
// limits, the device profile, upscaling, ray tracing and scalability.

#include <gtest/gtest.h>

#include <fstream>

#include "Core/Config.h"
#include "Core/Console.h"
#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "KestruneGame/Core/KestruneGameModule.h"
#include "KestruneGame/Input/KestruneLocalPlayer.h"
#include "KestruneGame/Settings/KestruneSettingsLocal.h"
#include "KestruneGame/UI/QD_ActionUserWidget.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "UI/CommonInput.h"
#include "UI/Image.h"
#include "World/GameInstance.h"
#include "World/DeviceProfiles.h"
#include "World/PlatformDevice.h"

namespace {

// Drives the machine's settings object through its setters and apply calls, then reads the outcome
// from the console variables, the device's engine values, the log or a freshly loaded object. The
// fixture imitates process boundaries: changes live in the object and the config cache until
// saved, and a restart drops the cache and builds a new object from the file. Device traits such
// as refresh rate, battery and vendor are set by the test, mostly before the call that reacts to
// them. Platform defaults, the device and log verbosity are shared across tests, so TearDown
// restores them.
class LocalSettingsTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    // Comes before the base set-up so that the engine starts on a device free of an earlier test's
    // changes. TearDown resets it once more after the base has finished.
    QD::Device::Reset();
    FEngineTestFixture::SetUp();
    Platform = GetMutableDefault<UKestrunePlatformSpecificRenderingSettings>();
    // Filled by position: suffix, options, pacing, benchmark flag. Keep this in step with the
    // struct's order.
    SavedPlatform = {Platform->DefaultDeviceProfileSuffix, Platform->UserFacingDeviceProfileOptions,
                     Platform->FramePacingMode, Platform->bSupportsAutomaticVideoQualityBenchmark};
  }
  void TearDown() override {
    Platform->DefaultDeviceProfileSuffix = SavedPlatform.Suffix;
    Platform->UserFacingDeviceProfileOptions = SavedPlatform.Options;
    Platform->FramePacingMode = SavedPlatform.Pacing;
    Platform->bSupportsAutomaticVideoQualityBenchmark = SavedPlatform.bBenchmark;
    LogTemp.ResetVerbosity();
    FEngineTestFixture::TearDown();
    QD::Device::Reset();
  }

  UKestruneSettingsLocal& Settings() {
    UKestruneSettingsLocal* S = UKestruneSettingsLocal::Get();
    EXPECT_NE(S, nullptr);
    return *S;
  }
  // What the next process reads: unwritten changes forgotten, a new settings object loaded.
  UKestruneSettingsLocal& Restart() {
    // The cache is emptied before the new object is created, otherwise the load could find unsaved
    // values in memory and a missing save would go unnoticed. References taken before this call
    // still mean the old object, so callers go on with the returned one.
    GConfig->Reset();
    UGameUserSettings::CreateGameUserSettings();
    return Settings();
  }
  // A machine that never ran the game (the engine's start-up has saved a file already).
  UKestruneSettingsLocal& StartFresh() {
    GConfig->Reset();
    // With both the cache and the file gone, the new object has nothing to load and takes its
    // defaults. Platform defaults that should count must therefore be set before this call.
    IFileManager::Get().Delete(FConfigCacheIni::GetSavedFilename(GGameUserSettingsIni));
    return Restart();
  }
  // Replaces the whole file, and has no effect on the settings until Restart reads it. The
  // directory is made first because a stream doesn't create one, and the temporary stream closes
  // at the end of its statement, so the text is on disk on return.
  void WriteSettingsFile(const char* Text) {
    const FString Path = FConfigCacheIni::GetSavedFilename(GGameUserSettingsIni);
    IFileManager::Get().MakeDirectory(FPaths::GetPath(Path), true);
    std::ofstream(Path) << Text;
  }
  // Gives null for a name that isn't registered, which one test uses to show that the DLSS
  // variable doesn't exist.
  static IConsoleVariable* Var(const char* Name) { return IConsoleManager::Get().FindConsoleVariable(Name); }
  // Changes a copy of the current device and sets it back whole, so traits from earlier calls
  // remain: a refresh rate of 144 survives a later change of the battery state.
  void SetDevice(auto&& Change) {
    FDeviceDescription Device = QD::Device::Get();
    Change(Device);
    QD::Device::Set(Device);
  }

  UKestrunePlatformSpecificRenderingSettings* Platform = nullptr;
  struct {
    FString Suffix;
    TArray<FKestruneQualityDeviceProfileVariant> Options;
    EKestruneFramePacingMode Pacing;
    bool bBenchmark;
  } SavedPlatform;
};

TEST_F(LocalSettingsTest, AFreshFileGivesTheDefaultsAndTheLocalPlayerFindsThem) {
  UKestruneSettingsLocal& S = Settings();
  EXPECT_EQ(S.GetUpscalingMode(), EKestruneUpscalingMode::TSR);
  EXPECT_EQ(S.GetUpscalingQuality(), EKestruneUpscalingQuality::Quality);
  EXPECT_EQ(S.GetRayTracingQuality(), EKestruneRayTracingQuality::Medium);
  EXPECT_TRUE(S.IsRayTracingEnabled());
  for (float Volume : {S.GetOverallVolume(), S.GetMusicVolume(), S.GetAmbientVolume(), S.GetSoundFXVolume()}) {
    EXPECT_EQ(Volume, 1.0f);
  }
  EXPECT_EQ(S.GetFullscreenMode(), EWindowMode::WindowedFullscreen);
  EXPECT_FLOAT_EQ(S.GetDisplayGamma(), 2.2f);

  auto* Player = NewObject<UKestruneLocalPlayer>(GetTransientPackage());
  EXPECT_EQ(Player->GetLocalSettings(), &S);

  // Global illumination never drops to 0 through defaults or a load.
  S.SetGlobalIlluminationQuality(0);
  S.SetToDefaults();
  EXPECT_GE(S.GetGlobalIlluminationQuality(), 1);
  S.SetGlobalIlluminationQuality(0);
  S.SaveSettings();
  EXPECT_EQ(Restart().GetGlobalIlluminationQuality(), 1);
}

TEST_F(LocalSettingsTest, TheControllerPlatformBecomesTheFirstPlayersGamepadType) {
  UKestruneSettingsLocal& S = Settings();
  S.SetControllerPlatform("XSX");  // no player yet: only stored
  FString Error;
  ULocalPlayer* Player = GameInstance->CreateLocalPlayer(0, Error);
  ASSERT_NE(Player, nullptr) << *Error;
  UCommonInputSubsystem* CommonInput = UCommonInputSubsystem::Get(Player);
  ASSERT_NE(CommonInput, nullptr);
  EXPECT_EQ(CommonInput->GetCurrentGamepadName(), FName("Generic"));
  // Creating the player didn't hand over the stored platform, as the Generic name above shows, so
  // the apply does it. Once a player exists, the setter reaches it directly, as the PS5 step
  // shows.
  S.ApplyNonResolutionSettings();
  EXPECT_EQ(CommonInput->GetCurrentGamepadName(), FName("XSX"));
  S.SetControllerPlatform("PS5");
  EXPECT_EQ(CommonInput->GetCurrentGamepadName(), FName("PS5"));

  // A gamepad prompt on screen takes the chosen platform's icon at once.
  FCommonInputSettings& Common = GetCommonInputSettings();
  // These settings are shared by the whole process, so the table is copied here and put back at
  // the end.
  const TArray<FCommonInputSettings::FKeyBrush> SavedData = Common.ControllerData;
  auto BrushFor = [](FName Gamepad, const char* Resource) {
    FCommonInputSettings::FKeyBrush Entry;
    Entry.GamepadName = Gamepad;
    Entry.Key = FKey("Gamepad_FaceButton_Bottom");
    Entry.Brush.ResourceName = FName(Resource);
    return Entry;
  };
  // The three entries share one key and differ in gamepad name, so the icon alone tells which
  // platform the prompt used.
  Common.ControllerData = {BrushFor("Generic", "Generic_A"), BrushFor("XSX", "XSX_A"), BrushFor("PS5", "PS5_Cross")};
  CommonInput->SetCurrentInputType(ECommonInputType::Gamepad);
  auto* Prompt = CreateWidget<UQD_ActionUserWidget>(Player);
  ASSERT_NE(Prompt, nullptr);
  Prompt->AddToViewport();
  Prompt->SetKey(FKey("Gamepad_FaceButton_Bottom"));
  EXPECT_EQ(Prompt->InputIcon->GetBrush().ResourceName, FName("PS5_Cross"));
  S.SetControllerPlatform("XSX");
  EXPECT_EQ(Prompt->InputIcon->GetBrush().ResourceName, FName("XSX_A")) << "the prompt follows without a refresh of its own";
  // An empty name means no choice. After the apply the prompt must go back to the generic icon
  // instead of keeping the last platform's.
  S.SetControllerPlatform(FName());
  S.ApplyNonResolutionSettings();
  EXPECT_EQ(Prompt->InputIcon->GetBrush().ResourceName, FName("Generic_A")) << "no platform chosen: the generic icons";
  Prompt->RemoveFromParent();
  Common.ControllerData = SavedData;
}

TEST_F(LocalSettingsTest, WhatOneProcessSavesTheNextReads) {
  UKestruneSettingsLocal& S = Settings();
  // Each value differs from its default (TSR, Medium, 1.0, 2.2), so a key that was not saved or
  // not read would show up as the default after the restart.
  S.SetUpscalingMode(EKestruneUpscalingMode::TAA);
  S.SetRayTracingQuality(EKestruneRayTracingQuality::Epic);
  S.SetMusicVolume(0.25f);
  S.SetDisplayGamma(1.8f);
  S.SetPerfStatDisplayState(EKestruneDisplayablePerformanceStat::Ping, EKestruneStatDisplayMode::TextAndGraph);
  S.SaveSettings();
  UKestruneSettingsLocal& Next = Restart();
  EXPECT_EQ(Next.GetUpscalingMode(), EKestruneUpscalingMode::TAA);
  EXPECT_EQ(Next.GetRayTracingQuality(), EKestruneRayTracingQuality::Epic);
  EXPECT_EQ(Next.GetMusicVolume(), 0.25f);
  EXPECT_FLOAT_EQ(Next.GetDisplayGamma(), 1.8f);
  EXPECT_EQ(Next.GetPerfStatDisplayState(EKestruneDisplayablePerformanceStat::Ping),
            EKestruneStatDisplayMode::TextAndGraph);
}

TEST_F(LocalSettingsTest, AHostileFileFallsBackToDefaultsKeyByKey) {
  // Valid and invalid keys share sections on purpose: one bad line must not cost its neighbours.
  // MusicVolume=0.5 survives beside an unknown enum name, an enum number out of range and a nan,
  // and sg.TextureQuality=1 survives beside a 99 that ends as 3. An infinite frame rate becomes 0,
  // and fullscreen becomes windowed fullscreen.
  WriteSettingsFile(
      "[/Script/Engine.GameUserSettings]\n"
      "Version=5\nFullscreenMode=Fullscreen\nFrameRateLimit=inf\nResolutionSizeX=999999999\n"
      "[/Script/KestruneGame.KestruneSettingsLocal]\n"
      "UpscalingMode=Bogus\nRayTracingQuality=7\nDisplayGamma=nan\nMusicVolume=0.5\n"
      "[ScalabilityGroups]\nsg.ShadowQuality=99\nsg.TextureQuality=1\n");
  Log.Clear();
  UKestruneSettingsLocal& S = Restart();
  EXPECT_EQ(S.GetFullscreenMode(), EWindowMode::WindowedFullscreen);
  EXPECT_EQ(S.GetUpscalingMode(), EKestruneUpscalingMode::TSR);
  EXPECT_EQ(S.GetRayTracingQuality(), EKestruneRayTracingQuality::Medium);
  EXPECT_FLOAT_EQ(S.GetDisplayGamma(), 2.2f);
  EXPECT_EQ(S.GetFrameRateLimit(), 0.0f);
  // Just an upper bound is checked, as the resolution that replaces the absurd width depends on
  // the screen.
  EXPECT_LE(S.GetScreenResolution().X, 16384);
  EXPECT_EQ(S.GetMusicVolume(), 0.5f);
  EXPECT_EQ(S.GetQualityLevels().ShadowQuality, 3);
  EXPECT_EQ(S.GetQualityLevels().TextureQuality, 1);
  for (const char* Key : {"'UpscalingMode'", "'RayTracingQuality'", "'DisplayGamma'", "'FrameRateLimit'",
                          "'sg.ShadowQuality'"}) {
    EXPECT_TRUE(Log.ContainsSubstring(Key)) << Key;
  }
}

TEST_F(LocalSettingsTest, TheEffectiveFrameRateLimitFollowsPowerFocusAndTheDisplay) {
  UKestruneSettingsLocal& S = Settings();
  SetDevice([](FDeviceDescription& D) { D.CurrentRefreshRate = 144; });
  // In each row the smallest limit that applies wins: 144 from the display, 60 on battery, 30 in
  // the background, or the custom figure. A custom 200 on battery gives 60 and a custom 90 on
  // mains gives 90. A custom 0 means no limit, so it stays 0 and doesn't fall back to 144.
  const struct {
    bool bCustom;
    float Custom;
    bool bBattery;
    bool bForeground;
    float Expected;
  } Cases[] = {
      {false, 0, false, true, 144}, {false, 0, true, true, 60},   {false, 0, false, false, 30},
      {true, 0, false, true, 0},    {true, 200, true, true, 60},  {true, 90, false, true, 90},
  };
  for (const auto& Case : Cases) {
    SetDevice([&](FDeviceDescription& D) {
      D.bRunningOnBattery = Case.bBattery;
      D.bForeground = Case.bForeground;
    });
    S.SetUseCustomFrameRateLimit(Case.bCustom);
    S.SetFrameRateLimit_Always(Case.Custom);
    EXPECT_EQ(S.GetEffectiveFrameRateLimit(), Case.Expected) << Case.bCustom << Case.Custom << Case.bBattery;
    // No apply call has been made, so the setters themselves must hand the limit on to the engine.
    EXPECT_EQ(QD::Device::EngineValues().MaxFPS, Case.Expected);
  }
  // Losing the foreground re-applies the limit at once.
  SetDevice([](FDeviceDescription& D) { D.bRunningOnBattery = false; });
  S.SetUseCustomFrameRateLimit(false);
  // The last row left a custom limit of 90, which was switched off just above, so the limit is 144
  // until the focus goes. Nothing is called on the settings afterwards; they have to react to the
  // change of focus.
  QD::Device::SetForeground(false);
  EXPECT_EQ(QD::Device::EngineValues().MaxFPS, 30.0f);

  // The window is still in the background, yet the result is 0 and not 30: with console pacing the
  // desktop limits don't count.
  Platform->FramePacingMode = EKestruneFramePacingMode::ConsoleStyle;
  EXPECT_EQ(S.GetEffectiveFrameRateLimit(), 0.0f);
}

TEST_F(LocalSettingsTest, ResolutionScaleWindowModeAndFrameTimeBudget) {
  UKestruneSettingsLocal& S = Settings();
  // Percentages are rounded up to whole numbers, so 33.3 becomes 34. 0.32 and 0.34 are whole
  // already and must not gain a percent from float error, which is what a careless rounding up
  // could do.
  for (const auto& [Normalized, Percent] : {std::pair{0.333f, 34.0f}, {0.32f, 32.0f}, {0.34f, 34.0f}}) {
    S.SetResolutionScaleNormalized_Fixed(Normalized);
    EXPECT_NEAR(S.GetResolutionScaleValueEx(), Percent, 1e-4) << Normalized;
  }
  // Exclusive fullscreen is turned into windowed fullscreen, while windowed passes through
  // unchanged.
  S.SetWindowMode(EWindowMode::Fullscreen);
  EXPECT_EQ(S.GetFullscreenMode(), EWindowMode::WindowedFullscreen);
  S.SetWindowMode(EWindowMode::Windowed);
  EXPECT_EQ(S.GetFullscreenMode(), EWindowMode::Windowed);

  SetDevice([](FDeviceDescription& D) { D.CurrentRefreshRate = 144; });
  S.ApplyNonResolutionSettings();
  // The budget is 1000 ms divided by the frame rate, but for no more than 60 frames: a 144 Hz
  // display still gets 1000 / 60 = 16.6667. A limit below 60 does count, so 45 gives 1000 / 45 =
  // 22.2222.
  EXPECT_EQ(Var("r.DynamicRes.FrameTimeBudget")->GetString(), "16.6667");
  S.SetUseCustomFrameRateLimit(true);
  S.SetFrameRateLimit_Always(45.0f);
  S.ApplyNonResolutionSettings();
  EXPECT_EQ(Var("r.DynamicRes.FrameTimeBudget")->GetString(), "22.2222");
}

TEST_F(LocalSettingsTest, TheChosenQualityPicksADeviceProfileOnceAndStepsDownForSlowDisplays) {
  // Set before StartFresh so that the new object takes "Low" as its starting choice. The number in
  // each option is the refresh rate it needs: High asks for 120, Low for nothing.
  Platform->DefaultDeviceProfileSuffix = "Low";
  Platform->UserFacingDeviceProfileOptions = {{FText::FromString("Low"), "Low", 0},
                                              {FText::FromString("High"), "High", 120}};
  UKestruneSettingsLocal& S = StartFresh();
  // The profiles exist in the config cache alone, so they are added after StartFresh, whose reset
  // would drop them.
  GConfig->SetArray("Linux_Low DeviceProfile", "CVars", {"sg.ShadowQuality=1"}, "DeviceProfiles");
  GConfig->SetArray("Linux_High DeviceProfile", "CVars", {"sg.ShadowQuality=3"}, "DeviceProfiles");
  UDeviceProfileManager* Manager = UDeviceProfileManager::Get();
  int32 Changes = 0;
  Manager->OnActiveProfileChanged.AddLambda([&] { ++Changes; });

  S.SetDesiredDeviceProfileQualitySuffix("High");
  EXPECT_EQ(S.GetUserChosenDeviceProfileSuffix(), "Low");  // nothing until applied
  // Drops the pending choice and returns to the applied one, so a player can leave a settings
  // screen without any effect.
  S.ResetToCurrentSettings();
  EXPECT_EQ(S.GetDesiredDeviceProfileQualitySuffix(), "Low");

  S.SetDesiredDeviceProfileQualitySuffix("High");
  S.ApplyNonResolutionSettings();
  // On a 60 Hz display High, which needs 120, steps down to Low. The line holds both the choice
  // and the result, and it is matched word for word, so a change to its text has to be made here
  // as well.
  EXPECT_TRUE(Log.Contains(
      "UpdateGameModeDeviceProfileAndFps MaxRefreshRate=60, ExperienceSuffix='', UserPicked='High'->'Low', "
      "PlatformBase='Linux', AppliedActual='Linux_Low'"));
  EXPECT_EQ(Manager->GetActiveDeviceProfileName(), "Linux_Low");
  S.ApplyNonResolutionSettings();
  // Two applies but one change: picking the profile that is already active must not announce it
  // again.
  EXPECT_EQ(Changes, 1);
  int32 Shadow = 0;
  ASSERT_TRUE(Manager->GetScalabilityCVar("sg.ShadowQuality", Shadow));
  EXPECT_EQ(Shadow, 1);

  // The choice isn't set again. At 144 Hz the same apply now reaches High, so stepping down
  // earlier must not have overwritten what the player picked.
  SetDevice([](FDeviceDescription& D) { D.CurrentRefreshRate = 144; });
  S.ApplyNonResolutionSettings();
  EXPECT_EQ(Manager->GetActiveDeviceProfileName(), "Linux_High");

  // A choice without a loadable profile goes back to the default profile and makes no unnamed one.
  S.SetDesiredDeviceProfileQualitySuffix("Ultra");
  // Neither "Ultra" nor the default suffix names a profile now, so just the platform's base
  // profile is left.
  Platform->DefaultDeviceProfileSuffix = "Missing";
  S.ApplyNonResolutionSettings();
  EXPECT_EQ(Manager->GetActiveDeviceProfileName(), "Linux");
  EXPECT_EQ(Manager->FindProfile("", false), nullptr);
}

TEST_F(LocalSettingsTest, WithoutARendererOnlyTheRenderingStepsAreSkipped) {
  // The command line belongs to the process, so it is kept and put back right after the apply,
  // before the checks.
  const FString OldCommandLine = FCommandLine::Get();
  FCommandLine::Set(OldCommandLine + " -nullrhi");
  UKestruneSettingsLocal& S = Settings();
  int32 Applied = 0, PerfStats = 0;
  S.OnSettingsApplied.AddLambda([&] { ++Applied; });
  S.PerfStatSettingsChanged.AddLambda([&] { ++PerfStats; });
  Var("r.ScreenPercentage")->Set("42", ECVF_SetByCode);
  S.SetDisplayGamma(1.5f);
  // Written after the gamma setter, so whatever that call did is covered up, and 1.5 could come
  // back through the apply alone.
  QD::Device::EngineValues().DisplayGamma = 2.2f;
  S.ApplyNonResolutionSettings();
  FCommandLine::Set(OldCommandLine);
  EXPECT_EQ(Applied, 1);
  EXPECT_EQ(PerfStats, 1);
  EXPECT_FLOAT_EQ(QD::Device::EngineValues().DisplayGamma, 2.2f);
  EXPECT_EQ(Var("r.ScreenPercentage")->GetFloat(), 42.0f);
  EXPECT_TRUE(Log.Contains("UserControlBusMix Settings Failed to Load."));  // the audio steps ran
}

TEST_F(LocalSettingsTest, UpscalingWritesItsVariablesOncePerChange) {
  UKestruneSettingsLocal& S = Settings();
  S.ApplyNonResolutionSettings();
  EXPECT_EQ(Var("r.AntiAliasingMethod")->GetInt(), 4);
  EXPECT_EQ(Var("r.ScreenPercentage")->GetString(), "66.7");
  // The variable isn't registered on a machine without DLSS, so the upscaling code has to cope
  // with null here.
  EXPECT_EQ(Var("r.NGX.DLSS.Enable"), nullptr);

  int32 Writes = 0;
  // TSR to TAA counts as one write, and the repeated TAA must add none. The callback refers to a
  // local variable, so it is removed before the test goes on to change the method again.
  const int32 Handle = Var("r.AntiAliasingMethod")->AddOnChangedCallback([&](IConsoleVariable*) { ++Writes; });
  S.SetUpscalingMode(EKestruneUpscalingMode::TAA);
  S.SetUpscalingMode(EKestruneUpscalingMode::TAA);
  Var("r.AntiAliasingMethod")->OnChangedDelegate().Remove(Handle);
  EXPECT_EQ(Writes, 1);
  S.SetUpscalingQuality(EKestruneUpscalingQuality::Performance);
  // The quality level scales the picture for TSR, where Quality gave 66.7, but not for TAA, so
  // Performance leaves it at 100.
  EXPECT_EQ(Var("r.ScreenPercentage")->GetFloat(), 100.0f);
  S.SetUpscalingMode(EKestruneUpscalingMode::FXAA);
  EXPECT_EQ(Var("r.AntiAliasingMethod")->GetInt(), 1);
  EXPECT_EQ(Var("r.ScreenPercentage")->GetFloat(), 100.0f);
}

TEST_F(LocalSettingsTest, AMachineWithDLSSSwitchesToItOnceAndKeepsALaterChoice) {
  SetDevice([](FDeviceDescription& D) { D.bSupportsDLSS = true; });
  UKestruneSettingsLocal& S = StartFresh();
  S.AutoSelectInitialUpscaler();
  EXPECT_EQ(S.GetUpscalingMode(), EKestruneUpscalingMode::DLSS);
  EXPECT_EQ(Var("r.NGX.DLSS.Enable")->GetInt(), 1);
  EXPECT_EQ(Var("r.ScreenPercentage")->GetString(), "66.7");
  EXPECT_EQ(Restart().GetUpscalingMode(), EKestruneUpscalingMode::DLSS);  // saved

  // Settings() is used in place of S, because the restart above has put a new object in place.
  Settings().SetUpscalingMode(EKestruneUpscalingMode::TSR);
  Settings().SaveSettings();
  UKestruneSettingsLocal& Next = Restart();
  // The first selection must have been remembered in the saved file. Without that, this call on
  // the same DLSS machine would replace the player's TSR.
  Next.AutoSelectInitialUpscaler();
  EXPECT_EQ(Next.GetUpscalingMode(), EKestruneUpscalingMode::TSR);
  EXPECT_EQ(Var("r.NGX.DLSS.Enable")->GetInt(), 0);
}

TEST_F(LocalSettingsTest, AnAmdAdapterKeepsRayTracingOffWhateverTheSettingsSay) {
  SetDevice([](FDeviceDescription& D) { D.GPUVendorId = 0x1002; });
  FKestruneGameModule::ApplyGraphicsAdapterWorkarounds(RHIVendorIdToString());
  // Raised before the apply so that verbose lines reach the log as well; TearDown resets it.
  LogTemp.SetVerbosity(ELogVerbosity::Verbose);
  UKestruneSettingsLocal& S = Settings();
  S.SetRayTracingEnabled(true);
  S.ApplyNonResolutionSettings();
  // The adapter workaround outranks the setting: the request for 1 is made, but the variable still
  // reads 0. The summary below reports what is in force, so it says Off although the player
  // switched ray tracing on.
  EXPECT_TRUE(Log.Contains("RT.Enable requested 1, cvar now reads 0"));
  const FQD_RenderingSettingsSummary Summary = S.GetAppliedRenderingSettingsSummary();
  EXPECT_EQ(Summary.HardwareRayTracing.ToString(), "Off");
  EXPECT_EQ(Summary.AAUpscaling.ToString(), "TSR");
  EXPECT_EQ(Summary.GlobalRayTracingQuality.ToString(), "Medium");

  // "SamsungAMD" counts too; another vendor does nothing.
  IConsoleManager::Get().ResetAllVariablesToDefaults();
  FKestruneGameModule::ApplyGraphicsAdapterWorkarounds("NVIDIA");
  S.ApplyNonResolutionSettings();
  // This holds because the variables were reset first; the value from the AMD workaround would
  // otherwise stay in place.
  EXPECT_EQ(Var("r.RayTracing.Enable")->GetInt(), 1);
  FKestruneGameModule::ApplyGraphicsAdapterWorkarounds(RHIVendorIdToString(0x144D));
  EXPECT_EQ(Var("r.RayTracing.Enable")->GetInt(), 0);
}

TEST_F(LocalSettingsTest, RayTracingQualityWritesItsTable) {
  UKestruneSettingsLocal& S = Settings();
  // The summary tells what was applied, not what was chosen, so a quality exists in the settings
  // but none is reported until its table has been written.
  EXPECT_EQ(S.GetAppliedRenderingSettingsSummary().GlobalRayTracingQuality.ToString(), "Unavailable");
  S.SetRayTracingQuality(EKestruneRayTracingQuality::Epic);
  S.ApplyRayTracingQualityConsoleVariables();
  EXPECT_EQ(Var("r.RayTracing.Culling.Radius")->GetFloat(), 10000.0f);
  EXPECT_EQ(Var("r.Lumen.HardwareRayTracing.LightingMode")->GetInt(), 1);
  EXPECT_EQ(Var("r.MegaLights.NumSamplesPerPixel")->GetInt(), 4);
  EXPECT_EQ(Var("r.RayTracing.Shadows.AcceptFirstHit")->GetInt(), 0);
  // Going down from Epic checks that the table replaces earlier values: the samples fall from 4 to
  // 2.
  S.SetRayTracingQuality(EKestruneRayTracingQuality::Low);
  S.ApplyRayTracingQualityConsoleVariables();
  EXPECT_EQ(Var("r.RayTracing.Culling.Angle")->GetFloat(), 5.0f);
  EXPECT_EQ(Var("r.MegaLights.NumSamplesPerPixel")->GetInt(), 2);
  EXPECT_EQ(S.GetAppliedRenderingSettingsSummary().GlobalRayTracingQuality.ToString(), "Low");
}

TEST_F(LocalSettingsTest, OverallQualityStaysWithinLowToEpicAndKeepsGlobalIlluminationUp) {
  UKestruneSettingsLocal& S = Settings();
  S.SetOverallScalabilityLevel(4);
  EXPECT_EQ(S.GetOverallScalabilityLevel(), 3);
  S.SetOverallScalabilityLevel(0);
  // Level 0 sets the other groups to 0 but keeps global illumination at 1. The overall level must
  // still read 0, so that raised group can't count as a mismatch.
  EXPECT_EQ(S.GetGlobalIlluminationQuality(), 1);
  EXPECT_EQ(S.GetQualityLevels().ShadowQuality, 0);
  EXPECT_EQ(S.GetOverallScalabilityLevel(), 0);
  S.SetGlobalIlluminationQuality(2);
  // Global illumination at 2 beside shadows at 0 fits no preset, so the level is -1 and the
  // summary says Custom after the apply.
  EXPECT_EQ(S.GetOverallScalabilityLevel(), -1);
  S.ApplyNonResolutionSettings();
  EXPECT_EQ(S.GetAppliedRenderingSettingsSummary().QualityPreset.ToString(), "Custom");
  S.SetOverallScalabilityLevel(2);
  S.ApplyNonResolutionSettings();
  EXPECT_EQ(S.GetAppliedRenderingSettingsSummary().QualityPreset.ToString(), "High");
}

TEST_F(LocalSettingsTest, TheBenchmarkIsCappedAtHighAndRunsOncePerMachine) {
  SetDevice([](FDeviceDescription& D) {
    D.BenchmarkQualityLevel = 3;
    D.bSupportsDLSS = true;
  });
  UKestruneSettingsLocal& S = Settings();
  EXPECT_TRUE(S.ShouldRunAutoBenchmarkAtStartup());
  S.SetRayTracingQuality(EKestruneRayTracingQuality::Epic);
  S.RunAutoBenchmark(true);
  // GetGroupLevels hands out pointers to the levels, so they are read from a named copy that lives
  // through the loop.
  Scalability::FQualityLevels Levels = S.GetQualityLevels();
  for (int32* Level : Levels.GetGroupLevels()) EXPECT_EQ(*Level, 2);
  EXPECT_EQ(Scalability::GetQualityLevels().ShadowQuality, 2);
  // The benchmark lowers a ray tracing choice of Epic as well, not just the scalability groups,
  // which come down from the measured 3 to 2. It also picks the upscaler, so DLSS is on without a
  // call of its own.
  EXPECT_EQ(S.GetRayTracingQuality(), EKestruneRayTracingQuality::High);
  EXPECT_EQ(S.GetUpscalingMode(), EKestruneUpscalingMode::DLSS);
  EXPECT_FALSE(Restart().ShouldRunAutoBenchmarkAtStartup());

  // A fresh machine would normally run the benchmark, so here the platform flag alone prevents it.
  Platform->bSupportsAutomaticVideoQualityBenchmark = false;
  EXPECT_FALSE(StartFresh().ShouldRunAutoBenchmarkAtStartup());
}

TEST_F(LocalSettingsTest, TheMobileQualityLimitsParseOrSayWhyNot) {
  UKestruneSettingsLocal& S = Settings();
  IConsoleVariable* Limits = Var("KS.DeviceProfile.Mobile.OverallQualityLimits");
  // The value is a list of frame rate and quality pairs, and the lowest quality wins: 2 and 1 give
  // 1. An entry without a colon gives -1 and a message.
  Limits->Set("30:2,60:1", ECVF_SetByConsole);
  EXPECT_EQ(S.GetLowestFrameRateLimitedQuality(), 1);
  Limits->Set("30", ECVF_SetByConsole);
  EXPECT_EQ(S.GetLowestFrameRateLimitedQuality(), -1);
  EXPECT_TRUE(Log.Contains("Malformed value for 'KS.DeviceProfile.Mobile.OverallQualityLimits'='30', expecting a ':'"));
  // The frame rate doesn't fit in 64 bits. The quality after the colon must still be read, so the
  // answer is 3 and not -1.
  Limits->Set("99999999999999999999:3", ECVF_SetByConsole);
  EXPECT_EQ(S.GetLowestFrameRateLimitedQuality(), 3);
}

}  // namespace
