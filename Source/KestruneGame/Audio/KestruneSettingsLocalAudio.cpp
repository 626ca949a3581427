// The audio part of the local settings: the four volumes reach the sound through the user
// control-bus mix of the play world; headphone and HDR modes; the output device.

#include "Audio/AudioModulation.h"
#include "Core/Console.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Audio/KestruneAudioSettings.h"
#include "KestruneGame/Settings/KestrunePlatformEmulationSettings.h"
#include "KestruneGame/Settings/KestruneSettingsLocal.h"
#include "Core/Config.h"
#include "World/Engine.h"
#include "World/World.h"

namespace {
// Null when there is no engine, no play world, or a world already being torn down, so callers need
// one null test before they touch its sound.
UWorld* PlayWorld() {
  UWorld* World = GEngine ? GEngine->GetCurrentPlayWorld() : nullptr;
  return World && !World->bIsTearingDown ? World : nullptr;
}

// The common UI settings' platform traits, with the emulation settings' additions and removals.
FGameplayTagContainer GetPlatformTraits() {
  FGameplayTagContainer Traits;
  TArray<FString> Names;
  GConfig->GetArray("/Script/CommonUI.CommonUISettings", "PlatformTraits", Names, GGameIni);
  for (const FString& Name : Names) {
    const FGameplayTag Tag = FGameplayTag::RequestGameplayTag(FName(*Name.TrimStartAndEnd()), false);
    // With false as the second argument, a name that is not a registered tag comes back as an
    // invalid tag, which the next line drops.
    if (Tag.IsValid()) Traits.AddTag(Tag);
  }
  if (const UKestrunePlatformEmulationSettings* Emulation = UKestrunePlatformEmulationSettings::Get()) {
    Traits.AppendTags(Emulation->AdditionalPlatformTraitsToEnable);
    // Suppression comes after the additions, so a trait named in both lists ends up absent.
    Traits.RemoveTags(Emulation->AdditionalPlatformTraitsToSuppress);
  }
  return Traits;
}

// Pairs a bus name with a pointer to the settings member that holds its asset path, so that one
// loop can load every bus.
struct FBusEntry {
  const char* Name;
  FSoftObjectPath UKestruneAudioSettings::*Asset;
};
// The names must match the keys in CollectVolumesByBusName exactly, because volumes and buses are
// joined by name alone. A volume with no bus under its name is logged and left out of the mix.
constexpr FBusEntry Buses[] = {
    {"Overall", &UKestruneAudioSettings::OverallVolumeControlBus},
    {"Music", &UKestruneAudioSettings::MusicVolumeControlBus},
    {"Ambient", &UKestruneAudioSettings::AmbientVolumeControlBus},
    {"SoundFX", &UKestruneAudioSettings::SoundFXVolumeControlBus},
};
}  // namespace

// Reads the members at the time of the call, so a setter has to store its new value before
// anything collects the volumes.
TMap<FName, float> UKestruneSettingsLocal::CollectVolumesByBusName() const {
  TMap<FName, float> Volumes;
  Volumes.emplace(FName("Overall"), OverallVolume);
  Volumes.emplace(FName("Music"), MusicVolume);
  Volumes.emplace(FName("Ambient"), AmbientVolume);
  Volumes.emplace(FName("SoundFX"), SoundFXVolume);
  return Volumes;
}

