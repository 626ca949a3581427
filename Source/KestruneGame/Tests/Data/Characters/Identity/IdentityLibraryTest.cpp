// The creature identity library: readiness on the server and on clients, player and creature
// identities, the world save round trip, the identity record's operations, the identity
// component on clients, the character library's identity functions, spawn offers with player
// presence and avatar representations.
#include <gtest/gtest.h>

#include "KestruneTestHelpers.h"

#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "CharacterTestTypes.h"
#include "KestruneGame/Data/Characters/Identity/QD_BaseGurrowIdentityData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowAvatarRepresentation.h"
#include "KestruneGame/Data/Characters/Identity/QD_IdentitySpawnOffer.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityCollection.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityComponent.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityLibraryState.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "Framework/GameModeBase.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Character/QD_CharacterFunctionLibrary.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "Net/NetDriver.h"
#include "QD_SaveSettings.h"
#include "QD_SpawnPointComponent.h"
#include "QD_SpawnPointProvider.h"
#include "Tags/GameplayTagsManager.h"
#include "QD_SaveSubsystem.h"
#include "Testing/NetTestFixture.h"
#include "Testing/TemporaryDirectory.h"
#include "World/ActorIterator.h"
#include "World/GameplayStatics.h"
#include "World/World.h"

// A creature that can embody an identity.
class AIdentityTestCreature : public AQD_CharacterBase {
  // Two tests depend on the identity requirement set in this constructor: a creature spawned on
  // the server without an identity must go, and a client must hold its copy back until the
  // identity is attached.
  QD_CLASS(AIdentityTestCreature, AQD_CharacterBase)
  AIdentityTestCreature() {
    // The component is a default subobject, so it exists as soon as a deferred spawn returns the
    // actor. The hold-back test relies on that when it calls SetIdentityRuntime before
    // FinishSpawning.
    Identity = CreateDefaultSubobject<UQD_GurrowIdentityComponent>("Identity");
    Identity->bRequiresIdentityForSpawn = true;
    CharacterDataAsset = CreateDefaultSubobject<UCharacterPrimaryDataAsset>("Data");
  }
  UQD_GurrowIdentityComponent* Identity = nullptr;
};

// A pawn that can embody a player's identity.
class AIdentityTestPawn : public AQD_CharacterBase {
  // Unlike the creature, the pawn leaves bRequiresIdentityForSpawn untouched. The adoption test
  // spawns it without an identity and attaches one only later, through
  // TryBeginExistingAvatarRepresentation.
  QD_CLASS(AIdentityTestPawn, AQD_CharacterBase)
  AIdentityTestPawn() { Identity = CreateDefaultSubobject<UQD_GurrowIdentityComponent>("Identity"); }
  UQD_GurrowIdentityComponent* Identity = nullptr;
};

// An authored creature identity, as a script identity class is.
class UIdentityTestEmber : public UQD_BaseGurrowIdentityData {
  QD_CLASS(UIdentityTestEmber, UQD_BaseGurrowIdentityData)
  UIdentityTestEmber() {
    // Name and kind together form the key under which the collection finds this data. They have to
    // match the Ember description constant below, or each GetOrCreate(Ember) in the tests would
    // return null.
    IdentityName = "Ember";
    IdentityType = EQD_GurrowIdentityType::AuthoredGurrow;
  }
  UClass* GetAvatarClass() const override { return AIdentityTestCreature::StaticClass(); }
  // The flag is tested first, so a refusal records nothing on the new identity. Otherwise the
  // result is that of recording "Born", which doubles as a trace that the hook ran: a fresh
  // creature carries exactly that one flag.
  bool TryInitializeRuntimeIdentity(UQD_GurrowIdentityRuntimeData* RuntimeIdentity) override {
    return bInitializes && RuntimeIdentity->TryRecordPersonalEvent("Born");
  }
  void ReceiveRestoreRuntimeData(UQD_GurrowIdentityRuntimeData* DataToRestore) override { ++NumRestored; }
  // Both values are static because the tests reach this data as a class or through its default
  // object and hold no instance of their own. They outlive a single test, so SetUp resets them.
  static inline bool bInitializes = true;
  static inline int32 NumRestored = 0;
};
// The same name and kind again: the collection keeps the first.
class UIdentityTestEmberTwin : public UIdentityTestEmber {
  // The inherited constructor gives the twin the same name and kind, while its own class gives it
  // a separate default object. Comparing with GetDefault therefore shows which of the two the
  // collection kept.
  QD_CLASS(UIdentityTestEmberTwin, UIdentityTestEmber)
};

// These classes give the server player states of type AKestrunePlayerState, which the player state
// test casts to and asks for its character identity.
class AIdentityTestGameMode : public AGameModeBase {
  QD_CLASS(AIdentityTestGameMode, AGameModeBase)
  AIdentityTestGameMode() {
    PlayerControllerClass = AKestrunePlayerController::StaticClass();
    PlayerStateClass = AKestrunePlayerState::StaticClass();
  }
};

// Counts the subsystem's announcements.
class UIdentityTestListener : public UObject {
  // Handlers are bound with AddDynamic, and each one also has a QD_FUNCTION entry in the class
  // implementation below. Keep the two in step when adding a handler.
  QD_CLASS(UIdentityTestListener, UObject)
 public:
  // Appending without a check for duplicates is deliberate: a repeated announcement shows up as an
  // extra entry, and the order of announcements can be compared as well.
  void OnInitialized(UQD_GurrowIdentityRuntimeData* Identity) { Initialized.push_back(Identity); }
  void OnNameChanged() { ++NameChanges; }
  void OnPlacementChanged(UQD_GurrowIdentityRuntimeData*, EQD_GurrowWorldPlacement, EQD_GurrowWorldPlacement) {
    ++PlacementChanges;
  }
  void OnReleased(UQD_GurrowAvatarRepresentation*) { ++Releases; }
  TArray<UQD_GurrowIdentityRuntimeData*> Initialized;
  int32 Releases = 0;
  int32 NameChanges = 0;
  int32 PlacementChanges = 0;
};

