#pragma once
// What the game's point nodes share: their pins, the pass-through record each spatial input
// starts as, and the output made from it.

#include "PCG/PCGAttributeAccessor.h"
#include "PCG/PCGData.h"
#include "PCG/PCGSettings.h"

namespace QD_PCGPointNodes {

// A required input on one connection that takes several data items.
FPCGPinProperties RequiredPin(FName Label, EPCGDataType Type, bool bMultipleConnections = false);
FPCGPinProperties OutputPin(FName Label, EPCGDataType Type);

// The "Unable to get point data from input" error in the node's text namespace.
void LogNoPointData(FPCGContext* Context, const FString& Namespace);

// One spatial input on its way through a node: a copy of its record (tags kept, relabelled) is
// appended at once, so a failed input passes through unchanged; Finish replaces its data.
struct FPassThrough {
  const UPCGPointData* Points = nullptr;  // none when the input gave no point data (logged)
  int32 OutputIndex = INDEX_NONE;
};
// Every spatial input of the context, in order; a record without data logs "Invalid input data"
// in the node's text namespace and is left out.
TArray<FPCGTaggedData> SpatialInputs(const FPCGContext* Context, const FString& Namespace);
FPassThrough Begin(FPCGContext* Context, const FPCGTaggedData& Input, FName OutputLabel, const FString& Namespace);
// New point data whose metadata reads through to the source's.
UPCGPointData* MakeOutputFrom(FPCGContext* Context, const UPCGPointData* Source);
void Finish(FPCGContext* Context, const FPassThrough& Pass, UPCGPointData* Output);

// A row's asset path, written as a string or as a soft object path (the extraction nodes write
// paths as soft object paths, content often as strings).
bool ReadPathText(const FPCGAttributeAccessor& Accessor, int32 Row, const FPCGAttributeAccessorKeys& Keys, FString& Out);

// New point data without attributes whose point k has entry k.
UPCGPointData* MakeFreshOutput(FPCGContext* Context, TArray<FPCGPoint> Points);

}  // namespace QD_PCGPointNodes
