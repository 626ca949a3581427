#include "PCG/PCGGraph.h"

#include <algorithm>

#include "Core/FileManager.h"
#include "Core/Json.h"
#include "Core/Paths.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Object/StrongObjectPtr.h"

QD_IMPLEMENT_CLASS(UPCGNode, PCG) {
  QD_PROPERTY(R, NodeId);
  QD_PROPERTY(R, Settings);
}
QD_IMPLEMENT_CLASS(UPCGInlineDataSettings, PCG) { QD_PROPERTY(R, Data); }
QD_IMPLEMENT_CLASS(UPCGGraph, PCG) {
  QD_PROPERTY(R, GraphName);
  QD_PROPERTY(R, Nodes);
}

const UPCGGraph* UPCGNode::GetGraph() const { return Cast<UPCGGraph>(GetOuter()); }

bool UPCGNode::IsOutputPinConnected(FName Label) const {
  return std::find(ConnectedOutputPins.begin(), ConnectedOutputPins.end(), Label) != ConnectedOutputPins.end();
}
bool UPCGNode::IsInputPinConnected(FName Label) const {
  return std::find(ConnectedInputPins.begin(), ConnectedInputPins.end(), Label) != ConnectedInputPins.end();
}

const FPCGGraphParameter* UPCGGraph::FindParameter(FName Name) const {
  for (const FPCGGraphParameter& Parameter : Parameters) {
    if (Parameter.Name == Name) return &Parameter;
  }
  return nullptr;
}

namespace {
class FPCGInlineDataElement : public IPCGElement {
 public:
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return false; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    const auto* Settings = Context->GetInputSettings<UPCGInlineDataSettings>();
    if (Settings && Settings->Data) {
      FPCGTaggedData& Tagged = Context->OutputData.TaggedData.emplace_back();
      Tagged.Data = Settings->Data;
      Tagged.Pin = PCGPinConstants::DefaultOutputLabel;
    }
    return true;
  }
};
}  // namespace

TArray<FPCGPinProperties> UPCGInlineDataSettings::OutputPinProperties() const {
  return {FPCGPinProperties(PCGPinConstants::DefaultOutputLabel, EPCGDataType::Any)};
}
FPCGElementPtr UPCGInlineDataSettings::CreateElement() const { return std::make_shared<FPCGInlineDataElement>(); }

// ---------------------------------------------------------------------------------------------
// The document reader.
// ---------------------------------------------------------------------------------------------
namespace {

struct FReader {
  FString GraphName;
  FString Error;

  bool Fail(const FString& Node, const FString& Pin, const FString& What) {
    if (Error.IsEmpty()) {
      Error = FString::Printf("Graph '%s': node '%s', pin '%s': %s", *GraphName, *Node, *Pin, *What);
    }
    return false;
  }

  static bool ReadDoubles(const FJsonValue* Value, double* Out, int32 Count) {
    const FJsonValueList* List = nullptr;
    if (!Value || !Value->TryGetArray(List) || List->size() != static_cast<size_t>(Count)) return false;
    for (int32 Index = 0; Index < Count; ++Index) {
      if (!(*List)[Index] || !(*List)[Index]->TryGetNumber(Out[Index])) return false;
    }
    return true;
  }

