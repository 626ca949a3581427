/*
 * Shared machinery for nodes that take one attribute row and fan it out over many pins.
 * ExecuteInternal picks the first set on the row pin, sends one single-attribute set per listed
 * name, adds the common derived values, and finally calls the two hooks that subclasses override.
 * The settings class supplies the pin name and attribute list through virtual calls, and the same
 * list builds the output pins, so pins and data stay in step. The free functions are the reading
 * and writing helpers that the hooks use as well.
 */
#include "KestruneGame/PCG/QD_GetMicrobiomeRowBase.h"

#include <algorithm>

#include "KestruneGame/PCG/QD_PCGMicroBiomeExtraction.h"
#include "KestruneGame/PCG/QD_PCGPointNodes.h"
#include "Object/Reflection.h"
#include "PCG/PCGGraph.h"

QD_IMPLEMENT_CLASS(UQD_GetMicrobiomeRowBase, KestruneGame) { R.ClassFlags(CLASS_Abstract); }

namespace {
using namespace QD_GetMicrobiomeRow;
const FString Namespace = "PCGGetMicrobiomeRow";

// Reads entry 0 only. The stored type must be exactly T, with no conversion, because std::get
// throws on another alternative. On failure it logs an error and leaves Out untouched, so callers
// must test the result before using Out.
template <typename T>
bool ReadRow(FPCGContext* Context, const UPCGParamData* Set, FName Name, T& Out) {
  const FPCGMetadataAttribute* Attribute = Set && Set->Metadata ? Set->Metadata->GetConstAttribute(Name) : nullptr;
  if (Attribute && Attribute->GetTypeId() == TPCGMetadataType<T>::Id) {
    Out = std::get<T>(Attribute->GetValueFromItemKey(0));
    return true;
  }
  PCGLog::LogError(Context, FText::Format(NSLOCTEXT(Namespace, "MissingValue", "Input has no attribute '{0}' of the expected type"),
                                          {FText::FromString(Name.ToString())}));
  return false;
}

}  // namespace

TArray<FName> QD_GetMicrobiomeRow::Names(std::initializer_list<const char*> List) {
  TArray<FName> Out;
  for (const char* Name : List) Out.emplace_back(Name);
  return Out;
}


FPCGPinProperties QD_GetMicrobiomeRow::ParamOut(const char* Label) { return QD_PCGPointNodes::OutputPin(Label, EPCGDataType::Param); }
FPCGPinProperties QD_GetMicrobiomeRow::ParamIn(const char* Label) { return FPCGPinProperties(Label, EPCGDataType::Param, true, true); }

// One guard for three cases: data that is not an attribute set, a set without metadata, and a set
// without rows. It logs nothing, which leaves the caller to decide whether null is an error.
const UPCGParamData* QD_GetMicrobiomeRow::SetWithRows(const FPCGTaggedData& Record) {
  const auto* Set = Cast<UPCGParamData>(Record.Data.Get());
  return Set && Set->Metadata && Set->Metadata->GetItemCountForChild() > 0 ? Set : nullptr;
}

// A value that is not an int32 reads as 0, which is also a valid index, so check the attribute
// with FindRowInt32Attribute first. Attribute must not be null.
int32 QD_GetMicrobiomeRow::Int32At(const FPCGMetadataAttribute* Attribute, PCGMetadataEntryKey Key) {
  const FPCGMetadataValue V = Attribute->GetValueFromItemKey(Key);
  const int32* I = std::get_if<int32>(&V);
  return I ? *I : 0;
}

// Starts from a copy of the input record so that whatever else it carries goes along, then
// replaces data and pin. Null data is ignored, which lets callers pass the result of a row copy
// straight in.
void QD_GetMicrobiomeRow::AppendCopy(FPCGContext* Context, const FPCGTaggedData& Record, UPCGData* Data, FName Pin) {
  if (!Data) return;
  FPCGTaggedData& Copy = Context->OutputData.TaggedData.emplace_back(Record);
  Copy.Data = Data;
  Copy.Pin = Pin;
}

