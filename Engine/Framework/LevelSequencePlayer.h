#pragma once
// Level sequences without a renderer: a sequence is its length, a player plays it on its
// world's clock and tells its listeners when it has run out; the actor carries the player,
// the playback settings, the bindings by tag and the instance data that places the sequence.

#include "Core/Math/Transform.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "World/Actor.h"
#include "World/TimerManager.h"

class ALevelSequenceActor;

class ULevelSequence : public UObject {
  QD_CLASS(ULevelSequence, UObject)
  // Seconds of the playback range.
  float Duration = 1.f;
};

enum class EMovieSceneCompletionMode : uint8 { KeepState, RestoreState, ProjectDefault };
QD_DECLARE_ENUM(EMovieSceneCompletionMode)

struct FMovieSceneSequenceLoopCount {
  QD_STRUCT(FMovieSceneSequenceLoopCount)
  // Extra plays after the first; 0 plays once.
  int32 Value = 0;
};

struct FMovieSceneSequencePlaybackSettings {
  QD_STRUCT(FMovieSceneSequencePlaybackSettings)
  bool bAutoPlay = false;
  FMovieSceneSequenceLoopCount LoopCount;
  float PlayRate = 1.f;
  float StartTime = 0.f;
  bool bDisableMovementInput = false;
  bool bDisableLookAtInput = false;
  bool bHidePlayer = false;
  bool bHideHud = false;
  bool bDisableCameraCuts = false;
  bool bPauseAtEnd = false;
  bool bInheritTickIntervalFromOwner = false;
  EMovieSceneCompletionMode FinishCompletionStateOverride = EMovieSceneCompletionMode::KeepState;
};

// The instance data a sequence actor uses unless told otherwise: where the sequence's origin is.
class UDefaultLevelSequenceInstanceData : public UObject {
  QD_CLASS(UDefaultLevelSequenceInstanceData, UObject)
  FTransform TransformOrigin;
};

DECLARE_MULTICAST_DELEGATE(FOnMovieSceneSequencePlayerEvent);

class ULevelSequencePlayer : public UObject {
  QD_CLASS(ULevelSequencePlayer, UObject)

  // Spawns the sequence actor in the context's world with a player of its own; none without a
  // world or sequence.
  static ULevelSequencePlayer* CreateLevelSequencePlayer(UObject* WorldContextObject, ULevelSequence* LevelSequence,
                                                         FMovieSceneSequencePlaybackSettings Settings,
                                                         ALevelSequenceActor*& OutActor);

  // Runs from the start time to the end (every loop) on the world clock, then raises OnFinished.
  void Play();
  // Stops without raising OnFinished.
  void Stop();
  bool IsPlaying() const { return bPlaying; }
  // Seconds one play takes at the play rate.
  float GetPlayDuration() const;

  FOnMovieSceneSequencePlayerEvent OnFinished;
  TObjectPtr<ULevelSequence> Sequence;
  FMovieSceneSequencePlaybackSettings PlaybackSettings;

 private:
  void OnPlaybackEnded();
  FTimerHandle PlaybackTimer;
  bool bPlaying = false;
};

class ALevelSequenceActor : public AActor {
  QD_CLASS(ALevelSequenceActor, AActor)
  ALevelSequenceActor();

  ULevelSequencePlayer* GetSequencePlayer() const { return SequencePlayer.Get(); }
  void AddBindingByTag(FName BindingTag, AActor* Actor, bool bAllBindings = false);
  // The actors bound under the tag (none for an unknown tag).
  TArray<AActor*> GetBindingsByTag(FName BindingTag) const;
  void SetReplicatePlayback(bool bInReplicatePlayback) { bReplicatePlayback = bInReplicatePlayback; }

  TObjectPtr<ULevelSequencePlayer> SequencePlayer;
  TObjectPtr<ULevelSequence> LevelSequenceAsset;
  FMovieSceneSequencePlaybackSettings PlaybackSettings;
  TObjectPtr<UObject> DefaultInstanceData;
  bool bOverrideInstanceData = false;
  bool bReplicatePlayback = false;

 private:
  TMap<FName, TArray<TWeakObjectPtr<AActor>>> BindingsByTag;
};