  // A value of the type from JSON: numbers, booleans, strings, arrays of numbers for vectors.
  static bool ReadValue(EPCGMetadataTypes Type, const FJsonValue* Json, FPCGMetadataValue& Out) {
    if (!Json) return false;
    double D[4] = {0, 0, 0, 0};
    FString Text;
    switch (Type) {
      case EPCGMetadataTypes::Float:
        if (!Json->TryGetNumber(D[0])) return false;
        Out = static_cast<float>(D[0]);
        return true;
      case EPCGMetadataTypes::Double:
        if (!Json->TryGetNumber(D[0])) return false;
        Out = D[0];
        return true;
      case EPCGMetadataTypes::Integer32: {
        int64 I = 0;
        if (!Json->TryGetNumber(I) || I < INT32_MIN || I > INT32_MAX) return false;
        Out = static_cast<int32>(I);
        return true;
      }
      case EPCGMetadataTypes::Integer64: {
        int64 I = 0;
        if (!Json->TryGetNumber(I)) return false;
        Out = I;
        return true;
      }
      case EPCGMetadataTypes::Boolean: {
        bool B = false;
        if (!Json->TryGetBool(B)) return false;
        Out = B;
        return true;
      }
      case EPCGMetadataTypes::Vector2:
        if (!ReadDoubles(Json, D, 2)) return false;
        Out = FVector2D(D[0], D[1]);
        return true;
      case EPCGMetadataTypes::Vector:
        if (!ReadDoubles(Json, D, 3)) return false;
        Out = FVector(D[0], D[1], D[2]);
        return true;
      case EPCGMetadataTypes::Vector4:
        if (!ReadDoubles(Json, D, 4)) return false;
        Out = FVector4(D[0], D[1], D[2], D[3]);
        return true;
      case EPCGMetadataTypes::Quaternion:
        if (!ReadDoubles(Json, D, 4)) return false;
        Out = FQuat(D[0], D[1], D[2], D[3]);
        return true;
      case EPCGMetadataTypes::Rotator:
        if (!ReadDoubles(Json, D, 3)) return false;
        Out = FRotator(D[0], D[1], D[2]);
        return true;
      case EPCGMetadataTypes::Transform: {
        if (!ReadDoubles(Json, D, 3)) return false;
        FTransform Transform;
        Transform.SetLocation(FVector(D[0], D[1], D[2]));
        Out = Transform;
        return true;
      }
      case EPCGMetadataTypes::String:
        if (Json->Type != EJson::String || !Json->TryGetString(Text)) return false;
        Out = Text;
        return true;
      case EPCGMetadataTypes::Name:
        if (Json->Type != EJson::String || !Json->TryGetString(Text)) return false;
        Out = FName(Text);
        return true;
      case EPCGMetadataTypes::SoftObjectPath:
        if (Json->Type != EJson::String || !Json->TryGetString(Text)) return false;
        Out = FSoftObjectPath(Text);
        return true;
      case EPCGMetadataTypes::SoftClassPath:
        if (Json->Type != EJson::String || !Json->TryGetString(Text)) return false;
        Out = FSoftClassPath(Text);
        return true;
      default:
        return false;
    }
  }

  // Reads "Attributes" columns into Metadata. Row r's entry is Keys[r] when Keys are given (a
  // column may not be longer); otherwise a new entry is added per row of the longest column.
  bool ReadColumns(const FString& Id, const FJsonObject& Node, UPCGMetadata* Metadata, const TArray<PCGMetadataEntryKey>* Keys) {
    const FJsonValueList* Attributes = nullptr;
    if (!Node.TryGetArrayField("Attributes", Attributes)) {
      if (Keys) return true;
      Fail(Id, "Out", "an attribute set needs \"Attributes\"");
      return false;
    }
    struct FColumn {
      FPCGMetadataAttribute* Attribute;
      EPCGMetadataTypes Type;
      const FJsonValueList* Values;
    };
    TArray<FColumn> Columns;
    size_t Rows = 0;
    for (const auto& Entry : *Attributes) {
      const TSharedPtr<FJsonObject>* Object = nullptr;
      FString Name, TypeName;
      if (!Entry || !Entry->TryGetObject(Object) || !(*Object)->TryGetStringField("Name", Name) ||
          !(*Object)->TryGetStringField("Type", TypeName)) {
        Fail(Id, "Out", "an attribute needs \"Name\" and \"Type\"");
        return false;
      }
      const EPCGMetadataTypes Type = PCGMetadata::FindTypeByName(TypeName);
      if (Type == EPCGMetadataTypes::Unknown || Name.IsEmpty()) {
        Fail(Id, "Out", FString::Printf("attribute '%s' has an unknown type '%s'", *Name, *TypeName));
        return false;
      }
      FPCGMetadataValue Default = PCGMetadata::MakeDefaultValue(Type);
      if (auto DefaultJson = (*Object)->TryGetField("Default")) {
        if (!ReadValue(Type, DefaultJson.get(), Default)) {
          Fail(Id, "Out", FString::Printf("attribute '%s' has a default of another type", *Name));
          return false;
        }
      }
      const FJsonValueList* Values = nullptr;
      (*Object)->TryGetArrayField("Values", Values);
      const size_t Limit = Keys ? Keys->size() : static_cast<size_t>(FPCGGraphLoader::MaxInlineRows);
      if (Values && Values->size() > Limit) {
        Fail(Id, "Out", FString::Printf("attribute '%s' has more than %d rows", *Name, static_cast<int32>(Limit)));
        return false;
      }
      Columns.push_back({Metadata->CreateAttribute(FName(Name), Default, false, true), Type, Values});
      if (Values) Rows = std::max(Rows, Values->size());
    }
    for (size_t Row = 0; Row < Rows; ++Row) {
      const PCGMetadataEntryKey Key = Keys ? (*Keys)[Row] : Metadata->AddEntry();
      for (const FColumn& Column : Columns) {
        if (!Column.Values || Row >= Column.Values->size()) continue;
        FPCGMetadataValue Value;
        if (!ReadValue(Column.Type, (*Column.Values)[Row].get(), Value)) {
          Fail(Id, "Out", FString::Printf("attribute '%s' row %d does not fit its type", *Column.Attribute->Name.ToString(),
                                          static_cast<int32>(Row)));
          return false;
        }
        Column.Attribute->SetValue(Key, std::move(Value));
      }
    }
    return true;
  }

