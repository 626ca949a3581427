// The game's developer settings: defaults from the classes, overrides from configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Settings/KestruneDeveloperSettings.h"
#include "KestruneGame/Settings/KestruneGameplayEffectsSettings.h"
#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"
#include "KestruneGame/Settings/KestrunePlatformEmulationSettings.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/Revel/QD_RevelSubsystem.h"
#include "KestruneGame/Settings/QD_RevelDeveloperSettings.h"
#include "Testing/EngineTestFixture.h"
#include "Object/ModuleManager.h"

namespace {

// Checks the settings classes in three steps: the values their default objects hold, the values a
// config file puts over them, and the values left after unusable numbers are replaced. The first
// test reads the shared objects returned by Get and leaves their fields alone, while the other two
// change objects of their own, so the shared defaults stay as they were. A config file reaches a
// class through the config name in the first test's table.
TEST(KestruneDeveloperSettings, ClassesCarryTheirDefaultsAndConfigNames) {
  const UKestruneDeveloperSettings* Developer = UKestruneDeveloperSettings::Get();
  ASSERT_NE(Developer, nullptr);
  EXPECT_FALSE(Developer->TestFullGameFlowInPIE);
  EXPECT_EQ(Developer->DeveloperCulture, "en");
  EXPECT_TRUE(Developer->EnableCheatsToRun);
  EXPECT_TRUE(Developer->CheatsToRun.empty());
  // The module names the project when it starts up.
  FModuleManager::Get().LoadModule(FName("KestruneGame"));
  EXPECT_EQ(Developer->GetCategoryName(), FName("SkarnvikDruvels"));
  EXPECT_EQ(UKestrunePlatformEmulationSettings::Get()->GetCategoryName(), FName("SkarnvikDruvels"));
  EXPECT_TRUE(UKestrunePlatformEmulationSettings::Get()->PretendPlatform.IsNone());

  const UKestruneNavigationDeveloperSettings* Navigation = UKestruneNavigationDeveloperSettings::Get();
  EXPECT_FLOAT_EQ(Navigation->NavCostConfig.DefaultSurfaceCost, 2.0f);
  EXPECT_FLOAT_EQ(Navigation->NavCostConfig.ClimbableTileCost, 10.0f);
  EXPECT_EQ(Navigation->NavCostConfig.TileDirectionsConsideredAsOpenArea, 7);
  EXPECT_EQ(Navigation->SurfaceAnalyzeWorkerStartPoolCount, 3);
  EXPECT_FLOAT_EQ(Navigation->VoxelLandscapeCollisionInvokerRadius, 10000.0f);
  EXPECT_FLOAT_EQ(Navigation->PathDirectionDegreeSensitivity, -1.0f);
  EXPECT_EQ(Navigation->MaxAStarLoops, 36);
  EXPECT_TRUE(Navigation->EnableRuzavNav);
  EXPECT_FALSE(UKestruneTags::Get()->TagCharacter.Druvel.IsValid());
  EXPECT_EQ(UQD_RevelDeveloperSettings::Get()->RevelActor.Get(), AQD_RevelSubsystemActor::StaticClass());

  // Pairs a class with its config name, which picks the ini file: KestruneNavigation is why the
  // override test writes DefaultKestruneNavigation.ini.
  struct FCase {
    UClass* Class;
    const char* Config;
  };
  const FCase Cases[] = {{UKestruneDeveloperSettings::StaticClass(), "EditorPerProjectUserSettings"},
                         {UKestrunePlatformEmulationSettings::StaticClass(), "EditorPerProjectUserSettings"},
                         {UQD_LocalizationDeveloperSettings::StaticClass(), "Localization"},
                         {UQD_RevelDeveloperSettings::StaticClass(), "Ruvir"},
                         {UKestruneGameplayEffectsSettings::StaticClass(), "KestruneGameplayEffectsSettings"},
                         {UKestruneNavigationDeveloperSettings::StaticClass(), "KestruneNavigation"},
                         {UKestruneTags::StaticClass(), "KestruneTags"}};
  for (const FCase& Case : Cases) EXPECT_EQ(Case.Class->GetConfigName(), FName(Case.Config)) << Case.Config;
}

TEST(KestruneDeveloperSettings, ConfigurationOverridesTheDefaults) {
  // The ini is written under the sandbox's root and LoadConfig has to find it there, so the
  // sandbox must outlive both calls.
  FScopedConfigSandbox Sandbox;
  // The section is the class's script path without the U prefix. ASSERT ends the test if the file
  // can't be written, as the checks below would then only see defaults.
  ASSERT_TRUE(FFileHelper::SaveStringToFile(
      "[/Script/KestruneGame.KestruneNavigationDeveloperSettings]\nMaxAStarLoops=64\n"
      "NavCostConfig=(DefaultSurfaceCost=3.5,BorderTileCost=5.0)\n",
      Sandbox.GetRoot() + "/Config/DefaultKestruneNavigation.ini"));
  auto* Settings = NewObject<UKestruneNavigationDeveloperSettings>(GetTransientPackage());
  Settings->LoadConfig();
  EXPECT_EQ(Settings->MaxAStarLoops, 64);
  EXPECT_FLOAT_EQ(Settings->NavCostConfig.DefaultSurfaceCost, 3.5f);
  EXPECT_EQ(Settings->SurfaceAnalyzeWorkerStartPoolCount, 3) << "keys the file does not name keep their defaults";
  Settings->MarkAsGarbage();
}

}  // namespace

