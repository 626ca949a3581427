#pragma once
// The authoring graph that quests and dialogues share: an asset owning its nodes, one of them
// the start node, and nodes that know their successors per output slot, their predecessors and
// a GUID naming them across saves and the network. Read only at run time.

#include <functional>

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/Object.h"
#include "QD_ValidationFunctionLibrary.h"

class UQD_CommonGraphNode;

struct FQD_OutgoingNodesList {
  QD_STRUCT(FQD_OutgoingNodesList)

  TArray<TObjectPtr<UQD_CommonGraphNode>> OutgoingNodes;
};

class UQD_CommonGraphAsset : public UObject {
  QD_CLASS(UQD_CommonGraphAsset, UObject)

  // The first node of AllNodes with that GUID; none when no node has it.
  UQD_CommonGraphNode* FindNodeByGuid(const FGuid& Guid) const;

  EQD_CompilationState CompilationState = EQD_CompilationState::Uncompiled;
  TObjectPtr<UQD_CommonGraphNode> StartNode;
  // Every node, the start node included, in authoring order: the order of every search.
  TArray<TObjectPtr<UQD_CommonGraphNode>> AllNodes;
};

class UQD_CommonGraphNode : public UObject {
  QD_CLASS(UQD_CommonGraphNode, UObject)

  UQD_CommonGraphNode();

  // The successors of one output slot; an always-empty list for a slot the node lacks.
  const TArray<TObjectPtr<UQD_CommonGraphNode>>& GetOutgoingNodes(int32 Index) const;
  // Depth first over the predecessors; the starting node is never offered. A node the
  // predicate refuses is neither recorded nor expanded, so another path may offer it again.
  void WalkIngoingNodes(const std::function<bool(UQD_CommonGraphNode*)>& Predicate);

  // One list per output slot; slot 0 exists on every node.
  TArray<FQD_OutgoingNodesList> OutgoingNodes;
  TArray<TObjectPtr<UQD_CommonGraphNode>> IngoingNodes;
  FGuid NodeID;
};
