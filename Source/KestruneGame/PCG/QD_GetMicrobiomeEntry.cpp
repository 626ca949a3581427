/*
 * Splits one asset entry row into its attributes and self bounds, then gathers the child and
 * wildcard rows that belong to it. Both lookups compare the entry's ParentIndex with the
 * ParentIndex column of the linked sets. Matching children leave one by one with a StoredIndex,
 * which QD_GetMicrobiomeChild later compares with a wildcard's ChildIndex. Wildcards are divided
 * by ChildIndex into the entry's own and those of its children.
 */
#include "KestruneGame/PCG/QD_GetMicrobiomeEntry.h"

#include <algorithm>

#include "KestruneGame/PCG/QD_PCGMicroBiomeExtraction.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_GetMicrobiomeEntry, KestruneGame) {}

namespace {
using namespace QD_GetMicrobiomeRow;

const TArray<FName>& EntryAttributes() {
  static const TArray<FName> List = Names(
      {"Enabled", "HasBounds", "AssetType", "Resources", "Assemblies", "Meshes", "SizeCategory", "MinDistanceFromSelf", "CloseToCenterMin",
       "CloseToCenterMax", "AlignToTerrain", "RandomRotationMin", "RandomRotationMax", "SlopeFilterMin", "SlopeFilterMax", "HeightOffsetMin",
       "HeightOffsetMax", "KnockoutMin", "KnockoutMax", "SpatialNoiseMin", "SpatialNoiseMax", "SpatialNoiseScale", "UseMeshBounds",
       "OnWaterSurface", "CustomBoundsMin", "CustomBoundsMax", "AffectedByOtherBounds", "ParentIndex"});
  return List;
}

class FQD_GetMicrobiomeEntryElement : public FQD_GetMicrobiomeRowElement {
 protected:
  // Gives a symmetric extent of 0.65 times the distance, which is raised to at least 1 so the
  // bounds never collapse. A distance of 100 gives -65 and 65, while 0 gives -0.65 and 0.65.
  // Without the attribute neither output is written.
  void WriteDerivedOutputs(FPCGContext* Context, const UPCGParamData* Row) const override {
    float Distance = 0.f;
    if (!ReadRowFloat(Context, Row, "MinDistanceFromSelf", Distance)) return;
    const double Bound = std::max(static_cast<double>(Distance), 1.0) * 0.65;
    WriteRowOutput(Context, "SelfBoundsMin", FPCGMetadataValue(-Bound));
    WriteRowOutput(Context, "SelfBoundsMax", FPCGMetadataValue(Bound));
  }
  void WriteLinkedRows(FPCGContext* Context, const UPCGParamData* Row) const override {
    const FPCGMetadataAttribute* Own = FindRowInt32Attribute(Context, Row, "ParentIndex");
    if (!Own) return;
    const int32 Parent = Int32At(Own, 0);
    for (const FPCGTaggedData& Record : Context->InputData.GetInputsByPin("Children")) {
      const auto* Set = Cast<UPCGParamData>(Record.Data.Get());
      if (!Set || !Set->Metadata) continue;
      const FPCGMetadataAttribute* Index = FindRowInt32Attribute(Context, Set, "ParentIndex");
      if (!Index) continue;
      // Numbers the matches within this set by row order, so the rows must keep the order in which
      // the children were counted for ChildIndex. With ParentIndex values 0, 0, 1, 1, 1 and Parent
      // 1, keys 2, 3 and 4 get 0, 1 and 2.
      int32 Stored = 0;
      for (int64 Key = 0; Key < Set->Metadata->GetItemCountForChild(); ++Key) {
        if (Int32At(Index, Key) != Parent) continue;
        UPCGParamData* Child = CopyAttributeSetRow(Context, Set, Key);
        if (!Child) continue;
        FPCGMetadataAttribute* StoredIndex = Child->Metadata->GetMutableAttribute("StoredIndex");
        // An int32 StoredIndex already present in the copied row is reused and overwritten; a
        // missing one, or one of another type, goes through CreateAttribute.
        if (!StoredIndex || StoredIndex->GetTypeId() != EPCGMetadataTypes::Integer32) {
          StoredIndex = Child->Metadata->CreateAttribute<int32>("StoredIndex", 0, false, true);
        }
        // Key 0 is the copy's single row, whatever key it had in the source set.
        StoredIndex->SetValue<int32>(0, Stored++);
        AppendCopy(Context, Record, Child, "ChildEntries");
      }
    }
    for (const FPCGTaggedData& Record : Context->InputData.GetInputsByPin("Wildcards")) {
      const UPCGParamData* Set = SetWithRows(Record);
      if (!Set) continue;
      const FPCGMetadataAttribute* ParentIndex = FindRowInt32Attribute(Context, Set, "ParentIndex");
      // Looked up only once ParentIndex is found, so the single test below covers both attributes
      // and a set lacking both logs one error, not two.
      const FPCGMetadataAttribute* ChildIndex = ParentIndex ? FindRowInt32Attribute(Context, Set, "ChildIndex") : nullptr;
      if (!ChildIndex) continue;
      TArray<int64> ForChildren;
      for (int64 Key = 0; Key < Set->Metadata->GetItemCountForChild(); ++Key) {
        if (Int32At(ParentIndex, Key) != Parent) continue;
        // -1 is what the wildcard extraction writes for an entry's own wildcards. Each of these
        // leaves as a separate set, while the children's rows are collected by key and leave
        // together.
        if (Int32At(ChildIndex, Key) == -1) {
          AppendCopy(Context, Record, CopyAttributeSetRow(Context, Set, Key), "EntryWildcards");
        } else {
          ForChildren.push_back(Key);
        }
      }
      // The test keeps an empty set from being sent when no child of this entry has wildcards.
      if (!ForChildren.empty()) AppendCopy(Context, Record, CopyAttributeSetRows(Context, Set, ForChildren), "ChildWildcards");
    }
  }
};

}  // namespace

FName UQD_GetMicrobiomeEntry::GetRowPinName() const { return "Entry"; }
const TArray<FName>& UQD_GetMicrobiomeEntry::GetAttributeNames() const { return EntryAttributes(); }
TArray<FPCGPinProperties> UQD_GetMicrobiomeEntry::InputPinProperties() const {
  TArray<FPCGPinProperties> Pins = Super::InputPinProperties();
  Pins.push_back(ParamIn("Children"));
  Pins.push_back(ParamIn("Wildcards"));
  return Pins;
}
TArray<FPCGPinProperties> UQD_GetMicrobiomeEntry::OutputPinProperties() const {
  TArray<FPCGPinProperties> Pins = Super::OutputPinProperties();
  // The order here sets only the pin order, but the labels must equal the names passed to
  // WriteRowOutput and AppendCopy above.
  for (const char* Own : {"SelfBoundsMin", "SelfBoundsMax", "ChildEntries", "EntryWildcards", "ChildWildcards"}) Pins.push_back(ParamOut(Own));
  return Pins;
}
FPCGElementPtr UQD_GetMicrobiomeEntry::CreateElement() const { return std::make_shared<FQD_GetMicrobiomeEntryElement>(); }

