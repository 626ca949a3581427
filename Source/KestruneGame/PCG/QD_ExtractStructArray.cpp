/*
 * Reads a struct array nested in another struct array out of arbitrary assets by reflection,
 * giving one table per asset with one row per inner element. Preparation collects the asset paths
 * of all inputs and requests them in a single load; execution reads the paths again, resolves them
 * and hands each asset to ExtractStructArrayRows. That method checks both property names and then
 * passes each property of each inner element to WritePropertyAttribute, which picks the attribute
 * type. ParentIndex and ArrayIndex record where a row came from.
 */
#include "KestruneGame/PCG/QD_ExtractStructArray.h"

#include "KestruneGame/PCG/QD_PCGMicroBiomeExtraction.h"
#include "Object/Reflection.h"
#include "PCG/PCGAttributeAccessor.h"

QD_IMPLEMENT_CLASS(UQD_ExtractStructArray, KestruneGame) {
  R.Property("AssetAttributeName", &UQD_ExtractStructArray::AssetAttributeName, CPF_Edit);
  R.Property("StructArrayPropertyName", &UQD_ExtractStructArray::StructArrayPropertyName, CPF_Edit);
  R.Property("ArrayPropertyName", &UQD_ExtractStructArray::ArrayPropertyName, CPF_Edit);
}

TArray<FPCGPinProperties> UQD_ExtractStructArray::InputPinProperties() const {
  return QD_MicroBiomeExtraction::MakeInputPins();
}

TArray<FPCGPinProperties> UQD_ExtractStructArray::OutputPinProperties() const {
  return QD_MicroBiomeExtraction::MakeOutputPins(QD_MicroBiomeExtraction::OutputDataLabel);
}

