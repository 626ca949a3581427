/*
 * Chooses which control bus mix is in force in a play world and which effect chains sit on the
 * submixes. Initialisation loads the assets named by the audio settings, then follows the loading
 * screen manager. Loading screen and video requests both go through SetOverrideMixActive, which
 * compares them with ActiveMixState, the one record of who holds the mix. When the holder lets go,
 * ApplyVolumeFromSettings brings back the player's volumes and the chains of the chosen HDR or LDR
 * mode.
 */
#include "KestruneGame/Audio/KestruneAudioMixEffectsSubsystem.h"

#include <algorithm>

#include "Audio/AudioModulation.h"
#include "KestruneGame/Audio/KestruneAudioSettings.h"
#include "KestruneGame/Settings/KestruneSettingsLocal.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "UI/LoadingScreenManager.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FKestruneAudioSubmixEffectsChain, KestruneGame) {
  QD_PROPERTY(R, Submix, CPF_Transient);
  QD_PROPERTY(R, SubmixEffectChain, CPF_Transient);
}

QD_IMPLEMENT_CLASS(UKestruneAudioMixEffectsSubsystem, KestruneGame) {
  QD_PROPERTY(R, DefaultBaseMix, CPF_Transient);
  QD_PROPERTY(R, LoadingScreenMix, CPF_Transient);
  QD_PROPERTY(R, VideoMix, CPF_Transient);
  QD_PROPERTY(R, UserMix, CPF_Transient);
  QD_PROPERTY(R, OverallControlBus, CPF_Transient);
  QD_PROPERTY(R, MusicControlBus, CPF_Transient);
  QD_PROPERTY(R, SoundFXControlBus, CPF_Transient);
  QD_PROPERTY(R, AmbientControlBus, CPF_Transient);
  QD_PROPERTY(R, HDRSubmixEffectChain, CPF_Transient);
  QD_PROPERTY(R, LDRSubmixEffectChain, CPF_Transient);
  const auto Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, ApplyVolumeFromSettings, Callable,
             {"WorldContextObject"});
  QD_FUNCTION(R, SetVideoIsPlaying, Callable, {"bIsPlayingVideo"});
  QD_FUNCTION(R, ApplySubmixEffectChains, FUNC_Native, {"bHDR"});
}

namespace {
template <typename T>
T* LoadAs(const FSoftObjectPath& Path) {
  // A null path, a failed load and an asset of another type all come out as null, so callers need
  // only one test.
  return Path.IsNull() ? nullptr : Cast<T>(Path.TryLoad());
}

TArray<FKestruneAudioSubmixEffectsChain> LoadChains(const TArray<FKestruneSubmixEffectChainMap>& Entries) {
  TArray<FKestruneAudioSubmixEffectsChain> Chains;
  for (const FKestruneSubmixEffectChainMap& Entry : Entries) {
    FKestruneAudioSubmixEffectsChain Chain;
    // An entry whose submix does not load is kept, empty, and never applied.
    if (auto* Submix = LoadAs<USoundSubmix>(Entry.Submix)) {
      Chain.Submix = Submix;
      // A preset that does not load is left out and the others keep their order: A, B, C without B
      // becomes A, C.
      for (const FSoftObjectPath& PresetPath : Entry.SubmixEffectChain) {
        if (auto* Preset = LoadAs<USoundEffectSubmixPreset>(PresetPath)) Chain.SubmixEffectChain.push_back(Preset);
      }
    }
    Chains.push_back(std::move(Chain));
  }
  return Chains;
}

ULoadingScreenManager* FindLoadingScreenManager(const UWorld* World) {
  UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
  return GameInstance ? GameInstance->GetSubsystem<ULoadingScreenManager>() : nullptr;
}
}  // namespace

// Reports every asset the subsystem holds, including the submixes and presets nested inside the
// chains. An asset member added to the class has to be added here too.
void UKestruneAudioMixEffectsSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (auto* Member : {&DefaultBaseMix, &LoadingScreenMix, &VideoMix, &UserMix}) Collector.AddReferencedObject(*Member);
  for (auto* Member : {&OverallControlBus, &MusicControlBus, &SoundFXControlBus, &AmbientControlBus}) {
    Collector.AddReferencedObject(*Member);
  }
  for (const auto* Chains : {&HDRSubmixEffectChain, &LDRSubmixEffectChain}) {
    for (const FKestruneAudioSubmixEffectsChain& Chain : *Chains) {
      Collector.AddReferencedObject(Chain.Submix);
      for (const auto& Preset : Chain.SubmixEffectChain) Collector.AddReferencedObject(Preset);
    }
  }
}

