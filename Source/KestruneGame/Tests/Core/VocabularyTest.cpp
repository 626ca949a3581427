// Native tags, log categories, shared names and console variables of the game module.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "Core/Config.h"
#include "Core/ConsoleVariablesIni.h"
#include "Core/FileManager.h"
#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "KestruneGame/Core/KestruneGameModule.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Core/KestruneGlobals.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Core/Paths.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "Object/ModuleManager.h"
#include "World/Engine.h"

namespace {

TEST(KestruneGameplayTags, EveryNativeTagIsInTheTagTableByName) {
  const auto& Tags = KestruneGameplayTags::GetAllNativeTags();
  // Collects names, not definitions, so a tag defined twice counts once. The total of 41 has to
  // change along with the native tags.
  TSet<FName> Distinct;
  for (const FNativeGameplayTag* Tag : Tags) {
    EXPECT_EQ(UGameplayTagsManager::Get().RequestGameplayTag(Tag->GetTagName(), false), Tag->GetTag());
    Distinct.insert(Tag->GetTagName());
  }
  EXPECT_EQ(Num(Distinct), 41);
  // Tags no native code reads are still there for data and scripts.
  for (const char* Name : {"UI.HUD.EquipmentHotbar", "Customization.Gender.Female", "Customization.Gender.Male",
                           "UI.Map.Pin.SearchArea", "Platform.Trait.NeedsBrightnessAdjustment"}) {
    EXPECT_TRUE(UGameplayTagsManager::Get().RequestGameplayTag(FName(Name), false).IsValid()) << Name;
  }
  // The node is looked up to reach the developer comment, which the tag value itself does not
  // offer here.
  const FGameplayTagNode* Budget = UGameplayTagsManager::Get().FindTagNode(FName("ActorBudgetSource.Biome"));
  ASSERT_NE(Budget, nullptr);
  EXPECT_EQ(Budget->GetDevComment(), "Budgets for actor spawning based on biome distribution.");
}

TEST(KestruneGameplayTags, TheModalLayerDefinedTwiceIsOneTag) {
  const FGameplayTag ByName = UGameplayTagsManager::Get().RequestGameplayTag(FName("UI.Layer.Modal"));
  EXPECT_EQ(ByName, KestruneGameplayTags::TAG_UI_Layer_Modal.GetTag());
  FGameplayTagContainer All;
  UGameplayTagsManager::Get().RequestAllGameplayTags(All, true);
  int32 Count = 0;
  // The comparison adds 1 for a match and 0 otherwise, so Count is the number of entries named
  // UI.Layer.Modal. Two definitions of the tag must still give a single entry.
  for (const FGameplayTag& Tag : All.GetGameplayTagArray()) Count += Tag.GetTagName() == FName("UI.Layer.Modal");
  EXPECT_EQ(Count, 1);
}

TEST(KestruneLogChannels, DisplayCategoriesShowLogLinesOnceRaised) {
  // The default verbosity decides what is shown at first, the compile-time one how far it can be
  // raised. Camera starts at Display, one step stricter than Log, so its first line below is
  // swallowed; VeryVerbose lines can appear because they were not compiled out.
  EXPECT_EQ(LogKestruneCamera.GetDefaultVerbosity(), ELogVerbosity::Display);
  EXPECT_EQ(LogKestrune.GetDefaultVerbosity(), ELogVerbosity::Log);
  EXPECT_EQ(LogKestruneCamera.GetCompileTimeVerbosity(), ELogVerbosity::VeryVerbose);
  FLogCapture Log;
  UE_LOG(LogKestruneCamera, Log, "hidden at Display");
  LogKestruneCamera.SetVerbosity(ELogVerbosity::Log);
  UE_LOG(LogKestruneCamera, Log, "shown at Log");
  LogKestruneCamera.SetVerbosity(ELogVerbosity::VeryVerbose);
  UE_LOG(LogKestruneCamera, VeryVerbose, "shown at VeryVerbose");
  // The category is a global object, so a raised verbosity would otherwise carry over into later
  // tests.
  LogKestruneCamera.ResetVerbosity();
  EXPECT_FALSE(Log.Contains("hidden at Display"));
  EXPECT_TRUE(Log.Contains("shown at Log"));
  EXPECT_TRUE(Log.Contains("shown at VeryVerbose"));
}

TEST(KestruneGlobals, SharedNamesHoldTheirTexts) {
  EXPECT_EQ(KestruneStrings::WorldMetadataFileName, "World_Metadata.json");
  // These counts catch an entry added or dropped by accident, and the check of the last wildcard
  // name catches a changed end of that list. A deliberate change to a list has to be made here
  // too.
  EXPECT_EQ(Num(KestruneNames::ChildAssetEntryAttributes), 28);
  EXPECT_EQ(Num(KestruneNames::AssetEntryAttributes), 28);
  EXPECT_EQ(Num(KestruneNames::WildcardEntryAttributes), 19);
  EXPECT_EQ(KestruneNames::WildcardEntryAttributes.back(), FName("ChildIndex"));
  // The closing mark is the bare "</>" and does not repeat the style name.
  EXPECT_EQ(KestruneRichText::Wrap(KestruneRichText::Title, "Map"), "<Title>Map</>");
  EXPECT_EQ(FQDStaticMeshActorSettingsVersion::GUID.ToString(), "FBD3C6761E384E5A86F3F540097D1C28");
  // The module names the project when it starts up.
  FModuleManager::Get().LoadModule(FName("KestruneGame"));
  EXPECT_EQ(FApp::GetProjectName(), "SkarnvikDruvels");
}

class KestruneConsoleVariables_ : public ::testing::Test {
 protected:
  // The variables are shared by the whole process, so the reset runs on both sides: before,
  // against values left by other tests, and after, for those that follow.
  void SetUp() override { IConsoleManager::Get().ResetAllVariablesToDefaults(); }
  void TearDown() override { IConsoleManager::Get().ResetAllVariablesToDefaults(); }
  static IConsoleVariable* Find(const char* Name) { return IConsoleManager::Get().FindConsoleVariable(Name); }
};

TEST_F(KestruneConsoleVariables_, DefaultsTypesAndFlagsReadBackByName) {
  // Pins the number of variables, so adding or removing one means changing this figure. The loop
  // then checks that every listed name is really registered.
  EXPECT_EQ(Num(KestruneConsoleVariables::GetVariableNames()), 70);
  for (const char* Name : KestruneConsoleVariables::GetVariableNames()) EXPECT_NE(Find(Name), nullptr) << Name;

  struct FCase {
    const char* Name;
    EConsoleVariableType Type;
    const char* Value;
  };
  // Expected values are the text form that GetString gives for each type: a whole float has no
  // decimals ("300"), and a bool reads "false" and not "0".
  const FCase Cases[] = {
      {"ks.Tasks.WaitForLocations.TimeoutSeconds", EConsoleVariableType::Float, "300"},
      {"ks.Tasks.WaitForAllPCGTasks.GCBelowFreeMB", EConsoleVariableType::Int, "4096"},
      {"KS.DeviceProfile.Mobile.ResolutionQualityRecommendation", EConsoleVariableType::String, "0:75"},
      {"KS.DeviceProfile.Mobile.OverallQualityLimits", EConsoleVariableType::String, ""},
      {"ks.Voxel.TerrainProbe.LayerPath", EConsoleVariableType::String, ""},
      {"ks.Construction.UseInstancedStructures", EConsoleVariableType::Int, "1"},
      {"ks.Construction.SlowOperationThresholdMs", EConsoleVariableType::Float, "16"},
      {"Drone.Follow.OffsetRelativeToTarget", EConsoleVariableType::Int, "-1"},
      {"ks.Voxel.StampTies.MaxLogged", EConsoleVariableType::Int, "40"},
      {"ks.Voxel.TerrainProbe.HalfExtentCm", EConsoleVariableType::Float, "100000"},
      {"FoliageParallelFor", EConsoleVariableType::Bool, "false"},
      {"QD.ShowLoadingScreenReason", EConsoleVariableType::Bool, "false"},
      {"gpad.DefaultLeftStickInnerDeadZone", EConsoleVariableType::Float, "0.25"},
  };
  for (const FCase& Case : Cases) {
    IConsoleVariable* Variable = Find(Case.Name);
    // Asserted and not just expected, because the lines below go through the pointer.
    ASSERT_NE(Variable, nullptr) << Case.Name;
    EXPECT_EQ(Variable->GetVariableType(), Case.Type) << Case.Name;
    EXPECT_EQ(Variable->GetString(), Case.Value) << Case.Name;
  }
  EXPECT_EQ(Find("ks.Tasks.WaitForLocations.Mode")->GetHelp(),
            "0 = 'Wait For Locations' waits until every placed location's generation level is shown. 1 = finish at "
            "once without pinning anything (the pre-split behaviour, for comparison runs).");
  EXPECT_EQ(Find("ks.Construction.Free")->GetHelp(), "");

  EXPECT_TRUE(Find("Drone.CanTeleportToDrone")->TestFlags(ECVF_Cheat));
  EXPECT_FALSE(Find("Drone.Follow.InterpSpeed")->TestFlags(ECVF_Cheat));
  // The mask keeps the flag bits alone, so other bits stored in the same word cannot upset the
  // comparison.
  EXPECT_EQ(Find("KS.DeviceProfile.Console.TargetFPS")->GetFlags() & ECVF_FlagMask, 0x100u);
  for (const char* Axis : {"Drone.Follow.OffsetX", "Drone.Follow.OffsetY", "Drone.Follow.OffsetZ"}) {
    // The defaults are NaN, which is unequal even to itself, so a float comparison would fail.
    // Comparing the bits also pins which NaN it is.
    EXPECT_EQ(std::bit_cast<uint32>(Find(Axis)->GetFloat()), 0x7FC00000u) << Axis;
  }
}

TEST_F(KestruneConsoleVariables_, DeadZonesAreBoundToTheModulesFloats) {
  // Checks the binding in both directions: a console set shows up in the module's float, and a
  // direct write to the float shows up when the variable is read.
  Find("gpad.DefaultRightStickInnerDeadZone")->Set("0.4", ECVF_SetByConsole);
  EXPECT_FLOAT_EQ(KestruneConsoleVariables::DefaultRightStickInnerDeadZone, 0.4f);
  KestruneConsoleVariables::DefaultLeftStickInnerDeadZone = 0.1f;
  EXPECT_FLOAT_EQ(Find("gpad.DefaultLeftStickInnerDeadZone")->GetFloat(), 0.1f);
  // A direct write does not pass through the console, so the floats are put back by hand. 0.25 is
  // also the default the table above expects for the left stick.
  KestruneConsoleVariables::DefaultLeftStickInnerDeadZone = 0.25f;
  KestruneConsoleVariables::DefaultRightStickInnerDeadZone = 0.25f;
}

TEST_F(KestruneConsoleVariables_, AVariableSetInConfigOverridesItsDefault) {
  // Has to exist before the file is written and the engine starts, as the file goes under its
  // root. The third setting names no variable, and the start must get past it.
  FScopedConfigSandbox Sandbox;
  ASSERT_TRUE(FFileHelper::SaveStringToFile("[ConsoleVariables]\nks.Tasks.WaitForLocations.TimeoutSeconds=120\n"
                                            "ks.Voxel.StampTies.DumpLabels=stage End\nno.such.variable=1\n",
                                            Sandbox.GetRoot() + "/Config/DefaultEngine.ini"));
  UEngine* Engine = NewObject<UEngine>(GetTransientPackage());
  Engine->Init();
  EXPECT_FLOAT_EQ(KestruneConsoleVariables::CVarks_Tasks_WaitForLocations_TimeoutSeconds.GetValueOnGameThread(), 120.f);
  EXPECT_EQ(Find("ks.Voxel.StampTies.DumpLabels")->GetString(), "stage End");
  EXPECT_EQ(Find("ks.Tasks.WaitForLocations.TimeoutSeconds")->GetSetBy(), ECVF_SetByConsoleVariablesIni);
  // The console still wins over configuration.
  EXPECT_TRUE(Find("ks.Tasks.WaitForLocations.TimeoutSeconds")->Set("5", ECVF_SetByConsole));
  // Returns the number of settings applied. Of the three lines one names no variable and one is
  // refused because the console set that value, which leaves DumpLabels: 1.
  EXPECT_EQ(ApplyCVarSettingsFromIni("ConsoleVariables", GEngineIni, ECVF_SetByConsoleVariablesIni), 1);
  EXPECT_FLOAT_EQ(Find("ks.Tasks.WaitForLocations.TimeoutSeconds")->GetFloat(), 5.f);
  // The engine is shut down and collected while the sandbox is still in place, so it does not
  // outlive the configuration it was started with.
  Engine->PreExit();
  Engine->MarkAsGarbage();
  CollectGarbage();
}

TEST_F(KestruneConsoleVariables_, AnAmdAdapterTurnsHardwareRayTracingOff) {
  Find("r.RayTracing.Enable")->Set("true", ECVF_SetByConsole);
  // An empty adapter name, as well as one from another vendor, must leave ray tracing as it was.
  FKestruneGameModule::ApplyGraphicsAdapterWorkarounds("");
  FKestruneGameModule::ApplyGraphicsAdapterWorkarounds("NVIDIA GeForce");
  EXPECT_TRUE(Find("r.RayTracing.Enable")->GetBool());
  // Drops the value set from the console, so the AMD case starts from values set by code. Both
  // switches are turned on first, since a switch that was already off would prove nothing.
  IConsoleManager::Get().ResetAllVariablesToDefaults();
  Find("r.RayTracing.Enable")->Set("true", ECVF_SetByCode);
  Find("r.Lumen.HardwareRayTracing")->Set("true", ECVF_SetByCode);
  FKestruneGameModule::ApplyGraphicsAdapterWorkarounds("AMD Radeon RX 7900");
  EXPECT_FALSE(Find("r.RayTracing.Enable")->GetBool());
  EXPECT_FALSE(Find("r.Lumen.HardwareRayTracing")->GetBool());
}

TEST(KestruneGameModule, LoadsLikeThePlugInModulesAndRunsHeadless) {
  FModuleManager& Modules = FModuleManager::Get();
  ASSERT_TRUE(Modules.IsModuleRegistered(FKestruneGameModule::GetModuleName()));
  EXPECT_NE(Modules.LoadModule(FKestruneGameModule::GetModuleName()), nullptr);
  // Leaves the module unloaded for the tests that follow, so a test that depends on its startup
  // has to load it itself, as the shared names test does.
  EXPECT_TRUE(Modules.UnloadModule(FKestruneGameModule::GetModuleName()));
}

}  // namespace