namespace QD_ExtractStructArray {
namespace {

void Error(FPCGContext* Context, const FString& Text) { PCGLog::LogError(Context, FText::FromString(Text)); }
void Warning(FPCGContext* Context, const FString& Text) { PCGLog::LogWarning(Context, FText::FromString(Text)); }

// The asset paths of one input, in row order; false (after its error) when the input cannot
// be read at all.
bool ReadAssetPaths(FPCGContext* Context, const FPCGTaggedData& Input, FName AttributeName, TArray<FSoftObjectPath>& Out) {
  const auto* Param = Cast<UPCGParamData>(Input.Data.Get());
  if (!Param || !Param->Metadata) {
    Error(Context, "Extract Struct Array requires UPCGParamData input.");
    return false;
  }
  const auto Selector = FPCGAttributePropertySelector::CreateAttributeSelector(AttributeName);
  const auto Accessor = PCGAttributeAccessorHelpers::CreateConstAccessor(Param, Selector);
  const auto Keys = PCGAttributeAccessorHelpers::CreateConstKeys(Param, Selector);
  if (!Accessor || !Keys) {
    Error(Context, FString::Printf("Could not create accessor for asset attribute '%s'.", *AttributeName.ToString()));
    return false;
  }
  const int64 Rows = Param->Metadata->GetItemCountForChild();
  for (int64 Row = 0; Row < Rows; ++Row) {
    FString Text;
    // The column may hold strings or soft object paths. Strict typing keeps the string read from
    // converting, so a path column falls through to the second read. If neither type fits, Text
    // stays empty and the row is skipped.
    if (!Accessor->Get<FString>(Text, static_cast<int32>(Row), *Keys, EPCGAttributeAccessorFlags::StrictType)) {
      FSoftObjectPath Path;
      if (Accessor->Get<FSoftObjectPath>(Path, static_cast<int32>(Row), *Keys, EPCGAttributeAccessorFlags::StrictType)) {
        Text = Path.ToString();
      }
    }
    // Empty rows are passed over in silence, while text that gives no usable path is warned about
    // below.
    if (Text.IsEmpty()) continue;
    const FSoftObjectPath Path = QD_MicroBiomeExtraction::MakeSoftPath(Text);
    if (Path.IsNull() || Path.GetLongPackageName().IsEmpty()) {
      Warning(Context, FString::Printf("Invalid asset path '%s' in attribute '%s'.", *Text, *AttributeName.ToString()));
      continue;
    }
    // Repeats are kept, so an asset named in two rows gives two outputs.
    Out.push_back(Path);
  }
  return true;
}

template <typename T>
bool Write(UPCGParamData* Output, FName Name, PCGMetadataEntryKey Key, const T& Value) {
  // Runs once per row and property, so the same name is asked for again on each further row. A
  // null result becomes false and is not dereferenced.
  FPCGMetadataAttribute* Attribute = Output->Metadata->CreateAttribute<T>(Name, T(), true, true);
  return Attribute && Attribute->template SetValue<T>(Key, Value);
}

// A structure property of a type that maps to an attribute.
bool WriteStruct(const FStructProperty* Property, const void* Value, UPCGParamData* Output, PCGMetadataEntryKey Key) {
  const FName Name = Property->GetFName();
  const UScriptStruct* Struct = Property->Struct;
  if (!Struct) return false;
  // Compares the structure type itself, so a structure that merely contains a vector does not
  // match and ends at the false below.
  if (Struct == StaticStructOf<FVector2D>()) return Write(Output, Name, Key, *static_cast<const FVector2D*>(Value));
  if (Struct == StaticStructOf<FVector>()) return Write(Output, Name, Key, *static_cast<const FVector*>(Value));
  if (Struct == StaticStructOf<FQuat>()) {
    // Write would use T() as the attribute's default; quaternions and transforms name Identity
    // instead.
    FPCGMetadataAttribute* Attribute = Output->Metadata->CreateAttribute<FQuat>(Name, FQuat::Identity, true, true);
    return Attribute && Attribute->SetValue<FQuat>(Key, *static_cast<const FQuat*>(Value));
  }
  if (Struct == StaticStructOf<FRotator>()) return Write(Output, Name, Key, *static_cast<const FRotator*>(Value));
  if (Struct == StaticStructOf<FTransform>()) {
    FPCGMetadataAttribute* Attribute = Output->Metadata->CreateAttribute<FTransform>(Name, FTransform::Identity, true, true);
    return Attribute && Attribute->SetValue<FTransform>(Key, *static_cast<const FTransform*>(Value));
  }
  return false;
}

}  // namespace

bool WritePropertyAttribute(const FProperty* Property, const void* StructValue, UPCGParamData* Output,
                            PCGMetadataEntryKey EntryKey) {
  if (!Property || !StructValue || !Output || !Output->Metadata) return false;
  // StructValue is the start of the whole element; this adds the property's offset to reach the
  // value that the casts below read.
  const void* Value = Property->ContainerPtrToValuePtr<void>(StructValue);
  const FName Name = Property->GetFName();
  // Read through the property and not by a plain cast, because a reflected bool may be a single
  // bit of a bitfield.
  if (const auto* Bool = CastField<FBoolProperty>(Property)) return Write(Output, Name, EntryKey, Bool->GetPropertyValue(Value));
  if (const auto* Enum = CastField<FEnumProperty>(Property)) {
    const FNumericProperty* Underlying = Enum->GetUnderlyingProperty();
    if (!Underlying) return false;
    // Enums of any underlying width end up as int32, so an enumerator with the value 3 is written
    // as 3.
    return Write(Output, Name, EntryKey, static_cast<int32>(Underlying->GetSignedIntPropertyValue(Value)));
  }
  // The attribute is signed, so values above 2147483647 read back as negative: 4294967295 gives
  // -1.
  if (CastField<FUInt32Property>(Property)) return Write(Output, Name, EntryKey, static_cast<int32>(*static_cast<const uint32*>(Value)));
  if (CastField<FInt64Property>(Property)) return Write(Output, Name, EntryKey, *static_cast<const int64*>(Value));
  if (CastField<FFloatProperty>(Property)) return Write(Output, Name, EntryKey, *static_cast<const float*>(Value));
  if (CastField<FDoubleProperty>(Property)) return Write(Output, Name, EntryKey, *static_cast<const double*>(Value));
  if (CastField<FStrProperty>(Property)) return Write(Output, Name, EntryKey, *static_cast<const FString*>(Value));
  if (CastField<FNameProperty>(Property)) return Write(Output, Name, EntryKey, *static_cast<const FName*>(Value));
  // Must come before the general object test: soft object properties derive from
  // FObjectPropertyBase too, and that branch works from the object pointer, whereas this one takes
  // the stored path without needing the asset loaded.
  if (const auto* Soft = CastField<FSoftObjectProperty>(Property)) {
    return Write(Output, Name, EntryKey, FSoftObjectPath(Soft->GetSoftPath(Value)));
  }
  if (const auto* Object = CastField<FObjectPropertyBase>(Property)) {
    return Write(Output, Name, EntryKey, QD_MicroBiomeExtraction::PathOf(Object->GetObjectPropertyValue(Value)));
  }
  if (const auto* Struct = CastField<FStructProperty>(Property)) return WriteStruct(Struct, Value, Output, EntryKey);
  // Arrays, maps, sets, text, interfaces, delegates, other structures and the integer types
  // not listed (int32 among them) give no attribute.
  return false;
}

bool ExtractStructArrayRows(const UObject* Asset, FName OuterName, FName InnerName, UPCGParamData* Output,
                            FPCGContext* Context) {
  if (!Asset || !Output || !Output->Metadata) return false;
  // Both names are resolved on the types before any element is read. A wrong name is therefore
  // reported even when the arrays are empty, and a failed check leaves Output without attributes
  // or rows.
  const FProperty* Outer = Asset->GetClass()->FindPropertyByName(OuterName);
  if (!Outer) {
    Error(Context, FString::Printf("Could not find array property '%s' on object '%s'.", *OuterName.ToString(), *Asset->GetName()));
    return false;
  }
  const auto* OuterArray = CastField<FArrayProperty>(Outer);
  // A property that is no array gives null here as well, so one test below covers both a non-array
  // and an array of something other than structs.
  const auto* OuterElement = OuterArray ? CastField<FStructProperty>(OuterArray->Inner) : nullptr;
  if (!OuterElement || !OuterElement->Struct) {
    Error(Context, FString::Printf("Property '%s' on '%s' is not an array of structs.", *OuterName.ToString(), *Asset->GetName()));
    return false;
  }
  const FProperty* Inner = OuterElement->Struct->FindPropertyByName(InnerName);
  if (!Inner) {
    Error(Context, FString::Printf("Could not find array property '%s' on struct '%s'.", *InnerName.ToString(),
                                   *OuterElement->Struct->GetName()));
    return false;
  }
  const auto* InnerArray = CastField<FArrayProperty>(Inner);
  const auto* InnerElement = InnerArray ? CastField<FStructProperty>(InnerArray->Inner) : nullptr;
  if (!InnerElement || !InnerElement->Struct) {
    Error(Context, FString::Printf("Array '%s' is not an array of structs.", *InnerName.ToString()));
    return false;
  }
  // Created ahead of the loops, so these two columns are present even when no inner element
  // exists.
  FPCGMetadataAttribute* ParentIndex = Output->Metadata->CreateAttribute<int32>("ParentIndex", -1, true, true);
  FPCGMetadataAttribute* ArrayIndex = Output->Metadata->CreateAttribute<int32>("ArrayIndex", -1, true, true);
  const TArray<FProperty*> Properties = InnerElement->Struct->GetAllProperties();
  FScriptArrayHelper OuterHelper(OuterArray, Outer->ContainerPtrToValuePtr<void>(Asset));
  for (int32 I = 0; I < OuterHelper.Num(); ++I) {
    const uint8* OuterValue = OuterHelper.GetRawPtr(I);
    // The inner array lies at an offset within the outer element, so its address is taken from
    // OuterValue and not from the asset.
    FScriptArrayHelper InnerHelper(InnerArray, Inner->ContainerPtrToValuePtr<void>(OuterValue));
    for (int32 J = 0; J < InnerHelper.Num(); ++J) {
      // One entry per inner element: outer elements holding 2, 0 and 1 inner ones give the
      // ParentIndex and ArrayIndex pairs 0 and 0, 0 and 1, 2 and 0.
      const PCGMetadataEntryKey Key = Output->Metadata->AddEntry();
      ParentIndex->SetValue<int32>(Key, I);
      ArrayIndex->SetValue<int32>(Key, J);
      const uint8* InnerValue = InnerHelper.GetRawPtr(J);
      // The result is not checked: a property whose type maps to no attribute just leaves its
      // column out, and the rest of the row is still written.
      for (const FProperty* Property : Properties) WritePropertyAttribute(Property, InnerValue, Output, Key);
    }
  }
  return true;
}

}  // namespace QD_ExtractStructArray

