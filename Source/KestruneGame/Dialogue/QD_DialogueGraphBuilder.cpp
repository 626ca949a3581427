/*
 * Builds and checks dialogue graphs, from code or from a document. ReadDocument is registered with
 * the asset loader; it lets FQD_GraphDocument::Read fill the asset, with AddNode as its node
 * factory, then checks the speakers and ends in Compile. Compile derives the start node, the
 * incoming links, missing NodeIDs and the expected participants from the nodes and their outgoing
 * links, so it has to run again after any change to these. The outcome is kept in the asset's
 * CompilationState.
 */
#include "KestruneGame/Dialogue/QD_DialogueGraphBuilder.h"

#include "KestruneGame/Dialogue/QD_DialogueSubsystem.h"
#include "KestruneGame/Quests/QD_GraphDocument.h"
#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"

namespace {
// The constructor of the global object below does the registration, so the reader is known once
// static initialization has run.
struct FRegisterDialogueDocumentReader {
  FRegisterDialogueDocumentReader() {
    FDataAssetLoader::RegisterDocumentReader("/Script/KestruneGame.QD_Dialogue", &FQD_DialogueGraphBuilder::ReadDocument);
  }
} GRegisterDialogueDocumentReader;

// An advance runs action nodes in one loop, and a delayed action may advance at once from
// within its node: a cycle of these alone would never end.
bool IsActionNode(const UQD_CommonGraphNode* Node) {
  return Cast<UQD_DialogueActionNode>(Node) != nullptr || Cast<UQD_DialogueDelayedActionNode>(Node) != nullptr;
}
}  // namespace

// Gives null, with the asset unchanged, for a null class, one that is not a dialogue node or one
// that cannot be instantiated. Nodes are appended, and a node's position in AllNodes is what a
// running instance stores as its current node.
UQD_DialogueBaseNode* FQD_DialogueGraphBuilder::AddNode(UClass* NodeClass, FName Name) {
  if (!NodeClass || !NodeClass->IsChildOf(UQD_DialogueBaseNode::StaticClass()) || !NodeClass->CanBeInstantiated()) {
    return nullptr;
  }
  auto* Node = NewObject<UQD_DialogueBaseNode>(Asset, NodeClass, Name);
  Asset->AllNodes.push_back(Node);
  return Node;
}

void FQD_DialogueGraphBuilder::Link(UQD_CommonGraphNode* From, UQD_CommonGraphNode* To, int32 Slot) {
  // Valid slots are 0 to 15; a link to any other slot is dropped without a message.
  if (Slot < 0 || Slot >= MaxSlots) return;
  FQD_GraphDocument::Link(From, To, Slot);
}

