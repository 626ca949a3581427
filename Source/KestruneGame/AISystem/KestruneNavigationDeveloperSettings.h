/*
 * Holds the tuning values of the grid navigation with the defaults that apply until something sets
 * them. Movement costs and drawing styles are grouped in small structs, and the settings class
 * contains them by value beside its plain limits, radii and switches. Readers reach them through
 * the static Get.
 */
#pragma once
// Tuning of the Ruzav grid navigation, in "KestruneNavigation".

#include "Core/Math/Color.h"
#include "Framework/DeveloperSettings.h"
#include "KestruneGame/AISystem/RuzavGridTypes.h"

// Costs of moving over the navigation grid.
struct FNavCostConfig {
  QD_STRUCT(FNavCostConfig)

  // By surface kind; DefaultSurfaceCost where none is given.
  TMap<ETileSurfaceType, float> SurfaceBaseCosts;
  float DefaultSurfaceCost = 2.0f;
  // The defaults set this to 2.5 times DefaultSurfaceCost and ClimbableTileCost to 5 times it (2,
  // 5 and 10), so changing one alone shifts the balance between them.
  float BorderTileCost = 5.0f;
  float ClimbableTileCost = 10.0f;
  int32 TileDirectionsConsideredAsOpenArea = 7;
  TMap<int32, float> DirectionCosts;
  float MinVerticalFactor = 0.3f;
  float MinZDistanceToAcknowledge = 50.0f;
};

// The drawing style of one debug layer.
struct FNavDebugData_Values {
  QD_STRUCT(FNavDebugData_Values)
  FColor Color = FColor(0, 0, 0, 0);
  float Thickness = 0.25f;
  float SizeMultiplier = 0.98f;
};

// Adds an on/off switch, off by default, to a drawing style. The layers of the settings class use
// the plain style and carry no such switch.
struct FNavDebugDataSimple_Values {
  QD_STRUCT(FNavDebugDataSimple_Values)
  bool Show = false;
  FNavDebugData_Values DebugData;
};

class UKestruneNavigationDeveloperSettings : public UDeveloperSettings {
  QD_CLASS(UKestruneNavigationDeveloperSettings, UDeveloperSettings)

  FName GetSectionName() const override { return FName("Ruzav Navigation"); }

  // The settings are shared by all readers, hence the const pointer.
  static const UKestruneNavigationDeveloperSettings* Get();

  FNavCostConfig NavCostConfig;
  int32 SurfaceAnalyzeWorkerStartPoolCount = 3;
  int32 WorldGridTaskWorkerStartPoolCount = 1;
  // The four radii rise by default from 3000 through 7000 and 8500 to 10000, so each encloses the
  // one before. That order rests on the values alone, so check the neighbours when changing one.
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
  // Debug drawing styles, one per layer.
  FNavDebugData_Values LoadedGrids;
  FNavDebugData_Values NonOverlappingOctreeTiles;
  FNavDebugData_Values OverlappingOctreeTiles;
  FNavDebugData_Values OverlappingNeighboringTiles;
  FNavDebugData_Values NavigatableOctreeTileConnections;
  FNavDebugData_Values GroundConnections;
  FNavDebugData_Values GroundConnectionPoints;
  FNavDebugData_Values ClimbingConnections;
  FNavDebugData_Values ClimbingTraces;
  FNavDebugData_Values ClimbingConnectionPoints;
  FNavDebugData_Values GroundAndAirConnections;
  FNavDebugData_Values GroundToAirTileConnections;
  FNavDebugData_Values AirToGroundTileConnections;
  FNavDebugData_Values NavigatableOctreeTiles;
  FNavDebugData_Values OctreeCornerTiles;
  FNavDebugData_Values AirGridTileConnections;
  FNavDebugData_Values AirGridTileAirConnections;
  FNavDebugData_Values NeighborBorderAirTiles;
  FNavDebugData_Values AirTileToGroundFlowField;
  FNavDebugData_Values AirBorderTiles;
  FNavDebugData_Values ClimbToAlgorithm;
};
