/*
 * Turns a JSON document into a graph of nodes, edges and an execution order, and caches the graphs
 * it loads from files. LoadGraph finds the file and passes its text to LoadGraphFromText, which
 * reads parameters before nodes and nodes before edges, because overrides look up parameters and
 * edges look up nodes. The stages share one FReader: its first error keeps later nodes, edges and
 * the order from being built, and the result is null. Nodes with inline data get it during the
 * load and merely hand it on when they run.
 */
#include "PCG/PCGGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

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

// Answers from the list the loader fills while it reads edges, so it is meaningful only once the
// edges are in. An edge to the graph's \"Output\" counts as a connection too.
bool UPCGNode::IsOutputPinConnected(FName Label) const {
  return std::find(ConnectedOutputPins.begin(), ConnectedOutputPins.end(), Label) != ConnectedOutputPins.end();
}
bool UPCGNode::IsInputPinConnected(FName Label) const {
  return std::find(ConnectedInputPins.begin(), ConnectedInputPins.end(), Label) != ConnectedInputPins.end();
}

// Returns a pointer into Parameters, so it must not be held while that array changes. If a name
// occurs twice, the first one wins. The loader calls this only after all parameters are read.
const FPCGGraphParameter* UPCGGraph::FindParameter(FName Name) const {
  for (const FPCGGraphParameter& Parameter : Parameters) {
    if (Parameter.Name == Name) return &Parameter;
  }
  return nullptr;
}

namespace {
class FPCGInlineDataElement : public IPCGElement {
 public:
  // Running only passes on a pointer that was set during the load and creates no object, so it
  // does not need the game thread.
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return false; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    const auto* Settings = Context->GetInputSettings<UPCGInlineDataSettings>();
    if (Settings && Settings->Data) {
      FPCGTaggedData& Tagged = Context->OutputData.TaggedData.emplace_back();
      // The stored object itself is output, not a copy: every run hands out the same data, so a
      // node that wants to change it must duplicate it first.
      Tagged.Data = Settings->Data;
      Tagged.Pin = PCGPinConstants::DefaultOutputLabel;
    }
    // A node without data still finishes normally, with an empty output.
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

// Reads the values and inline data of a document. The static readers only report success or
// failure; the member functions also record an error that names the node, and their callers stop
// on it.
struct FReader {
  FString GraphName;
  FString Error;

  bool Fail(const FString& Node, const FString& Pin, const FString& What) {
    // Only the first error is kept, as later ones may merely follow from it. The loader tests
    // Error to decide whether to go on, so a failure that is not recorded here would pass
    // unnoticed.
    if (Error.IsEmpty()) {
      Error = FString::Printf("Graph '%s': node '%s', pin '%s': %s", *GraphName, *Node, *Pin, *What);
    }
    return false;
  }

  // The array must have exactly Count entries: [1, 2] is refused for three numbers, and so is [1,
  // 2, 3, 4]. After a failure Out may be partly written, so callers must not use it.
  static bool ReadDoubles(const FJsonValue* Value, double* Out, int32 Count) {
    const FJsonValueList* List = nullptr;
    if (!Value || !Value->TryGetArray(List) || List->size() != static_cast<size_t>(Count)) return false;
    for (int32 Index = 0; Index < Count; ++Index) {
      if (!(*List)[Index] || !ReadDouble((*List)[Index].get(), Out[Index])) return false;
    }
    return true;
  }

  // A finite number; strings and booleans are not numbers here.
  static bool ReadDouble(const FJsonValue* Json, double& Out) {
    return Json && Json->Type == EJson::Number && Json->TryGetNumber(Out) && std::isfinite(Out);
  }

