#pragma once
// Sounds played once at a place (a dialogue cue, an impact): nothing is heard headless, so each
// call is kept, per play world, with where and how it was asked to play.

#include "Core/Math/Rotator.h"
#include "Core/Math/Vector.h"
#include "Object/Object.h"
#include "World/WorldSubsystem.h"

class AActor;

// A playable sound asset.
class USoundBase : public UObject {
  QD_CLASS(USoundBase, UObject)
  float Duration = 1.0f;
};

struct FSoundPlaybackRecord {
  FName Sound;
  FVector Location;
  FRotator Rotation;
  float VolumeMultiplier = 1.0f;
  float PitchMultiplier = 1.0f;
  float StartTime = 0.0f;
  bool bHasAttenuation = false;
  bool bHasConcurrency = false;
  FName OwningActor;
};

class USoundPlaybackRecorder : public UWorldSubsystem {
  QD_CLASS(USoundPlaybackRecorder, UWorldSubsystem)

  static USoundPlaybackRecorder* Get(const UObject* WorldContextObject);
  void Record(FSoundPlaybackRecord Record);
  const TArray<FSoundPlaybackRecord>& GetRecords() const { return Records; }
  void Clear() { Records.clear(); }

 private:
  // The newest calls are kept; a long session does not grow without bound.
  static constexpr std::size_t MaxRecords = 4096;
  TArray<FSoundPlaybackRecord> Records;
};

namespace SoundPlayback {
// Nothing without a world or a sound (or for a sound being destroyed).
void PlaySoundAtLocation(const UObject* WorldContextObject, USoundBase* Sound, const FVector& Location,
                         const FRotator& Rotation, float VolumeMultiplier = 1.0f, float PitchMultiplier = 1.0f,
                         float StartTime = 0.0f, UObject* AttenuationSettings = nullptr, UObject* ConcurrencySettings = nullptr,
                         const AActor* OwningActor = nullptr);
}  // namespace SoundPlayback
