// The audio part of the machine's settings: volumes reach the play world's user mix, missing
// buses are reported, headphone mode saves itself unless something above a game setting fixed it,
// and HDR audio switches the submix chains.

#include <gtest/gtest.h>

#include "Audio/AudioModulation.h"
#include "Core/Config.h"
#include "Core/Console.h"
#include "Core/FileManager.h"
#include "KestruneGame/Audio/KestruneAudioSettings.h"
#include "KestruneGame/Settings/KestruneSettingsLocal.h"
#include "Object/SoftObjectPath.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "World/PlatformDevice.h"

namespace {

// Checks the audio settings by what they leave behind: records kept by a recorder subsystem in the
// play world, lines in the log, a console variable and the saved file. SetUp points the shared
// default object of the audio settings at objects made for the test, and TearDown puts the old
// paths back so that later tests don't see them. A setter or an apply call on the settings object
// then drives the mix, and the recorder's last entries show what arrived. The music bus is left
// empty on purpose, so the tests start with one bus short.
class LocalAudioSettingsTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    QD::Device::Reset();
    FEngineTestFixture::SetUp();
    Audio = GetMutableDefault<UKestruneAudioSettings>();
    // The braces fill the unnamed struct by position, five paths and then the two chains. A field
    // moved or added there must be matched here, because neighbours of the same type would swap
    // without a compile error. The copy also has to come before the assignments below.
    Saved = {Audio->UserSettingsControlBusMix, Audio->OverallVolumeControlBus, Audio->AmbientVolumeControlBus,
             Audio->SoundFXVolumeControlBus,    Audio->MusicVolumeControlBus,    Audio->HDRAudioSubmixEffectChain,
             Audio->LDRAudioSubmixEffectChain};
    Mix = Make<USoundControlBusMix>("UserMix");
    Audio->UserSettingsControlBusMix = FSoftObjectPath(Mix);
    Audio->OverallVolumeControlBus = FSoftObjectPath(Make<USoundControlBus>("Bus_Overall"));
    Audio->AmbientVolumeControlBus = FSoftObjectPath(Make<USoundControlBus>("Bus_Ambient"));
    Audio->SoundFXVolumeControlBus = FSoftObjectPath(Make<USoundControlBus>("Bus_SoundFX"));
    Audio->MusicVolumeControlBus = FSoftObjectPath();  // missing
  }
  // The paths go back before the roots are removed, so the shared settings no longer name the
  // test's objects once these can be collected.
  void TearDown() override {
    Audio->UserSettingsControlBusMix = Saved.UserSettingsControlBusMix;
    Audio->OverallVolumeControlBus = Saved.OverallVolumeControlBus;
    Audio->AmbientVolumeControlBus = Saved.AmbientVolumeControlBus;
    Audio->SoundFXVolumeControlBus = Saved.SoundFXVolumeControlBus;
    Audio->MusicVolumeControlBus = Saved.MusicVolumeControlBus;
    Audio->HDRAudioSubmixEffectChain = Saved.HDRAudioSubmixEffectChain;
    Audio->LDRAudioSubmixEffectChain = Saved.LDRAudioSubmixEffectChain;
    for (UObject* Object : Made) Object->RemoveFromRoot();
    FEngineTestFixture::TearDown();
  }
  // A soft path doesn't keep its object alive, and neither does a raw pointer in a test. The root
  // does, and Made remembers the object so that TearDown can undo it. The name matters too, since
  // the records are compared by name.
  template <typename T>
  T* Make(const char* Name) {
    T* Object = NewObject<T>(GetTransientPackage(), FName(Name));
    Object->AddToRoot();
    Made.push_back(Object);
    return Object;
  }
  UAudioMixRecorder& Recorder() { return *World->GetSubsystem<UAudioMixRecorder>(); }
  // Fetched anew on each call because CreateGameUserSettings puts a new object in place; a
  // reference kept across it would still mean the former one.
  static UKestruneSettingsLocal& Settings() { return *UKestruneSettingsLocal::Get(); }

  UKestruneAudioSettings* Audio = nullptr;
  struct {
    FSoftObjectPath UserSettingsControlBusMix, OverallVolumeControlBus, AmbientVolumeControlBus,
        SoundFXVolumeControlBus, MusicVolumeControlBus;
    TArray<FKestruneSubmixEffectChainMap> HDRAudioSubmixEffectChain, LDRAudioSubmixEffectChain;
  } Saved;
  USoundControlBusMix* Mix = nullptr;
  TArray<UObject*> Made;
};

TEST_F(LocalAudioSettingsTest, AMissingBusIsReportedWhileTheOthersWork) {
  const char* Missing = "LoadUserControlBusMix Overall Control Bus 'Music' missing from Kestrune Audio Settings";
  const char* NoMix = "SetVolumeForControlBus No Control Bus Mix for buss Music";
  Log.Clear();
  Settings().ApplyNonResolutionSettings();
  EXPECT_EQ(Log.Count(Missing), 1);
  // How often an apply reports the music bus is left open, so the count is taken as a base and the
  // later check looks just at what the two setters add.
  const int32 AfterApply = Log.Count(NoMix);
  EXPECT_GE(AfterApply, 1);
  EXPECT_EQ(Recorder().GetActiveMixes(), TArray<FName>{FName("UserMix")});

  // A volume is passed on unclamped, with the short attack and release of a direct change.
  Settings().SetOverallVolume(1.5f);
  Settings().SetMusicVolume(0.0f);
  EXPECT_EQ(Log.Count(Missing), 1);
  EXPECT_EQ(Log.Count(NoMix), AfterApply + 2);
  const FAudioMixRecord& Last = Recorder().GetRecords().back();
  ASSERT_EQ(Last.Call, EAudioMixCall::Update);
  // Three stages are the overall, ambient and effects buses. The update carries all buses that
  // could be loaded, not just the one whose volume changed, and the missing music bus takes no
  // slot.
  ASSERT_EQ(Last.Stages.size(), 3u);
  EXPECT_EQ(Last.Stages[0].Bus, FName("Bus_Overall"));
  EXPECT_EQ(Last.Stages[0].Value, 1.5f);
  EXPECT_EQ(Last.Stages[0].AttackTime, 0.01f);
  EXPECT_EQ(Last.FadeTime, -1.0f);
  EXPECT_EQ(Settings().GetMusicVolume(), 0.0f);
}

