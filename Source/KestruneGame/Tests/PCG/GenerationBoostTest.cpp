// Generation boosts by reason and the runtime-generation hold, seen through the scheduler's
// console variables.
#include <gtest/gtest.h>

#include "Core/Console.h"
#include "PCG/PCGRuntimeGeneration.h"
#include "KestruneGame/PCG/QD_PCGGenerationBoostSubsystem.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "Voxel/VoxelWorld.h"
#include "World/World.h"

namespace {

// The check comes before the dereference, so a misspelt name stops here and not at some later read
// through the reference.
IConsoleVariable& Var(const char* Name) {
  IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name);
  QD_CHECK(Variable);
  return *Variable;
}

// Keeps the variables a test touches and puts them back afterwards.
class FScopedVariables {
 public:
  // Runs through Names in order, so Saved[i] is the text of Names[i]; the destructor relies on
  // that pairing.
  FScopedVariables() {
    for (const char* Name : Names) Saved.push_back(Var(Name).GetString());
  }
  // Each value goes back as text with the priority the tests write it at. Reordering Names without
  // changing the limit of 3 would give a variable the wrong priority.
  ~FScopedVariables() {
    for (int32 Index = 0; Index < static_cast<int32>(Saved.size()); ++Index) {
      // Indices 0 to 2 are the scheduler's pcg variables and go back as set by code; 3 to 5 are
      // the boost's own ks settings, which the tests set as from the console.
      Var(Names[Index]).Set(Saved[Index], Index < 3 ? ECVF_SetByCode : ECVF_SetByConsole);
    }
  }

 private:
  // The scheduler's variables first: tests write them as code does, or the boost's own writes
  // (set by code) would be refused for the rest of the run.
  static constexpr const char* Names[] = {"pcg.FrameTime", "pcg.RuntimeGeneration.NumGeneratingComponents",
                                          "pcg.RuntimeGeneration.Enable", "ks.PCG.Boost.Enabled",
                                          "ks.PCG.Boost.FrameTimeMs", "ks.PCG.Boost.NumGeneratingComponents"};
  // Values as text, so that floats, integers and flags can share one array.
  TArray<FString> Saved;
};

// Gives the tests a known unboosted state of 5 ms, 2 components and generation enabled, which they
// expect to find again once a boost or hold ends.
class GenerationBoostTest : public FEngineTestFixture {
 protected:
  // gtest calls this after the constructors, so Variables has already saved the values that were
  // there before these writes.
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Var("pcg.FrameTime").Set(5.0f, ECVF_SetByCode);
    Var("pcg.RuntimeGeneration.NumGeneratingComponents").Set(2, ECVF_SetByCode);
    Var("pcg.RuntimeGeneration.Enable").Set(true, ECVF_SetByCode);
  }
  // Looks the subsystem up through the current World on each call, so a test that replaces World
  // gets the new world's subsystem. A pointer kept from before would belong to the destroyed one.
  UQD_PCGGenerationBoostSubsystem* Boost() const { return UQD_PCGGenerationBoostSubsystem::Get(World); }
  // Destroyed with the fixture object, after gtest has called TearDown, so anything written while
  // the world is torn down is overwritten by the saved values too.
  FScopedVariables Variables;
};

