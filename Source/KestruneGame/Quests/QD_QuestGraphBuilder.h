#pragma once
// Builds quest graphs the way the authoring tools leave them: nodes linked by their outgoing
// lists, then compiled, which fills every node's IngoingNodes, gives nodes without one a NodeID
// (derived from the quest tag and the node's name, so every machine derives the same), finds
// the start and end nodes and sets the compile state. Tests build graphs with it; the content
// loader builds quest documents with it.
//
// A quest document:
//   { "Class": "/Script/KestruneGame.QD_QuestAsset",
//     "Properties": { "QuestTag": "Quest.Default.Gather", "QuestName": "...", ... },
//     "Nodes": [ { "Name": "Start", "Class": "/Script/KestruneGame.QD_QuestStartNode",
//                  "Properties": { ... }, "Next": ["Gather"] }, ... ] }

#include "Core/CoreMinimal.h"
#include "KestruneGame/Quests/QD_QuestAsset.h"

struct FQD_QuestGraphBuilder {
  // Bounds of what a graph may hold: quest documents are outside data.
  static constexpr int32 MaxNodes = 256;
  static constexpr int32 MaxLinksPerNode = 64;
  static constexpr int32 MaxDocumentDepth = 32;
  static constexpr int64 MaxDocumentBytes = 1 << 20;

  explicit FQD_QuestGraphBuilder(UQD_QuestAsset* InAsset) : Asset(InAsset) {}
  // A new quest asset with its identity set, in Outer (the transient package when none).
  static UQD_QuestAsset* NewQuest(FGameplayTag QuestTag, UObject* Outer = nullptr, FName Name = FName());

  template <class T>
  T* AddNode(FName Name = FName()) {
    return static_cast<T*>(AddNode(T::StaticClass(), Name));
  }
  UQD_QuestBaseNode* AddNode(UClass* NodeClass, FName Name = FName());
  // Appends To to From's output slot (slot 0 unless given).
  void Link(UQD_CommonGraphNode* From, UQD_CommonGraphNode* To, int32 Slot = 0);
  // Chains the nodes: each to the next.
  void Chain(std::initializer_list<UQD_CommonGraphNode*> Nodes);
  void SetQuestType(FGameplayTag Type) { Asset->QuestType = Type; }
  void SetQuestName(const FText& Name) { Asset->QuestName = Name; }

  // Compiled when the graph is sound; Warning without an end node (the quest could never
  // complete); Error, with the reason, for anything the runtime cannot walk safely: not exactly
  // one start node, a link to a node outside the graph, two nodes with one NodeID, too many
  // nodes or links, or a cycle of flow nodes (flow joins are evaluated recursively).
  EQD_CompilationState Compile(FString* OutError = nullptr);

  // Reads a quest document into Asset (registered as the quest asset's document reader).
  static bool ReadDocument(UObject* Asset, const FString& DocumentText, FString& OutError);

  UQD_QuestAsset* Asset;
};
