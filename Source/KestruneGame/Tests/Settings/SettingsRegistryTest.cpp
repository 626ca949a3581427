// The settings pages a registry builds: their order, texts, bindings, conditions and formats,
// the key-binding page's order, and the save order of an apply.

#include <gtest/gtest.h>

#include "Core/Config.h"
#include "Core/Console.h"
#include "Core/FileManager.h"
#include "Framework/LocalPlayerSaveGame.h"
#include "Framework/StringTable.h"
#include "GameSettings/GameSettingAction.h"
#include "GameSettings/GameSettingValueDiscreteDynamic.h"
#include "GameSettings/GameSettingValueScalarDynamic.h"
#include "Input/EnhancedInputSubsystems.h"
#include "Input/InputAction.h"
#include "KestruneGame/Input/KestruneLocalPlayer.h"
#include "KestruneGame/Settings/KestruneSettingsLocal.h"
#include "KestruneGame/Settings/KestruneSettingsShared.h"
#include "KestruneGame/SettingsScreens/QD_GameSettingRegistry.h"
#include "KestruneGame/Settings/QD_GameSettingSettings.h"
#include "KestruneGame/Settings/QD_KeyBindingOrderDataAsset.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/Settings/QD_PerformanceSettings.h"
#include "KestruneGame/SettingsScreens/QD_SettingKeyboardInput.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "UI/CommonInput.h"
#include "World/GameInstance.h"
#include "World/PlatformDevice.h"