bool QD_GetMicrobiomeRow::ReadRowInt32(FPCGContext* Context, const UPCGParamData* Set, FName Name, int32& Out) {
  return ReadRow(Context, Set, Name, Out);
}
bool QD_GetMicrobiomeRow::ReadRowFloat(FPCGContext* Context, const UPCGParamData* Set, FName Name, float& Out) {
  return ReadRow(Context, Set, Name, Out);
}
bool QD_GetMicrobiomeRow::ReadRowSoftObjectPath(FPCGContext* Context, const UPCGParamData* Set, FName Name, FSoftObjectPath& Out) {
  return ReadRow(Context, Set, Name, Out);
}

const FPCGMetadataAttribute* QD_GetMicrobiomeRow::FindRowInt32Attribute(FPCGContext* Context, const UPCGParamData* Set, FName Name) {
  const FPCGMetadataAttribute* Attribute = Set && Set->Metadata ? Set->Metadata->GetConstAttribute(Name) : nullptr;
  if (Attribute && Attribute->GetTypeId() == EPCGMetadataTypes::Integer32) return Attribute;
  PCGLog::LogError(Context, FText::Format(NSLOCTEXT(Namespace, "MissingIndex", "Input has no int32 attribute '{0}'"),
                                          {FText::FromString(Name.ToString())}));
  return nullptr;
}

// Sends a set with one attribute, named after the pin. Nothing is made for an unconnected pin; a
// context without a node counts as connected.
void QD_GetMicrobiomeRow::WriteRowOutput(FPCGContext* Context, FName Pin, const FPCGMetadataValue& Value) {
  if (Context->Node && !Context->Node->IsOutputPinConnected(Pin)) return;
  auto* Set = FPCGContext::NewObject_AnyThread<UPCGParamData>(Context);
  if (!Set) return;
  FPCGMetadataAttribute* Attribute = Set->Metadata->CreateAttribute(Pin, Value, false, false);
  // The value is already the attribute's default, but an entry is still added so that the set has
  // a row; SetWithRows would turn down a set without one.
  if (Attribute) Attribute->SetValue(Set->Metadata->AddEntry(), Value);
  Context->OutputData.TaggedData.push_back({Set, {}, Pin});
}

// Copies the whole set and then deletes every attribute except Name. If Name does not exist, the
// result is a set with no attributes and no error is logged. Set and its metadata must not be
// null.
UPCGParamData* QD_GetMicrobiomeRow::MakeSingleAttributeSet(FPCGContext* Context, const UPCGParamData* Set, FName Name) {
  auto* Copy = Cast<UPCGParamData>(Set->DuplicateData(Context, false));
  if (!Copy) return nullptr;
  Copy->Metadata->InitializeAsCopy(Set->Metadata.Get(), true);
  TArray<FName> AttributeNames;
  TArray<EPCGMetadataTypes> Types;
  Copy->Metadata->GetAttributes(AttributeNames, Types);
  // Iterates over the separate name list, so deleting attributes does not disturb the loop.
  for (const FName& Other : AttributeNames) {
    if (Other != Name) Copy->Metadata->DeleteAttribute(Other);
  }
  return Copy;
}

