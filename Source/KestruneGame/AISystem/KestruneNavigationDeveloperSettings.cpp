#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"

#include <algorithm>
#include <cmath>
#include <thread>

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

QD_IMPLEMENT_STRUCT(FNavDebugData_Values, KestruneGame) {
  QD_PROPERTY(R, Color, CPF_Edit);
  QD_PROPERTY(R, Thickness, CPF_Edit);
  QD_PROPERTY(R, SizeMultiplier, CPF_Edit);
}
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
  R.Config("KestruneNavigation");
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
void UKestruneNavigationDeveloperSettings::PostInitProperties() {
  Super::PostInitProperties();
  auto Refuse = [](const char* Name, const FString& Given, const FString& Used) {
    UE_LOG(LogTemp, Warning, "[/Script/KestruneGame.KestruneNavigationDeveloperSettings] %s=%s cannot be used; %s is used instead",
           Name, *EscapeForLog(Given), *Used);
  };
  auto Positive = [&](const char* Name, auto& Value, auto Default) {
    if (std::isfinite(static_cast<double>(Value)) && Value > 0) return;
    Refuse(Name, FString::Printf("%g", static_cast<double>(Value)), FString::Printf("%g", static_cast<double>(Default)));
    Value = Default;
  };
  // Defaults as the class declares them.
  Positive("NavigationInvokerGenerationRadius", NavigationInvokerGenerationRadius, 3000.0f);
  Positive("NavigationInvokerRemovalRadius", NavigationInvokerRemovalRadius, 7000.0f);
  Positive("VoxelLandscapeNavigationInvokerRadius", VoxelLandscapeNavigationInvokerRadius, 8500.0f);
  Positive("VoxelLandscapeCollisionInvokerRadius", VoxelLandscapeCollisionInvokerRadius, 10000.0f);
  Positive("StuckTeleportTimeThreshold", StuckTeleportTimeThreshold, 5.0);
  Positive("MarkCountUntilTileRemoval", MarkCountUntilTileRemoval, 5);
  Positive("MaxAStarLoops", MaxAStarLoops, 36);
  if (std::isnan(PathDirectionDegreeSensitivity)) {
    Refuse("PathDirectionDegreeSensitivity", "nan", "-1");
    PathDirectionDegreeSensitivity = -1.0f;
  }
  // Worker threads: none is allowed (work then waits), more than the machine has is not.
  const int32 Cores = static_cast<int32>(std::max(1u, std::thread::hardware_concurrency()));
  auto Workers = [&](const char* Name, int32& Value, int32 Default) {
    if (Value >= 0 && Value <= Cores) return;
    const int32 Used = Value < 0 ? Default : Cores;
    Refuse(Name, FString::Printf("%d", Value), FString::Printf("%d", Used));
    Value = Used;
  };
  Workers("SurfaceAnalyzeWorkerStartPoolCount", SurfaceAnalyzeWorkerStartPoolCount, 3);
  Workers("WorldGridTaskWorkerStartPoolCount", WorldGridTaskWorkerStartPoolCount, 1);
}

const UKestruneNavigationDeveloperSettings* UKestruneNavigationDeveloperSettings::Get() {
  return GetSettingsDefault<UKestruneNavigationDeveloperSettings>();
}
