/*
 * Flattens the child entries of all asset entries into one table, each row pointing back to its
 * asset entry through ParentIndex. That number matches a row of the asset node only while both
 * nodes walk the same assets in the same order and neither skips an entry. Columns are addressed
 * by name, so DefineAttributes and WriteRows must agree on names and types.
 */
#include "KestruneGame/PCG/QD_ExtractChildEntries.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_ExtractChildEntries, KestruneGame) {}

namespace {
using namespace QD_MicroBiomeExtraction;

class FQD_ExtractChildEntriesElement : public FQD_MicroBiomeRowSetElement {
 protected:
  const UClass* GetAssetClass() const override { return UPCGMicroBiomeDataCollection::StaticClass(); }

  void DefineAttributes(FAttributeRowWriter& Writer) const override {
    Writer.Define<int32>("ChildAssetType", 0, true);
    DefinePaths(Writer);
    Writer.Define<int32>("SizeCategory", 2, true);
    Writer.Define<float>("AssetRatio", 0.5f);
    Writer.Define<float>("AssetSpawnRadius", 500.f);
    // The default range is a full turn about yaw, where the asset rows turn about roll.
    DefineOrientationAndFilters(Writer, FRotator(0.0, -180.0, 0.0), FRotator(0.0, 180.0, 0.0), 1.f);
    Writer.Define<bool>("HasBounds", false);
    Writer.Define<bool>("UseMeshBounds", true);
    Writer.Define<bool>("OnWaterSurface", false);
    Writer.Define<float>("CustomBoundsSize", 30.f);
    Writer.Define<float>("DistanceFadeNoise", 0.f);
    Writer.Define<bool>("AffectedByOtherBounds", true);
    // Real indices start at 0, so -1 can't be mistaken for a parent.
    Writer.Define<int32>("ParentIndex", -1);
    Writer.Define<int32>("MaxChildAmount", 0);
  }

  bool WriteRows(FPCGContext*, FAttributeRowWriter& Writer, const TArray<UObject*>& Assets) const override {
    // Counts asset entries across every data collection of the input, as the asset node's rows.
    int32 ParentIndex = 0;
    for (UObject* Asset : Assets) {
      for (const FPCGMicroBiomeAssetCollectionData& Entry : static_cast<UPCGMicroBiomeDataCollection*>(Asset)->MicroBiomeAssets) {
        // An asset entry without children adds no row here but is still counted below.
        for (const FPCGChildEntry& Child : Entry.ChildEntries) {
          Writer.AddRow();
          Writer.Set<int32>("ChildAssetType", static_cast<int32>(Child.AssetType.AssetType));
          SetPaths(Writer, Child.AssetType.Resources.Get(), Child.AssetType.Assemblies.Get(), Child.AssetType.Meshes.Get());
          Writer.Set<int32>("SizeCategory", static_cast<int32>(Child.AssetType.SizeCategory));
          Writer.Set<float>("AssetRatio", Child.Placement.AssetRatio);
          Writer.Set<float>("AssetSpawnRadius", Child.Placement.AssetSpawnRadius);
          SetOrientationAndFilters(Writer, Child.Rotation, Child.Filtering, Child.Placement.HeightOffsetMin,
                                   Child.Placement.HeightOffsetMax);
          Writer.Set<bool>("HasBounds", Child.HasBounds);
          Writer.Set<bool>("UseMeshBounds", Child.UseMeshBounds);
          Writer.Set<bool>("OnWaterSurface", Child.OnWaterSurface);
          Writer.Set<float>("CustomBoundsSize", Child.CustomBoundsSize);
          // This value and MaxChildAmount also come from Filtering, but are written directly, as
          // the asset node has no such columns.
          Writer.Set<float>("DistanceFadeNoise", Child.Filtering.DistanceFadeNoise);
          Writer.Set<bool>("AffectedByOtherBounds", Child.AffectedByOtherBounds);
          Writer.Set<int32>("ParentIndex", ParentIndex);
          Writer.Set<int32>("MaxChildAmount", Child.Filtering.MaxChildAmount);
        }
        // Stepped once per asset entry, outside the child loop, and not reset between assets.
        // Entries with 2, 0 and 1 children give rows with ParentIndex 0, 0 and 2.
        ++ParentIndex;
      }
    }
    return true;
  }
};
}  // namespace

FPCGElementPtr UQD_ExtractChildEntries::CreateElement() const { return std::make_shared<FQD_ExtractChildEntriesElement>(); }