// Returns true on every path: a missing or invalid row is not reported as a failed run, it just
// yields no output, with an error logged only for the invalid one.
bool FQD_GetMicrobiomeRowElement::ExecuteInternal(FPCGContext* Context) const {
  const auto* Settings = Context->GetInputSettings<UQD_GetMicrobiomeRowBase>();
  if (!Settings) return true;
  const FName RowPin = Settings->GetRowPinName();
  const TArray<FPCGTaggedData> Rows = Context->InputData.GetInputsByPin(RowPin);
  if (Rows.empty()) return true;
  const FText PinText = FText::FromString(RowPin.ToString());
  if (Rows.size() > 1) {
    PCGLog::LogWarning(Context, FText::Format(NSLOCTEXT(Namespace, "MultipleRows", "More than one set on the {0} pin, only the first one is used"), {PinText}));
  }
  const UPCGParamData* Row = SetWithRows(Rows[0]);
  if (!Row) {
    PCGLog::LogError(Context, FText::Format(NSLOCTEXT(Namespace, "InvalidRow", "{0} is not an attribute set with at least one entry"), {PinText}));
    return true;
  }
  // Tested before each read below, so an attribute missing from the row logs no error when nobody
  // uses the pin that depends on it.
  auto Connected = [Context](FName Pin) { return !Context->Node || Context->Node->IsOutputPinConnected(Pin); };
  for (const FName& Name : Settings->GetAttributeNames()) {
    if (Connected(Name)) AppendCopy(Context, Rows[0], MakeSingleAttributeSet(Context, Row, Name), Name);
  }
  const std::pair<const char*, const char*> Paths[] = {{"Resources", "HasResources"}, {"Assemblies", "HasAssemblies"}, {"Meshes", "HasMeshes"}};
  for (const auto& [Source, Pin] : Paths) {
    FSoftObjectPath Path;
    // Reports whether the path is set, not whether the asset exists: a null path gives false, any
    // other gives true.
    if (Connected(Pin) && ReadRowSoftObjectPath(Context, Row, Source, Path)) WriteRowOutput(Context, Pin, FPCGMetadataValue(!Path.IsNull()));
  }
  const std::pair<const char*, const char*> Offsets[] = {{"HeightOffsetMin", "OffsetMin"}, {"HeightOffsetMax", "OffsetMax"}};
  for (const auto& [Source, Pin] : Offsets) {
    float Offset = 0.f;
    if (Connected(Pin) && ReadRowFloat(Context, Row, Source, Offset)) {
      // Turns the scalar into an offset along Z, so 25 becomes (0, 0, 25).
      WriteRowOutput(Context, Pin, FPCGMetadataValue(FVector(0.0, 0.0, static_cast<double>(Offset))));
    }
  }
  float Scale = 0.f;
  if (Connected("SpatialNoiseTransform") && ReadRowFloat(Context, Row, "SpatialNoiseScale", Scale)) {
    const double S = Scale;
    // The scale is applied equally on all three axes: 0.5 gives (0.5, 0.5, 0.5), with no
    // translation.
    WriteRowOutput(Context, "SpatialNoiseTransform", FPCGMetadataValue(FTransform(FRotator(1.0, 1.0, 1.0), FVector(0, 0, 0), FVector(S, S, S))));
  }
  // The hooks run last and may rely on Row being non-null with metadata and at least one entry.
  // Unlike the reads above, they get no connection test, so they read attributes even for unused
  // pins.
  WriteDerivedOutputs(Context, Row);
  WriteLinkedRows(Context, Row);
  return true;
}

// The default is an empty list, which leaves only the derived pins. The list is static because the
// function returns a reference.
const TArray<FName>& UQD_GetMicrobiomeRowBase::GetAttributeNames() const {
  static const TArray<FName> None;
  return None;
}

TArray<FPCGPinProperties> UQD_GetMicrobiomeRowBase::InputPinProperties() const {
  // Uses the same name that ExecuteInternal looks up, so a subclass sets both by overriding
  // GetRowPinName.
  return {QD_PCGPointNodes::RequiredPin(GetRowPinName(), EPCGDataType::Param)};
}

TArray<FPCGPinProperties> UQD_GetMicrobiomeRowBase::OutputPinProperties() const {
  TArray<FPCGPinProperties> Pins;
  for (const FName& Name : GetAttributeNames()) Pins.push_back(QD_PCGPointNodes::OutputPin(Name, EPCGDataType::Param));
  // These labels must match the ones ExecuteInternal writes to. Subclasses call this version first
  // and append their own pins.
  for (const char* Derived : {"HasResources", "HasAssemblies", "HasMeshes", "OffsetMin", "OffsetMax", "SpatialNoiseTransform"}) {
    Pins.push_back(ParamOut(Derived));
  }
  return Pins;
}

