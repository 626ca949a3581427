/*
 * Places meshes on the origin points in proportion to weights, with one output for each resource
 * set that gets as far as placement. Preparation requests the assets named in the rows, and
 * execution resolves the same paths to objects. Weights become counts, and the rows take
 * consecutive runs of origins in row order. Each placed point draws one mesh of its resource from
 * a random state seeded once per execution. The final shuffle of the metadata entries breaks up
 * the runs without changing which meshes were drawn.
 */
#include "KestruneGame/PCG/QD_PCGSpawnResources.h"

#include <cmath>

#include "Core/Math/PositionSeed.h"
#include "KestruneGame/PCG/QD_PCGHelperFunctions.h"
#include "KestruneGame/PCG/QD_MicroBiomeReferences.h"
#include "KestruneGame/PCG/QD_PCGPointNodes.h"
#include "Object/Reflection.h"
#include "PCG/PCGAttributeAccessor.h"

QD_IMPLEMENT_CLASS(UQD_PCGSpawnResources, KestruneGame) {}

namespace {
const FString Namespace = "QD_PCGSpawnResources";
const FName OriginPointsLabel("OriginPoints");
const FName ResourceDataLabel("ResourceData");
const FName OutputPointsLabel("OutputPoints");

using QD_PCGWeightedGroups::FEntry;

class FQD_PCGSpawnResourcesElement : public IPCGElement {
 public:
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  // The resources the rows name are loaded first, so that a graph need not load them itself.
  bool PrepareDataInternal(FPCGContext* Context) const override {
    TArray<FSoftObjectPath> Paths;
    for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(ResourceDataLabel)) {
      TArray<FEntry> Entries;
      int32 FailedRow = 0;
      // The result is ignored here: rows read before a malformed one are still loaded, and
      // execution reads the rows again and reports the error.
      if (Input.Data) QD_PCGWeightedGroups::ReadEntries(Input.Data.Get(), "Resource", Entries, FailedRow);
      for (const FEntry& Entry : Entries) {
        // Text that does not start with a slash is not taken for an asset path and requests no
        // load.
        if (Entry.Path.StartsWith("/")) Paths.push_back(FSoftObjectPath(Entry.Path));
      }
    }
    return PCGAsyncLoad::PrepareLoad(Context, Paths);
  }
  bool ExecuteInternal(FPCGContext* Context) const override;
};

bool FQD_PCGSpawnResourcesElement::ExecuteInternal(FPCGContext* Context) const {
  // Points from all origin inputs are joined into one list, and each resource set starts again at
  // its beginning.
  TArray<FPCGPoint> Origins;
  for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(OriginPointsLabel)) {
    const auto* Spatial = Cast<UPCGSpatialData>(Input.Data.Get());
    if (const UPCGPointData* Points = Spatial ? Spatial->ToPointData(Context) : nullptr) {
      Origins.insert(Origins.end(), Points->GetPoints().begin(), Points->GetPoints().end());
    }
  }
  // The state lives outside the set loop, so the draws run on from one set to the next instead of
  // repeating.
  uint32 State = static_cast<uint32>(Context->GetSeed());
  TArray<FEntry> Entries;
  for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(ResourceDataLabel)) {
    if (!Input.Data) continue;
    const UPCGData* Rows = Input.Data->DuplicateData(Context, true);
    if (!Rows || !Rows->ConstMetadata()) continue;
    int32 FailedRow = 0;
    if (!QD_PCGWeightedGroups::ReadEntries(Rows, "Resource", Entries, FailedRow)) {
      PCGLog::LogError(Context, FText::Format(NSLOCTEXT(Namespace, "InvalidResourceRow",
                                                        "ResourceData row {0} needs a 'Resource' path and a double 'Weight'."),
                                              {FText::AsNumber(static_cast<int64>(FailedRow))}));
      // A malformed row ends the whole node, but outputs already added for earlier sets stay in
      // place.
      return true;
    }
    TArray<float> Weights;
    for (const FEntry& Entry : Entries) Weights.push_back(Entry.Weight);
    const TArray<int32> Counts = QD_PCGWeightedGroups::Counts(Weights, static_cast<int64>(Origins.size()));
    // Empty counts alone are not an error: with no entries there is nothing to weigh, and an
    // output without points is produced.
    if (Counts.empty() && !Entries.empty()) {
      PCGLog::LogWarning(Context, NSLOCTEXT(Namespace, "NoWeight", "ResourceData weights add up to zero or less; nothing is placed."));
      continue;
    }
    auto* Output = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
    if (!Output) return true;
    Context->OutputData.TaggedData.push_back({Output, {}, OutputPointsLabel});
    FPCGMetadataAttribute* Mesh = Output->Metadata->CreateAttribute<FSoftObjectPath>("Mesh", FSoftObjectPath("NoPathSupplied"), false, true);
    if (!Mesh) {
      PCGLog::LogError(Context, NSLOCTEXT(Namespace, "MeshAttributeFailed", "Unable to create the Mesh attribute."));
      return true;
    }
    // Next runs on across the groups: counts of 3 and 1 give origins 0 to 2 to the first row and
    // origin 3 to the second.
    size_t Next = 0;
    Output->Points.reserve(Origins.size());
    for (size_t Group = 0; Group < Entries.size(); ++Group) {
      const FSoftObjectPath Path(Entries[Group].Path);
      const auto* Asset = Cast<UResourceSpawnerPrimaryDataAsset>(Path.ResolveObject());
      for (int32 K = 0; K < Counts[Group] && Next < Origins.size(); ++K) {
        const FPCGPoint& Origin = Origins[Next++];
        const int32 Meshes = Asset ? Num(Asset->HarvestableMeshes) : 0;
        // The origin has already been used up at this point, so a resource that places nothing
        // does not pass its share to the next row. The warning is repeated for each such origin,
        // and no random number is drawn.
        if (Meshes == 0) {
          // An unknown resource or one without meshes places nothing at this origin.
          PCGLog::LogWarning(Context, FText::FromString(Entries[Group].Path));
          continue;
        }
        const int32 Index = QD_PCGHelpers::PartnerIndex(QD_PCGHelpers::NextFraction(State), Meshes);
        FPCGPoint& Point = Output->Points.emplace_back(Origin);
        // The copied point still carries the entry key of its source's metadata. It needs an entry
        // of this output's own before Mesh can be set for it.
        Point.MetadataEntry = Output->Metadata->AddEntry();
        Mesh->SetValue<FSoftObjectPath>(Point.MetadataEntry, Asset->HarvestableMeshes[static_cast<size_t>(Index)].ToSoftObjectPath());
      }
    }
    UQD_PCGHelperFunctions::ShufflePointMetadataEntries(Output->Points, *Context);
  }
  return true;
}
}  // namespace