#include "KestruneGame/Inventory/QD_InventoryItemDefinition.h"
#include "Script/ScriptBindRegistry.h"

namespace {
TEST(KestruneScriptBinds, TheItemParameterTypeIsBoundAtOrder100) {
  FScriptBindRegistry& Registry = FScriptBindRegistry::Get();
  // Without this flag the test would pass when no bind of that name exists, as the order check
  // inside the loop would never run.
  bool bFound = false;
  for (const FScriptBindRegistry::FBindInfo& Bind : Registry.GetBinds()) {
    if (Bind.Name == FName("InventoryItemParam")) {
      bFound = true;
      EXPECT_EQ(Bind.Order, 100);
    }
  }
  EXPECT_TRUE(bFound);
  // Registering a bind only stores it; the type, its methods and its constructor are looked up
  // after the binds have been called.
  Registry.CallBinds();
  EXPECT_NE(Registry.FindType("FInventoryItemParam"), nullptr);
  // Methods are found by their full declaration, so a changed return type, a lost const or a lost
  // no_discard makes the lookup fail just as a missing method does.
  EXPECT_NE(Registry.FindMethodByDeclaration(
                "FInventoryItemParam", "TSubclassOf<UQD_InventoryItemDefinition> GetDefinition() const no_discard"),
            nullptr);
  EXPECT_NE(Registry.FindMethodByDeclaration("FInventoryItemParam",
                                             "UQD_InventoryItemInstance GetInstance() const no_discard"),
            nullptr);
  EXPECT_NE(Registry.FindBehaviour("FInventoryItemParam", EScriptBehaviour::Construct,
                                   "void f(UQD_InventoryItemInstance InInstance)"),
            nullptr);

  auto* Instance = NewObject<UQD_InventoryItemInstance>(GetTransientPackage());
  // The parameter is built from an instance alone, so the definition it returns has to come from
  // this field.
  Instance->ItemDefinition = UQD_InventoryItemDefinition::StaticClass();
  const FInventoryItemParam FromInstance(Instance);
  EXPECT_EQ(FromInstance.GetInstance(), Instance);
  EXPECT_EQ(FromInstance.GetDefinition().Get(), UQD_InventoryItemDefinition::StaticClass());
  Instance->MarkAsGarbage();
}
}  // namespace

