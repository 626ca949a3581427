#pragma once
// Graphs: nodes (settings with a seed), edges from an output pin to an input pin, user
// parameters that override node settings, and the graph's output pins. Graphs are JSON
// documents in "Content/PCG/":
//
//   { "Parameters": [ { "Name": "Spacing", "Type": "Float", "Value": 100 } ],
//     "Nodes": [
//       { "Id": "Box", "Class": "Volume", "Min": [0, 0, -1e5], "Max": [1e5, 1e5, 1e5] },
//       { "Id": "Sample", "Class": "PCGVoxelSamplerV2Settings", "Seed": 7,
//         "Settings": { "Looseness": 1 }, "Overrides": { "DistanceBetweenPoints": "Spacing" } } ],
//     "Edges": [ "Box.Out -> Sample.Bounding Shape", "Sample.Out -> Output.Points" ] }
//
// A node's class is a settings class by script path or name; "AttributeSet", "Points" and
// "Volume" nodes hold their data inline. The pseudo node "Output" names the graph's output
// pins; a "Points" node may give its points "Attributes" (one value per point, in order) like an
// attribute set's; "Input" stands for the data the executor hands the graph. A document is refused as a
// whole, with one error naming the graph, the node and the pin, for an unknown class, pin,
// setting or parameter, a malformed edge or a cycle.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/Object.h"
#include "PCG/PCGSettings.h"

class UPCGGraph;

class UPCGNode : public UObject {
  QD_CLASS(UPCGNode, UObject)

  const UPCGSettings* GetSettings() const { return Settings.Get(); }
  const FString& GetNodeId() const { return NodeId; }
  const UPCGGraph* GetGraph() const;
  // Whether an edge leaves this output pin (to a node or to the graph's output).
  bool IsOutputPinConnected(FName Label) const;
  bool IsInputPinConnected(FName Label) const;

  FString NodeId;
  TObjectPtr<UPCGSettings> Settings;
  TArray<FName> ConnectedOutputPins;
  TArray<FName> ConnectedInputPins;
  // Settings property -> user parameter.
  TArray<std::pair<FName, FName>> ParameterOverrides;
};

// The holder of an inline node's data ("AttributeSet", "Points", "Volume").
class UPCGInlineDataSettings : public UPCGSettings {
  QD_CLASS(UPCGInlineDataSettings, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override { return {}; }
  TArray<FPCGPinProperties> OutputPinProperties() const override;

  TObjectPtr<UPCGData> Data;

 protected:
  FPCGElementPtr CreateElement() const override;
};

struct FPCGEdge {
  int32 FromNode = INDEX_NONE;  // INDEX_NONE: the graph's input
  FName FromPin;
  int32 ToNode = INDEX_NONE;
  FName ToPin;
};

struct FPCGGraphOutput {
  FName Label;
  int32 FromNode = INDEX_NONE;
  FName FromPin;
};

struct FPCGGraphParameter {
  FName Name;
  FPCGMetadataValue Value;
};

class UPCGGraph : public UObject {
  QD_CLASS(UPCGGraph, UObject)

  const TArray<TObjectPtr<UPCGNode>>& GetNodes() const { return Nodes; }
  const TArray<FPCGEdge>& GetEdges() const { return Edges; }
  const TArray<FPCGGraphOutput>& GetOutputs() const { return Outputs; }
  const TArray<FPCGGraphParameter>& GetParameters() const { return Parameters; }
  // Nodes in an order where every node follows its inputs (document order among equals).
  const TArray<int32>& GetExecutionOrder() const { return ExecutionOrder; }
  const FPCGGraphParameter* FindParameter(FName Name) const;
  // The box the document gives its runs ("Bounds"); invalid when it gives none.
  const FBox& GetDocumentBounds() const { return DocumentBounds; }
  FString GraphName;

  TArray<TObjectPtr<UPCGNode>> Nodes;

 private:
  friend struct FPCGGraphLoader;
  TArray<FPCGEdge> Edges;
  TArray<FPCGGraphOutput> Outputs;
  TArray<FPCGGraphParameter> Parameters;
  TArray<int32> ExecutionOrder;
  FBox DocumentBounds;
};

struct FPCGGraphLoader {
  // Limits of a document: more is refused, not allocated.
  static constexpr int32 MaxNodes = 4096;
  static constexpr int32 MaxEdges = 65536;
  static constexpr int32 MaxInlineRows = 1 << 20;
  static constexpr int32 MaxColumns = 1024;
  // The largest graph document read; a real one is a few kilobytes.
  static constexpr int64 MaxDocumentBytes = 16 * 1024 * 1024;

  // Writes a parameter's value into the settings' property of that name; false (nothing
  // written) when the property is unknown or cannot hold a value of that type.
  static bool ApplyParameter(UPCGSettings* Settings, FName PropertyName, const FPCGMetadataValue& Value);

  // Builds a graph from a document; none, with the error, when it is refused.
  static UPCGGraph* LoadGraphFromText(const FString& GraphName, const FString& Text, FString& OutError,
                                      UObject* Outer = nullptr);
  // A graph by object path ("/Game/PCG/G_Biomes.G_Biomes"), file path or name under
  // "Content/PCG/"; loaded once and kept.
  static UPCGGraph* LoadGraph(const FString& PathOrName, FString& OutError);
};