// Resolves the buses first, then the mix, then sends the stored volumes to it.
// SoundControlBusMixLoaded is set only on the last line, so an early return leaves it as it was
// and the next volume change tries again. A missing bus costs only its own stage, while a missing
// mix stops the load.
void UKestruneSettingsLocal::LoadUserControlBusMix() {
  UWorld* World = PlayWorld();
  if (!GEngine || !World) return;
  const UKestruneAudioSettings* Settings = UKestruneAudioSettings::Get();
  if (!Settings) return;
  // A repeated load must start from an empty map, since emplace keeps an existing entry instead of
  // replacing it.
  ControlBusMap.clear();
  for (const FBusEntry& Entry : Buses) {
    UObject* Loaded = (Settings->*Entry.Asset).IsNull() ? nullptr : (Settings->*Entry.Asset).TryLoad();
    // The cast gives null both for an unset path and for an asset of another type, so both end in
    // the warning below.
    if (auto* Bus = Cast<USoundControlBus>(Loaded); IsValid(Bus)) {
      ControlBusMap.emplace(FName(Entry.Name), Bus);
    } else {
      // The text names "Overall" for every bus; tools match it as it is.
      UE_LOG(LogTemp, Warning, "LoadUserControlBusMix Overall Control Bus '%s' missing from Kestrune Audio Settings",
             Entry.Name);
    }
  }
  auto* Mix = Cast<USoundControlBusMix>(Settings->UserSettingsControlBusMix.IsNull()
                                            ? nullptr
                                            : Settings->UserSettingsControlBusMix.TryLoad());
  // The bus map is already filled here, but the loaded flag is not set, so a later call goes
  // through the buses again.
  if (!IsValid(Mix)) return;
  UE_LOG(LogTemp, Verbose, "AudioSystem : LoadUserControlBusMix World %s", *World->GetName());
  ControlBusMix = Mix;
  TArray<FSoundControlBusMixStage> Stages;
  for (const auto& [BusName, Volume] : CollectVolumesByBusName()) {
    const auto It = ControlBusMap.find(BusName);
    // Three outcomes: a live bus gets a stage, a bus whose object is gone gets the first warning,
    // and a name that never entered the map gets the second.
    if (It != ControlBusMap.end() && IsValid(It->second.Get())) {
      Stages.push_back(UAudioModulationStatics::CreateBusMixStage(World, It->second.Get(), Volume, 0.1f, 0.1f));
    } else if (It != ControlBusMap.end()) {
      UE_LOG(LogTemp, Warning, "SetVolumeForControlBus No Control Bus Mix Pointer for buss %s", *BusName.ToString());
    } else {
      UE_LOG(LogTemp, Warning, "SetVolumeForControlBus No Control Bus Mix for buss %s", *BusName.ToString());
    }
  }
  UAudioModulationStatics::UpdateMix(World, Mix, Stages, -1.0f, -1.0f, false);
  SoundControlBusMixLoaded = true;
}

// Every active mix of the play world is switched off before the user's mix goes on, not just the
// user's own. In the opposite order the user's mix would be switched off again at once.
void UKestruneSettingsLocal::ActivateUserControlBusMix() {
  UWorld* World = PlayWorld();
  if (!World) return;
  UAudioModulationStatics::DeactivateAllBusMixes(World);
  UAudioModulationStatics::ActivateBusMix(World, ControlBusMix.Get());
  UE_LOG(LogTemp, Verbose, "AudioSystem : Control Bus Mix Activated");
}

// Sends all four volumes, not a single one. It loads the mix if that has not happened yet and
// activates it before updating, so it can be called on its own.
void UKestruneSettingsLocal::SetVolumeForControlBus() {
  if (!SoundControlBusMixLoaded) LoadUserControlBusMix();
  if (PlayWorld()) ActivateUserControlBusMix();
  if (!SoundControlBusMixLoaded) UE_LOG(LogTemp, Warning, "UserControlBusMix Settings Failed to Load.");
  UWorld* World = PlayWorld();
  // Without a loaded mix or a play world nothing is sent. The volumes stay in their members and go
  // out with the next successful load or update.
  if (!GEngine || !SoundControlBusMixLoaded || !World) return;
  UE_LOG(LogTemp, Verbose, "AudioSystem : SetVolumeForControlBus World %s", *World->GetName());
  TArray<FSoundControlBusMixStage> Stages;
  for (const auto& [BusName, Volume] : CollectVolumesByBusName()) {
    const auto It = ControlBusMap.find(BusName);
    if (It != ControlBusMap.end() && IsValid(It->second.Get())) {
      // The stage is filled by hand with attack and release times of 0.01, a tenth of the 0.1 used
      // at load, so a change made by the user is followed more quickly.
      FSoundControlBusMixStage Stage;
      Stage.Bus = It->second.Get();
      Stage.Value.TargetValue = Volume;
      Stage.Value.AttackTime = 0.01f;
      Stage.Value.ReleaseTime = 0.01f;
      Stages.push_back(Stage);
      UE_LOG(LogTemp, Verbose, "AudioSystem : SetVolumeForControlBus Vol %s to %f", *It->second->GetName(), Volume);
    } else if (It != ControlBusMap.end()) {
      UE_LOG(LogTemp, Warning, "SetVolumeForControlBus No Control Bus Mix Pointer for buss %s", *BusName.ToString());
    } else {
      UE_LOG(LogTemp, Warning, "SetVolumeForControlBus No Control Bus Mix for buss %s", *BusName.ToString());
    }
  }
  UAudioModulationStatics::UpdateMix(World, ControlBusMix.Get(), Stages, -1.0f, -1.0f, false);
}

