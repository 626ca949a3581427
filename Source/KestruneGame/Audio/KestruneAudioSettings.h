#pragma once
// The game's audio assets ("AudioSettings"): the control buses of the four player volumes, the
// mixes, and the submix effect chains of the HDR and LDR audio modes.

#include "Core/CoreMinimal.h"
#include "Framework/DeveloperSettings.h"
#include "Object/SoftObjectPath.h"
#include "World/WorldSubsystem.h"

struct FKestruneSubmixEffectChainMap {
  QD_STRUCT(FKestruneSubmixEffectChainMap)

  FSoftObjectPath Submix;
  TArray<FSoftObjectPath> SubmixEffectChain;
};

class UKestruneAudioSettings : public UDeveloperSettings {
  QD_CLASS(UKestruneAudioSettings, UDeveloperSettings)

  static const UKestruneAudioSettings* Get();

  FSoftObjectPath DefaultControlBusMix;
  FSoftObjectPath LoadingScreenControlBusMix;
  FSoftObjectPath UserSettingsControlBusMix;
  FSoftObjectPath OverallVolumeControlBus;
  FSoftObjectPath MusicVolumeControlBus;
  FSoftObjectPath SoundFXVolumeControlBus;
  FSoftObjectPath AmbientVolumeControlBus;
  FSoftObjectPath VideoControlBusMix;
  TArray<FKestruneSubmixEffectChainMap> HDRAudioSubmixEffectChain;
  TArray<FKestruneSubmixEffectChainMap> LDRAudioSubmixEffectChain;
};

// The subsystem that applies these assets; included here for the settings that switch it.
#include "KestruneGame/Audio/KestruneAudioMixEffectsSubsystem.h"
