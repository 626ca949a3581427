/*
 * Carries point inputs through a node so that a failure falls back to the original data. A node
 * collects its inputs with SpatialInputs, then calls Begin, MakeOutputFrom and Finish for each.
 * Begin appends a copy of the input record and remembers its index, and Finish uses that index to
 * put the new data in. MakeFreshOutput instead builds points with entries of their own,
 * unconnected to a source.
 */
#include "KestruneGame/PCG/QD_PCGPointNodes.h"

namespace QD_PCGPointNodes {

FPCGPinProperties RequiredPin(FName Label, EPCGDataType Type, bool bMultipleConnections) {
  FPCGPinProperties Pin(Label, Type, bMultipleConnections, true);
  Pin.SetRequiredPin();
  return Pin;
}

FPCGPinProperties OutputPin(FName Label, EPCGDataType Type) { return FPCGPinProperties(Label, Type, true, true); }

void LogNoPointData(FPCGContext* Context, const FString& Namespace) {
  PCGLog::LogError(Context, NSLOCTEXT(Namespace, "NoPointDataInInput", "Unable to get point data from input"));
}

// Data that is present but not spatial is left out without an error; only a record with no data is
// logged.
TArray<FPCGTaggedData> SpatialInputs(const FPCGContext* Context, const FString& Namespace) {
  TArray<FPCGTaggedData> Out;
  for (const FPCGTaggedData& Tagged : Context->InputData.TaggedData) {
    if (!Tagged.Data) {
      PCGLog::LogError(Context, NSLOCTEXT(Namespace, "InvalidInputData", "Invalid input data"));
    } else if (Cast<UPCGSpatialData>(Tagged.Data.Get())) {
      Out.push_back(Tagged);
    }
  }
  return Out;
}

FPassThrough Begin(FPCGContext* Context, const FPCGTaggedData& Input, FName OutputLabel, const FString& Namespace) {
  FPassThrough Pass;
  FPCGTaggedData& Record = Context->OutputData.TaggedData.emplace_back(Input);
  Record.Pin = OutputLabel;
  // An index stays valid when later inputs append records and the array reallocates; a pointer to
  // the record would not.
  Pass.OutputIndex = Num(Context->OutputData.TaggedData) - 1;
  const auto* Spatial = Cast<UPCGSpatialData>(Input.Data.Get());
  Pass.Points = Spatial ? Spatial->ToPointData(Context) : nullptr;
  // The record stays in the output after this error, still holding the input's data.
  if (!Pass.Points) LogNoPointData(Context, Namespace);
  return Pass;
}

UPCGPointData* MakeOutputFrom(FPCGContext* Context, const UPCGPointData* Source) {
  auto* Output = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
  if (Output) Output->InitializeFromData(Source);
  return Output;
}

void Finish(FPCGContext* Context, const FPassThrough& Pass, UPCGPointData* Output) {
  // A null Output or an unset index changes nothing, so the input's own data remains in the
  // record.
  if (Output && Pass.OutputIndex >= 0 && Pass.OutputIndex < Num(Context->OutputData.TaggedData)) {
    Context->OutputData.TaggedData[static_cast<size_t>(Pass.OutputIndex)].Data = Output;
  }
}

bool ReadPathText(const FPCGAttributeAccessor& Accessor, int32 Row, const FPCGAttributeAccessorKeys& Keys, FString& Out) {
  // The string read is tried first and the soft object path second. False means that neither could
  // be read.
  if (Accessor.Get<FString>(Out, Row, Keys)) return true;
  FSoftObjectPath Path;
  if (!Accessor.Get<FSoftObjectPath>(Path, Row, Keys)) return false;
  Out = Path.ToString();
  return true;
}

UPCGPointData* MakeFreshOutput(FPCGContext* Context, TArray<FPCGPoint> Points) {
  auto* Output = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
  if (!Output) return nullptr;
  const PCGMetadataEntryKey First = Points.empty() ? 0 : Output->Metadata->AddEntries(Num(Points));
  // Overwrites the entry each point came with, as that key belongs to other metadata. With First =
  // 0, three points get 0, 1 and 2. An empty array adds no entries.
  for (size_t K = 0; K < Points.size(); ++K) Points[K].MetadataEntry = First + static_cast<PCGMetadataEntryKey>(K);
  Output->Points = std::move(Points);
  return Output;
}

}  // namespace QD_PCGPointNodes
