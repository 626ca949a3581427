/*
 * Turns linked nodes, or a quest document, into a quest graph the runtime can walk. The loader
 * reaches ReadDocument through a reader registered at static initialization; it fills the asset by
 * way of AddNode, checks the quest tag and ends in Compile. Code that builds graphs by hand calls
 * NewQuest, AddNode and Link or Chain, and must call Compile last, since Compile derives the
 * ingoing links, missing NodeIDs and the start and end nodes from the outgoing links. All steps
 * write straight into the one Asset, so a failed compile leaves it partly filled, with its state
 * set to Error.
 */
#include "KestruneGame/Quests/QD_QuestGraphBuilder.h"

#include "KestruneGame/Quests/QD_GraphDocument.h"
#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"

namespace {
// Exists for its constructor: the global instance below registers the reader while the module's
// statics initialize, before any quest asset is loaded through it.
struct FRegisterQuestDocumentReader {
  FRegisterQuestDocumentReader() {
    FDataAssetLoader::RegisterDocumentReader("/Script/KestruneGame.QD_QuestAsset", &FQD_QuestGraphBuilder::ReadDocument);
  }
} GRegisterQuestDocumentReader;

bool IsInGraph(const UQD_QuestAsset* Asset, const UQD_CommonGraphNode* Node) {
  return Contains(Asset->AllNodes, Node);
}

bool IsFlowNode(const UQD_CommonGraphNode* Node) { return Cast<UQD_QuestFlowNode>(Node) != nullptr; }
}  // namespace

UQD_QuestAsset* FQD_QuestGraphBuilder::NewQuest(FGameplayTag QuestTag, UObject* Outer, FName Name) {
  auto* Quest = NewObject<UQD_QuestAsset>(Outer ? Outer : GetTransientPackage(), Name);
  Quest->QuestTag = QuestTag;
  return Quest;
}

// Returns null, adding nothing, for a class that is null, not a quest node or not instantiable.
// The asset is the node's outer, and AllNodes gets it in creation order.
UQD_QuestBaseNode* FQD_QuestGraphBuilder::AddNode(UClass* NodeClass, FName Name) {
  if (!NodeClass || !NodeClass->IsChildOf(UQD_QuestBaseNode::StaticClass()) || !NodeClass->CanBeInstantiated()) {
    return nullptr;
  }
  auto* Node = NewObject<UQD_QuestBaseNode>(Asset, NodeClass, Name);
  Asset->AllNodes.push_back(Node);
  return Node;
}

void FQD_QuestGraphBuilder::Link(UQD_CommonGraphNode* From, UQD_CommonGraphNode* To, int32 Slot) {
  if (!From || Slot < 0 || Slot >= MaxLinksPerNode) return;
  // Slots below the requested one are created empty: Slot 2 on a node without slots gives three
  // lists, and To lands in the third. A null To is stored as well; Compile skips it.
  if (Num(From->OutgoingNodes) <= Slot) From->OutgoingNodes.resize(Slot + 1);
  From->OutgoingNodes[Slot].OutgoingNodes.push_back(To);
}

void FQD_QuestGraphBuilder::Chain(std::initializer_list<UQD_CommonGraphNode*> Nodes) {
  for (auto It = Nodes.begin(); It + 1 < Nodes.end(); ++It) Link(*It, *(It + 1));
}

