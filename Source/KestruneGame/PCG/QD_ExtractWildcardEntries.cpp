/*
 * Flattens the wildcard lists in micro-biome collection assets into attribute rows, one per
 * wildcard. DefineAttributes declares the columns and their defaults, then WriteRows walks assets,
 * entries and children in order and passes each wildcard to WriteWildcard with the two indices
 * that tell where it came from. Those indices are the only link back to the entry and child, and
 * the row nodes later match on them, so the counting order must stay stable.
 */
#include "KestruneGame/PCG/QD_ExtractWildcardEntries.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_ExtractWildcardEntries, KestruneGame) {}

namespace {
using namespace QD_MicroBiomeExtraction;

void WriteWildcard(FAttributeRowWriter& Writer, const FPCGWildcardEntry& Wildcard, int32 ParentIndex, int32 ChildIndex) {
  Writer.AddRow();
  Writer.Set<int32>("WildcardAssetType", static_cast<int32>(Wildcard.AssetType.AssetType));
  SetPaths(Writer, Wildcard.AssetType.Resources.Get(), Wildcard.AssetType.Assemblies.Get(), Wildcard.AssetType.Meshes.Get());
  SetOrientationAndFilters(Writer, Wildcard.Rotation, Wildcard.Filtering, Wildcard.Placement.HeightOffsetMin,
                           Wildcard.Placement.HeightOffsetMax);
  Writer.Set<int32>("ParentIndex", ParentIndex);
  Writer.Set<int32>("MaxWildcardAmount", Wildcard.Placement.MaxWildcardAmount);
  Writer.Set<int32>("ChildIndex", ChildIndex);
}

class FQD_ExtractWildcardEntriesElement : public FQD_MicroBiomeRowSetElement {
 protected:
  const UClass* GetAssetClass() const override { return UPCGMicroBiomeDataCollection::StaticClass(); }

  void DefineAttributes(FAttributeRowWriter& Writer) const override {
    Writer.Define<int32>("WildcardAssetType", 0, true);
    DefinePaths(Writer);
    DefineOrientationAndFilters(Writer, FRotator(0.0, -180.0, 0.0), FRotator(0.0, 180.0, 0.0), 1.f);
    Writer.Define<int32>("ParentIndex", -1);
    Writer.Define<int32>("MaxWildcardAmount", 0);
    Writer.Define<int32>("ChildIndex", -1);
  }

  bool WriteRows(FPCGContext*, FAttributeRowWriter& Writer, const TArray<UObject*>& Assets) const override {
    // Runs on across assets and also counts entries without wildcards. If the first asset has 3
    // entries, the first entry of the second asset gets 3.
    int32 ParentIndex = 0;
    for (UObject* Asset : Assets) {
      // The static_cast checks nothing, so Assets must hold only objects of the class
      // GetAssetClass returns.
      for (const FPCGMicroBiomeAssetCollectionData& Entry : static_cast<UPCGMicroBiomeDataCollection*>(Asset)->MicroBiomeAssets) {
        for (const FPCGWildcardEntry& Wildcard : Entry.WildcardEntries) WriteWildcard(Writer, Wildcard, ParentIndex, -1);
        int32 ChildIndex = 0;
        for (const FPCGChildEntry& Child : Entry.ChildEntries) {
          for (const FPCGWildcardEntry& Wildcard : Child.WildcardEntries) WriteWildcard(Writer, Wildcard, ParentIndex, ChildIndex);
          // Counts children without wildcards too, so the number stays the child's position in
          // ChildEntries.
          ++ChildIndex;
        }
        ++ParentIndex;
      }
    }
    return true;
  }
};
}  // namespace

FPCGElementPtr UQD_ExtractWildcardEntries::CreateElement() const {
  return std::make_shared<FQD_ExtractWildcardEntriesElement>();
}
