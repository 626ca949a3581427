/*
 * Turns input points into requests for streamed level copies instead of loading them on the spot.
 * The element walks the points of each input, derives a name from level and location, and hands
 * the spatial loading subsystem a callback for every point whose name is not yet recorded. The
 * load happens inside that callback, which enters the copy in the component's managed resource and
 * returns a record for the subsystem. The managed resource is the state shared between runs: a
 * later run checks it before registering a point.
 */
#include "KestruneGame/PCG/KestrunePCGSpawnLevelInstance.h"

#include "Core/Math/PositionSeed.h"
#include "KestruneGame/PCG/QD_LevelInstanceStreamingData.h"
#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGData.h"
#include "QD_SpatialLoadingSubsystem.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestrunePCGSpawnLevelInstance, KestruneGame) {
  QD_PROPERTY(R, Level, CPF_Edit);
  QD_PROPERTY(R, StreamingGridName, CPF_Edit);
  QD_PROPERTY(R, bUseRotation, CPF_Edit);
}

namespace {
const FString Namespace = "KestrunePCGSpawnLevelInstance";

class FKestrunePCGSpawnLevelInstanceElement : public IPCGElement {
 public:
  // The element changes the component's managed resources and registers with a world subsystem
  // without taking a lock, so it has to stay on the main thread.
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override;
};

// Creates the resource with the component as outer and registers it there, which is how the next
// call finds it again. If several valid ones exist, the last one visited wins.
UQD_PCGManagedLevelInstances* FindOrAddManagedLevels(UPCGComponent& Component) {
  UQD_PCGManagedLevelInstances* Found = nullptr;
  Component.ForEachManagedResource([&Found](UPCGManagedResource* Resource) {
    if (auto* Levels = Cast<UQD_PCGManagedLevelInstances>(Resource); Levels && IsValid(Levels)) Found = Levels;
  });
  if (Found) return Found;
  auto* Levels = NewObject<UQD_PCGManagedLevelInstances>(&Component);
  Component.AddToManagedResources(Levels);
  return Levels;
}

bool FKestrunePCGSpawnLevelInstanceElement::ExecuteInternal(FPCGContext* Context) const {
  const auto* Settings = Context->GetInputSettings<UKestrunePCGSpawnLevelInstance>();
  UPCGComponent* Component = Context->GetSourceComponent();
  // Each pointer is null when the one before it is, so the single test of Loading below also
  // covers Component, Owner and World.
  AActor* Owner = Component ? Component->GetOwner() : nullptr;
  UWorld* World = Owner && IsValid(Owner) ? Owner->GetWorld() : nullptr;
  UQD_SpatialLoadingSubsystem* Loading = World ? UQD_SpatialLoadingSubsystem::Get(World) : nullptr;
  // Without an owner, a world or spatial loading there is nowhere to put copies: done, placing nothing.
  if (!Settings || !Loading) return true;
  const FString PackageName = Settings->Level.GetLongPackageName();
  for (const FPCGTaggedData& Input : Context->InputData.TaggedData) {
    const auto* Spatial = Cast<UPCGSpatialData>(Input.Data.Get());
    if (!Spatial) continue;
    const UPCGPointData* Points = Spatial->ToPointData(Context);
    if (!Points) {
      PCGLog::LogError(Context, NSLOCTEXT(Namespace, "NoPointDataInInput", "Unable to get point data from input"));
      continue;
    }
    if (Points->Points.empty()) {
      PCGLog::LogVerbose(Context, NSLOCTEXT(Namespace, "SkippedNoPoints", "Skipped - no points"));
      continue;
    }
    // Fetched only after the empty check, so an input without points creates no managed resource.
    UQD_PCGManagedLevelInstances* Managed = FindOrAddManagedLevels(*Component);
    for (const FPCGPoint& Point : Points->Points) {
      const FVector Location = Point.Transform.GetLocation();
      // The scale is fixed at one: a scaled point moves and, if asked, turns its copy but never
      // resizes it.
      const FTransform CopyTransform(Settings->bUseRotation ? Point.Transform.GetRotation() : FQuat::Identity, Location, FVector::OneVector);
      const FString CopyName = KestrunePCGSpawnLevelInstance::MakeCopyName(Settings->Level, Location);
      if (Managed->Levels.count(FName(CopyName)) != 0) continue;
      // The callback can outlive this run, so it holds both objects weakly and gives up with null
      // when either is gone.
      const TWeakObjectPtr<UQD_PCGManagedLevelInstances> WeakManaged(Managed);
      const TWeakObjectPtr<UQD_SpatialLoadingSubsystem> WeakLoading(Loading);
      Loading->AddStreamingData(Settings->StreamingGridName, CopyTransform, [=]() -> UQD_StreamingData* {
        UQD_PCGManagedLevelInstances* Levels = WeakManaged.Get();
        UQD_SpatialLoadingSubsystem* Subsystem = WeakLoading.Get();
        if (!Levels || !Subsystem) return nullptr;
        FLoadLevelInstanceParams Params(World, PackageName, CopyTransform);
        // Points at the callback's own captured string, which stays alive throughout the load
        // call.
        Params.OptionalLevelNameOverride = &CopyName;
        bool bLoaded = false;
        // An empty package name skips the load and leaves bLoaded false, so it ends in the same
        // failure branch as a load that failed.
        ULevelStreamingDynamic* Copy = PackageName.IsEmpty() ? nullptr : ULevelStreamingDynamic::LoadLevelInstance(Params, bLoaded);
        if (!bLoaded || !Copy) {
          PCGLog::LogVerbose(Context, NSLOCTEXT(Namespace, "FailedToLoadLevelInstance", "Failed to load level instance"));
          return nullptr;
        }
        Levels->Levels.insert_or_assign(FName(CopyName), Copy);
        // Records live in the subsystem: an outer that content streaming destroys would take them along.
        auto* Record = NewObject<UQD_LevelInstanceStreamingData>(Subsystem);
        Record->Level = Copy;
        return Record;
      });
    }
  }
  return true;
}
}  // namespace

// A level asset "Cave" at (1250.9, -340.7, 12.0) gives "Cave_1250_-340_12". Points less than one
// unit apart can share a name, as X of -0.5 and 0.5 both become 0.
FString KestrunePCGSpawnLevelInstance::MakeCopyName(const FSoftObjectPath& Level, const FVector& Location) {
  return FString::Printf("%s_%d_%d_%d", *Level.GetAssetName(), FPositionSeed::SaturatingTrunc(Location.X),
                         FPositionSeed::SaturatingTrunc(Location.Y), FPositionSeed::SaturatingTrunc(Location.Z));
}

FPCGElementPtr UKestrunePCGSpawnLevelInstance::CreateElement() const {
  return std::make_shared<FKestrunePCGSpawnLevelInstanceElement>();
}
