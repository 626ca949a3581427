/*
 * Registers three navigation structs and the navigation settings class with reflection, and hands
 * out the shared settings object. Struct members are tagged CPF_Edit and class members ConfigEdit,
 * so the structs describe how a value is edited while the class ties whole values to a config. Get
 * is the read path, and it returns a const pointer.
 */
#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"

#include "KestruneGame/Settings/KestruneDeveloperSettings.h"
#include "KestruneGame/Settings/KestruneGameplayEffectsSettings.h"
#include "KestruneGame/Settings/KestrunePlatformEmulationSettings.h"
#include "KestruneGame/Settings/KestruneSettingsRegistrationHelpers.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "KestruneGame/Settings/QD_DeveloperLoreSettings.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/Settings/QD_RevelDeveloperSettings.h"
#include "Object/Reflection.h"
#include "World/Engine.h"

using namespace SettingsRegistration;

// One registration serves the debug layers declared with this struct, so a style field added here
// shows up in each of them.
QD_IMPLEMENT_STRUCT(FNavDebugData_Values, KestruneGame) {
  QD_PROPERTY(R, Color, CPF_Edit);
  QD_PROPERTY(R, Thickness, CPF_Edit);
  QD_PROPERTY(R, SizeMultiplier, CPF_Edit);
}
// DebugData is registered as one nested struct; its colour, thickness and size come from the
// registration of FNavDebugData_Values.
QD_IMPLEMENT_STRUCT(FNavDebugDataSimple_Values, KestruneGame) {
  QD_PROPERTY(R, Show, CPF_Edit);
  QD_PROPERTY(R, DebugData, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FNavCostConfig, KestruneGame) {
  QD_PROPERTY(R, SurfaceBaseCosts, CPF_Edit);
  QD_PROPERTY(R, DefaultSurfaceCost, CPF_Edit);
  QD_PROPERTY(R, BorderTileCost, CPF_Edit);
  QD_PROPERTY(R, ClimbableTileCost, CPF_Edit);
  QD_PROPERTY(R, TileDirectionsConsideredAsOpenArea,
             CPF_Edit);
  QD_PROPERTY(R, DirectionCosts, CPF_Edit);
  QD_PROPERTY(R, MinVerticalFactor, CPF_Edit);
  QD_PROPERTY(R, MinZDistanceToAcknowledge, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UKestruneNavigationDeveloperSettings, KestruneGame) {
  // The config name is separate from the section name "Ruzav Navigation" that GetSectionName
  // returns, so changing one leaves the other as it is.
  R.Config("KestruneNavigation");
  // The whole cost table is a single property here. A new cost field is registered under
  // FNavCostConfig and needs no further line in this class.
  QD_PROPERTY(R, NavCostConfig, ConfigEdit);
  QD_PROPERTY(R, SurfaceAnalyzeWorkerStartPoolCount, ConfigEdit);
  QD_PROPERTY(R, WorldGridTaskWorkerStartPoolCount, ConfigEdit);
  QD_PROPERTY(R, NavigationInvokerGenerationRadius, ConfigEdit);
  QD_PROPERTY(R, NavigationInvokerRemovalRadius, ConfigEdit);
  QD_PROPERTY(R, VoxelLandscapeNavigationInvokerRadius, ConfigEdit);
  QD_PROPERTY(R, VoxelLandscapeCollisionInvokerRadius, ConfigEdit);
  QD_PROPERTY(R, PathDirectionDegreeSensitivity, ConfigEdit);
  QD_PROPERTY(R, MarkCountUntilTileRemoval, ConfigEdit);
  QD_PROPERTY(R, StuckTeleportTimeThreshold, ConfigEdit);
  QD_PROPERTY(R, MaxAStarLoops, ConfigEdit);
  QD_PROPERTY(R, PopulateClosedSet, ConfigEdit);
  QD_PROPERTY(R, Use2DHeuristics, ConfigEdit);
  QD_PROPERTY(R, PreallocateEstimations, ConfigEdit);
  QD_PROPERTY(R, EnableRuzavNav, ConfigEdit);
  // From here on the properties are debug layer styles. A layer added to the class needs its own
  // line here before reflection knows of it.
  QD_PROPERTY(R, LoadedGrids, ConfigEdit);
  QD_PROPERTY(R, NonOverlappingOctreeTiles, ConfigEdit);
  QD_PROPERTY(R, OverlappingOctreeTiles, ConfigEdit);
  QD_PROPERTY(R, OverlappingNeighboringTiles, ConfigEdit);
  QD_PROPERTY(R, NavigatableOctreeTileConnections, ConfigEdit);
  QD_PROPERTY(R, GroundConnections, ConfigEdit);
  QD_PROPERTY(R, GroundConnectionPoints, ConfigEdit);
  QD_PROPERTY(R, ClimbingConnections, ConfigEdit);
  QD_PROPERTY(R, ClimbingTraces, ConfigEdit);
  QD_PROPERTY(R, ClimbingConnectionPoints, ConfigEdit);
  QD_PROPERTY(R, GroundAndAirConnections, ConfigEdit);
  QD_PROPERTY(R, GroundToAirTileConnections, ConfigEdit);
  QD_PROPERTY(R, AirToGroundTileConnections, ConfigEdit);
  QD_PROPERTY(R, NavigatableOctreeTiles, ConfigEdit);
  QD_PROPERTY(R, OctreeCornerTiles, ConfigEdit);
  QD_PROPERTY(R, AirGridTileConnections, ConfigEdit);
  QD_PROPERTY(R, AirGridTileAirConnections, ConfigEdit);
  QD_PROPERTY(R, NeighborBorderAirTiles, ConfigEdit);
  QD_PROPERTY(R, AirTileToGroundFlowField, ConfigEdit);
  QD_PROPERTY(R, AirBorderTiles, ConfigEdit);
  QD_PROPERTY(R, ClimbToAlgorithm, ConfigEdit);
}
// The lookup goes by class alone, so callers need no world or instance, and the const result keeps
// them from writing shared tuning by way of it.
const UKestruneNavigationDeveloperSettings* UKestruneNavigationDeveloperSettings::Get() {
  return GetSettingsDefault<UKestruneNavigationDeveloperSettings>();
}