namespace {
// Navigation numbers from the ini that would abort the host (a thread count past the machine)
// or never work (a NaN radius, a negative loop count) are replaced, each with a message.
TEST(KestruneDeveloperSettings, NavigationNumbersThatCannotWorkGetTheirDefaults) {
  FLogCapture Log;
  auto* Settings = NewObject<UKestruneNavigationDeveloperSettings>();
  // NewObject has already run PostInitProperties once, so the bad values are put in afterwards and
  // the call is repeated by hand below.
  Settings->SurfaceAnalyzeWorkerStartPoolCount = 2147483647;
  Settings->WorldGridTaskWorkerStartPoolCount = -4;
  // NaN compares false with any number, so a plain test for a radius below zero would let it
  // through.
  Settings->NavigationInvokerGenerationRadius = std::nanf("");
  Settings->VoxelLandscapeCollisionInvokerRadius = -1.0f;
  Settings->MaxAStarLoops = 0;
  Settings->PostInitProperties();
  // Worker counts move to the nearest end of their range, not to their defaults: 2147483647
  // becomes the machine's thread count and -4 becomes 1. The max with 1 is needed because
  // hardware_concurrency may return 0.
  EXPECT_EQ(Settings->SurfaceAnalyzeWorkerStartPoolCount, static_cast<int32>(std::max(1u, std::thread::hardware_concurrency())));
  EXPECT_EQ(Settings->WorldGridTaskWorkerStartPoolCount, 1);
  // The radii and the loop count do go back to their defaults; 10000 and 36 are the values the
  // first test reads.
  EXPECT_EQ(Settings->NavigationInvokerGenerationRadius, 3000.0f);
  EXPECT_EQ(Settings->VoxelLandscapeCollisionInvokerRadius, 10000.0f);
  EXPECT_EQ(Settings->MaxAStarLoops, 36);
  EXPECT_EQ(Settings->NavigationInvokerRemovalRadius, 7000.0f) << "a good value stays";
  // A message has to hold the property name with the rejected value, not the replacement, so the
  // log leads back to the bad entry.
  for (const char* Name : {"SurfaceAnalyzeWorkerStartPoolCount=2147483647", "WorldGridTaskWorkerStartPoolCount=-4",
                           "NavigationInvokerGenerationRadius=nan", "VoxelLandscapeCollisionInvokerRadius=-1", "MaxAStarLoops=0"}) {
    EXPECT_TRUE(Log.ContainsSubstring(Name)) << Name;
  }
  Settings->MarkAsGarbage();
}
}  // namespace
