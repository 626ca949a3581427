#pragma once
// The mix in force in a play world: the player's volume settings (or the default mix without
// local settings), a mix while a loading screen shows, or one while a video plays; the latest
// override wins. It also switches the submix effect chains between the HDR and LDR sets.

#include "Object/Delegates.h"
#include "World/WorldSubsystem.h"

class USoundControlBus;
class USoundControlBusMix;
class USoundEffectSubmixPreset;
class USoundSubmix;

struct FKestruneAudioSubmixEffectsChain {
  QD_STRUCT(FKestruneAudioSubmixEffectsChain)

  TObjectPtr<USoundSubmix> Submix;
  TArray<TObjectPtr<USoundEffectSubmixPreset>> SubmixEffectChain;
};

class UKestruneAudioMixEffectsSubsystem : public UWorldSubsystem {
  QD_CLASS(UKestruneAudioMixEffectsSubsystem, UWorldSubsystem)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  enum EMixState : uint8 { SettingsMix = 0, LoadingScreenMixState = 1, VideoMixState = 2 };

  bool ShouldCreateSubsystem(UObject* Outer) const override;
  void PostInitialize() override;
  void Deinitialize() override;

  // Loads the mixes, buses and submix chains the audio settings name (post-initialisation does).
  void LoadAssetsFromSettings();
  void ApplyVolumeFromSettings(const UObject* WorldContextObject);
  void SetVideoIsPlaying(bool bIsPlayingVideo);
  void SetLoadingScreenMixActive(bool bShow);
  // Overrides each submix of the mode's set with its chain and clears the overrides of submixes
  // only the other set names.
  void ApplySubmixEffectChains(bool bHDR);
  uint8 GetActiveMixState() const { return ActiveMixState; }

  TObjectPtr<USoundControlBusMix> DefaultBaseMix;
  TObjectPtr<USoundControlBusMix> LoadingScreenMix;
  TObjectPtr<USoundControlBusMix> VideoMix;
  TObjectPtr<USoundControlBusMix> UserMix;
  TObjectPtr<USoundControlBus> OverallControlBus;
  TObjectPtr<USoundControlBus> MusicControlBus;
  TObjectPtr<USoundControlBus> SoundFXControlBus;
  TObjectPtr<USoundControlBus> AmbientControlBus;
  TArray<FKestruneAudioSubmixEffectsChain> HDRSubmixEffectChain;
  TArray<FKestruneAudioSubmixEffectsChain> LDRSubmixEffectChain;

 protected:
  void OnLoadingScreenStatusChanged(bool bShowingLoadingScreen);

 private:
  void SetOverrideMixActive(bool bOn, EMixState State, USoundControlBusMix* Mix);
  void ActivateOnly(USoundControlBusMix* Mix);

  uint8 ActiveMixState = SettingsMix;
  FDelegateHandle LoadingScreenHandle;
};