TEST_F(LocalAudioSettingsTest, WithoutAMixVolumesAreOnlyStored) {
  // The buses stay valid here, so the lack of updates below comes from the missing mix alone. The
  // setter must still keep 0.3, or the player's choice would be lost along with the sound.
  Audio->UserSettingsControlBusMix = FSoftObjectPath();
  Settings().SetAmbientVolume(0.3f);
  EXPECT_EQ(Settings().GetAmbientVolume(), 0.3f);
  EXPECT_GE(Log.Count("UserControlBusMix Settings Failed to Load."), 1);
  EXPECT_EQ(Recorder().CountCalls(EAudioMixCall::Update), 0);
}

TEST_F(LocalAudioSettingsTest, HeadphoneModeSavesItselfOnceUnlessFixedHigherUp) {
  UKestruneSettingsLocal& S = Settings();
  IConsoleVariable* Binaural = IConsoleManager::Get().FindConsoleVariable("au.DisableBinauralSpatialization");
  const FString File = FConfigCacheIni::GetSavedFilename(GGameUserSettingsIni);
  ASSERT_TRUE(S.CanModifyHeadphoneModeEnabled());
  S.SetHeadphoneModeEnabled(true);
  EXPECT_TRUE(S.IsHeadphoneModeEnabled());
  // The variable has the opposite sense to the setting: headphone mode on means "disable" is 0.
  EXPECT_EQ(Binaural->GetInt(), 0);
  EXPECT_TRUE(IFileManager::Get().FileExists(File));
  // With the file gone, its mere existence after the second call tells whether an equal value was
  // written again.
  IFileManager::Get().Delete(File);
  S.SetHeadphoneModeEnabled(true);
  EXPECT_FALSE(IFileManager::Get().FileExists(File));  // unchanged: not written again

  // The command line ranks above a game setting, so from here the variable is fixed. The setter
  // must then change neither side: the stored mode stays on and the variable stays 1, even though
  // the two now disagree.
  Binaural->Set(1, ECVF_SetByCommandline);
  EXPECT_FALSE(S.CanModifyHeadphoneModeEnabled());
  S.SetHeadphoneModeEnabled(false);
  EXPECT_TRUE(S.IsHeadphoneModeEnabled());
  EXPECT_EQ(Binaural->GetInt(), 1);
}

TEST_F(LocalAudioSettingsTest, ALoadedHeadphoneModeAppliesAtOnce) {
  Settings().SetHeadphoneModeEnabled(true);  // saves itself
  IConsoleVariable* Binaural = IConsoleManager::Get().FindConsoleVariable("au.DisableBinauralSpatialization");
  // Moved away from the value that headphone mode writes, and at game setting priority so that a
  // later write of the same rank still gets through. No apply call follows, so the 0 at the end
  // has to come from loading the file.
  Binaural->Set(1, ECVF_SetByGameSetting);
  GConfig->Reset();
  UGameUserSettings::CreateGameUserSettings();
  EXPECT_TRUE(Settings().IsHeadphoneModeEnabled());
  EXPECT_EQ(Binaural->GetInt(), 0);
}

TEST_F(LocalAudioSettingsTest, HDRAudioSwitchesTheSubmixChains) {
  USoundSubmix* Shared = Make<USoundSubmix>("Submix_Master");
  USoundSubmix* LDROnly = Make<USoundSubmix>("Submix_LDRCompressor");
  USoundEffectSubmixPreset* Preset = Make<USoundEffectSubmixPreset>("Preset_HDR");
  Audio->HDRAudioSubmixEffectChain = {{FSoftObjectPath(Shared), {FSoftObjectPath(Preset)}}};
  // The first submix is in both chains and the second in the LDR chain alone. Switching to HDR
  // therefore overrides the first with its preset and clears the second, which makes two records;
  // the first needs no clear of its own.
  Audio->LDRAudioSubmixEffectChain = {{FSoftObjectPath(Shared), {}}, {FSoftObjectPath(LDROnly), {}}};
  // The world already exists when the chains are filled in, so the subsystem is told to read them
  // now, before the switch uses them.
  World->GetSubsystem<UKestruneAudioMixEffectsSubsystem>()->LoadAssetsFromSettings();
  Settings().SetHDRAudioModeEnabled(true);
  EXPECT_TRUE(Settings().IsHDRAudioModeEnabled());
  const TArray<FAudioMixRecord>& Records = Recorder().GetRecords();
  ASSERT_EQ(Records.size(), 2u);
  EXPECT_EQ(Records[0].Call, EAudioMixCall::SetSubmixChainOverride);
  EXPECT_EQ(Records[0].Presets, TArray<FName>{FName("Preset_HDR")});
  EXPECT_EQ(Records[1].Call, EAudioMixCall::ClearSubmixChainOverride);
  // For a submix call the record's Mix field holds the submix name.
  EXPECT_EQ(Records[1].Mix, FName("Submix_LDRCompressor"));
}

}  // namespace
