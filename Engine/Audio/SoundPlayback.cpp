/*
 * Keeps a record of each one-shot sound request in the play world's recorder. PlaySoundAtLocation
 * checks the sound, finds the recorder through the context object and appends the request.
 */
#include "Audio/SoundPlayback.h"

#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(USoundBase, Engine) { QD_PROPERTY(R, Duration, CPF_Edit); }
QD_IMPLEMENT_CLASS(USoundPlaybackRecorder, Engine) {}

USoundPlaybackRecorder* USoundPlaybackRecorder::Get(const UObject* WorldContextObject) {
  // A context that is null or being destroyed gives no recorder, and the caller then drops the
  // request.
  UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<USoundPlaybackRecorder>() : nullptr;
}

void USoundPlaybackRecorder::Record(FSoundPlaybackRecord Record) {
  // At the limit the oldest record makes room for the new one.
  if (Records.size() >= MaxRecords) Records.erase(Records.begin());
  Records.push_back(std::move(Record));
}

namespace SoundPlayback {
void PlaySoundAtLocation(const UObject* WorldContextObject, USoundBase* Sound, const FVector& Location,
                         const FRotator& Rotation, float VolumeMultiplier, float PitchMultiplier, float StartTime,
                         UObject* AttenuationSettings, UObject* ConcurrencySettings, const AActor* OwningActor) {
  if (!IsValid(Sound)) return;
  USoundPlaybackRecorder* Recorder = USoundPlaybackRecorder::Get(WorldContextObject);
  if (!Recorder) return;
  // The values follow the field order of FSoundPlaybackRecord and have to change with it. Settings
  // objects are reduced to whether they were given, and names replace pointers, so a record does
  // not depend on its assets' lifetime.
  Recorder->Record({Sound->GetFName(), Location, Rotation, VolumeMultiplier, PitchMultiplier, StartTime,
                    AttenuationSettings != nullptr, ConcurrencySettings != nullptr,
                    OwningActor ? OwningActor->GetFName() : NAME_None});
}
}  // namespace SoundPlayback