EQD_CompilationState FQD_QuestGraphBuilder::Compile(FString* OutError) {
  FString Error;
  auto Fail = [&](FString Reason) {
    Error = std::move(Reason);
    Asset->CompilationState = EQD_CompilationState::Error;
    if (OutError) *OutError = Error;
    return EQD_CompilationState::Error;
  };
  // Checked before the loops, because IsInGraph searches AllNodes once for every link.
  if (Num(Asset->AllNodes) > MaxNodes) return Fail(FString::Printf("more than %d nodes", MaxNodes));
  Asset->StartNode = nullptr;
  Asset->EndNode = nullptr;
  for (UQD_CommonGraphNode* Node : Asset->AllNodes) {
    if (!Node) return Fail("a node is missing");
    // Every IngoingNodes list must be empty before the second loop fills any, so the work takes
    // two passes. Compiling again then leaves no links from an earlier graph.
    Node->IngoingNodes.clear();
    if (auto* Start = Cast<UQD_QuestStartNode>(Node)) {
      if (Asset->StartNode) return Fail("more than one start node");
      Asset->StartNode = Start;
    }
    if (auto* End = Cast<UQD_QuestEndNode>(Node); End && !Asset->EndNode) Asset->EndNode = End;
    // An ID already set is kept. A derived one depends on the node's name, so renaming such a node
    // before its first compile gives it another ID.
    if (!Node->NodeID.IsValid()) {
      Node->NodeID = FGuid::NewDeterministicGuid(Asset->QuestTag.ToString() + "/" + Node->GetName());
    }
  }
  if (!Asset->StartNode) return Fail("no start node");
  for (UQD_CommonGraphNode* Node : Asset->AllNodes) {
    // Looking up a node's ID must lead back to that node, as the runtime finds objectives by
    // NodeID alone.
    if (Asset->FindNodeByGuid(Node->NodeID) != Node) return Fail("two nodes share the NodeID " + Node->NodeID.ToString());
    for (const FQD_OutgoingNodesList& Slot : Node->OutgoingNodes) {
      if (Num(Slot.OutgoingNodes) > MaxLinksPerNode) return Fail("node " + Node->GetName() + " has too many links");
      for (UQD_CommonGraphNode* Next : Slot.OutgoingNodes) {
        if (!Next) continue;
        if (!IsInGraph(Asset, Next)) return Fail("node " + Node->GetName() + " links to a node outside the graph");
        // A node that links to the same target twice, or from two slots, is listed there once.
        AddUnique(Next->IngoingNodes, TObjectPtr<UQD_CommonGraphNode>(Node));
      }
    }
  }
  // EnterFlowNode and PreflightDownstream recurse from flow node to flow node and stop only
  // because no such cycle exists.
  if (FQD_GraphDocument::HasCycleThrough(Asset, &IsFlowNode)) return Fail("its flow nodes form a cycle");
  Asset->CompilationState = Asset->EndNode ? EQD_CompilationState::Compiled : EQD_CompilationState::Warning;
  if (OutError) *OutError = Asset->EndNode ? FString() : FString("no end node");
  return Asset->CompilationState;
}

bool FQD_QuestGraphBuilder::ReadDocument(UObject* Object, const FString& DocumentText, FString& OutError) {
  auto* Asset = Cast<UQD_QuestAsset>(Object);
  auto Refuse = [&](const FString& Reason) {
    OutError = Reason;
    UE_LOG(LogQDQuestStateSubsystem, Error, "Quest asset %s refused: %s", *GetPathNameSafe(Object), *Reason);
    return false;
  };
  if (!Asset) return Refuse("not a quest asset");
  FQD_GraphDocumentLimits Limits;
  Limits.MaxBytes = MaxDocumentBytes;
  Limits.MaxDepth = MaxDocumentDepth;
  Limits.MaxNodes = MaxNodes;
  Limits.MaxLinksPerSlot = MaxLinksPerNode;
  // Read creates its nodes through this builder, so a class named in a document passes the same
  // checks as one given in code.
  FQD_QuestGraphBuilder Builder(Asset);
  FString Reason;
  // What the compile finds is not taken from the document.
  if (!FQD_GraphDocument::Read(Asset, DocumentText, Limits, {"CompilationState", "StartNode", "EndNode", "AllNodes"},
                               [&](UClass* NodeClass, FName Name) -> UQD_CommonGraphNode* { return Builder.AddNode(NodeClass, Name); },
                               Reason)) {
    return Refuse(Reason);
  }
  // A tag that names no registered tag would make a quest no trigger or save could find.
  if (!UGameplayTagsManager::Get().RequestGameplayTag(Asset->QuestTag.GetTagName(), false).IsValid()) {
    return Refuse("it has no known QuestTag");
  }
  FString Error;
  // Compile comes after the tag check because derived NodeIDs include the QuestTag. A Warning,
  // meaning no end node, is still accepted.
  if (Builder.Compile(&Error) == EQD_CompilationState::Error) return Refuse(Error);
  return true;
}