namespace {

// Builds registries for a real local player and looks their settings up by developer name. SetUp
// replaces process-wide state (device, platform defaults, string table, input mappings, order
// asset) with known values, and TearDown puts the saved ones back, so a test may edit them freely.
// A test sets its conditions first and then calls Build, because parts of a page are decided while
// the registry is being built.
class SettingsRegistryTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    // Comes before the base SetUp, so a device description left by an earlier test is gone when
    // the engine fixture starts.
    QD::Device::Reset();
    FEngineTestFixture::SetUp();
    // This is the class default object, shared by the whole process, so a test's edits would
    // outlive it. The three fields that tests change are saved here.
    Platform = GetMutableDefault<UQD_PlatformSpecificRenderingSettings>();
    SavedPlatform = {Platform->FramePacingMode, Platform->DefaultDeviceProfileSuffix, Platform->UserFacingDeviceProfileOptions};
    Localization = GetMutableDefault<UQD_LocalizationDeveloperSettings>();
    SavedReferences = Localization->StringTableReferences;
    Table = NewObject<UStringTable>(GetTransientPackage(), FName("ST_SettingsTest"));
    // The settings refer to the table by a soft path, which does not keep it alive. Rooting
    // protects it from garbage collection until TearDown.
    Table->AddToRoot();
    Table->StringTableId = FName("SettingsTest");
    // Holds just the texts that tests compare. A key that is not listed gives the missing-entry
    // text, which does not stop a page from building.
    Table->Entries = {{"MENU_Settings_Tab_Audio", "Audio"},
                      {"MENU_Settings_Option_ColorBlindStrength_Warning", "Choose a mode first"},
                      {"MENU_Settings_Option_Warning_Fullscreen", "Fullscreen uses the desktop size"},
                      {"MENU_Settings_Selection_On", "On"},
                      {"MENU_Settings_Selection_Off", "Off"}};
    Localization->StringTableReferences[FName("Settings")] = FSoftObjectPath(Table);
    // Written again for each test, so one that changes the traits does not affect the next test of
    // this fixture.
    SetTraits({"Platform.Trait.SupportsWindowedMode", "Platform.Trait.SupportsBackgroundAudio"});
    // Only the contexts these tests make.
    SavedMappings = UQD_GameSettingSettings::Get()->InputMappingsToRegister;
    // Emptied before the player is created, so that the key-binding rows come from the contexts a
    // test registers itself and their number can be checked exactly.
    UQD_GameSettingSettings::Get()->InputMappingsToRegister.clear();
    SavedOrder = UQD_GameSettingSettings::Get()->KeyBindingOrderAsset;
    UQD_GameSettingSettings::Get()->KeyBindingOrderAsset = TSoftObjectPtr<UQD_KeyBindingOrderDataAsset>();
    // Has to be set before CreateLocalPlayer, which picks the class to create from it. With
    // another class the cast below gives null and the assertion stops the test.
    GameInstance->LocalPlayerClass = UKestruneLocalPlayer::StaticClass();
    FString Error;
    Player = Cast<UKestruneLocalPlayer>(GameInstance->CreateLocalPlayer(0, Error));
    ASSERT_NE(Player, nullptr) << Error;
  }
  void TearDown() override {
    GetCommonInputSettings().bPlatformSupportsMouseAndKeyboard = true;
    Localization->StringTableReferences = SavedReferences;
    Platform->FramePacingMode = SavedPlatform.Pacing;
    Platform->DefaultDeviceProfileSuffix = SavedPlatform.Suffix;
    Platform->UserFacingDeviceProfileOptions = SavedPlatform.Options;
    GetMutableDefault<UQD_GameSettingSettings>()->KeyBindingOrderAsset = SavedOrder;
    UQD_GameSettingSettings::Get()->InputMappingsToRegister = SavedMappings;
    Table->RemoveFromRoot();
    FEngineTestFixture::TearDown();
    QD::Device::Reset();
  }
  // Replaces the whole list, so SetTraits({}) takes away every trait instead of leaving the
  // earlier ones in place.
  static void SetTraits(const TArray<FString>& Traits) {
    GConfig->SetArray("/Script/CommonUI.CommonUISettings", "PlatformTraits", Traits, GGameIni);
  }
  // Each call makes new setting objects over the same stored values. Without an argument the
  // registry is for the fixture's player.
  UQD_GameSettingRegistry* Build(ULocalPlayer* ForPlayer = nullptr) {
    auto* Registry = NewObject<UQD_GameSettingRegistry>(GameInstance);
    Registry->Initialize(ForPlayer ? ForPlayer : Player);
    return Registry;
  }
  // Gives null both for an unknown name and for a setting that is not a T. Tests that dereference
  // the result directly depend on the name and the type both being right.
  template <typename T = UGameSetting>
  static T* Find(const UGameSettingRegistry* Registry, const char* DevName) {
    return Cast<T>(Registry->FindSettingByDevName(FName(DevName)));
  }
  // False for a hidden setting and also for one that is not in the registry. A test that has to
  // tell the two apart compares Find with nullptr, as the device profile one does.
  static bool Visible(const UGameSettingRegistry* Registry, const char* DevName) {
    const UGameSetting* Setting = Find(Registry, DevName);
    return Setting && Setting->GetEditState().IsVisible();
  }
  static bool Enabled(const UGameSettingRegistry* Registry, const char* DevName) {
    const UGameSetting* Setting = Find(Registry, DevName);
    return Setting && Setting->GetEditState().IsEnabled();
  }
  // The developer names under a page, depth first.
  static TArray<FString> Tree(const UGameSettingRegistry* Registry, const char* Page) {
    // The page's own name is left out, while each nested collection comes just before its
    // children: "SubtitlesCollection", then "SubtitlesEnabled" and "SubtitlesTextSize". Page must
    // name an existing collection.
    TArray<FString> Names;
    TArray<UGameSetting*> All;
    Cast<UGameSettingCollection>(Find(Registry, Page))->GetAllDescendants(All);
    for (const UGameSetting* Setting : All) Names.push_back(Setting->GetDevName().ToString());
    return Names;
  }
  // Makes a context with one mapping per row: mapping name, display name, category, key. For
  // example {"Jump", "Jump", "Moves", SpaceBar} shows up after Build as the setting
  // "KBM_Input_Jump" in the section "Moves".
  UInputMappingContext* MakeContext(std::initializer_list<std::tuple<const char*, const char*, const char*, FKey>> Rows) {
    auto* Context = NewObject<UInputMappingContext>(Player);
    // One action serves all rows, so it is the mapping name that tells them apart, not the action.
    auto* Action = NewObject<UInputAction>(Context);
    for (const auto& [Name, Display, Category, Key] : Rows) {
      Context->MapKey(Action, Key).PlayerMappableKeySettings = {FName(Name), FText::FromString(Display),
                                                                FText::FromString(Category)};
    }
    return Context;
  }
  // These settings belong to the fixture's player. Contexts have to be registered here before
  // Build for their rows to be on the page.
  UEnhancedInputUserSettings* UserSettings() const {
    return ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(Player)->GetUserSettings();
  }

  UQD_PlatformSpecificRenderingSettings* Platform = nullptr;
  // SetUp fills this by position from a braced list, so the order of the members has to match the
  // order there.
  struct {
    EQD_FramePacingMode Pacing;
    FString Suffix;
    TArray<FQD_QualityDeviceProfileVariant> Options;
  } SavedPlatform;
  UQD_LocalizationDeveloperSettings* Localization = nullptr;
  TMap<FName, FQD_ReferencedStringTable> SavedReferences;
  UStringTable* Table = nullptr;
  UKestruneLocalPlayer* Player = nullptr;
  TArray<FQD_InputMappingContextAndPriority> SavedMappings;
  TSoftObjectPtr<UQD_KeyBindingOrderDataAsset> SavedOrder;
};

