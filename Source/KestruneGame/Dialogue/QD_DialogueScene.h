#pragma once
// The dialogue scene actor: plays a line's audio cues at the participants they address, and
// nudges a freshly started dialogue past its start node.

#include "KestruneGame/Dialogue/QD_DialogueInstance.h"
#include "World/TimerManager.h"

class AQD_DialogueScene : public AQD_DialogueInstance {
  QD_CLASS(AQD_DialogueScene, AQD_DialogueInstance)

  static constexpr float StartAdvanceDelay = 1.5f;

  // Starts the dialogue at its start node; the start timer advances past it.
  void EnterScene();
  // Each cue at the first participant with its tag.
  void PlayLineAudio(const FQD_DialogueLine& Line);
  void AdvanceFromStartNode();

 private:
  FTimerHandle StartTimerHandle;
};
