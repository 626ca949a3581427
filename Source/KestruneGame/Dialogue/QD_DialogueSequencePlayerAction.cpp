/*
 * Plays a level sequence for a dialogue and moves the dialogue on when the sequence finishes.
 * ApplyAction creates a player and its actor, records them with the instance, binds the scene and
 * first participant, takes the lock if asked and only then plays. The player's finish event leads
 * to OnDialogueSequenceFinished, which drops the record, releases the lock and advances. The
 * look-ups by instance read the same Playbacks list, which holds weak pointers and so keeps
 * nothing alive.
 */
#include "KestruneGame/Dialogue/QD_DialogueSequencePlayerAction.h"

#include "Framework/LevelSequencePlayer.h"
#include "KestruneGame/Dialogue/QD_DialogueScene.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_DialogueSequencePlayerAction, KestruneGame) {
  QD_PROPERTY(R, CinematicSequence, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, LockDialogueDuringSequence, CPF_Edit | CPF_BlueprintVisible);
}

const FName UQD_DialogueSequencePlayerAction::SequenceLock("Sequence");

void UQD_DialogueSequencePlayerAction::ApplyAction(const FQD_DialogueContext& Context, AQD_DialogueInstance* Instance) {
  Super::ApplyAction(Context, Instance);
  ULevelSequence* Sequence = CinematicSequence.Get();
  if (!IsValid(Sequence) || !IsValid(Instance)) return;
  FMovieSceneSequencePlaybackSettings Settings;
  // Playback waits for the explicit Play call at the end, after the bindings, the finish handler
  // and the lock are in place.
  Settings.bAutoPlay = false;
  // Zero extra loops: the sequence plays once, so it can finish and continue the dialogue.
  Settings.LoopCount.Value = 0;
  Settings.PlayRate = 1.f;
  Settings.StartTime = 0.f;
  Settings.bDisableMovementInput = true;
  Settings.bHideHud = true;
  Settings.bDisableLookAtInput = false;
  Settings.bHidePlayer = false;
  Settings.bDisableCameraCuts = false;
  Settings.FinishCompletionStateOverride = EMovieSceneCompletionMode::KeepState;
  Settings.bInheritTickIntervalFromOwner = true;
  ALevelSequenceActor* Actor = nullptr;
  UObject* WorldContext = Context.World ? static_cast<UObject*>(Context.World.Get()) : static_cast<UObject*>(Instance);
  ULevelSequencePlayer* Player = ULevelSequencePlayer::CreateLevelSequencePlayer(WorldContext, Sequence, Settings, Actor);
  if (!Player || !Actor) return;
  PrunePlaybacks();
  Playbacks.push_back({Instance, Player, Actor});
  // The sequence actor belongs to this dialogue: a scene removes it when it finishes.
  if (auto* Scene = Cast<AQD_DialogueScene>(Instance)) Scene->AddActorToDestroyOnDialogueFinish(Actor);
  // Only the plain default instance data gets the scene's transform as its origin; data of a
  // derived class keeps its own settings.
  if (auto* Data = Cast<UDefaultLevelSequenceInstanceData>(Actor->DefaultInstanceData.Get());
      Data && Data->GetClass() == UDefaultLevelSequenceInstanceData::StaticClass()) {
    Data->TransformOrigin = Instance->GetActorTransform();
    Actor->bOverrideInstanceData = true;
  }
  Actor->AddBindingByTag(FName("Scene"), Instance);
  if (!Context.Participants.empty()) Actor->AddBindingByTag(FName("Participant1"), Context.Participants[0].Get());
  Actor->SetReplicatePlayback(true);
  TWeakObjectPtr<AQD_DialogueInstance> WeakInstance(Instance);
  TWeakObjectPtr<ULevelSequencePlayer> WeakPlayer(Player);
  // Bound before Play, so even a sequence that finishes at once is noticed. The captures are weak,
  // so the handler keeps neither the dialogue nor the player alive.
  Player->OnFinished.AddWeakLambda(this, [this, WeakInstance, WeakPlayer] {
    OnDialogueSequenceFinished(WeakInstance.Get(), WeakPlayer.Get());
  });
  // Locked before playing, so a sequence of no length cannot unlock before it was locked.
  if (LockDialogueDuringSequence) Instance->LockDialogue(SequenceLock);
  Player->Play();
}

void UQD_DialogueSequencePlayerAction::OnDialogueSequenceFinished(AQD_DialogueInstance* Instance, ULevelSequencePlayer* Player) {
  // Matched by player rather than instance, so another sequence of the same dialogue keeps its
  // record.
  std::erase_if(Playbacks, [Player](const FPlayback& Entry) { return Entry.Player.Get() == Player; });
  PrunePlaybacks();
  if (!IsValid(Instance)) return;
  // Must come before the advance, because a held lock stops the dialogue from advancing.
  if (LockDialogueDuringSequence) Instance->UnlockDialogue(SequenceLock);
  // A dialogue that ended meanwhile has nothing to continue.
  if (!Instance->HasEnded()) Instance->AdvanceDialogue(0, false);
}

const UQD_DialogueSequencePlayerAction::FPlayback* UQD_DialogueSequencePlayerAction::FindPlayback(
    const AQD_DialogueInstance* Instance) const {
  for (const FPlayback& Entry : Playbacks) {
    // The null check matters: an entry whose instance is gone also yields null and would otherwise
    // match a null argument.
    if (Instance && Entry.Instance.Get() == Instance && Entry.Player.Get()) return &Entry;
  }
  return nullptr;
}

ULevelSequencePlayer* UQD_DialogueSequencePlayerAction::GetSequencePlayer(const AQD_DialogueInstance* Instance) const {
  const FPlayback* Entry = FindPlayback(Instance);
  return Entry ? Entry->Player.Get() : nullptr;
}

ALevelSequenceActor* UQD_DialogueSequencePlayerAction::GetSequenceActor(const AQD_DialogueInstance* Instance) const {
  const FPlayback* Entry = FindPlayback(Instance);
  // FindPlayback checks the instance and the player but not the actor, so this can be null while
  // GetSequencePlayer still returns a player.
  return Entry ? Entry->Actor.Get() : nullptr;
}

void UQD_DialogueSequencePlayerAction::PrunePlaybacks() {
  std::erase_if(Playbacks, [](const FPlayback& Entry) { return !Entry.Instance.Get() || !Entry.Player.Get(); });
}
