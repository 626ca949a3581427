/*
 * Starts a dialogue, moves it past its start node by a timer and plays a line's sounds. EnterScene
 * sets the inherited DialogueState and then the timer; AdvanceFromStartNode checks that state
 * again when it fires, as the dialogue may have moved on or ended by then.
 */
#include "QD_DialogueScene.h"

#include "Audio/SoundPlayback.h"
#include "Object/Reflection.h"
#include "World/SceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_DialogueAnimation, QDDialogue) {
  QD_PROPERTY(R, AnimationTarget);
  QD_PROPERTY(R, Animation);
}
QD_IMPLEMENT_STRUCT(FQD_DialogeAudio, QDDialogue) {
  QD_PROPERTY(R, AudioTarget);
  QD_PROPERTY(R, Audio);
}
QD_IMPLEMENT_STRUCT(FQD_DialogueLine, QDDialogue) {
  QD_PROPERTY(R, Line);
  QD_PROPERTY(R, Animations);
  QD_PROPERTY(R, Audio);
}
QD_IMPLEMENT_CLASS(AQD_DialogueScene, QDDialogue) {}

void AQD_DialogueScene::EnterScene(UQD_DialogueStartNode* StartNode) {
  DialogueState.CurrentNode = StartNode;
  // With a null start node the timer is still set, but its callback returns at the first check.
  DialogueState.bIsRunning = StartNode != nullptr;
  if (UWorld* World = GetWorld()) {
    World->GetTimerManager().SetTimer(StartTimerHandle, this, &AQD_DialogueScene::AdvanceFromStartNode, StartAdvanceDelay, false);
  }
}

void AQD_DialogueScene::PlayLineAudio(const FQD_DialogueLine& Line) {
  for (const FQD_DialogeAudio& Entry : Line.Audio) {
    USoundBase* Sound = Entry.Audio.Get();
    // An unset target could otherwise equal the tag of a participant that has none.
    if (!Entry.AudioTarget.IsValid() || !IsValid(Sound)) continue;
    for (const auto& Participant : Participants) {
      // The interface is no base of UObject, so this cast goes across the hierarchy and gives null
      // for a participant that does not implement it.
      const auto* Answering = dynamic_cast<const IQD_DialogueParticipantInterface*>(Participant.Get());
      if (!IsValid(Participant.Get()) || !Answering || !(Answering->GetParticipantTag() == Entry.AudioTarget)) continue;
      if (const auto* Actor = Cast<AActor>(Participant.Get())) {
        const USceneComponent* Root = Actor->GetRootComponent();
        SoundPlayback::PlaySoundAtLocation(this, Sound, Root ? Root->GetComponentLocation() : FVector(0.0),
                                           Root ? Root->GetComponentRotation() : FRotator(0.0, 0.0, 0.0));
      }
      // The search ends at the first match even if that is no actor and nothing was played.
      break;
    }
  }
}

void AQD_DialogueScene::AdvanceFromStartNode() {
  if (!DialogueState.bIsRunning) return;
  if (IsValid(Cast<UQD_DialogueStartNode>(DialogueState.GetCurrentNode()))) AdvanceDialogue(0, false);
}
