/*
 * Turns mix and submix calls into records held by the play world's recorder, without producing
 * sound. Each call finds the recorder through its world context, copies names and numbers out of
 * the assets and appends one record. Activation calls also maintain the recorder's list of active
 * mixes, while UpdateMix edits the mix asset itself and leaves that list alone. The unfocused
 * volume stands apart as one value for the whole process.
 */
#include "Audio/AudioModulation.h"

#include <algorithm>
#include <cmath>

#include "Object/Reflection.h"
#include "World/Engine.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(USoundControlBus, QDAudio) { QD_PROPERTY(R, DefaultValue, CPF_Edit); }
QD_IMPLEMENT_STRUCT(FSoundModulationMixValue, QDAudio) {
  QD_PROPERTY(R, TargetValue, CPF_Edit);
  QD_PROPERTY(R, AttackTime, CPF_Edit);
  QD_PROPERTY(R, ReleaseTime, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FSoundControlBusMixStage, QDAudio) {
  QD_PROPERTY(R, Bus, CPF_Edit);
  QD_PROPERTY(R, Value, CPF_Edit);
}
QD_IMPLEMENT_CLASS(USoundControlBusMix, QDAudio) { QD_PROPERTY(R, MixStages, CPF_Edit); }
QD_IMPLEMENT_CLASS(USoundEffectSubmixPreset, QDAudio) {}
QD_IMPLEMENT_CLASS(USoundSubmix, QDAudio) { QD_PROPERTY(R, SubmixEffectChain, CPF_Edit); }
QD_IMPLEMENT_CLASS(UAudioMixRecorder, QDAudio) {}

namespace {
float GUnfocusedVolumeMultiplier = 0.0f;

// Copies the stage by value, so later edits to the asset do not alter a record. A stage without a
// bus gets a default name. The braces fill FStage in its declared order, so reordering its fields
// would mix up the times.
FAudioMixRecord::FStage StageRecord(const FSoundControlBusMixStage& Stage) {
  return {Stage.Bus ? Stage.Bus->GetFName() : FName(), Stage.Value.TargetValue, Stage.Value.AttackTime,
          Stage.Value.ReleaseTime};
}
}  // namespace

// The recorder's friend, through which the free functions below reach its private list of active
// mixes.
struct FAudioModulationCalls {
  static void SetActive(UAudioMixRecorder& Recorder, FName Mix, bool bActive) {
    auto& Active = Recorder.ActiveMixes;
    // The list behaves as an ordered set: activating a mix twice leaves one entry, and
    // deactivating one that is not listed changes nothing. The calls themselves are recorded
    // either way.
    const auto It = std::find(Active.begin(), Active.end(), Mix);
    if (bActive && It == Active.end()) Active.push_back(Mix);
    if (!bActive && It != Active.end()) Active.erase(It);
  }
  static void ClearActive(UAudioMixRecorder& Recorder) { Recorder.ActiveMixes.clear(); }
};

// Null without an engine, a context or a world, so callers have to check the result. ReturnNull
// makes a failed world lookup come back as null.
UAudioMixRecorder* UAudioMixRecorder::Get(const UObject* WorldContextObject) {
  UWorld* World = GEngine && WorldContextObject
                      ? GEngine->GetWorldFromContextObject(WorldContextObject, EGetWorldErrorMode::ReturnNull)
                      : nullptr;
  return World ? World->GetSubsystem<UAudioMixRecorder>() : nullptr;
}

void UAudioMixRecorder::Record(FAudioMixRecord InRecord) {
  // Drops the older half in one go, so that the remaining records are not shifted on each call
  // once the list is full. At 4096 records the oldest 2048 go, and the new one makes 2049.
  if (Records.size() >= MaxRecords) Records.erase(Records.begin(), Records.begin() + MaxRecords / 2);
  Records.push_back(std::move(InRecord));
}

int32 UAudioMixRecorder::CountCalls(EAudioMixCall Call) const {
  return int32(std::count_if(Records.begin(), Records.end(), [&](const FAudioMixRecord& R) { return R.Call == Call; }));
}

bool UAudioMixRecorder::GetLastStageValue(FName Mix, FName Bus, float& OutValue) const {
  for (auto It = Records.rbegin(); It != Records.rend(); ++It) {
    // Only updates count; the stages recorded by an activation are passed over. An update that
    // does not name the bus is passed over too: after one update sets Music to 0.2 and a later one
    // sets only Voice to 0.5, asking for Music still gives 0.2.
    if (It->Call != EAudioMixCall::Update || It->Mix != Mix) continue;
    for (const FAudioMixRecord::FStage& Stage : It->Stages) {
      if (Stage.Bus == Bus) {
        OutValue = Stage.Value;
        return true;
      }
    }
  }
  return false;
}

void UAudioModulationStatics::DeactivateAllBusMixes(const UObject* WorldContextObject) {
  UAudioMixRecorder* Recorder = UAudioMixRecorder::Get(WorldContextObject);
  if (!Recorder) return;
  FAudioModulationCalls::ClearActive(*Recorder);
  Recorder->Record({EAudioMixCall::DeactivateAll});
}

void UAudioModulationStatics::ActivateBusMix(const UObject* WorldContextObject, USoundControlBusMix* Mix) {
  UAudioMixRecorder* Recorder = UAudioMixRecorder::Get(WorldContextObject);
  if (!Recorder || !IsValid(Mix)) return;
  FAudioModulationCalls::SetActive(*Recorder, Mix->GetFName(), true);
  FAudioMixRecord Record{EAudioMixCall::Activate, Mix->GetFName()};
  // Records the stages as they stand at this moment, including what earlier UpdateMix calls left
  // in the asset.
  for (const FSoundControlBusMixStage& Stage : Mix->MixStages) Record.Stages.push_back(StageRecord(Stage));
  Recorder->Record(std::move(Record));
}

void UAudioModulationStatics::DeactivateBusMix(const UObject* WorldContextObject, USoundControlBusMix* Mix) {
  UAudioMixRecorder* Recorder = UAudioMixRecorder::Get(WorldContextObject);
  if (!Recorder || !IsValid(Mix)) return;
  FAudioModulationCalls::SetActive(*Recorder, Mix->GetFName(), false);
  Recorder->Record({EAudioMixCall::Deactivate, Mix->GetFName()});
}

FSoundControlBusMixStage UAudioModulationStatics::CreateBusMixStage(const UObject* /*WorldContextObject*/,
                                                                    USoundControlBus* Bus, float Value,
                                                                    float AttackTime, float ReleaseTime) {
  FSoundControlBusMixStage Stage;
  Stage.Bus = Bus;
  Stage.Value.TargetValue = Value;
  Stage.Value.AttackTime = AttackTime;
  Stage.Value.ReleaseTime = ReleaseTime;
  return Stage;
}

void UAudioModulationStatics::UpdateMix(const UObject* WorldContextObject, USoundControlBusMix* Mix,
                                        const TArray<FSoundControlBusMixStage>& Stages, float FadeTime, float Duration,
                                        bool bRetriggerOnActivation) {
  // The asset is changed before the recorder is looked up, so the new stages stay in the mix even
  // when there is no world to record the call.
  if (!IsValid(Mix)) return;
  // The mix asset keeps the newest stage of each bus, as the engine's update does.
  for (const FSoundControlBusMixStage& Stage : Stages) {
    // Stages are matched by bus pointer, so a mix gains at most one new stage per bus here. If the
    // list names a bus twice, the later stage overwrites the earlier in the asset.
    auto It = std::find_if(Mix->MixStages.begin(), Mix->MixStages.end(),
                           [&](const FSoundControlBusMixStage& S) { return S.Bus.Get() == Stage.Bus.Get(); });
    if (It != Mix->MixStages.end()) {
      *It = Stage;
    } else {
      Mix->MixStages.push_back(Stage);
    }
  }
  UAudioMixRecorder* Recorder = UAudioMixRecorder::Get(WorldContextObject);
  if (!Recorder) return;
  FAudioMixRecord Record{EAudioMixCall::Update, Mix->GetFName()};
  // The record holds the stages passed in, not the merged mix, so it shows what this call asked
  // for.
  for (const FSoundControlBusMixStage& Stage : Stages) Record.Stages.push_back(StageRecord(Stage));
  Record.FadeTime = FadeTime;
  Record.Duration = Duration;
  Record.bRetrigger = bRetriggerOnActivation;
  Recorder->Record(std::move(Record));
}

void UAudioMixerBlueprintLibrary::SetSubmixEffectChainOverride(
    const UObject* WorldContextObject, USoundSubmix* Submix, const TArray<USoundEffectSubmixPreset*>& SubmixEffectPresetChain,
    float FadeTimeSec) {
  UAudioMixRecorder* Recorder = UAudioMixRecorder::Get(WorldContextObject);
  if (!Recorder || !IsValid(Submix)) return;
  FAudioMixRecord Record{EAudioMixCall::SetSubmixChainOverride, Submix->GetFName()};
  for (const USoundEffectSubmixPreset* Preset : SubmixEffectPresetChain) {
    // A null preset is kept as a default name, so the recorded chain has the same length and order
    // as the one given. The submix's own SubmixEffectChain is not touched.
    Record.Presets.push_back(Preset ? Preset->GetFName() : FName());
  }
  Record.FadeTime = FadeTimeSec;
  Recorder->Record(std::move(Record));
}

void UAudioMixerBlueprintLibrary::ClearSubmixEffectChainOverride(const UObject* WorldContextObject,
                                                                 USoundSubmix* Submix, float FadeTimeSec) {
  UAudioMixRecorder* Recorder = UAudioMixRecorder::Get(WorldContextObject);
  if (!Recorder || !IsValid(Submix)) return;
  FAudioMixRecord Record{EAudioMixCall::ClearSubmixChainOverride, Submix->GetFName()};
  Record.FadeTime = FadeTimeSec;
  Recorder->Record(std::move(Record));
}

void FAudioDeviceValues::SetUnfocusedVolumeMultiplier(float Multiplier) {
  // The finite check has to come first, because clamping a NaN gives a NaN back. So 1.5 becomes 1
  // and -0.2 becomes 0, while NaN and both infinities become 0.
  GUnfocusedVolumeMultiplier = std::isfinite(Multiplier) ? std::clamp(Multiplier, 0.0f, 1.0f) : 0.0f;
}
float FAudioDeviceValues::GetUnfocusedVolumeMultiplier() { return GUnfocusedVolumeMultiplier; }