// Only game and play-in-editor worlds get this subsystem, so code in other worlds must expect to
// find none.
bool UKestruneAudioMixEffectsSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  if (!Super::ShouldCreateSubsystem(Outer)) return false;
  const UWorld* World = Outer ? Outer->GetWorld() : nullptr;
  return World && (World->WorldType == EWorldType::Game || World->WorldType == EWorldType::PIE);
}

void UKestruneAudioMixEffectsSubsystem::PostInitialize() {
  Super::PostInitialize();
  // Has to come before the loading screen is looked at: SetOverrideMixActive ignores a request
  // whose mix is null, so a screen already showing would be missed.
  LoadAssetsFromSettings();
  if (ULoadingScreenManager* Manager = FindLoadingScreenManager(GetWorld())) {
    // The weak binding ties the callback to this object, and the handle lets Deinitialize remove
    // it.
    LoadingScreenHandle = Manager->OnLoadingScreenVisibilityChangedDelegate().AddWeakLambda(
        this, [this](bool bShowing) { OnLoadingScreenStatusChanged(bShowing); });
    // The delegate reports changes only, so the present state is read once here. With no screen
    // showing this does nothing, and no settings mix is applied by it.
    SetLoadingScreenMixActive(Manager->IsShowingLoadingScreen());
  }
}

void UKestruneAudioMixEffectsSubsystem::LoadAssetsFromSettings() {
  // Without settings the members keep what they held.
  if (const UKestruneAudioSettings* Settings = UKestruneAudioSettings::Get()) {
    DefaultBaseMix = LoadAs<USoundControlBusMix>(Settings->DefaultControlBusMix);
    LoadingScreenMix = LoadAs<USoundControlBusMix>(Settings->LoadingScreenControlBusMix);
    VideoMix = LoadAs<USoundControlBusMix>(Settings->VideoControlBusMix);
    UserMix = LoadAs<USoundControlBusMix>(Settings->UserSettingsControlBusMix);
    OverallControlBus = LoadAs<USoundControlBus>(Settings->OverallVolumeControlBus);
    MusicControlBus = LoadAs<USoundControlBus>(Settings->MusicVolumeControlBus);
    SoundFXControlBus = LoadAs<USoundControlBus>(Settings->SoundFXVolumeControlBus);
    AmbientControlBus = LoadAs<USoundControlBus>(Settings->AmbientVolumeControlBus);
    HDRSubmixEffectChain = LoadChains(Settings->HDRAudioSubmixEffectChain);
    LDRSubmixEffectChain = LoadChains(Settings->LDRAudioSubmixEffectChain);
  }
}

void UKestruneAudioMixEffectsSubsystem::Deinitialize() {
  UWorld* World = GetWorld();
  if (ULoadingScreenManager* Manager = FindLoadingScreenManager(World)) {
    Manager->OnLoadingScreenVisibilityChangedDelegate().Remove(LoadingScreenHandle);
    LoadingScreenHandle = FDelegateHandle();
    // Only a loading screen mix still in force is handed back here. This runs before the base
    // class shuts down, while the world can still be reached.
    if (ActiveMixState == LoadingScreenMixState && LoadingScreenMix && World) {
      ApplyVolumeFromSettings(World);
      ActiveMixState = SettingsMix;
    }
  }
  Super::Deinitialize();
}

void UKestruneAudioMixEffectsSubsystem::OnLoadingScreenStatusChanged(bool bShowingLoadingScreen) {
  SetLoadingScreenMixActive(bShowingLoadingScreen);
}

void UKestruneAudioMixEffectsSubsystem::SetLoadingScreenMixActive(bool bShow) {
  SetOverrideMixActive(bShow, LoadingScreenMixState, LoadingScreenMix.Get());
}

void UKestruneAudioMixEffectsSubsystem::SetVideoIsPlaying(bool bIsPlayingVideo) {
  SetOverrideMixActive(bIsPlayingVideo, VideoMixState, VideoMix.Get());
}

// The latest request to switch on takes the mix, and only the current holder can switch it off.
void UKestruneAudioMixEffectsSubsystem::SetOverrideMixActive(bool bOn, EMixState State, USoundControlBusMix* Mix) {
  const bool bInForce = ActiveMixState == State;
  // Covers repeated requests and a switch-off from someone who no longer holds the mix. If the
  // loading screen comes on, then a video, the end of the loading screen changes nothing. The end
  // of the video then goes to the settings mix and not back to the loading screen mix.
  if (bOn == bInForce) return;
  UWorld* World = GetWorld();
  // The state stays as it is when the mix is not loaded, so ActiveMixState never names an override
  // that was not activated.
  if (!Mix || !World) return;
  if (bOn) {
    ActivateOnly(Mix);
    ActiveMixState = State;
  } else {
    // ApplyVolumeFromSettings does not touch ActiveMixState, so the state is reset separately.
    ApplyVolumeFromSettings(World);
    ActiveMixState = SettingsMix;
  }
}

