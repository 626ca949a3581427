/*
 * Gives the point-editing nodes one pin list and one loop, which passes each input's duplicated
 * points to the node's callback.
 */
#include "QD_PCGPointEditNodes.h"

TArray<FPCGPinProperties> QD_PCGPointEditNodes::Pins() { return {FPCGPinProperties(PCGPinConstants::DefaultOutputLabel, EPCGDataType::Point)}; }

void QD_PCGPointEditNodes::EditPoints(FPCGContext* Context, const std::function<void(TArray<FPCGPoint>&)>& Edit) {
  const TArray<FPCGTaggedData> Inputs = Context->InputData.TaggedData;
  for (const FPCGTaggedData& Input : Inputs) {
    const auto* Spatial = Cast<UPCGSpatialData>(Input.Data.Get());
    if (!Spatial) continue;
    // Record refers into the output array, so Edit must not add outputs to this context before
    // Record.Data is set.
    FPCGTaggedData& Record = Context->OutputData.TaggedData.emplace_back(Input);
    const UPCGPointData* Points = Spatial->ToPointData(Context);
    if (!Points) continue;
    auto* Copy = Cast<UPCGPointData>(Points->DuplicateData(Context, true));
    if (!Copy) continue;
    Edit(Copy->GetMutablePoints());
    Record.Data = Copy;
  }
}
