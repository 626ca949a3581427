#pragma once
// A running dialogue: its participants, the node it stands on, and the advance from node to
// node (on the authority). Nodes form a graph of outgoing lists; a start node begins it.

#include "Object/Class.h"
#include "Tags/GameplayTag.h"
#include "World/Actor.h"

// Answers the tag by which dialogue lines address a participant.
class UQD_DialogueParticipantInterface : public UInterface {
  QD_CLASS(UQD_DialogueParticipantInterface, UInterface)
};
class IQD_DialogueParticipantInterface {
 public:
  virtual ~IQD_DialogueParticipantInterface() = default;
  virtual FGameplayTag GetParticipantTag() const = 0;
};

class UQD_DialogueNode : public UObject {
  QD_CLASS(UQD_DialogueNode, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  TArray<TObjectPtr<UQD_DialogueNode>> OutgoingNodes;
};

class UQD_DialogueStartNode : public UQD_DialogueNode {
  QD_CLASS(UQD_DialogueStartNode, UQD_DialogueNode)
};

struct FQD_DialogueState {
  QD_STRUCT(FQD_DialogueState)
  UQD_DialogueNode* GetCurrentNode() const { return CurrentNode.Get(); }

  TObjectPtr<UQD_DialogueNode> CurrentNode;
  bool bIsRunning = false;
};

class AQD_DialogueInstance : public AActor {
  QD_CLASS(AQD_DialogueInstance, AActor)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Authority only: moves to the chosen outgoing node (the first when none is chosen); the
  // dialogue ends after a node without one.
  void AdvanceDialogue(int32 OptionIndex, bool bOptionChosen);

  TArray<TObjectPtr<UObject>> Participants;
  FQD_DialogueState DialogueState;
};