TEST_F(SettingsRegistryTest, EveryPageListsItsSectionsAndSettingsInOrderAndTwoRegistriesShareTheValues) {
  UQD_GameSettingRegistry* Registry = Build();
  TArray<FString> Pages;
  for (const auto& Page : Registry->GetTopLevelSettings()) Pages.push_back(Page->GetDevName().ToString());
  EXPECT_EQ(Pages, (TArray<FString>{"AccessibilityCollection", "VideoCollection", "GammaCollection", "AudioCollection",
                                    "MouseAndKeyboardCollection"}));
  // The lists are complete and ordered, so adding, removing or moving a setting means changing
  // them too. Conditions do not matter here: a setting that is hidden or disabled is still a
  // descendant of its page.
  EXPECT_EQ(Tree(Registry, "AccessibilityCollection"),
            (TArray<FString>{"InteractionFeedbackCollection", "InteractionFeedbackEnabled", "SubtitlesCollection",
                             "SubtitlesEnabled", "SubtitlesTextSize", "MouseSensitivityCollection", "MouseSensitivityYaw",
                             "MouseSensitivityPitch", "InvertVerticalAxis", "ColorBlindSettings", "ColorBlindMode",
                             "ColorBlindStrength", "UIVisibilityCollection", "UIVisibilityMode", "StaminaMeterVisibility",
                             "HotbarVisible", "InputLegendVisible", "ToastersVisible", "QuestTrackerVisible",
                             "ShortcutsVisible", "TimeOfDayVisible", "WeaponInfoVisible", "InteractionWidgetsVisible",
                             "FloaterWidgetsVisible"}));
  // "DeviceProfileSuffix" is not in this list, because that choice joins the page only when more
  // than one variant can be offered.
  EXPECT_EQ(Tree(Registry, "VideoCollection"),
            (TArray<FString>{"DisplayCollection", "GammaCalibration", "WindowMode", "Resolution", "VerticalSync",
                             "CustomFrameRate", "FrameRateLimit_Always", "GraphicsQuality", "AutoSetQuality",
                             "GraphicsQualityPresets", "GlobalIlluminationQuality", "Shadows", "TextureQuality",
                             "VisualEffectQuality", "ReflectionQuality", "PostProcessingQuality", "ViewDistance",
                             "AdvancedGraphics", "UpscalingMethod", "AntiAliasingQuality", "UpscalingQuality",
                             "DLSSFrameGeneration", "RayTracing", "RayTracingQuality"}));
  EXPECT_EQ(Tree(Registry, "GammaCollection"), TArray<FString>{"DisplayGamma"});
  EXPECT_EQ(Tree(Registry, "AudioCollection"),
            (TArray<FString>{"VolumeCollection", "OverallVolume", "MusicVolume", "AmbientVolume", "SoundEffectsVolume",
                             "AudioSettingsCollection", "BackgroundAudio", "HeadphoneMode", "HDRAudioMode"}));
  EXPECT_EQ(Find(Registry, "AudioCollection")->GetDisplayName().ToString(), "Audio");

  // A second screen's registry: its own objects over the same settings.
  UQD_GameSettingRegistry* Second = Build();
  EXPECT_NE(Find(Second, "MusicVolume"), Find(Registry, "MusicVolume"));
  // Written through one registry and read through the other, then from the local settings
  // themselves, which shows that neither registry keeps a copy of its own.
  Find<UGameSettingValueScalarDynamic>(Registry, "MusicVolume")->SetValue(0.5);
  EXPECT_DOUBLE_EQ(Find<UGameSettingValueScalarDynamic>(Second, "MusicVolume")->GetValue(), 0.5);
  EXPECT_FLOAT_EQ(UKestruneSettingsLocal::Get()->GetMusicVolume(), 0.5f);
  // The same check in the other direction, on a value kept in the player's shared settings instead
  // of the local ones.
  Find<UGameSettingValueDiscreteDynamic_Bool>(Second, "HotbarVisible")->SetValue(false);
  EXPECT_FALSE(Player->GetSharedSettings()->GetHotbarVisible());
}

