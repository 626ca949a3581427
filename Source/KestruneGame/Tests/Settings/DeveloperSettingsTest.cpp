// The game's developer settings: defaults from the classes, overrides from configuration.
#include <gtest/gtest.h>

#include "Core/FileManager.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Settings/KestruneDeveloperSettings.h"
#include "KestruneGame/Settings/KestruneGameplayEffectsSettings.h"
#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"
#include "KestruneGame/Settings/KestrunePlatformEmulationSettings.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/Settings/QD_RevelDeveloperSettings.h"
#include "Testing/EngineTestFixture.h"
#include "Object/ModuleManager.h"

namespace {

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
  EXPECT_TRUE(UQD_RevelDeveloperSettings::Get()->RevelActor.IsNull());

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
  FScopedConfigSandbox Sandbox;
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
