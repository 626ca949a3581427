// The mix in force: overrides for loading screens and videos, the settings mix with its volume
// stages, and the submix chains of the audio modes.

#include <gtest/gtest.h>

#include "Audio/AudioModulation.h"
#include "KestruneGame/Audio/KestruneAudioMixEffectsSubsystem.h"
#include "KestruneGame/Audio/KestruneAudioSettings.h"
#include "KestruneGame/Settings/KestruneSettingsLocal.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "UI/LoadingScreenManager.h"
#include "World/GameInstance.h"

namespace {

// Gives each test a subsystem whose mixes and buses are plain named objects, and reads the outcome
// back from the recorder. Assertions compare names, so the strings passed to Make are what ties a
// record to its asset.
class AudioMixEffectsTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Effects = World->GetSubsystem<UKestruneAudioMixEffectsSubsystem>();
    ASSERT_NE(Effects, nullptr);
    Effects->UserMix = Make<USoundControlBusMix>("Mix_User");
    Effects->LoadingScreenMix = Make<USoundControlBusMix>("Mix_Loading");
    Effects->VideoMix = Make<USoundControlBusMix>("Mix_Video");
    Effects->OverallControlBus = Make<USoundControlBus>("Bus_Overall");
    Effects->MusicControlBus = Make<USoundControlBus>("Bus_Music");
    Effects->SoundFXControlBus = Make<USoundControlBus>("Bus_SoundFX");
    Effects->AmbientControlBus = Make<USoundControlBus>("Bus_Ambient");
    // Drops whatever was recorded while the world started, so each test counts from zero.
    Recorder().Clear();
  }
  template <typename T>
  T* Make(const char* Name) {
    return NewObject<T>(World, FName(Name));
  }
  UAudioMixRecorder& Recorder() { return *World->GetSubsystem<UAudioMixRecorder>(); }
  TArray<FName> Active() { return Recorder().GetActiveMixes(); }

  UKestruneAudioMixEffectsSubsystem* Effects = nullptr;
};

// Walks the state from video to loading screen to user mix. The video ends while the loading
// screen is in force, so when the loading screen ends the user mix returns and not the video mix.
TEST_F(AudioMixEffectsTest, TheLatestOverrideWinsAndEndingAnotherChangesNothing) {
  Effects->SetVideoIsPlaying(true);
  EXPECT_EQ(Active(), TArray<FName>{FName("Mix_Video")});
  ULoadingScreenManager* Manager = GameInstance->GetSubsystem<ULoadingScreenManager>();
  ASSERT_NE(Manager, nullptr);
  // Broadcasting the delegate drives the subsystem without showing a loading screen.
  Manager->OnLoadingScreenVisibilityChangedDelegate().Broadcast(true);
  EXPECT_EQ(Active(), TArray<FName>{FName("Mix_Loading")});
  EXPECT_EQ(Effects->GetActiveMixState(), 1);

  // Comparing the number of records catches even a call that activates the same mix again, which
  // the list of active mixes would not reveal.
  const int32 Calls = Num(Recorder().GetRecords());
  Effects->SetVideoIsPlaying(false);
  EXPECT_EQ(Num(Recorder().GetRecords()), Calls) << "the video's end changes nothing";
  Effects->SetVideoIsPlaying(false);
  Manager->OnLoadingScreenVisibilityChangedDelegate().Broadcast(true);
  EXPECT_EQ(Num(Recorder().GetRecords()), Calls) << "switching on the mix in force does nothing";

  Manager->OnLoadingScreenVisibilityChangedDelegate().Broadcast(false);
  EXPECT_EQ(Active(), TArray<FName>{FName("Mix_User")});
  EXPECT_EQ(Effects->GetActiveMixState(), 0);

  Effects->VideoMix = nullptr;
  Effects->SetVideoIsPlaying(true);
  EXPECT_EQ(Effects->GetActiveMixState(), 0) << "no video mix: nothing to switch to";
}