QD_IMPLEMENT_CLASS(AIdentityTestCreature, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(AIdentityTestPawn, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UIdentityTestEmber, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UIdentityTestEmberTwin, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(AIdentityTestGameMode, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UIdentityTestListener, KestruneGameTests) {
  QD_FUNCTION(R, OnInitialized, FUNC_Native, {"Identity"});
  QD_FUNCTION(R, OnNameChanged);
  QD_FUNCTION(R, OnReleased, FUNC_Native, {"Representation"});
  QD_FUNCTION(R, OnPlacementChanged, FUNC_Native,
             {"IdentityRuntime", "PreviousPlacement", "NewPlacement"});
}

namespace {

const FQD_GurrowIdentityDescription Ember(EQD_GurrowIdentityType::AuthoredGurrow, "Ember");

// Counting the actors in the world, not asking the subsystem, also reveals a second library that
// the subsystem does not refer to.
int32 NumLibraries(UWorld* World) {
  int32 Count = 0;
  for (TActorIterator<AQD_GurrowIdentityLibraryState> It(World); It; ++It) ++Count;
  return Count;
}

// Each test starts with one server, one connected client and a library still in the Loading phase.
// A test that needs a ready library finalises it itself, which lets others examine the time before
// readiness.
class IdentityLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UIdentityTestEmber::bInitializes = true;
    UIdentityTestEmber::NumRestored = 0;
    // The temporary directory is in place before any world starts and is removed last in TearDown,
    // so it covers the whole life of the worlds that save into it.
    SavedDir = std::make_unique<FScopedTemporarySavedDir>();
    // The library actor and its runtime identity objects are separate classes, and both have to be
    // listed for the round trip to bring back the library together with its records. TearDown
    // empties the list again.
    SetClassesToSave({AQD_GurrowIdentityLibraryState::StaticClass(), UQD_GurrowIdentityRuntimeData::StaticClass()});
    StartNet(1);
  }
  void TearDown() override {
    // The save subsystem is reached without a world, so its outermost save object is cleared here
    // by hand, while the net worlds still exist.
    UQD_SaveSubsystem::Get()->SetOutermostSaveObject(nullptr);
    Net.reset();
    SetClassesToSave({});
    SavedDir.reset();
  }
  void StartNet(int32 NumClients) {
    // Some tests call StartNet again in mid-test to get fresh worlds. Dropping the old fixture
    // first means two never exist side by side; pointers into the earlier worlds, Collection
    // included, must not be used afterwards.
    Net.reset();
    FNetTestOptions Options;
    Options.NumClients = NumClients;
    Options.GameModeClass = AIdentityTestGameMode::StaticClass();
    Net = std::make_unique<FNetTestFixture>(Options);
    ASSERT_TRUE(Net->Start());
    // Server and clients run in one process, so the same collection object can be handed to all of
    // them. It is made anew for each server world.
    Collection = NewObject<UQD_GurrowIdentityCollection>(Server());
    Collection->AddIdentityClass(UIdentityTestEmber::StaticClass());
    Identities()->SetIdentityCollection(Collection);
    // Only clients present at the start get the collection here. One that joins later through
    // AddClient has to be given it by the test if it must resolve creature data, as the save round
    // trip does.
    for (int32 Client = 0; Client < NumClients; ++Client) Identities(Net->GetClientWorld(Client))->SetIdentityCollection(Collection);
  }
  static void SetClassesToSave(std::initializer_list<UClass*> Classes) { KestruneTest::SetClassesToSave(Classes); }
  UWorld* Server() const { return Net->GetServerWorld(); }
  // Without an argument this is the server's subsystem; tests pass a client world to look at the
  // other side.
  UQD_GurrowIdentitySubsystem* Identities(UWorld* World = nullptr) const {
    return UQD_GurrowIdentitySubsystem::Get(World ? World : Server());
  }
  APlayerState* ServerState(int32 Client) const { return Net->GetServerPlayerController(Client)->GetPlayerState(); }
  // This both creates and finds: the first successful call makes the record and later ones return
  // the same pointer. Before the library is ready, or for a player without a usable key, the
  // result is null.
  UQD_GurrowIdentityRuntimeData* PlayerIdentity(int32 Client) const {
    return Identities()->GetOrCreatePlayer(ServerState(Client), UQD_GurrowIdentityRuntimeData::StaticClass());
  }
  bool SaveWorld(UQD_GameSaveLoadObject* Save) const {
    // Save only starts the work. The loop ticks the net until the save's future is ready and the
    // subsystem has nothing pending, with a zero time step so that waiting does not advance the
    // world's clock. Only then is the outcome read.
    Save->Save();
    Net->TickUntil([&] { return Save->GetLastSaveFuture().IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; },
                   100000, 0.f);
    return Save->DidSaveSucceed();
  }

  std::unique_ptr<FScopedTemporarySavedDir> SavedDir;
  std::unique_ptr<FNetTestFixture> Net;
  UQD_GurrowIdentityCollection* Collection = nullptr;
  // As a member, the capture exists before SetUp runs, so the counts below cover messages from the
  // fixture's own set-up as well as from the test body.
  FLogCapture Log;
};

TEST_F(IdentityLibraryTest, TheServerFinalisesTheLibraryAndClientsBecomeReadyWithEveryIdentity) {
  UWorld* Client = Net->GetClientWorld(0);
  // SetUp has assigned the collection but not finalised anything, so the server is still loading
  // and creation must be refused for players and creatures alike.
  EXPECT_EQ(Identities()->GetLibraryPhase(), EQD_GurrowIdentityLibraryPhase::Loading);
  EXPECT_EQ(PlayerIdentity(0), nullptr) << "nothing is created before readiness";
  EXPECT_EQ(Identities()->GetOrCreate(Ember), nullptr);
  EXPECT_FALSE(Identities(Client)->FinalizeIdentityLibrary()) << "only the server finalises";

  auto* Listener = NewObject<UIdentityTestListener>();
  // Binding before finalisation matters: the list compared further down must hold the announcement
  // of every identity created from here on.
  Identities()->OnIdentityInitialized.AddDynamic(Listener, &UIdentityTestListener::OnInitialized);
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary()) << "repeating it is harmless";
  AQD_GurrowIdentityLibraryState* Library = Identities()->GetLibraryState();
  ASSERT_NE(Library, nullptr);
  // One library after two calls shows that the second call found the first one's library and did
  // not spawn another.
  EXPECT_EQ(NumLibraries(Server()), 1);
  UQD_GurrowIdentityRuntimeData* Creature = Identities()->GetOrCreate(Ember);
  ASSERT_NE(Creature, nullptr);
  EXPECT_EQ(Identities()->GetOrCreate(Ember), Creature);
  EXPECT_EQ(Creature->GetPersonalFlags(), TArray<FName>{"Born"});
  UQD_GurrowIdentityRuntimeData* Player = PlayerIdentity(0);
  ASSERT_NE(Player, nullptr);
  EXPECT_EQ(PlayerIdentity(0), Player);
  // Both identities were asked for twice by now. Two entries in creation order mean that finding
  // an existing record announces nothing.
  EXPECT_EQ(Listener->Initialized, (TArray<UQD_GurrowIdentityRuntimeData*>{Creature, Player})) << "once each";
  // The count is one creature plus one player. It is replicated, and a client uses it to tell
  // whether it has received everything the server declared.
  EXPECT_EQ(Library->GetReadiness().IdentityCount, 2);

  ASSERT_TRUE(Net->TickUntil([&] { return Identities(Client)->IsReady(); }));
  const auto* ClientCreature = Identities(Client)->FindGurrowIdentity(Ember);
  ASSERT_NE(ClientCreature, nullptr);
  // The client must find the replicated copy of the server's object and not a record it made
  // itself under the same description.
  EXPECT_EQ(ClientCreature, Net->FindReplica(0, Creature));
  EXPECT_EQ(ClientCreature->GetPersonalFlags(), TArray<FName>{"Born"});
  // The identity data is resolved on the client through its own collection, which holds the same
  // class and so yields the same default object.
  EXPECT_EQ(ClientCreature->GetBaseGurrowIdentityData(), GetDefault<UIdentityTestEmber>());
  EXPECT_FALSE(Identities(Client)->FindGurrowIdentity(Ember)->IsPlayerIdentity());

  // One that arrives after readiness is announced once on the client.
  auto* ClientListener = NewObject<UIdentityTestListener>();
  // The client is already ready when this listener is bound, so the creature and the first player
  // cannot appear in its list. Only the late identity may.
  Identities(Client)->OnIdentityInitialized.AddDynamic(ClientListener, &UIdentityTestListener::OnInitialized);
  const int32 Second = Net->AddClient("?Id=Late");
  ASSERT_NE(Second, INDEX_NONE);
  UQD_GurrowIdentityRuntimeData* Late = PlayerIdentity(Second);
  ASSERT_NE(Late, nullptr);
  ASSERT_TRUE(Net->TickUntil([&] { return !ClientListener->Initialized.empty(); }));
  // The wait above ends with the first announcement. These extra ticks leave room for a wrong
  // second one to arrive before the list is compared.
  Net->Tick(5);
  EXPECT_EQ(ClientListener->Initialized, (TArray<UQD_GurrowIdentityRuntimeData*>{Net->FindReplica(0, Late)}));
  EXPECT_EQ(Identities(Client)->FindPlayerIdentity(Net->FindReplica(0, ServerState(Second))), Net->FindReplica(0, Late));
}