#include "Core/CustomVersion.h"
#include "QD_WorldSeedBlueprintFunctionLibrary.h"
#include "KestruneGame/Voxel/QD_VoxelFunctionLibrary.h"
#include "Voxel/VoxelGraphFunctions.h"

namespace {
// Stands in for a settings object with a water level. The game module cannot know this type, so
// the graph function has to get at the value through reflection.
class UWaterSettingsForTest : public UObject {
  QD_CLASS(UWaterSettingsForTest, UObject)
 public:
  double WaterLevel = -120.5;
};
}  // namespace

QD_IMPLEMENT_CLASS(UWaterSettingsForTest, KestruneGameTests) {
  // Registers the field under the name by which the graph function finds it; without this line the
  // member exists in C++ but not for a lookup by name.
  R.Property("WaterLevel", &UWaterSettingsForTest::WaterLevel);
}

namespace {
TEST(KestruneStartupRegistrations, VersionAndVoxelGraphFunctionsAreRegistered) {
  const TOptional<FCustomVersion> Version = FCurrentCustomVersions::Get(FQDStaticMeshActorSettingsVersion::GUID);
  // Checked first because the lines below read through the optional.
  ASSERT_TRUE(Version.has_value());
  EXPECT_EQ(Version->Version, 1);
  EXPECT_EQ(Version->FriendlyName, "QDStaticMeshActorSettingsVer");

  const FVoxelGraphFunction* Seed = FVoxelGraphFunctions::Find("QD_VoxelFunctionLibrary", "GetSeed");
  const FVoxelGraphFunction* Water = FVoxelGraphFunctions::Find("QD_VoxelFunctionLibrary", "GetWaterLevel");
  // Both lookups go by library and function name and give null when nothing is registered, so they
  // are asserted before the calls.
  ASSERT_NE(Seed, nullptr);
  ASSERT_NE(Water, nullptr);
  // The seed does not depend on the object passed in, so null is enough here.
  EXPECT_EQ((*Seed)(nullptr), static_cast<double>(UQD_WorldSeedBlueprintFunctionLibrary::GetWorldSeed()));
  auto* Settings = NewObject<UWaterSettingsForTest>(GetTransientPackage());
  // -120.5 has an exact float form, so the narrowing to float loses nothing.
  EXPECT_FLOAT_EQ(static_cast<float>((*Water)(Settings)), -120.5f);
  // Without a settings object the water level is 0, not an error.
  EXPECT_EQ((*Water)(nullptr), 0.0);
  Settings->MarkAsGarbage();
}
}  // namespace