  UPCGData* ReadAttributeSet(const FString& Id, const FJsonObject& Node, UObject* Outer) {
    auto* Data = NewObject<UPCGParamData>(Outer);
    return ReadColumns(Id, Node, Data->Metadata.Get(), nullptr) ? Data : nullptr;
  }

  UPCGData* ReadPoints(const FString& Id, const FJsonObject& Node, UObject* Outer) {
    auto* Data = NewObject<UPCGPointData>(Outer);
    const FJsonValueList* Points = nullptr;
    if (!Node.TryGetArrayField("Points", Points)) {
      Fail(Id, "Out", "a points node needs \"Points\"");
      return nullptr;
    }
    if (Points->size() > static_cast<size_t>(FPCGGraphLoader::MaxInlineRows)) {
      Fail(Id, "Out", "too many points");
      return nullptr;
    }
    Data->Points.reserve(Points->size());
    for (const auto& Entry : *Points) {
      const TSharedPtr<FJsonObject>* Object = nullptr;
      if (!Entry || !Entry->TryGetObject(Object)) {
        Fail(Id, "Out", "a point must be an object");
        return nullptr;
      }
      FPCGPoint Point;
      double V[3];
      if (ReadDoubles((*Object)->TryGetField("Location").get(), V, 3)) Point.Transform.SetLocation(FVector(V[0], V[1], V[2]));
      if (ReadDoubles((*Object)->TryGetField("Rotation").get(), V, 3)) {
        Point.Transform.SetRotation(FQuat(FRotator(V[0], V[1], V[2])));
      }
      if (ReadDoubles((*Object)->TryGetField("Scale").get(), V, 3)) Point.Transform.SetScale3D(FVector(V[0], V[1], V[2]));
      if (ReadDoubles((*Object)->TryGetField("BoundsMin").get(), V, 3)) Point.BoundsMin = FVector(V[0], V[1], V[2]);
      if (ReadDoubles((*Object)->TryGetField("BoundsMax").get(), V, 3)) Point.BoundsMax = FVector(V[0], V[1], V[2]);
      double Density = 1.0;
      if ((*Object)->TryGetNumberField("Density", Density)) Point.Density = static_cast<float>(Density);
      int32 Seed = 0;
      if ((*Object)->TryGetNumberField("Seed", Seed)) Point.Seed = Seed;
      Data->Points.push_back(Point);
    }
    // "Attributes" give the points values, one per point in order; every point then has an entry.
    if (Node.HasField("Attributes")) {
      TArray<PCGMetadataEntryKey> Keys;
      Keys.reserve(Data->Points.size());
      for (FPCGPoint& Point : Data->Points) Keys.push_back(Point.MetadataEntry = Data->Metadata->AddEntry());
      if (!ReadColumns(Id, Node, Data->Metadata.Get(), &Keys)) return nullptr;
    }
    return Data;
  }

