/*
 * Turns weighted input points into registered locations and matching output points.
 * PrepareDataInternal holds execution back until the assets are loaded; the first ExecuteInternal
 * call then sorts candidates by biome and packs the working state into an FQD_LocationsPlacement
 * kept on the context. Resume drives that state, in this call and in later ones, until Run reports
 * the last asset done. The candidate lists point into the input point data, so the inputs must
 * stay alive and unchanged while a placement is pending.
 */
#include "QD_LocationsPlacer.h"

#include <algorithm>
#include <cmath>

#include "Framework/AssetManager.h"
#include "Object/Reflection.h"
#include "PCG/PCGData.h"
#include "QD_Location.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "QD_LocationsLog.h"
#include "QD_LocationsWorldSubsystem.h"
#include "QD_PlayerStartSubsystem.h"
#include "Voxel/VoxelLayers.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_LocationsPlacer, QDLocations) {
  QD_PROPERTY(R, ManuallyAddLocations, CPF_Edit);
  QD_PROPERTY(R, ForcePlaceLocations, CPF_Edit);
  QD_PROPERTY(R, LocationsToPlace, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UQD_ManagedLocationComponent, QDLocations) {
  QD_PROPERTY(R, Locations, CPF_Transient);
  QD_PROPERTY(R, LocationsSubsystem, CPF_Transient);
}

namespace {
// Used both for the preload and for the lookup in ExecuteInternal, so the biomes looked up are
// those that were loaded.
const FPrimaryAssetType BiomeAssetType("VoxelFloatMetadata");
const FName LocationAssetAttribute("LocationAsset");
// A biome weight of at least this makes a point a candidate.
constexpr float MinBiomeWeight = 0.1f;

// A null manager gives an empty list; ExecuteInternal relies on this and does not test the manager
// itself.
TArray<FPrimaryAssetId> IdsOfType(const UAssetManager* Manager, FPrimaryAssetType Type) {
  TArray<FPrimaryAssetId> Ids;
  if (Manager) Manager->GetPrimaryAssetIdList(Type, Ids);
  return Ids;
}

// The loaded location assets the node places, in list or asset-manager order.
TArray<UQD_LocationPrimaryDataAsset*> GatherLocationAssets(const UAssetManager* Manager,
                                                           const UQD_LocationsPlacer& Settings) {
  TArray<UQD_LocationPrimaryDataAsset*> Assets;
  if (!Manager) return Assets;
  // The same choice as in PrepareDataInternal: an asset picked here but not loaded there would be
  // missing from the result.
  const TArray<FPrimaryAssetId> Ids = Settings.ManuallyAddLocations
                                          ? Settings.LocationsToPlace
                                          : IdsOfType(Manager, UQD_LocationPrimaryDataAsset::PrimaryAssetType);
  for (const FPrimaryAssetId& Id : Ids) {
    // An id that yields no object is left out silently. An id listed twice gives the asset twice.
    if (auto* Asset = Manager->GetPrimaryAssetObject<UQD_LocationPrimaryDataAsset>(Id)) Assets.push_back(Asset);
  }
  return Assets;
}

// One biome channel: its candidate points (shared by every asset of the biome) and its assets.
struct FBiomeCandidates {
  const UVoxelFloatMetadata* Biome = nullptr;
  TArray<const FPCGPoint*> Points;
  TArray<UQD_LocationPrimaryDataAsset*> Assets;
};

// Height is ignored, so the target ring around the start is measured on the ground plane.
double Distance2D(const FVector& A, const FVector& B) { return std::hypot(A.X - B.X, A.Y - B.Y); }

// Why a point cannot host the asset; empty when it can.
bool PassesPlacementTests(const UQD_LocationPrimaryDataAsset& Asset, const FPCGPoint& Point,
                          const UQD_LocationsWorldSubsystem& Subsystem) {
  const FVector Location = Point.Transform.GetLocation();
  // Squared lengths are compared, which saves a root: a minimum of 1000 bars points whose squared
  // distance is below 1,000,000. Height counts in this distance.
  if (Asset.UseMinDistanceFromCenter &&
      Location.SizeSquared() < static_cast<double>(Asset.MinDistanceFromCenter) * Asset.MinDistanceFromCenter) {
    return false;
  }
  const FVector Up = Point.Transform.GetRotation().RotateVector(FVector::UpVector);
  // The slope is the angle between the point's up axis and world up; a dot product of 0.5 is 60
  // degrees. Without the clamp, rounding just past 1 would make acos return NaN, which compares
  // false with the tolerance and lets the point through.
  const double Slope = FMath::RadiansToDegrees(std::acos(std::clamp(FVector::DotProduct(Up, FVector::UpVector), -1.0, 1.0)));
  if (Slope > Asset.SlopeTolerance) return false;
  if (Asset.UseMinZ && Location.Z < Asset.MinZ) return false;
  // Spacing to others of the same asset is only looked at when more than one may be placed.
  if (Asset.MaxAmount > 1 && Subsystem.IsCloseToLocationType(&Asset, Location, Asset.DistanceToSimilar)) return false;
  // Place registers each location at once, so this also sees those placed earlier in the same run.
  return !Subsystem.IsIntersectingWithAnyLocation(Asset.LevelBounds.TransformBy(Point.Transform));
}

}  // namespace