TEST_F(SettingsRegistryTest, ConditionsHideOrDisableSettingsAndDependenciesRefreshThem) {
  {
    SCOPED_TRACE("no mouse and keyboard");
    UserSettings()->RegisterInputMappingContext(MakeContext({{"Jump", "Jump", "Moves", EKeys::SpaceBar}}));
    // The flag is false just while the registry is built. The rows are still hidden after it is
    // true again, so the condition is settled at build time and a later change needs a new
    // registry.
    GetCommonInputSettings().bPlatformSupportsMouseAndKeyboard = false;
    UQD_GameSettingRegistry* Registry = Build();
    GetCommonInputSettings().bPlatformSupportsMouseAndKeyboard = true;
    for (const char* Id : {"MouseSensitivityYaw", "MouseSensitivityPitch", "InvertVerticalAxis", "KBM_Input_Jump"}) {
      EXPECT_FALSE(Visible(Registry, Id)) << Id;
    }
    // Hiding the settings does not hide the collections around them.
    for (const char* Id : {"MouseSensitivityCollection", "KeyBindingCollection", "Moves"}) EXPECT_TRUE(Visible(Registry, Id)) << Id;
  }
  {
    SCOPED_TRACE("colour blindness");
    UQD_GameSettingRegistry* Registry = Build();
    auto* Strength = Find(Registry, "ColorBlindStrength");
    // The colour-blind mode starts as Off, which leaves the strength disabled but not hidden, with
    // the reason taken from the string table.
    ASSERT_FALSE(Strength->GetEditState().IsEnabled());
    EXPECT_EQ(Strength->GetEditState().DisabledReasons.front().ToString(), "Choose a mode first");
    // No rebuild follows: the Strength pointer found earlier has to report the new state, because
    // the setting refreshes when the mode it depends on changes.
    Find<UGameSettingValueDiscreteDynamic_Enum>(Registry, "ColorBlindMode")->SetValueFromString("Deuteranope");
    EXPECT_TRUE(Strength->GetEditState().IsEnabled());
    EXPECT_EQ(Player->GetSharedSettings()->GetColorBlindMode(), EColorBlindMode::Deuteranope);
  }
  {
    SCOPED_TRACE("a second player");
    FString Error;
    ULocalPlayer* Second = GameInstance->CreateLocalPlayer(1, Error);
    ASSERT_NE(Second, nullptr) << Error;
    UQD_GameSettingRegistry* Registry = Build(Second);
    // For the player with id 1 these are disabled, while a setting such as the subtitles stays
    // open to them.
    for (const char* Id : {"ColorBlindMode", "ColorBlindStrength", "OverallVolume", "MusicVolume", "AmbientVolume",
                           "SoundEffectsVolume", "BackgroundAudio", "HeadphoneMode", "HDRAudioMode"}) {
      EXPECT_FALSE(Enabled(Registry, Id)) << Id;
    }
    EXPECT_TRUE(Enabled(Registry, "SubtitlesEnabled"));
  }
  {
    SCOPED_TRACE("no windowed mode");
    SetTraits({});
    UQD_GameSettingRegistry* Registry = Build();
    EXPECT_FALSE(Visible(Registry, "WindowMode"));
    EXPECT_FALSE(Visible(Registry, "Resolution"));
    EXPECT_FALSE(Visible(Registry, "BackgroundAudio"));
    SetTraits({"Platform.Trait.SupportsWindowedMode"});
    // Builds again for the new traits instead of expecting the old registry to notice them.
    Registry = Build();
    auto* WindowMode = Find<UGameSettingValueDiscreteDynamic_Enum>(Registry, "WindowMode");
    WindowMode->SetValueFromString("WindowedFullscreen");
    EXPECT_EQ(UKestruneSettingsLocal::Get()->GetFullscreenMode(), EWindowMode::WindowedFullscreen);
    // Two different states are checked for the resolution: without the trait it is hidden, while
    // in WindowedFullscreen it is there but disabled with a reason. Going back to Windowed enables
    // it on the same registry.
    ASSERT_FALSE(Enabled(Registry, "Resolution"));
    EXPECT_EQ(Find(Registry, "Resolution")->GetEditState().DisabledReasons.front().ToString(), "Fullscreen uses the desktop size");
    WindowMode->SetValueFromString("Windowed");
    EXPECT_TRUE(Enabled(Registry, "Resolution"));
  }
}

