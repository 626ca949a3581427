/*
 * Builds a box and a tag set for points of the first data set on the Points pin, then hands these
 * records to one of two receivers. In encounter mode every point gives a record, and the whole
 * list goes to the encounter component. Otherwise a point needs a usable biome weight, and each
 * record is added to the world's spatial points. The handles that come back are kept in a managed
 * resource on the procedural component, whose Release removes the same points again.
 */
#include "KestruneGame/PCG/QD_PCGSpawnPointCollector.h"

#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/PCG/QD_WorldMapBlueprintFunctionLibrary.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "KestruneGame/PCG/QD_PCGPointNodes.h"
#include "Object/Reflection.h"
#include "QD_SpatialPointsWorldSubsystem.h"
#include "Voxel/VoxelLayers.h"

QD_IMPLEMENT_CLASS(UQD_PCGSpawnPointCollector, KestruneGame) {
  QD_PROPERTY(R, VuzareMetadataAsset, CPF_Edit);
  QD_PROPERTY(R, EncounterSpawner, CPF_Edit);
  QD_PROPERTY(R, EncounterSpawnComponent, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UQD_ManagedSpawnPointComponent, KestruneGame) {}

namespace {
const FName PointsLabel("Points");
const FName OutputPointsLabel("OutputPoints");

// Attribute must not be null; the callers check that beforehand. A value that holds another type
// reads as 0 instead of throwing.
float FloatAt(const FPCGMetadataAttribute* Attribute, PCGMetadataEntryKey Entry) {
  const FPCGMetadataValue Value = Attribute->GetValueFromItemKey(Entry);
  const float* F = std::get_if<float>(&Value);
  return F ? *F : 0.f;
}

class FQD_PCGSpawnPointCollectorElement : public IPCGElement {
 public:
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override;
};

bool FQD_PCGSpawnPointCollectorElement::ExecuteInternal(FPCGContext* Context) const {
  TMap<FName, const UPCGMicroBiomeDataCollection*> Biomes;
  for (const UPCGMicroBiomeDataCollection* Collection : UQD_WorldMapBlueprintFunctionLibrary::GetMicroBiomeCollections()) {
    // Collections are keyed by the name of their metadata object, because a point attribute of
    // that name carries the biome's weight. If two collections share a name, the later one
    // replaces the earlier.
    if (const UObject* Metadata = Collection->MicroBiomeMetaData.Get()) Biomes[Metadata->GetFName()] = Collection;
  }
  const auto* Settings = Context->GetInputSettings<UQD_PCGSpawnPointCollector>();
  const TArray<FPCGTaggedData> Inputs = Context->InputData.GetInputsByPin(PointsLabel);
  const auto* Spatial = Inputs.empty() ? nullptr : Cast<UPCGSpatialData>(Inputs[0].Data.Get());
  const UPCGPointData* Points = Spatial ? Spatial->ToPointData(Context) : nullptr;
  if (!Settings || !Points) {
    UE_LOG(LogKestrune, Verbose, "Failed to get input point data for PCG Spawn Point Collector node");
    return true;
  }
  const UPCGMetadata* Metadata = Points->ConstMetadata();
  const FPCGMetadataAttribute* Vuzare = nullptr;
  if (Settings->VuzareMetadataAsset && Metadata) {
    Vuzare = Metadata->GetConstAttribute(Settings->VuzareMetadataAsset->GetFName());
    // An attribute of another type is treated as absent, so IsVuzare is then false for every
    // point.
    if (Vuzare && Vuzare->GetTypeId() != EPCGMetadataTypes::Float) Vuzare = nullptr;
  }
  auto IsVuzare = [&](const FPCGPoint& Point) { return Vuzare && FloatAt(Vuzare, Point.MetadataEntry) > 0.f; };

  if (Settings->EncounterSpawner) {
    // When the reference does not resolve to an encounter component, control falls through to the
    // biome path below even though EncounterSpawner is set.
    if (auto* Encounter = Cast<UQD_EncounterSpawnPointComponent>(Settings->EncounterSpawnComponent.ToSoftObjectPath().ResolveObject())) {
      TArray<FQD_SpawnPointRecord> Records;
      Records.reserve(Points->GetPoints().size());
      for (const FPCGPoint& Point : Points->GetPoints()) {
        FQD_SpawnPointRecord& Record = Records.emplace_back();
        Record.Box = QD_PCGSpawnPointCollector::PointBox(Point);
        if (IsVuzare(Point)) Record.Tags.AddTag(KestruneGameplayTags::TAG_Vuzare);
      }
      Encounter->SetStoredSpawnPoints(Records);
      return true;
    }
  }

  // Attributes are matched to collections once, before the point loop, so each point only has to
  // read its weights.
  TArray<std::pair<const FPCGMetadataAttribute*, const UPCGMicroBiomeDataCollection*>> BiomeAttributes;
  if (Metadata) {
    TArray<FName> Names;
    TArray<EPCGMetadataTypes> Types;
    Metadata->GetAttributes(Names, Types);
    for (size_t I = 0; I < Names.size(); ++I) {
      const auto Found = Biomes.find(Names[I]);
      // Weights are floats; an attribute of another type names no weight.
      if (Found != Biomes.end() && Types[I] == EPCGMetadataTypes::Float) {
        BiomeAttributes.emplace_back(Metadata->GetConstAttribute(Names[I]), Found->second);
      }
    }
  }
  TArray<FQD_SpawnPointRecord> Records;
  for (const FPCGPoint& Point : Points->GetPoints()) {
    const UPCGMicroBiomeDataCollection* Chosen = nullptr;
    float Best = 0.f;
    for (const auto& [Attribute, Collection] : BiomeAttributes) {
      const float Weight = FloatAt(Attribute, Point.MetadataEntry);
      // Starting at 0 with >= means a weight of 0 can still choose a biome, a negative one cannot,
      // and a tie goes to the later attribute: weights 0.2, 0.7, 0.7 choose the third. A point
      // left without a choice gives no record.
      if (Weight >= Best) {
        Best = Weight;
        Chosen = Collection;
      }
    }
    if (!Chosen) continue;
    FQD_SpawnPointRecord& Record = Records.emplace_back();
    Record.Box = QD_PCGSpawnPointCollector::PointBox(Point);
    // The biome's tags are assigned first, since this assignment would overwrite a tag added
    // before it.
    Record.Tags = Chosen->BiomeTags;
    if (IsVuzare(Point)) Record.Tags.AddTag(KestruneGameplayTags::TAG_Vuzare);
  }

  UPCGComponent* Component = Context->GetSourceComponent();
  // The owner is checked before anything is registered, so no spatial point is added without a
  // resource that can remove it later.
  if (!Component || !IsValid(Component)) {
    PCGLog::LogWarning(Context, NSLOCTEXT("QD_PCGSpawnPointCollector", "NoProceduralComponent",
                                          "Spawn points need a procedural component to own them; nothing was registered."));
    return true;
  }
  auto* Resource = NewObject<UQD_ManagedSpawnPointComponent>(Component);
  UQD_SpatialPointsWorldSubsystem* Subsystem = UQD_SpatialPointsWorldSubsystem::Get(Resource);
  // Without the subsystem the resource is still handed to the component, with no handles and so
  // nothing to remove.
  if (Subsystem) {
    Resource->Handles.reserve(Records.size());
    for (const FQD_SpawnPointRecord& Record : Records) Resource->Handles.push_back(Subsystem->AddSpatialPoint(Record.Box, Record.Tags));
  }
  Component->AddToManagedResources(Resource);
  return true;
}
}  // namespace

// Bounds (0, 0, 0) to (100, 100, 200) have their centre at (50, 50, 100). For a point at (1000, 0,
// 50) the offset is (950, -50, -50), which gives the box (950, -50, -50) to (1050, 50, 150). Only
// the location is used; the transform's rotation and scale do not change the box.
FBox QD_PCGSpawnPointCollector::PointBox(const FPCGPoint& Point) {
  const FVector Offset = Point.Transform.GetLocation() - (Point.BoundsMin + Point.BoundsMax) * 0.5;
  return FBox(Point.BoundsMin + Offset, Point.BoundsMax + Offset);
}

// Hard and soft releases both remove the points. Clearing the handles afterwards keeps a second
// call from removing them again, when the numbers might no longer be this resource's own.
bool UQD_ManagedSpawnPointComponent::Release(bool bHardRelease) {
  Super::Release(bHardRelease);
  if (UQD_SpatialPointsWorldSubsystem* Subsystem = UQD_SpatialPointsWorldSubsystem::Get(this)) {
    for (int32 Handle : Handles) Subsystem->RemoveSpatialPoint(Handle);
  }
  Handles.clear();
  return true;
}

TArray<FPCGPinProperties> UQD_PCGSpawnPointCollector::InputPinProperties() const {
  return {FPCGPinProperties(PointsLabel, EPCGDataType::Point, true, true)};
}
TArray<FPCGPinProperties> UQD_PCGSpawnPointCollector::OutputPinProperties() const {
  return {QD_PCGPointNodes::OutputPin(OutputPointsLabel, EPCGDataType::Point)};
}
FPCGElementPtr UQD_PCGSpawnPointCollector::CreateElement() const { return std::make_shared<FQD_PCGSpawnPointCollectorElement>(); }
