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
const FPrimaryAssetType BiomeAssetType("VoxelFloatMetadata");
const FName LocationAssetAttribute("LocationAsset");
// A biome weight of at least this makes a point a candidate.
constexpr float MinBiomeWeight = 0.1f;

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
  const TArray<FPrimaryAssetId> Ids = Settings.ManuallyAddLocations
                                          ? Settings.LocationsToPlace
                                          : IdsOfType(Manager, UQD_LocationPrimaryDataAsset::PrimaryAssetType);
  for (const FPrimaryAssetId& Id : Ids) {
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

double Distance2D(const FVector& A, const FVector& B) { return std::hypot(A.X - B.X, A.Y - B.Y); }

// Why a point cannot host the asset; empty when it can.
bool PassesPlacementTests(const UQD_LocationPrimaryDataAsset& Asset, const FPCGPoint& Point,
                          const UQD_LocationsWorldSubsystem& Subsystem) {
  const FVector Location = Point.Transform.GetLocation();
  if (Asset.UseMinDistanceFromCenter &&
      Location.SizeSquared() < static_cast<double>(Asset.MinDistanceFromCenter) * Asset.MinDistanceFromCenter) {
    return false;
  }
  const FVector Up = Point.Transform.GetRotation().RotateVector(FVector::UpVector);
  const double Slope = FMath::RadiansToDegrees(std::acos(std::clamp(FVector::DotProduct(Up, FVector::UpVector), -1.0, 1.0)));
  if (Slope > Asset.SlopeTolerance) return false;
  if (Asset.UseMinZ && Location.Z < Asset.MinZ) return false;
  if (Asset.MaxAmount > 1 && Subsystem.IsCloseToLocationType(&Asset, Location, Asset.DistanceToSimilar)) return false;
  return !Subsystem.IsIntersectingWithAnyLocation(Asset.LevelBounds.TransformBy(Point.Transform));
}

struct FPlacement {
  UQD_LocationsWorldSubsystem& Subsystem;
  UQD_ManagedLocationComponent* Managed;
  UPCGPointData& Output;
  FPCGMetadataAttribute* AssetAttribute;
  FVector Start;
  bool bForce;

  // Places the asset on its candidate lists in order until MaxAmount; warns when it falls short.
  void PlaceAsset(UQD_LocationPrimaryDataAsset& Asset, const TArray<FBiomeCandidates*>& Lists,
                  TArray<const FPCGPoint*>& Placed) {
    // A negative amount is no amount: nothing is placed.
    if (Asset.MaxAmount >= 0) {
      for (FBiomeCandidates* List : Lists) {
        if (Asset.UseTargetDistanceFromStart) {
          // In place: later assets of the biome see this order.
          const float Target = Asset.TargetDistanceFromStart;
          std::stable_sort(List->Points.begin(), List->Points.end(), [&](const FPCGPoint* A, const FPCGPoint* B) {
            return std::abs(static_cast<float>(Distance2D(Start, A->Transform.GetLocation())) - Target) <
                   std::abs(static_cast<float>(Distance2D(Start, B->Transform.GetLocation())) - Target);
          });
        }
        for (const FPCGPoint* Point : List->Points) {
          if (!bForce && !PassesPlacementTests(Asset, *Point, Subsystem)) continue;
          Place(Asset, *Point);
          Placed.push_back(Point);
          if (Num(Placed) == Asset.MaxAmount) return;
        }
      }
    }
    UE_LOG(LogQDLocations, Warning, "Could not place all locations for %s", *Asset.GetName());
  }

  void Place(UQD_LocationPrimaryDataAsset& Asset, const FPCGPoint& Point) {
    FPCGPoint Out = Point;
    const FVector Location = Point.Transform.GetLocation();
    Out.BoundsMin = Location - Asset.LevelBounds.Min;
    Out.BoundsMax = Location + Asset.LevelBounds.Max;
    Out.MetadataEntry = Output.Metadata->AddEntry();
    if (AssetAttribute) AssetAttribute->SetValue(Out.MetadataEntry, FSoftObjectPath(&Asset));
    Output.Points.push_back(Out);
    if (UQD_Location* Created = Subsystem.CreateLocation(&Asset, Point.Transform); Created && Managed) {
      Managed->Locations.push_back(Created);
    }
  }
};
}  // namespace

