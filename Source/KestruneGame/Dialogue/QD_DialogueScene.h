#pragma once
// AQD_DialogueScene: the game's dialogue instance. It carries the camera the players look
// through, stands at the first participant's dialogue view, starts the conversation once the
// players' camera blend is over, plays the participants' montages and sounds line by line, and
// when the dialogue runs out of nodes tells the quests and removes what was spawned for it.

#include "Framework/CameraComponent.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Dialogue/QD_DialogueInstance.h"
#include "Object/WeakObjectPtr.h"
#include "QD_CallbackSubsystemTypes.h"
#include "Tags/NativeGameplayTag.h"
#include "World/TimerManager.h"

class APlayerController;

// A scene that runs out of nodes emits "Triggers.DialogueFinished" (KestruneGameplayTags::TAG_Triggers_DialogueFinished).

// The payload of "Triggers.DialogueFinished"; the player context is the primary player's state.
struct FTriggerPayload_DialogueFinished : public FQD_CallbackSubsystemPayloadType {
  QD_STRUCT_DERIVED(FTriggerPayload_DialogueFinished, FQD_CallbackSubsystemPayloadType)
  TObjectPtr<UQD_Dialogue> Dialogue;
};

class AQD_DialogueScene : public AQD_DialogueInstance {
  QD_CLASS(AQD_DialogueScene, AQD_DialogueInstance)

  AQD_DialogueScene();

  // Matches the players' camera blend, so the first line starts as the blend ends.
  static constexpr float StartAdvanceDelay = 1.5f;

  // Server: brings one player into the scene, starting the dialogue on the first entry and
  // resuming an interrupted one when a participant comes back.
  void EnterDialogueScene(APlayerController* InLocalPlayerController, bool InIsParticipant);
  // Destroyed on the server when the dialogue finishes.
  void AddActorToDestroyOnDialogueFinish(AActor* InActor);

  virtual void ReceiveFinishDialogue() {}
  // Declared for scripts; nothing native raises it.
  virtual void ReceiveDialoguePlayerRepossessed() {}

  UCameraComponent* GetDialogueCamera() const { return DialogueCamera.Get(); }

  TObjectPtr<UCameraComponent> DialogueCamera;

 protected:
  void FinishDialogue(bool bReachedEnd) override;
  void OnDialogueLineStarted(const FQD_DialogueLineContext& LineContext) override;
  void OnDialogueLineEnded(const FQD_DialogueLineContext& LineContext) override;
  FText GetSpeakerName(FGameplayTag SpeakerTag) const override;

 private:
  void AdvanceFromStartNode();
  // The first live participant answering the tag.
  AActor* FindTarget(FGameplayTag TargetTag) const;
  void PlayAnimation(const FQD_DialogueAnimation& Entry);
  void EndAnimation(const FQD_DialogueAnimation& Entry);
  void PlayLineAudio(const FQD_DialogueLine& Line);

  FTimerHandle StartTimerHandle;
  TArray<TWeakObjectPtr<AActor>> ActorsToDestroyOnFinish;
};