TEST_F(SettingsRegistryTest, FramePacingUpscalingAndDeviceProfileVariantsDecideWhatTheVideoPageOffers) {
  Platform->FramePacingMode = EQD_FramePacingMode::ConsoleStyle;
  UQD_GameSettingRegistry* Console = Build();
  for (const char* Id : {"CustomFrameRate", "FrameRateLimit_Always", "GraphicsQualityPresets"}) {
    EXPECT_FALSE(Visible(Console, Id)) << Id;
  }
  // The numbers in the reason are enum values: the platform has ConsoleStyle, 1, and the setting
  // asks for DesktopStyle, 0.
  EXPECT_EQ(Find(Console, "CustomFrameRate")->GetEditState().HiddenReasons.front(),
            "Frame pacing mode 1 didn't match requirement 0");
  Platform->FramePacingMode = EQD_FramePacingMode::DesktopStyle;
  UQD_GameSettingRegistry* Desktop = Build();
  for (const char* Id : {"CustomFrameRate", "FrameRateLimit_Always", "GraphicsQualityPresets"}) EXPECT_TRUE(Visible(Desktop, Id)) << Id;

  // A precondition for the exact option list below. If something registered this variable, the
  // test would stop here with a clear cause and not at the comparison.
  ASSERT_EQ(IConsoleManager::Get().FindConsoleVariable("r.NGX.DLSS.Enable"), nullptr);
  auto* Method = Find<UGameSettingValueDiscreteDynamic_Enum>(Desktop, "UpscalingMethod");
  EXPECT_EQ(Method->GetDynamicOptions(), (TArray<FString>{"FXAA", "TAA", "TSR"}));
  // Of the three methods TSR alone has a quality to choose, so the dependent setting has to follow
  // each change of method on the same registry.
  for (const auto& [Value, bEnabled] : {std::pair{"FXAA", false}, {"TAA", false}, {"TSR", true}}) {
    Method->SetValueFromString(Value);
    EXPECT_EQ(Enabled(Desktop, "UpscalingQuality"), bEnabled) << Value;
  }
  Find<UGameSettingValueDiscreteDynamic_Bool>(Desktop, "RayTracing")->SetValue(false);
  EXPECT_FALSE(Enabled(Desktop, "RayTracingQuality"));

  // A 60 Hz display: variants that need more are not offered; one left is no choice.
  FDeviceDescription Device;
  Device.CurrentRefreshRate = 60;
  QD::Device::Set(Device);
  Platform->DefaultDeviceProfileSuffix = "High";
  // The last number is the refresh rate a variant needs. At 60 Hz "Quality" (0) and "Balanced"
  // (30) fit and "Fast" (120) does not, so the options are the suffixes "High" and "Mid", not the
  // display names.
  Platform->UserFacingDeviceProfileOptions = {{FText::FromString("Quality"), "High", 0},
                                              {FText::FromString("Fast"), "Fast", 120},
                                              {FText::FromString("Balanced"), "Mid", 30}};
  UQD_GameSettingRegistry* Sixty = Build();
  auto* Suffix = Find<UGameSettingValueDiscreteDynamic>(Sixty, "DeviceProfileSuffix");
  ASSERT_NE(Suffix, nullptr);
  EXPECT_EQ(Suffix->GetDynamicOptions(), (TArray<FString>{"High", "Mid"}));
  // Removes "Balanced". "Fast" is still in the list but still needs 120 Hz, so "High" is the one
  // usable variant and the setting is not created at all.
  Platform->UserFacingDeviceProfileOptions.pop_back();
  EXPECT_EQ(Find(Build(), "DeviceProfileSuffix"), nullptr) << "one variant: the choice is not on the page";
}