namespace {
using namespace QD_ExtractStructArray;

class FQD_ExtractStructArrayElement : public IPCGElement {
 public:
  std::unique_ptr<FPCGContext> CreateContext() const override { return std::make_unique<FQD_ExtractStructArrayContext>(); }
  // Keeps both phases on the game thread, where the assets are loaded, resolved and read by
  // reflection.
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool PrepareDataInternal(FPCGContext* Context) const override {
    // Later calls only poll the load; without the flag each would gather the paths and request
    // them again.
    if (Context->bLoadRequested) return Context->IsLoadComplete();
    const auto* Settings = Context->GetInputSettings<UQD_ExtractStructArray>();
    if (Settings->AssetAttributeName.IsNone()) {
      Error(Context, "Asset Attribute Name has not been specified.");
      // True ends the phase instead of retrying it. Execution makes the same check and finishes
      // without output.
      return true;
    }
    TArray<FSoftObjectPath> Paths;
    for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(QD_MicroBiomeExtraction::InputDataLabel)) {
      // The result can be ignored, as an unreadable input adds no path and execution skips it.
      if (Input.Data) ReadAssetPaths(Context, Input, Settings->AssetAttributeName, Paths);
    }
    Context->bLoadRequested = true;
    Context->RequestResourceLoad(Paths);
    return Context->IsLoadComplete();
  }

