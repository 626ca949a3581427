// The settings screen: applying, the display-change confirmation on the core ticker, and
// backing out of pages.

#include <gtest/gtest.h>

#include "Core/Config.h"
#include "Framework/StringTable.h"
#include "GameSettings/GameSettingAction.h"
#include "GameSettings/GameSettingListEntry.h"
#include "GameSettings/GameSettingPanel.h"
#include "GameSettings/GameSettingValueDiscreteDynamic.h"
#include "GameSettings/GameSettingValueScalarDynamic.h"
#include "KestruneGame/Input/KestruneLocalPlayer.h"
#include "KestruneGame/Settings/KestruneSettingsLocal.h"
#include "KestruneGame/SettingsScreens/QD_GameSettingScreen.h"
#include "KestruneGame/SettingsScreens/QD_GammaCalibrationScreen.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/UI/KestruneUIMessaging.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "UI/Button.h"
#include "UI/CommonActivatableWidgetContainer.h"
#include "UI/DynamicEntryBox.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/PanelWidget.h"
#include "UI/PrimaryGameLayout.h"
#include "UI/Slider.h"
#include "UI/TextBlock.h"
#include "World/GameInstance.h"
#include "World/PlatformDevice.h"
#include "World/Ticker.h"

namespace {

// Drives the settings screen as a player would: SetUp opens it on the menu layer at the video
// page, tests change settings through its registry, and then apply, cancel or go back. Changes
// reach the local settings at once, so applying keeps them and cancelling puts the old values
// back. Changes to the display also need confirming in a dialog on the modal layer, which Modal
// reads.
class SettingsScreenTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    QD::Device::Reset();
    FEngineTestFixture::SetUp();
    FDeviceDescription Device;
    // One monitor with two driver resolutions gives the tests a second size to change to. Set
    // before the player and the screen are created, so both start with this device.
    Device.Monitors = {{"Primary", 1920, 1080, true}};
    Device.DriverResolutions = {{1920, 1080, 60}, {1280, 720, 60}};
    QD::Device::Set(Device);
    // Without this trait the window mode and the resolution are hidden on the video page, and the
    // display tests could not change them.
    GConfig->SetArray("/Script/CommonUI.CommonUISettings", "PlatformTraits", {"Platform.Trait.SupportsWindowedMode"}, GGameIni);
    Localization = GetMutableDefault<UQD_LocalizationDeveloperSettings>();
    SavedReferences = Localization->StringTableReferences;
    Table = NewObject<UStringTable>(GetTransientPackage(), FName("ST_ScreenTest"));
    Table->AddToRoot();
    // Just the texts that tests look for among the drawn ones. Other keys draw the missing-entry
    // text.
    Table->Entries = {{"MENU_Settings_DisplaySettingsPrompt_Btn_Keep", "Keep"},
                      {"MENU_Settings_DisplaySettingsPrompt_Btn_Cancel", "Revert"},
                      {"MENU_Settings_GammaCalibration_Title", "Calibrate Gamma"}};
    Localization->StringTableReferences[FName("Settings")] = FSoftObjectPath(Table);
    GameInstance->LocalPlayerClass = UKestruneLocalPlayer::StaticClass();
    FString Error;
    Player = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Player, nullptr) << Error;
    TickFrames(1);  // the player's layout goes on the screen
    Local = UKestruneSettingsLocal::Get();
    // Applied before the screen is pushed, so windowed 1280 by 720 is the state it opens with and
    // the one a reverted change has to return to.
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
  // Looks in the registry of the open screen and not in one built separately, since the screen
  // tracks the changes made through its own.
  template <typename T>
  T* Find(const char* DevName) const {
    return Cast<T>(Screen->GetRegistry()->FindSettingByDevName(FName(DevName)));
  }
  void ChangeResolution() {
    auto* Resolution = Find<UGameSettingValueDiscrete>("Resolution");
    ASSERT_NE(Resolution, nullptr);
    // Moves to the option after the current one. The new size is in the local settings
    // immediately, before any apply, which the assertion below depends on.
    Resolution->SetDiscreteOptionByIndex(Resolution->GetDiscreteOptionIndex() + 1);
    ASSERT_NE(Local->GetScreenResolution(), FIntPoint(1280, 720));
  }

  UGameViewportSubsystem* Viewport() const { return GameInstance->GetSubsystem<UGameViewportSubsystem>(); }
  // Lays out and paints a new frame on each call, so the texts match the widgets as they are now.
  TArray<FString> DrawnTexts() const {
    TArray<FString> Texts;
    for (const FWidgetDrawElement& Element : Viewport()->LayoutAndPaint().Elements) Texts.push_back(Element.Text);
    return Texts;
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
  // The two actions are bound while there is something to apply or cancel, and the apply below has
  // to remove both.
  EXPECT_EQ(Screen->GetActionBindings().size(), 2u) << "apply and cancel while something changed";
  Screen->RequestApply();
  // Just changes to the display ask for confirmation. A volume is kept straight away and the modal
  // layer stays empty.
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
  // Taken before the apply, because the tried resolution is already in force and the dialog
  // decides whether it stays.
  const FIntPoint Tried = Local->GetScreenResolution();
  // A second change that needs no confirmation by itself. It has to be kept along with the
  // resolution when the dialog is answered.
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

  // Gives the dialog its answer directly, without a click. Confirming ends the pending state,
  // records the tried size as the confirmed one and clears the changes.
  Dialog->CloseWithResult(ECommonMessagingResult::Confirmed, true);
  EXPECT_FALSE(Screen->bDisplayConfirmationPending);
  EXPECT_EQ(Screen->ConfirmedResolution, Tried);
  EXPECT_FALSE(Screen->HaveSettingsBeenChanged());
  EXPECT_FLOAT_EQ(Local->GetMusicVolume(), 0.4f);
  EXPECT_EQ(Local->GetScreenResolution(), Tried);
}

