/*
 * Registers the navigation tuning in two layers: first the cost struct with its members, then the
 * settings class, which exposes that struct as a single property beside its own limits, radii and
 * switches. Get hands out the resulting settings object as const, so navigation code reads its
 * tuning from one place.
 */
#include "KestruneGame/Settings/KestruneNavigationDeveloperSettings.h"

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

// The members are marked CPF_Edit only, because the struct reaches the config as a whole through
// the NavCostConfig property of the settings class, which carries ConfigEdit.
QD_IMPLEMENT_STRUCT(FKestruneNavCostConfig, KestruneGame) {
  R.Property("SurfaceBaseCosts", &FKestruneNavCostConfig::SurfaceBaseCosts, CPF_Edit);
  R.Property("DefaultSurfaceCost", &FKestruneNavCostConfig::DefaultSurfaceCost, CPF_Edit);
  R.Property("BorderTileCost", &FKestruneNavCostConfig::BorderTileCost, CPF_Edit);
  R.Property("ClimbableTileCost", &FKestruneNavCostConfig::ClimbableTileCost, CPF_Edit);
  // Each property name is written out as a string beside its member pointer, so renaming the C++
  // member leaves the registered name as it was. Changing the string changes the name under which
  // the value is known, and values stored under the old one would no longer match.
  R.Property("TileDirectionsConsideredAsOpenArea", &FKestruneNavCostConfig::TileDirectionsConsideredAsOpenArea,
             CPF_Edit);
  R.Property("DirectionCosts", &FKestruneNavCostConfig::DirectionCosts, CPF_Edit);
  R.Property("MinVerticalFactor", &FKestruneNavCostConfig::MinVerticalFactor, CPF_Edit);
  R.Property("MinZDistanceToAcknowledge", &FKestruneNavCostConfig::MinZDistanceToAcknowledge, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UKestruneNavigationDeveloperSettings, KestruneGame) {
  using S = UKestruneNavigationDeveloperSettings;
  R.Config("KestruneNavigation");
  // The one property here with a struct type: every cost registered above travels inside it, so a
  // new cost is added to the struct's registration and not to this list.
  R.Property("NavCostConfig", &S::NavCostConfig, ConfigEdit);
  R.Property("SurfaceAnalyzeWorkerStartPoolCount", &S::SurfaceAnalyzeWorkerStartPoolCount, ConfigEdit);
  R.Property("WorldGridTaskWorkerStartPoolCount", &S::WorldGridTaskWorkerStartPoolCount, ConfigEdit);
  R.Property("NavigationInvokerGenerationRadius", &S::NavigationInvokerGenerationRadius, ConfigEdit);
  R.Property("NavigationInvokerRemovalRadius", &S::NavigationInvokerRemovalRadius, ConfigEdit);
  R.Property("VoxelLandscapeNavigationInvokerRadius", &S::VoxelLandscapeNavigationInvokerRadius, ConfigEdit);
  R.Property("VoxelLandscapeCollisionInvokerRadius", &S::VoxelLandscapeCollisionInvokerRadius, ConfigEdit);
  R.Property("PathDirectionDegreeSensitivity", &S::PathDirectionDegreeSensitivity, ConfigEdit);
  R.Property("MarkCountUntilTileRemoval", &S::MarkCountUntilTileRemoval, ConfigEdit);
  R.Property("StuckTeleportTimeThreshold", &S::StuckTeleportTimeThreshold, ConfigEdit);
  R.Property("MaxAStarLoops", &S::MaxAStarLoops, ConfigEdit);
  R.Property("PopulateClosedSet", &S::PopulateClosedSet, ConfigEdit);
  R.Property("Use2DHeuristics", &S::Use2DHeuristics, ConfigEdit);
  R.Property("PreallocateEstimations", &S::PreallocateEstimations, ConfigEdit);
  R.Property("EnableRuzavNav", &S::EnableRuzavNav, ConfigEdit);
  R.Property("DrawDebugGrid", &S::DrawDebugGrid, ConfigEdit);
  R.Property("DrawDebugPaths", &S::DrawDebugPaths, ConfigEdit);
}
// The pointer is const and comes from the shared helper; callers neither own nor free it.
const UKestruneNavigationDeveloperSettings* UKestruneNavigationDeveloperSettings::Get() {
  return GetSettingsDefault<UKestruneNavigationDeveloperSettings>();
}
