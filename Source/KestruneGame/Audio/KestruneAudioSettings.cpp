/*
 * Registers the game's audio settings as editable configuration and gives access to them. They
 * hold only asset paths; the audio mix subsystem does the loading when it initialises.
 */
#include "KestruneGame/Audio/KestruneAudioSettings.h"

#include "KestruneGame/Settings/KestruneSettingsRegistrationHelpers.h"
#include "Object/Reflection.h"

using namespace SettingsRegistration;

QD_IMPLEMENT_STRUCT(FKestruneSubmixEffectChainMap, KestruneGame) {
  QD_PROPERTY(R, Submix, CPF_Edit);
  QD_PROPERTY(R, SubmixEffectChain, CPF_Edit);
}

// A new asset path needs a line here besides its field, and a load in the subsystem's
// LoadAssetsFromSettings before it has an effect.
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

// The result is read-only, and the audio mix subsystem tests it for null before reading a path.
const UKestruneAudioSettings* UKestruneAudioSettings::Get() { return GetSettingsDefault<UKestruneAudioSettings>(); }
