// The game state's map keeps its persistent markers through a world save and load, and puts one
// marker on each placed location that a reload does not double.
#include <gtest/gtest.h>

#include "Components/QD_MapManager.h"
#include "Core/Logging.h"
#include "Framework/GameModeBase.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "KestruneGame/Game/QD_GeneratedWorldMapManager.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "KestruneGame/Save/QD_MapManager_SaveLoadHandler.h"
#include "Object/DataAssetLoader.h"
#include "Object/InstancedStruct.h"
#include "Object/Reflection.h"
#include "QD_Location.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "QD_LocationsWorldSubsystem.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "Testing/NetTestFixture.h"
#include "Testing/TemporaryDirectory.h"
#include "World/World.h"

namespace {
// Sets the class of the game state, so the server world gets an AKestruneGameState. The fixture
// reaches the map manager through that state.
class AMapSaveTestGameMode : public AGameModeBase {
  QD_CLASS(AMapSaveTestGameMode, AGameModeBase)
 public:
  AMapSaveTestGameMode() { GameStateClass = AKestruneGameState::StaticClass(); }
};
}  // namespace
QD_IMPLEMENT_CLASS(AMapSaveTestGameMode, KestruneGameTests) {}

namespace {

// Each test runs in its own temporary saved directory with a server and one client. A reload is
// imitated by throwing the whole session away and loading the save into a new one, so nothing held
// in the old worlds can make a check pass.
class MapMarkersSave : public ::testing::Test {
 protected:
  void SetUp() override {
    SavedDir = std::make_unique<FScopedTemporarySavedDir>();
    UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
    // The settings object is shared beyond this test, so the set is emptied before it is filled.
    // Two classes are then saved: the game state without a handler of its own, and the map manager
    // through its save/load handler. The cache is rebuilt after the last insert so that it covers
    // both.
    Settings->ClassesToSave.clear();
    FSaveLoadHandlerInfo GameState;
    GameState.Class = TSoftClassPtr<UObject>(AGameStateBase::StaticClass());
    Settings->ClassesToSave.insert(GameState);
    FSaveLoadHandlerInfo Map;
    Map.Class = TSoftClassPtr<UObject>(UQD_MapManager::StaticClass());
    Map.Handler = TSoftClassPtr<UQD_SaveLoadHandler>(UQD_MapManager_SaveLoadHandler::StaticClass());
    Settings->ClassesToSave.insert(Map);
    Settings->RebuildHandlerCache();
    StartNet();
  }
  void TearDown() override {
    // The save subsystem outlives the fixture, so its outermost save object is released before the
    // session's worlds go. The temporary directory is removed last, once the session and the
    // settings are done with.
    UQD_SaveSubsystem::Get()->SetOutermostSaveObject(nullptr);
    Net.reset();
    UQD_SaveSettings::Get()->ClassesToSave.clear();
    UQD_SaveSettings::Get()->RebuildHandlerCache();
    SavedDir.reset();
  }
  void StartNet() {
    // The old session is destroyed before the next one is built, so two never exist side by side.
    // From here until the assignment below, Server still holds the old world's map manager and
    // must not be used.
    Net.reset();
    FNetTestOptions Options;
    Options.NumClients = 1;
    Options.GameModeClass = AMapSaveTestGameMode::StaticClass();
    Net = std::make_unique<FNetTestFixture>(Options);
    ASSERT_TRUE(Net->Start());
    Server = AKestruneGameState::GetGlobalMapManager(Net->GetServerWorld());
    ASSERT_NE(Server, nullptr);
  }
  // Looked up on each call instead of being stored, so it follows the session that Reload puts in
  // place.
  UQD_MapManager* Client() const {
    return AKestruneGameState::GetGlobalMapManager(Net->GetClientWorld(0));
  }
  void SaveWorld() {
    auto* Save = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
    Save->Initialize(Net->GetServerWorld(), "W", nullptr, FString());
    Save->Save();
    // The save is completed in the background. Both conditions are awaited, the object's own
    // future and the subsystem's count of pending saves, before the result is read and before a
    // test may tear the world down.
    Net->TickUntilBackgroundDone(
        [&] { return Save->GetLastSaveFuture().IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; }, 120.0, 0.f);
    ASSERT_TRUE(Save->DidSaveSucceed()) << *Save->GetOperationError();
  }
  // Loads under the same name "W" that SaveWorld wrote, into a session whose map manager is new.
  // The load's result is read straight after the call; the ticks that follow give the restored
  // markers time to replicate to the client.
  void Reload() {
    StartNet();
    auto* Loaded = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
    Loaded->Initialize(Net->GetServerWorld(), "W", nullptr, FString());
    Loaded->Load();
    ASSERT_TRUE(Loaded->DidLoadSucceed()) << *Loaded->GetLoadError();
    Net->Tick(5);
  }
  static FQD_MarkerSpec Spec(const FVector& Location, bool bPersistent, const char* Name) {
    FQD_MarkerSpec S;
    // FRotator takes pitch, yaw, roll, so this is a yaw of 90 degrees. A value other than zero
    // lets a test see whether the rotation survived.
    S.Transform = FTransform(FRotator(0, 90, 0), Location);
    S.IsPersistent = bPersistent;
    S.DisplayName = FText::FromString(Name);
    return S;
  }