TEST_F(SettingsRegistryTest, SlidersSnapToTheirStepsAndShowTheirFormats) {
  UQD_GameSettingRegistry* Registry = Build();
  auto* Volume = Find<UGameSettingValueScalarDynamic>(Registry, "OverallVolume");
  // 0.125 is 12.5%, half way between two whole percents, and is shown rounded up.
  for (const auto& [Value, Text] : {std::pair{0.125, "13%"}, {0.5, "50%"}, {1.0, "100%"}}) {
    Volume->SetValue(Value);
    EXPECT_EQ(Volume->GetFormattedText().ToString(), Text) << Value;
  }
  auto* Limit = Find<UGameSettingValueScalarDynamic>(Registry, "FrameRateLimit_Always");
  EXPECT_EQ(std::tuple(Limit->GetSourceLower(), Limit->GetSourceUpper(), Limit->GetSourceStep()), std::tuple(30.0, 240.0, 5.0));
  // Out-of-range values are clamped to the nearest bound, so 1000 becomes 240. Values in range
  // snap to the step of 5: 62 is 2 away from 60 and 3 away from 65, so it becomes 60.
  Limit->SetValue(1000.0);
  EXPECT_EQ(Limit->GetFormattedText().ToString(), "240");
  Limit->SetValue(62.0);
  EXPECT_EQ(Limit->GetFormattedText().ToString(), "60");
  // Both writes above took effect although the slider was disabled. Being disabled does not block
  // SetValue, whereas a hidden setting with an unresolved path ignores it.
  EXPECT_FALSE(Limit->GetEditState().IsEnabled()) << "until the custom limit is on";
  Find<UGameSettingValueDiscreteDynamic_Bool>(Registry, "CustomFrameRate")->SetValue(true);
  EXPECT_TRUE(Limit->GetEditState().IsEnabled());

  auto* Gamma = Find<UGameSettingValueScalarDynamic>(Registry, "DisplayGamma");
  EXPECT_EQ(Gamma->GetFormattedText().ToString(), "2.20");
  // The steps are 0.05 wide, so 2.43 goes to 2.45, which is nearer than 2.40. Zero is below the
  // range and gives the lower bound, 1.80.
  Gamma->SetValue(2.43);
  EXPECT_EQ(Gamma->GetFormattedText().ToString(), "2.45");
  Gamma->SetValue(0.0);
  EXPECT_EQ(Gamma->GetFormattedText().ToString(), "1.80");

  auto* Yaw = Find<UGameSettingValueScalarDynamic>(Registry, "MouseSensitivityYaw");
  Yaw->SetValue(0.0);
  EXPECT_DOUBLE_EQ(Player->GetSharedSettings()->GetMouseSensitivityX(), 0.01) << "never below the minimum";
  // Checks the formatters directly with values the sliders do not reach: whole numbers get
  // thousands separators, and a tiny negative number that rounds to zero loses its minus sign.
  EXPECT_EQ(UGameSettingValueScalarDynamic::ZeroDecimals(1234567.4, 0).ToString(), "1,234,567");
  EXPECT_EQ(UGameSettingValueScalarDynamic::TwoDecimals(-0.001, 0).ToString(), "0.00");
}

TEST_F(SettingsRegistryTest, AutoQualityAndTheHudModeReachTheSettingsThatFollowThem) {
  UQD_GameSettingRegistry* Registry = Build();
  int32 Changes = 0;
  Registry->OnSettingChangedEvent.AddLambda([&](UGameSetting* Setting, EGameSettingChangeReason Reason) {
    // The registry's event reports changes of its other settings as well, so the count is limited
    // to this action and to the reason Change.
    if (Setting->GetDevName() == FName("AutoSetQuality") && Reason == EGameSettingChangeReason::Change) ++Changes;
  });
  auto* AutoSet = Find<UGameSettingAction>(Registry, "AutoSetQuality");
  ASSERT_TRUE(AutoSet->GetEditState().IsVisible());
  AutoSet->ExecuteAction();
  AutoSet->ExecuteAction();
  EXPECT_EQ(Changes, 2) << "a change even when the levels stay";

  auto* Mode = Find<UGameSettingValueDiscrete>(Registry, "UIVisibilityMode");
  auto* Stamina = Find<UGameSettingValueDiscreteDynamic_Bool>(Registry, "StaminaMeterVisibility");
  // Listens on the stamina setting itself: when the HUD mode changes the flag behind it, that
  // setting has to announce the change for its row to follow.
  int32 StaminaHeard = 0;
  Stamina->OnSettingChangedEvent.AddLambda([&](UGameSetting*, EGameSettingChangeReason) { ++StaminaHeard; });
  // Option 1 turns the stamina meter off, and the setting has to report that exactly once, not
  // once for each step of the mode change.
  Mode->SetDiscreteOptionByIndex(1);
  EXPECT_FALSE(Stamina->GetValue());
  EXPECT_EQ(StaminaHeard, 1);
  // Setting one HUD flag by hand no longer fits the chosen mode, so the mode moves to index 2
  // without being set itself.
  Stamina->SetValue(true);
  EXPECT_EQ(Mode->GetDiscreteOptionIndex(), 2) << "custom";
}

