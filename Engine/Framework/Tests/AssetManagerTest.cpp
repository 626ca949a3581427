// The asset manager, the asset registry and streamable loads: ids from content, loads that
// complete on a later frame, waits and cancellation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "Framework/AssetManager.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Testing/EngineTestFixture.h"

namespace {

// A class used by these tests alone, so that TearDown can find their assets by type and leave
// other objects as they are.
class UAssetManagerTestAsset : public UPrimaryDataAsset {
  QD_CLASS(UAssetManagerTestAsset, UPrimaryDataAsset)
 public:
  int32 Value = 0;
};

}  // namespace

// The module name given here is the middle of the class path
// /Script/FrameworkTests.AssetManagerTestAsset in MakeAsset's document; that path leaves out the U
// prefix.
QD_IMPLEMENT_CLASS(UAssetManagerTestAsset, FrameworkTests) { QD_PROPERTY(R, Value); }

namespace {

// Builds the asset from a one-line document under a path that repeats the name: DA_A becomes
// /Game/Test/DA_A.DA_A. The object exists before a test requests it, so the tests can compare load
// results with this pointer.
UObject* MakeAsset(const FString& Name) {
  return FDataAssetLoader::LoadAssetFromText("/Game/Test/" + Name + "." + Name,
                                             R"({"Class": "/Script/FrameworkTests.AssetManagerTestAsset"})");
}

class AssetManager : public FEngineTestFixture {
 protected:
  // DA_A is made by more than one test, so the assets of a finished test are marked as garbage
  // before the next one makes its own.
  void TearDown() override {
    for (UAssetManagerTestAsset* Asset : TObjectRange<UAssetManagerTestAsset>(false)) Asset->MarkAsGarbage();
    FEngineTestFixture::TearDown();
  }
};

TEST_F(AssetManager, TheEngineHasOneOnceItStarted) {
  ASSERT_TRUE(UAssetManager::IsInitialized());
  EXPECT_EQ(&UAssetManager::Get(), Engine->AssetManager.Get());
  EXPECT_TRUE(UAssetManager::Get().HasInitialScanCompleted());
  EXPECT_EQ(UAssetManager::CreateEngineAssetManager(), &UAssetManager::Get()) << "one per engine";
}

TEST_F(AssetManager, AsyncLoadsCompleteOnALaterFrameInRequestOrder) {
  UObject* A = MakeAsset("DA_A");
  UObject* B = MakeAsset("DA_B");
  FStreamableManager& Streamable = UAssetManager::GetStreamableManager();
  TArray<FString> Done;
  // The callbacks capture Done by reference, so they have to run before the test returns; the
  // single tick below sees to that.
  auto First = Streamable.RequestAsyncLoad(FSoftObjectPath(A), FStreamableDelegate::CreateLambda([&] { Done.push_back("A"); }));
  // Names A again while the first request is still pending: each handle keeps its own callback and
  // its own list, here B before A.
  auto Second = Streamable.RequestAsyncLoad(TArray<FSoftObjectPath>{FSoftObjectPath(B), FSoftObjectPath(A)},
                                            FStreamableDelegate::CreateLambda([&] { Done.push_back("AB"); }));
  EXPECT_TRUE(Done.empty()) << "never inside the request";
  EXPECT_TRUE(First->IsLoadingInProgress());
  TickFrames(1);
  EXPECT_THAT(Done, ::testing::ElementsAre("A", "AB"));
  EXPECT_EQ(First->GetLoadedAsset(), A);
  TArray<UObject*> Loaded;
  // The objects come back in the order they were requested, not the order they were made in.
  Second->GetLoadedAssets(Loaded);
  EXPECT_THAT(Loaded, ::testing::ElementsAre(B, A));
  EXPECT_EQ(Streamable.GetNumPendingLoads(), 0);
}

TEST_F(AssetManager, WaitsFinishAtOnceAndCanceledHandlesNeverCallBack) {
  UObject* A = MakeAsset("DA_A");
  FStreamableManager& Streamable = UAssetManager::GetStreamableManager();
  int32 Calls = 0;
  auto Waited = Streamable.RequestAsyncLoad(FSoftObjectPath(A), FStreamableDelegate::CreateLambda([&] { ++Calls; }));
  // The wait runs the callback before it returns, so Calls is 1 although no frame was ticked.
  EXPECT_TRUE(Waited->WaitUntilComplete());
  EXPECT_EQ(Calls, 1);
  auto Canceled = Streamable.RequestAsyncLoad(FSoftObjectPath(A), FStreamableDelegate::CreateLambda([&] { ++Calls; }));
  // Canceled before a tick could complete it. The later wait then returns false, and two more
  // frames show that the callback is dropped rather than late: Calls stays 1.
  Canceled->CancelHandle();
  EXPECT_FALSE(Canceled->WaitUntilComplete());
  TickFrames(2);
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(Canceled->WasCanceled());
  // The handle gives no asset after the cancel, even though A itself is still in memory.
  EXPECT_EQ(Canceled->GetLoadedAsset(), nullptr);

  // Frames do not move a stalled request on, but waiting for it does: Calls is still 1 after the
  // tick and becomes 2 in the wait.
  auto Stalled = Streamable.RequestAsyncLoad(FSoftObjectPath(A), FStreamableDelegate::CreateLambda([&] { ++Calls; }),
                                             0, false, /*bStartStalled=*/true);
  TickFrames(1);
  EXPECT_TRUE(Stalled->IsStalled());
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(Stalled->WaitUntilComplete());
  EXPECT_EQ(Calls, 2);

  // With no paths the callback runs inside the request itself, unlike the requests above: Calls is
  // 3 before any tick or wait.
  auto Empty = Streamable.RequestAsyncLoad(TArray<FSoftObjectPath>{}, FStreamableDelegate::CreateLambda([&] { ++Calls; }));
  EXPECT_TRUE(Empty->HasLoadCompleted()) << "nothing to wait for";
  EXPECT_EQ(Calls, 3);
  EXPECT_EQ(Streamable.LoadSynchronous(FSoftObjectPath(A)), A);
  EXPECT_EQ(Streamable.LoadSynchronous(FSoftObjectPath("/Game/Test/Nothing.Nothing")), nullptr);
}

TEST_F(AssetManager, PrimaryAssetsLoadWithTheirBundles) {
  UAssetManager& Manager = UAssetManager::Get();
  UObject* Main = MakeAsset("DA_Main");
  UObject* Extra = MakeAsset("DA_Extra");
  // The first part is the type that the list and load calls below look up by, the second the
  // asset's name within that type.
  const FPrimaryAssetId Id("AssetManagerTestAsset", "DA_Main");
  TMap<FName, TArray<FSoftObjectPath>> Bundles;
  Bundles[FName("Visuals")] = {FSoftObjectPath(Extra)};
  ASSERT_TRUE(Manager.AddDynamicAsset(Id, FSoftObjectPath(Main), Bundles));
  // The second call brings another path under the same id. It is refused and the first path stays,
  // as the lookups below confirm.
  EXPECT_FALSE(Manager.AddDynamicAsset(Id, FSoftObjectPath("/Game/Test/Other.Other"))) << "an id names one asset";
  TArray<FPrimaryAssetId> Ids;
  EXPECT_TRUE(Manager.GetPrimaryAssetIdList("AssetManagerTestAsset", Ids));
  EXPECT_THAT(Ids, ::testing::ElementsAre(Id));
  EXPECT_EQ(Manager.GetPrimaryAssetPath(Id), FSoftObjectPath(Main));
  EXPECT_EQ(Manager.GetPrimaryAssetIdForPath(FSoftObjectPath(Main)), Id);
  EXPECT_EQ(Manager.GetPrimaryAssetObject(Id), Main);
  EXPECT_FALSE(Manager.GetPrimaryAssetIdList("NoSuchType", Ids));
  // An unknown type gives a null handle, so a caller has to check the handle before waiting on it.
  EXPECT_EQ(Manager.LoadPrimaryAsset(FPrimaryAssetId("NoSuchType", "X")), nullptr);

  // Without bundle names only the main asset is requested; Extra is left out although it is
  // registered with the id.
  auto Plain = Manager.LoadPrimaryAsset(Id);
  Plain->WaitUntilComplete();
  TArray<FSoftObjectPath> Requested;
  Plain->GetRequestedAssets(Requested);
  EXPECT_THAT(Requested, ::testing::ElementsAre(FSoftObjectPath(Main)));
  // Naming the bundle adds its assets after the main one, so the result is Main, then Extra.
  auto WithBundle = Manager.LoadPrimaryAssetsWithType("AssetManagerTestAsset", {FName("Visuals")});
  TickFrames(1);
  TArray<UObject*> Loaded;
  WithBundle->GetLoadedAssets(Loaded);
  EXPECT_THAT(Loaded, ::testing::ElementsAre(Main, Extra));
  // The manager keeps the latest handle for an id: this load has taken the place of Plain.
  // Unloading returns 1 for the one id and lets go of that handle.
  EXPECT_EQ(Manager.GetPrimaryAssetHandle(Id), WithBundle);
  EXPECT_EQ(Manager.UnloadPrimaryAssets({Id}), 1);
  EXPECT_EQ(Manager.GetPrimaryAssetHandle(Id), nullptr);
}

TEST(AssetRegistry, ContentDocumentsAreListedWithoutBuildingThem) {
  IAssetRegistry& Registry = IAssetRegistry::Get();
  // The checks below rest on /Game/Tasks alone; the other two entries, one climbing out with ..
  // and one under another root, only have to leave the scan working.
  Registry.ScanPathsSynchronous({"/Game/Tasks", "/Game/../Config", "/Engine/Stuff"});
  const FAssetData Data = Registry.GetAssetByObjectPath(FSoftObjectPath("/Game/Tasks/TC_Default.TC_Default"));
  ASSERT_TRUE(Data.IsValid());
  EXPECT_EQ(Data.PackagePath, FName("/Game/Tasks"));
  EXPECT_EQ(Data.AssetClassPath, "/Script/QDTasks.QD_TasksCollection");
  // Class and path are known while the object is not loaded. A test in the same process that
  // leaves TC_Default in memory would upset this check.
  EXPECT_FALSE(Data.IsAssetLoaded());
  TArray<FAssetData> InTasks;
  // Asks for the parent folder, so documents in /Game/Tasks are reached through the recursive
  // flag.
  Registry.GetAssetsByPath(FName("/Game"), InTasks, /*bRecursive=*/true);
  EXPECT_FALSE(InTasks.empty());
  TArray<FAssetData> ByClass;
  Registry.GetAssetsByClass("/Script/QDTasks.QD_TasksCollection", ByClass);
  // Content may hold more collections than this one, so the test looks for TC_Default among them;
  // the loop below then checks that no other class slipped in.
  EXPECT_TRUE(std::any_of(ByClass.begin(), ByClass.end(), [](const FAssetData& Entry) { return Entry.AssetName == FName("TC_Default"); }));
  for (const FAssetData& Entry : ByClass) EXPECT_EQ(Entry.AssetClassPath, "/Script/QDTasks.QD_TasksCollection");
  EXPECT_FALSE(Registry.GetAssetByObjectPath(FSoftObjectPath("/Game/Tasks/Missing.Missing")).IsValid());
}

TEST(AssetManagerSettings, TypesToScanReadFromConfiguration) {
  const UAssetManagerSettings* Settings = GetDefault<UAssetManagerSettings>();
  ASSERT_FALSE(Settings->PrimaryAssetTypesToScan.empty());
  // The order in the configuration matters here: a type listed ahead of the tasks collection would
  // take index 0 and fail this test.
  const FPrimaryAssetTypeInfo& Tasks = Settings->PrimaryAssetTypesToScan[0];
  EXPECT_EQ(Tasks.PrimaryAssetType, FName("TasksCollection"));
  EXPECT_EQ(Tasks.AssetBaseClass.ToString(), "/Script/QDTasks.QD_TasksCollection");
  ASSERT_EQ(Num(Tasks.Directories), 1);
  EXPECT_EQ(Tasks.Directories[0].Path, "/Game/Tasks");
}

}  // namespace
