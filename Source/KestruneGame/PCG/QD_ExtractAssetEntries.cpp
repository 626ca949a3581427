/*
 * Gives the row-set element its three parts: the asset class to read, the columns with their
 * defaults, and the code that fills the rows. Columns are addressed by name, so DefineAttributes
 * and WriteRows must agree on each name and type. Rows follow the order of the assets and, within
 * an asset, that of MicroBiomeAssets; the child node's ParentIndex relies on this order.
 */
#include "KestruneGame/PCG/QD_ExtractAssetEntries.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_ExtractAssetEntries, KestruneGame) {}

namespace {
using namespace QD_MicroBiomeExtraction;

class FQD_ExtractAssetEntriesElement : public FQD_MicroBiomeRowSetElement {
 protected:
  // WriteRows casts each asset to this class without a check, so the two must name the same class.
  const UClass* GetAssetClass() const override { return UPCGMicroBiomeDataCollection::StaticClass(); }

  void DefineAttributes(FAttributeRowWriter& Writer) const override {
    Writer.Define<bool>("Enabled", true);
    Writer.Define<bool>("HasBounds", true);
    Writer.Define<int32>("AssetType", 0, true);
    DefinePaths(Writer);
    Writer.Define<int32>("SizeCategory", 2, true);
    Writer.Define<float>("MinDistanceFromSelf", 100.f);
    Writer.Define<float>("CloseToCenterMin", 0.f);
    Writer.Define<float>("CloseToCenterMax", 1.f);
    // The asset rows' rotation defaults turn about roll.
    DefineOrientationAndFilters(Writer, FRotator(0.0, 0.0, -180.0), FRotator(0.0, 0.0, 180.0), 8.f);
    Writer.Define<bool>("UseMeshBounds", true);
    Writer.Define<bool>("OnWaterSurface", false);
    Writer.Define<FVector>("CustomBoundsMin", FVector(-1000.0, -1000.0, -1000.0));
    Writer.Define<FVector>("CustomBoundsMax", FVector(1000.0, 1000.0, 1000.0));
    Writer.Define<bool>("AffectedByOtherBounds", true);
  }

  bool WriteRows(FPCGContext*, FAttributeRowWriter& Writer, const TArray<UObject*>& Assets) const override {
    for (UObject* Asset : Assets) {
      for (const FPCGMicroBiomeAssetCollectionData& Entry : static_cast<UPCGMicroBiomeDataCollection*>(Asset)->MicroBiomeAssets) {
        // Entries that are not enabled get a row too, with the flag as a column. Skipping them
        // would shift the row numbers away from ParentIndex: with assets of 3 and 2 entries, the
        // second asset's first entry is row 3.
        Writer.AddRow();
        Writer.Set<bool>("Enabled", Entry.Enabled);
        Writer.Set<bool>("HasBounds", Entry.HasBounds);
        Writer.Set<int32>("AssetType", static_cast<int32>(Entry.AssetType.AssetType));
        SetPaths(Writer, Entry.AssetType.Resources.Get(), Entry.AssetType.Assemblies.Get(), Entry.AssetType.Meshes.Get());
        Writer.Set<int32>("SizeCategory", static_cast<int32>(Entry.AssetType.SizeCategory));
        Writer.Set<float>("MinDistanceFromSelf", Entry.Placement.MinDistanceFromSelf);
        Writer.Set<float>("CloseToCenterMin", Entry.Placement.CloseToCenterMin);
        Writer.Set<float>("CloseToCenterMax", Entry.Placement.CloseToCenterMax);
        // The height offsets belong to Placement, not to Filtering, so they are handed over
        // separately.
        SetOrientationAndFilters(Writer, Entry.Rotation, Entry.Filtering, Entry.Placement.HeightOffsetMin,
                                 Entry.Placement.HeightOffsetMax);
        Writer.Set<bool>("UseMeshBounds", Entry.UseMeshBounds);
        Writer.Set<bool>("OnWaterSurface", Entry.OnWaterSurface);
        Writer.Set<FVector>("CustomBoundsMin", Entry.CustomBoundsMin);
        Writer.Set<FVector>("CustomBoundsMax", Entry.CustomBoundsMax);
        Writer.Set<bool>("AffectedByOtherBounds", Entry.AffectedByOtherBounds);
      }
    }
    // A collection without entries adds no row and still counts as success.
    return true;
  }
};
}  // namespace

FPCGElementPtr UQD_ExtractAssetEntries::CreateElement() const { return std::make_shared<FQD_ExtractAssetEntriesElement>(); }
