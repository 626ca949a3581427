#pragma once
// What an actor taking part in a dialogue answers: the tag by which lines, speakers and
// animation and audio cues address it.

#include "Object/Class.h"
#include "Tags/GameplayTag.h"
#include "World/Actor.h"

class UQD_DialogueParticipantInterface : public UInterface {
  QD_CLASS(UQD_DialogueParticipantInterface, UInterface)
};
class IQD_DialogueParticipantInterface {
 public:
  virtual ~IQD_DialogueParticipantInterface() = default;
  virtual FGameplayTag GetParticipantTag() const = 0;
};

// A placeable participant whose tag is set on the instance; only subclasses are placed.
class AQD_DialogueExampleParticipant : public AActor, public IQD_DialogueParticipantInterface {
  QD_CLASS(AQD_DialogueExampleParticipant, AActor)
  FGameplayTag GetParticipantTag() const override { return ParticipantTag; }

  FGameplayTag ParticipantTag;
};
