/*
 * Keeps a dialogue's place in a graph of nodes and moves it forward. AdvanceDialogue takes the
 * current node from DialogueState, picks one of its outgoing nodes and writes the result back, and
 * it does nothing unless the state is already marked as running. The AddReferencedObjects
 * overrides report the nodes and participants to the collector.
 */
#include "QD_DialogueInstance.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_DialogueParticipantInterface, QDDialogue) {}
QD_IMPLEMENT_CLASS(UQD_DialogueNode, QDDialogue) { QD_PROPERTY(R, OutgoingNodes); }
QD_IMPLEMENT_CLASS(UQD_DialogueStartNode, QDDialogue) {}
QD_IMPLEMENT_STRUCT(FQD_DialogueState, QDDialogue) {
  QD_PROPERTY(R, CurrentNode);
  QD_PROPERTY(R, bIsRunning);
}
QD_IMPLEMENT_CLASS(AQD_DialogueInstance, QDDialogue) {
  QD_PROPERTY(R, Participants);
  QD_PROPERTY(R, DialogueState);
}

void UQD_DialogueNode::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (const auto& Node : OutgoingNodes) Collector.AddReferencedObject(Node);
}

void AQD_DialogueInstance::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (const auto& Participant : Participants) Collector.AddReferencedObject(Participant);
  Collector.AddReferencedObject(DialogueState.CurrentNode);
}

void AQD_DialogueInstance::AdvanceDialogue(int32 OptionIndex, bool bOptionChosen) {
  if (!HasAuthority() || !DialogueState.bIsRunning) return;
  UQD_DialogueNode* Current = DialogueState.GetCurrentNode();
  if (!IsValid(Current)) return;
  // Without a choice, OptionIndex is ignored. With two outgoing nodes a chosen 1 gives the second,
  // while 2 or -1 gives null and so ends the dialogue.
  const int32 Index = bOptionChosen ? OptionIndex : 0;
  UQD_DialogueNode* Next = Index >= 0 && Index < Num(Current->OutgoingNodes) ? Current->OutgoingNodes[static_cast<size_t>(Index)].Get() : nullptr;
  DialogueState.CurrentNode = Next;
  if (!Next) DialogueState.bIsRunning = false;
}
