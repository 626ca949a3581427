#pragma once
// What the micro-biome extraction nodes share: their pins, loading the asset each input row
// names, writing rows of attributes, and the row copy helpers of the micro-biome row nodes.

#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "PCG/PCGAttributeAccessor.h"
#include "PCG/PCGSettings.h"

namespace QD_MicroBiomeExtraction {

inline const FName InputDataLabel("InputData");
inline const FName OutputDataLabel("OutputData");

// One required attribute-set input on a single connection (several data items).
TArray<FPCGPinProperties> MakeInputPins();
TArray<FPCGPinProperties> MakeOutputPins(FName Label);

// The path of an object; the empty path for none.
FSoftObjectPath PathOf(const UObject* Object);
// A soft path from a text: the empty path unless the text is an asset path ("/Game/...").
FSoftObjectPath MakeSoftPath(const FString& Text);
// The default of every path attribute: "NoPathSupplied" made into a path (the empty path).
FSoftObjectPath NoPathSupplied();

// Reads a string attribute strictly from every row of the data, loads each row's path and
// keeps the objects of the class in row order (duplicates kept). False when the attribute
// cannot be accessed.
bool LoadRowObjects(const UPCGData* Input, FName AttributeName, const UClass* Class, TArray<UObject*>& OutObjects);

// Writes rows of attributes: attributes are declared once (in creation order, overriding the
// parent's), then each row is a new entry whose values are set by name.
class FAttributeRowWriter {
 public:
  explicit FAttributeRowWriter(UPCGMetadata* InMetadata) : Metadata(InMetadata) {}
  template <typename T>
  void Define(FName Name, const T& Default, bool bAllowInterpolation = false) {
    Attributes.emplace_back(Name, Metadata->CreateAttribute<T>(Name, Default, bAllowInterpolation, true));
  }
  void AddRow() { Key = Metadata->AddEntry(); }
  template <typename T>
  void Set(FName Name, const T& Value) {
    for (auto& [AttributeName, Attribute] : Attributes) {
      if (AttributeName == Name && Attribute) Attribute->template SetValue<T>(Key, Value);
    }
  }

 private:
  UPCGMetadata* Metadata;
  PCGMetadataEntryKey Key = PCGInvalidEntryKey;
  TArray<std::pair<FName, FPCGMetadataAttribute*>> Attributes;
};

// The three path attributes "Resources", "Assemblies", "Meshes" of an asset type.
void DefinePaths(FAttributeRowWriter& Writer);
void SetPaths(FAttributeRowWriter& Writer, const UObject* Resources, const UObject* Assemblies, const UObject* Meshes);
// "AlignToTerrain" to "SpatialNoiseScale", the run every entry kind writes in this order.
void DefineOrientationAndFilters(FAttributeRowWriter& Writer, const FRotator& RotationMinDefault,
                                 const FRotator& RotationMaxDefault, float SpatialNoiseScaleDefault);
template <typename TFiltering>
void SetOrientationAndFilters(FAttributeRowWriter& Writer, const FRotation& Rotation, const TFiltering& Filtering,
                              float HeightOffsetMin, float HeightOffsetMax) {
  Writer.Set<bool>("AlignToTerrain", Rotation.bAlignToTerrain);
  Writer.Set<FRotator>("RandomRotationMin", Rotation.RandomRotationMin);
  Writer.Set<FRotator>("RandomRotationMax", Rotation.RandomRotationMax);
  Writer.Set<float>("SlopeFilterMin", Filtering.SlopeFilterMin);
  Writer.Set<float>("SlopeFilterMax", Filtering.SlopeFilterMax);
  Writer.Set<float>("HeightOffsetMin", HeightOffsetMin);
  Writer.Set<float>("HeightOffsetMax", HeightOffsetMax);
  Writer.Set<float>("KnockoutMin", Filtering.KnockoutMin);
  Writer.Set<float>("KnockoutMax", Filtering.KnockoutMax);
  Writer.Set<float>("SpatialNoiseMin", Filtering.SpatialNoiseMin);
  Writer.Set<float>("SpatialNoiseMax", Filtering.SpatialNoiseMax);
  Writer.Set<float>("SpatialNoiseScale", Filtering.SpatialNoiseScale);
}

// The element of the nodes that write one value from the data collection named by row 0 of an
// input attribute, for each input: a new set with one row on the output label. An attribute
// that cannot be read (its name is the error) or a row that names no data collection (its
// text is the error) stops the node; the failed input leaves no record.
class FQD_MicroBiomeSingleValueElement : public IPCGElement {
 public:
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override;
  virtual FString GetAttributeNameSetting(const FPCGContext* Context) const = 0;
  virtual FName GetOutputLabel() const = 0;
  virtual void WriteValue(FAttributeRowWriter& Writer, const UPCGMicroBiomeDataCollection& Data) const = 0;
};

// The element of the nodes that write one row per array element of the assets their input rows
// name: for each input, a new attribute set on "OutputData" with the node's attributes, and the
// rows of the loaded assets in row order.
class FQD_MicroBiomeRowSetElement : public IPCGElement {
 public:
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override;
  virtual FName GetRowAttributeName() const { return "MicroBiomeData"; }
  virtual const UClass* GetAssetClass() const = 0;
  virtual void DefineAttributes(FAttributeRowWriter& Writer) const = 0;
  // False stops the node: this input's record is dropped, later inputs give nothing.
  virtual bool WriteRows(FPCGContext* Context, FAttributeRowWriter& Writer, const TArray<UObject*>& Assets) const = 0;
};

}  // namespace QD_MicroBiomeExtraction

// Row copies for the micro-biome row nodes: a new attribute set with the source's attribute
// definitions (every domain, no rows) and the given rows copied into new entries, in order.
UPCGParamData* CopyAttributeSetRow(FPCGContext* Context, const UPCGParamData* Source, PCGMetadataEntryKey EntryKey);
UPCGParamData* CopyAttributeSetRows(FPCGContext* Context, const UPCGParamData* Source, const TArray<int64>& EntryKeys);
