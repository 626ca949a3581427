// The lost-Druvel search on a server with a client: areas at every placed location of the
// asset, the rescue by a player, the found marker once the Druvel's avatar is ready, and both
// lists through a world save and load.
#include <gtest/gtest.h>

#include <memory>

#include "CharacterTestTypes.h"
#include "Components/QD_MapManager.h"
#include "Core/Logging.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowAvatarRepresentation.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityCollection.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityLibraryState.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "KestruneGame/Game/QD_GeneratedWorldMapManager.h"
#include "KestruneGame/LostDruvels/QD_LostDruvelsWorldSubsystem.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "KestruneGame/Save/QD_LostDruvelsWorldSubsystem_SaveLoadHandler.h"
#include "KestruneGame/Save/QD_MapManager_SaveLoadHandler.h"
#include "LostDruvels/LostDruvelsTestTypes.h"
#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "QD_LocationsWorldSubsystem.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/NetTestFixture.h"
#include "Testing/TemporaryDirectory.h"
#include "World/GameplayStatics.h"
#include "World/World.h"

namespace {

// Type and name must match those set by ULostDruvelTestIdentity, and the name must match the
// DruvelIdentity that Request fills in. Otherwise the avatar offered for this identity would not
// belong to the Druvel being searched for.
const FQD_GurrowIdentityDescription Pip(EQD_GurrowIdentityType::Druvel, "Pip");

// Each test runs one server and one client with its own temporary saved folder, and may replace
// the server midway through Reload. LostDruvels and Areas are then fetched anew, while any other
// pointer a test took from the old world is no longer valid.
class LostDruvelsNet : public ::testing::Test {
 protected:
  void SetUp() override {
    SavedDir = std::make_unique<FScopedTemporarySavedDir>();
    UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
    // The settings object is shared by the whole process, so entries from elsewhere are dropped
    // first. After this, just the five classes registered below are saved.
    Settings->ClassesToSave.clear();
    auto Save = [&](UClass* Class, UClass* Handler) {
      FSaveLoadHandlerInfo Info;
      Info.Class = TSoftClassPtr<UObject>(Class);
      // Without a handler class the entry's Handler stays empty. The map manager and the
      // lost-Druvel subsystem are the two classes here that name one.
      if (Handler) Info.Handler = TSoftClassPtr<UQD_SaveLoadHandler>(Handler);
      Settings->ClassesToSave.insert(Info);
    };
    Save(AQD_GurrowIdentityLibraryState::StaticClass(), nullptr);
    Save(UQD_GurrowIdentityRuntimeData::StaticClass(), nullptr);
    Save(AGameStateBase::StaticClass(), nullptr);
    Save(UQD_MapManager::StaticClass(), UQD_MapManager_SaveLoadHandler::StaticClass());
    Save(UQD_LostDruvelsWorldSubsystem::StaticClass(), UQD_LostDruvelsWorldSubsystem_SaveLoadHandler::StaticClass());
    // The cache has to follow each change of ClassesToSave, so TearDown rebuilds it too after
    // emptying the set.
    Settings->RebuildHandlerCache();
    // Two different location assets let a test find the Druvel at one and leave the search at the
    // other open.
    Camp = Cast<UQD_LocationPrimaryDataAsset>(FDataAssetLoader::LoadAsset("/Game/Locations/LA_OldCamp.LA_OldCamp"));
    Tower = Cast<UQD_LocationPrimaryDataAsset>(FDataAssetLoader::LoadAsset("/Game/Locations/LA_Watchtower.LA_Watchtower"));
    ASSERT_NE(Camp, nullptr);
    ASSERT_NE(Tower, nullptr);
    StartNet();
  }
  // The save subsystem lets go of its outermost save object while the server world still exists,
  // because the save objects here are initialised with that world. The shared settings are emptied
  // next, and the saved folder goes last, when nothing of the test uses it any more.
  void TearDown() override {
    UQD_SaveSubsystem::Get()->SetOutermostSaveObject(nullptr);
    Net.reset();
    UQD_SaveSettings::Get()->ClassesToSave.clear();
    UQD_SaveSettings::Get()->RebuildHandlerCache();
    SavedDir.reset();
  }
  // Used by SetUp and again by Reload. A failed ASSERT leaves just this function, but when it was
  // called from SetUp the test body is still skipped.
  void StartNet() {
    // The old net must be gone before the new one is built. Assigning the new fixture directly
    // would construct it while the old one was still alive.
    Net.reset();
    FNetTestOptions Options;
    Options.NumClients = 1;
    Options.GameModeClass = ALostDruvelsTestGameMode::StaticClass();
    Net = std::make_unique<FNetTestFixture>(Options);
    ASSERT_TRUE(Net->Start());
    auto* Collection = NewObject<UQD_GurrowIdentityCollection>(Server());
    // The collection knows a single identity class, the test's Pip. Server and client share the
    // same collection object, so both resolve the identity to the same data.
    Collection->AddIdentityClass(ULostDruvelTestIdentity::StaticClass());
    Identities()->SetIdentityCollection(Collection);
    UQD_GurrowIdentitySubsystem::Get(Net->GetClientWorld(0))->SetIdentityCollection(Collection);
    // Both pointers belong to the world just started and have to be read again after each restart.
    LostDruvels = UQD_LostDruvelsWorldSubsystem::Get(Server());
    Areas = UQD_SearchAreaSubsystem::Get(Server());
    ASSERT_NE(LostDruvels, nullptr);
    ASSERT_NE(Areas, nullptr);
  }
  void SaveWorld() {
    auto* Save = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
    Save->Initialize(Server(), "W", nullptr, FString());
    Save->Save();
    // The save finishes in the background. Waiting for the object's own future and for the
    // subsystem's pending count to reach zero makes sure that a Reload right after this finds a
    // finished save.
    Net->TickUntilBackgroundDone(
        [&] { return Save->GetLastSaveFuture().IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; }, 120.0, 0.f);
    ASSERT_TRUE(Save->DidSaveSucceed()) << *Save->GetOperationError();
  }
  // A new server whose places exist before the save is loaded into it, as the world's start-up
  // generates them before it loads the game.
  void Reload(const std::function<void()>& PlaceLocations) {
    // The test's subsystem pointers now refer to the new, still empty server, so PlaceLocations
    // and the load below both act on it.
    StartNet();
    PlaceLocations();
    auto* Loaded = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
    // The name has to be the one SaveWorld uses. A second SaveWorld in the same test writes under
    // that name again, so a reload reads the latest state.
    Loaded->Initialize(Server(), "W", nullptr, FString());
    Loaded->Load();
    ASSERT_TRUE(Loaded->DidLoadSucceed()) << *Loaded->GetLoadError();
    // A loaded library is completed with this call, after the load. The tests call
    // FinalizeIdentityLibrary on a server that starts without a save.
    ASSERT_TRUE(Identities()->FinalizeRestoredLibrary());
  }
  // Asked from the net on each call, so it stays right after a restart.
  UWorld* Server() const { return Net->GetServerWorld(); }
  UQD_GurrowIdentitySubsystem* Identities() const { return UQD_GurrowIdentitySubsystem::Get(Server()); }
  void Place(UQD_LocationPrimaryDataAsset* Asset, const FVector& At) {
    ASSERT_NE(UQD_LocationsWorldSubsystem::Get(Server())->CreateLocation(Asset, FTransform(At)), nullptr);
  }
  FQD_LostDruvelsSearchRequest Request(UQD_LocationPrimaryDataAsset* Asset, const char* Quest, float Radius = 600.f) const {
    FQD_LostDruvelsSearchRequest R;
    R.LocationData = Asset;
    // The tag is built from the suffix and registered on the spot, so "Rescue" gives
    // Quest.LostDruvelsTest.Rescue. Two requests with the same suffix therefore name the same
    // quest, and different suffixes give separate searches for the same Druvel.
    R.QuestTag = UGameplayTagsManager::Get().AddNativeGameplayTag(FName(FString("Quest.LostDruvelsTest.") + Quest));
    R.DruvelIdentity = "Pip";
    R.SearchRadius = Radius;
    R.HintRadius = 3000.f;
    return R;
  }
  ATestCharacter* PlayerPawn(const FVector& At) {
    auto* Pawn = Server()->SpawnActor<ATestCharacter>(At, FRotator::ZeroRotator);
    Net->GetServerPlayerController(0)->Possess(Pawn);
    return Pawn;
  }
  // A null map counts as zero markers, which lets a TickUntil condition poll the client's map
  // before the client has one.
  static int32 CountMarkers(const UQD_MapManager* Map, const FGameplayTag& Tag) {
    int32 Count = 0;
    for (const FQD_MapMarker& Marker : Map ? Map->GetMarkers() : TArray<FQD_MapMarker>()) Count += Marker.CategoryTag == Tag;
    return Count;
  }
  // The result points into the map's own marker list. The tests look it up again after ticks or a
  // reload instead of keeping it, since the list may have changed or gone by then.
  static const FQD_MapMarker* FoundMarker(const UQD_MapManager* Map) {
    if (!Map) return nullptr;
    for (const FQD_MapMarker& Marker : Map->GetMarkers()) {
      if (Marker.CategoryTag == KestruneGameplayTags::TAG_UI_Map_Pin_FoundDruvel) return &Marker;
    }
    return nullptr;
  }
  UQD_MapManager* ServerMap() const { return AKestruneGameState::GetGlobalMapManager(Server()); }
  UQD_MapManager* ClientMap() const { return AKestruneGameState::GetGlobalMapManager(Net->GetClientWorld(0)); }
  // The Druvel's avatar is offered beside the player, whose presence brings it.
  UQD_GurrowAvatarRepresentation* OfferAvatarBeside(ATestCharacter* Pawn) {
    // Returns the existing identity if there is one, so after a reload this works on the Druvel
    // that came from the save.
    UQD_GurrowIdentityRuntimeData* Druvel = Identities()->GetOrCreate(Pip);
    UQD_GurrowIdentityRuntimeData* Player = Identities()->GetOrCreatePlayer(
        Net->GetServerPlayerController(0)->GetPlayerState<APlayerState>(), UQD_GurrowIdentityRuntimeData::StaticClass());
    EXPECT_NE(Druvel, nullptr);
    EXPECT_NE(Player, nullptr);
    // ASSERT cannot be used in a function that returns a value, so the checks above record the
    // failure and this line stops before a null identity is used.
    if (!Druvel || !Player) return nullptr;
    // The player's identity is tied to the pawn, so that the player has a position from which the
    // offer's radii can be judged.
    Player->SetCurrentAvatar(Pawn);
    // The provider is a plain character far below the ground, at -9000, so that it takes no part
    // in the search.
    auto* Provider = Server()->SpawnActor<ATestCharacter>(FVector(0, 0, -9000), FRotator::ZeroRotator);
    FQD_IdentitySpawnOfferDescription Offer;
    Offer.SlotName = "Rescue";
    // The avatar is to appear 300 units beside the player, well inside the activation radius of
    // 2000 and the release radius of 3000.
    Offer.SpawnTransform = FTransform(Pawn->GetActorLocation() + FVector(300, 0, 0));
    Offer.ActivationRadius = 2000.f;
    Offer.ReleaseRadius = 3000.f;
    EXPECT_NE(Identities()->CreateSpawnOffer(Druvel, Provider, Offer, nullptr, nullptr), nullptr);
    // The offers are judged at once instead of on some later tick. The avatar may still be pending
    // when this returns, so callers tick until it is there.
    Identities()->ReevaluateSpawnOffers();
    return Druvel->GetAvatarRepresentation();
  }

