/*
 * Records the owner's root transform and control rotation as timed keyframes and plays them back
 * by blending between neighbours. A single state, idle, recording or playing, decides what each
 * tick does, and its changes go through one setter that notifies listeners. Recording replaces the
 * earlier keyframes, while playback only reads them and can be repeated. Ending playback puts the
 * owner back where it stood when playback began.
 */
#include "KestruneGame/Components/QD_CinematicSequenceComponent.h"

#include <algorithm>
#include <cmath>

#include "Core/Logging.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"

QD_IMPLEMENT_STRUCT(FSequenceKeyframe, KestruneGame) {
  QD_PROPERTY(R, Transform, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, ControlRotation, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Timestamp, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}

QD_IMPLEMENT_ENUM(ESequenceState, KestruneGame) {
  E.Value("Idle", 0);
  E.Value("Recording", 1);
  E.Value("Playing", 2);
}

QD_IMPLEMENT_CLASS(UQD_CinematicSequenceComponent, KestruneGame) {
  QD_PROPERTY(R, PlaybackSpeedScale, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, OnSequenceStateChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, RecordingRate, CPF_Edit);
  QD_PROPERTY(R, MaxRecordTime, CPF_Edit);
  QD_PROPERTY(R, SequenceState);
  QD_PROPERTY(R, Keyframes);

  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  const EFunctionFlags Pure = Callable | FUNC_BlueprintPure | FUNC_Const;
  QD_FUNCTION(R, StartRecording, Callable);
  QD_FUNCTION(R, StopRecording, Callable);
  QD_FUNCTION(R, StartPlayback, Callable);
  QD_FUNCTION(R, StopPlayback, Callable);
  QD_FUNCTION(R, GetSequenceState, Pure);
  QD_FUNCTION(R, IsPlaying, Pure);
  QD_FUNCTION(R, HasRecording, Pure);
  QD_FUNCTION(R, GetRecordingDuration, Pure);
  QD_FUNCTION(R, GetPlaybackProgress, Pure);
}

namespace {
// Far above any frame rate. A shorter interval would make the catch-up below run for ever: the
// subtraction stops changing the float once the interval is below its precision.
constexpr float MaxRecordingRate = 1000.f;

// An owner without a root component is recorded at the identity transform.
FTransform GetRootTransform(const AActor* Owner) {
  const USceneComponent* Root = Owner ? Owner->GetRootComponent() : nullptr;
  return Root ? Root->GetComponentTransform() : FTransform::Identity;
}

// The view of a pawn's player controller; none for other owners.
APlayerController* GetViewController(const AActor* Owner) {
  const auto* Pawn = Cast<APawn>(Owner);
  return Pawn ? Cast<APlayerController>(Pawn->GetController()) : nullptr;
}

// B - A on the circle, in (-180, 180], so a turn from 350 to 10 degrees goes +20.
double WrappedAngleDelta(double A, double B) {
  // The remainder takes the sign of B - A, so negative results are first moved into [0, 360). From
  // 10 to 350 degrees the remainder is 340, which becomes -20.
  double Delta = std::fmod(B - A, 360.0);
  if (Delta < 0.0) Delta += 360.0;
  if (Delta > 180.0) Delta -= 360.0;
  return Delta;
}
}  // namespace

UQD_CinematicSequenceComponent::UQD_CinematicSequenceComponent() { PrimaryComponentTick.bCanEverTick = true; }

float UQD_CinematicSequenceComponent::GetRecordingDuration() const {
  return Keyframes.empty() ? 0.f : Keyframes.back().Timestamp;
}

float UQD_CinematicSequenceComponent::GetPlaybackProgress() const {
  const float Duration = GetRecordingDuration();
  // A single keyframe at time zero has no length, and this keeps it out of the division.
  // StopPlayback leaves PlaybackTime alone, so after a full run the progress stays at 1 while the
  // recording is kept.
  if (Duration <= 0.f) return 0.f;
  return float(std::clamp(PlaybackTime / Duration, 0.0, 1.0));
}

void UQD_CinematicSequenceComponent::SetSequenceState(ESequenceState NewState) {
  // Listeners hear only real changes. The new state is stored before the broadcast, so a listener
  // that asks for it gets the new one.
  if (SequenceState == NewState) return;
  SequenceState = NewState;
  OnSequenceStateChanged.Broadcast(NewState);
}

void UQD_CinematicSequenceComponent::RecordKeyframe(float Time) {
  const AActor* Owner = GetOwner();
  FSequenceKeyframe& Keyframe = Keyframes.emplace_back();
  Keyframe.Transform = GetRootTransform(Owner);
  Keyframe.Timestamp = Time;
  // Without a player controller the keyframe keeps its default control rotation.
  if (const APlayerController* PC = GetViewController(Owner)) Keyframe.ControlRotation = PC->GetControlRotation();
}

void UQD_CinematicSequenceComponent::StartRecording() {
  AActor* Owner = GetOwner();
  if (!Owner) return;
  // Playback in progress is ended first, so the new recording starts from the owner's own position
  // and not from a played pose. When already recording, the old keyframes are dropped and the
  // recording starts over without a broadcast.
  if (IsPlaying()) {
    Owner->SetActorTransform(PlaybackStartTransform);
    SetSequenceState(ESequenceState::Idle);
  }
  Keyframes.clear();
  RecordingTime = 0.f;
  TimeSinceLastSample = 0.f;
  // A rate of 0 or less counts as 1 and gives an interval of one second; a rate of 20 gives 0.05
  // s.
  SampleInterval = 1.f / std::clamp(RecordingRate, 1.f, MaxRecordingRate);
  // The keyframe at time zero gives playback a starting pose and keeps the list from being empty
  // while recording.
  RecordKeyframe(0.f);
  SetSequenceState(ESequenceState::Recording);
  UE_LOG(LogTemp, Log, "CinematicSequence: Recording started on %s (%.0f kf/sec)", *Owner->GetName(), RecordingRate);
}

void UQD_CinematicSequenceComponent::StopRecording() {
  if (SequenceState != ESequenceState::Recording) return;
  // A closing keyframe keeps the movement since the last sample. It may carry the same timestamp
  // as that sample.
  if (GetOwner()) RecordKeyframe(RecordingTime);
  SetSequenceState(ESequenceState::Idle);
}

void UQD_CinematicSequenceComponent::StartPlayback() {
  if (Keyframes.empty()) {
    UE_LOG(LogTemp, Warning, "CinematicSequence: No recording to play back.");
    return;
  }
  AActor* Owner = GetOwner();
  if (!Owner) return;
  // A running recording is closed just as StopRecording would do it, so it can be played at once
  // and listeners see Idle before Playing.
  if (SequenceState == ESequenceState::Recording) {
    RecordKeyframe(RecordingTime);
    SetSequenceState(ESequenceState::Idle);
  }
  // Taken before the first pose is applied, because StopPlayback returns the owner to this
  // transform.
  PlaybackStartTransform = GetRootTransform(Owner);
  PlaybackTime = 0.0;
  SetSequenceState(ESequenceState::Playing);
}

void UQD_CinematicSequenceComponent::StopPlayback() {
  if (!IsPlaying()) return;
  if (AActor* Owner = GetOwner()) Owner->SetActorTransform(PlaybackStartTransform);
  SetSequenceState(ESequenceState::Idle);
}

void UQD_CinematicSequenceComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                                   FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  if (SequenceState == ESequenceState::Recording) {
    TickRecording(DeltaTime);
  } else if (SequenceState == ESequenceState::Playing) {
    TickPlayback(DeltaTime);
  }
}