  UPCGData* ReadVolume(const FString& Id, const FJsonObject& Node, UObject* Outer) {
    double Min[3], Max[3];
    if (!ReadDoubles(Node.TryGetField("Min").get(), Min, 3) || !ReadDoubles(Node.TryGetField("Max").get(), Max, 3)) {
      Fail(Id, "Out", "a volume needs \"Min\" and \"Max\" of three numbers");
      return nullptr;
    }
    auto* Data = NewObject<UPCGVolumeData>(Outer);
    Data->Initialize(FBox(FVector(Min[0], Min[1], Min[2]), FVector(Max[0], Max[1], Max[2])));
    return Data;
  }

  static UClass* FindSettingsClass(const FString& Name) {
    UClass* Class = Name.StartsWith("/") ? FindClassByPath(Name) : FindClassByName(FName(Name));
    if (!Class && Name.StartsWith("U")) Class = FindClassByName(FName(Name.RightChop(1)));
    if (!Class || !Class->IsChildOf(UPCGSettings::StaticClass()) || Class->HasAnyClassFlags(CLASS_Abstract)) return nullptr;
    return Class;
  }

  // "Node.Pin"; the node is up to the first dot, the pin may hold spaces.
  static bool SplitEnd(const FString& Text, FString& Node, FString& Pin) {
    const FString Trimmed = Text.TrimStartAndEnd();
    const int32 Dot = Trimmed.Find(".");
    if (Dot <= 0 || Dot + 1 >= Trimmed.Len()) return false;
    Node = Trimmed.Left(Dot).TrimStartAndEnd();
    Pin = Trimmed.RightChop(Dot + 1).TrimStartAndEnd();
    return !Node.IsEmpty() && !Pin.IsEmpty();
  }
};

bool HasPin(const TArray<FPCGPinProperties>& Pins, FName Label) {
  return std::any_of(Pins.begin(), Pins.end(), [Label](const FPCGPinProperties& Pin) { return Pin.Label == Label; });
}

TMap<FString, TStrongObjectPtr<UPCGGraph>>& LoadedGraphs() {
  static auto* Graphs = new TMap<FString, TStrongObjectPtr<UPCGGraph>>();
  return *Graphs;
}

}  // namespace