// With weights 1 and 1, 3 origins give shares of 1.5 each: the first rounds to 2 and the second is
// cut to the 1 left. With 5 origins both shares of 2.5 round to 2, so one origin stays unassigned.
// A successful result has one count per weight, in the same order, and callers index it by row.
TArray<int32> QD_PCGWeightedGroups::Counts(const TArray<float>& Weights, int64 Origins) {
  float Total = 0.f;
  for (float W : Weights) Total += W;
  TArray<int32> Out;
  // The negated comparison also catches a NaN total, which a plain test for <= 0 would let
  // through.
  if (!(Total > 0.f) || !std::isfinite(Total)) return Out;
  int64 Assigned = 0;
  for (float W : Weights) {
    const float Share = FMath::RoundHalfToEven((1.f / Total) * W * static_cast<float>(Origins));
    // A negative weight lowers the total yet gets nothing itself: weights 3 and -1 with 4 origins
    // give shares of 6 and -4 + 2 = -2, which become 4 and 0.
    int64 Count = std::max<int64>(FPositionSeed::SaturatingTrunc(Share), 0);
    Count = std::min(Count, Origins - Assigned);
    Out.push_back(static_cast<int32>(Count));
    Assigned += Count;
  }
  return Out;
}

// Data without metadata counts as a success with no rows. On failure the rows before the bad one
// remain in Out, and OutFailedRow is written only then.
bool QD_PCGWeightedGroups::ReadEntries(const UPCGData* Data, FName PathAttribute, TArray<FEntry>& Out, int32& OutFailedRow) {
  const UPCGMetadata* Metadata = Data ? Data->ConstMetadata() : nullptr;
  if (!Metadata) return true;
  const auto PathSelector = FPCGAttributePropertySelector::CreateAttributeSelector(PathAttribute);
  const auto Path = PCGAttributeAccessorHelpers::CreateConstAccessor(Data, PathSelector);
  const auto Weight = PCGAttributeAccessorHelpers::CreateConstAccessor(Data, FPCGAttributePropertySelector::CreateAttributeSelector("Weight"));
  // The keys come from the path selector and serve both accessors, so a row number means the same
  // item for the path and the weight.
  const auto Keys = PCGAttributeAccessorHelpers::CreateConstKeys(Data, PathSelector);
  const int64 Rows = Metadata->GetItemCountForChild();
  for (int32 Row = 0; Row < Rows; ++Row) {
    FEntry Entry;
    double W = 0.0;
    // A missing attribute is noticed only inside the loop, so it is reported as row 0, and a set
    // without rows succeeds even when it lacks both attributes.
    if (!Path || !Keys || !QD_PCGPointNodes::ReadPathText(*Path, Row, *Keys, Entry.Path) || !Weight || !Weight->Get<double>(W, Row, *Keys)) {
      OutFailedRow = Row;
      return false;
    }
    Entry.Weight = static_cast<float>(W);
    Out.push_back(std::move(Entry));
  }
  return true;
}

TArray<FPCGPinProperties> UQD_PCGSpawnResources::InputPinProperties() const {
  return {QD_PCGPointNodes::RequiredPin(OriginPointsLabel, EPCGDataType::Point), QD_PCGPointNodes::RequiredPin(ResourceDataLabel, EPCGDataType::Param)};
}
TArray<FPCGPinProperties> UQD_PCGSpawnResources::OutputPinProperties() const {
  return {QD_PCGPointNodes::OutputPin(OutputPointsLabel, EPCGDataType::Point)};
}
FPCGElementPtr UQD_PCGSpawnResources::CreateElement() const { return std::make_shared<FQD_PCGSpawnResourcesElement>(); }
