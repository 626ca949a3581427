// A player's shared settings: the save slot and what it refuses, the change-and-dirty rule,
// the HUD modes, and what applying pushes out (subtitles, dialogue speed, background audio,
// culture, key bindings).

#include <gtest/gtest.h>

#include "Audio/AudioModulation.h"
#include "Core/Config.h"
#include "Core/FileManager.h"
#include "Framework/Internationalization.h"
#include "Input/EnhancedInputSubsystems.h"
#include "Input/EnhancedInputUserSettings.h"
#include "KestruneGame/Input/KestruneLocalPlayer.h"
#include "KestruneGame/Settings/KestruneSettingsShared.h"
#include "KestruneGame/Dialogue/QD_DialogueSubsystem.h"
#include "Testing/EngineTestFixture.h"
#include "World/GameInstance.h"
#include "World/PlatformDevice.h"

namespace {

// Drives the shared settings through a local player, as the game does: a test calls StartPlayer,
// takes the settings object from that player, changes it and checks what reaches the subsystems,
// the config and the device values. Setters store a value, and some push it out at once, while the
// rest waits for ApplyAllSettings. The slot file is shared between SaveToSlot, WriteSlot and
// LoadOrCreateForLocalPlayer, so their order within a test matters.
class SharedSettingsTest : public FEngineTestFixture {
 protected:
  // The culture and the device values are reached through statics, not through the fixture, so a
  // test that changes them would leak into the next one without these resets. The device goes
  // last, which also wipes whatever the base teardown still writes to it.
  void TearDown() override {
    FInternationalization::Get().Reset();
    FEngineTestFixture::TearDown();
    QD::Device::Reset();
  }
  // The player class has to be set before the player is created, or the cast gives null. A failed
  // creation is recorded with its error text, but null is still returned.
  UKestruneLocalPlayer* StartPlayer(int32 ControllerId = 0) {
    GameInstance->LocalPlayerClass = UKestruneLocalPlayer::StaticClass();
    FString Error;
    auto* Player = Cast<UKestruneLocalPlayer>(GameInstance->CreateLocalPlayer(ControllerId, Error));
    EXPECT_NE(Player, nullptr) << Error;
    return Player;
  }
  // The path comes from the save game class, so WriteSlot puts its text exactly where the load
  // looks for user 0.
  static FString SlotFile(int32 User = 0) { return ULocalPlayerSaveGame::GetSlotFilename("SharedGameSettings", User); }
  // ASSERT_TRUE needs a void function and leaves only this helper: after a failed write the
  // calling test carries on.
  static void WriteSlot(const FString& Text) { ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, SlotFile())); }
};

TEST_F(SharedSettingsTest, AFreshSlotHoldsTheDefaultsAndTheNextProcessReadsWhatOneSaved) {
  UKestruneLocalPlayer* Player = StartPlayer();
  UKestruneSettingsShared* S = Player->GetSharedSettings();
  ASSERT_NE(S, nullptr);
  // The player hands out one settings object, so a change made through one call is seen through
  // the next.
  EXPECT_EQ(S, Player->GetSharedSettings());
  // WasLoaded tells values read from a slot from fresh defaults; here no slot was read, so the
  // checks below pin the defaults themselves.
  EXPECT_FALSE(S->WasLoaded());
  for (bool Flag : {S->GetStaminaMeterVisible(), S->GetHotbarVisible(), S->GetInputLegendVisible(),
                    S->GetToastersVisible(), S->GetQuestTrackerVisible(), S->GetShortcutsVisible(),
                    S->GetTimeOfDayVisible(), S->GetWeaponInfoVisible(), S->GetInteractionWidgetsVisible(),
                    S->GetFloaterWidgetsVisible(), S->GetSubtitlesEnabled()}) {
    EXPECT_TRUE(Flag);
  }
  EXPECT_EQ(S->GetSubtitleDisplaySpeed(), ESubtitleDisplaySpeed::Medium);
  EXPECT_EQ(S->GetSubtitlesTextSize(), ESubtitleDisplayTextSize::Medium);
  EXPECT_EQ(S->GetMouseSensitivityX(), 1.0);
  EXPECT_EQ(S->GetMouseSensitivityY(), 1.0);
  EXPECT_FALSE(S->GetInvertVerticalAxis());
  EXPECT_EQ(S->GetGamepadLookSensitivityPreset(), EKestruneGamepadSensitivity::Normal);
  EXPECT_EQ(S->GetAllowAudioInBackgroundSetting(), EKestruneAllowBackgroundAudioSetting::Off);

  // The values differ from the defaults checked above (2.5 against 1.0, true against false, Slow
  // against Medium), so reading them back proves that the slot was used.
  S->SetMouseSensitivityX(2.5);
  S->SetInvertVerticalAxis(true);
  S->SetSubtitleDisplaySpeed(ESubtitleDisplaySpeed::Slow);
  S->SetColorBlindMode(EColorBlindMode::Tritanope);
  S->SaveToSlot();
  // A second load stands in for the next process: it goes through the slot file and not through
  // the object the player holds.
  UKestruneSettingsShared* Next = UKestruneSettingsShared::LoadOrCreateForLocalPlayer(Player);
  ASSERT_NE(Next, nullptr);
  EXPECT_TRUE(Next->WasLoaded());
  EXPECT_EQ(Next->GetSavedDataVersion(), 1);
  EXPECT_EQ(Next->GetMouseSensitivityX(), 2.5);
  EXPECT_TRUE(Next->GetInvertVerticalAxis());
  EXPECT_EQ(Next->GetSubtitleDisplaySpeed(), ESubtitleDisplaySpeed::Slow);
  EXPECT_EQ(Next->GetColorBlindMode(), EColorBlindMode::Tritanope);
  // Without a player there is no settings object at all, not even one with defaults.
  EXPECT_EQ(UKestruneSettingsShared::LoadOrCreateForLocalPlayer(nullptr), nullptr);
}