void UKestruneAudioMixEffectsSubsystem::ActivateOnly(USoundControlBusMix* Mix) {
  // Mixes could otherwise act together, so all are switched off before the wanted one goes on.
  UAudioModulationStatics::DeactivateAllBusMixes(this);
  UAudioModulationStatics::ActivateBusMix(this, Mix);
}

// The context object only has to lead to a valid world; the audio calls themselves are made with
// this subsystem as their context.
void UKestruneAudioMixEffectsSubsystem::ApplyVolumeFromSettings(const UObject* WorldContextObject) {
  UWorld* ContextWorld = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  if (!IsValid(ContextWorld)) {
    UE_LOG(LogTemp, Verbose, "AudioSystem : ApplyVolumeFromSettings WorldContextObject failed");
    return;
  }
  UE_LOG(LogTemp, Verbose, "AudioSystem : ApplyVolumeFromSettings World %s", *ContextWorld->GetName());
  UKestruneSettingsLocal* Settings = UKestruneSettingsLocal::Get();
  // Without local settings there are no volumes and no HDR choice to read, so the default mix is
  // used and the submix chains stay as they are.
  if (!Settings) {
    if (DefaultBaseMix) ActivateOnly(DefaultBaseMix.Get());
    return;
  }
  UE_LOG(LogTemp, Verbose, "AudioSystem : ApplyVolumeFromSettings Using KestruneSettingsLocal");
  if (UserMix) {
    ActivateOnly(UserMix.Get());
    // All four buses are needed before any volume is written. If one is missing, the user mix is
    // still active but keeps the values it already has.
    if (OverallControlBus && MusicControlBus && SoundFXControlBus && AmbientControlBus) {
      const std::pair<USoundControlBus*, float> Volumes[] = {{OverallControlBus.Get(), Settings->GetOverallVolume()},
                                                             {MusicControlBus.Get(), Settings->GetMusicVolume()},
                                                             {SoundFXControlBus.Get(), Settings->GetSoundFXVolume()},
                                                             {AmbientControlBus.Get(), Settings->GetAmbientVolume()}};
      TArray<FSoundControlBusMixStage> Stages;
      for (const auto& [Bus, Volume] : Volumes) {
        UE_LOG(LogTemp, Verbose, "AudioSystem : ApplyVolumeFromSettings Set Vol %s to %f", *Bus->GetName(), Volume);
        Stages.push_back(UAudioModulationStatics::CreateBusMixStage(this, Bus, Volume, 0.1f, 0.1f));
      }
      // The stages are collected first, so the four volumes reach the mix in one update.
      UAudioModulationStatics::UpdateMix(this, UserMix.Get(), Stages);
    }
  } else if (DefaultBaseMix) {
    ActivateOnly(DefaultBaseMix.Get());
  }
  // The chains follow the HDR choice whichever mix was picked above, even if neither mix was
  // loaded.
  ApplySubmixEffectChains(Settings->IsHDRAudioModeEnabled());
}

void UKestruneAudioMixEffectsSubsystem::ApplySubmixEffectChains(bool bHDR) {
  const TArray<FKestruneAudioSubmixEffectsChain> Active = bHDR ? HDRSubmixEffectChain : LDRSubmixEffectChain;
  const TArray<FKestruneAudioSubmixEffectsChain> Other = bHDR ? LDRSubmixEffectChain : HDRSubmixEffectChain;
  TArray<USoundSubmix*> ToClear;
  for (const FKestruneAudioSubmixEffectsChain& Entry : Other) {
    // A submix that both sets name must not be cleared, as its new chain is about to be set. If
    // HDR names A and B and LDR names B and C, switching to HDR sets A and B and clears only C.
    const bool bShared = std::any_of(Active.begin(), Active.end(),
                                     [&](const FKestruneAudioSubmixEffectsChain& A) { return A.Submix.Get() == Entry.Submix.Get(); });
    if (!bShared) ToClear.push_back(Entry.Submix.Get());
  }
  constexpr float FadeTime = 0.1f;
  for (const FKestruneAudioSubmixEffectsChain& Entry : Active) {
    // Entries whose submix failed to load carry null; both loops skip them.
    if (!Entry.Submix) continue;
    TArray<USoundEffectSubmixPreset*> Presets;
    for (const auto& Preset : Entry.SubmixEffectChain) Presets.push_back(Preset.Get());
    // A submix whose preset list came out empty is still overridden, with an empty chain.
    UAudioMixerBlueprintLibrary::SetSubmixEffectChainOverride(this, Entry.Submix.Get(), Presets, FadeTime);
  }
  for (USoundSubmix* Submix : ToClear) {
    if (Submix) UAudioMixerBlueprintLibrary::ClearSubmixEffectChainOverride(this, Submix, FadeTime);
  }
}