// Reasons behave as a set and not as a counter: LoadingScreen begins twice, still counts once
// among the 2 active, and one EndBoost removes it.
TEST_F(GenerationBoostTest, TheThrottlesStayLiftedUntilTheLastReasonEnds) {
  UQD_PCGGenerationBoostSubsystem* Subsystem = Boost();
  ASSERT_NE(Subsystem, nullptr);
  Subsystem->BeginBoost("WorldGeneration");
  Subsystem->BeginBoost("LoadingScreen");
  Subsystem->BeginBoost("LoadingScreen");
  EXPECT_EQ(Log.Count("PCG generation boost begin: 'LoadingScreen' (2 active)"), 1) << "a repeat is silent";
  // The old values are those from SetUp. The 50 ms and the 8 are the boost settings in force,
  // which this test reads but does not set.
  EXPECT_TRUE(Log.Contains(
      "PCG generation boost applied: pcg.FrameTime 5.0 -> 50.0 ms, pcg.RuntimeGeneration.NumGeneratingComponents 2 -> 8"));
  EXPECT_FLOAT_EQ(PCGRuntimeGeneration::GetFrameTimeBudgetMs(), 50.0f);
  EXPECT_EQ(PCGRuntimeGeneration::GetMaxGeneratingComponents(), 8);

  Subsystem->EndBoost("WorldGeneration");
  EXPECT_TRUE(Log.Contains("PCG generation boost end: 'WorldGeneration' (1 still active)"));
  EXPECT_FLOAT_EQ(PCGRuntimeGeneration::GetFrameTimeBudgetMs(), 50.0f) << "one reason still asks";
  EXPECT_TRUE(Subsystem->IsBoosting());

  // The set is now empty, which is what triggers the restore; the second BeginBoost of this reason
  // needs no EndBoost of its own.
  Subsystem->EndBoost("LoadingScreen");
  EXPECT_FLOAT_EQ(PCGRuntimeGeneration::GetFrameTimeBudgetMs(), 5.0f);
  EXPECT_EQ(PCGRuntimeGeneration::GetMaxGeneratingComponents(), 2);
  EXPECT_TRUE(Log.Contains(
      "PCG generation boost restored: pcg.FrameTime 5.0 ms, pcg.RuntimeGeneration.NumGeneratingComponents 2"));
  EXPECT_FALSE(Subsystem->IsBoosting());

  // Ending a reason that has already gone is allowed and reported in the log.
  Subsystem->EndBoost("LoadingScreen");
  EXPECT_TRUE(Log.Contains("PCG generation boost end: 'LoadingScreen' was not active."));
}

// The settings are changed between boosts, so one test covers a boost that lifts one throttle and
// a boost that lifts none.
TEST_F(GenerationBoostTest, SettingsLeaveTheFrameTimeOrEverythingAlone) {
  UQD_PCGGenerationBoostSubsystem* Subsystem = Boost();
  // Zero turns off the frame time half alone; the component count below still rises from 2 to 8.
  Var("ks.PCG.Boost.FrameTimeMs").Set(0.0f, ECVF_SetByConsole);
  // Seven differs from both the usual 5 and the boosted 50, so the reading below can only be a
  // value that was left alone.
  Var("pcg.FrameTime").Set(7.0f, ECVF_SetByCode);
  Subsystem->BeginBoost("Task");
  EXPECT_TRUE(Log.ContainsSubstring("pcg.FrameTime left at 7.0 ms"));
  EXPECT_FLOAT_EQ(PCGRuntimeGeneration::GetFrameTimeBudgetMs(), 7.0f);
  EXPECT_EQ(PCGRuntimeGeneration::GetMaxGeneratingComponents(), 8);
  Subsystem->EndBoost("Task");
  EXPECT_TRUE(Log.ContainsSubstring("boost restored: pcg.FrameTime not touched"));

  Var("ks.PCG.Boost.Enabled").Set(0, ECVF_SetByConsole);
  // The first half logged a restore line, and the last check of this test would find it if the log
  // were kept.
  Log.Clear();
  Subsystem->BeginBoost("Task");
  // A reason is recorded even with the feature disabled, so IsBoosting tells whether someone asks
  // and IsBoostApplied whether the variables were changed.
  EXPECT_TRUE(Subsystem->IsBoosting());
  EXPECT_FALSE(Subsystem->IsBoostApplied());
  EXPECT_EQ(PCGRuntimeGeneration::GetMaxGeneratingComponents(), 2);
  // Nothing was applied, so there is nothing to put back and no restore line may appear.
  Subsystem->EndBoost("Task");
  EXPECT_FALSE(Log.ContainsSubstring("boost restored"));
}

