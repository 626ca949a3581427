// The game's asset manager: its start-up jobs, the loading-screen query and its loads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KestruneGame/Compendium/QD_LoreDataAsset.h"
#include "KestruneGame/Revel/QD_RevelSubsystem.h"
#include "KestruneGame/Construction/QD_StructureGridSettings.h"
#include "KestruneTestHelpers.h"
#include "Object/Reflection.h"
#include "KestruneGame/System/KestruneAssetManager.h"
#include "Testing/EngineTestFixture.h"

namespace {

// Receives the calls the asset manager makes by function name and counts them. OnLoaded is the
// callback of a load, while DoScriptJob is a start-up job that ends itself through Manager.
class UAssetManagerTestListener : public UObject {
  QD_CLASS(UAssetManagerTestListener, UObject)
 public:
  void OnLoaded() { ++LoadedCalls; }
  void DoScriptJob() {
    ++ScriptJobRuns;
    // The job finishes itself while it is still running, which is the case where a manager could
    // run it a second time. Without a Manager it only counts.
    if (Manager) Manager->FinishStartupJobWithName("ScriptJob");
  }
  int32 LoadedCalls = 0;
  int32 ScriptJobRuns = 0;
  UKestruneAssetManager* Manager = nullptr;
};

// A script subclass: adds its jobs when the initial loading starts.
class UTestKestruneAssetManager : public UKestruneAssetManager {
  QD_CLASS(UTestKestruneAssetManager, UKestruneAssetManager)
 public:
  UAssetManagerTestListener* Listener = nullptr;
  TArray<FString> Reasons;
  bool bWaitedLoadCompleted = false;

 protected:
  // Adds two jobs. The first looks at the manager from inside the start-up, when the loading
  // screen must be wanted and loads must wait; the second is bound by name, as a script would do
  // it.
  void K2_StartInitialLoading() override {
    AddStartupJob("Watcher", [this] {
      FString Reason;
      if (ShouldShowLoadingScreen(Reason)) Reasons.push_back(Reason);
      // Nothing exists at this path, so the load of "TestType" has an asset to find but is bound
      // to fail.
      AddDynamicAsset(FPrimaryAssetId("TestType", "Missing"), FSoftObjectPath("/Game/Test/Missing.Missing"));
      LoadAndWaitPrimaryAssetTypes("TestType", {}, Listener, "OnLoaded");
      // Read straight after the call, so it is true only if the call itself waited. A load that
      // failed counts as completed too.
      bWaitedLoadCompleted = GetPrimaryAssetHandle(FPrimaryAssetId("TestType", "Missing"))->HasLoadCompleted();
    });
    FQD_StartupJobDelegate Job;
    Job.BindUFunction(Listener, "DoScriptJob");
    // The name must be the one DoScriptJob passes to FinishStartupJobWithName, or the job would
    // not find itself.
    K2_AddStartUpJobWithName("ScriptJob", Job);
  }
};

}  // namespace

QD_IMPLEMENT_CLASS(UAssetManagerTestListener, KestruneGameTests) {
  // The jobs and callbacks above are bound by these names, so a function left out here could not
  // be found through reflection.
  QD_FUNCTION(R, OnLoaded);
  QD_FUNCTION(R, DoScriptJob);
}
QD_IMPLEMENT_CLASS(UTestKestruneAssetManager, KestruneGameTests) {}

