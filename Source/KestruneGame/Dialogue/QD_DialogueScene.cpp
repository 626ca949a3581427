#include "KestruneGame/Dialogue/QD_DialogueScene.h"

#include "Audio/SoundPlayback.h"
#include "Object/Reflection.h"
#include "QD_DialogueParticipantInterface.h"
#include "World/SceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AQD_DialogueScene, KestruneGame) {}

void AQD_DialogueScene::EnterScene() {
  if (!StartDialogue()) return;
  if (UWorld* World = GetWorld()) {
    World->GetTimerManager().SetTimer(StartTimerHandle, this, &AQD_DialogueScene::AdvanceFromStartNode, StartAdvanceDelay, false);
  }
}

void AQD_DialogueScene::PlayLineAudio(const FQD_DialogueLine& Line) {
  for (const FQD_DialogeAudio& Entry : Line.Audio) {
    USoundBase* Sound = Entry.Audio.Get();
    if (!Entry.AudioTarget.IsValid() || !IsValid(Sound)) continue;
    for (AActor* Participant : Context.Participants) {
      const auto* Answering = dynamic_cast<const IQD_DialogueParticipantInterface*>(Participant);
      if (!IsValid(Participant) || !Answering || !(Answering->GetParticipantTag() == Entry.AudioTarget)) continue;
      const USceneComponent* Root = Participant->GetRootComponent();
      SoundPlayback::PlaySoundAtLocation(this, Sound, Root ? Root->GetComponentLocation() : FVector(0.0),
                                         Root ? Root->GetComponentRotation() : FRotator(0.0, 0.0, 0.0));
      break;
    }
  }
}

void AQD_DialogueScene::AdvanceFromStartNode() {
  if (IsActive() && IsValid(Cast<UQD_DialogueStartNode>(GetCurrentNode()))) AdvanceDialogue(0, false);
}