// Everything a placement needs between slices. NextAsset, bAssetOpen, NextList and NextPoint form
// one cursor. Lists points into Candidates, so Candidates must not change in size once Run has
// begun.
struct FQD_LocationsPlacement {
  UQD_LocationsWorldSubsystem* Subsystem = nullptr;
  UQD_ManagedLocationComponent* Managed = nullptr;
  UPCGPointData* Output = nullptr;
  FPCGMetadataAttribute* AssetAttribute = nullptr;
  FVector Start = FVector::ZeroVector;
  bool bForce = false;
  bool bManual = false;
  TArray<FBiomeCandidates> Candidates;
  // Lowest priority first; each asset's placed points, by asset order.
  TArray<UQD_LocationPrimaryDataAsset*> Assets;
  // Only the length of each list is read, as the asset's running count.
  TMap<const UQD_LocationPrimaryDataAsset*, TArray<const FPCGPoint*>> PlacedPoints;

  // Where the work stopped: the asset, its candidate lists, the list and the point.
  size_t NextAsset = 0;
  // True while an asset is part way through, also between slices.
  bool bAssetOpen = false;
  TArray<FBiomeCandidates*> Lists;
  size_t NextList = 0;
  size_t NextPoint = 0;

  // Places the assets in order; false when the slice ran out first (the next call goes on).
  bool Run(const FPCGContext& Context) {
    for (; NextAsset < Assets.size(); ++NextAsset) {
      UQD_LocationPrimaryDataAsset& Asset = *Assets[NextAsset];
      // An asset that is already open is not opened again, since OpenAsset would put the cursor
      // back to its first point. One that OpenAsset refuses is passed over without a warning.
      if (!bAssetOpen && !OpenAsset(Asset)) continue;
      if (!PlaceAsset(Context, Asset)) return false;
      bAssetOpen = false;
    }
    return true;
  }

 private:
  // The asset's candidate lists; false when it has none to be placed on.
  bool OpenAsset(const UQD_LocationPrimaryDataAsset& Asset) {
    if (!bManual && !(Asset.IsEnabled && Asset.HasAnyLevel())) return false;
    Lists.clear();
    for (FBiomeCandidates& Entry : Candidates) {
      // An asset that names biomes gets only their lists; one that names none gets the list of
      // every biome.
      const bool bNamed = std::find(Entry.Assets.begin(), Entry.Assets.end(), &Asset) != Entry.Assets.end();
      if (bNamed || Asset.Biomes.empty()) Lists.push_back(&Entry);
    }
    if (Lists.empty()) return false;
    NextList = 0;
    NextPoint = 0;
    bAssetOpen = true;
    return true;
  }

