/*
 * Shares the origin points among weighted assemblies, stamps a copy of the chosen assembly on each
 * origin and splits the result into base-mesh, assembly and wildcard points. PrepareDataInternal
 * requests the assets, and ExecuteInternal resolves them, turns weights into groups and gives each
 * group its own run of origins and output slots. The groups are then filled in parallel by
 * SpawnAssemblyPoints, which places single points through Combine. Sizes, ranges and attribute
 * columns must all be fixed before that parallel step. A last serial pass takes the first point of
 * each copy out as its base mesh.
 */
#include "KestruneGame/PCG/QD_PCGAssemblyArraySpawner.h"

#include <cmath>

#include "Core/Math/PositionSeed.h"
#include "Core/Math/RandomStream.h"
#include "Core/ParallelFor.h"
#include "KestruneGame/PCG/QD_PCGHelperFunctions.h"
#include "KestruneGame/PCG/QD_PCGPointNodes.h"
#include "KestruneGame/PCG/QD_PCGSpawnResources.h"
#include "Object/Reflection.h"
#include "PCG/PCGAttributeAccessor.h"

QD_IMPLEMENT_CLASS(UQd_PCGAssemblyArraySpawner, KestruneGame) {}

namespace {
const FString Namespace = "Qd_PCGAssemblyArraySpawner";
const FName OriginPointsLabel("OriginPoints");
const FName AssemblyDataLabel("AssemblyData");
const FName BaseMeshPointsLabel("BaseMeshPoints");
const FName ResultingAssemblyPointsLabel("ResultingAssemblyPoints");
const FName WildcardPointsLabel("WildcardPoints");

using QD_PCGWeightedGroups::FEntry;

// A number of copies of one asset and the ranges they occupy. There is one group per table entry,
// in table order, followed by one group of a single copy for each leftover origin. An asset that
// did not resolve leaves its ranges at zero, and the group is skipped throughout.
struct FGroup {
  const UPCGDataAsset* Asset = nullptr;
  int64 Count = 0;
  // Index into the shuffled origins; copy N of the group stands on FirstOrigin + N.
  int64 FirstOrigin = 0;
  int64 FirstSlot = 0, Slots = 0;
  int64 FirstWildcard = 0, Wildcards = 0;
};

// The asset's assembly points (item 0) and wildcard points (item 1); none when it lacks them.
const UPCGPointData* Item(const UPCGDataAsset* Asset, size_t Index) {
  // Both items are required whichever is asked for, so an asset with a single item yields null for
  // index 0 as well.
  if (!Asset || Asset->Data.TaggedData.size() < 2) return nullptr;
  return Cast<UPCGPointData>(Asset->Data.TaggedData[Index].Data.Get());
}

// Reads the rows' paths and weights; false (after the error) when a row lacks either.
bool ReadEntries(FPCGContext* Context, const TArray<FPCGTaggedData>& Inputs, TArray<FEntry>& Out, bool bReport = true) {
  for (const FPCGTaggedData& Input : Inputs) {
    int32 FailedRow = 0;
    if (QD_PCGWeightedGroups::ReadEntries(Input.Data.Get(), "PCGDataAsset", Out, FailedRow)) continue;
    if (bReport) {
      PCGLog::LogError(Context, FText::Format(NSLOCTEXT(Namespace, "InvalidAssemblyRow",
                                                        "AssemblyData row {0} needs a 'PCGDataAsset' path and a double 'Weight'."),
                                              {FText::AsNumber(static_cast<int64>(FailedRow))}));
    }
    // Stops at the first bad input. Out may hold earlier rows by then, so callers drop it on
    // false.
    return false;
  }
  return true;
}

// What the placement of one execution reads and writes; each group writes only its own slots.
struct FAssemblySpawnJob {
  // The pointers are borrowed from ExecuteInternal's locals and outputs, which outlive the
  // placement because ParallelFor returns only when its work is done.
  const TArray<FGroup>* Groups = nullptr;
  const TArray<FPCGPoint>* Origins = nullptr;
  TArray<FPCGPoint>* Slots = nullptr;
  TArray<FPCGPoint>* Wildcards = nullptr;
  UPCGPointData* Assembly = nullptr;
  UPCGPointData* Wildcard = nullptr;
  // The assembly output's attributes, declared before the placement, and their columns.
  const TArray<FName>* Names = nullptr;
  const TArray<FPCGMetadataAttribute*>* Columns = nullptr;
};

// Has no fields: what one run needs lives in ExecuteInternal's locals and reaches the workers
// through the job.
class FQd_PCGAssemblyArraySpawnerElement : public IPCGElement {
 public:
  std::unique_ptr<FPCGContext> CreateContext() const override { return std::make_unique<FQD_AssemblyArraySpawnerContext>(); }
  // Applies to the execution as a whole; the placement inside it still spreads over workers
  // through ParallelFor.
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool PrepareDataInternal(FPCGContext* Context) const override {
    TArray<FEntry> Entries;
    TArray<FSoftObjectPath> Paths;
    // A row error is reported once, by the execution.
    if (ReadEntries(Context, Context->InputData.GetInputsByPin(AssemblyDataLabel), Entries, false)) {
      for (const FEntry& Entry : Entries) {
        if (!Entry.Path.IsEmpty()) Paths.push_back(FSoftObjectPath(Entry.Path));
      }
    }
    // After a bad row Paths is still empty, so nothing is requested and the execution gets to
    // report the row.
    return PCGAsyncLoad::PrepareLoad(Context, Paths);
  }
  bool ExecuteInternal(FPCGContext* Context) const override;

