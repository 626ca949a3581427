#pragma once
// The dialogue scene actor: plays a line's audio cues at the participants they address, and
// nudges a freshly started dialogue past its start node.

#include "QD_DialogueInstance.h"
#include "Core/Text.h"
#include "World/TimerManager.h"

class USoundBase;

struct FQD_DialogueAnimation {
  QD_STRUCT(FQD_DialogueAnimation)
  FGameplayTag AnimationTarget;
  TObjectPtr<UObject> Animation;
};

struct FQD_DialogeAudio {
  QD_STRUCT(FQD_DialogeAudio)
  FGameplayTag AudioTarget;
  TObjectPtr<USoundBase> Audio;
};

struct FQD_DialogueLine {
  QD_STRUCT(FQD_DialogueLine)
  FText Line;
  TArray<FQD_DialogueAnimation> Animations;
  TArray<FQD_DialogeAudio> Audio;
};

class AQD_DialogueScene : public AQD_DialogueInstance {
  QD_CLASS(AQD_DialogueScene, AQD_DialogueInstance)

  static constexpr float StartAdvanceDelay = 1.5f;

  // Begins the dialogue at its start node; the start timer advances past it.
  void EnterScene(UQD_DialogueStartNode* StartNode);
  // Each cue at the first participant with its tag.
  void PlayLineAudio(const FQD_DialogueLine& Line);
  void AdvanceFromStartNode();

 private:
  FTimerHandle StartTimerHandle;
};