  // Places the asset on its candidate lists in order until MaxAmount; warns when it falls short.
  // False when the slice ran out before the asset was done.
  bool PlaceAsset(const FPCGContext& Context, UQD_LocationPrimaryDataAsset& Asset) {
    // An asset listed twice goes on from what its first listing placed.
    TArray<const FPCGPoint*>& Placed = PlacedPoints[&Asset];
    // A negative amount is no amount: nothing is placed.
    if (Asset.MaxAmount >= 0) {
      // Moving to the next list resets the point cursor here. Returning from inside the loop skips
      // that step, so the next slice finds both cursors where they stood.
      for (; NextList < Lists.size(); ++NextList, NextPoint = 0) {
        FBiomeCandidates* List = Lists[NextList];
        // Sorted only on entering a list; sorting again part way would move points under the
        // cursor, so that some were tried twice and others not at all.
        if (NextPoint == 0 && Asset.UseTargetDistanceFromStart) {
          // In place: later assets of the biome see this order.
          const float Target = Asset.TargetDistanceFromStart;
          // Orders by how far a point is off the ring: with a target of 5000, points 4000, 5500
          // and 9000 from the start come out as 5500, 4000, 9000 (off by 500, 1000 and 4000). Ties
          // keep their earlier order.
          std::stable_sort(List->Points.begin(), List->Points.end(), [&](const FPCGPoint* A, const FPCGPoint* B) {
            return std::abs(static_cast<float>(Distance2D(Start, A->Transform.GetLocation())) - Target) <
                   std::abs(static_cast<float>(Distance2D(Start, B->Transform.GetLocation())) - Target);
          });
        }
        while (NextPoint < List->Points.size()) {
          // The cursor moves on before the point is tried, so a resumed call does not try it
          // again.
          const FPCGPoint* Point = List->Points[NextPoint++];
          if (bForce || PassesPlacementTests(Asset, *Point, *Subsystem)) {
            Place(Asset, *Point);
            Placed.push_back(Point);
            if (Num(Placed) == Asset.MaxAmount) return true;
          }
          // Asked after a point has been tried, so even a call whose slice is already spent makes
          // progress.
          if (Context.ShouldStop()) return false;
        }
      }
    }
    UE_LOG(LogQDLocations, Warning, "Could not place all locations for %s", *Asset.GetName());
    return true;
  }

  void Place(UQD_LocationPrimaryDataAsset& Asset, const FPCGPoint& Point) {
    // A copy: the input point stays as it is, and the output keeps its transform and other values.
    FPCGPoint Out = Point;
    const FVector Location = Point.Transform.GetLocation();
    Out.BoundsMin = Location - Asset.LevelBounds.Min;
    Out.BoundsMax = Location + Asset.LevelBounds.Max;
    // A fresh metadata entry, so the asset tag set below belongs to this output point alone.
    Out.MetadataEntry = Output->Metadata->AddEntry();
    if (AssetAttribute) AssetAttribute->SetValue(Out.MetadataEntry, FSoftObjectPath(&Asset));
    Output->Points.push_back(Out);
    // The output point is already added by now, and stays even if no location could be created.
    if (UQD_Location* Created = Subsystem->CreateLocation(&Asset, Point.Transform); Created && Managed) {
      Managed->Locations.push_back(Created);
    }
  }
};

TArray<FPCGPinProperties> UQD_LocationsPlacer::InputPinProperties() const {
  return {FPCGPinProperties(PointsLabel, EPCGDataType::Point)};
}

TArray<FPCGPinProperties> UQD_LocationsPlacer::OutputPinProperties() const {
  return {FPCGPinProperties(LocationsLabel, EPCGDataType::Point)};
}

FPCGElementPtr UQD_LocationsPlacer::CreateElement() const { return std::make_shared<FQD_LocationsFinderElement>(); }