TEST_F(IdentityLibraryTest, PlayerKeysComeFromTheOnlineIdentity) {
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  // The key is built from the player state alone, without asking the library for a record, and the
  // same state must give an equal key each time. Saved identities are found again through it.
  const FQD_GurrowIdentityDescription Key = UQD_GurrowIdentitySubsystem::MakePlayerKey(ServerState(0));
  EXPECT_EQ(Key.IdentityType, EQD_GurrowIdentityType::Player);
  // "NULL" and the id, as upper-case hexadecimal UTF-8.
  const FString Id = ServerState(0)->GetUniqueId();
  FString Hex;
  // Two digits are written for each byte, so an id "Ab" would become "4162". The unsigned type
  // keeps bytes above 7F from being sign-extended into longer output.
  for (const unsigned char Char : Id) Hex += FString::Printf("%02X", Char);
  // The four pairs before the second colon are the letters N, U, L and L: 4E, 55, 4C, 4C. The id's
  // own digits follow the colon.
  EXPECT_EQ(Key.IdentityName, FName("player:4E554C4C:" + Hex));
  EXPECT_EQ(UQD_GurrowIdentitySubsystem::MakePlayerKey(ServerState(0)), Key);

  const int32 Other = Net->AddClient("?Id=Other");
  EXPECT_NE(UQD_GurrowIdentitySubsystem::MakePlayerKey(ServerState(Other)), Key);
  ServerState(Other)->SetUniqueId(FString());
  EXPECT_FALSE(UQD_GurrowIdentitySubsystem::MakePlayerKey(ServerState(Other)).IsUsable());
  EXPECT_EQ(PlayerIdentity(Other), nullptr);
  // The caller chooses the class of the record, so a class that is not a runtime identity must be
  // refused, even though this player's key is usable.
  EXPECT_EQ(Identities()->GetOrCreatePlayer(ServerState(0), UQD_GurrowIdentityCollection::StaticClass()), nullptr)
      << "not a runtime identity class";
}

TEST_F(IdentityLibraryTest, CreatureIdentitiesNeedTheirDataAndAFittingKind) {
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  // Each row breaks one thing. The first three keep the known name but give a kind that does not
  // fit, the fourth has no name, and the last has the right kind but a name the collection does
  // not know.
  const FQD_GurrowIdentityDescription Unusable[] = {
      {EQD_GurrowIdentityType::RandomizedGurrow, "Ember"}, {EQD_GurrowIdentityType::Player, "Ember"},
      {EQD_GurrowIdentityType::Invalid, "Ember"}, {EQD_GurrowIdentityType::AuthoredGurrow, NAME_None},
      {EQD_GurrowIdentityType::AuthoredGurrow, "Nobody"}};
  for (const FQD_GurrowIdentityDescription& Description : Unusable) {
    EXPECT_EQ(Identities()->GetOrCreate(Description), nullptr) << *Description.IdentityName.ToString();
  }
  // Data that refuses the new identity leaves nothing behind.
  UIdentityTestEmber::bInitializes = false;
  EXPECT_EQ(Identities()->GetOrCreate(Ember), nullptr);
  EXPECT_EQ(Identities()->FindGurrowIdentity(Ember), nullptr);
  EXPECT_TRUE(Identities()->GetLibraryState()->RuntimeIdentities.empty());
  // The declared count must not include the refused identity. A client waits until it holds as
  // many identities as declared, so a leftover one here would keep it in the Loading phase.
  EXPECT_EQ(Identities()->GetLibraryState()->GetReadiness().IdentityCount, 0);

  // The collection lists the first class of a name and logs the second.
  Collection->AddIdentityClass(UIdentityTestEmberTwin::StaticClass());
  EXPECT_EQ(Log.Count("Duplicate authored Gurrow identity name 'Ember'."), 1);
  EXPECT_EQ(Collection->GetIdentityObject(Ember), GetDefault<UIdentityTestEmber>());
  EXPECT_EQ(Collection->GetAllIdentityNames(), TArray<FName>{"Ember"});
  // The collection holds one authored identity and nothing of the Druvel kind, so a random pick
  // has no candidate and returns no name.
  EXPECT_EQ(Collection->GetRandomDruvelIdentity(), NAME_None);
}

TEST_F(IdentityLibraryTest, TheLibraryTravelsThroughTheWorldSaveAndReachesClientsAgain) {
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  const int32 Ann = Net->AddClient("?Id=Ann");
  ASSERT_NE(Ann, INDEX_NONE);
  UQD_GurrowIdentityRuntimeData* Player = PlayerIdentity(Ann);
  ASSERT_NE(Player, nullptr);
  // The display name, the personal flag and the world location are the three pieces of the
  // player's record that are compared after loading.
  ASSERT_TRUE(Player->TrySetDisplayName(FText::FromString("Ruvi")));
  ASSERT_TRUE(Player->TryRecordPersonalEvent("MetTheElder"));
  const FTransform Where(FRotator(0, 90, 0), FVector(100, 200, 300));
  // The location is written directly because CaptureWorldLocation accepts only the identity's
  // current avatar, and this player has been given none.
  Player->SavedWorldLocation.Value = FQD_IdentityWorldLocation{Where, "NetTestMap"};
  ASSERT_NE(Identities()->GetOrCreate(Ember), nullptr);
  // The description is copied by value. The record itself belongs to the worlds that StartNet
  // replaces below, so only this key can be used to find its restored counterpart.
  const FQD_GurrowIdentityDescription PlayerKey = Player->GetIdentityDescription();
  // The player has left: a world save waits for the data of players who are still here.
  Net->RemoveClient(Ann);
  Net->RemoveClient(0);
  Net->Tick(5);

  auto* Save = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
  // The name "W" links both halves of the test: the second save object, made after the restart,
  // opens the same save by it.
  Save->Initialize(Server(), "W", nullptr, FString());
  ASSERT_TRUE(SaveWorld(Save)) << *Save->GetOperationError();

  // New worlds without clients replace the old ones while SavedDir stays, so whatever the new
  // server knows of the old identities must come from the saved data.
  StartNet(0);
  UIdentityTestEmber::NumRestored = 0;
  auto* Loaded = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
  Loaded->Initialize(Server(), "W", nullptr, FString());
  Loaded->Load();
  ASSERT_TRUE(Loaded->DidLoadSucceed()) << *Loaded->GetLoadError();
  bool bRestoredHeard = false;
  // The callback runs inside FinalizeRestoredLibrary, at the moment of readiness. It records what
  // a listener would see then, which a check after the call could not show.
  Identities()->OnLibraryReadyNative.AddLambda([&] { bRestoredHeard = Identities()->HasRestoredFromSave(); });
  ASSERT_TRUE(Identities()->FinalizeRestoredLibrary());
  EXPECT_TRUE(bRestoredHeard) << "the restore is known before readiness";
  EXPECT_EQ(NumLibraries(Server()), 1) << "the restored library, no fresh one";
  // The library holds a player and a creature, and only the creature has Ember data behind it. One
  // restore call is therefore the full number.
  EXPECT_EQ(UIdentityTestEmber::NumRestored, 1);

  // The lookup goes by the key saved before the restart. A new player identity would have the same
  // key but lack the name and the flag checked next.
  UQD_GurrowIdentityRuntimeData* Restored = Identities()->FindGurrowIdentity(PlayerKey);
  ASSERT_NE(Restored, nullptr);
  EXPECT_EQ(Restored->GetDisplayName().ToString(), "Ruvi");
  EXPECT_EQ(Restored->GetPersonalFlags(), TArray<FName>{"MetTheElder"});
  ASSERT_TRUE(Restored->GetSavedWorldLocation().has_value());
  EXPECT_TRUE(Restored->GetSavedWorldLocation()->Transform.Equals(Where, 1e-3))
      << *Restored->GetSavedWorldLocation()->Transform.ToString();
  const int32 Back = Net->AddClient("?Id=Ann");
  ASSERT_NE(Back, INDEX_NONE);
  // Joining with the same id gives the same player key, so GetOrCreatePlayer finds the loaded
  // record and does not create a new one.
  EXPECT_EQ(PlayerIdentity(Back), Restored) << "the returning player keeps the identity";
  FTransform Placement;
  ASSERT_TRUE(Identities()->GetSavedPlacement(ServerState(Back), Placement));
  EXPECT_TRUE(Placement.Equals(Where, 1e-3));

  // The joining client knew the collection from its start, as it does from the settings.
  UWorld* Client = Net->GetClientWorld(Back);
  Identities(Client)->SetIdentityCollection(Collection);
  // This client joined after StartNet had handed out the collection, so both are set by hand:
  // first the collection, then the replicated library, whose creature needs that collection to
  // find its data.
  Identities(Client)->SetLibraryState(Net->FindReplica(Back, Identities()->GetLibraryState()));
  ASSERT_TRUE(Net->TickUntil([&] { return Identities(Client)->IsReady(); }));
  const UQD_GurrowIdentityRuntimeData* Replica = Identities(Client)->FindGurrowIdentity(PlayerKey);
  ASSERT_NE(Replica, nullptr);
  EXPECT_EQ(Replica->GetDisplayName().ToString(), "Ruvi");
  EXPECT_NE(Identities(Client)->FindGurrowIdentity(Ember), nullptr);
}