namespace {

using KestruneAssetManager = FEngineTestFixture;

// Start-up has already run in the fixture's SetUp, so the test reads its traces: the missing
// warnings in the log, the actor classes now loaded, and an empty job list.
TEST_F(KestruneAssetManager, TheEngineStartsWithTheGamesManagerAndItsPreloads) {
  auto* Manager = Cast<UKestruneAssetManager>(Engine->AssetManager.Get());
  ASSERT_NE(Manager, nullptr);
  EXPECT_EQ(UKestruneAssetManager::GetPtr(), Manager);
  EXPECT_TRUE(Manager->HasInitialScanCompleted());
  // The effect classes, the revel actor class and the structure grid's are configured.
  EXPECT_EQ(Log.Count("GE in developer settings is null."), 0);
  EXPECT_FALSE(Log.ContainsSubstring("Requested assets did not match")) << "every configured effect class loads";
  EXPECT_FALSE(Log.Contains("Failed to load RevelActor in UKestruneAssetManager::PreloadRevelMemberActor."));
  EXPECT_EQ(Manager->RevelSubsystemActor.Get(), AQD_RevelSubsystemActor::StaticClass());
  EXPECT_FALSE(Log.Contains("Structure Grid actor class is not configured."));
  EXPECT_EQ(UQD_StructureGridSettings::Get()->GridActorClass.Get(), AQD_StructureGridActor::StaticClass());
  EXPECT_EQ(Manager->GetNumStartupJobs(), 0);
  FString Reason;
  EXPECT_FALSE(Manager->ShouldShowLoadingScreen(Reason));
}

TEST_F(KestruneAssetManager, JobsKeepTheLoadingScreenUpAndRunOnce) {
  auto* Listener = NewObject<UAssetManagerTestListener>(GetTransientPackage());
  auto* Manager = NewObject<UTestKestruneAssetManager>(GetTransientPackage());
  // Each object needs the other before the loading starts, since the jobs are added and run inside
  // StartInitialLoading.
  Listener->Manager = Manager;
  Manager->Listener = Listener;
  Manager->StartInitialLoading();
  // Exactly one entry shows that the watcher job ran once and found the screen wanted.
  EXPECT_THAT(Manager->Reasons, ::testing::ElementsAre("KestruneAssetManager is still loading."));
  EXPECT_EQ(Listener->ScriptJobRuns, 1) << "a job that finished itself is not run again";
  EXPECT_EQ(Listener->LoadedCalls, 1);
  EXPECT_TRUE(Manager->bWaitedLoadCompleted) << "loads wait while the start-up jobs run";
  // A failed load is reported but does not hold up the start: the callback still ran, the job list
  // empties and the loading screen is released.
  EXPECT_TRUE(Log.Contains("StartupJob contained failed loads! Full request:"));
  EXPECT_TRUE(Log.Contains("Failed to load: /Game/Test/Missing.Missing"));
  EXPECT_EQ(Manager->GetNumStartupJobs(), 0);
  FString Reason;
  EXPECT_FALSE(Manager->ShouldShowLoadingScreen(Reason));
  // Both objects were made in the transient package for this test alone, so they are marked for
  // collection.
  Manager->MarkAsGarbage();
  Listener->MarkAsGarbage();
}

TEST_F(KestruneAssetManager, AfterStartUpLoadsDoNotWait) {
  UKestruneAssetManager* Manager = UKestruneAssetManager::GetPtr();
  auto* Listener = NewObject<UAssetManagerTestListener>(GetTransientPackage());
  UQD_LoreDataAsset* Lore = KestruneTest::MakeLoreAsset("LA_Waiting");
  ASSERT_NE(Lore, nullptr);
  // The same call that waited inside a start-up job returns at once here. The callback then says
  // only that the load was requested: the handle is still in progress and completes on the next
  // tick.
  Manager->LoadAndWaitPrimaryAssetTypes("QD_LoreDataAsset", {}, Listener, "OnLoaded");
  EXPECT_EQ(Listener->LoadedCalls, 1) << "the callback runs at once";
  auto Handle = Manager->GetPrimaryAssetHandle(Lore->GetPrimaryAssetId());
  ASSERT_TRUE(Handle);
  EXPECT_TRUE(Handle->IsLoadingInProgress());
  TickFrames(1);
  EXPECT_TRUE(Handle->HasLoadCompleted());
  EXPECT_EQ(Handle->GetLoadedAsset(), Lore);
  Lore->MarkAsGarbage();
}

TEST_F(KestruneAssetManager, KeptAssetsAndSoftLoads) {
  UKestruneAssetManager* Manager = UKestruneAssetManager::GetPtr();
  // A null asset is not kept, only logged under the name given with it.
  Manager->AddLoadedAsset(nullptr, "Nothing");
  EXPECT_TRUE(Log.Contains("Failed to load asset: Nothing"));
  EXPECT_FALSE(Manager->LoadSoftObjectPointer(TSoftObjectPtr<UObject>(), true));
  UQD_LoreDataAsset* Lore = KestruneTest::MakeLoreAsset("LA_Kept");
  // With true as the second argument the manager keeps the asset, which IsAssetLoaded then
  // confirms.
  EXPECT_TRUE(Manager->LoadSoftObjectPointer(TSoftObjectPtr<UObject>(Lore), true));
  EXPECT_TRUE(Manager->IsAssetLoaded(Lore));
  EXPECT_EQ(UKestruneAssetManager::LoadAssetSynchronously(FSoftObjectPath(Lore)), Lore);
  EXPECT_EQ(UKestruneAssetManager::LoadAssetSynchronously(FSoftObjectPath()), nullptr);
  bool bDone = false;
  // An empty path gives no handle, so there is nothing to wait for.
  EXPECT_FALSE(Manager->RequestAsyncLoad(FSoftObjectPath(), FStreamableDelegate()));
  EXPECT_TRUE(Manager->RequestAsyncLoad(FSoftObjectPath(Lore), FStreamableDelegate::CreateLambda([&] { bDone = true; })));
  // Even for an asset already in memory the delegate waits for the next tick, so a caller cannot
  // count on its effect right after the request.
  EXPECT_FALSE(bDone);
  TickFrames(1);
  EXPECT_TRUE(bDone);
  Lore->MarkAsGarbage();
}

TEST_F(KestruneAssetManager, AnotherConfiguredClassGivesAFreshInstanceEachCall) {
  // With a plain UAssetManager in the engine, GetPtr has no game manager to return and makes one
  // in the transient package on every call. State put on one result is therefore not found on the
  // next.
  Engine->AssetManager = NewObject<UAssetManager>(Engine);
  UKestruneAssetManager* First = UKestruneAssetManager::GetPtr();
  UKestruneAssetManager* Second = UKestruneAssetManager::GetPtr();
  ASSERT_NE(First, nullptr);
  EXPECT_NE(First, Second);
  EXPECT_EQ(First->GetOuter(), GetTransientPackage());
}

}  // namespace