// Works in two passes. The first clears each node's IngoingNodes and hands out missing NodeIDs,
// the second records links and compares IDs. Merged into one, clearing a later node would wipe
// links already recorded from an earlier one.
EQD_CompilationState FQD_DialogueGraphBuilder::Compile(FString* OutError) {
  auto Fail = [&](const FString& Reason) {
    Asset->CompilationState = EQD_CompilationState::Error;
    if (OutError) *OutError = Reason;
    return EQD_CompilationState::Error;
  };
  if (Num(Asset->AllNodes) > MaxNodes) return Fail(FString::Printf("more than %d nodes", MaxNodes));
  // Results of an earlier compile go first; a StartNode left in place would make the same node
  // count as a second start.
  Asset->StartNode = nullptr;
  Asset->ExpectedParticipants.Reset();
  const FString Seed = Asset->GetPathName() + "/";
  for (UQD_CommonGraphNode* Node : Asset->AllNodes) {
    if (!Cast<UQD_DialogueBaseNode>(Node)) return Fail("a node is missing or not a dialogue node");
    Node->IngoingNodes.clear();
    if (auto* Start = Cast<UQD_DialogueStartNode>(Node)) {
      if (Asset->StartNode) return Fail("more than one start node");
      Asset->StartNode = Start;
    }
    if (auto* Content = Cast<UQD_DialogueContentNode>(Node)) {
      if (Num(Content->Lines) > MaxLinesPerNode) return Fail("node " + Node->GetName() + " has too many lines");
      if (Num(Content->Choices) > MaxSlots) return Fail("node " + Node->GetName() + " has too many choices");
      // The participants the dialogue needs are those who speak in it.
      if (Content->Speaker.IsValid()) Asset->ExpectedParticipants.AddTag(Content->Speaker);
    }
    // An ID that is already set is kept. Two nodes of the same name without IDs derive the same
    // one, which the second pass reports.
    if (!Node->NodeID.IsValid()) Node->NodeID = FGuid::NewDeterministicGuid(Seed + Node->GetName());
  }
  if (!Asset->StartNode) return Fail("no start node");
  for (UQD_CommonGraphNode* Node : Asset->AllNodes) {
    if (Asset->FindNodeByGuid(Node->NodeID) != Node) return Fail("two nodes share the NodeID " + Node->NodeID.ToString());
    if (Num(Node->OutgoingNodes) > MaxSlots) return Fail("node " + Node->GetName() + " has too many output slots");
    for (const FQD_OutgoingNodesList& Slot : Node->OutgoingNodes) {
      if (Num(Slot.OutgoingNodes) > MaxLinksPerSlot) return Fail("node " + Node->GetName() + " has too many links");
      for (UQD_CommonGraphNode* Next : Slot.OutgoingNodes) {
        if (!Next) continue;
        if (!Contains(Asset->AllNodes, Next)) return Fail("node " + Node->GetName() + " links to a node outside the graph");
        // A node that reaches the same target through two slots is listed there once.
        AddUnique(Next->IngoingNodes, TObjectPtr<UQD_CommonGraphNode>(Node));
      }
    }
  }
  if (FQD_GraphDocument::HasCycleThrough(Asset, &IsActionNode)) return Fail("its action nodes form a cycle");
  // Slot 0 is the one looked at because the first advance leaves the start node through it.
  const bool bLeadsSomewhere = !Asset->StartNode->GetOutgoingNodes(0).empty();
  Asset->CompilationState = bLeadsSomewhere ? EQD_CompilationState::Compiled : EQD_CompilationState::Warning;
  if (OutError) *OutError = bLeadsSomewhere ? FString() : FString("the start node leads nowhere");
  return Asset->CompilationState;
}

bool FQD_DialogueGraphBuilder::ReadDocument(UObject* Object, const FString& DocumentText, FString& OutError) {
  auto* Asset = Cast<UQD_Dialogue>(Object);
  auto Refuse = [&](const FString& Reason) {
    OutError = Reason;
    UE_LOG(LogQDDialogueSubsystem, Error, "Dialogue asset %s refused: %s", *GetPathNameSafe(Object), *Reason);
    return false;
  };
  if (!Asset) return Refuse("not a dialogue asset");
  FQD_GraphDocumentLimits Limits;
  Limits.MaxBytes = MaxDocumentBytes;
  Limits.MaxDepth = MaxDocumentDepth;
  Limits.MaxNodes = MaxNodes;
  Limits.MaxSlots = MaxSlots;
  Limits.MaxLinksPerSlot = MaxLinksPerSlot;
  FQD_DialogueGraphBuilder Builder(Asset);
  FString Reason;
  // What the compile finds is not taken from the document.
  if (!FQD_GraphDocument::Read(Asset, DocumentText, Limits, {"CompilationState", "StartNode", "AllNodes", "ExpectedParticipants"},
                               [&](UClass* NodeClass, FName Name) -> UQD_CommonGraphNode* { return Builder.AddNode(NodeClass, Name); },
                               Reason)) {
    return Refuse(Reason);
  }
  // A speaker no registered tag names could never be matched by a participant.
  for (UQD_CommonGraphNode* Node : Asset->AllNodes) {
    const auto* Content = Cast<UQD_DialogueContentNode>(Node);
    // A node without a speaker is accepted; it adds nobody to ExpectedParticipants.
    if (Content && Content->Speaker.IsValid() &&
        !UGameplayTagsManager::Get().RequestGameplayTag(Content->Speaker.GetTagName(), false).IsValid()) {
      return Refuse("node " + Node->GetName() + " has an unknown Speaker");
    }
  }
  FString Error;
  // A Warning still loads: a dialogue whose start node leads nowhere is accepted.
  if (Builder.Compile(&Error) == EQD_CompilationState::Error) return Refuse(Error);
  return true;
}
