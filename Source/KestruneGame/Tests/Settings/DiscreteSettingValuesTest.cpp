// The computed choices of the settings screens: resolution lists per window mode, the quality
// presets with their frame-rate warning, and the HUD mode.

#include <gtest/gtest.h>

#include "Core/Console.h"
#include "GameSettings/GameSettingValueDiscrete.h"
#include "KestruneGame/Input/KestruneLocalPlayer.h"
#include "KestruneGame/Settings/KestruneSettingsLocal.h"
#include "KestruneGame/Settings/KestruneSettingsShared.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/SettingsScreens/QD_SettingValueDiscrete.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "World/GameInstance.h"
#include "World/PlatformDevice.h"

// A window-mode setting the resolution depends on.
class UTestWindowModeSetting : public UGameSettingValueDiscrete {
  QD_CLASS(UTestWindowModeSetting, UGameSettingValueDiscrete)
};
QD_IMPLEMENT_CLASS(UTestWindowModeSetting, KestruneGameTests) {}

namespace {

using FResolution = UQD_SettingValueDiscrete_Resolution;

// The described device is global state, so it is reset on both sides of a test and a display set
// up here can't leak into the next one.
class DiscreteSettingValuesTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    QD::Device::Reset();
    FEngineTestFixture::SetUp();
  }
  void TearDown() override {
    FEngineTestFixture::TearDown();
    QD::Device::Reset();
  }
  // Describes one primary monitor of W by H, with Modes as the list the driver reports. The tests
  // call it before Make, so the setting is built for this display.
  static void SetDisplay(int32 W, int32 H, TArray<FScreenResolutionRHI> Modes) {
    FDeviceDescription Device;
    Device.Monitors = {{"Primary", W, H, true}};
    Device.DriverResolutions = std::move(Modes);
    QD::Device::Set(Device);
  }
  // Player may be null: the resolution and quality settings are made here without one.
  template <typename T>
  T* Make(ULocalPlayer* Player = nullptr) {
    T* Setting = NewObject<T>(GameInstance);
    Setting->Initialize(Player);
    return Setting;
  }
  static TArray<FString> Texts(const UGameSettingValueDiscrete* Setting) {
    TArray<FString> Out;
    for (const FText& Text : Setting->GetDiscreteOptions()) Out.push_back(Text.ToString());
    return Out;
  }
  static UKestruneSettingsLocal& Local() { return *UKestruneSettingsLocal::Get(); }
};

// The sizes do not come from the driver, which reports only 1920x1080 here. That size equals the
// desktop and is left out.
TEST_F(DiscreteSettingValuesTest, TheWindowedListFitsInsideTheDesktop) {
  SetDisplay(1920, 1080, {{1920, 1080, 60}});
  Local().SetFullscreenMode(EWindowMode::Windowed);
  EXPECT_EQ(Texts(Make<FResolution>()),
            (TArray<FString>{"1280 x 720", "1280 x 800", "1360 x 768", "1366 x 768", "1440 x 900", "1680 x 1050"}));

  // The desktop's own size is the only entry here, where above it was left out, so a small desktop
  // still gets a choice.
  SetDisplay(1280, 720, {{1280, 720, 60}});
  EXPECT_EQ(Texts(Make<FResolution>()), TArray<FString>{"1280 x 720"});

  // A windowed game's own size joins the list in order.
  SetDisplay(1920, 1080, {{1920, 1080, 60}});
  QD::Device::EngineValues().WindowMode = int32(EWindowMode::Windowed);
  QD::Device::EngineValues().SystemResolutionX = 1600;
  QD::Device::EngineValues().SystemResolutionY = 900;
  const TArray<FString> WithCurrent = Texts(Make<FResolution>());
  const auto At = std::find(WithCurrent.begin(), WithCurrent.end(), "1600 x 900");
  // Ends the test before the neighbours are read, as they mean nothing around end(). By width,
  // 1600 belongs between 1440 and 1680.
  ASSERT_NE(At, WithCurrent.end());
  EXPECT_EQ(*(At - 1), "1440 x 900");
  EXPECT_EQ(*(At + 1), "1680 x 1050");
}