// A hold is an on or off state for a world: two calls with true are undone by a single call with
// false, and the log line appears once.
TEST_F(GenerationBoostTest, HoldsNestNoDeeperThanOneAndTeardownReleasesThem) {
  UQD_PCGGenerationBoostSubsystem* Subsystem = Boost();
  Subsystem->HoldRuntimeGeneration(true);
  Subsystem->HoldRuntimeGeneration(true);
  EXPECT_FALSE(PCGRuntimeGeneration::IsEnabled());
  // Nothing may start during a hold, not even with a count of 0, which is below the limit of 2.
  EXPECT_FALSE(PCGRuntimeGeneration::CanStartGenerating(0));
  EXPECT_EQ(Log.Count("PCG runtime generation held (pcg.RuntimeGeneration.Enable=0)."), 1);
  Subsystem->HoldRuntimeGeneration(false);
  EXPECT_TRUE(PCGRuntimeGeneration::IsEnabled());
  // With the limit of 2 from SetUp, a count of 1 leaves room for another start and a count of 2
  // does not.
  EXPECT_TRUE(PCGRuntimeGeneration::CanStartGenerating(1));
  EXPECT_FALSE(PCGRuntimeGeneration::CanStartGenerating(2));

  // A boost and a hold left behind are undone when the world goes.
  Subsystem->BeginBoost("Forgotten");
  // Both are left open on purpose, with no EndBoost or release before the world is destroyed.
  Subsystem->HoldRuntimeGeneration(true);
  World->DestroyWorld(false);
  // The destroyed world must not stay reachable through the fixture's pointer.
  World = nullptr;
  EXPECT_TRUE(Log.Contains("PCG generation boost still active at world teardown (1 reason(s)); restoring."));
  EXPECT_TRUE(Log.Contains("PCG runtime generation still held at world teardown; releasing."));
  // These values belong to console variables and not to the world, so they can still be read after
  // it has gone: enabled again, and the count back from 8 to 2.
  EXPECT_TRUE(PCGRuntimeGeneration::IsEnabled());
  EXPECT_EQ(PCGRuntimeGeneration::GetMaxGeneratingComponents(), 2);
}

// The counterpart of the client test below: the level holds a voxel world in both, but here the
// world is neither a client nor a server.
TEST_F(GenerationBoostTest, AStandaloneWorldWithAVoxelWorldDoesNotHoldAtBeginPlay) {
  FWorldCreationParams Params;
  Params.WorldName = "Standalone";
  Params.GameInstance = GameInstance;
  Params.SpawnLevelActors = [](UWorld& Level) { Level.SpawnActor<AVoxelWorld>(); };
  // The fixture's own world goes first, and the new one takes its place in World so that Boost()
  // finds its subsystem.
  World->DestroyWorld(false);
  World = UWorld::CreateWorld(Params);
  ASSERT_NE(World, nullptr);
  EXPECT_FALSE(Boost()->IsRuntimeGenerationHeld());
  EXPECT_TRUE(PCGRuntimeGeneration::IsEnabled());
}

// Runs a server and one client in this process. The tests start with whatever state begin play
// left behind, with no call to HoldRuntimeGeneration before the first checks.
class ClientGenerationHold : public FNetTest {
 protected:
  // The override takes effect only once the object is fully constructed, and by then a derived
  // fixture has had its chance to change bWithVoxelWorld.
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    if (bWithVoxelWorld) Options.SpawnLevelActors = [](UWorld& Level) { Level.SpawnActor<AVoxelWorld>(); };
    return Options;
  }
  bool bWithVoxelWorld = true;
  // The client's hold writes pcg.RuntimeGeneration.Enable, which would otherwise carry over into
  // later tests of the same process.
  FScopedVariables Variables;
};

// Server and client get the same level, so the different hold state comes from the kind of world
// and not from its actors.
TEST_F(ClientGenerationHold, AClientWithAVoxelWorldHoldsFromBeginPlayUntilReleased) {
  auto* ClientBoost = UQD_PCGGenerationBoostSubsystem::Get(Net->GetClientWorld(0));
  auto* ServerBoost = UQD_PCGGenerationBoostSubsystem::Get(Net->GetServerWorld());
  ASSERT_NE(ClientBoost, nullptr);
  ASSERT_NE(ServerBoost, nullptr);
  EXPECT_TRUE(ClientBoost->IsRuntimeGenerationHeld());
  EXPECT_FALSE(ServerBoost->IsRuntimeGenerationHeld()) << "a dedicated server never holds at begin play";
  // The flag is shared by the process, so the client's hold shows here although the server holds
  // nothing.
  EXPECT_FALSE(PCGRuntimeGeneration::IsEnabled());
  ClientBoost->HoldRuntimeGeneration(false);
  EXPECT_TRUE(PCGRuntimeGeneration::IsEnabled());
}

