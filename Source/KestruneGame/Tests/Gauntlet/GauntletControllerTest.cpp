/*
 * Drives the Gauntlet controller through scripted lists of states, without loading any map.
 * MakeSettings builds a settings asset from JSON text and registers it, and Run starts the
 * framework and ticks it until an exit code arrives. The fixture replaces the framework's level
 * opening with a handler that records the map's name and reports the matching state at once. Tests
 * then compare the recorded maps, the exit codes and the log. The framework is a singleton, so its
 * handlers have to be removed after each test.
 */
#include <gtest/gtest.h>

#include "Framework/AssetManager.h"
#include "KestruneGame/Gauntlet/KestruneGauntletControllerBase.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Testing/EngineTestFixture.h"
#include "UI/LoadingScreenManager.h"
#include "World/GameInstance.h"
#include "World/World.h"

// Finishes at its first tick with the name of its state as the reason.
class UTestFinishingState : public UKestruneGauntletStateTest {
  QD_CLASS(UTestFinishingState, UKestruneGauntletStateTest)
 public:
  // Counts begun states over all instances of the class. The counter is static, so SetUp has to
  // put it back to 0 for each test.
  void ReceiveBeginTest() override { ++Begun; }
  void ReceiveTick(float, float) override { TestFinished(true, StateName.ToString() + " done"); }
  static inline int32 Begun = 0;
};
QD_IMPLEMENT_CLASS(UTestFinishingState, KestruneGameTests) {}

// Never reports an end.
class UTestIdleState : public UKestruneGauntletStateTest {
  QD_CLASS(UTestIdleState, UKestruneGauntletStateTest)
};
QD_IMPLEMENT_CLASS(UTestIdleState, KestruneGameTests) {}

class UTestGauntletController : public UKestruneGauntletControllerBase {
  // MakeSettings refers to this class by its script path, which leaves out the U prefix:
  // /Script/KestruneGameTests.TestGauntletController.
  QD_CLASS(UTestGauntletController, UKestruneGauntletControllerBase)
};
QD_IMPLEMENT_CLASS(UTestGauntletController, KestruneGameTests) {}

class GauntletControllerTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    FGauntletFramework& Framework = FGauntletFramework::Get();
    // The framework reports the state of a world once it has loaded.
    Framework.OpenLevelHandler = [this](const TSoftObjectPtr<UWorld>& Level) {
      // "/Game/Maps/GA.GA" is recorded as "GA", and the same name becomes the new state. The
      // change happens inside the call that asked for the level.
      Opened.push_back(Level.ToSoftObjectPath().GetAssetName());
      FGauntletFramework::Get().ChangeState(FName(Level.ToSoftObjectPath().GetAssetName()));
    };
    Framework.OnEndTest = [this](int32 Code) { Ends.push_back(Code); };
    if (ULoadingScreenManager* Loading = GameInstance->GetSubsystem<ULoadingScreenManager>()) {
      ASSERT_FALSE(Loading->IsShowingLoadingScreen());
    }
    UTestFinishingState::Begun = 0;
    bExpectObjectCountAtBaseline = false;  // the settings asset stays loaded
  }
  void TearDown() override {
    FGauntletFramework& Framework = FGauntletFramework::Get();
    // The run is stopped before its handlers go. Both handlers capture this fixture, so leaving
    // them in the singleton would let a later run call into a destroyed object.
    Framework.Stop();
    Framework.OpenLevelHandler = nullptr;
    Framework.OnEndTest = nullptr;
    FEngineTestFixture::TearDown();
  }
  // Settings for UTestGauntletController: one entry per (world, state class, time limit).
  void MakeSettings(const FString& Name, std::initializer_list<std::tuple<const char*, const char*, float>> States) {
    FString Entries;
    for (const auto& [World, Class, Limit] : States) {
      // The comma goes in front of every entry but the first, as JSON allows none after the last.
      if (!Entries.empty()) Entries += ",";
      // The entry {"GB", "TestIdleState", 0.5f} becomes World "/Game/Maps/GB.GB", StateTest
      // "/Script/KestruneGameTests.TestIdleState" and a limit of 0.5. The world's name is passed
      // twice, as package and as object.
      Entries += FString::Printf(R"({"World": "/Game/Maps/%s.%s", "StateTest": "/Script/KestruneGameTests.%s", "MaxTimeInStateSeconds": %g})",
                                 World, World, Class, Limit);
    }
    const FString Path = "/Game/Gauntlet/" + Name + "." + Name;
    const FString Json = R"({"Class": "/Script/KestruneGame.KestruneGauntletControllerSettings", "Properties": {"OwningGauntlet": "/Script/KestruneGameTests.TestGauntletController", "GauntletControllerData": [)" +
                         Entries + "]}}";
    FString Error;
    UObject* Asset = FDataAssetLoader::LoadAssetFromText(Path, Json, &Error);
    ASSERT_NE(Asset, nullptr) << *Error;
    auto* Settings = Cast<UKestruneGauntletControllerSettings>(Asset);
    ASSERT_NE(Settings, nullptr);
    ASSERT_TRUE(Settings->GetPrimaryAssetId().IsValid());
    // The asset was made from text, so the asset manager is told its id and path here; the
    // controller looks its settings up by asset id.
    UAssetManager::Get().AddDynamicAsset(Settings->GetPrimaryAssetId(), Path);
  }
  void Run() {
    ASSERT_TRUE(FGauntletFramework::Get().Start(GameInstance, UTestGauntletController::StaticClass()));
    // The run starts on a map that is no test world.
    FGauntletFramework::Get().NotifyPostMapChange(World);
    // Ticks 0.1 seconds at a time and stops at the first exit code. The cap of 600 ticks is 60
    // simulated seconds, well above the limits used here, so a stuck run fails on an empty Ends.
    for (int32 Frame = 0; Frame < 600 && Ends.empty(); ++Frame) FGauntletFramework::Get().Tick(0.1f);
  }
  TArray<FString> Opened;
  TArray<int32> Ends;
};

