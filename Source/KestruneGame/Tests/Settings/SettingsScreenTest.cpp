// The settings screen: applying, the display-change confirmation on the core ticker, and
// backing out of pages.

#include <gtest/gtest.h>

#include "Core/Config.h"
#include "Framework/StringTable.h"
#include "GameSettings/GameSettingPanel.h"
#include "GameSettings/GameSettingValueDiscreteDynamic.h"
#include "GameSettings/GameSettingValueScalarDynamic.h"
#include "KestruneGame/Input/KestruneLocalPlayer.h"
#include "KestruneGame/Settings/KestruneSettingsLocal.h"
#include "KestruneGame/Settings/QD_GameSettingScreen.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/UI/KestruneUIMessaging.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "UI/CommonActivatableWidgetContainer.h"
#include "UI/DynamicEntryBox.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/PrimaryGameLayout.h"
#include "World/GameInstance.h"
#include "World/PlatformDevice.h"
#include "World/Ticker.h"

namespace {

class SettingsScreenTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    QD::Device::Reset();
    FEngineTestFixture::SetUp();
    FDeviceDescription Device;
    Device.Monitors = {{"Primary", 1920, 1080, true}};
    Device.DriverResolutions = {{1920, 1080, 60}, {1280, 720, 60}};
    QD::Device::Set(Device);
    GConfig->SetArray("/Script/CommonUI.CommonUISettings", "PlatformTraits", {"Platform.Trait.SupportsWindowedMode"}, GGameIni);
    Localization = GetMutableDefault<UQD_LocalizationDeveloperSettings>();
    SavedReferences = Localization->StringTableReferences;
    Table = NewObject<UStringTable>(GetTransientPackage(), FName("ST_ScreenTest"));
    Table->AddToRoot();
    Table->Entries = {{"MENU_Settings_DisplaySettingsPrompt_Btn_Keep", "Keep"},
                      {"MENU_Settings_DisplaySettingsPrompt_Btn_Cancel", "Revert"}};
    Localization->StringTableReferences[FName("Settings")] = FSoftObjectPath(Table);
    GameInstance->LocalPlayerClass = UKestruneLocalPlayer::StaticClass();
    FString Error;
    Player = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Player, nullptr) << Error;
    TickFrames(1);  // the player's layout goes on the screen
    Local = UKestruneSettingsLocal::Get();
    Local->SetFullscreenMode(EWindowMode::Windowed);
    Local->SetScreenResolution(FIntPoint(1280, 720));
    Local->ApplySettings(false);
    Layout = UPrimaryGameLayout::GetPrimaryGameLayout(Player);
    ASSERT_NE(Layout, nullptr);
    Screen = Layout->PushWidgetToLayerStack<UQD_GameSettingScreen>(QD::UI::GetLayerMenuTag(), UQD_GameSettingScreen::StaticClass());
    ASSERT_NE(Screen, nullptr);
    ASSERT_TRUE(Screen->IsActivated());
    ASSERT_TRUE(Screen->SelectPage("VideoCollection"));
  }
  void TearDown() override {
    Localization->StringTableReferences = SavedReferences;
    Table->RemoveFromRoot();
    FEngineTestFixture::TearDown();
    QD::Device::Reset();
  }
  UCommonActivatableWidgetContainerBase* Modal() const { return Layout->GetLayerWidget(QD::UI::GetLayerModalTag()); }
  template <typename T>
  T* Find(const char* DevName) const {
    return Cast<T>(Screen->GetRegistry()->FindSettingByDevName(FName(DevName)));
  }
  void ChangeResolution() {
    auto* Resolution = Find<UGameSettingValueDiscrete>("Resolution");
    ASSERT_NE(Resolution, nullptr);
    Resolution->SetDiscreteOptionByIndex(Resolution->GetDiscreteOptionIndex() + 1);
    ASSERT_NE(Local->GetScreenResolution(), FIntPoint(1280, 720));
  }

  UQD_LocalizationDeveloperSettings* Localization = nullptr;
  TMap<FName, FQD_ReferencedStringTable> SavedReferences;
  UStringTable* Table = nullptr;
  ULocalPlayer* Player = nullptr;
  UKestruneSettingsLocal* Local = nullptr;
  UPrimaryGameLayout* Layout = nullptr;
  UQD_GameSettingScreen* Screen = nullptr;
};

TEST_F(SettingsScreenTest, AVolumeChangeAppliesAtOnceWithoutADialog) {
  Find<UGameSettingValueScalarDynamic>("MusicVolume")->SetValue(0.3);
  EXPECT_TRUE(Screen->HaveSettingsBeenChanged());
  EXPECT_EQ(Screen->GetActionBindings().size(), 2u) << "apply and cancel while something changed";
  Screen->RequestApply();
  EXPECT_FALSE(Screen->bDisplayConfirmationPending);
  EXPECT_EQ(Modal()->GetNumWidgets(), 0);
  EXPECT_FALSE(Screen->HaveSettingsBeenChanged());
  EXPECT_TRUE(Screen->GetActionBindings().empty());
  EXPECT_NE(UKestruneSettingsLocal::Get(), nullptr);
  // Saved: the next process reads it.
  EXPECT_FLOAT_EQ(Local->GetMusicVolume(), 0.3f);
}

