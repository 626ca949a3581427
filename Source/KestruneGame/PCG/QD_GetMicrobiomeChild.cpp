/*
 * Splits one child row into separate outputs: its listed attributes, a few values computed from
 * them, and the wildcards that belong to it. The inherited element validates the row and writes
 * the shared outputs, then calls WriteDerivedOutputs and WriteLinkedRows here. Wildcards are found
 * by comparing the row's StoredIndex, which QD_GetMicrobiomeEntry assigns, with the ChildIndex of
 * each wildcard row.
 */
#include "KestruneGame/PCG/QD_GetMicrobiomeChild.h"

#include <algorithm>

#include "KestruneGame/PCG/QD_PCGMicroBiomeExtraction.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_GetMicrobiomeChild, KestruneGame) {}

namespace {
using namespace QD_GetMicrobiomeRow;

// Each name serves both as an output pin label and as the attribute looked up in the row, so an
// entry here must match the attribute's spelling.
const TArray<FName>& ChildAttributes() {
  static const TArray<FName> List = Names(
      {"ChildAssetType", "Resources", "Assemblies", "Meshes", "SizeCategory", "AssetRatio", "AssetSpawnRadius", "AlignToTerrain",
       "RandomRotationMin", "RandomRotationMax", "SlopeFilterMin", "SlopeFilterMax", "HeightOffsetMin", "HeightOffsetMax", "KnockoutMin",
       "KnockoutMax", "SpatialNoiseMin", "SpatialNoiseMax", "SpatialNoiseScale", "HasBounds", "UseMeshBounds", "OnWaterSurface",
       "CustomBoundsSize", "DistanceFadeNoise", "AffectedByOtherBounds", "ParentIndex", "MaxChildAmount", "StoredIndex"});
  return List;
}

class FQD_GetMicrobiomeChildElement : public FQD_GetMicrobiomeRowElement {
 protected:
  // Each value depends on its own attribute: a missing one logs an error and drops only that
  // output. CustomBoundsSize 200 gives CustomBoundsMin -200, DistanceFadeNoise 0.25 gives
  // DistanceFadeNoiseMax 1.25, and MaxChildAmount 0 gives true.
  void WriteDerivedOutputs(FPCGContext* Context, const UPCGParamData* Row) const override {
    float Size = 0.f, Fade = 0.f;
    int32 MaxChildren = 0;
    if (ReadRowFloat(Context, Row, "CustomBoundsSize", Size)) WriteRowOutput(Context, "CustomBoundsMin", FPCGMetadataValue(-Size));
    if (ReadRowFloat(Context, Row, "DistanceFadeNoise", Fade)) {
      WriteRowOutput(Context, "DistanceFadeNoiseMax", FPCGMetadataValue(static_cast<double>(Fade) + 1.0));
    }
    if (ReadRowInt32(Context, Row, "MaxChildAmount", MaxChildren)) WriteRowOutput(Context, "MaxChildAmountIsZero", FPCGMetadataValue(MaxChildren == 0));
  }
  void WriteLinkedRows(FPCGContext* Context, const UPCGParamData* Row) const override {
    const FPCGMetadataAttribute* Own = FindRowInt32Attribute(Context, Row, "StoredIndex");
    if (!Own) return;
    const int32 Stored = Int32At(Own, 0);
    for (const FPCGTaggedData& Record : Context->InputData.GetInputsByPin("ChildWildcards")) {
      const UPCGParamData* Set = SetWithRows(Record);
      // The null test comes first so that an empty set is skipped silently, whereas a set with
      // rows but no int32 ChildIndex logs an error.
      const FPCGMetadataAttribute* ChildIndex = Set ? FindRowInt32Attribute(Context, Set, "ChildIndex") : nullptr;
      if (!ChildIndex) continue;
      for (int64 Key = 0; Key < Set->Metadata->GetItemCountForChild(); ++Key) {
        // Only ChildIndex is compared, so the input must already be narrowed to one parent entry,
        // as the ChildWildcards output of QD_GetMicrobiomeEntry is. Each match leaves as its own
        // one-row set.
        if (Int32At(ChildIndex, Key) == Stored) AppendCopy(Context, Record, CopyAttributeSetRow(Context, Set, Key), "Wildcards");
      }
    }
  }
};

}  // namespace

FName UQD_GetMicrobiomeChild::GetRowPinName() const { return "Child"; }
const TArray<FName>& UQD_GetMicrobiomeChild::GetAttributeNames() const { return ChildAttributes(); }
TArray<FPCGPinProperties> UQD_GetMicrobiomeChild::InputPinProperties() const {
  TArray<FPCGPinProperties> Pins = Super::InputPinProperties();
  Pins.push_back(ParamIn("ChildWildcards"));
  return Pins;
}
TArray<FPCGPinProperties> UQD_GetMicrobiomeChild::OutputPinProperties() const {
  TArray<FPCGPinProperties> Pins = Super::OutputPinProperties();
  // These labels must equal the pin names used by the two Write overrides above.
  for (const char* Own : {"CustomBoundsMin", "DistanceFadeNoiseMax", "MaxChildAmountIsZero", "Wildcards"}) Pins.push_back(ParamOut(Own));
  return Pins;
}
FPCGElementPtr UQD_GetMicrobiomeChild::CreateElement() const { return std::make_shared<FQD_GetMicrobiomeChildElement>(); }