bool FQD_LocationsFinderElement::PrepareDataInternal(FPCGContext* Context) const {
  // The first call requests the load; later ones only report whether it has finished.
  if (Context->bLoadRequested) return Context->IsLoadComplete();
  const auto* Settings = Context->GetInputSettings<UQD_LocationsPlacer>();
  const UAssetManager* Manager = UAssetManager::GetIfInitialized();
  TArray<FSoftObjectPath> Paths;
  // Uses Manager without a test, so it may only be called inside the check below.
  auto AddPath = [&](const FPrimaryAssetId& Id) {
    const FSoftObjectPath Path = Manager->GetPrimaryAssetPath(Id);
    if (!Path.IsNull()) Paths.push_back(Path);
  };
  if (Manager && Settings) {
    for (const FPrimaryAssetId& Id : IdsOfType(Manager, BiomeAssetType)) AddPath(Id);
    const TArray<FPrimaryAssetId> Ids = Settings->ManuallyAddLocations
                                            ? Settings->LocationsToPlace
                                            : IdsOfType(Manager, UQD_LocationPrimaryDataAsset::PrimaryAssetType);
    for (const FPrimaryAssetId& Id : Ids) AddPath(Id);
  }
  // Assets already in memory need no wait.
  return PCGAsyncLoad::PrepareLoad(Context, Paths);
}