UPCGGraph* FPCGGraphLoader::LoadGraphFromText(const FString& GraphName, const FString& Text, FString& OutError,
                                             UObject* Outer) {
  FReader Reader;
  Reader.GraphName = GraphName;
  OutError.clear();
  TSharedPtr<FJsonObject> Root;
  if (!FJsonSerializer::Deserialize(std::string_view(Text), Root) || !Root) {
    OutError = FString::Printf("Graph '%s': node '', pin '': not a JSON object", *GraphName);
    return nullptr;
  }
  auto* Graph = NewObject<UPCGGraph>(Outer ? Outer : GetTransientPackage());
  Graph->GraphName = GraphName;
  TStrongObjectPtr<UPCGGraph> Keep(Graph);

  // Parameters.
  if (const FJsonValueList* Parameters = nullptr; Root->TryGetArrayField("Parameters", Parameters)) {
    for (const auto& Entry : *Parameters) {
      const TSharedPtr<FJsonObject>* Object = nullptr;
      FString Name, TypeName;
      if (!Entry || !Entry->TryGetObject(Object) || !(*Object)->TryGetStringField("Name", Name) ||
          !(*Object)->TryGetStringField("Type", TypeName)) {
        Reader.Fail("Parameters", "", "a parameter needs \"Name\" and \"Type\"");
        break;
      }
      FPCGGraphParameter Parameter{FName(Name), PCGMetadata::MakeDefaultValue(PCGMetadata::FindTypeByName(TypeName))};
      const EPCGMetadataTypes Type = PCGMetadata::FindTypeByName(TypeName);
      auto Value = (*Object)->TryGetField("Value");
      if (Type == EPCGMetadataTypes::Unknown || (Value && !FReader::ReadValue(Type, Value.get(), Parameter.Value))) {
        Reader.Fail("Parameters", "", FString::Printf("parameter '%s' has an unknown type or a value of another type", *Name));
        break;
      }
      Graph->Parameters.push_back(std::move(Parameter));
    }
  }
  if (double Min[3], Max[3]; Root->HasField("Bounds")) {
    const TSharedPtr<FJsonObject> Bounds = Root->GetObjectField("Bounds");
    if (!Bounds || !FReader::ReadDoubles(Bounds->TryGetField("Min").get(), Min, 3) ||
        !FReader::ReadDoubles(Bounds->TryGetField("Max").get(), Max, 3)) {
      Reader.Fail("Bounds", "", "\"Bounds\" needs \"Min\" and \"Max\" of three numbers");
    } else {
      Graph->DocumentBounds = FBox(FVector(Min[0], Min[1], Min[2]), FVector(Max[0], Max[1], Max[2]));
    }
  }

  // Nodes.
  const FJsonValueList* Nodes = nullptr;
  if (Reader.Error.IsEmpty() && !Root->TryGetArrayField("Nodes", Nodes)) Reader.Fail("", "", "the graph has no \"Nodes\"");
  if (Nodes && Nodes->size() > static_cast<size_t>(MaxNodes)) Reader.Fail("", "", "too many nodes");
  TMap<FString, int32> NodeIndex;
  for (size_t Index = 0; Reader.Error.IsEmpty() && Nodes && Index < Nodes->size(); ++Index) {
    const TSharedPtr<FJsonObject>* Object = nullptr;
    FString Id, ClassName;
    if (!(*Nodes)[Index] || !(*Nodes)[Index]->TryGetObject(Object) || !(*Object)->TryGetStringField("Id", Id) || Id.IsEmpty()) {
      Reader.Fail(FString::Printf("#%d", static_cast<int32>(Index)), "", "a node needs an \"Id\"");
      break;
    }
    if (Id.Contains(".") || Id.Equals("Output") || Id.Equals("Input") || NodeIndex.contains(Id)) {
      Reader.Fail(Id, "", "the id is taken, reserved or holds a dot");
      break;
    }
    const FJsonObject& Node = **Object;
    Node.TryGetStringField("Class", ClassName);
    auto* GraphNode = NewObject<UPCGNode>(Graph);
    GraphNode->NodeId = Id;
    if (ClassName.Equals("AttributeSet") || ClassName.Equals("Points") || ClassName.Equals("Volume")) {
      auto* Inline = NewObject<UPCGInlineDataSettings>(GraphNode);
      Inline->Data = ClassName.Equals("AttributeSet") ? Reader.ReadAttributeSet(Id, Node, Inline)
                     : ClassName.Equals("Points")     ? Reader.ReadPoints(Id, Node, Inline)
                                                      : Reader.ReadVolume(Id, Node, Inline);
      if (!Inline->Data) break;
      GraphNode->Settings = Inline;
    } else {
      UClass* Class = FReader::FindSettingsClass(ClassName);
      if (!Class) {
        Reader.Fail(Id, "", FString::Printf("unknown class '%s'", *ClassName));
        break;
      }
      auto* Settings = NewObject<UPCGSettings>(GraphNode, Class);
      if (const TSharedPtr<FJsonObject>* Values = nullptr; Node.TryGetObjectField("Settings", Values)) {
        for (const auto& Member : (*Values)->GetMembers()) {
          if (!Class->FindPropertyByName(FName(FString(Member.first)))) {
            Reader.Fail(Id, "", FString::Printf("unknown setting '%s'", FString(Member.first).c_str()));
            break;
          }
        }
        FString ValuesText, ApplyError;
        if (Reader.Error.IsEmpty() && (!FJsonSerializer::Serialize(*Values, ValuesText) ||
                                       !FDataAssetLoader::ApplyPropertiesFromText(Settings, ValuesText, &ApplyError))) {
          Reader.Fail(Id, "", FString::Printf("settings do not fit: %s", *ApplyError));
        }
      }
      if (int32 Seed = 0; Node.TryGetNumberField("Seed", Seed)) Settings->Seed = Seed;
      if (const TSharedPtr<FJsonObject>* Overrides = nullptr; Reader.Error.IsEmpty() && Node.TryGetObjectField("Overrides", Overrides)) {
        for (const auto& Member : (*Overrides)->GetMembers()) {
          const FName Property(FString(Member.first));
          FString Parameter;
          if (!Class->FindPropertyByName(Property)) {
            Reader.Fail(Id, "", FString::Printf("unknown setting '%s'", *Property.ToString()));
            break;
          }
          if (!Member.second || !Member.second->TryGetString(Parameter) || !Graph->FindParameter(FName(Parameter))) {
            Reader.Fail(Id, "", FString::Printf("setting '%s' names an unknown parameter", *Property.ToString()));
            break;
          }
          GraphNode->ParameterOverrides.emplace_back(Property, FName(Parameter));
        }
      }
      if (!Reader.Error.IsEmpty()) break;
      GraphNode->Settings = Settings;
    }
    NodeIndex.emplace(Id, Num(Graph->Nodes));
    Graph->Nodes.push_back(GraphNode);
  }

  // Edges.
  const FJsonValueList* Edges = nullptr;
  if (Reader.Error.IsEmpty()) Root->TryGetArrayField("Edges", Edges);
  if (Edges && Edges->size() > static_cast<size_t>(MaxEdges)) Reader.Fail("", "", "too many edges");
  for (size_t Index = 0; Reader.Error.IsEmpty() && Edges && Index < Edges->size(); ++Index) {
    FString Text;
    if (!(*Edges)[Index] || !(*Edges)[Index]->TryGetString(Text)) {
      Reader.Fail("", "", FString::Printf("edge %d is not a string", static_cast<int32>(Index)));
      break;
    }
    FString Left, Right;
    int32 Arrow = Text.Find("->");
    const int32 ArrowLen = Arrow >= 0 ? 2 : 3;
    if (Arrow < 0) Arrow = Text.Find("\xE2\x86\x92");  // the arrow sign
    FString FromNode, FromPin, ToNode, ToPin;
    if (Arrow < 0 || !FReader::SplitEnd(Text.Left(Arrow), FromNode, FromPin) ||
        !FReader::SplitEnd(Text.RightChop(Arrow + ArrowLen), ToNode, ToPin)) {
      Reader.Fail("", "", FString::Printf("edge '%s' is not \"node.pin -> node.pin\"", *Text));
      break;
    }
    FPCGEdge Edge;
    Edge.FromPin = FName(FromPin);
    Edge.ToPin = FName(ToPin);
    if (FromNode.Equals("Input")) {
      Edge.FromNode = INDEX_NONE;
    } else if (auto It = NodeIndex.find(FromNode); It != NodeIndex.end()) {
      Edge.FromNode = It->second;
      const UPCGSettings* Settings = Graph->Nodes[It->second]->GetSettings();
      if (!HasPin(Settings->OutputPinProperties(), Edge.FromPin)) {
        Reader.Fail(FromNode, FromPin, "unknown output pin");
        break;
      }
    } else {
      Reader.Fail(FromNode, FromPin, "unknown node");
      break;
    }
    if (ToNode.Equals("Output")) {
      if (Edge.FromNode == INDEX_NONE) {
        Reader.Fail(ToNode, ToPin, "the graph's input cannot feed its output directly");
        break;
      }
      Graph->Outputs.push_back({Edge.ToPin, Edge.FromNode, Edge.FromPin});
      Graph->Nodes[Edge.FromNode]->ConnectedOutputPins.push_back(Edge.FromPin);
      continue;
    }
    auto It = NodeIndex.find(ToNode);
    if (It == NodeIndex.end()) {
      Reader.Fail(ToNode, ToPin, "unknown node");
      break;
    }
    Edge.ToNode = It->second;
    const TArray<FPCGPinProperties> InputPins = Graph->Nodes[It->second]->GetSettings()->InputPinProperties();
    auto Pin = std::find_if(InputPins.begin(), InputPins.end(), [&](const FPCGPinProperties& P) { return P.Label == Edge.ToPin; });
    if (Pin == InputPins.end()) {
      Reader.Fail(ToNode, ToPin, "unknown input pin");
      break;
    }
    if (!Pin->bAllowMultipleConnections && Graph->Nodes[It->second]->IsInputPinConnected(Edge.ToPin)) {
      Reader.Fail(ToNode, ToPin, "the pin takes a single connection");
      break;
    }
    if (Edge.FromNode != INDEX_NONE) Graph->Nodes[Edge.FromNode]->ConnectedOutputPins.push_back(Edge.FromPin);
    Graph->Nodes[It->second]->ConnectedInputPins.push_back(Edge.ToPin);
    Graph->Edges.push_back(Edge);
  }

  // Order: repeatedly take the first node in document order whose inputs are all placed.
  if (Reader.Error.IsEmpty()) {
    const int32 NumNodes = Num(Graph->Nodes);
    TArray<int32> Pending(static_cast<size_t>(NumNodes), 0);
    for (const FPCGEdge& Edge : Graph->Edges) {
      if (Edge.FromNode != INDEX_NONE) ++Pending[Edge.ToNode];
    }
    TArray<bool> Placed(static_cast<size_t>(NumNodes), false);
    for (int32 Step = 0; Step < NumNodes; ++Step) {
      int32 Next = INDEX_NONE;
      for (int32 Node = 0; Node < NumNodes && Next == INDEX_NONE; ++Node) {
        if (!Placed[Node] && Pending[Node] == 0) Next = Node;
      }
      if (Next == INDEX_NONE) {
        // Every node left waits on another one left: name the first such edge.
        for (const FPCGEdge& Edge : Graph->Edges) {
          if (Edge.FromNode != INDEX_NONE && !Placed[Edge.FromNode] && !Placed[Edge.ToNode]) {
            Reader.Fail(Graph->Nodes[Edge.ToNode]->NodeId, Edge.ToPin.ToString(), "the graph has a cycle through this pin");
            break;
          }
        }
        break;
      }
      Placed[Next] = true;
      Graph->ExecutionOrder.push_back(Next);
      for (const FPCGEdge& Edge : Graph->Edges) {
        if (Edge.FromNode == Next) --Pending[Edge.ToNode];
      }
    }
  }

  if (!Reader.Error.IsEmpty()) {
    OutError = Reader.Error;
    return nullptr;
  }
  return Graph;
}