// A higher Strictness number lets more through: 1600x1200 is refused at 0 and allowed at 1,
// 1024x768 is refused at both, and 800x600 passes at 2. The portrait 1080x1920 passes at 0 just
// like 1920x1080.
TEST_F(DiscreteSettingValuesTest, FullscreenModesAreFilteredAsStrictlyAsStillLeavesSome) {
  const struct {
    FScreenResolutionRHI Mode;
    int32 Strictness;
    bool bAllowed;
  } Cases[] = {
      {{1024, 768, 60}, 0, false}, {{1600, 1200, 60}, 0, false}, {{1920, 1080, 60}, 0, true},
      {{1080, 1920, 60}, 0, true}, {{1600, 1200, 60}, 1, true},  {{1024, 768, 60}, 1, false},
      {{800, 600, 60}, 2, true},
  };
  SetDisplay(1920, 1080, {});
  for (const auto& Case : Cases) {
    EXPECT_EQ(FResolution::ShouldAllowFullScreenResolution(Case.Mode, Case.Strictness), Case.bAllowed)
        << Case.Mode.Width << "x" << Case.Mode.Height << " at " << Case.Strictness;
  }
  // 1024x768 is refused at levels 0 and 1 above, so it can be listed only because the setting
  // moves on to a looser level when the stricter ones leave nothing.
  SetDisplay(1920, 1080, {{800, 600, 60}, {1024, 768, 75}});
  Local().SetFullscreenMode(EWindowMode::Fullscreen);
  FResolution* Setting = Make<FResolution>();
  EXPECT_EQ(Texts(Setting), (TArray<FString>{"800 x 600", "1024 x 768"}));
  EXPECT_EQ(Setting->GetResolutions()[1]->RefreshRate, 75u);
  // The current size is not offered: the last entry shows as chosen.
  Local().SetScreenResolution(FIntPoint(1920, 1080));
  EXPECT_EQ(Setting->GetDiscreteOptionIndex(), 1);
}

TEST_F(DiscreteSettingValuesTest, AWindowModeChangeMovesToTheNearestSize) {
  SetDisplay(1920, 1080, {{1920, 1080, 60}});
  Local().SetFullscreenMode(EWindowMode::WindowedFullscreen);
  FResolution* Setting = Make<FResolution>();
  auto* WindowMode = NewObject<UTestWindowModeSetting>(GameInstance);
  Setting->AddEditDependency(WindowMode);
  int32 Changes = 0;
  // Only the resolution's own changes; it also passes the dependency's change on.
  Setting->OnSettingChangedEvent.AddLambda([&](UGameSetting*, EGameSettingChangeReason Reason) {
    Changes += Reason == EGameSettingChangeReason::Change ? 1 : 0;
  });

  // From 1366x768 the nearest windowed size is 1366x768 itself, not the last one compared well.
  Local().SetScreenResolution(FIntPoint(1366, 768));
  // The mode goes into the local settings first because the test's window-mode setting holds no
  // mode itself; it only sends the notice that makes the resolution look again.
  Local().SetFullscreenMode(EWindowMode::Windowed);
  WindowMode->NotifySettingChanged(EGameSettingChangeReason::Change);
  EXPECT_EQ(Local().GetScreenResolution(), FIntPoint(1366, 768));
  // The size was right already, yet one Change is still reported.
  EXPECT_EQ(Changes, 1);
  Local().SetScreenResolution(FIntPoint(1300, 760));
  WindowMode->NotifySettingChanged(EGameSettingChangeReason::Change);
  // 1300x760 is 20 across and 40 up or down from both 1280x720 and 1280x800; on this tie the later
  // entry wins.
  EXPECT_EQ(Local().GetScreenResolution(), FIntPoint(1280, 800));
}