TEST_F(IdentityLibraryTest, ALibraryThatCannotBeTakenBackNeverBecomesReady) {
  struct FCase {
    const char* Name;
    // Each case receives two valid records and damages only the second, so a refusal can come from
    // that one defect alone. In the first case "player:B" takes over the description of
    // "player:A".
    std::function<void(TArray<UQD_GurrowIdentityRuntimeData*>&)> Spoil;
  } Cases[] = {
      {"two identities of one description", [](auto& Ids) { Ids[1]->IdentityDescription = Ids[0]->IdentityDescription; }},
      {"an unusable description", [](auto& Ids) { Ids[1]->IdentityDescription.IdentityName = NAME_None; }},
      {"a creature without identity data",
       [](auto& Ids) { Ids[1]->IdentityDescription = {EQD_GurrowIdentityType::Druvel, "Nobody"}; }},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // A fresh server for each case keeps the library spoiled by one case out of the next one's
    // world.
    StartNet(0);
    FActorSpawnParameters Params;
    // Spawning the library directly puts the world in the state a load would leave, with records
    // present but not yet finalised, without writing a save for each case.
    auto* Library = Server()->SpawnActor<AQD_GurrowIdentityLibraryState>(Params);
    TArray<UQD_GurrowIdentityRuntimeData*> Ids = {
        Library->CreateRuntimeIdentity(UQD_GurrowIdentityRuntimeData::StaticClass()),
        Library->CreateRuntimeIdentity(UQD_GurrowIdentityRuntimeData::StaticClass())};
    Ids[0]->IdentityDescription = {EQD_GurrowIdentityType::Player, "player:A"};
    Ids[1]->IdentityDescription = {EQD_GurrowIdentityType::Player, "player:B"};
    Case.Spoil(Ids);
    EXPECT_FALSE(Identities()->FinalizeRestoredLibrary());
    // The ordinary route must fail too. If it succeeded with a new empty library, the world would
    // go on as if there had been no saved identities.
    EXPECT_FALSE(Identities()->FinalizeIdentityLibrary());
    EXPECT_EQ(Identities()->GetLibraryPhase(), EQD_GurrowIdentityLibraryPhase::Loading);
    // The restored library is still acknowledged after the refusal. Readiness and the knowledge
    // that something came from a save are separate facts.
    EXPECT_TRUE(Identities()->HasRestoredFromSave());
  }
}

TEST_F(IdentityLibraryTest, TheIdentityRecordsOperationsNeedTheAuthorityAndChangeOnlyWhatDiffers) {
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  UQD_GurrowIdentityRuntimeData* Creature = Identities()->GetOrCreate(Ember);
  ASSERT_NE(Creature, nullptr);
  auto* Listener = NewObject<UIdentityTestListener>();
  Creature->OnDisplayNameChanged.AddDynamic(Listener, &UIdentityTestListener::OnNameChanged);
  Creature->OnWorldPlacementStateChanged.AddDynamic(Listener, &UIdentityTestListener::OnPlacementChanged);

  EXPECT_TRUE(Creature->TrySetDisplayName(FText::FromString("Ember")));
  // Setting an equal name still returns true: the result says that the name is as asked, not that
  // it changed. TryRecordPersonalEvent differs, since recording the same event again returns
  // false.
  EXPECT_TRUE(Creature->TrySetDisplayName(FText::FromString("Ember")));
  EXPECT_EQ(Listener->NameChanges, 1) << "an equal name broadcasts nothing";
  EXPECT_TRUE(Creature->TryRecordPersonalEvent("Fed"));
  EXPECT_FALSE(Creature->TryRecordPersonalEvent("Fed"));
  EXPECT_FALSE(Creature->TryRecordPersonalEvent(NAME_None));
  EXPECT_EQ(Creature->GetPersonalFlags(), (TArray<FName>{"Born", "Fed"}));

  // Leaving the campsite system takes the avatar away, once.
  auto* Avatar = Server()->SpawnActor<ATestCharacter>(FVector(5, 0, 0), FRotator::ZeroRotator);
  Creature->SetCurrentAvatar(Avatar);
  // Giving the identity an avatar leaves its placement alone; a creature starts in the campsite
  // system. The next call is therefore a real change and the one after it is not.
  EXPECT_EQ(Creature->GetWorldPlacementState(), EQD_GurrowWorldPlacement::CampsiteSystem);
  EXPECT_TRUE(Creature->TrySetNoAvatarPlacementState());
  EXPECT_TRUE(Creature->TrySetNoAvatarPlacementState());
  EXPECT_EQ(Listener->PlacementChanges, 1);
  EXPECT_TRUE(Avatar->IsActorBeingDestroyed());
  EXPECT_EQ(Creature->GetCurrentAvatar(), nullptr);

  // Only the current avatar's location is kept.
  auto* Other = Server()->SpawnActor<ATestCharacter>(FVector(7, 0, 0), FRotator::ZeroRotator);
  Creature->CaptureWorldLocation(Other);
  // The record had the first avatar at (5, 0, 0) earlier, yet no location is saved. Neither
  // setting an avatar nor capturing one that is not current stores anything.
  EXPECT_FALSE(Creature->GetSavedWorldLocation().has_value());
  Creature->SetCurrentAvatar(Other);
  Creature->CaptureWorldLocation(Other);
  ASSERT_TRUE(Creature->GetSavedWorldLocation().has_value());
  EXPECT_EQ(Creature->GetSavedWorldLocation()->Transform.GetLocation(), FVector(7, 0, 0));
  // The map is stored next to the transform because coordinates alone would not say which level
  // they belong to.
  EXPECT_EQ(Creature->GetSavedWorldLocation()->Map, FName(UGameplayStatics::GetCurrentLevelName(Server(), true)));

  UWorld* Client = Net->GetClientWorld(0);
  ASSERT_TRUE(Net->TickUntil([&] { return Identities(Client)->FindGurrowIdentity(Ember) != nullptr; }));
  UQD_GurrowIdentityRuntimeData* Replica = Identities(Client)->FindGurrowIdentity(Ember);
  // The server has set another avatar since the placement changed, and the client still sees
  // NoAvatar, so assigning an avatar does not restore the earlier placement.
  EXPECT_EQ(Replica->GetWorldPlacementState(), EQD_GurrowWorldPlacement::NoAvatar);
  // The replica is the same class with the same methods, but a client lacks the authority to
  // change it, so each operation must report false.
  EXPECT_FALSE(Replica->TrySetDisplayName(FText::FromString("Ash")));
  EXPECT_FALSE(Replica->TryRecordPersonalEvent("Fled"));
  EXPECT_FALSE(Replica->TrySetCampsiteSystemPlacementState());
}