UPCGGraph* FPCGGraphLoader::LoadGraph(const FString& PathOrName, FString& OutError) {
  OutError.clear();
  if (auto It = LoadedGraphs().find(PathOrName); It != LoadedGraphs().end() && It->second) return It->second.Get();
  FString Filename;
  FString Name = PathOrName;
  if (PathOrName.StartsWith("/Game/")) {
    Filename = FDataAssetLoader::GetContentFilename(PathOrName);
    Name = FSoftObjectPath(PathOrName).GetAssetName();
    if (Name.IsEmpty()) Name = FPaths::GetBaseFilename(PathOrName);
  } else if (PathOrName.EndsWith(".json")) {
    Filename = PathOrName;
    Name = FPaths::GetBaseFilename(PathOrName);
  } else {
    Filename = FPaths::Combine(FPaths::ProjectContentDir(), "PCG", PathOrName + ".json");
  }
  FString Text;
  if (Filename.IsEmpty() || !FFileHelper::LoadFileToString(Text, Filename)) {
    OutError = FString::Printf("Graph '%s': node '', pin '': the document '%s' cannot be read", *Name, *Filename);
    return nullptr;
  }
  UPCGGraph* Graph = LoadGraphFromText(Name, Text, OutError);
  if (Graph) LoadedGraphs().insert_or_assign(PathOrName, TStrongObjectPtr<UPCGGraph>(Graph));
  return Graph;
}