// The member is written first because the load and the update both read it back through
// CollectVolumesByBusName. SetMusicVolume(0.5f), for example, stores 0.5 in MusicVolume and then
// sends all four volumes, three of them unchanged. The value is neither clamped nor saved here.
#define QD_VOLUME_SETTER(Name)                                                                  \
  void UKestruneSettingsLocal::Set##Name(float InVolume) {                                      \
    Name = InVolume;                                                                            \
    if (!SoundControlBusMixLoaded) LoadUserControlBusMix();                                     \
    if (!SoundControlBusMixLoaded) UE_LOG(LogTemp, Warning, "UserControlBusMix Settings Failed to Load."); \
    ActivateUserControlBusMix();                                                                \
    SetVolumeForControlBus();                                                                   \
  }
// The argument names both the member and the setter, so this line defines SetOverallVolume, which
// writes OverallVolume.
QD_VOLUME_SETTER(OverallVolume)
QD_VOLUME_SETTER(MusicVolume)
QD_VOLUME_SETTER(AmbientVolume)
QD_VOLUME_SETTER(SoundFXVolume)
#undef QD_VOLUME_SETTER

void UKestruneSettingsLocal::ReloadVolumes() {
  // Applies the stored volumes again without changing them.
  if (!SoundControlBusMixLoaded) LoadUserControlBusMix();
  ActivateUserControlBusMix();
  SetVolumeForControlBus();
}

// Only stores the id and announces it; acting on the new device is left to the delegate's
// listeners. They are told even when the id is the same as before.
void UKestruneSettingsLocal::SetAudioOutputDeviceId(const FString& InAudioOutputDeviceId) {
  AudioOutputDeviceId = InAudioOutputDeviceId;
  AudioOutputDeviceChanged.Broadcast(InAudioOutputDeviceId);
}

void UKestruneSettingsLocal::SetHDRAudioModeEnabled(bool bEnabled) {
  // The choice is kept even when there is no play world to apply it to.
  UseHDRAudioMode = bEnabled;
  if (UWorld* World = GEngine ? PlayWorld() : nullptr) {
    if (auto* Effects = World->GetSubsystem<UKestruneAudioMixEffectsSubsystem>()) Effects->ApplySubmixEffectChains(bEnabled);
  }
}

// True only if the console variable exists, nothing of higher priority than a game setting has set
// it, and the platform does not leave the choice to its operating system.
bool UKestruneSettingsLocal::CanModifyHeadphoneModeEnabled() const {
  const IConsoleVariable* Binaural = IConsoleManager::Get().FindConsoleVariable("au.DisableBinauralSpatialization");
  if (!Binaural) return false;
  // Anything above a game setting (project, ini, device profile, command line, code, console)
  // has fixed it.
  if (Binaural->GetSetBy() > ECVF_SetByGameSetting) return false;
  // The exact match means that a child tag of this trait in the container does not count.
  return !GetPlatformTraits().HasTagExact(KestruneGameplayTags::TAG_Platform_Trait_BinauralSettingControlledByOS);
}

void UKestruneSettingsLocal::SetHeadphoneModeEnabled(bool bEnabled) {
  IConsoleVariable* Binaural = IConsoleManager::Get().FindConsoleVariable("au.DisableBinauralSpatialization");
  if (!CanModifyHeadphoneModeEnabled() || !Binaural) return;
  // The variable disables the effect, so the value is inverted: headphone mode on writes 0, off
  // writes 1. Writing at game-setting priority keeps the test in CanModifyHeadphoneModeEnabled
  // passing for the next change.
  Binaural->Set(bEnabled ? 0 : 1, ECVF_SetByGameSetting);
  // The variable is written on every permitted call, but the settings are saved only when the mode
  // really changes.
  if (bEnabled != UseHeadphoneMode) {
    UseHeadphoneMode = bEnabled;
    SaveSettings();
  }
}