TEST_F(IdentityLibraryTest, AClientHoldsACharacterThatNeedsAnIdentityBackUntilItsIdentityIsKnown) {
  UWorld* Client = Net->GetClientWorld(0);
  // Spawned on the server without an identity, it does not survive its initialisation.
  auto* Orphan = Server()->SpawnActor<AIdentityTestCreature>(FVector::ZeroVector, FRotator::ZeroRotator);
  // Either state is accepted, since the actor may already be invalid by now or only marked for
  // destruction.
  EXPECT_TRUE(!IsValid(Orphan) || Orphan->IsActorBeingDestroyed());

  // A restored library that is not ready yet already names the creature's identity.
  FActorSpawnParameters LibraryParams;
  auto* Library = Server()->SpawnActor<AQD_GurrowIdentityLibraryState>(LibraryParams);
  UQD_GurrowIdentityRuntimeData* Identity = Library->CreateRuntimeIdentity(UQD_GurrowIdentityRuntimeData::StaticClass());
  ASSERT_NE(Identity, nullptr);
  // The description is written straight into the record, because GetOrCreate returns null while
  // the library is not ready.
  Identity->IdentityDescription = Ember;
  Net->Tick(2);

  FActorSpawnParameters Params;
  // Deferring leaves a gap in which the identity can be attached. A plain SpawnActor would finish
  // initialisation without one, and the creature would end like the orphan above.
  Params.bDeferConstruction = true;
  auto* Creature = Server()->SpawnActor<AIdentityTestCreature>(Params);
  ASSERT_NE(Creature, nullptr);
  ASSERT_TRUE(Creature->Identity->SetIdentityRuntime(Identity));
  Identity->SetCurrentAvatar(Creature);
  Creature->FinishSpawning(FTransform::Identity);
  ASSERT_FALSE(Creature->IsActorBeingDestroyed());
  EXPECT_EQ(UQD_CharacterFunctionLibrary::GetIdentityRuntimeData(Creature), Identity);
  EXPECT_EQ(UQD_CharacterFunctionLibrary::GetIdentityDescription(Creature), std::optional(Ember));

  AIdentityTestCreature* Replica = nullptr;
  ASSERT_TRUE(Net->TickUntil([&] { return (Replica = Net->FindReplica(0, Creature)) != nullptr; }));
  // The replica has just arrived. A few more ticks show that it is being held back and has not
  // merely had too little time to begin play.
  Net->Tick(3);
  EXPECT_FALSE(Identities(Client)->IsReady());
  EXPECT_FALSE(Replica->HasActorBegunPlay());
  EXPECT_TRUE(Replica->IsHidden());
  EXPECT_FALSE(Replica->GetActorEnableCollision());
  EXPECT_EQ(UQD_CharacterFunctionLibrary::GetIdentityRuntimeData(Replica), nullptr) << "not attached yet";

  // This call stands in for a finished load. Finalising afterwards makes this very library ready,
  // with the creature's identity already in it.
  Library->OnLoadedFromSave();
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  ASSERT_TRUE(Net->TickUntil([&] { return Replica->HasActorBegunPlay(); }));
  EXPECT_TRUE(Identities(Client)->IsReady());
  EXPECT_FALSE(Replica->IsHidden());
  EXPECT_TRUE(Replica->GetActorEnableCollision());
  EXPECT_EQ(UQD_CharacterFunctionLibrary::GetIdentityRuntimeData(Replica), Identities(Client)->FindGurrowIdentity(Ember));

  // Ending play lets the identity go; actors without the component have no identity.
  Creature->Destroy();
  // The identity record outlives its body: destroying the creature only clears the avatar pointer,
  // so another avatar can embody the same identity later.
  EXPECT_EQ(Identity->GetCurrentAvatar(), nullptr);
  auto* Plain = Server()->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  EXPECT_FALSE(UQD_CharacterFunctionLibrary::GetIdentityDescription(Plain).has_value());
  EXPECT_EQ(UQD_CharacterFunctionLibrary::GetIdentityRuntimeData(Plain), nullptr);
  EXPECT_FALSE(UQD_CharacterFunctionLibrary::GetIdentityDescription(nullptr).has_value());
}

TEST_F(IdentityLibraryTest, ThePlayerStateTakesItsIdentityOnceTheLibraryIsReady) {
  auto* State = Cast<AKestrunePlayerState>(ServerState(0));
  ASSERT_NE(State, nullptr);
  Net->Tick(5);
  // Five ticks have passed without an identity, so the null is no matter of timing: the player
  // state does not get a record outside the library.
  EXPECT_EQ(State->GetCharacterIdentity(), nullptr) << "waiting for the library";
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  // The test never calls GetOrCreatePlayer here. The player state has to fetch its identity by
  // itself, within ten ticks of the library becoming ready.
  ASSERT_TRUE(Net->TickUntil([&] { return State->GetCharacterIdentity() != nullptr; }, 10));
  UQD_GurrowIdentityRuntimeData* Identity = State->GetCharacterIdentity();
  EXPECT_EQ(Identity, Identities()->FindPlayerIdentity(State));
  ASSERT_TRUE(Identity->TrySetDisplayName(FText::FromString("Ruvi")));
  // The player name is taken from the identity's display name, so renaming the identity is enough
  // to rename the player, on the server at once and on clients through replication.
  EXPECT_EQ(State->GetPlayerName(), "Ruvi");

  auto* Replica = Net->FindReplica(0, State);
  ASSERT_NE(Replica, nullptr);
  EXPECT_TRUE(Net->TickUntil([&] { return Replica->GetPlayerName() == "Ruvi"; }));
  EXPECT_EQ(Replica->GetCharacterIdentity(), Net->FindReplica(0, Identity)) << "the library's own record";
}

TEST_F(IdentityLibraryTest, AClientWaitsForEveryIdentityTheServerDeclared) {
  UWorld* Client = Net->GetClientWorld(0);
  FActorSpawnParameters Params;
  auto* Library = Server()->SpawnActor<AQD_GurrowIdentityLibraryState>(Params);
  // The helper uses the library directly and leaves the declared readiness alone. That is what
  // allows the number of records and the declared count to differ.
  auto AddPlayer = [&](const char* Name) {
    UQD_GurrowIdentityRuntimeData* Identity = Library->CreateRuntimeIdentity(UQD_GurrowIdentityRuntimeData::StaticClass());
    Identity->IdentityDescription = {EQD_GurrowIdentityType::Player, Name};
  };
  for (const char* Name : {"player:A", "player:B", "player:C", "player:D"}) AddPlayer(Name);
  // The declared count runs ahead of what has been sent.
  Library->ReplicatedReadiness.IdentityCount = 5;
  // The readiness is published by hand with a count of five while only four records exist, and the
  // forced update sends it on.
  Library->ReplicatedReadiness.bIsSet = true;
  QD::Net::ForceNetUpdate(Library);
  ASSERT_TRUE(Net->TickUntil([&] { return Identities(Client)->FindGurrowIdentity({EQD_GurrowIdentityType::Player, "player:D"}); }));
  // The fourth record has arrived, and the extra ticks give the client every chance to become
  // ready. Four of five must still keep it loading.
  Net->Tick(5);
  EXPECT_EQ(Identities(Client)->GetLibraryPhase(), EQD_GurrowIdentityLibraryPhase::Loading);
  // Only the missing record is added and the readiness stays as it was. Its arrival alone brings
  // the client from four to the declared five.
  AddPlayer("player:E");
  ASSERT_TRUE(Net->TickUntil([&] { return Identities(Client)->IsReady(); }));
  EXPECT_NE(Identities(Client)->FindGurrowIdentity({EQD_GurrowIdentityType::Player, "player:E"}), nullptr);
}

