/*
 * Registers the audio settings for config and editing, and switches submix effect chains between
 * an HDR and an LDR set. The switch reads both sets from the shared settings object, overrides the
 * chain of each wanted submix that loads, then clears the override on submixes that only the other
 * set names.
 */
#include "KestruneGame/Settings/KestruneAudioSettings.h"

#include <algorithm>

#include "Audio/AudioModulation.h"
#include "KestruneGame/Settings/KestruneSettingsRegistrationHelpers.h"
#include "Object/Reflection.h"

using namespace SettingsRegistration;

// The members carry CPF_Edit alone; ConfigEdit sits on the two settings properties that hold these
// entries.
QD_IMPLEMENT_STRUCT(FKestruneSubmixEffectChainMap, KestruneGame) {
  QD_PROPERTY(R, Submix, CPF_Edit);
  QD_PROPERTY(R, SubmixEffectChain, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UKestruneAudioSettings, KestruneGame) {
  R.Config("AudioSettings");
  QD_PROPERTY(R, DefaultControlBusMix, ConfigEdit);
  QD_PROPERTY(R, LoadingScreenControlBusMix, ConfigEdit);
  QD_PROPERTY(R, UserSettingsControlBusMix, ConfigEdit);
  QD_PROPERTY(R, OverallVolumeControlBus, ConfigEdit);
  QD_PROPERTY(R, MusicVolumeControlBus, ConfigEdit);
  QD_PROPERTY(R, SoundFXVolumeControlBus, ConfigEdit);
  QD_PROPERTY(R, AmbientVolumeControlBus, ConfigEdit);
  QD_PROPERTY(R, VideoControlBusMix, ConfigEdit);
  QD_PROPERTY(R, HDRAudioSubmixEffectChain, ConfigEdit);
  QD_PROPERTY(R, LDRAudioSubmixEffectChain, ConfigEdit);
}

QD_IMPLEMENT_CLASS(UKestruneAudioMixEffectsSubsystem, KestruneGame) {
  R.Function("ApplySubmixEffectChains", &UKestruneAudioMixEffectsSubsystem::ApplySubmixEffectChains);
}

const UKestruneAudioSettings* UKestruneAudioSettings::Get() { return GetSettingsDefault<UKestruneAudioSettings>(); }

void UKestruneAudioMixEffectsSubsystem::ApplySubmixEffectChains(bool bHDRAudio) {
  const UKestruneAudioSettings* Settings = UKestruneAudioSettings::Get();
  if (!Settings) return;
  const auto& Chosen = bHDRAudio ? Settings->HDRAudioSubmixEffectChain : Settings->LDRAudioSubmixEffectChain;
  const auto& Other = bHDRAudio ? Settings->LDRAudioSubmixEffectChain : Settings->HDRAudioSubmixEffectChain;
  constexpr float FadeTime = 0.1f;
  for (const FKestruneSubmixEffectChainMap& Entry : Chosen) {
    auto* Submix = Cast<USoundSubmix>(Entry.Submix.TryLoad());
    if (!Submix) continue;
    // Presets that do not load are left out and the rest keep their order; if none loads, the
    // submix still gets an override, with an empty chain.
    TArray<USoundEffectSubmixPreset*> Presets;
    for (const FSoftObjectPath& Path : Entry.SubmixEffectChain) {
      if (auto* Preset = Cast<USoundEffectSubmixPreset>(Path.TryLoad())) Presets.push_back(Preset);
    }
    UAudioMixerBlueprintLibrary::SetSubmixEffectChainOverride(this, Submix, Presets, FadeTime);
  }
  // Skips submixes that were just given a chain, since clearing them would undo the first pass.
  // With HDR wanted, HDR entries for A and B and LDR entries for B and C, A and B get their HDR
  // chains and only C is cleared.
  for (const FKestruneSubmixEffectChainMap& Entry : Other) {
    const bool bAlsoChosen = std::any_of(Chosen.begin(), Chosen.end(), [&](const FKestruneSubmixEffectChainMap& C) {
      return C.Submix == Entry.Submix;
    });
    if (bAlsoChosen) continue;
    if (auto* Submix = Cast<USoundSubmix>(Entry.Submix.TryLoad())) {
      UAudioMixerBlueprintLibrary::ClearSubmixEffectChainOverride(this, Submix, FadeTime);
    }
  }
}