// Two kinds of bad slot are told apart. With bDefaults the whole file is refused and WasLoaded is
// false; otherwise the file is accepted and only its bad values are replaced.
TEST_F(SharedSettingsTest, ADamagedOversizedOrNewerSlotGivesTheDefaults) {
  UKestruneLocalPlayer* Player = StartPlayer();
  const struct {
    const char* Name;
    FString Text;
    bool bDefaults;
  } Cases[] = {
      {"newer version", "[SaveGame]\nSavedDataVersion=2\nMouseSensitivityX=3\n", true},
      {"no version", "[SaveGame]\nMouseSensitivityX=3\n", true},
      {"garbage", FString("\x01\x02not a slot at all"), true},
      {"too large", "[SaveGame]\nSavedDataVersion=1\nMouseSensitivityX=3\n" + FString(1024 * 1024, ' '), true},
      {"hostile values", "[SaveGame]\nSavedDataVersion=1\nMouseSensitivityX=nan\nMouseSensitivityY=3\n"
                         "ColorBlindStrength=15\nSubtitleDisplaySpeed=Warp\n", false},
  };
  for (const auto& Case : Cases) {
    // Each case overwrites the same slot file, so the load has to follow before the next case is
    // written.
    WriteSlot(Case.Text);
    UKestruneSettingsShared* S = UKestruneSettingsShared::LoadOrCreateForLocalPlayer(Player);
    ASSERT_NE(S, nullptr) << Case.Name;
    EXPECT_EQ(S->WasLoaded(), !Case.bDefaults) << Case.Name;
    // One check serves both kinds: a refused file must not let its 3 through, and the accepted
    // file's nan must fall back to 1.0.
    EXPECT_EQ(S->GetMouseSensitivityX(), 1.0) << Case.Name;
    // One bad value does not cost the others: the 3 beside the nan is kept, a strength of 15 is
    // clamped to 10, and the unknown speed Warp becomes Medium.
    if (!Case.bDefaults) {
      EXPECT_EQ(S->GetMouseSensitivityY(), 3.0);
      EXPECT_EQ(S->GetColorBlindStrength(), 10);
      EXPECT_EQ(S->GetSubtitleDisplaySpeed(), ESubtitleDisplaySpeed::Medium);
    }
  }
}