 private:
  // One group's copies, placed on its run of origin points (one work item of the placement).
  void SpawnAssemblyPoints(int32 GroupIndex, const FAssemblySpawnJob& Job) const;
};

void FQd_PCGAssemblyArraySpawnerElement::SpawnAssemblyPoints(int32 GroupIndex, const FAssemblySpawnJob& Job) const {
  const FGroup& Group = (*Job.Groups)[static_cast<size_t>(GroupIndex)];
  if (!Group.Asset || Group.Count <= 0) return;
  // Neither item is checked for null here, because ExecuteInternal ends early when a resolved
  // asset lacks one.
  const UPCGPointData* Points = Item(Group.Asset, 0);
  const UPCGPointData* WildcardItem = Item(Group.Asset, 1);
  const TArray<FPCGPoint>& AssemblyPoints = Points->GetPoints();
  const TArray<FPCGPoint>& WildcardPoints = WildcardItem->GetPoints();
  UPCGMetadata* Metadata = Job.Assembly->Metadata;
  int64 Slot = Group.FirstSlot, WildcardSlot = Group.FirstWildcard;
  for (int64 Copy = 0; Copy < Group.Count; ++Copy) {
    const FTransform& Origin = (*Job.Origins)[static_cast<size_t>(Group.FirstOrigin + Copy)].Transform;
    const FRotator OriginRotator = Origin.GetRotation().Rotator();
    // Slot has moved past this copy by the time the attributes are written, so its start is
    // remembered.
    const int64 CopyFirstSlot = Slot;
    for (const FPCGPoint& Relative : AssemblyPoints) {
      (*Job.Slots)[static_cast<size_t>(Slot++)] = QD_PCGAssemblyArraySpawner::Combine(Relative, Origin, OriginRotator);
    }
    for (size_t W = 0; W < WildcardPoints.size(); ++W) {
      FPCGPoint& Placed = (*Job.Wildcards)[static_cast<size_t>(WildcardSlot++)];
      Placed = QD_PCGAssemblyArraySpawner::Combine(WildcardPoints[W], Origin, OriginRotator);
      Placed.MetadataEntry = static_cast<PCGMetadataEntryKey>(W);
      Job.Wildcard->Metadata->AddEntry();
    }
    if (!Metadata) continue;
    // Each point takes a fresh entry with the values of its assembly point, by attribute name.
    for (size_t P = 0; P < AssemblyPoints.size(); ++P) {
      FPCGPoint& Placed = (*Job.Slots)[static_cast<size_t>(CopyFirstSlot) + P];
      // Combine copied the key of the source point, which refers to the asset's own metadata and
      // not to the output's.
      Placed.MetadataEntry = Metadata->AddEntry();
      for (size_t C = 0; C < Job.Names->size(); ++C) {
        FPCGMetadataAttribute* Column = (*Job.Columns)[C];
        const FPCGMetadataAttribute* Source = Points->ConstMetadata()->GetConstAttribute((*Job.Names)[C]);
        // An attribute this assembly lacks, or holds with another type, is left unset on the new
        // entry. Attributes that the first assembly does not have are not in Names and are not
        // carried over.
        if (Source && Column && Source->GetTypeId() == Column->GetTypeId()) {
          Column->SetValue(Placed.MetadataEntry, Source->GetValueFromItemKey(AssemblyPoints[P].MetadataEntry));
        }
      }
    }
  }
}

// Returns true on errors too: true tells the graph that the node is finished, while false would
// have it called again. The checks all come before the first output is created, so a failed run
// emits nothing.
bool FQd_PCGAssemblyArraySpawnerElement::ExecuteInternal(FPCGContext* Context) const {
  const TArray<FPCGTaggedData> AssemblyInputs = Context->InputData.GetInputsByPin(AssemblyDataLabel);
  if (AssemblyInputs.empty()) {
    PCGLog::LogError(Context, FText::FromString("An assembly property is empty."));
    return true;
  }
  TArray<FPCGPoint> Origins;
  for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(OriginPointsLabel)) {
    const auto* Spatial = Cast<UPCGSpatialData>(Input.Data.Get());
    // Origins from several inputs are joined in input order; inputs that are not spatial are
    // passed over.
    if (const UPCGPointData* Points = Spatial ? Spatial->ToPointData(Context) : nullptr) {
      Origins.insert(Origins.end(), Points->GetPoints().begin(), Points->GetPoints().end());
    }
  }
  TArray<FEntry> Entries;
  if (!ReadEntries(Context, AssemblyInputs, Entries)) return true;
  TArray<float> Weights;
  for (const FEntry& Entry : Entries) Weights.push_back(Entry.Weight);
  const int64 OriginCount = static_cast<int64>(Origins.size());
  // Counts runs parallel to Entries, which the loop below relies on when it pairs them by index.
  const TArray<int32> Counts = QD_PCGWeightedGroups::Counts(Weights, OriginCount);
  // The code below takes Entries to be non-empty: both Entries.size() - 1 and Groups[0] depend on
  // it.
  if (Counts.empty()) {
    PCGLog::LogError(Context, NSLOCTEXT(Namespace, "NoWeight", "AssemblyData has no entry with a positive total weight."));
    return true;
  }
  // Only finds an object already in memory and gives null otherwise; the loading was requested in
  // PrepareDataInternal.
  auto Resolve = [](const FEntry& Entry) { return Cast<UPCGDataAsset>(FSoftObjectPath(Entry.Path).ResolveObject()); };
  TArray<FGroup> Groups;
  int64 Assigned = 0;
  for (size_t I = 0; I < Entries.size(); ++I) {
    Groups.push_back({Resolve(Entries[I]), Counts[I]});
    Assigned += Counts[I];
  }
  // Leftovers go to entries drawn uniformly, from streams seeded at the first origin.
  const int32 LeftoverSeed =
      Origins.empty() ? 0
                      : FPositionSeed::SaturatingTrunc(std::floor(Origins[0].Transform.GetLocation().X) +
                                                       std::floor(Origins[0].Transform.GetLocation().Y));
  // With 7 origins and counts of 4 and 2, Assigned is 6 and one leftover group is added.
  for (int64 K = 0; K < OriginCount - Assigned; ++K) {
    // Each leftover has its own stream. A first origin at X 120.7, Y -35.2 floors to 120 and -36,
    // so the seeds are 84, 85, 86 and so on. The sum is made unsigned so that it wraps instead of
    // overflowing a signed integer.
    const FRandomStream Stream(static_cast<int32>(static_cast<uint32>(LeftoverSeed) + static_cast<uint32>(K)));
    // With 3 entries a fraction of 0.7 gives 2.1, hence index 2. The minimum covers a float
    // product that rounds up to the entry count.
    const size_t Index = std::min(static_cast<size_t>(Stream.GetFraction() * static_cast<float>(Entries.size())), Entries.size() - 1);
    Groups.push_back({Resolve(Entries[Index]), 1});
  }
  for (const FGroup& Group : Groups) {
    if (Group.Asset && (!Item(Group.Asset, 0) || !Item(Group.Asset, 1))) {
      PCGLog::LogError(Context, FText::Format(NSLOCTEXT(Namespace, "InvalidAssembly", "Assembly '{0}' needs two point data items."),
                                              {FText::FromString(Group.Asset->GetPathName())}));
      return true;
    }
  }
  // The first entry must be loaded even when its count is zero, since its point data supplies the
  // output's attributes and tags. Other unloaded assets only lose their groups.
  if (!Groups[0].Asset) {
    PCGLog::LogError(Context, FText::Format(NSLOCTEXT(Namespace, "UnresolvedFirstAssembly", "The first assembly '{0}' is not loaded."),
                                            {FText::FromString(Entries[0].Path)}));
    return true;
  }
  // Must follow the seed computation above, which reads Origins[0] in input order, and precede the
  // placement, which hands out origins by index.
  UQD_PCGHelperFunctions::ShufflePointTransforms(Origins, *Context);