  // Declared first, so it captures from before SetUp until after the other members are destroyed.
  FLogCapture Log;
  std::unique_ptr<FScopedTemporarySavedDir> SavedDir;
  std::unique_ptr<FNetTestFixture> Net;
  UQD_LocationPrimaryDataAsset* Camp = nullptr;
  UQD_LocationPrimaryDataAsset* Tower = nullptr;
  UQD_LostDruvelsWorldSubsystem* LostDruvels = nullptr;
  UQD_SearchAreaSubsystem* Areas = nullptr;
};

// Takes one search through its whole life: three areas, one find, a pending entry, then the marker
// at the avatar. Server state is checked right after each call, and the client's map after ticks,
// as its markers arrive over the net.
TEST_F(LostDruvelsNet, EveryPlacedLocationIsSearchedAndTheFoundMarkerWaitsForTheAvatar) {
  EXPECT_EQ(UQD_LostDruvelsWorldSubsystem::Get(Net->GetClientWorld(0)), nullptr);
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  for (const FVector& At : {FVector(20000, 0, 0), FVector(-20000, 0, 0), FVector(0, 20000, 0)}) Place(Camp, At);
  // The player starts in the one direction without a camp, about 28300 units from the nearest, so
  // opening the search finds nothing yet.
  ATestCharacter* Pawn = PlayerPawn(FVector(0, -20000, 100));

  LostDruvels->RequestLostDruvelsSearchArea(Request(Camp, "Rescue"));
  // The repeat adds neither a request nor areas, and its radius of 50 does not count. The find
  // below shows this: it happens about 200 units from the camp, inside the first radius of 600 but
  // outside 50.
  LostDruvels->RequestLostDruvelsSearchArea(Request(Camp, "Rescue", 50.f));  // the same quest and Druvel
  EXPECT_EQ(LostDruvels->ActiveSearchRequests.size(), 1u);
  EXPECT_EQ(Areas->GetActiveSearchAreaCount(), 3);
  EXPECT_EQ(CountMarkers(ServerMap(), KestruneGameplayTags::TAG_UI_Map_Pin_LostDruvelSearchArea), 3);
  ASSERT_TRUE(Net->TickUntil([&] { return CountMarkers(ClientMap(), KestruneGameplayTags::TAG_UI_Map_Pin_LostDruvelSearchArea) == 3; }));

  // One camp found: every area of the search closes, and the Druvel waits for its avatar.
  Pawn->SetActorLocation(FVector(-20000, 200, 100));
  // No tick has run since the move, so closing the areas, dropping the request and adding the
  // pending entry all happen within it.
  EXPECT_EQ(Areas->GetActiveSearchAreaCount(), 0);
  EXPECT_TRUE(LostDruvels->ActiveSearchRequests.empty());
  EXPECT_EQ(LostDruvels->PendingFoundMarkers.size(), 1u);
  EXPECT_EQ(CountMarkers(ServerMap(), KestruneGameplayTags::TAG_UI_Map_Pin_LostDruvelSearchArea), 0);
  EXPECT_EQ(FoundMarker(ServerMap()), nullptr);

  UQD_GurrowAvatarRepresentation* Representation = OfferAvatarBeside(Pawn);
  ASSERT_NE(Representation, nullptr);
  // The avatar is on its way but not yet there. This makes the next check meaningful, as an offer
  // alone must not bring the marker.
  ASSERT_TRUE(Representation->IsPending());
  EXPECT_EQ(FoundMarker(ServerMap()), nullptr) << "not before the avatar is there";
  ASSERT_TRUE(Net->TickUntil([&] { return FoundMarker(ServerMap()) != nullptr; }));
  AActor* Avatar = Representation->GetAvatar();
  ASSERT_NE(Avatar, nullptr);
  const FQD_MapMarker* Found = FoundMarker(ServerMap());
  // The marker belongs at the avatar. One placed at the player by mistake would be about 300 units
  // off.
  EXPECT_LT(FVector::Dist(Found->Location, Avatar->GetActorLocation()), 1.0);
  // This is the display name that ULostDruvelTestIdentity sets on the runtime identity, not the
  // identity name "Pip".
  EXPECT_EQ(Found->DisplayName.ToString(), "Pip the Lost");
  // The marker has to be among the persistent ones, which is what the save test relies on to find
  // it after a reload.
  EXPECT_TRUE(ServerMap()->GetPersistentMarkers().contains(Found->Handle));
  EXPECT_TRUE(LostDruvels->PendingFoundMarkers.empty());
  ASSERT_TRUE(Net->TickUntil([&] { return FoundMarker(ClientMap()) != nullptr; }));

  // A finished search may be asked for again (away from the camps, or it is found at once).
  Pawn->SetActorLocation(FVector(0, -20000, 100));
  // The same quest and Druvel were refused as a repeat above. With the first request finished,
  // they open three new areas.
  LostDruvels->RequestLostDruvelsSearchArea(Request(Camp, "Rescue"));
  EXPECT_EQ(Areas->GetActiveSearchAreaCount(), 3);
}

// Covers two reasons for a request to wait: its asset has no placed location yet, or the world is
// still starting up. In both cases the request stays in ActiveSearchRequests and needs no second
// call.
TEST_F(LostDruvelsNet, ARequestWaitsForTheWorldAndOneWithoutPlacesStaysForTheNextTry) {
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  LostDruvels->RequestLostDruvelsSearchArea(Request(Tower, "Tower"));
  EXPECT_TRUE(Log.Contains("Failed to find locations from asset LA_Watchtower"));
  EXPECT_EQ(LostDruvels->ActiveSearchRequests.size(), 1u);

  UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(Server());
  // Puts the running world back into its start-up phase, so that the locations and the second
  // request below arrive before it is ready.
  Barrier->BeginStartup();
  Place(Camp, FVector(20000, 0, 0));
  Place(Tower, FVector(-20000, 0, 0));
  LostDruvels->RequestLostDruvelsSearchArea(Request(Camp, "Camp"));
  EXPECT_EQ(Areas->GetActiveSearchAreaCount(), 0) << "nothing opens before the world is ready";
  // Both conditions are reported before start-up is finished, and finishing it is what opens the
  // waiting searches.
  Barrier->MarkPersistentStateRestored();
  Barrier->MarkGeneratedGeometryReady();
  ASSERT_TRUE(Barrier->TryFinishStartup());
  // One area comes from the camp request. The other comes from the watchtower request, which was
  // made when no watchtower was placed.
  EXPECT_EQ(Areas->GetActiveSearchAreaCount(), 2) << "both requests open once the world is ready";
}

// Saves one found and one open search, then reloads twice: first to see both lists return and the
// marker appear, then to see the marker itself survive.
TEST_F(LostDruvelsNet, SearchesAndAPendingMarkerComeBackFromTheSave) {
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  // The identity is created before the save, so that the saved library contains the Druvel.
  ASSERT_NE(Identities()->GetOrCreate(Pip), nullptr);
  // Locations are not among the saved classes. Each new server has to place them again at the same
  // spots before it loads.
  auto PlaceAll = [&] {
    Place(Camp, FVector(20000, 0, 0));
    Place(Tower, FVector(-20000, 0, 0));
  };
  PlaceAll();
  // The two quest tags differ, so both requests are kept although they look for the same Druvel.
  LostDruvels->RequestLostDruvelsSearchArea(Request(Camp, "Found"));
  LostDruvels->RequestLostDruvelsSearchArea(Request(Tower, "StillLost"));
  // The player appears halfway between the places, 20000 units from each, and then steps to 100
  // units beside the camp. The camp's search is found and the watchtower's stays open.
  PlayerPawn(FVector(0, 0, 100))->SetActorLocation(FVector(20000, 100, 100));
  ASSERT_EQ(LostDruvels->PendingFoundMarkers.size(), 1u);
  // The ids and handles are copied, because the containers they come from go away with the old
  // server.
  const FGuid Pending = LostDruvels->PendingFoundMarkers.begin()->first;
  ASSERT_EQ(LostDruvels->ActiveSearchRequests.size(), 1u);
  const FGuid Active = LostDruvels->ActiveSearchRequests.begin()->first;
  const TArray<FQD_SearchAreaHandle> Before = LostDruvels->GetSearchAreasOf(Active);
  ASSERT_EQ(Before.size(), 1u);
  SaveWorld();

  Reload(PlaceAll);
  ASSERT_EQ(LostDruvels->PendingFoundMarkers.size(), 1u);
  // The entry's id is saved with it, so it names the same search in the new world. The still
  // active search is looked up by its old id below.
  EXPECT_EQ(LostDruvels->PendingFoundMarkers.begin()->first, Pending);
  EXPECT_EQ(LostDruvels->PendingFoundMarkers.begin()->second.QuestTag, Request(Camp, "Found").QuestTag);
  EXPECT_EQ(LostDruvels->PendingFoundMarkers.begin()->second.LocationData.Get(), Camp);
  ASSERT_EQ(LostDruvels->ActiveSearchRequests.size(), 1u);
  EXPECT_EQ(LostDruvels->ActiveSearchRequests.begin()->second.DruvelIdentity, FName("Pip"));
  const TArray<FQD_SearchAreaHandle> After = LostDruvels->GetSearchAreasOf(Active);
  ASSERT_EQ(After.size(), 1u) << "the still-active search has its area again";
  // Area handles are not restored. The count of ids runs on within the process, so the reopened
  // area gets a higher one.
  EXPECT_GT(After[0].Id, Before[0].Id) << "with a new handle";
  // This is the watchtower's area. The camp's search was already found and does not open again.
  EXPECT_EQ(Areas->GetActiveSearchAreaCount(), 1);
  EXPECT_EQ(FoundMarker(ServerMap()), nullptr);

  // The Druvel found before the save gets its marker once its avatar comes.
  ATestCharacter* Back = PlayerPawn(FVector(0, 0, 100));
  // The offer is made in the new world, where the restored pending entry has been waiting for this
  // avatar.
  UQD_GurrowAvatarRepresentation* Representation = OfferAvatarBeside(Back);
  ASSERT_NE(Representation, nullptr);
  ASSERT_TRUE(Net->TickUntil([&] { return FoundMarker(ServerMap()) != nullptr; }));
  EXPECT_EQ(FoundMarker(ServerMap())->DisplayName.ToString(), "Pip the Lost");
  EXPECT_TRUE(LostDruvels->PendingFoundMarkers.empty());
  ASSERT_TRUE(Net->TickUntil([&] { return FoundMarker(ClientMap()) != nullptr; }));

  // And the marker stays on the map through the next save.
  const FVector Where = FoundMarker(ServerMap())->Location;
  SaveWorld();
  Reload(PlaceAll);
  ASSERT_NE(FoundMarker(ServerMap()), nullptr);
  EXPECT_EQ(FoundMarker(ServerMap())->Location, Where);
  // The entry was pending in the first save but resolved before the second, so it must not come
  // back.
  EXPECT_TRUE(LostDruvels->PendingFoundMarkers.empty());
}

}  // namespace