  // A finite number a float holds: a larger one would convert to infinity or worse.
  static bool ReadFloat(const FJsonValue* Json, float& Out) {
    double Number = 0;
    // The range is checked before the cast: 1e39 is finite as a double but above the largest
    // float, about 3.4e38, so it is refused.
    if (!ReadDouble(Json, Number) || std::fabs(Number) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    Out = static_cast<float>(Number);
    return true;
  }

  // An integral number within [Min, Max]: a fraction or a number outside is refused, not rounded.
  static bool ReadInteger(const FJsonValue* Json, int64 Min, int64 Max, int64& Out) {
    if (!Json || Json->Type != EJson::Number) return false;
    const auto* Number = static_cast<const FJsonValueNumber*>(Json);
    // Exact integers are compared as integers, since a double cannot tell neighbouring values
    // apart above 2^53.
    if (Number->IsExactInteger()) {
      uint64 Unsigned = 0;
      Number->TryGetNumber(Out);
      Number->TryGetNumber(Unsigned);
      if (Out >= 0 && Unsigned != static_cast<uint64>(Out)) return false;  // above the int64 range
    } else {
      const double Value = Number->GetValue();
      // The upper bound is exclusive because 2^63 is a double but not an int64, and casting it
      // would be undefined; -2^63 fits exactly and is allowed. A whole value passes and 3.5 fails
      // the trunc test.
      if (!std::isfinite(Value) || Value != std::trunc(Value) || Value < -9223372036854775808.0 || Value >= 9223372036854775808.0) {
        return false;
      }
      Out = static_cast<int64>(Value);
    }
    return Out >= Min && Out <= Max;
  }

  // A value of the type from JSON: numbers, booleans, strings, arrays of numbers for vectors.
  static bool ReadValue(EPCGMetadataTypes Type, const FJsonValue* Json, FPCGMetadataValue& Out) {
    if (!Json) return false;
    double D[4] = {0, 0, 0, 0};
    FString Text;
    switch (Type) {
      case EPCGMetadataTypes::Float: {
        float F = 0;
        if (!ReadFloat(Json, F)) return false;
        Out = F;
        return true;
      }
      case EPCGMetadataTypes::Double:
        if (!ReadDouble(Json, D[0])) return false;
        Out = D[0];
        return true;
      case EPCGMetadataTypes::Integer32: {
        int64 I = 0;
        if (!ReadInteger(Json, INT32_MIN, INT32_MAX, I)) return false;
        Out = static_cast<int32>(I);
        return true;
      }
      case EPCGMetadataTypes::Integer64: {
        int64 I = 0;
        if (!ReadInteger(Json, INT64_MIN, INT64_MAX, I)) return false;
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
      // A transform is given by its location alone, as three numbers; rotation and scale stay as
      // FTransform's constructor sets them.
      case EPCGMetadataTypes::Transform: {
        if (!ReadDoubles(Json, D, 3)) return false;
        FTransform Transform;
        Transform.SetLocation(FVector(D[0], D[1], D[2]));
        Out = Transform;
        return true;
      }
      case EPCGMetadataTypes::String:
        // The JSON type is tested as well, so that a number or boolean is refused and not taken
        // over as text.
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
      // Points may go without attributes, but an attribute set consists of nothing else, so for it
      // a missing list is an error.
      if (Keys) return true;
      Fail(Id, "Out", "an attribute set needs \"Attributes\"");
      return false;
    }
    struct FColumn {
      FPCGMetadataAttribute* Attribute;
      EPCGMetadataTypes Type;
      const FJsonValueList* Values;
    };
    if (Attributes->size() > static_cast<size_t>(FPCGGraphLoader::MaxColumns)) {
      Fail(Id, "Out", FString::Printf("more than %d attributes", FPCGGraphLoader::MaxColumns));
      return false;
    }
    TArray<FColumn> Columns;
    TSet<FName> Names;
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
      // A second column of the name would replace the first one's attribute under it.
      if (!Names.insert(FName(Name)).second) {
        Fail(Id, "Out", FString::Printf("attribute '%s' is given twice", *Name));
        return false;
      }
      // The default starts from the type and is replaced only by a \"Default\" that fits. It also
      // gives the attribute its type, so it is needed even when every row has a value.
      FPCGMetadataValue Default = PCGMetadata::MakeDefaultValue(Type);
      if (auto DefaultJson = (*Object)->TryGetField("Default")) {
        if (!ReadValue(Type, DefaultJson.get(), Default)) {
          Fail(Id, "Out", FString::Printf("attribute '%s' has a default of another type", *Name));
          return false;
        }
      }
      const FJsonValueList* Values = nullptr;
      (*Object)->TryGetArrayField("Values", Values);
      // With Keys the limit is the number of points, which keeps (*Keys)[Row] in range below.
      // Without them it caps how many entries a document can add.
      const size_t Limit = Keys ? Keys->size() : static_cast<size_t>(FPCGGraphLoader::MaxInlineRows);
      if (Values && Values->size() > Limit) {
        Fail(Id, "Out", FString::Printf("attribute '%s' has more than %d rows", *Name, static_cast<int32>(Limit)));
        return false;
      }
      Columns.push_back({Metadata->CreateAttribute(FName(Name), Default, false, true), Type, Values});
      // The longest column decides. Columns of 3 and 1 values give 3 rows, and rows 1 and 2 set
      // nothing for the shorter column.
      if (Values) Rows = std::max(Rows, Values->size());
    }
    for (size_t Row = 0; Row < Rows; ++Row) {
      // One entry per row, shared by all columns, is what ties the values of a row together.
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

  // Outer is the inline settings object that will hold the data. On failure null is returned with
  // the error already recorded, and the unfinished object is left to the garbage collector.
  UPCGData* ReadAttributeSet(const FString& Id, const FJsonObject& Node, UObject* Outer) {
    auto* Data = NewObject<UPCGParamData>(Outer);
    return ReadColumns(Id, Node, Data->Metadata.Get(), nullptr) ? Data : nullptr;
  }

  // Reads the points first and their attributes afterwards, since the attribute rows are matched
  // to points by position. Fields that are left out keep the defaults of FPCGPoint.
  UPCGData* ReadPoints(const FString& Id, const FJsonObject& Node, UObject* Outer) {
    auto* Data = NewObject<UPCGPointData>(Outer);
    const FJsonValueList* Points = nullptr;
    if (!Node.TryGetArrayField("Points", Points)) {
      Fail(Id, "Out", "a points node needs \"Points\"");
      return nullptr;
    }
    // Checked before the reserve below, so an oversized list does not lead to a large allocation.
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
      // A field given is three finite numbers; anything else is refused, not left out.
      bool bVectorsFit = true;
      // Returns true only when V holds new numbers. False means either that the field is absent,
      // which is fine, or that it is malformed, which bVectorsFit records; the one check after all
      // five reads tells them apart. V is shared, so each result must be used before the next
      // call.
      auto ReadVector = [&](const char* Field) {
        auto Json = (*Object)->TryGetField(Field);
        if (!Json) return false;
        if (ReadDoubles(Json.get(), V, 3)) return true;
        if (bVectorsFit) Fail(Id, "Out", FString::Printf("a point's \"%s\" is not three finite numbers", Field));
        bVectorsFit = false;
        return false;
      };
      if (ReadVector("Location")) Point.Transform.SetLocation(FVector(V[0], V[1], V[2]));
      // The three numbers go to FRotator in the order given and are then converted to a
      // quaternion.
      if (ReadVector("Rotation")) Point.Transform.SetRotation(FQuat(FRotator(V[0], V[1], V[2])));
      if (ReadVector("Scale")) Point.Transform.SetScale3D(FVector(V[0], V[1], V[2]));
      if (ReadVector("BoundsMin")) Point.BoundsMin = FVector(V[0], V[1], V[2]);
      if (ReadVector("BoundsMax")) Point.BoundsMax = FVector(V[0], V[1], V[2]);
      if (!bVectorsFit) return nullptr;
      if (auto Density = (*Object)->TryGetField("Density"); Density && !ReadFloat(Density.get(), Point.Density)) {
        Fail(Id, "Out", "a point's \"Density\" is not a number a float holds");
        return nullptr;
      }
      if (auto Seed = (*Object)->TryGetField("Seed")) {
        int64 Value = 0;
        if (!ReadInteger(Seed.get(), INT32_MIN, INT32_MAX, Value)) {
          Fail(Id, "Out", "a point's \"Seed\" is not an int32");
          return nullptr;
        }
        Point.Seed = static_cast<int32>(Value);
      }
      Data->Points.push_back(Point);
    }
    // "Attributes" give the points values, one per point in order; every point then has an entry.
    if (Node.HasField("Attributes")) {
      TArray<PCGMetadataEntryKey> Keys;
      Keys.reserve(Data->Points.size());
      // Keys[r] is the entry of point r, which is how ReadColumns finds the point for a row. The
      // entry is stored in the point and in Keys in one step so that the two cannot differ. Points
      // beyond the end of a column have an entry but no value set.
      for (FPCGPoint& Point : Data->Points) Keys.push_back(Point.MetadataEntry = Data->Metadata->AddEntry());
      if (!ReadColumns(Id, Node, Data->Metadata.Get(), &Keys)) return nullptr;
    }
    return Data;
  }

  UPCGData* ReadVolume(const FString& Id, const FJsonObject& Node, UObject* Outer) {
    double Min[3], Max[3];
    // A missing field yields a null pointer, which ReadDoubles refuses, so absent and malformed
    // corners share one message. The object is created only after both have been read.
    if (!ReadDoubles(Node.TryGetField("Min").get(), Min, 3) || !ReadDoubles(Node.TryGetField("Max").get(), Max, 3)) {
      Fail(Id, "Out", "a volume needs \"Min\" and \"Max\" of three numbers");
      return nullptr;
    }
    auto* Data = NewObject<UPCGVolumeData>(Outer);
    Data->Initialize(FBox(FVector(Min[0], Min[1], Min[2]), FVector(Max[0], Max[1], Max[2])));
    return Data;
  }

  // Accepts a class path starting with \"/\", a registered name, or a name with a leading U: when
  // \"UMySettings\" is not found as written, \"MySettings\" is tried. Classes that are not
  // settings are refused, as the loader creates the result as UPCGSettings, and so are abstract
  // ones, which cannot be instantiated.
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
    // Needs at least one character on each side of the dot, so \".Out\" and \"Scatter.\" are
    // refused. \"Scatter.Out.Low\" splits into \"Scatter\" and \"Out.Low\", which works because
    // node ids may not hold a dot.
    if (Dot <= 0 || Dot + 1 >= Trimmed.Len()) return false;
    Node = Trimmed.Left(Dot).TrimStartAndEnd();
    Pin = Trimmed.RightChop(Dot + 1).TrimStartAndEnd();
    return !Node.IsEmpty() && !Pin.IsEmpty();
  }
};

// A node's connected pins are few; each is listed once however many edges it has.
void AddUniquePin(TArray<FName>& Pins, FName Label) {
  if (std::find(Pins.begin(), Pins.end(), Label) == Pins.end()) Pins.push_back(Label);
}

bool HasPin(const TArray<FPCGPinProperties>& Pins, FName Label) {
  return std::any_of(Pins.begin(), Pins.end(), [Label](const FPCGPinProperties& Pin) { return Pin.Label == Label; });
}

// The strong pointers keep loaded graphs from being collected. The map itself is never deleted, so
// none of them is released during static destruction at exit.
TMap<FString, TStrongObjectPtr<UPCGGraph>>& LoadedGraphs() {
  static auto* Graphs = new TMap<FString, TStrongObjectPtr<UPCGGraph>>();
  return *Graphs;
}

}  // namespace

// Writes straight into Settings, so pass a copy when the original must stay as it is. Returns
// false when Settings is null, the property does not exist or the value does not fit. Numbers are
// set directly and everything else goes through text.
bool FPCGGraphLoader::ApplyParameter(UPCGSettings* Settings, FName PropertyName, const FPCGMetadataValue& Value) {
  FProperty* Property = Settings ? Settings->GetClass()->FindPropertyByName(PropertyName) : nullptr;
  if (!Property) return false;
  void* Address = Property->ContainerPtrToValuePtr<void>(Settings);
  if (auto* Numeric = CastField<FNumericProperty>(Property)) {
    return std::visit(
        [&](const auto& V) {
          using T = std::decay_t<decltype(V)>;
          // A boolean counts as arithmetic and integral here, so true sets a numeric property to
          // 1. An integer may go into a floating-point property, 3 becoming 3.0, but 2.5 is
          // refused for an integer property rather than cut to 2.
          if constexpr (std::is_arithmetic_v<T>) {
            if (Numeric->IsFloatingPoint()) {
              Numeric->SetFloatingPointPropertyValue(Address, static_cast<double>(V));
              return true;
            } else if constexpr (std::is_integral_v<T>) {
              Numeric->SetIntPropertyValue(Address, static_cast<int64>(V));
              return true;
            }
          }
          // A vector, a text or a fraction for an integer: another type.
          return false;
        },
        Value);
  }
  // For properties that are not numeric, the value is written as text and parsed by the property,
  // so whether it fits is decided by that parse.
  return Property->ImportText(PCGMetadata::ValueToString(Value).c_str(), Address);
}

// Builds the whole graph or returns null with OutError set; a partly read graph is never returned.
// The result is not in the cache and nothing here holds it after the return, so the caller must
// reference it if it is to outlive the next collection.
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
  // Holds the graph while its nodes, settings and data are created, and lets go when the function
  // returns.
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
      // The type's default value is put in first, so a parameter without \"Value\" keeps it.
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
  // Bounds are optional: without the field DocumentBounds is left untouched. If a parameter has
  // already failed, its error stays the one reported.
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
  // After an earlier error the lookup is skipped and Nodes stays null, which also skips the count
  // check and the loop below.
  if (Reader.Error.IsEmpty() && !Root->TryGetArrayField("Nodes", Nodes)) Reader.Fail("", "", "the graph has no \"Nodes\"");
  if (Nodes && Nodes->size() > static_cast<size_t>(MaxNodes)) Reader.Fail("", "", "too many nodes");
  TMap<FString, int32> NodeIndex;
  // The error is tested on every pass because a break inside the nested loops leaves only the
  // inner one.
  for (size_t Index = 0; Reader.Error.IsEmpty() && Nodes && Index < Nodes->size(); ++Index) {
    const TSharedPtr<FJsonObject>* Object = nullptr;
    FString Id, ClassName;
    if (!(*Nodes)[Index] || !(*Nodes)[Index]->TryGetObject(Object) || !(*Object)->TryGetStringField("Id", Id) || Id.IsEmpty()) {
      // There is no usable id to name, so the position in the list stands in for it: \"#2\" is the
      // third entry.
      Reader.Fail(FString::Printf("#%d", static_cast<int32>(Index)), "", "a node needs an \"Id\"");
      break;
    }
    // \"Input\" and \"Output\" stand for the graph itself in edges, and a dot separates node and
    // pin there, so an id using them could not be addressed. Duplicates would make edges
    // ambiguous.
    if (Id.Contains(".") || Id.Equals("Output") || Id.Equals("Input") || NodeIndex.contains(Id)) {
      Reader.Fail(Id, "", "the id is taken, reserved or holds a dot");
      break;
    }
    const FJsonObject& Node = **Object;
    Node.TryGetStringField("Class", ClassName);
    auto* GraphNode = NewObject<UPCGNode>(Graph);
    GraphNode->NodeId = Id;
    // These three names create nodes whose data is in the document; any other name is looked up as
    // a settings class.
    if (ClassName.Equals("AttributeSet") || ClassName.Equals("Points") || ClassName.Equals("Volume")) {
      auto* Inline = NewObject<UPCGInlineDataSettings>(GraphNode);
      Inline->Data = ClassName.Equals("AttributeSet") ? Reader.ReadAttributeSet(Id, Node, Inline)
                     : ClassName.Equals("Points")     ? Reader.ReadPoints(Id, Node, Inline)
                                                      : Reader.ReadVolume(Id, Node, Inline);
      // The reader has already recorded why, so leaving the loop is enough.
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
          // Names are checked before any value is applied, so that a misspelled setting is
          // reported by its own name.
          if (!Class->FindPropertyByName(FName(FString(Member.first)))) {
            Reader.Fail(Id, "", FString::Printf("unknown setting '%s'", FString(Member.first).c_str()));
            break;
          }
        }
        FString ValuesText, ApplyError;
        // The object is serialized again because the property loader takes text.
        if (Reader.Error.IsEmpty() && (!FJsonSerializer::Serialize(*Values, ValuesText) ||
                                       !FDataAssetLoader::ApplyPropertiesFromText(Settings, ValuesText, &ApplyError))) {
          Reader.Fail(Id, "", FString::Printf("settings do not fit: %s", *ApplyError));
        }
      }
      // Written after \"Settings\", so the node's own \"Seed\" wins over one given there.
      if (int32 Seed = 0; Node.TryGetNumberField("Seed", Seed)) Settings->Seed = Seed;
      if (const TSharedPtr<FJsonObject>* Overrides = nullptr; Reader.Error.IsEmpty() && Node.TryGetObjectField("Overrides", Overrides)) {
        for (const auto& Member : (*Overrides)->GetMembers()) {
          const FName Property(FString(Member.first));
          FString Parameter;
          if (!Class->FindPropertyByName(Property)) {
            Reader.Fail(Id, "", FString::Printf("unknown setting '%s'", *Property.ToString()));
            break;
          }
          // The parameter must already be in the graph, which holds because all parameters are
          // read before the first node. The lookups further down rely on this check and use the
          // result without testing it.
          if (!Member.second || !Member.second->TryGetString(Parameter) || !Graph->FindParameter(FName(Parameter))) {
            Reader.Fail(Id, "", FString::Printf("setting '%s' names an unknown parameter", *Property.ToString()));
            break;
          }
          // Tried on a copy: a parameter the setting cannot hold would be ignored at every run.
          auto* Trial = DuplicateObject<UPCGSettings>(Settings, GetTransientPackage());
          // The parameter's value from the document serves as the test value. Settings keeps what
          // the document gave it, as only the copy is written.
          const bool bFits = ApplyParameter(Trial, Property, Graph->FindParameter(FName(Parameter))->Value);
          Trial->MarkAsGarbage();
          if (!bFits) {
            Reader.Fail(Id, "", FString::Printf("setting '%s' cannot take parameter '%s' of type %s", *Property.ToString(),
                                                *Parameter,
                                                PCGMetadata::GetTypeName(GetMetadataType(Graph->FindParameter(FName(Parameter))->Value))));
            break;
          }
          // Only the two names are stored, so the override stays a link to the parameter and not a
          // fixed value.
          GraphNode->ParameterOverrides.emplace_back(Property, FName(Parameter));
        }
      }
      // Catches errors from the inner loops. A node gets its settings and enters the graph only
      // past this point, so every node in Nodes has settings, which the edge stage relies on.
      if (!Reader.Error.IsEmpty()) break;
      GraphNode->Settings = Settings;
    }
    // The index is taken before the push, so it is the position the node is about to get: 0 for
    // the first one.
    NodeIndex.emplace(Id, Num(Graph->Nodes));
    Graph->Nodes.push_back(GraphNode);
  }

  // Edges.
  const FJsonValueList* Edges = nullptr;
  // Edges are optional; a graph without the list simply has unconnected nodes.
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
    // Set from the first search, before Arrow can be overwritten by the second: \"->\" is two
    // bytes long and the arrow sign three in UTF-8. For \"A.Out -> B.In\" Arrow is 6, so the left
    // end is \"A.Out \" and the right end, from 8 on, \" B.In\"; SplitEnd trims both.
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
      // INDEX_NONE marks the graph's own input as the source. It must be tested before FromNode is
      // used as an index.
      Edge.FromNode = INDEX_NONE;
    } else if (auto It = NodeIndex.find(FromNode); It != NodeIndex.end()) {
      Edge.FromNode = It->second;
      const UPCGSettings* Settings = Graph->Nodes[It->second]->GetSettings();
      // The pins are asked of the settings object rather than a fixed list, so \"Settings\" must
      // have been applied before edges are read.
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
      // Stored apart from Edges, so an output does not take part in the ordering below. The source
      // is a real node here, as the graph's input was refused just above.
      Graph->Outputs.push_back({Edge.ToPin, Edge.FromNode, Edge.FromPin});
      AddUniquePin(Graph->Nodes[Edge.FromNode]->ConnectedOutputPins, Edge.FromPin);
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
    // Relies on AddUniquePin below having recorded the earlier edges: the first edge to a
    // single-connection pin finds it free and the second is refused.
    if (!Pin->bAllowMultipleConnections && Graph->Nodes[It->second]->IsInputPinConnected(Edge.ToPin)) {
      Reader.Fail(ToNode, ToPin, "the pin takes a single connection");
      break;
    }
    // The graph's input has no node whose output could be marked, but the receiving pin is marked
    // as connected all the same.
    if (Edge.FromNode != INDEX_NONE) AddUniquePin(Graph->Nodes[Edge.FromNode]->ConnectedOutputPins, Edge.FromPin);
    AddUniquePin(Graph->Nodes[It->second]->ConnectedInputPins, Edge.ToPin);
    Graph->Edges.push_back(Edge);
  }

  // Order: repeatedly take the first node in document order whose inputs are all placed (a heap
  // of ready nodes, so that the order takes time linear in nodes and edges, times a logarithm).
  if (Reader.Error.IsEmpty()) {
    const int32 NumNodes = Num(Graph->Nodes);
    // Pending counts the edges each node still waits for. Two edges between the same nodes count
    // twice here and appear twice in Successors, so the count still reaches zero. Edges from the
    // graph's input are skipped, as there is no node to wait for.
    TArray<int32> Pending(static_cast<size_t>(NumNodes), 0);
    TArray<TArray<int32>> Successors(static_cast<size_t>(NumNodes));
    for (const FPCGEdge& Edge : Graph->Edges) {
      if (Edge.FromNode == INDEX_NONE) continue;
      ++Pending[Edge.ToNode];
      Successors[Edge.FromNode].push_back(Edge.ToNode);
    }
    // With std::greater the smallest index is on top, which gives document order among ready
    // nodes. Take nodes 0, 1 and 2 with one edge from 2 to 0: 1 and 2 are ready at first, 0
    // becomes ready after 2, and the order is 1, 2, 0.
    std::priority_queue<int32, std::vector<int32>, std::greater<int32>> Ready;
    for (int32 Node = 0; Node < NumNodes; ++Node) {
      if (Pending[Node] == 0) Ready.push(Node);
    }
    TArray<bool> Placed(static_cast<size_t>(NumNodes), false);
    while (!Ready.empty()) {
      const int32 Next = Ready.top();
      Ready.pop();
      Placed[Next] = true;
      Graph->ExecutionOrder.push_back(Next);
      for (int32 To : Successors[Next]) {
        // A node is pushed only when its count drops to exactly zero, so it enters the order once.
        if (--Pending[To] == 0) Ready.push(To);
      }
    }
    // Nodes on a cycle never reach zero, nor do the nodes fed by them, so a short order is the
    // sign of a cycle. An edge from a node to itself is caught the same way.
    if (Num(Graph->ExecutionOrder) < NumNodes) {
      // Every node left waits on another one left: name the first such edge.
      for (const FPCGEdge& Edge : Graph->Edges) {
        if (Edge.FromNode != INDEX_NONE && !Placed[Edge.FromNode] && !Placed[Edge.ToNode]) {
          Reader.Fail(Graph->Nodes[Edge.ToNode]->NodeId, Edge.ToPin.ToString(), "the graph has a cycle through this pin");
          break;
        }
      }
    }
  }

  // The one place where a recorded error becomes the result, so each stage above only has to
  // record it and stop.
  if (!Reader.Error.IsEmpty()) {
    OutError = Reader.Error;
    return nullptr;
  }
  return Graph;
}