  auto* BaseMesh = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
  auto* Assembly = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
  auto* Wildcard = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
  if (!BaseMesh || !Assembly || !Wildcard) return true;
  const UPCGPointData* FirstItem = Item(Groups[0].Asset, 0);
  Assembly->InitializeFromData(FirstItem);
  const TSet<FString> AssemblyTags = Groups[0].Asset->Data.TaggedData[0].Tags;

  // Running totals give the groups adjoining ranges that do not overlap. Counts of 2 and 1 with 4
  // and 3 points per copy take slots 0 to 7 and 8 to 10, so NextSlot ends at 11. An unloaded group
  // does not advance NextOrigin, so the next group takes over its origins.
  int64 NextOrigin = 0, NextSlot = 0, NextWildcard = 0;
  for (FGroup& Group : Groups) {
    if (!Group.Asset) continue;
    Group.FirstOrigin = NextOrigin;
    Group.FirstSlot = NextSlot;
    Group.Slots = Group.Count * Num(Item(Group.Asset, 0)->GetPoints());
    Group.FirstWildcard = NextWildcard;
    Group.Wildcards = Group.Count * Num(Item(Group.Asset, 1)->GetPoints());
    NextOrigin += Group.Count;
    NextSlot += Group.Slots;
    NextWildcard += Group.Wildcards;
  }
  TArray<FPCGPoint>& Slots = Assembly->GetMutablePoints();
  // Sized in full before the placement: the workers write by index, and growing the array
  // meanwhile would move it under them.
  Slots.resize(static_cast<size_t>(NextSlot));
  TArray<FPCGPoint>& Wildcards = Wildcard->GetMutablePoints();
  Wildcards.resize(static_cast<size_t>(NextWildcard));
  // Other assemblies' attributes are copied by name onto the first one's columns; they are
  // declared here, before the parallel placement, so that it only adds entries and values.
  TArray<FName> Names;
  TArray<EPCGMetadataTypes> Types;
  Assembly->Metadata->GetAttributes(Names, Types);
  TArray<FPCGMetadataAttribute*> Columns;
  for (const FName& Name : Names) {
    // The lookup gives a read-only attribute, so it is declared again on the output with the same
    // default to get a column that can be written. Columns keeps the order of Names.
    const FPCGMetadataAttribute* Inherited = Assembly->Metadata->GetConstAttribute(Name);
    Columns.push_back(Assembly->Metadata->CreateAttribute(Name, Inherited->GetDefaultValue(), Inherited->AllowsInterpolation(), false));
  }