bool FQD_LocationsFinderElement::ExecuteInternal(FPCGContext* InContext) const {
  // The cast holds because CreateContext makes contexts of this type.
  auto* Context = static_cast<FQD_LocationsFinderContext*>(InContext);
  Context->StartTimeSlice();
  // A stored placement means the setup is done; repeating it would add a second output and second
  // managed resources.
  if (Context->Placement) return Resume(*Context);
  const auto* Settings = Context->GetInputSettings<UQD_LocationsPlacer>();
  UPCGComponent* Component = Context->GetSourceComponent();
  UWorld* World = Component ? Component->GetWorld() : nullptr;
  UQD_LocationsWorldSubsystem* Subsystem = World ? UQD_LocationsWorldSubsystem::GetForWorld(World) : nullptr;
  // Nothing to register the locations with: nothing is placed.
  if (!Settings || !Subsystem) return true;
  const UAssetManager* Manager = UAssetManager::GetIfInitialized();

  TArray<const UVoxelFloatMetadata*> Biomes;
  for (const FPrimaryAssetId& Id : IdsOfType(Manager, BiomeAssetType)) {
    if (const auto* Biome = Manager->GetPrimaryAssetObject<UVoxelFloatMetadata>(Id)) Biomes.push_back(Biome);
  }
  TArray<UQD_LocationPrimaryDataAsset*> Assets = GatherLocationAssets(Manager, *Settings);
  const TArray<FPCGTaggedData> Inputs = Context->InputData.GetInputsByPin(UQD_LocationsPlacer::PointsLabel);

  auto* ManagedList = NewObject<UPCGManagedComponent>(Component);
  Component->AddToManagedResources(ManagedList);
  // Added to the component before the first location exists, so a cleanup between two slices
  // already reaches those placed so far.
  auto* Managed = NewObject<UQD_ManagedLocationComponent>(Component);
  Managed->LocationsSubsystem = Subsystem;
  Component->AddToManagedResources(Managed);

  auto* Output = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
  // The output inherits the attributes of the first spatial input.
  for (const FPCGTaggedData& Input : Inputs) {
    if (const auto* Spatial = Cast<UPCGSpatialData>(Input.Data.Get())) {
      Output->InitializeFromData(Spatial);
      break;
    }
  }
  // Unlabelled data would reach no edge here: it goes out on the node's one output pin.
  Context->OutputData.TaggedData.push_back(FPCGTaggedData{Output, {}, UQD_LocationsPlacer::LocationsLabel});

  TArray<FBiomeCandidates> Candidates;
  Candidates.reserve(Biomes.size());
  for (const UVoxelFloatMetadata* Biome : Biomes) {
    auto Found = std::find_if(Candidates.begin(), Candidates.end(), [Biome](const FBiomeCandidates& C) { return C.Biome == Biome; });
    if (Found == Candidates.end()) Found = Candidates.insert(Candidates.end(), FBiomeCandidates{Biome, {}, {}});
    for (const FPCGTaggedData& Input : Inputs) {
      const auto* Points = Cast<UPCGPointData>(Input.Data.Get());
      const UPCGMetadata* Metadata = Points ? Points->ConstMetadata() : nullptr;
      // The attribute is looked up by the biome asset's own object name.
      const FPCGMetadataAttribute* Weight = Metadata ? Metadata->GetConstAttribute(Biome->GetFName()) : nullptr;
      // Other types are skipped because std::get<float> below throws on a value that holds no
      // float.
      if (!Weight || Weight->GetTypeId() != EPCGMetadataTypes::Float) continue;
      for (const FPCGPoint& Point : Points->GetPoints()) {
        const FPCGMetadataValue Value = Weight->GetValueFromItemKey(Point.MetadataEntry);
        // A weight of 0.25 qualifies and 0.05 does not. When placement is forced the weight is not
        // read.
        if (Settings->ForcePlaceLocations || std::get<float>(Value) >= MinBiomeWeight) Found->Points.push_back(&Point);
      }
      // Runs after each input over all points gathered so far, so the final order spans the
      // inputs; equal distances keep input order.
      std::stable_sort(Found->Points.begin(), Found->Points.end(), [](const FPCGPoint* A, const FPCGPoint* B) {
        return A->Transform.GetLocation().SizeSquared() < B->Transform.GetLocation().SizeSquared();
      });
    }
    for (UQD_LocationPrimaryDataAsset* Asset : Assets) {
      if (std::find(Asset->Biomes.begin(), Asset->Biomes.end(), Biome) != Asset->Biomes.end()) Found->Assets.push_back(Asset);
    }
  }

  // Lowest priority value first; ties by the full path, ignoring case.
  std::stable_sort(Assets.begin(), Assets.end(), [](const UQD_LocationPrimaryDataAsset* A, const UQD_LocationPrimaryDataAsset* B) {
    // Order matters because placed locations block later ones: priority 1 picks its ground before
    // priority 5.
    if (A->Priority != B->Priority) return A->Priority < B->Priority;
    return QD::Ascii::Compare(A->GetPathName(), B->GetPathName()) < 0;
  });

  auto Placement = std::make_shared<FQD_LocationsPlacement>();
  Placement->Subsystem = Subsystem;
  Placement->Managed = Managed;
  Placement->Output = Output;
  // Made after InitializeFromData, so the tag comes on top of the inherited attributes.
  Placement->AssetAttribute =
      Output->Metadata->CreateAttribute<FSoftObjectPath>(LocationAssetAttribute, FSoftObjectPath(), false, true);
  Placement->Start = World->GetSubsystem<UQD_PlayerStartSubsystem>() ? UQD_PlayerStartSubsystem::GetStartPOILocation(ManagedList)
                                                                     : FVector::ZeroVector;
  Placement->bForce = Settings->ForcePlaceLocations;
  Placement->bManual = Settings->ManuallyAddLocations;
  Placement->Candidates = std::move(Candidates);
  Placement->Assets = std::move(Assets);
  Context->Placement = std::move(Placement);
  return Resume(*Context);
}

bool FQD_LocationsFinderElement::Resume(FQD_LocationsFinderContext& Context) {
  FQD_LocationsPlacement& Placement = *Context.Placement;
  // The world went away between two slices: its locations went with it.
  if (!IsValid(Placement.Subsystem)) {
    Context.Placement.reset();
    return true;
  }
  // On false the placement stays on the context for the next call.
  if (!Placement.Run(Context)) return false;
  // Once for the whole placement, so new locations near a source need not wait for the next tick.
  Placement.Subsystem->UpdateStreaming();
  Context.Placement.reset();
  return true;
}

bool UQD_ManagedLocationComponent::Release(bool bHardRelease) {
  // With the subsystem gone there is no registry to correct, and the list is only cleared.
  if (UQD_LocationsWorldSubsystem* Subsystem = LocationsSubsystem.Get()) {
    for (const TObjectPtr<UQD_Location>& Location : Locations) {
      if (!IsValid(Location.Get())) continue;
      // Before the location's own Release, because the removal reads its asset, bounds and names.
      Subsystem->RemoveLocation(Location.Get());
      Location->Release();
    }
  }
  Locations.clear();
  return Super::Release(bHardRelease);
}
