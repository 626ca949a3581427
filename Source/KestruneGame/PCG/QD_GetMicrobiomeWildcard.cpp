/*
 * Defines the wildcard kind of row node: the settings name the row's input pin and the attributes
 * to spread, and the element adds one value derived from the row through the shared helpers.
 */
#include "KestruneGame/PCG/QD_GetMicrobiomeWildcard.h"

#include <algorithm>

#include "KestruneGame/PCG/QD_PCGMicroBiomeExtraction.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_GetMicrobiomeWildcard, KestruneGame) {}

namespace {
using namespace QD_GetMicrobiomeRow;

// Built on the first call and then kept, so GetAttributeNames can return a reference that stays
// valid.
const TArray<FName>& WildcardAttributes() {
  static const TArray<FName> List =
      Names({"WildcardAssetType", "Resources", "Assemblies", "Meshes", "AlignToTerrain", "RandomRotationMin", "RandomRotationMax",
             "SlopeFilterMin", "SlopeFilterMax", "HeightOffsetMin", "HeightOffsetMax", "KnockoutMin", "KnockoutMax", "SpatialNoiseMin",
             "SpatialNoiseMax", "SpatialNoiseScale", "ParentIndex", "MaxWildcardAmount", "ChildIndex"});
  return List;
}

class FQD_GetMicrobiomeWildcardElement : public FQD_GetMicrobiomeRowElement {
 protected:
  void WriteDerivedOutputs(FPCGContext* Context, const UPCGParamData* Row) const override {
    int32 Max = 0;
    // A stored 0 puts true on the pin and a stored 3 puts false; when the row has no int32 of that
    // name the read fails and nothing is written.
    if (ReadRowInt32(Context, Row, "MaxWildcardAmount", Max)) WriteRowOutput(Context, "MaxWildcardAmountIsZero", FPCGMetadataValue(Max == 0));
  }
};
}  // namespace

FName UQD_GetMicrobiomeWildcard::GetRowPinName() const { return "Wildcard"; }
const TArray<FName>& UQD_GetMicrobiomeWildcard::GetAttributeNames() const { return WildcardAttributes(); }
TArray<FPCGPinProperties> UQD_GetMicrobiomeWildcard::OutputPinProperties() const {
  TArray<FPCGPinProperties> Pins = Super::OutputPinProperties();
  // The label must equal the pin name used in WriteDerivedOutputs, or the value would be written
  // to a pin the node does not have.
  Pins.push_back(ParamOut("MaxWildcardAmountIsZero"));
  return Pins;
}
FPCGElementPtr UQD_GetMicrobiomeWildcard::CreateElement() const { return std::make_shared<FQD_GetMicrobiomeWildcardElement>(); }