TEST_F(SettingsScreenTest, KeepingANewResolutionAppliesTheOtherChangesAndConfirmsIt) {
  ChangeResolution();
  const FIntPoint Tried = Local->GetScreenResolution();
  Find<UGameSettingValueScalarDynamic>("MusicVolume")->SetValue(0.4);
  Screen->RequestApply();
  ASSERT_TRUE(Screen->bDisplayConfirmationPending);
  auto* Dialog = Cast<UKestruneConfirmationScreen>(Modal()->GetActiveWidget());
  ASSERT_NE(Dialog, nullptr);
  TArray<FString> Buttons;
  for (UUserWidget* Entry : Dialog->GetButtonsEntryBox()->GetAllEntries()) {
    Buttons.push_back(Cast<UCommonButtonBase>(Entry) ? "button" : "other");
  }
  EXPECT_EQ(Buttons.size(), 2u);
  const FWidgetDrawList& List = GameInstance->GetSubsystem<UGameViewportSubsystem>()->LayoutAndPaint();
  TArray<FString> Texts;
  for (const FWidgetDrawElement& Element : List.Elements) Texts.push_back(Element.Text);
  EXPECT_NE(std::find(Texts.begin(), Texts.end(), "Keep"), Texts.end());
  EXPECT_NE(std::find(Texts.begin(), Texts.end(), "Revert"), Texts.end());

  Screen->RequestApply();  // a second apply while asking does nothing
  EXPECT_EQ(Modal()->GetNumWidgets(), 1);

  Dialog->CloseWithResult(ECommonMessagingResult::Confirmed, true);
  EXPECT_FALSE(Screen->bDisplayConfirmationPending);
  EXPECT_EQ(Screen->ConfirmedResolution, Tried);
  EXPECT_FALSE(Screen->HaveSettingsBeenChanged());
  EXPECT_FLOAT_EQ(Local->GetMusicVolume(), 0.4f);
  EXPECT_EQ(Local->GetScreenResolution(), Tried);
}

TEST_F(SettingsScreenTest, LeftAloneTheConfirmationCountsDownClosesAndReverts) {
  Find<UGameSettingValueDiscreteDynamic_Enum>("WindowMode")->SetValueFromString("WindowedFullscreen");
  Screen->RequestApply();
  ASSERT_TRUE(Screen->bDisplayConfirmationPending);
  TArray<int32> Seconds = {Screen->DisplayConfirmationSeconds};
  for (int32 Tick = 0; Tick < 12 && Screen->bDisplayConfirmationPending; ++Tick) {
    FTSTicker::GetCoreTicker().Tick(1.0f);
    Seconds.push_back(Screen->DisplayConfirmationSeconds);
  }
  EXPECT_EQ(Seconds, (TArray<int32>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_FALSE(Screen->bDisplayConfirmationPending);
  EXPECT_FALSE(Screen->DisplayConfirmationTicker.IsValid());
  EXPECT_EQ(Modal()->GetActiveWidget(), nullptr);
  EXPECT_EQ(Local->GetFullscreenMode(), EWindowMode::Windowed);
  EXPECT_EQ(Local->GetScreenResolution(), FIntPoint(1280, 720));
  EXPECT_FALSE(Screen->HaveSettingsBeenChanged());
}

TEST_F(SettingsScreenTest, BackPopsANestedPageThenDiscardsTheChangesAndCloses) {
  Find<UGameSettingValueDiscreteDynamic_Bool>("VerticalSync")->SetValue(true);
  auto* Audio = Cast<UGameSettingCollection>(Screen->GetRegistry()->FindSettingByDevName("AudioCollection"));
  Screen->PushSettingCollection(Audio);
  ASSERT_EQ(Screen->GetNavigationDepth(), 2);
  EXPECT_FALSE(Screen->NativeOnHandleBackAction());
  EXPECT_EQ(Screen->GetNavigationDepth(), 1);
  EXPECT_TRUE(Local->IsVSyncEnabled()) << "popping a page keeps the changes";
  EXPECT_TRUE(Screen->IsActivated());

  Screen->NativeOnHandleBackAction();
  EXPECT_FALSE(Local->IsVSyncEnabled());
  EXPECT_FALSE(Screen->IsActivated());
}

TEST_F(SettingsScreenTest, TheListShowsThePageAndDrawsADisabledSettingWithItsReason) {
  ASSERT_TRUE(Screen->SelectPage("AccessibilityCollection"));
  const FWidgetDrawList& List = GameInstance->GetSubsystem<UGameViewportSubsystem>()->LayoutAndPaint();
  TArray<FString> Texts;
  for (const FWidgetDrawElement& Element : List.Elements) Texts.push_back(Element.Text);
  const FString Missing = UStringTable::GetMissingEntryText().ToString();
  EXPECT_GT(std::count(Texts.begin(), Texts.end(), Missing), 20) << "texts this table lacks still draw";
  auto* Strength = Screen->GetSettingsPanel()->FindEntryForSetting(Screen->GetRegistry()->FindSettingByDevName("ColorBlindStrength"));
  ASSERT_NE(Strength, nullptr);
  EXPECT_FALSE(Strength->GetIsEnabled());
}

}  // namespace
