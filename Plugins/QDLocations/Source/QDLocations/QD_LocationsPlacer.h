#pragma once
// UQD_LocationsPlacer: the procedural node that places the authored locations on candidate
// points. Each biome channel (a voxel float metadata asset) names a float attribute of the
// input points; a point with at least 0.1 of it is a candidate for that biome. Location assets
// are placed lowest Priority first on the candidates of their biomes (nearest the world origin
// first, or nearest their target ring around the start point), each point tested against the
// asset's rules and every location placed so far, until the asset's MaxAmount. Each placement
// creates a location in the world's locations subsystem and an output point tagged with the
// asset ("LocationAsset"); a managed resource on the generating component releases them when
// the graph is cleaned up or regenerated. The placement runs in time slices: a call stops once
// the context's slice is used up, and the next frame's call goes on from the same point.

#include "Framework/PrimaryDataAsset.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGSettings.h"

class UQD_Location;
class UQD_LocationsWorldSubsystem;

class UQD_LocationsPlacer : public UPCGSettings {
  QD_CLASS(UQD_LocationsPlacer, UPCGSettings)

  static inline const FName PointsLabel{"Points"};
  static inline const FName LocationsLabel{"Locations"};

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

  // Place only LocationsToPlace (their IsEnabled and levels not looked at).
  bool ManuallyAddLocations = false;
  // No placement test: every point of an item that carries a biome's attribute counts for it.
  bool ForcePlaceLocations = false;
  TArray<FPrimaryAssetId> LocationsToPlace;

 protected:
  FPCGElementPtr CreateElement() const override;
};

struct FQD_LocationsPlacement;

// The placement goes on over several calls, each within the context's time slice.
struct FQD_LocationsFinderContext : FPCGContext {
  std::shared_ptr<FQD_LocationsPlacement> Placement;
};

class FQD_LocationsFinderElement : public IPCGElement {
 public:
  std::unique_ptr<FPCGContext> CreateContext() const override { return std::make_unique<FQD_LocationsFinderContext>(); }
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }
  // Placement changes the world's registry: it must run every time.
  bool IsCacheable(const UPCGSettings*) const override { return false; }

 protected:
  bool PrepareDataInternal(FPCGContext* Context) const override;
  bool ExecuteInternal(FPCGContext* Context) const override;

 private:
  // Places on until the slice runs out (false) or every asset is done (true).
  static bool Resume(FQD_LocationsFinderContext& Context);
};

// The locations one execution of the node created, released with the graph's resources.
class UQD_ManagedLocationComponent : public UPCGManagedResource {
  QD_CLASS(UQD_ManagedLocationComponent, UPCGManagedResource)

  // Takes every location out of the subsystem's registry and grid and releases it.
  bool Release(bool bHardRelease) override;

  TArray<TObjectPtr<UQD_Location>> Locations;
  TObjectPtr<UQD_LocationsWorldSubsystem> LocationsSubsystem;
};