TEST_F(SharedSettingsTest, SettersMarkDirtyAndRaiseTheEventOnlyOnAChange) {
  UKestruneSettingsShared* S = StartPlayer()->GetSharedSettings();
  int32 Events = 0;
  S->OnSharedSettingChanged.AddLambda([&](UKestruneSettingsShared*) { ++Events; });

  // This setter stands outside the event rule. 15 is clamped to 10 and -3 to 0, so the stored
  // strength moves from 10 to 0 and the device value is written at once, yet no event is raised
  // and the object stays clean.
  S->SetColorBlindStrength(15);
  EXPECT_EQ(S->GetColorBlindStrength(), 10);
  EXPECT_EQ(QD::Device::EngineValues().ColorVisionDeficiencySeverity, 10);
  S->SetColorBlindStrength(-3);
  EXPECT_EQ(S->GetColorBlindStrength(), 0);
  EXPECT_EQ(Events, 0);
  EXPECT_FALSE(S->IsDirty());

  S->SetHotbarVisible(true);
  EXPECT_EQ(Events, 0);
  // NaN compares unequal to every number, so a plain "is it different" test would take it for a
  // change. The setter has to reject it first, and the value stays 1.0.
  S->SetMouseSensitivityY(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(S->GetMouseSensitivityY(), 1.0);
  EXPECT_EQ(Events, 0);

  // A preset raises an event for each of its changes and not one for the whole, so a handler must
  // cope with eight calls in a row.
  S->ApplyImmersiveMode();
  EXPECT_EQ(Events, 8);
  EXPECT_TRUE(S->IsDirty());
  EXPECT_TRUE(S->GetHotbarVisible());
  EXPECT_FALSE(S->GetToastersVisible());
  Events = 0;
  S->ApplyDefaultMode();
  EXPECT_EQ(Events, 8);
}

TEST_F(SharedSettingsTest, ApplyingPushesSubtitlesDialogueSpeedAndKeyBindings) {
  UKestruneLocalPlayer* Player = StartPlayer();
  UKestruneSettingsShared* S = Player->GetSharedSettings();
  auto* Dialogue = World->GetSubsystem<UQD_DialogueSubsystem>();
  auto* Subtitles = USubtitleDisplaySubsystem::Get(Player);
  ASSERT_NE(Dialogue, nullptr);
  ASSERT_NE(Subtitles, nullptr);
  EXPECT_EQ(Dialogue->SubtitleCharactersPerSecond, 12);

  // The setter only stores the speed. The dialogue subsystem stays at 12 characters per second
  // until ApplyAllSettings moves it to 16.
  S->SetSubtitleDisplaySpeed(ESubtitleDisplaySpeed::VeryFast);
  EXPECT_EQ(Dialogue->SubtitleCharactersPerSecond, 12);
  int32 InputApplied = 0;
  auto* Input = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(Player);
  ASSERT_TRUE(Input && Input->GetUserSettings());
  Input->GetUserSettings()->OnSettingsApplied.AddLambda([&] { ++InputApplied; });
  S->ApplyAllSettings();
  EXPECT_EQ(Dialogue->SubtitleCharactersPerSecond, 16);
  EXPECT_EQ(Subtitles->GetSubtitleDisplayOptions().SubtitleDisplaySpeed, ESubtitleDisplaySpeed::VeryFast);
  EXPECT_EQ(Subtitles->GetSubtitleDisplayOptions().SubtitleBackgroundOpacity, ESubtitleDisplayBackgroundOpacity::Medium);
  EXPECT_EQ(InputApplied, 1);

  // The same text size still hands the format over.
  const int32 Before = Subtitles->GetFormatChangeCount();
  // Unlike the HUD flags, this setter does not stop at an equal value. The check is a difference
  // because applying may already have raised the count.
  S->SetSubtitlesTextSize(S->GetSubtitlesTextSize());
  EXPECT_EQ(Subtitles->GetFormatChangeCount(), Before + 1);

  // Saving the shared settings also asks the input user settings to save, so key bindings are
  // stored along with them.
  const int32 Saves = Input->GetUserSettings()->GetSaveRequestCount();
  S->SaveToSlot();
  EXPECT_EQ(Input->GetUserSettings()->GetSaveRequestCount(), Saves + 1);
}

TEST_F(SharedSettingsTest, OnlyThePrimaryPlayerSetsTheBackgroundVolume) {
  UKestruneSettingsShared* First = StartPlayer(0)->GetSharedSettings();
  UKestruneSettingsShared* Second = StartPlayer(1)->GetSharedSettings();
  // Starting from 0 makes a write by the second player visible, since AllSounds would turn it into
  // 1. The multiplier is a single value for the audio device, so two players cannot each have
  // their own.
  FAudioDeviceValues::SetUnfocusedVolumeMultiplier(0.0f);
  Second->SetAllowAudioInBackgroundSetting(EKestruneAllowBackgroundAudioSetting::AllSounds);
  EXPECT_EQ(FAudioDeviceValues::GetUnfocusedVolumeMultiplier(), 0.0f);
  First->SetAllowAudioInBackgroundSetting(EKestruneAllowBackgroundAudioSetting::AllSounds);
  EXPECT_EQ(FAudioDeviceValues::GetUnfocusedVolumeMultiplier(), 1.0f);
  First->SetAllowAudioInBackgroundSetting(EKestruneAllowBackgroundAudioSetting::Off);
  EXPECT_EQ(FAudioDeviceValues::GetUnfocusedVolumeMultiplier(), 0.0f);
}

TEST_F(SharedSettingsTest, APendingCultureIsWrittenOnlyWhenTheEngineTakesIt) {
  // The list of cultures must be in the config before applying, as it decides which pending
  // culture is accepted: "de" is in it, "xx" is not.
  GConfig->SetArray("Internationalization", "AvailableCultures", {"en", "de"}, GGameIni);
  UKestruneSettingsShared* S = StartPlayer()->GetSharedSettings();
  S->PendingCulture = "xx";
  S->ApplyAllSettings();
  FString Written;
  EXPECT_FALSE(GConfig->GetString("Internationalization", "Culture", Written, GGameUserSettingsIni));
  // A refused culture is dropped as well, so the next apply does not try it again.
  EXPECT_TRUE(S->PendingCulture.IsEmpty());

  S->PendingCulture = "de";
  S->ApplyAllSettings();
  EXPECT_EQ(FInternationalization::Get().GetCurrentCulture(), "de");
  ASSERT_TRUE(GConfig->GetString("Internationalization", "Culture", Written, GGameUserSettingsIni));
  EXPECT_EQ(Written, "de");

  // Going back to the default removes the Culture key instead of writing "en", which leaves no
  // stored choice behind.
  S->bResetCultureToDefault = true;
  S->ApplyAllSettings();
  EXPECT_EQ(FInternationalization::Get().GetCurrentCulture(), "en");
  EXPECT_FALSE(GConfig->GetString("Internationalization", "Culture", Written, GGameUserSettingsIni));
}

}  // namespace