void UQD_CinematicSequenceComponent::TickRecording(float DeltaTime) {
  RecordingTime += DeltaTime;
  TimeSinceLastSample += DeltaTime;
  // Checked before sampling, so the closing keyframe from StopRecording ends the recording. Its
  // time can pass the limit by part of a frame.
  if (RecordingTime >= MaxRecordTime) {
    StopRecording();
    return;
  }
  // A long frame catches up with several keyframes, all stamped with this frame's time. An
  // interval that is not positive (a rate that is not a number) takes no samples.
  while (SampleInterval > 0.f && TimeSinceLastSample >= SampleInterval) {
    // Subtracting instead of resetting carries the remainder over. With an interval of 0.1 s, a
    // frame of 0.25 s adds two keyframes and leaves 0.05 s for the next one.
    TimeSinceLastSample -= SampleInterval;
    RecordKeyframe(RecordingTime);
  }
}

void UQD_CinematicSequenceComponent::TickPlayback(float DeltaTime) {
  AActor* Owner = GetOwner();
  if (!Owner || Keyframes.empty()) return;
  // The scale can slow playback down but not speed it past the recorded pace, and the lower bound
  // keeps a zero or negative scale from stalling it.
  PlaybackTime += double(std::clamp(PlaybackSpeedScale, 0.001f, 1.f)) * DeltaTime;
  APlayerController* PC = GetViewController(Owner);

  const FSequenceKeyframe& Last = Keyframes.back();
  // The last pose is applied exactly, without a blend. StopPlayback then moves the owner back to
  // its starting transform and reports Idle.
  if (PlaybackTime >= Last.Timestamp) {
    Owner->SetActorTransform(Last.Transform);
    if (PC) PC->SetControlRotation(Last.ControlRotation);
    StopPlayback();
    return;
  }

  // Timestamps never decrease, so the segment's end is the first keyframe from index 1 on
  // that is not before the playback time.
  size_t Index = 0;
  if (Keyframes.size() >= 2) {
    // With timestamps 0, 0.1 and 0.2 and a time of 0.15, the search stops at index 2. The segment
    // then runs from index 1 to 2 with an Alpha of 0.5.
    const auto It = std::lower_bound(Keyframes.begin() + 1, Keyframes.end(), PlaybackTime,
                                     [](const FSequenceKeyframe& K, double Time) { return K.Timestamp < Time; });
    Index = It == Keyframes.end() ? Keyframes.size() - 1 : size_t(It - Keyframes.begin());
  }
  const FSequenceKeyframe& From = Keyframes[Index == 0 ? 0 : Index - 1];
  const FSequenceKeyframe& To = Keyframes[Index];
  const double Span = double(To.Timestamp) - double(From.Timestamp);
  // Keyframes from one long frame share a timestamp, so a span can be zero. Alpha is then 0 and
  // the segment's first pose is used.
  const double Alpha = Span > 1e-8 ? std::clamp((PlaybackTime - From.Timestamp) / Span, 0.0, 1.0) : 0.0;

  FTransform Blended;
  Blended.Blend(From.Transform, To.Transform, Alpha);
  Owner->SetActorTransform(Blended);
  if (PC) {
    const FRotator& A = From.ControlRotation;
    const FRotator& B = To.ControlRotation;
    // Each angle takes the shorter way round. From a yaw of 350 to 10 with an Alpha of 0.25 the
    // result is 355, where a plain blend would swing back through 265.
    PC->SetControlRotation(FRotator(A.Pitch + Alpha * WrappedAngleDelta(A.Pitch, B.Pitch),
                                    A.Yaw + Alpha * WrappedAngleDelta(A.Yaw, B.Yaw),
                                    A.Roll + Alpha * WrappedAngleDelta(A.Roll, B.Roll)));
  }
}