TEST_F(GauntletControllerTest, ThreeStatesRunInOrderAndTheRunEndsWithZero) {
  MakeSettings("ThreeStates", {{"GA", "TestFinishingState", 5.f}, {"GB", "TestIdleState", 0.5f}, {"GC", "TestFinishingState", 5.f}});
  Run();
  EXPECT_EQ(Opened, (TArray<FString>{"GA", "GB", "GC"}));
  // GA and GC use the counting state, GB the idle one. GB never finishes by itself, so reaching GC
  // shows that a state whose 0.5 seconds run out hands over to the next without failing the run.
  EXPECT_EQ(UTestFinishingState::Begun, 2);
  ASSERT_EQ(Ends, (TArray<int32>{0}));
  EXPECT_TRUE(Log.Contains("EndTest: " + FGauntletFramework::Get().GetController()->GetName() +
                           " ExitCode: 0 Reason: TestFinished: GC done"));
  EXPECT_TRUE(Log.ContainsSubstring(": Profiler started"));
}

TEST_F(GauntletControllerTest, AStateWithoutTimeEndsTheRunOnceWithMinusOne) {
  MakeSettings("BadState", {{"GA", "TestFinishingState", 5.f}, {"GB", "TestFinishingState", 0.f}});
  Run();
  // GB is refused for its limit of 0 before its map is opened, so GA remains the only one
  // recorded.
  EXPECT_EQ(Opened, (TArray<FString>{"GA"}));
  ASSERT_EQ(Ends, (TArray<int32>{-1})) << "nothing reports 0 after the failure";
  EXPECT_TRUE(Log.Contains("MaxTimeInStateSeconds not larger than zero!"));
  EXPECT_TRUE(Log.ContainsSubstring("ExitCode: -1 Reason: Invalid NextTestData"));
  EXPECT_FALSE(Log.ContainsSubstring("ExitCode: 0"));
}

TEST_F(GauntletControllerTest, MissingSettingsEndTheRun) {
  ASSERT_TRUE(FGauntletFramework::Get().Start(GameInstance, UQD_GauntletController_CollectPSO::StaticClass()));
  // No settings were registered for this controller. Start still returns true, but the run has
  // already ended with -1 inside that call, before any map change or tick.
  EXPECT_EQ(Ends, (TArray<int32>{-1}));
  EXPECT_TRUE(Log.ContainsSubstring("Reason: Couldn't find AssetId"));
}
