#pragma once
// Extract Struct Array: flattens a two-level array of structures held by data assets into
// attribute rows. Its input rows name assets by path (AssetAttributeName); the node loads them
// before it runs, then for each asset finds the array of structures StructArrayPropertyName,
// and inside each element the array of structures ArrayPropertyName, and writes one row per
// inner element: "ParentIndex", "ArrayIndex" and one attribute per property of the inner
// structure whose type maps to an attribute type. It works through reflection only, so any
// reflected asset class will do.

#include "PCG/PCGSettings.h"

class FProperty;

class UQD_ExtractStructArray : public UPCGSettings {
  QD_CLASS(UQD_ExtractStructArray, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

  FName AssetAttributeName = "CaveAssetCollection";
  FName StructArrayPropertyName = "CaveAssets";
  FName ArrayPropertyName = "Wildcards";

 protected:
  FPCGElementPtr CreateElement() const override;
};

struct FQD_ExtractStructArrayContext : FPCGContext {};

namespace QD_ExtractStructArray {
// The walk of one asset into the output set; false (after its error) when the two arrays are
// not found as arrays of structures.
bool ExtractStructArrayRows(const UObject* Asset, FName OuterName, FName InnerName, UPCGParamData* Output,
                            FPCGContext* Context);
// One property of a structure value as an attribute of the entry; false when its type gives
// no attribute.
bool WritePropertyAttribute(const FProperty* Property, const void* StructValue, UPCGParamData* Output,
                            PCGMetadataEntryKey EntryKey);
}  // namespace QD_ExtractStructArray
