#pragma once
// Audio modulation as data: control buses and bus mixes are assets (records of their settings),
// and every mix call made in a play world is kept, in order, by that world's recorder, so that
// tests and tools read back what would have been heard. The unfocused-volume multiplier and the
// submix effect-chain overrides are recorded the same way.

#include "Core/CoreMinimal.h"
#include "Object/Object.h"
#include "World/WorldSubsystem.h"

class UWorld;

// A named value the mixes drive (a volume here): 0..1 by default.
class USoundControlBus : public UObject {
  QD_CLASS(USoundControlBus, UObject)

  float DefaultValue = 1.0f;
};

struct FSoundModulationMixValue {
  QD_STRUCT(FSoundModulationMixValue)

  float TargetValue = 1.0f;
  float AttackTime = 0.1f;
  float ReleaseTime = 0.1f;
};

struct FSoundControlBusMixStage {
  QD_STRUCT(FSoundControlBusMixStage)

  TObjectPtr<USoundControlBus> Bus;
  FSoundModulationMixValue Value;
};

class USoundControlBusMix : public UObject {
  QD_CLASS(USoundControlBusMix, UObject)

  TArray<FSoundControlBusMixStage> MixStages;
};

class USoundEffectSubmixPreset : public UObject {
  QD_CLASS(USoundEffectSubmixPreset, UObject)
};

class USoundSubmix : public UObject {
  QD_CLASS(USoundSubmix, UObject)

  TArray<TObjectPtr<USoundEffectSubmixPreset>> SubmixEffectChain;
};

enum class EAudioMixCall : uint8 { DeactivateAll, Activate, Deactivate, Update, SetSubmixChainOverride, ClearSubmixChainOverride };

// One recorded call. Names rather than pointers, so that a record outlives its assets.
struct FAudioMixRecord {
  EAudioMixCall Call = EAudioMixCall::Activate;
  FName Mix;      // the mix or, for the submix calls, the submix
  struct FStage {
    FName Bus;
    float Value = 0.0f;
    float AttackTime = 0.0f;
    float ReleaseTime = 0.0f;
  };
  TArray<FStage> Stages;
  TArray<FName> Presets;  // the override chain
  float FadeTime = -1.0f;
  float Duration = -1.0f;
  bool bRetrigger = false;
};

// The play world's record of mix calls, and the mixes active in it.
class UAudioMixRecorder : public UWorldSubsystem {
  QD_CLASS(UAudioMixRecorder, UWorldSubsystem)

  static UAudioMixRecorder* Get(const UObject* WorldContextObject);

  void Record(FAudioMixRecord Record);
  const TArray<FAudioMixRecord>& GetRecords() const { return Records; }
  int32 CountCalls(EAudioMixCall Call) const;
  // The last value the recorded updates of the mix give the bus; false when none did.
  bool GetLastStageValue(FName Mix, FName Bus, float& OutValue) const;
  const TArray<FName>& GetActiveMixes() const { return ActiveMixes; }
  void Clear() { Records.clear(); }

 private:
  friend struct FAudioModulationCalls;
  // The newest calls are kept; a long session does not grow without bound.
  static constexpr std::size_t MaxRecords = 4096;
  TArray<FAudioMixRecord> Records;
  TArray<FName> ActiveMixes;
};

// The engine's modulation calls, all taking a world context; without a world they do nothing.
namespace UAudioModulationStatics {
void DeactivateAllBusMixes(const UObject* WorldContextObject);
void ActivateBusMix(const UObject* WorldContextObject, USoundControlBusMix* Mix);
void DeactivateBusMix(const UObject* WorldContextObject, USoundControlBusMix* Mix);
FSoundControlBusMixStage CreateBusMixStage(const UObject* WorldContextObject, USoundControlBus* Bus, float Value,
                                           float AttackTime = 0.1f, float ReleaseTime = 0.1f);
// Fade time and duration of -1 mean "not given".
void UpdateMix(const UObject* WorldContextObject, USoundControlBusMix* Mix, const TArray<FSoundControlBusMixStage>& Stages,
               float FadeTime = -1.0f, float Duration = -1.0f, bool bRetriggerOnActivation = false);
}  // namespace UAudioModulationStatics

namespace UAudioMixerBlueprintLibrary {
void SetSubmixEffectChainOverride(const UObject* WorldContextObject, USoundSubmix* Submix,
                                  const TArray<USoundEffectSubmixPreset*>& SubmixEffectPresetChain, float FadeTimeSec);
void ClearSubmixEffectChainOverride(const UObject* WorldContextObject, USoundSubmix* Submix, float FadeTimeSec);
}  // namespace UAudioMixerBlueprintLibrary

// The volume the application plays at while it is not in the foreground (0..1).
namespace FAudioDeviceValues {
void SetUnfocusedVolumeMultiplier(float Multiplier);
float GetUnfocusedVolumeMultiplier();
}  // namespace FAudioDeviceValues