TEST_F(DiscreteSettingValuesTest, QualityPresetsOfferCustomOnlyWhenTheGroupsFormNone) {
  IConsoleManager::Get().FindConsoleVariable("KS.DeviceProfile.Mobile.OverallQualityLimits")
      ->Set("30:2,60:1", ECVF_SetByConsole);
  auto* Table = NewObject<UStringTable>(GetTransientPackage(), FName("ST_Settings"));
  Table->AddToRoot();
  Table->Entries = {{"MENU_Settings_Selection_Medium", "Medium"},
                    {"MENU_Settings_Option_QualityPresets_LowFrameRateWarning", "{0} and below may limit the frame rate"}};
  auto* Localization = GetMutableDefault<UQD_LocalizationDeveloperSettings>();
  const auto SavedReferences = Localization->StringTableReferences;
  // The default object is shared, so the reference is swapped only while Make runs. The texts read
  // afterwards still say Medium, so the setting takes them as it is built.
  Localization->StringTableReferences[FName("Settings")] = FSoftObjectPath(Table);
  auto* Quality = Make<UQD_SettingValueDiscrete_OverallQuality>();
  Localization->StringTableReferences = SavedReferences;
  Table->RemoveFromRoot();
  EXPECT_EQ(Texts(Quality).size(), 4u);
  EXPECT_EQ(Texts(Quality)[1], "Medium");
  EXPECT_EQ(Quality->GetWarningRichText().ToString(), "Medium and below may limit the frame rate");

  Quality->SetDiscreteOptionByIndex(1);
  EXPECT_EQ(Local().GetOverallScalabilityLevel(), 1);
  EXPECT_EQ(Quality->GetDiscreteOptionIndex(), 1);
  // One group at 3 while the preset set the level to 1 matches no preset, so Custom appears as
  // index 4, after presets 0 to 3.
  Local().SetGlobalIlluminationQuality(3);
  EXPECT_EQ(Quality->GetDiscreteOptionIndex(), 4);
  // The table has no entry for Custom, so the key itself is shown.
  EXPECT_EQ(Texts(Quality).back(), "MENU_Settings_Selection_Custom");
  Quality->SetDiscreteOptionByIndex(4);  // Custom changes nothing
  EXPECT_EQ(Local().GetGlobalIlluminationQuality(), 3);

  // An entry with no colon and level sets no limit, so a newly made setting has no warning.
  IConsoleManager::Get().FindConsoleVariable("KS.DeviceProfile.Mobile.OverallQualityLimits")
      ->Set("30", ECVF_SetByConsole);
  EXPECT_TRUE(Make<UQD_SettingValueDiscrete_OverallQuality>()->GetWarningRichText().IsEmpty());
}

TEST_F(DiscreteSettingValuesTest, TheHudModeFollowsTheSharedFlags) {
  // Must be set before the player is created, since the shared settings used below come from
  // UKestruneLocalPlayer.
  GameInstance->LocalPlayerClass = UKestruneLocalPlayer::StaticClass();
  FString Error;
  auto* Player = Cast<UKestruneLocalPlayer>(GameInstance->CreateLocalPlayer(0, Error));
  ASSERT_NE(Player, nullptr);
  auto* Mode = Make<UQD_SettingValueDiscrete_UIVisibilityMode>(Player);
  EXPECT_EQ(Mode->GetDiscreteOptionIndex(), 0);
  Mode->SetDiscreteOptionByIndex(1);
  EXPECT_EQ(Mode->GetDiscreteOptionIndex(), 1);
  Player->GetSharedSettings()->SetToastersVisible(true);
  // The index is worked out from the shared flags, not remembered: showing the toasters moves the
  // mode chosen as 1 to 2.
  EXPECT_EQ(Mode->GetDiscreteOptionIndex(), 2);
  EXPECT_EQ(Make<UQD_SettingValueDiscrete_UIVisibilityMode>()->GetDiscreteOptionIndex(), 2);  // no player
}

}  // namespace