TEST_F(SettingsRegistryTest, WithoutTheTableThePagesStillBuildAndTheTableIsUsedOnceItIsThere) {
  Localization->StringTableReferences.erase(FName("Settings"));
  UQD_GameSettingRegistry* Registry = Build();
  EXPECT_EQ(Find(Registry, "AudioCollection")->GetDisplayName().ToString(), UStringTable::GetMissingEntryText().ToString());
  EXPECT_EQ(Registry->GetSettingsText("MENU_Settings_Tab_Audio").ToString(), UStringTable::GetMissingEntryText().ToString());
  // The same registry is asked again without a rebuild. GetSettingsText looks the table up on each
  // call, so an earlier miss is not remembered.
  Localization->StringTableReferences[FName("Settings")] = FSoftObjectPath(Table);
  EXPECT_EQ(Registry->GetSettingsText("MENU_Settings_Tab_Audio").ToString(), "Audio");
}

TEST_F(SettingsRegistryTest, APathThatDoesNotResolveHidesItsSettingAndThePageStillBuilds) {
  auto* Page = NewObject<UGameSettingCollection>(GameInstance);
  // The page gets its player before the setting is added, because data source paths start at the
  // local player.
  Page->Initialize(Player);
  auto* Broken = NewObject<UGameSettingValueDiscreteDynamic_Bool>(GameInstance);
  Broken->SetDevName("Broken");
  // The getter's path is the broken one and the setter's is valid. One unresolved path is enough
  // to hide the setting, and the write below would reach a real flag if it were not held back.
  Broken->SetDynamicGetter(FGameSettingDataSourceDynamic::Make({"GetSharedSettings", "GetRenamedFlag"}));
  Broken->SetDynamicSetter(FGameSettingDataSourceDynamic::Make({"GetSharedSettings", "SetHotbarVisible"}));
  Page->AddSetting(Broken);
  EXPECT_FALSE(Broken->GetEditState().IsVisible());
  EXPECT_EQ(Broken->GetEditState().HiddenReasons.front(), "Data source 'GetSharedSettings.GetRenamedFlag' did not resolve");
  // The edit state has been asked for twice by now, yet the message is logged once.
  EXPECT_EQ(Log.Count("Setting Broken: data source 'GetSharedSettings.GetRenamedFlag' does not resolve; the setting is hidden"), 1);
  Broken->SetValue(false);
  EXPECT_TRUE(Player->GetSharedSettings()->GetHotbarVisible()) << "a hidden setting writes nothing";
}

TEST_F(SettingsRegistryTest, AnApplySavesTheLocalSettingsFirstThenTheSharedOnesOfTheGamesPlayerOnly) {
  UQD_GameSettingRegistry* Registry = Build();
  Find<UGameSettingValueScalarDynamic>(Registry, "MusicVolume")->SetValue(0.25);
  Find<UGameSettingValueDiscreteDynamic_Bool>(Registry, "HotbarVisible")->SetValue(false);
  UKestruneSettingsShared* Shared = Player->GetSharedSettings();
  const FString LocalFile = FConfigCacheIni::GetSavedFilename(GGameUserSettingsIni);
  const FString SharedFile = ULocalPlayerSaveGame::GetSlotFilename("SharedGameSettings", 0);
  // Removes any earlier slot file, so the one read below must come from this apply.
  IFileManager::Get().Delete(SharedFile);
  bool bLocalWrittenFirst = false;
  // Runs at the moment the shared settings are applied and reads the local file from disk right
  // then. This observes the order of the saves, which looking at both files afterwards could not
  // show.
  Shared->OnSettingsApplied.AddLambda([&] {
    FString Text;
    bLocalWrittenFirst = FFileHelper::LoadFileToString(Text, LocalFile) && Text.find("MusicVolume=0.25") != FString::npos;
  });
  Registry->SaveChanges();
  EXPECT_TRUE(bLocalWrittenFirst);
  FString Slot;
  // Read straight after SaveChanges, so the slot has to be completely written by the time that
  // call returns.
  ASSERT_TRUE(FFileHelper::LoadFileToString(Slot, SharedFile));
  EXPECT_NE(Slot.find("HotbarVisible=False"), FString::npos);

  // A player of the engine's own class: the local settings only.
  IFileManager::Get().Delete(SharedFile);
  // Created directly and not through CreateLocalPlayer, which would use the game's own player
  // class set in SetUp.
  auto* Plain = NewObject<ULocalPlayer>(GameInstance);
  UQD_GameSettingRegistry* Other = Build(Plain);
  EXPECT_FALSE(Visible(Other, "MusicVolume")) << "its paths start at the game's local player";
  // Goes past the registry, because its settings are hidden for this player and would write
  // nothing.
  UKestruneSettingsLocal::Get()->SetMusicVolume(0.75f);
  Other->SaveChanges();
  // A size of -1 means that the file does not exist: applying for this player left the shared slot
  // unwritten.
  EXPECT_EQ(IFileManager::Get().FileSize(SharedFile), -1);
  FString Text;
  ASSERT_TRUE(FFileHelper::LoadFileToString(Text, LocalFile));
  EXPECT_NE(Text.find("MusicVolume=0.75"), FString::npos);
}

