#pragma once
// What quest and dialogue documents share: a JSON object with the asset's "Properties" and a
// "Nodes" array, each node with a "Name", a "Class", its own "Properties", an optional "NodeID"
// and its successors: "Next" (names, output slot 0) or "Outputs" (one array of names per output
// slot). Documents are outside data: every count, length and depth is bounded before anything
// is built, and a document that breaks a bound is refused whole.

#include <functional>

#include "Core/CoreMinimal.h"

class UClass;
class UQD_CommonGraphAsset;
class UQD_CommonGraphNode;

struct FQD_GraphDocumentLimits {
  int64 MaxBytes = 1 << 20;
  int32 MaxDepth = 32;
  int32 MaxNodes = 256;
  // Output slots "Outputs" may fill; 1 leaves only "Next".
  int32 MaxSlots = 1;
  int32 MaxLinksPerSlot = 64;
  int32 MaxNameLength = 64;
};

struct FQD_GraphDocument {
  // Makes a node of the class in the asset (none refuses the class).
  using FAddNode = std::function<UQD_CommonGraphNode*(UClass* NodeClass, FName Name)>;

  // Applies the document to Asset: its properties (without the Derived ones, which the compile
  // finds), one node per entry through AddNode with its properties and NodeID, and the links.
  // False, with the reason, on the first thing that breaks a bound or names nothing known.
  static bool Read(UQD_CommonGraphAsset* Asset, const FString& DocumentText, const FQD_GraphDocumentLimits& Limits,
                   std::initializer_list<const char*> DerivedAssetProperties, const FAddNode& AddNode, FString& OutError);

  // Whether the nodes that IsMember accepts form a cycle along output slot 0 (the runtimes
  // recurse or loop along such chains). Iterative, so a long chain cannot exhaust the stack.
  static bool HasCycleThrough(const UQD_CommonGraphAsset* Asset, bool (*IsMember)(const UQD_CommonGraphNode*));

  // Appends To to From's output slot, adding the slot when missing.
  static void Link(UQD_CommonGraphNode* From, UQD_CommonGraphNode* To, int32 Slot = 0);
};