  // Filled by position, so the order must match the members of FAssemblySpawnJob.
  const FAssemblySpawnJob Job{&Groups, &Origins, &Slots, &Wildcards, Assembly, Wildcard, &Names, &Columns};
  ParallelFor(Num(Groups), [this, &Job](int32 GroupIndex) { SpawnAssemblyPoints(GroupIndex, Job); });

  // Each copy's first point is its base mesh; the rest stay, in order, as the assembly points.
  BaseMesh->InitializeFromData(Assembly);
  // NextOrigin is the number of copies placed and therefore the most base points there can be.
  BaseMesh->GetMutablePoints().reserve(static_cast<size_t>(NextOrigin));
  // Compacts Slots in place. Kept never passes the slot being read, so no unread point is
  // overwritten. Two copies of 3 points fill slots 0 to 5: 0 and 3 become base meshes, and 1, 2,
  // 4, 5 move to 0 to 3.
  size_t Kept = 0;
  for (const FGroup& Group : Groups) {
    // A count of zero would divide by zero below, and an assembly without points has no first slot
    // to take.
    if (!Group.Asset || Group.Count <= 0 || Group.Slots <= 0) continue;
    const int64 PerCopy = Group.Slots / Group.Count;
    for (int64 Copy = 0; Copy < Group.Count; ++Copy) {
      const size_t First = static_cast<size_t>(Group.FirstSlot + Copy * PerCopy);
      // The point keeps its metadata key from the assembly output, which is why BaseMesh was
      // initialized from Assembly.
      BaseMesh->GetMutablePoints().push_back(Slots[First]);
      for (int64 P = 1; P < PerCopy; ++P) Slots[Kept++] = Slots[First + static_cast<size_t>(P)];
    }
  }
  Slots.resize(Kept);
  Context->OutputData.TaggedData.push_back({BaseMesh, AssemblyTags, BaseMeshPointsLabel});
  Context->OutputData.TaggedData.push_back({Assembly, AssemblyTags, ResultingAssemblyPointsLabel});
  Context->OutputData.TaggedData.push_back({Wildcard, {}, WildcardPointsLabel});
  return true;
}
}  // namespace

