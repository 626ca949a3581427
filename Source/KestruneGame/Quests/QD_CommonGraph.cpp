/*
 * Registers the graph types and gives them their lookups: by GUID across the asset, by output slot
 * to a node's successors, and backwards over its predecessors. None of these lookups changes a
 * link.
 */
#include "KestruneGame/Quests/QD_CommonGraph.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_OutgoingNodesList, KestruneGame) { QD_PROPERTY(R, OutgoingNodes, CPF_Edit | CPF_EditConst); }

QD_IMPLEMENT_CLASS(UQD_CommonGraphAsset, KestruneGame) {
  QD_PROPERTY(R, CompilationState, CPF_Edit | CPF_EditConst);
  QD_PROPERTY(R, StartNode, CPF_Edit | CPF_EditConst);
  QD_PROPERTY(R, AllNodes, CPF_Edit | CPF_EditConst);
}

QD_IMPLEMENT_CLASS(UQD_CommonGraphNode, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_PROPERTY(R, OutgoingNodes, CPF_Edit | CPF_EditConst);
  QD_PROPERTY(R, IngoingNodes, CPF_Edit | CPF_EditConst);
  QD_PROPERTY(R, NodeID, CPF_Edit | CPF_EditConst);
}

UQD_CommonGraphNode* UQD_CommonGraphAsset::FindNodeByGuid(const FGuid& Guid) const {
  for (UQD_CommonGraphNode* Node : AllNodes) {
    if (Node && Node->NodeID == Guid) return Node;
  }
  return nullptr;
}

UQD_CommonGraphNode::UQD_CommonGraphNode() { OutgoingNodes.resize(1); }

const TArray<TObjectPtr<UQD_CommonGraphNode>>& UQD_CommonGraphNode::GetOutgoingNodes(int32 Index) const {
  // One shared empty list, so that a reference can be returned for a slot out of range too.
  static const TArray<TObjectPtr<UQD_CommonGraphNode>> Empty;
  if (Index < 0 || Index >= Num(OutgoingNodes)) return Empty;
  return OutgoingNodes[Index].OutgoingNodes;
}

void UQD_CommonGraphNode::WalkIngoingNodes(const std::function<bool(UQD_CommonGraphNode*)>& Predicate) {
  TArray<UQD_CommonGraphNode*> Visited;
  Visited.reserve(128);
  // An explicit stack instead of recursion: a long chain of predecessors cannot exhaust the
  // call stack. Entries are pushed in reverse so they are visited in list order.
  TArray<UQD_CommonGraphNode*> Stack{this};
  while (!Stack.empty()) {
    UQD_CommonGraphNode* Node = Stack.back();
    Stack.pop_back();
    // This ends loops: in a cycle of A and B, the second A is already in Visited and is dropped.
    if (Contains(Visited, Node)) continue;
    // Visited is empty only while the starting node is handled, so that node is recorded and
    // expanded without asking the predicate.
    if (!Visited.empty() && !Predicate(Node)) continue;
    Visited.push_back(Node);
    for (auto It = Node->IngoingNodes.rbegin(); It != Node->IngoingNodes.rend(); ++It) {
      if (*It) Stack.push_back(It->Get());
    }
  }
}
