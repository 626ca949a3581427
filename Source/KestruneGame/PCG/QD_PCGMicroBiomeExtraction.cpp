/*
 * Turns input rows that name assets by path into new attribute sets. Two element base classes hold
 * the control flow: one loads an asset for each row and lets the derived node write many rows, the
 * other loads the asset of row 0 and writes one value. Both go through FAttributeRowWriter, where
 * attributes have to be defined before a row's values are set. The path and filter helpers keep
 * names and types the same between defining and setting. The row copy functions at the end work
 * separately, from one attribute set to another.
 */
#include "KestruneGame/PCG/QD_PCGMicroBiomeExtraction.h"

namespace QD_MicroBiomeExtraction {

TArray<FPCGPinProperties> MakeInputPins() {
  FPCGPinProperties Pin(InputDataLabel, EPCGDataType::Param);
  Pin.SetRequiredPin();
  Pin.bAllowMultipleConnections = false;
  Pin.bAllowMultipleData = true;
  return {Pin};
}

TArray<FPCGPinProperties> MakeOutputPins(FName Label) { return {FPCGPinProperties(Label, EPCGDataType::Param)}; }

FSoftObjectPath PathOf(const UObject* Object) { return Object ? FSoftObjectPath(Object) : FSoftObjectPath(); }

FSoftObjectPath MakeSoftPath(const FString& Text) {
  const FString Trimmed = Text.TrimStartAndEnd();
  // " /Game/A " is trimmed and accepted, while "Game/A" and a lone "/" give the empty path.
  return Trimmed.StartsWith("/") && Trimmed.Len() > 1 ? FSoftObjectPath(Trimmed) : FSoftObjectPath();
}

FSoftObjectPath NoPathSupplied() { return MakeSoftPath("NoPathSupplied"); }

bool LoadRowObjects(const UPCGData* Input, FName AttributeName, const UClass* Class, TArray<UObject*>& OutObjects) {
  const auto Selector = FPCGAttributePropertySelector::CreateAttributeSelector(AttributeName);
  const auto Accessor = PCGAttributeAccessorHelpers::CreateConstAccessor(Input, Selector);
  const auto Keys = PCGAttributeAccessorHelpers::CreateConstKeys(Input, Selector);
  // A false return leaves OutObjects as it was. True only means the attribute could be accessed,
  // even if no object was loaded.
  if (!Accessor || !Keys) return false;
  const int64 Rows = Input->ConstMetadata()->GetItemCountForChild();
  for (int64 Row = 0; Row < Rows; ++Row) {
    FString Text;
    // The strict flag skips a row whose value is not a string instead of converting it.
    if (!Accessor->Get<FString>(Text, static_cast<int32>(Row), *Keys, EPCGAttributeAccessorFlags::StrictType)) continue;
    UObject* Loaded = MakeSoftPath(Text).TryLoad();
    // Rows that fail to load or name another class are dropped, so a position in OutObjects need
    // not match the row number.
    if (Loaded && Loaded->IsA(Class)) OutObjects.push_back(Loaded);
  }
  return true;
}

void DefinePaths(FAttributeRowWriter& Writer) {
  Writer.Define<FSoftObjectPath>("Resources", NoPathSupplied());
  Writer.Define<FSoftObjectPath>("Assemblies", NoPathSupplied());
  Writer.Define<FSoftObjectPath>("Meshes", NoPathSupplied());
}

// Call after DefinePaths and AddRow: the writer silently ignores a name that was not defined. A
// null object writes the empty path over the default.
void SetPaths(FAttributeRowWriter& Writer, const UObject* Resources, const UObject* Assemblies, const UObject* Meshes) {
  Writer.Set<FSoftObjectPath>("Resources", PathOf(Resources));
  Writer.Set<FSoftObjectPath>("Assemblies", PathOf(Assemblies));
  Writer.Set<FSoftObjectPath>("Meshes", PathOf(Meshes));
}

// The types here must stay the same as those in SetOrientationAndFilters, which sets these
// attributes by name. A default is what a row shows when its value is not set.
void DefineOrientationAndFilters(FAttributeRowWriter& Writer, const FRotator& RotationMinDefault,
                                 const FRotator& RotationMaxDefault, float SpatialNoiseScaleDefault) {
  Writer.Define<bool>("AlignToTerrain", false);
  Writer.Define<FRotator>("RandomRotationMin", RotationMinDefault);
  Writer.Define<FRotator>("RandomRotationMax", RotationMaxDefault);
  Writer.Define<float>("SlopeFilterMin", 0.f);
  Writer.Define<float>("SlopeFilterMax", 1.f);
  Writer.Define<float>("HeightOffsetMin", 0.f);
  Writer.Define<float>("HeightOffsetMax", 0.f);
  Writer.Define<float>("KnockoutMin", 0.f);
  Writer.Define<float>("KnockoutMax", 1.f);
  Writer.Define<float>("SpatialNoiseMin", 0.f);
  Writer.Define<float>("SpatialNoiseMax", 1.f);
  Writer.Define<float>("SpatialNoiseScale", SpatialNoiseScaleDefault);
}

bool FQD_MicroBiomeRowSetElement::ExecuteInternal(FPCGContext* Context) const {
  for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(InputDataLabel)) {
    if (!Input.Data) continue;
    auto* Output = FPCGContext::NewObject_AnyThread<UPCGParamData>(Context);
    // The record's place is kept as an index because WriteRows gets the context and may append
    // records, which can move the array's elements and leave a reference dangling.
    const size_t RecordIndex = Context->OutputData.TaggedData.size();
    Context->OutputData.TaggedData.emplace_back();
    TArray<UObject*> Assets;
    // The result is not checked: an attribute that cannot be accessed leaves Assets empty, and
    // WriteRows still runs and decides what that means.
    LoadRowObjects(Input.Data.Get(), GetRowAttributeName(), GetAssetClass(), Assets);
    FAttributeRowWriter Writer(Output->Metadata.Get());
    DefineAttributes(Writer);
    // No row is added here, so WriteRows has to call AddRow before it sets values.
    if (!WriteRows(Context, Writer, Assets)) {
      // The failed input leaves no record behind: downstream nodes see nothing for it.
      Context->OutputData.TaggedData.erase(Context->OutputData.TaggedData.begin() + static_cast<std::ptrdiff_t>(RecordIndex));
      // Ends the whole node, not just this input. Records finished for earlier inputs stay in the
      // output.
      return true;
    }
    FPCGTaggedData& Record = Context->OutputData.TaggedData[RecordIndex];
    // The reserved record gets its data only once the rows are written.
    Record.Data = Output;
    Record.Pin = OutputDataLabel;
  }
  return true;
}