TEST_F(IdentityLibraryTest, ASavedLibraryIsNeitherReplacedDuringALoadNorReadyWhenItCannotBeAdopted) {
  // Finalising while a load runs spawns no empty library that would win over the saved one.
  bool bAsked = false, bFinalized = true;
  // The callback is the test's way into the middle of a load. It acts only for this server world,
  // when the count of running loads becomes one, and only once.
  const auto Handle = QD_SaveLoad::OnWorldLoadCountChanged.AddLambda([&](UWorld* World, int32 Count) {
    if (World != Server() || Count != 1 || bAsked) return;
    bAsked = true;
    bFinalized = Identities()->FinalizeIdentityLibrary();
  });
  auto* Loaded = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
  Loaded->Initialize(Server(), "Missing", nullptr, FString());
  Loaded->Load();
  // The delegate is global and the lambda refers to local variables, so it must be unbound before
  // this test returns.
  QD_SaveLoad::OnWorldLoadCountChanged.Remove(Handle);
  ASSERT_TRUE(bAsked);
  EXPECT_FALSE(bFinalized);
  // The refused attempt must not have left a library either. An empty one would compete with the
  // library that the load might bring in.
  EXPECT_EQ(NumLibraries(Server()), 0);

  // An identity that is not the library's own cannot travel with it.
  FActorSpawnParameters Params;
  auto* Library = Server()->SpawnActor<AQD_GurrowIdentityLibraryState>(Params);
  // The outer is the world and not the library, unlike records made with CreateRuntimeIdentity.
  // Putting the pointer into the library's list does not make up for that.
  auto* Stray = NewObject<UQD_GurrowIdentityRuntimeData>(Server());
  Stray->IdentityDescription = {EQD_GurrowIdentityType::Player, "player:Stray"};
  Library->RuntimeIdentities.push_back(Stray);
  Library->OnLoadedFromSave();
  EXPECT_EQ(Log.Count("Failed to adopt a loaded Gurrow identity runtime for replication."), 1);
  EXPECT_FALSE(Identities()->FinalizeIdentityLibrary());
  // The refusal is lasting: the adoption failed in OnLoadedFromSave, and a later finalisation
  // neither ignores the stray record nor goes on without it.
  EXPECT_FALSE(Identities()->IsReady());
}

// ---- Spawn offers and avatars -----------------------------------------------------------------

class IdentitySpawnOfferTest : public IdentityLibraryTest {
 protected:
  void SetUp() override {
    // The base fixture has to build the worlds before the library can be finalised, and the
    // library has to be ready before the creature and the player can be created.
    IdentityLibraryTest::SetUp();
    ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
    Creature = Identities()->GetOrCreate(Ember);
    ASSERT_NE(Creature, nullptr);
    Player = PlayerIdentity(0);
    ASSERT_NE(Player, nullptr);
    // The provider stands 5000 units below the offers used here. An offer's place comes from its
    // description, so the provider's own position must not influence distances or spawns.
    Provider = Server()->SpawnActor<ATestCharacter>(FVector(0, 0, -5000), FRotator::ZeroRotator);
  }
  // By default an offer activates within 1000 units, is released beyond 1500 and has no switching
  // buffer. The release radius must not be smaller than the activation radius, or registration
  // refuses the offer.
  static FQD_IdentitySpawnOfferDescription Offer(FName Slot, const FVector& Where, float Activation = 1000.f,
                                                 float Release = 1500.f, float Buffer = 0.f) {
    FQD_IdentitySpawnOfferDescription Description;
    Description.SlotName = Slot;
    Description.SpawnTransform = FTransform(FRotator::ZeroRotator, Where);
    Description.ActivationRadius = Activation;
    Description.ReleaseRadius = Release;
    Description.SwitchingBuffer = Buffer;
    return Description;
  }
  // The presence carries the server's current level name, as an offer for another map is not
  // activated however near the player is.
  FQD_IdentityPlayerPresence At(const FVector& Where) const {
    FQD_IdentityPlayerPresence Presence;
    Presence.Identity = Player;
    Presence.Location = Where;
    Presence.Map = FName(UGameplayStatics::GetCurrentLevelName(Server(), true));
    return Presence;
  }
  UQD_SpawnPointComponent* Bed(const FVector& Where) {
    const FGameplayTag Tag = UGameplayTagsManager::Get().AddNativeGameplayTag("SpawnPoint.IdentityBed");
    FActorSpawnParameters Params;
    // The spawn is deferred so that the tag is on the component before the actor finishes
    // spawning.
    Params.bDeferConstruction = true;
    const FTransform Transform(FRotator::ZeroRotator, Where);
    auto* Actor = Cast<AQD_SpawnPointProviderActor>(Server()->SpawnActor(AQD_SpawnPointProviderActor::StaticClass(), &Transform, Params));
    Actor->SpawnPointComponent->DefaultSpawnPointTag = Tag;
    Actor->FinishSpawning(Transform);
    // The bed is made to belong to the creature that the offers are for. A soft expectation is
    // used because a fatal assertion cannot stand in a function that returns a value.
    EXPECT_TRUE(Actor->SpawnPointComponent->SetSpawnPointOwner(Creature));
    return Actor->SpawnPointComponent;
  }

  UQD_GurrowIdentityRuntimeData* Creature = nullptr;
  UQD_GurrowIdentityRuntimeData* Player = nullptr;
  AActor* Provider = nullptr;
};

TEST_F(IdentitySpawnOfferTest, RegisteringTheSameSlotTwiceKeepsOneOfferAndBadInputIsRefused) {
  UQD_IdentitySpawnOffer* First = Identities()->RegisterSpawnOffer(Creature, Provider, Offer("Slot", FVector(0)), nullptr);
  ASSERT_NE(First, nullptr);
  // Creature, provider and slot name are the same as before, so the existing offer is returned and
  // takes over the new description, here the move from the origin to x = 5.
  EXPECT_EQ(Identities()->RegisterSpawnOffer(Creature, Provider, Offer("Slot", FVector(5, 0, 0)), nullptr), First);
  EXPECT_EQ(First->GetDescription().SpawnTransform.GetLocation(), FVector(5, 0, 0));
  EXPECT_NE(Identities()->RegisterSpawnOffer(Creature, Provider, Offer("Other", FVector(0)), nullptr), First);
  EXPECT_EQ(Identities()->RegisterSpawnOffer(Player, Provider, Offer("Slot", FVector(0)), nullptr), nullptr) << "players have none";
  FQD_IdentitySpawnOfferDescription Bad = Offer("Bad", FVector(0), 1000.f, 900.f);
  EXPECT_EQ(Identities()->RegisterSpawnOffer(Creature, Provider, Bad, nullptr), nullptr) << "release inside activation";
  Bad = Offer("Bad", FVector(0));
  Bad.SelectionWeight = std::numeric_limits<float>::infinity();
  EXPECT_EQ(Identities()->RegisterSpawnOffer(Creature, Provider, Bad, nullptr), nullptr);
  // The description is valid and the offer exists; the update fails only because the player record
  // passed as provider is not the actor that registered it.
  EXPECT_FALSE(Identities()->UpdateSpawnOffer(First, Player, Offer("Slot", FVector(0)))) << "another provider";

  // Simulated presence: at most 64 players, each a live, registered player identity, once.
  TArray<FQD_IdentityPlayerPresence> TooMany(65, At(FVector(0)));
  EXPECT_FALSE(Identities()->SetSimulatedPlayerPresence(TooMany));
  // Three lists follow, each with one fault: a creature in place of a player, a location that is
  // not a number, and the same player twice at different places.
  FQD_IdentityPlayerPresence NotAPlayer = At(FVector(0));
  NotAPlayer.Identity = Creature;
  FQD_IdentityPlayerPresence Nowhere = At(FVector(std::numeric_limits<double>::quiet_NaN(), 0, 0));
  for (const TArray<FQD_IdentityPlayerPresence>& Inputs :
       {TArray<FQD_IdentityPlayerPresence>{NotAPlayer}, TArray<FQD_IdentityPlayerPresence>{Nowhere},
        TArray<FQD_IdentityPlayerPresence>{At(FVector(0)), At(FVector(1, 0, 0))}}) {
    EXPECT_FALSE(Identities()->SetSimulatedPlayerPresence(Inputs));
  }
  // A refused list must leave no trace. None of the attempts above may have switched the subsystem
  // to simulated presence.
  EXPECT_FALSE(Identities()->UsesSimulatedPresence());
  EXPECT_TRUE(Identities()->SetSimulatedPlayerPresence({At(FVector(0))}));
  EXPECT_TRUE(Identities()->UsesSimulatedPresence());
}