FPCGPoint QD_PCGAssemblyArraySpawner::Combine(const FPCGPoint& Relative, const FTransform& Origin) {
  return Combine(Relative, Origin, Origin.GetRotation().Rotator());
}

// An origin at (100, 0, 0) with a yaw of 90 degrees puts an offset of (10, 0, 0) at (100, 10, 0).
// An origin scale of 2 leaves that location alone but turns a point scale of 1.5 into 3.
FPCGPoint QD_PCGAssemblyArraySpawner::Combine(const FPCGPoint& Relative, const FTransform& Origin, const FRotator& OriginRotator) {
  // Whatever is not overwritten below, the metadata key included, stays as in the relative point.
  FPCGPoint Out = Relative;
  const FVector RelativeScale = Relative.Transform.GetScale3D();
  // All three axes must be near zero; a scale of (0, 1, 1) is kept as it is.
  const bool bZeroScale = std::abs(RelativeScale.X) <= 0.0001 && std::abs(RelativeScale.Y) <= 0.0001 && std::abs(RelativeScale.Z) <= 0.0001;
  const FVector Scale = bZeroScale ? FVector(1.0, 1.0, 1.0) : RelativeScale;
  const FVector OriginScale = Origin.GetScale3D();
  // The offset turns with the origin and is not scaled by it.
  const FVector Location = Origin.GetLocation() + OriginRotator.RotateVector(Relative.Transform.GetLocation());
  Out.Transform = FTransform(Origin.GetRotation() * Relative.Transform.GetRotation(), Location,
                             FVector(OriginScale.X * Scale.X, OriginScale.Y * Scale.Y, OriginScale.Z * Scale.Z));
  // Seeded from the placed location, not from the authored point, whose seed would repeat in every
  // copy.
  Out.Seed = FPositionSeed::FromPosition(Location);
  return Out;
}

TArray<FPCGPinProperties> UQd_PCGAssemblyArraySpawner::InputPinProperties() const {
  // AssemblyData is an attribute set whose rows carry the 'PCGDataAsset' path and the 'Weight'
  // that ReadEntries looks for.
  return {QD_PCGPointNodes::RequiredPin(OriginPointsLabel, EPCGDataType::Point), QD_PCGPointNodes::RequiredPin(AssemblyDataLabel, EPCGDataType::Param)};
}
TArray<FPCGPinProperties> UQd_PCGAssemblyArraySpawner::OutputPinProperties() const {
  return {QD_PCGPointNodes::OutputPin(BaseMeshPointsLabel, EPCGDataType::Point),
          QD_PCGPointNodes::OutputPin(ResultingAssemblyPointsLabel, EPCGDataType::Point),
          QD_PCGPointNodes::OutputPin(WildcardPointsLabel, EPCGDataType::Point)};
}
FPCGElementPtr UQd_PCGAssemblyArraySpawner::CreateElement() const { return std::make_shared<FQd_PCGAssemblyArraySpawnerElement>(); }