// The scheduler's variables are the process's: a server and a client world of one process (a host
// with client worlds) lift and hold them in turn, and the world that lets go first must not
// restore what the other still needs, nor the last one a value the first had set.
TEST_F(ClientGenerationHold, WorldsOfOneProcessRestoreTheVariablesOnlyWhenTheLastLetsGo) {
  auto* ClientBoost = UQD_PCGGenerationBoostSubsystem::Get(Net->GetClientWorld(0));
  auto* ServerBoost = UQD_PCGGenerationBoostSubsystem::Get(Net->GetServerWorld());
  ASSERT_TRUE(ClientBoost && ServerBoost && ClientBoost->IsRuntimeGenerationHeld());
  // First order: the server joins and leaves while the client's hold from begin play continues, so
  // its release must change nothing.
  ServerBoost->HoldRuntimeGeneration(true);
  ServerBoost->HoldRuntimeGeneration(false);
  EXPECT_FALSE(PCGRuntimeGeneration::IsEnabled()) << "the client still holds";
  // Second order: the server joins before the client leaves, so the world that held first is not
  // the last to let go.
  ServerBoost->HoldRuntimeGeneration(true);
  ClientBoost->HoldRuntimeGeneration(false);
  EXPECT_FALSE(PCGRuntimeGeneration::IsEnabled()) << "the server holds again";
  ServerBoost->HoldRuntimeGeneration(false);
  // The restored value must be the one from before the client's hold. The server found the
  // variable already at 0 and must not put that back.
  EXPECT_TRUE(PCGRuntimeGeneration::IsEnabled());

  // This fixture has no SetUp that writes a starting state, so the unboosted values and the boost
  // settings are fixed here.
  Var("pcg.FrameTime").Set(5.0f, ECVF_SetByCode);
  Var("pcg.RuntimeGeneration.NumGeneratingComponents").Set(2, ECVF_SetByCode);
  Var("ks.PCG.Boost.FrameTimeMs").Set(50.0f, ECVF_SetByConsole);
  Var("ks.PCG.Boost.NumGeneratingComponents").Set(8, ECVF_SetByConsole);
  ServerBoost->BeginBoost("WorldGeneration");
  // The client begins when the variables already read 50 and 8. Had it kept those as its
  // originals, the last EndBoost would restore 50 where 5 is expected.
  ClientBoost->BeginBoost("WorldGeneration");
  ServerBoost->EndBoost("WorldGeneration");
  EXPECT_EQ(Var("pcg.FrameTime").GetFloat(), 50.0f) << "the client still boosts";
  EXPECT_EQ(PCGRuntimeGeneration::GetMaxGeneratingComponents(), 8);
  ClientBoost->EndBoost("WorldGeneration");
  EXPECT_EQ(Var("pcg.FrameTime").GetFloat(), 5.0f);
  EXPECT_EQ(PCGRuntimeGeneration::GetMaxGeneratingComponents(), 2);
}

// Same server and client, but the level has no voxel world, which shows that being a client is not
// enough to hold.
class ClientWithoutVoxelWorld : public ClientGenerationHold {
 protected:
  // Set in the constructor, since the options may be read during set-up, before the test body
  // runs. The base's initialiser has already put true here, and this replaces it.
  ClientWithoutVoxelWorld() { bWithVoxelWorld = false; }
};

TEST_F(ClientWithoutVoxelWorld, DoesNotHold) {
  auto* ClientBoost = UQD_PCGGenerationBoostSubsystem::Get(Net->GetClientWorld(0));
  ASSERT_NE(ClientBoost, nullptr);
  EXPECT_FALSE(ClientBoost->IsRuntimeGenerationHeld());
  EXPECT_TRUE(PCGRuntimeGeneration::IsEnabled());
}

}  // namespace
