/*
 * Keeps the movement costs in a struct that the settings class holds by value, so one property
 * carries the complete cost set while the other tuning values stand beside it. The initializers
 * are what a freshly constructed object holds. The two cost maps have none and start empty, so
 * their entries have to come from elsewhere.
 */
#pragma once
// Tuning of the Ruzav grid navigation, in "KestruneNavigation".

#include "Framework/DeveloperSettings.h"

// Costs of moving over the navigation grid.
struct FKestruneNavCostConfig {
  QD_STRUCT(FKestruneNavCostConfig)

  // By physical surface type (its index).
  TMap<uint8, float> SurfaceBaseCosts;
  float DefaultSurfaceCost = 2.0f;
  float BorderTileCost = 5.0f;
  float ClimbableTileCost = 10.0f;
  int32 TileDirectionsConsideredAsOpenArea = 7;
  TMap<int32, float> DirectionCosts;
  float MinVerticalFactor = 0.3f;
  float MinZDistanceToAcknowledge = 50.0f;
};

class UKestruneNavigationDeveloperSettings : public UDeveloperSettings {
  QD_CLASS(UKestruneNavigationDeveloperSettings, UDeveloperSettings)

  FName GetSectionName() const override { return FName("Ruzav Navigation"); }

  static const UKestruneNavigationDeveloperSettings* Get();

  FKestruneNavCostConfig NavCostConfig;
  int32 SurfaceAnalyzeWorkerStartPoolCount = 3;
  int32 WorldGridTaskWorkerStartPoolCount = 1;
  // At the defaults the removal radius lies 4000 beyond the generation radius (7000 against 3000).
  // The voxel landscape radii below are larger still, with collision reaching 1500 beyond
  // navigation (10000 against 8500).
  float NavigationInvokerGenerationRadius = 3000.0f;
  float NavigationInvokerRemovalRadius = 7000.0f;
  float VoxelLandscapeNavigationInvokerRadius = 8500.0f;
  float VoxelLandscapeCollisionInvokerRadius = 10000.0f;
  float PathDirectionDegreeSensitivity = -1.0f;
  int32 MarkCountUntilTileRemoval = 5;
  double StuckTeleportTimeThreshold = 5.0;
  int32 MaxAStarLoops = 36;
  bool PopulateClosedSet = false;
  bool Use2DHeuristics = false;
  bool PreallocateEstimations = false;
  bool EnableRuzavNav = true;
  // Debug drawing.
  bool DrawDebugGrid = false;
  bool DrawDebugPaths = false;
};