TEST_F(IdentitySpawnOfferTest, ASelectedOfferStaysActiveUpToItsReleaseRadius) {
  UQD_IdentitySpawnOffer* Near = Identities()->RegisterSpawnOffer(Creature, Provider, Offer("Near", FVector(0)), nullptr);
  ASSERT_NE(Near, nullptr);
  // With radii of 1000 and 1500 the outcome depends on the past. At 1200 the offer is not taken at
  // first; 900 activates it; back at 1200 it stays, being still within 1500; 1600 releases it.
  struct FStep {
    double PlayerX;
    bool bActivated, bSelected;
  } Steps[] = {{1200, false, false}, {900, true, true}, {1200, true, true}, {1600, false, false}};
  for (const FStep& Step : Steps) {
    SCOPED_TRACE(Step.PlayerX);
    ASSERT_TRUE(Identities()->SetSimulatedPlayerPresence({At(FVector(Step.PlayerX, 0, 0))}));
    EXPECT_EQ(Near->GetSelection().bActivated, Step.bActivated);
    EXPECT_EQ(Near->GetSelection().bSelected, Step.bSelected);
    // The distance to the nearest player is reported in every step, including those in which the
    // offer is not activated.
    ASSERT_TRUE(Near->GetSelection().NearestPlayerDistance.has_value());
    EXPECT_NEAR(*Near->GetSelection().NearestPlayerDistance, Step.PlayerX, 1e-3);
  }
  // No avatar is spawned while presence is simulated.
  EXPECT_EQ(Creature->GetAvatarRepresentation(), nullptr);

  // An offer of another level is not activated; a NoAvatar identity keeps no selection.
  FQD_IdentitySpawnOfferDescription Elsewhere = Offer("Elsewhere", FVector(0));
  Elsewhere.Map = "SomeOtherMap";
  UQD_IdentitySpawnOffer* Other = Identities()->RegisterSpawnOffer(Creature, Provider, Elsewhere, nullptr);
  ASSERT_TRUE(Identities()->SetSimulatedPlayerPresence({At(FVector(10, 0, 0))}));
  EXPECT_FALSE(Other->GetSelection().bActivated);
  EXPECT_TRUE(Near->GetSelection().bSelected);
  ASSERT_TRUE(Creature->TrySetNoAvatarPlacementState());
  // The new placement takes effect on the selection when the offers are evaluated again, so the
  // test asks for that before looking.
  Identities()->ReevaluateSpawnOffers();
  EXPECT_FALSE(Near->GetSelection().bSelected);
}

TEST_F(IdentitySpawnOfferTest, ANearerBedWinsOnlyBeyondTheSwitchingBuffer) {
  // With the player at the origin the beds are 500 and 400 units away, a gain of 100 for the
  // second. A buffer of 200 exceeds that gain and keeps the first; a buffer of 50 lets the second
  // win.
  for (const float Buffer : {200.f, 50.f}) {
    SCOPED_TRACE(Buffer);
    UQD_SpawnPointComponent* FirstBed = Bed(FVector(500, 0, 0));
    UQD_SpawnPointComponent* SecondBed = Bed(FVector(-400, 0, 0));
    UQD_IdentitySpawnOffer* First =
        Identities()->RegisterSpawnOffer(Creature, Provider, Offer("Bed", FVector(500, 0, 0), 600.f, 2000.f, Buffer), FirstBed);
    ASSERT_NE(First, nullptr);
    ASSERT_NE(First->GetBedSpawnPoint(), nullptr);
    // Only the first is near enough at first.
    ASSERT_TRUE(Identities()->SetSimulatedPlayerPresence({At(FVector(600, 0, 0))}));
    ASSERT_TRUE(First->GetSelection().bSelected);
    UQD_IdentitySpawnOffer* Second =
        Identities()->RegisterSpawnOffer(Creature, Provider, Offer("Bed", FVector(-400, 0, 0), 600.f, 2000.f, Buffer), SecondBed);
    ASSERT_NE(Second, nullptr);
    ASSERT_TRUE(Identities()->SetSimulatedPlayerPresence({At(FVector(0))}));
    // The value 100 is the difference between the two distances. If either bed is moved, this
    // threshold has to move with it.
    const bool bKeepsFirst = Buffer > 100.f;
    EXPECT_EQ(First->GetSelection().bSelected, bKeepsFirst);
    EXPECT_EQ(Second->GetSelection().bSelected, !bKeepsFirst);
    // Both offers are withdrawn so that the next buffer value starts from an empty list and not
    // with an offer already selected.
    Identities()->WithdrawSpawnOffer(First);
    Identities()->WithdrawSpawnOffer(Second);
    EXPECT_TRUE(Identities()->GetSpawnOffers().empty());
  }
}

