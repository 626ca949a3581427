#pragma once
// Builds dialogue graphs the way the authoring tools leave them: nodes linked per output slot,
// then compiled, which fills every node's IngoingNodes, gives nodes without one a NodeID
// (derived from the asset's path and the node's name, so every machine derives the same),
// finds the start node, gathers the speakers into ExpectedParticipants and sets the compile
// state. Tests build graphs with it; the content loader builds dialogue documents with it.
//
// A dialogue document (the quest documents' form; a node's choices leave through "Outputs"):
//   { "Class": "/Script/KestruneGame.QD_Dialogue",
//     "Nodes": [ { "Name": "Start", "Class": "/Script/KestruneGame.QD_DialogueStartNode", "Next": ["Hello"] },
//                { "Name": "Hello", "Class": "/Script/KestruneGame.QD_DialogueContentNode",
//                  "Properties": { "Speaker": {...}, "Lines": [...], "Choices": [...] },
//                  "Outputs": [["Yes"], ["No"]] }, ... ] }

#include "Core/CoreMinimal.h"
#include "KestruneGame/Dialogue/QD_DialogueAsset.h"

struct FQD_DialogueGraphBuilder {
  // Bounds of what a graph may hold: dialogue documents are outside data.
  static constexpr int32 MaxNodes = 256;
  static constexpr int32 MaxSlots = 16;
  static constexpr int32 MaxLinksPerSlot = 64;
  static constexpr int32 MaxLinesPerNode = 64;
  static constexpr int32 MaxDocumentDepth = 32;
  static constexpr int64 MaxDocumentBytes = 1 << 20;

  explicit FQD_DialogueGraphBuilder(UQD_Dialogue* InAsset) : Asset(InAsset) {}

  template <class T>
  T* AddNode(FName Name = FName()) {
    return static_cast<T*>(AddNode(T::StaticClass(), Name));
  }
  UQD_DialogueBaseNode* AddNode(UClass* NodeClass, FName Name = FName());
  // Appends To to From's output slot (slot 0 unless given).
  void Link(UQD_CommonGraphNode* From, UQD_CommonGraphNode* To, int32 Slot = 0);

  // Compiled when the graph is sound; Warning when the start node leads nowhere; Error, with the
  // reason, for what the runtime cannot play safely: not exactly one start node, a link outside
  // the graph, two nodes with one NodeID, too many nodes, slots, links, lines or choices, or a
  // cycle of action and delayed-action nodes alone (an advance runs them in one loop).
  EQD_CompilationState Compile(FString* OutError = nullptr);

  // Reads a dialogue document into Asset (registered as the dialogue's document reader).
  static bool ReadDocument(UObject* Asset, const FString& DocumentText, FString& OutError);

  UQD_Dialogue* Asset;
};