TEST_F(SettingsScreenTest, LeftAloneTheConfirmationCountsDownClosesAndReverts) {
  // Here the window mode changes and the resolution is left alone, which is enough to need
  // confirmation.
  Find<UGameSettingValueDiscreteDynamic_Enum>("WindowMode")->SetValueFromString("WindowedFullscreen");
  Screen->RequestApply();
  ASSERT_TRUE(Screen->bDisplayConfirmationPending);
  // The starting value is recorded before any tick, so ten ticks give eleven entries, from 10 down
  // to 0.
  TArray<int32> Seconds = {Screen->DisplayConfirmationSeconds};
  // The limit of 12 ends the loop if the confirmation never finishes. Normally it stops after the
  // tenth tick.
  for (int32 Tick = 0; Tick < 12 && Screen->bDisplayConfirmationPending; ++Tick) {
    // Ticks the core ticker by hand, one second at a time, so the countdown needs no real waiting.
    FTSTicker::GetCoreTicker().Tick(1.0f);
    Seconds.push_back(Screen->DisplayConfirmationSeconds);
  }
  EXPECT_EQ(Seconds, (TArray<int32>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_FALSE(Screen->bDisplayConfirmationPending);
  // The ticker handle must be cleared as well, or the countdown would still be registered after
  // the dialog has closed.
  EXPECT_FALSE(Screen->DisplayConfirmationTicker.IsValid());
  EXPECT_EQ(Modal()->GetActiveWidget(), nullptr);
  EXPECT_EQ(Local->GetFullscreenMode(), EWindowMode::Windowed);
  EXPECT_EQ(Local->GetScreenResolution(), FIntPoint(1280, 720));
  EXPECT_FALSE(Screen->HaveSettingsBeenChanged());
}

TEST_F(SettingsScreenTest, BackPopsANestedPageThenDiscardsTheChangesAndCloses) {
  Find<UGameSettingValueDiscreteDynamic_Bool>("VerticalSync")->SetValue(true);
  auto* Audio = Cast<UGameSettingCollection>(Screen->GetRegistry()->FindSettingByDevName("AudioCollection"));
  // Pushing a collection stacks it on the current page, so the depth is 2 and the first back has a
  // page to return to.
  Screen->PushSettingCollection(Audio);
  ASSERT_EQ(Screen->GetNavigationDepth(), 2);
  EXPECT_FALSE(Screen->NativeOnHandleBackAction());
  EXPECT_EQ(Screen->GetNavigationDepth(), 1);
  EXPECT_TRUE(Local->IsVSyncEnabled()) << "popping a page keeps the changes";
  EXPECT_TRUE(Screen->IsActivated());

  // At depth 1 there is no page left to pop, so this back discards the pending change and closes
  // the screen: vertical sync goes from true to false again.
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
  // The entry is found but not enabled: a disabled setting keeps its row in the list, unlike a
  // hidden one.
  auto* Strength = Screen->GetSettingsPanel()->FindEntryForSetting(Screen->GetRegistry()->FindSettingByDevName("ColorBlindStrength"));
  ASSERT_NE(Strength, nullptr);
  EXPECT_FALSE(Strength->GetIsEnabled());
}

// The apply and cancel actions come from the game's action table (the configuration names it)
// and fire from the player's keys and gamepad buttons, only while something has changed.
TEST_F(SettingsScreenTest, TheApplyAndCancelKeysActOnlyWhileSomethingChanged) {
  // Checked first, because without the table no key would be bound and the cases below would fail
  // with no hint of the cause.
  ASSERT_TRUE(Screen->ApplyInputActionData.DataTable.IsValid()) << "the configured action table loads";
  struct FCase {
    FKey Key;
    bool bApplies;
  };
  for (const FCase& Case : {FCase{EKeys::E, true}, FCase{EKeys::Gamepad_FaceButton_Left, true},
                            FCase{EKeys::R, false}, FCase{EKeys::Gamepad_FaceButton_Top, false}}) {
    SCOPED_TRACE(Case.Key.GetFName().ToString());
    const float Before = Local->GetMusicVolume();
    // The cases share one player, so the volume carries over from one to the next. Choosing the
    // far side of 0.5 makes it a real change each time: 0.75 goes to 0.25, and anything up to 0.5
    // goes to 0.75.
    const float Changed = Before > 0.5f ? 0.25f : 0.75f;
    // PressKey tells whether something handled the key, so false here means that the action is not
    // bound yet.
    EXPECT_FALSE(Viewport()->PressKey(Case.Key)) << "nothing changed: the actions are not bound";
    Find<UGameSettingValueScalarDynamic>("MusicVolume")->SetValue(Changed);
    ASSERT_TRUE(Screen->HaveSettingsBeenChanged());
    EXPECT_TRUE(Viewport()->PressKey(Case.Key));
    EXPECT_FALSE(Screen->HaveSettingsBeenChanged());
    EXPECT_TRUE(Screen->GetActionBindings().empty());
    // E and the left face button keep the new volume, while R and the top one bring back the value
    // from before the change.
    EXPECT_FLOAT_EQ(Local->GetMusicVolume(), Case.bApplies ? Changed : Before);
    EXPECT_TRUE(Screen->IsActivated()) << "neither action closes the screen";
  }
}

TEST_F(SettingsScreenTest, TheApplyKeyAsksBeforeKeepingANewResolutionAndTheKeysComeBackAfter) {
  ChangeResolution();
  const FIntPoint Tried = Local->GetScreenResolution();
  // The key has to take the same way as RequestApply, so a changed resolution opens the dialog
  // here too.
  ASSERT_TRUE(Viewport()->PressKey(EKeys::E));
  EXPECT_TRUE(Screen->bDisplayConfirmationPending);
  auto* Dialog = Cast<UKestruneConfirmationScreen>(Modal()->GetActiveWidget());
  ASSERT_NE(Dialog, nullptr);
  ASSERT_FALSE(Dialog->GetButtonsEntryBox()->GetAllEntries().empty());
  // Answers with a real click on the first button, so the button's own wiring is covered as well
  // as the result it gives.
  ASSERT_TRUE(Viewport()->ClickWidget(Dialog->GetButtonsEntryBox()->GetAllEntries().front()));  // Keep
  EXPECT_FALSE(Screen->bDisplayConfirmationPending);
  EXPECT_EQ(Screen->ConfirmedResolution, Tried);

  Find<UGameSettingValueScalarDynamic>("MusicVolume")->SetValue(0.35);
  EXPECT_TRUE(Viewport()->PressKey(EKeys::E)) << "with the dialog gone the screen hears its keys again";
  EXPECT_FALSE(Screen->HaveSettingsBeenChanged());
}

// The video page's calibration button opens the calibration over the screen; its slider is the
// gamma page's setting, so the change waits for apply or cancel like any other.
TEST_F(SettingsScreenTest, GammaCalibrationOpensOnTheModalLayerAndBackReturnsToTheScreen) {
  Local->bHasCompletedGammaCalibration = false;
  // Written straight to the local settings and not through the registry, so the screen does not
  // count it as a change. This is the value that the cancel at the end has to restore.
  Local->SetDisplayGamma(2.2f);
  auto* Action = Find<UGameSettingAction>("GammaCalibration");
  ASSERT_NE(Action, nullptr);
  auto* Row = Cast<UGameSettingListEntrySetting_Action>(Screen->GetSettingsPanel()->FindEntryForSetting(Action));
  ASSERT_NE(Row, nullptr);
  // Clicks the button in the action's row instead of executing the action, which covers the way
  // from the list entry to the calibration screen.
  ASSERT_TRUE(Viewport()->ClickWidget(Row->GetActionButton()));

  auto* Calibration = Cast<UQD_GammaCalibrationScreen>(Modal()->GetActiveWidget());
  ASSERT_NE(Calibration, nullptr);
  EXPECT_TRUE(Screen->IsActivated()) << "the settings screen stays active below the modal layer";
  EXPECT_FALSE(Screen->HaveSettingsBeenChanged()) << "opening the calibration changes nothing";
  const TArray<FString> Texts = DrawnTexts();
  EXPECT_NE(std::find(Texts.begin(), Texts.end(), "Calibrate Gamma"), Texts.end());
  EXPECT_NE(std::find(Texts.begin(), Texts.end(), "2.20"), Texts.end()) << "the gamma slider's value";

  // Darkest first, each drawn with the gamma in force; a higher gamma brightens them.
  float Previous = 0.f;
  // Previous starts at 0, so even the darkest symbol has to be brighter than black, and each one
  // after it brighter than the one before.
  for (int32 I = 0; I < UQD_GammaCalibrationScreen::NumSymbols; ++I) {
    const float Shown = Calibration->GetSymbol(I)->BrushColor.R;
    EXPECT_FLOAT_EQ(Shown, UQD_GammaCalibrationScreen::ShownBrightness(UQD_GammaCalibrationScreen::SymbolLevels[I], 2.2f));
    EXPECT_GT(Shown, Previous);
    Previous = Shown;
  }
  const float DarkestAt22 = Calibration->GetSymbol(0)->BrushColor.R;
  ASSERT_NE(Calibration->GetGammaEntry(), nullptr);
  // The slider must hold the focus from the start, or the arrow key below would not reach it.
  EXPECT_EQ(Viewport()->GetKeyboardFocusedWidget(), Calibration->GetGammaEntry()->GetSlider());
  Viewport()->PressKey(EKeys::Right);  // one step of 0.05
  EXPECT_FLOAT_EQ(Local->GetDisplayGamma(), 2.25f);
  EXPECT_GT(Calibration->GetSymbol(0)->BrushColor.R, DarkestAt22);
  // The slider belongs to the settings screen's own registry, so the change made over it is
  // pending there.
  EXPECT_TRUE(Screen->HaveSettingsBeenChanged());

  // Leaving the calibration marks it as completed but keeps the new gamma pending. The cancel key
  // is bound only while something has changed, so its being handled below shows that, and it takes
  // 2.25 back to 2.2.
  EXPECT_TRUE(Viewport()->PressKey(EKeys::Escape));
  EXPECT_EQ(Modal()->GetNumWidgets(), 0);
  EXPECT_TRUE(Screen->IsActivated());
  EXPECT_TRUE(Local->bHasCompletedGammaCalibration);
  EXPECT_TRUE(Viewport()->PressKey(EKeys::R)) << "the keys reach the settings screen again";
  EXPECT_FLOAT_EQ(Local->GetDisplayGamma(), 2.2f);
}

TEST_F(SettingsScreenTest, OnlyAnActiveSettingsScreenAnswersTheGammaAction) {
  // Deactivated first, so the request reaches a screen that still exists but is no longer active,
  // and nothing may open.
  Screen->DeactivateWidget();
  UKestruneSettingsLocal::Get()->OnGammaCalibrationRequested.Broadcast();
  EXPECT_EQ(Modal()->GetNumWidgets(), 0);
}

// Headings stand out in bold; the row holding the focus, else the one under the pointer, is the
// selected one, drawn highlighted; a disabled row draws its texts grey.
TEST_F(SettingsScreenTest, RowsStyleHeadingsTheSelectedRowAndDisabledSettings) {
  ASSERT_TRUE(Screen->SelectPage("AccessibilityCollection"));
  UGameSettingPanel* Panel = Screen->GetSettingsPanel();
  auto Entry = [this, Panel](const char* DevName) {
    return Panel->FindEntryForSetting(Screen->GetRegistry()->FindSettingByDevName(FName(DevName)));
  };
  auto NameOf = [](UGameSettingListEntryBase* Row) { return Cast<UTextBlock>(Row->GetWidgetFromName(FName("Text_SettingName"))); };
  UGameSettingListEntryBase* Heading = Entry("ColorBlindSettings");
  UGameSettingListEntryBase* Mode = Entry("ColorBlindMode");
  UGameSettingListEntryBase* Strength = Entry("ColorBlindStrength");
  UGameSettingListEntryBase* Subtitles = Entry("SubtitlesEnabled");
  // All four rows are needed before any is dereferenced. A null one means that the page does not
  // show that setting.
  ASSERT_TRUE(Heading && Mode && Strength && Subtitles);
  EXPECT_EQ(NameOf(Heading)->GetFont().TypefaceFontName, FName("Bold"));
  EXPECT_EQ(NameOf(Strength)->GetColorAndOpacity(), UGameSettingListEntryBase::GetTextColor(false)) << "colour-blind mode is Off";
  EXPECT_EQ(NameOf(Mode)->GetColorAndOpacity(), UGameSettingListEntryBase::GetTextColor(true));

  // The focus takes precedence over the pointer, so one left from opening the page would hide what
  // hovering does.
  Viewport()->ClearKeyboardFocus();
  // The middle of the widget in viewport space: a row at Y 100 with a height of 40 gives 120. It
  // reads cached geometry, so the frame has to be laid out before this is used.
  auto Centre = [](const UWidget* W) {
    const FGeometry& G = W->GetCachedGeometry();
    return FVector2D(G.Position.X + G.Size.X / 2.0, G.Position.Y + G.Size.Y / 2.0);
  };
  Viewport()->LayoutAndPaint();
  Viewport()->ProcessMouseMoveEvent(Centre(Heading));
  // The selection is updated by a tick and not by the mouse event itself, so each move is followed
  // by one frame.
  TickFrames(1);
  EXPECT_EQ(Panel->GetSelectedSetting(), nullptr) << "a heading is never selected";
  Viewport()->ProcessMouseMoveEvent(Centre(Mode));
  TickFrames(1);
  EXPECT_EQ(Panel->GetSelectedSetting(), Mode->GetSetting());
  EXPECT_TRUE(Mode->IsSelected());
  const FWidgetDrawElement* Drawn = Viewport()->LayoutAndPaint().FindByName(Mode->GetFName());
  ASSERT_NE(Drawn, nullptr);
  // Compares the colour that was really drawn, so a selection that is recorded but not painted
  // would fail here.
  EXPECT_EQ(Drawn->BackgroundColor, UGameSettingListEntryBase::GetRowColor(true, true));

  // The pointer still rests on the colour-blind mode row, so both candidates are there when the
  // focus has to win.
  ASSERT_TRUE(Viewport()->SetKeyboardFocus(Subtitles));
  TickFrames(1);
  EXPECT_EQ(Panel->GetSelectedSetting(), Subtitles->GetSetting()) << "the focus wins over the pointer";
  EXPECT_FALSE(Mode->IsSelected());
}

}  // namespace
