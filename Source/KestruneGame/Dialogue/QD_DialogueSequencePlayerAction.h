#pragma once
// A delayed dialogue action that plays a level sequence relative to the scene and continues the
// dialogue through output slot 0 when the sequence ends, optionally holding the dialogue until
// then. The action object is shared by every dialogue playing the asset, so each playback is
// kept with the instance it belongs to: a second dialogue's sequence never releases or
// advances the first.

#include "KestruneGame/Dialogue/QD_DialogueAsset.h"
#include "Object/WeakObjectPtr.h"

class ALevelSequenceActor;
class ULevelSequence;
class ULevelSequencePlayer;

class UQD_DialogueSequencePlayerAction : public UQD_DialogueDelayedAction {
  QD_CLASS(UQD_DialogueSequencePlayerAction, UQD_DialogueDelayedAction)

  static const FName SequenceLock;

  void ApplyAction(const FQD_DialogueContext& Context, AQD_DialogueInstance* Instance) override;

  // The playback started for the instance and still running; none otherwise.
  ULevelSequencePlayer* GetSequencePlayer(const AQD_DialogueInstance* Instance) const;
  ALevelSequenceActor* GetSequenceActor(const AQD_DialogueInstance* Instance) const;

  TObjectPtr<ULevelSequence> CinematicSequence;
  bool LockDialogueDuringSequence = true;

 protected:
  void OnDialogueSequenceFinished(AQD_DialogueInstance* Instance, ULevelSequencePlayer* Player);

 private:
  struct FPlayback {
    TWeakObjectPtr<AQD_DialogueInstance> Instance;
    TWeakObjectPtr<ULevelSequencePlayer> Player;
    TWeakObjectPtr<ALevelSequenceActor> Actor;
  };
  const FPlayback* FindPlayback(const AQD_DialogueInstance* Instance) const;
  // Drops playbacks whose instance or player is gone, so the list stays as long as the
  // dialogues running now.
  void PrunePlaybacks();
  TArray<FPlayback> Playbacks;
};