TEST_F(AudioMixEffectsTest, TheSettingsMixCarriesTheFourVolumesOnlyWhenEveryBusIsSet) {
  UKestruneSettingsLocal* Settings = UKestruneSettingsLocal::Get();
  ASSERT_NE(Settings, nullptr);
  Settings->SetMusicVolume(0.25f);
  // Clears anything that setting the volume recorded, so the one Update counted below belongs to
  // ApplyVolumeFromSettings.
  Recorder().Clear();
  LogTemp.SetVerbosity(ELogVerbosity::Verbose);  // the lines are verbose
  Effects->ApplyVolumeFromSettings(World);
  LogTemp.ResetVerbosity();
  EXPECT_TRUE(Log.Contains("AudioSystem : ApplyVolumeFromSettings Set Vol Bus_Music to 0.250000"));
  // One world line, one settings line and four bus lines make 6; other verbose lines may add to
  // that, hence at least.
  EXPECT_GE(Log.CountAtVerbosity(ELogVerbosity::Verbose), 6) << "world, settings and one line per bus";
  // Starts at a value no volume has, so a lookup that finds nothing also fails the comparison with
  // 0.25.
  float Music = -1.0f;
  EXPECT_TRUE(Recorder().GetLastStageValue(FName("Mix_User"), FName("Bus_Music"), Music));
  EXPECT_FLOAT_EQ(Music, 0.25f);
  EXPECT_EQ(Recorder().CountCalls(EAudioMixCall::Update), 1);
  // The four volumes travel as four stages of a single update, with the overall bus first.
  EXPECT_EQ(Recorder().GetRecords().back().Stages.size(), 4u);
  EXPECT_EQ(Recorder().GetRecords().back().Stages[0].Bus, FName("Bus_Overall"));
  EXPECT_FLOAT_EQ(Recorder().GetRecords().back().Stages[0].AttackTime, 0.1f);

  // One missing bus out of four drops every stage, not just its own, while the mix itself is still
  // activated.
  Effects->MusicControlBus = nullptr;
  Recorder().Clear();
  // The first pass logged "Set Vol" lines, which would make the check below fail if they stayed.
  Log.Clear();
  LogTemp.SetVerbosity(ELogVerbosity::Verbose);
  Effects->ApplyVolumeFromSettings(World);
  LogTemp.ResetVerbosity();
  EXPECT_FALSE(Log.ContainsSubstring("Set Vol")) << "no stages, no volume lines";
  EXPECT_EQ(Active(), TArray<FName>{FName("Mix_User")});
  EXPECT_EQ(Recorder().CountCalls(EAudioMixCall::Update), 0) << "a bus missing: the mix without stages";

  // Without a user mix, the default base mix takes its place.
  Effects->UserMix = nullptr;
  Effects->DefaultBaseMix = Make<USoundControlBusMix>("Mix_Default");
  Effects->ApplyVolumeFromSettings(World);
  EXPECT_EQ(Active(), TArray<FName>{FName("Mix_Default")});

  Recorder().Clear();
  // A usable mix is still set here, so the empty record comes from the null world alone.
  Effects->ApplyVolumeFromSettings(nullptr);
  EXPECT_TRUE(Recorder().GetRecords().empty());
}

TEST_F(AudioMixEffectsTest, SubmixChainsFollowTheAudioMode) {
  UKestruneAudioSettings* Audio = GetMutableDefault<UKestruneAudioSettings>();
  // The settings are class defaults shared by the whole process, so the chains are copied here and
  // put back after loading.
  const auto SavedHDR = Audio->HDRAudioSubmixEffectChain;
  const auto SavedLDR = Audio->LDRAudioSubmixEffectChain;
  USoundSubmix* Shared = Make<USoundSubmix>("Submix_Master");
  USoundSubmix* LDROnly = Make<USoundSubmix>("Submix_LDR");
  USoundEffectSubmixPreset* Preset = Make<USoundEffectSubmixPreset>("Preset_HDR");
  // The first entry mixes a preset that loads with one that does not; the second has a loadable
  // preset but a missing submix.
  Audio->HDRAudioSubmixEffectChain = {{FSoftObjectPath(Shared), {FSoftObjectPath(Preset), FSoftObjectPath("/Game/Missing.Missing")}},
                                      {FSoftObjectPath("/Game/Missing/Submix.Submix"), {FSoftObjectPath(Preset)}}};
  Audio->LDRAudioSubmixEffectChain = {{FSoftObjectPath(Shared), {}}, {FSoftObjectPath(LDROnly), {}}};
  Effects->LoadAssetsFromSettings();
  // Restored before the first ASSERT that follows the change, so a failure there cannot leak the
  // test chains into other tests. The subsystem keeps what it loaded in its own arrays.
  Audio->HDRAudioSubmixEffectChain = SavedHDR;
  Audio->LDRAudioSubmixEffectChain = SavedLDR;
  ASSERT_EQ(Effects->HDRSubmixEffectChain.size(), 2u) << "an entry whose submix does not load is kept";
  EXPECT_EQ(Effects->HDRSubmixEffectChain[1].Submix.Get(), nullptr);

  Recorder().Clear();
  // Passing true applies the HDR chain: Submix_Master is set, and Submix_LDR, found only in the
  // other chain, is cleared.
  Effects->ApplySubmixEffectChains(true);
  const TArray<FAudioMixRecord>& Records = Recorder().GetRecords();
  ASSERT_EQ(Records.size(), 2u) << "the unloaded entry is never applied";
  EXPECT_EQ(Records[0].Call, EAudioMixCall::SetSubmixChainOverride);
  EXPECT_EQ(Records[0].Mix, FName("Submix_Master"));
  // The preset that failed to load is left out of the list rather than passed on as an empty name.
  EXPECT_EQ(Records[0].Presets, TArray<FName>{FName("Preset_HDR")});
  EXPECT_EQ(Records[1].Call, EAudioMixCall::ClearSubmixChainOverride);
  EXPECT_EQ(Records[1].Mix, FName("Submix_LDR")) << "the shared submix keeps the active chain";

  Recorder().Clear();
  Effects->ApplySubmixEffectChains(false);
  // Both LDR entries have no presets, yet each still sets an override. Submix_Master is in both
  // chains, so it is replaced and not cleared.
  EXPECT_EQ(Recorder().CountCalls(EAudioMixCall::SetSubmixChainOverride), 2);
  EXPECT_EQ(Recorder().CountCalls(EAudioMixCall::ClearSubmixChainOverride), 0) << "the unloaded HDR entry has nothing to clear";
}

}  // namespace