  FLogCapture Log;
  std::unique_ptr<FScopedTemporarySavedDir> SavedDir;
  std::unique_ptr<FNetTestFixture> Net;
  // Not owned: it belongs to the server world inside Net, and StartNet assigns it again for each
  // session.
  UQD_GeneratedWorldMapManager* Server = nullptr;
};

TEST_F(MapMarkersSave, AMovedPersistentMarkerComesBackAtItsSpecUnderItsHandleAndOnTheClient) {
  FQD_MarkerSpec Kept = Spec(FVector(1200, -800, 50), true, "Hollow");
  // The handle with Id 77 names no marker here. It serves as a small struct whose type and value
  // can both be checked after the load.
  Kept.Payloads.push_back(FInstancedStruct::Make(FQD_MarkerHandle{77}));
  const FQD_MarkerHandle Persistent = Server->AddMarker(Kept);
  const FQD_MarkerHandle Passing = Server->AddMarker(Spec(FVector(5, 5, 0), false, "Passing"));
  ASSERT_TRUE(Persistent.IsValid());
  EXPECT_NE(Server->GetMapMaterial(), nullptr) << "the map's material comes from the content";
  // Moves the live marker away from its spec. The load below must bring back (1200, -800, 50) and
  // not (9000, 9000, 0), which shows that the spec is what gets saved.
  Server->UpdateMarkerLocation(Persistent, FVector(9000, 9000, 0));
  // A rejected persistent spec must not come back as a phantom after the load.
  FQD_MarkerSpec Clash = Spec(FVector(1, 2, 3), true, "Clash");
  // Asks for a handle that is already taken, so AddMarker refuses it and returns an invalid
  // handle.
  Clash.PreferredHandle = Persistent;
  EXPECT_FALSE(Server->AddMarker(Clash).IsValid());
  SaveWorld();

  Reload();
  FQD_MapMarker Marker;
  ASSERT_TRUE(Server->FindMarker(Persistent, Marker));
  EXPECT_EQ(Marker.Location, FVector(1200, -800, 50));
  EXPECT_NEAR(Marker.Rotation.Yaw, 90.0, 1e-6);
  EXPECT_EQ(Marker.DisplayName.ToString(), "Hollow");
  const FQD_MarkerHandle* Payload = Marker.FindPayload<FQD_MarkerHandle>();
  ASSERT_NE(Payload, nullptr);
  EXPECT_EQ(Payload->Id, 77u);
  EXPECT_FALSE(Server->HasMarker(Passing));
  // Three adds came before the save: one persistent, one passing and one refused. Just the first
  // may return, in the marker count as well as in the list of persistent specs.
  EXPECT_EQ(Server->GetMarkerCount(), 1);
  EXPECT_EQ(Server->GetPersistentMarkers().size(), 1u);

  UQD_MapManager* Remote = Client();
  ASSERT_NE(Remote, nullptr);
  ASSERT_TRUE(Remote->FindMarker(Persistent, Marker));
  EXPECT_EQ(Marker.Location, FVector(1200, -800, 50));
  ASSERT_NE(Marker.FindPayload<FQD_MarkerHandle>(), nullptr) << "the payload's type resolves on the client";
  EXPECT_EQ(Remote->GetMarkerCount(), 1);
}

TEST_F(MapMarkersSave, EachPlacedLocationGetsOneMarkerThatAReloadKeepsSingle) {
  auto* Camp = Cast<UQD_LocationPrimaryDataAsset>(FDataAssetLoader::LoadAsset("/Game/Locations/LA_OldCamp.LA_OldCamp"));
  ASSERT_NE(Camp, nullptr);
  const FTransform At(FRotator::ZeroRotator, FVector(3000, 4000, 0));
  UQD_Location* Placed = UQD_LocationsWorldSubsystem::Get(Net->GetServerWorld())->CreateLocation(Camp, At);
  ASSERT_NE(Placed, nullptr);
  // The handle is derived from the location's name, so the test can compute it without asking the
  // map. For the same reason the handle taken here still fits after the reload.
  const FQD_MarkerHandle Handle =
      UQD_GeneratedWorldMapManager::GetPlaceMarkerHandle("Location:" + Placed->GetLevelInstanceBaseName());
  FQD_MapMarker Marker;
  ASSERT_TRUE(Server->FindMarker(Handle, Marker));
  EXPECT_EQ(Marker.Location, FVector(3000, 4000, 0));
  EXPECT_EQ(Marker.DisplayName.ToString(), "Old Camp");
  SaveWorld();

  // The reloaded world places the same location again after the save has restored its marker.
  Reload();
  UQD_LocationsWorldSubsystem::Get(Net->GetServerWorld())->CreateLocation(Camp, At);
  EXPECT_EQ(Server->GetMarkerCount(), 1);
  EXPECT_TRUE(Server->HasMarker(Handle));
  // A second add that was refused would also leave the count at 1. The log check tells that case
  // apart from a placement that accepts the restored marker.
  EXPECT_FALSE(Log.Contains("rejected duplicate handle"));
}

}  // namespace
