// A location's level instances: the generation level at creation in game worlds, the content
// level on Load, the loading lists, events, yaw-only transforms, failures and release.

#include <gtest/gtest.h>

#include "LocationsTestFixture.h"
#include "Object/Reflection.h"
#include "World/World.h"

// A dynamic delegate calls a reflected function on an object, so counting activations takes a
// UObject class with a registered function; a lambda, as used for the other events, cannot be
// bound.
class UActivationCounter : public UObject {
  QD_CLASS(UActivationCounter, UObject)
 public:
  void Activated() { ++Count; }
  int32 Count = 0;
  static UActivationCounter* Listen(UQD_Location* Location) {
    auto* Counter = NewObject<UActivationCounter>();
    Location->OnActivated.AddDynamic(Counter, &UActivationCounter::Activated);
    return Counter;
  }
};
// Activated has to be registered here, since the dynamic binding in Listen finds it by name.
QD_IMPLEMENT_CLASS(UActivationCounter, QDLocationsTests) { QD_FUNCTION(R, Activated); }

namespace {

// Records content events as text in the order they arrive, so a test can check both their number
// and their sequence. The bound lambdas keep a pointer to this struct, so it must stay in place
// and alive for as long as the location can fire them.
struct FEvents {
  TArray<FString> Lines;
  void Bind(UQD_Location* Location) {
    Location->OnContentLoadStarted.AddLambda([this](UQD_Location*) { Lines.push_back("Started"); });
    Location->OnContentLoadedChanged.AddLambda(
        [this](UQD_Location*, bool bLoaded) { Lines.push_back(bLoaded ? "Loaded" : "Unloaded"); });
  }
};

using SplitLevelStreaming = FLocationsTest;

TEST_F(SplitLevelStreaming, TheGenerationLevelIsRequestedAtCreationAndPendingUntilShown) {
  UQD_Location* Tower = Create(MakeAsset("LA_Tower"), FVector(10, 20, 0));
  ASSERT_NE(Tower->GetGenStreamingDynamic(), nullptr);
  EXPECT_EQ(Tower->GetStreamingDynamic(), nullptr);
  // The request alone counts as pending. One frame later the level is shown, and both the count
  // and the list behind it are empty.
  EXPECT_EQ(Subsystem->GetPendingGenerationLoadCount(), 1);
  TickFrames(1);
  EXPECT_TRUE(Log.Contains("Gen level shown for location LA_Tower_10_20"));
  EXPECT_EQ(Subsystem->GetPendingGenerationLoadCount(), 0);
  EXPECT_TRUE(Subsystem->LoadingGenerationLocations.empty());
}

TEST_F(SplitLevelStreaming, LoadFiresItsEventsOnceAndUnloadKeepsTheGenerationLevel) {
  UQD_Location* Tower = Create(MakeAsset("LA_Tower"), FVector::ZeroVector);
  FEvents Events;
  Events.Bind(Tower);
  UActivationCounter* Activations = UActivationCounter::Listen(Tower);
  // The second call comes before the level has loaded, so a Load must recognise a request still
  // under way and not just a finished one. Otherwise the loading list would hold the tower twice
  // and activation would be counted twice.
  Tower->Load();
  Tower->Load();
  EXPECT_EQ(Activations->Count, 1) << "the second Load finds the content requested";
  EXPECT_EQ(Subsystem->LoadingLocations, TArray<TObjectPtr<UQD_Location>>{Tower});
  int32 AllLoaded = 0;
  // Bound while the tower is still loading; the event is expected once, when the loading list runs
  // empty.
  Subsystem->OnAllLocationsLoaded.AddLambda([&] { ++AllLoaded; });
  TickFrames(1);
  EXPECT_EQ(Events.Lines, (TArray<FString>{"Started", "Loaded"}));
  EXPECT_EQ(AllLoaded, 1);
  // The instance name joins the asset name, the X and Y position and the level's suffix. Two
  // placements of one asset at different positions thus get packages of their own.
  EXPECT_EQ(Tower->GetStreamingDynamic()->PackageNameToLoad, FName("/Temp/Game/Maps/LA_Tower_0_0_Content"));
  Tower->Load();
  EXPECT_EQ(Activations->Count, 1);

  // The event fires inside Unload, while the level itself goes on the next frame, so listeners can
  // still read the content's actors.
  Tower->Unload();
  EXPECT_EQ(Events.Lines.back(), "Unloaded");
  EXPECT_TRUE(Tower->IsLoaded()) << "told while the content is still there";
  TickFrames(1);
  EXPECT_FALSE(Tower->IsLoaded());
  EXPECT_TRUE(Tower->IsGenLoaded());

  // A location with no level to stream still activates.
  UQD_LocationPrimaryDataAsset* Empty = MakeAsset("LA_Empty", /*bSplit=*/false);
  // A legacy asset has just this one level, so clearing it leaves nothing to stream. Activation
  // must then come straight from Load, with no streaming object made.
  Empty->Level = TSoftObjectPtr<UWorld>();
  UQD_Location* Marker = Create(Empty, FVector(500, 0, 0));
  UActivationCounter* MarkerActivations = UActivationCounter::Listen(Marker);
  Marker->Load();
  EXPECT_EQ(MarkerActivations->Count, 1);
  EXPECT_EQ(Marker->GetStreamingDynamic(), nullptr);
}

// The single level serves as content and as generation level at once, so it has to be tracked in
// both lists and must leave both when it is shown. Until then it also counts as a pending
// generation load.
TEST_F(SplitLevelStreaming, ALegacyLocationSitsInBothListsUntilItsSingleLevelIsShown) {
  UQD_Location* Camp = Create(MakeAsset("LA_Camp", /*bSplit=*/false), FVector(-300, 40, 0));
  EXPECT_EQ(Camp->GetGenStreamingDynamic(), nullptr) << "no generation level of its own";
  Camp->Load();
  EXPECT_EQ(Subsystem->LoadingLocations, TArray<TObjectPtr<UQD_Location>>{Camp});
  EXPECT_EQ(Subsystem->LoadingGenerationLocations, TArray<TObjectPtr<UQD_Location>>{Camp});
  EXPECT_EQ(Subsystem->GetPendingGenerationLoadCount(), 1);
  // The name keeps the minus sign of the position and has no suffix, as there is no second level
  // to tell it apart from.
  EXPECT_EQ(Camp->GetStreamingDynamic()->PackageNameToLoad, FName("/Temp/Game/Maps/LA_Camp_-300_40"));
  TickFrames(1);
  EXPECT_TRUE(Subsystem->LoadingLocations.empty());
  EXPECT_TRUE(Subsystem->LoadingGenerationLocations.empty());
}

TEST_F(SplitLevelStreaming, PitchAndRollNeverReachTheLevels) {
  // Pitch 20 and roll -10 must be dropped and the yaw kept, for the generation level made at
  // creation as well as for the content level made by Load.
  UQD_Location* Tower = Create(MakeAsset("LA_Tower"), FVector(100, 200, 300), FRotator(20, 35, -10));
  Tower->Load();
  for (const ULevelStreamingDynamic* Streaming : {Tower->GetGenStreamingDynamic(), Tower->GetStreamingDynamic()}) {
    const FRotator Rotation = Streaming->LevelTransform.Rotator();
    EXPECT_NEAR(Rotation.Pitch, 0.0, 1e-6);
    EXPECT_NEAR(Rotation.Roll, 0.0, 1e-6);
    // The expected yaw is read back from the location's own transform and not written as 35, so
    // both sides go through the same conversion to a rotator.
    EXPECT_NEAR(Rotation.Yaw, Tower->GetTransform().Rotator().Yaw, 1e-4);
    EXPECT_TRUE(Streaming->LevelTransform.GetTranslation().Equals(FVector(100, 200, 300)));
  }
}

TEST_F(SplitLevelStreaming, FailuresAreLoggedAndStopCountingAsPending) {
  UQD_LocationPrimaryDataAsset* Broken = MakeAsset("LA_Broken");
  // Just the generation level is redirected to the path that the fixture's loader refuses; the
  // content level keeps its normal path.
  Broken->GenLevel = FSoftObjectPath(MapOf("Broken"));
  UQD_Location* Location = Create(Broken, FVector(7, 8, 9));
  TickFrames(1);
  const FString Failure =
      "Generation level /Game/Maps/Broken of location LA_Broken_7_8 failed to load; world generation continues without it";
  // The count is asked for twice to show that a failed level stays out of it and that a repeated
  // query does not log the failure again.
  EXPECT_EQ(Subsystem->GetPendingGenerationLoadCount(), 0);
  EXPECT_EQ(Subsystem->GetPendingGenerationLoadCount(), 0);
  EXPECT_EQ(Log.Count(Failure), 1) << "once, as the entry goes";
  EXPECT_TRUE(Location->GetGenStreamingDynamic()->HasLoadFailed());

  // The content level's instance name is taken: no streaming object, no activation.
  UQD_Location* Tower = Create(MakeAsset("LA_Tower"), FVector::ZeroVector);
  bool bSuccess = false;
  // This is the name that Load will form for the tower at 0, 0. Another map is loaded under it
  // first, so the tower's own content request collides with it.
  const FString Taken = "LA_Tower_0_0_Content";
  FLoadLevelInstanceParams Params(World, "/Game/Maps/Other", FTransform::Identity);
  Params.OptionalLevelNameOverride = &Taken;
  Params.bLoadAsTempPackage = true;
  ASSERT_NE(ULevelStreamingDynamic::LoadLevelInstance(Params, bSuccess), nullptr);
  UActivationCounter* Activations = UActivationCounter::Listen(Tower);
  Tower->Load();
  EXPECT_TRUE(Log.Contains("Failed to load level instance LA_Tower_0_0_Content (/Game/Maps/LA_Tower_Content) for location LA_Tower_0_0"));
  // A failed request leaves no streaming object behind and must not activate the location, unlike
  // a location that has no level at all, which does activate.
  EXPECT_EQ(Tower->GetStreamingDynamic(), nullptr);
  EXPECT_EQ(Activations->Count, 0);
}

TEST_F(SplitLevelStreaming, ReleaseDropsTheLevelsForGoodAndDestroysTheTemporaryActors) {
  // This location was never loaded and has no level instance, so Release has to destroy the
  // temporary actors without depending on one.
  UQD_Location* Never = Create(MakeAsset("LA_Camp", /*bSplit=*/false), FVector::ZeroVector);
  AActor* Prop = World->SpawnActor<AActor>();
  Never->TempActors.push_back(Prop);
  Never->Release();
  EXPECT_FALSE(IsValid(Prop));

  UQD_Location* Tower = Create(MakeAsset("LA_Tower"), FVector(100, 0, 0));
  Tower->Load();
  TickFrames(1);
  // Bound after loading has finished, so the list holds nothing but what Release itself fires.
  FEvents Events;
  Events.Bind(Tower);
  Tower->Release();
  EXPECT_EQ(Events.Lines, TArray<FString>{"Unloaded"}) << "its state can still be saved";
  EXPECT_EQ(Tower->GetStreamingDynamic(), nullptr);
  EXPECT_EQ(Tower->GetGenStreamingDynamic(), nullptr);
  // The location drops its pointers at once, but the world needs a frame to remove the streaming
  // entries themselves.
  TickFrames(1);
  EXPECT_TRUE(World->GetStreamingLevels().empty());
}

}  // namespace

// An editor world: nothing is requested at creation, and Unload lets the generation level go.
class SplitLevelStreamingInEditor : public FLocationsTest {
  EWorldType::Type GetWorldType() const override { return EWorldType::Editor; }
};

TEST_F(SplitLevelStreamingInEditor, NothingLoadsAtCreationAndUnloadDropsBothLevels) {
  UQD_Location* Tower = Create(MakeAsset("LA_Tower"), FVector::ZeroVector);
  EXPECT_EQ(Tower->GetGenStreamingDynamic(), nullptr);
  // Since creation requested nothing here, Load has to bring in the generation level as well as
  // the content.
  Tower->Load();
  World->BlockTillLevelStreamingCompleted();
  ASSERT_TRUE(Tower->IsGenLoaded() && Tower->IsLoaded());
  // In a game world the generation level would survive this call; here both levels must go.
  Tower->Unload();
  World->BlockTillLevelStreamingCompleted();
  EXPECT_FALSE(Tower->IsGenLoaded());
  EXPECT_FALSE(Tower->IsLoaded());
}
