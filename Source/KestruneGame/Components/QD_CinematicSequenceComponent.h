#pragma once
// UQD_CinematicSequenceComponent: records the path of its owner (world transform and, for a
// pawn, its controller's view) as keyframes at a fixed rate, and plays the path back smoothly
// at an adjustable speed, returning the owner to where it stood when playback began. It can sit
// on any actor; the drone carries one for camera flights. Recordings live in memory only.

#include "Core/Math/Rotator.h"
#include "Core/Math/Transform.h"
#include "Object/Delegates.h"
#include "World/ActorComponent.h"

struct FSequenceKeyframe {
  QD_STRUCT(FSequenceKeyframe)
  FTransform Transform;
  // Zero for an owner that is not a pawn with a controller.
  FRotator ControlRotation = FRotator::ZeroRotator;
  // Seconds since the recording started.
  float Timestamp = 0.f;
};

enum class ESequenceState : uint8 { Idle = 0, Recording = 1, Playing = 2 };
QD_DECLARE_ENUM(ESequenceState)

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnSequenceStateChanged, ESequenceState, NewState);

class UQD_CinematicSequenceComponent : public UActorComponent {
  QD_CLASS(UQD_CinematicSequenceComponent, UActorComponent)

  UQD_CinematicSequenceComponent();
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

  // Starting a recording ends any playback (the owner returns first) and replaces the old
  // recording. Starting playback ends a recording with its final keyframe.
  void StartRecording();
  void StopRecording();
  void StartPlayback();
  void StopPlayback();

  ESequenceState GetSequenceState() const { return SequenceState; }
  bool IsPlaying() const { return SequenceState == ESequenceState::Playing; }
  bool HasRecording() const { return !Keyframes.empty(); }
  // The last keyframe's time; 0 without a recording.
  float GetRecordingDuration() const;
  // 0..1 through the recording; 0 without one.
  float GetPlaybackProgress() const;
  const TArray<FSequenceKeyframe>& GetKeyframes() const { return Keyframes; }

  // Used clamped to 0.001..1.
  float PlaybackSpeedScale = 1.f;
  // Raised on every change of state.
  FOnSequenceStateChanged OnSequenceStateChanged;
  // Keyframes per second, used as 1 to 1000.
  float RecordingRate = 4.f;
  // A recording stops on its own after this many seconds.
  float MaxRecordTime = 300.f;

 private:
  void SetSequenceState(ESequenceState NewState);
  void RecordKeyframe(float Time);
  void TickRecording(float DeltaTime);
  void TickPlayback(float DeltaTime);

  ESequenceState SequenceState = ESequenceState::Idle;
  TArray<FSequenceKeyframe> Keyframes;
  float TimeSinceLastSample = 0.f;
  float SampleInterval = 0.f;
  float RecordingTime = 0.f;
  double PlaybackTime = 0.0;
  FTransform PlaybackStartTransform;
};