// Accepts a \"/Game/\" path, a file name ending in \".json\" or a bare name. The cache is keyed by
// the text as passed, so two spellings of one document load two graphs. A cached graph is returned
// without looking at the file again. The map has no lock, so calls must not overlap.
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
    // A bare name is looked up in the PCG folder of the project's content: \"Forest\" becomes
    // PCG/Forest.json there.
    Filename = FPaths::Combine(FPaths::ProjectContentDir(), "PCG", PathOrName + ".json");
  }
  FString Text, ReadError;
  if (Filename.IsEmpty()) {
    OutError = FString::Printf("Graph '%s': node '', pin '': the document '%s' cannot be read", *Name, *Filename);
    return nullptr;
  }
  // The size is checked first: a huge document would take long to be found not a graph.
  if (!FFileHelper::LoadFileToStringBounded(Text, Filename, MaxDocumentBytes, &ReadError)) {
    OutError = FString::Printf("Graph '%s': node '', pin '': the document cannot be read: %s", *Name, *ReadError);
    return nullptr;
  }
  UPCGGraph* Graph = LoadGraphFromText(Name, Text, OutError);
  // Only successful loads are cached, so after a failure the next call reads the file again. The
  // strong pointer stored here also takes over keeping the graph alive.
  if (Graph) LoadedGraphs().insert_or_assign(PathOrName, TStrongObjectPtr<UPCGGraph>(Graph));
  return Graph;
}
