/*
 * Writes the rows of micro-biome collections, reading a second asset for each one: an entry names
 * a data collection, which supplies the voxel metadata path, while the other columns come from the
 * entry itself. DefineAttributes and WriteRows address columns by name and must agree on names and
 * types.
 */
#include "KestruneGame/PCG/QD_ExtractBiomeEntries.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_ExtractBiomeEntries, KestruneGame) {}

namespace {
using namespace QD_MicroBiomeExtraction;

class FQD_ExtractBiomeEntriesElement : public FQD_MicroBiomeRowSetElement {
 protected:
  // The asset and child nodes keep the base class's attribute name; this node replaces it because
  // its input rows name a different kind of asset.
  FName GetRowAttributeName() const override { return "MicroBiomes"; }
  const UClass* GetAssetClass() const override { return UQD_MicroBiomeCollection::StaticClass(); }

  void DefineAttributes(FAttributeRowWriter& Writer) const override {
    Writer.Define<FSoftObjectPath>("VoxelMetadata", NoPathSupplied());
    Writer.Define<int32>("Amount", 0);
    Writer.Define<bool>("UseTargetWorldHeight", false);
    Writer.Define<float>("TargetWorldHeight", 0.5f);
    Writer.Define<bool>("UseTargetDistanceFromStart", false);
    Writer.Define<float>("TargetDistanceFromStart", 1.f);
    Writer.Define<float>("Spread", 0.f);
    Writer.Define<float>("SizeXMin", 5000.f);
    Writer.Define<float>("SizeXMax", 10000.f);
    Writer.Define<float>("SizeYMin", 5000.f);
    Writer.Define<float>("SizeYMax", 10000.f);
    Writer.Define<float>("NoiseAmplitude", 1000.f);
    Writer.Define<float>("NoiseFeatureScale", 2000.f);
  }

  bool WriteRows(FPCGContext*, FAttributeRowWriter& Writer, const TArray<UObject*>& Assets) const override {
    for (UObject* Asset : Assets) {
      for (const FMicroBiomeData& MicroBiome : static_cast<UQD_MicroBiomeCollection*>(Asset)->MicroBiomes) {
        // Waits until the data collection is in memory, since its metadata pointer is read for
        // this very row.
        const UPCGMicroBiomeDataCollection* Data = MicroBiome.MicroBiomeDataAsset.LoadSynchronous();
        if (!Data) {
          UE_LOG(LogPCG, Error, "Failed to resolve MicroBiomeDataAsset for MicroBiome %s",
                 *MicroBiome.MicroBiomeDataAsset.ToString());
          // One unresolved entry ends the whole write, not just its own row. If the third entry
          // fails, two rows have already been added and no later entry or asset is visited.
          return false;
        }
        // Added after the load has succeeded, so a failed entry never leaves a row holding nothing
        // but defaults.
        Writer.AddRow();
        Writer.Set<FSoftObjectPath>("VoxelMetadata", PathOf(Data->MicroBiomeMetaData.Get()));
        Writer.Set<int32>("Amount", MicroBiome.Amount);
        Writer.Set<bool>("UseTargetWorldHeight", MicroBiome.UseTargetWorldHeight);
        Writer.Set<float>("TargetWorldHeight", MicroBiome.TargetWorldHeight);
        Writer.Set<bool>("UseTargetDistanceFromStart", MicroBiome.UseTargetDistanceFromStart);
        Writer.Set<float>("TargetDistanceFromStart", MicroBiome.TargetDistanceFromStart);
        Writer.Set<float>("Spread", MicroBiome.Spread);
        const FMicroBiomeHeightStampValues& Stamp = MicroBiome.StampValues;
        Writer.Set<float>("SizeXMin", Stamp.SizeXMin);
        Writer.Set<float>("SizeXMax", Stamp.SizeXMax);
        Writer.Set<float>("SizeYMin", Stamp.SizeYMin);
        Writer.Set<float>("SizeYMax", Stamp.SizeYMax);
        Writer.Set<float>("NoiseAmplitude", Stamp.NoiseAmplitude);
        Writer.Set<float>("NoiseFeatureScale", Stamp.NoiseFeatureScale);
      }
    }
    return true;
  }
};
}  // namespace

FPCGElementPtr UQD_ExtractBiomeEntries::CreateElement() const { return std::make_shared<FQD_ExtractBiomeEntriesElement>(); }