TArray<FPCGPinProperties> UQD_LocationsPlacer::InputPinProperties() const {
  return {FPCGPinProperties(PointsLabel, EPCGDataType::Point)};
}

TArray<FPCGPinProperties> UQD_LocationsPlacer::OutputPinProperties() const {
  return {FPCGPinProperties(LocationsLabel, EPCGDataType::Point)};
}

FPCGElementPtr UQD_LocationsPlacer::CreateElement() const { return std::make_shared<FQD_LocationsFinderElement>(); }

bool FQD_LocationsFinderElement::PrepareDataInternal(FPCGContext* Context) const {
  if (Context->bLoadRequested) return Context->IsLoadComplete();
  const auto* Settings = Context->GetInputSettings<UQD_LocationsPlacer>();
  const UAssetManager* Manager = UAssetManager::GetIfInitialized();
  TArray<FSoftObjectPath> Paths;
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

bool FQD_LocationsFinderElement::ExecuteInternal(FPCGContext* Context) const {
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
      const FPCGMetadataAttribute* Weight = Metadata ? Metadata->GetConstAttribute(Biome->GetFName()) : nullptr;
      if (!Weight || Weight->GetTypeId() != EPCGMetadataTypes::Float) continue;
      for (const FPCGPoint& Point : Points->GetPoints()) {
        const FPCGMetadataValue Value = Weight->GetValueFromItemKey(Point.MetadataEntry);
        if (Settings->ForcePlaceLocations || std::get<float>(Value) >= MinBiomeWeight) Found->Points.push_back(&Point);
      }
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
    if (A->Priority != B->Priority) return A->Priority < B->Priority;
    return QD::Ascii::Compare(A->GetPathName(), B->GetPathName()) < 0;
  });

  FPCGMetadataAttribute* AssetAttribute =
      Output->Metadata->CreateAttribute<FSoftObjectPath>(LocationAssetAttribute, FSoftObjectPath(), false, true);
  const FVector Start = World->GetSubsystem<UQD_PlayerStartSubsystem>()
                            ? UQD_PlayerStartSubsystem::GetStartPOILocation(ManagedList)
                            : FVector::ZeroVector;
  FPlacement Placement{*Subsystem, Managed, *Output, AssetAttribute, Start, Settings->ForcePlaceLocations};
  TArray<std::pair<UQD_LocationPrimaryDataAsset*, TArray<const FPCGPoint*>>> PlacedPoints;
  for (UQD_LocationPrimaryDataAsset* Asset : Assets) {
    if (!Settings->ManuallyAddLocations && !(Asset->IsEnabled && Asset->HasAnyLevel())) continue;
    TArray<FBiomeCandidates*> Lists;
    for (FBiomeCandidates& Entry : Candidates) {
      const bool bNamed = std::find(Entry.Assets.begin(), Entry.Assets.end(), Asset) != Entry.Assets.end();
      if (bNamed || Asset->Biomes.empty()) Lists.push_back(&Entry);
    }
    if (Lists.empty()) continue;
    auto Placed = std::find_if(PlacedPoints.begin(), PlacedPoints.end(), [Asset](const auto& E) { return E.first == Asset; });
    if (Placed == PlacedPoints.end()) Placed = PlacedPoints.insert(PlacedPoints.end(), {Asset, {}});
    Placement.PlaceAsset(*Asset, Lists, Placed->second);
  }
  Subsystem->UpdateStreaming();
  return true;
}

bool UQD_ManagedLocationComponent::Release(bool bHardRelease) {
  if (UQD_LocationsWorldSubsystem* Subsystem = LocationsSubsystem.Get()) {
    for (const TObjectPtr<UQD_Location>& Location : Locations) {
      if (!IsValid(Location.Get())) continue;
      Subsystem->RemoveLocation(Location.Get());
      Location->Release();
    }
  }
  Locations.clear();
  return Super::Release(bHardRelease);
}