  bool ExecuteInternal(FPCGContext* Context) const override {
    const auto* Settings = Context->GetInputSettings<UQD_ExtractStructArray>();
    if (Settings->AssetAttributeName.IsNone()) {
      Error(Context, "Asset Attribute Name has not been specified.");
      return true;
    }
    if (Settings->StructArrayPropertyName.IsNone()) {
      Error(Context, "Struct Array Property Name has not been specified.");
      return true;
    }
    if (Settings->ArrayPropertyName.IsNone()) {
      Error(Context, "Array Property Name has not been specified.");
      return true;
    }
    for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(QD_MicroBiomeExtraction::InputDataLabel)) {
      if (!Input.Data) continue;
      TArray<FSoftObjectPath> Paths;
      // Read again per input, because preparation merged all paths into one list and each output
      // needs the tags of its own input.
      if (!ReadAssetPaths(Context, Input, Settings->AssetAttributeName, Paths)) continue;
      for (const FSoftObjectPath& Path : Paths) {
        // Finds only objects already in memory, so it depends on the load finished during
        // preparation.
        const UObject* Asset = Path.ResolveObject();
        if (!Asset) {
          Warning(Context, FString::Printf("Could not load asset '%s'.", *Path.ToString()));
          continue;
        }
        auto* Output = FPCGContext::NewObject_AnyThread<UPCGParamData>(Context);
        if (!ExtractStructArrayRows(Asset, Settings->StructArrayPropertyName, Settings->ArrayPropertyName, Output, Context)) {
          // The reason has already been logged; the table is left out of the output and the
          // remaining assets go on.
          continue;
        }
        // Each asset has a record of its own, so ParentIndex starts from 0 again in each.
        FPCGTaggedData& Record = Context->OutputData.TaggedData.emplace_back();
        Record.Data = Output;
        Record.Pin = QD_MicroBiomeExtraction::OutputDataLabel;
        Record.Tags = Input.Tags;
      }
    }
    return true;
  }
};
}  // namespace

FPCGElementPtr UQD_ExtractStructArray::CreateElement() const { return std::make_shared<FQD_ExtractStructArrayElement>(); }