// ---- Key bindings ----------------------------------------------------------------------------------

class KeyBindingPageTest : public SettingsRegistryTest {
 protected:
  // "<section>: <setting display name>" in page order.
  TArray<FString> Rows(const UGameSettingRegistry* Registry) {
    TArray<FString> Out;
    const auto* Page = Cast<UGameSettingCollection>(Find(Registry, "MouseAndKeyboardCollection"));
    // Goes exactly two levels down, sections and then rows. A section without rows adds nothing to
    // the result, which is why the empty "KeyBindingCollection" is checked on its own.
    for (const UGameSetting* Section : Page->GetChildSettings()) {
      for (const UGameSetting* Row : Section->GetChildSettings()) {
        Out.push_back(Section->GetDisplayName().ToString() + ": " + Row->GetDisplayName().ToString());
      }
    }
    return Out;
  }
};

TEST_F(KeyBindingPageTest, RowsFollowTheOrderAssetThenCategoryAndName) {
  // Besides plain categories this has one that differs from another by case alone ("moves") and
  // two rows with no category, which end up under "Default Experiences".
  UserSettings()->RegisterInputMappingContext(MakeContext({{"Jump", "Jump", "Moves", EKeys::SpaceBar},
                                                           {"Crouch", "Crouch", "Moves", EKeys::C},
                                                           {"Sprint", "Sprint", "moves", EKeys::LeftShift},
                                                           {"Map", "Map", "Menus", EKeys::M},
                                                           {"Bag", "Bag", "Menus", EKeys::B},
                                                           {"Zoom", "Zoom", "", EKeys::Z},
                                                           {"Aim", "Aim", "", EKeys::F}}));
  auto* Order = NewObject<UQD_KeyBindingOrderDataAsset>(GetTransientPackage(), FName("DA_KeyOrderTest"));
  Order->AddToRoot();
  // "Menus" lists Map, so Bag follows it although it sorts first by name. "Moves" lists Sprint
  // before Jump, but Sprint's category is "moves" and does not match, so it comes last. The empty
  // text stands for rows without a category and puts Zoom before Aim.
  Order->Categories = {{FText::FromString("Menus"), {FName("Map")}},
                       {FText::FromString("Moves"), {FName("Sprint"), FName("Jump")}},
                       {FText(), {FName("Zoom")}}};
  GetMutableDefault<UQD_GameSettingSettings>()->KeyBindingOrderAsset = TSoftObjectPtr<UQD_KeyBindingOrderDataAsset>(Order);

  UQD_GameSettingRegistry* Registry = Build();
  EXPECT_EQ(Rows(Registry), (TArray<FString>{"Menus: Map", "Menus: Bag", "Moves: Jump", "Moves: Crouch", "Moves: Sprint",
                                             "Default Experiences: Zoom", "Default Experiences: Aim"}))
      << "listed actions first; 'moves' shares the section of 'Moves' but sorts as its own category";
  // The sections lie beside this collection on the page, not inside it.
  EXPECT_TRUE(Find(Registry, "KeyBindingCollection")->GetChildSettings().empty());

  // Without an order: category strings by code units, then display names.
  GetMutableDefault<UQD_GameSettingSettings>()->KeyBindingOrderAsset = TSoftObjectPtr<UQD_KeyBindingOrderDataAsset>();
  // The empty category sorts first, then "Menus" before "Moves". Capital letters come before small
  // ones, so "moves" is after both, and Sprint joins the end of the section "Moves".
  EXPECT_EQ(Rows(Build()), (TArray<FString>{"Default Experiences: Aim", "Default Experiences: Zoom", "Menus: Bag",
                                            "Menus: Map", "Moves: Crouch", "Moves: Jump", "Moves: Sprint"}));

  // A second profile lists every action again.
  UserSettings()->CreateNewKeyProfile({"Left", FText(), false});
  // Seven mappings in two profiles give 14 rows. Equal names in different profiles are not merged.
  EXPECT_EQ(Rows(Build()).size(), 14u);
  Order->RemoveFromRoot();
}

}  // namespace