TEST_F(IdentitySpawnOfferTest, ANearbyPlayerBringsTheAvatarWhichClientsShowOnceAttached) {
  auto* PlayerPawn = Server()->SpawnActor<ATestCharacter>(FVector(300, 0, 0), FRotator::ZeroRotator);
  // Presence is real here, not simulated, because simulated presence spawns no avatar. The
  // player's current avatar supplies the position, 300 units from the camp and so inside the
  // default radius.
  Player->SetCurrentAvatar(PlayerPawn);
  TArray<AActor*> Arrived;
  // This variant also takes a callback that receives the spawned avatar. The representation exists
  // at once but is pending, and the actor arrives only after the net has ticked.
  UQD_IdentitySpawnOffer* Slot = Identities()->CreateSpawnOffer(
      Creature, Provider, Offer("Camp", FVector(0, 0, 100)), nullptr,
      [&](UQD_GurrowAvatarRepresentation*, AActor* Avatar) { Arrived.push_back(Avatar); });
  ASSERT_NE(Slot, nullptr);
  Identities()->ReevaluateSpawnOffers();
  UQD_GurrowAvatarRepresentation* Representation = Creature->GetAvatarRepresentation();
  ASSERT_NE(Representation, nullptr);
  EXPECT_TRUE(Representation->IsPending());
  ASSERT_TRUE(Net->TickUntil([&] { return !Arrived.empty(); }));
  AActor* Avatar = Creature->GetCurrentAvatar();
  ASSERT_NE(Avatar, nullptr);
  EXPECT_EQ(Arrived, TArray<AActor*>{Avatar});
  EXPECT_TRUE(Representation->IsReady());
  // Height is left out of the distance, since the avatar is raised to stand on its capsule and its
  // centre need not lie at the offer's own height.
  EXPECT_LT(FVector::Dist2D(Avatar->GetActorLocation(), FVector(0, 0, 100)), 1.0) << "at the offer, standing on its capsule";
  ASSERT_TRUE(Creature->GetSavedWorldLocation().has_value());
  Identities()->ReevaluateSpawnOffers();
  EXPECT_EQ(Creature->GetAvatarRepresentation(), Representation) << "one avatar at a time";

  // The client shows it only once it is attached to its identity.
  AActor* Replica = nullptr;
  // The lambda assigns the replica as it tests it, so the pointer is filled in when the wait ends.
  // Waiting for begin play is what shows that the hold-back has been lifted.
  ASSERT_TRUE(Net->TickUntil([&] { return (Replica = Net->FindReplica(0, Avatar)) && Replica->HasActorBegunPlay(); }));
  EXPECT_FALSE(Replica->IsHidden());
  EXPECT_EQ(UQD_CharacterFunctionLibrary::GetIdentityRuntimeData(Replica), Net->FindReplica(0, Creature));

  // Releasing twice is announced once; the avatar goes with it.
  auto* Listener = NewObject<UIdentityTestListener>();
  Representation->OnReleased.AddDynamic(Listener, &UIdentityTestListener::OnReleased);
  Representation->Release(true);
  Representation->Release(true);
  EXPECT_EQ(Listener->Releases, 1);
  EXPECT_TRUE(Avatar->IsActorBeingDestroyed());
  EXPECT_EQ(Creature->GetCurrentAvatar(), nullptr);
  EXPECT_EQ(Creature->GetAvatarRepresentation(), nullptr);

  // A released pending spawn is cancelled: no character arrives for it.
  Identities()->WithdrawSpawnOffer(Slot);
  // The spawn is started directly and not through an evaluation, which gives the test a
  // representation it can release before its character arrives.
  UQD_GurrowAvatarRepresentation* Pending = Creature->TryBeginAvatarRepresentation(
      Slot, EQD_GurrowWorldPlacement::CampsiteSystem, FTransform(FVector(0, 0, 100)));
  ASSERT_NE(Pending, nullptr);
  Pending->Release(false);
  Net->Tick(10);
  EXPECT_EQ(Creature->GetCurrentAvatar(), nullptr);
  int32 Creatures = 0;
  // Actors being destroyed may still turn up in the iteration, the earlier avatar among them, so
  // only the others are counted.
  for (TActorIterator<AIdentityTestCreature> It(Server()); It; ++It) Creatures += !It->IsActorBeingDestroyed();
  EXPECT_EQ(Creatures, 0);
}

TEST_F(IdentitySpawnOfferTest, APlayersPawnIsAdoptedOnceAndLetGoWhenItEndsPlay) {
  APlayerController* Controller = Net->GetServerPlayerController(0);
  auto* Pawn = Server()->SpawnActor<AIdentityTestPawn>(FVector(10, 0, 0), FRotator::ZeroRotator);
  auto* Other = Server()->SpawnActor<AIdentityTestPawn>(FVector(20, 0, 0), FRotator::ZeroRotator);
  // Possession comes first because adoption checks that the pawn belongs to the controller; the
  // second pawn is refused later for just this reason.
  Controller->Possess(Pawn);
  EXPECT_EQ(Creature->TryBeginExistingAvatarRepresentation(Controller, EQD_GurrowWorldPlacement::CampsiteSystem, Pawn), nullptr)
      << "only for players";
  UQD_GurrowAvatarRepresentation* Adopted =
      Player->TryBeginExistingAvatarRepresentation(Controller, EQD_GurrowWorldPlacement::Player, Pawn);
  ASSERT_NE(Adopted, nullptr);
  EXPECT_TRUE(Adopted->IsReady());
  EXPECT_EQ(Player->GetCurrentAvatar(), Pawn);
  // Adopting the same pawn again returns the existing representation, so callers may repeat the
  // request without creating a second one.
  EXPECT_EQ(Player->TryBeginExistingAvatarRepresentation(Controller, EQD_GurrowWorldPlacement::Player, Pawn), Adopted);
  EXPECT_EQ(Player->TryBeginExistingAvatarRepresentation(Controller, EQD_GurrowWorldPlacement::Player, Other), nullptr)
      << "not the controller's pawn";

  // Ending play releases the representation and destroys nothing else.
  auto* Listener = NewObject<UIdentityTestListener>();
  Adopted->OnReleased.AddDynamic(Listener, &UIdentityTestListener::OnReleased);
  // Nothing releases the representation by hand here. The pawn's end of play alone has to do it,
  // announcing the release once and clearing both pointers on the player's record.
  Pawn->Destroy();
  EXPECT_EQ(Listener->Releases, 1);
  EXPECT_TRUE(Adopted->IsReleased());
  EXPECT_EQ(Player->GetCurrentAvatar(), nullptr);
  EXPECT_EQ(Player->GetAvatarRepresentation(), nullptr);
  EXPECT_FALSE(Other->IsActorBeingDestroyed());
}

TEST_F(IdentitySpawnOfferTest, AMovedOfferReplacesItsAvatarAndAGoneProviderWithdrawsIt) {
  // An avatar without a root stands at the origin, whatever time passes.
  FActorSpawnParameters Params;
  Player->SetCurrentAvatar(Server()->SpawnActor<AActor>(Params));
  // This offer gets a provider of its own instead of the fixture's, since the test ends by
  // destroying it.
  auto* Host = Server()->SpawnActor<ATestCharacter>(FVector(0, 0, -3000), FRotator::ZeroRotator);
  UQD_IdentitySpawnOffer* Slot = Identities()->RegisterSpawnOffer(Creature, Host, Offer("Camp", FVector(0, 0, 100)), nullptr);
  ASSERT_NE(Slot, nullptr);
  Identities()->ReevaluateSpawnOffers();
  ASSERT_TRUE(Net->TickUntil([&] { return Creature->GetCurrentAvatar() != nullptr; }));
  // Weak: the replaced avatar may be collected before it is looked at again.
  const TWeakObjectPtr<AActor> First = Creature->GetCurrentAvatar();
  // The revision is kept for later comparison. A higher number then shows that the selection was
  // made anew for the moved offer, even though the slot and the offer object are the same.
  const int32 Revision = Slot->GetSelection().SelectionRevision;

  ASSERT_TRUE(Identities()->UpdateSpawnOffer(Slot, Host, Offer("Camp", FVector(200, 0, 100))));
  // The spawn at the old place waits five seconds from the last attempt.
  Net->Tick(1, 5.f);
  // Evaluating after the move must take down the avatar at the old place and begin one at the new.
  // The player is still within the activation radius, so the offer itself remains eligible.
  Identities()->ReevaluateSpawnOffers();
  EXPECT_TRUE(!First.IsValid() || First->IsActorBeingDestroyed());
  EXPECT_GT(Slot->GetSelection().SelectionRevision, Revision);
  ASSERT_TRUE(Net->TickUntil([&] { return Creature->GetCurrentAvatar() != nullptr; }));
  EXPECT_LT(FVector::Dist2D(Creature->GetCurrentAvatar()->GetActorLocation(), FVector(200, 0, 100)), 1.0);

  AActor* Second = Creature->GetCurrentAvatar();
  Host->Destroy();
  // The offer is not withdrawn explicitly. The evaluation has to notice that its provider is gone,
  // remove the offer from the list and take its avatar away.
  Identities()->ReevaluateSpawnOffers();
  EXPECT_TRUE(Identities()->GetSpawnOffers().empty());
  EXPECT_TRUE(!IsValid(Second) || Second->IsActorBeingDestroyed());
  EXPECT_EQ(Creature->GetCurrentAvatar(), nullptr);
}
}  // namespace