// Unlike the row-set element, this one appends its record only after the value is written, so an
// early return has nothing to undo. Results of earlier inputs are kept.
bool FQD_MicroBiomeSingleValueElement::ExecuteInternal(FPCGContext* Context) const {
  const FString AttributeText = GetAttributeNameSetting(Context);
  const FName AttributeName(AttributeText);
  for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(InputDataLabel)) {
    if (!Input.Data) continue;
    auto* Output = FPCGContext::NewObject_AnyThread<UPCGParamData>(Context);
    const auto Selector = FPCGAttributePropertySelector::CreateAttributeSelector(AttributeName);
    const auto Accessor = PCGAttributeAccessorHelpers::CreateConstAccessor(Input.Data.Get(), Selector);
    const auto Keys = PCGAttributeAccessorHelpers::CreateConstKeys(Input.Data.Get(), Selector);
    if (!Accessor || !Keys) {
      PCGLog::LogError(Context, FText::FromString(AttributeText));
      return true;
    }
    FString PathText;
    // The read's result is not checked. A text that leads to no data collection, through a failed
    // load or another class, is caught by the test on Data below and logged.
    Accessor->Get<FString>(PathText, 0, *Keys, EPCGAttributeAccessorFlags::StrictType);
    UObject* Loaded = MakeSoftPath(PathText).TryLoad();
    const auto* Data = Cast<UPCGMicroBiomeDataCollection>(Loaded);
    if (!Data) {
      PCGLog::LogError(Context, FText::FromString(PathText));
      return true;
    }
    FAttributeRowWriter Writer(Output->Metadata.Get());
    // WriteValue must define its attribute and add the row itself, since the writer starts without
    // a valid entry.
    WriteValue(Writer, *Data);
    Context->OutputData.TaggedData.push_back({Output, {}, GetOutputLabel()});
  }
  return true;
}

}  // namespace QD_MicroBiomeExtraction

namespace {
// Gives a set with the source's attribute definitions but no rows, or a plain new set when there
// is no source metadata.
UPCGParamData* MakeEmptyCopy(FPCGContext* Context, const UPCGParamData* Source) {
  auto* Copy = FPCGContext::NewObject_AnyThread<UPCGParamData>(Context);
  if (Copy && Source && Source->Metadata) Copy->Metadata->InitializeAsCopy(Source->Metadata.Get(), false);
  return Copy;
}

// Matches attributes by name, so Target needs its definitions first, as MakeEmptyCopy provides. An
// attribute missing there is skipped.
void CopyRow(const UPCGParamData* Source, PCGMetadataEntryKey SourceKey, UPCGParamData* Target) {
  const PCGMetadataEntryKey NewKey = Target->Metadata->AddEntry();
  TArray<FName> Names;
  TArray<EPCGMetadataTypes> Types;
  Source->Metadata->GetAttributes(Names, Types);
  for (FName Name : Names) {
    const FPCGMetadataAttribute* From = Source->Metadata->GetConstAttribute(Name);
    FPCGMetadataAttribute* To = Target->Metadata->GetMutableAttribute(Name);
    if (From && To) To->CopyEntryValue(*From, SourceKey, NewKey);
  }
}
}  // namespace

UPCGParamData* CopyAttributeSetRow(FPCGContext* Context, const UPCGParamData* Source, PCGMetadataEntryKey EntryKey) {
  UPCGParamData* Copy = MakeEmptyCopy(Context, Source);
  if (Copy && Source && Source->Metadata) CopyRow(Source, EntryKey, Copy);
  return Copy;
}

UPCGParamData* CopyAttributeSetRows(FPCGContext* Context, const UPCGParamData* Source, const TArray<int64>& EntryKeys) {
  UPCGParamData* Copy = MakeEmptyCopy(Context, Source);
  if (!Copy || !Source || !Source->Metadata) return Copy;
  // A key listed twice gives two rows: {4, 4, 7} makes three, in that order.
  for (int64 Key : EntryKeys) CopyRow(Source, Key, Copy);
  return Copy;
}
