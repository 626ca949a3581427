/*
 * Stands in for playback by keeping state: Play and Stop flip a flag, and each typed setter goes
 * through Record into one bounded, ordered list. The two queries read that list back, so they see
 * only the calls still kept.
 */
#include "Audio/AudioComponent.h"

#include <algorithm>

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UAudioComponent, QDAudio) {
  QD_PROPERTY(R, Sound, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, VolumeMultiplier, CPF_Edit);
  QD_PROPERTY(R, PitchMultiplier, CPF_Edit);
  QD_PROPERTY(R, bAutoDestroy, CPF_Edit);
  QD_PROPERTY(R, bStopWhenOwnerDestroyed, CPF_Edit);
}

namespace {
constexpr size_t MaxParameterCalls = 1024;
}

void UAudioComponent::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(Sound);
}

void UAudioComponent::Play(float StartTime) {
  bIsPlaying = true;
  LastStartTime = StartTime;
}

void UAudioComponent::Stop() { bIsPlaying = false; }

void UAudioComponent::Record(EParameterKind Kind, FName InName, double Value) {
  // At 1024 entries the oldest one goes before the new one is added, so the size never passes the
  // limit. Triggers dropped this way no longer count in CountTriggers.
  if (ParameterCalls.size() >= MaxParameterCalls) ParameterCalls.erase(ParameterCalls.begin());
  ParameterCalls.push_back({Kind, InName, Value});
}

void UAudioComponent::SetTriggerParameter(FName InName) { Record(EParameterKind::Trigger, InName, 0.0); }
void UAudioComponent::SetFloatParameter(FName InName, float InValue) { Record(EParameterKind::Float, InName, InValue); }
void UAudioComponent::SetBoolParameter(FName InName, bool InValue) { Record(EParameterKind::Bool, InName, InValue ? 1.0 : 0.0); }
void UAudioComponent::SetIntParameter(FName InName, int32 InValue) { Record(EParameterKind::Int, InName, InValue); }

int32 UAudioComponent::CountTriggers(FName InName) const {
  return static_cast<int32>(std::count_if(ParameterCalls.begin(), ParameterCalls.end(), [InName](const FParameterCall& C) {
    return C.Kind == EParameterKind::Trigger && C.Name == InName;
  }));
}

bool UAudioComponent::GetLastParameterValue(FName InName, double& OutValue) const {
  // Searches from the newest call back, so the latest value wins whichever setter gave it; bools
  // read as 1.0 or 0.0. Triggers carry no value and are skipped. OutValue is untouched on false.
  for (auto It = ParameterCalls.rbegin(); It != ParameterCalls.rend(); ++It) {
    if (It->Kind != EParameterKind::Trigger && It->Name == InName) {
      OutValue = It->Value;
      return true;
    }
  }
  return false;
}

void UAudioComponent::EndPlay(const EEndPlayReason::Type Reason) {
  // Only a component with bStopWhenOwnerDestroyed off that ends by destruction keeps its playing
  // flag; other reasons stop it regardless.
  if (bIsPlaying && (bStopWhenOwnerDestroyed || Reason != EEndPlayReason::Destroyed)) Stop();
  Super::EndPlay(Reason);
}
