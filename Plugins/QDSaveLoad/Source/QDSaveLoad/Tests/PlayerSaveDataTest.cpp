// Each player's data: the server's document per player inside the world save, and each
// client's local document per save session, with a server and a client world joined by the
// net driver.

#include <functional>

#include "Framework/GameModeBase.h"
#include "Framework/GameStateBase.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Core/Paths.h"
#include "Object/Reflection.h"
#include "QD_PlayerSaveComponent.h"
#include "QD_SaveSessionComponent.h"
#include "QD_WorldSaveLoadObject.h"
#include "SaveSettingsTestUtil.h"
#include "SaveWorldTestTypes.h"
#include "Testing/NetTestFixture.h"
#include "World/LocalPlayer.h"

// Drives a server world and joined client worlds through the net driver and checks when player
// documents are written, found again and applied. The reflected classes put a session component on
// the game state and a save component on the player state, and the game mode makes the server
// spawn both. A test usually sets a session id, calls Join to load a player, changes state, calls
// SaveWorld and then looks at files under the temporary saved directory or joins again. The
// session id has to reach a client before its local document exists, so tests tick until that
// document appears.
class ASaveTestGameState : public AGameStateBase {
  QD_CLASS(ASaveTestGameState, AGameStateBase)
  ASaveTestGameState() { Session = CreateDefaultSubobject<UQD_SaveSessionComponent>("SaveSessionComponent"); }
  TObjectPtr<UQD_SaveSessionComponent> Session;
};
class ASaveTestPlayerState : public APlayerState {
  QD_CLASS(ASaveTestPlayerState, APlayerState)
  ASaveTestPlayerState() { Saves = CreateDefaultSubobject<UQD_PlayerSaveComponent>("PlayerSaveComponent"); }
  TObjectPtr<UQD_PlayerSaveComponent> Saves;
  // The one value on this class marked for saving, so it shows whether a player state record was
  // written and applied; a state that got no record keeps 0.
  int32 Coins = 0;
};
// ServerState and ServerGameState ask for the test classes by type, so both depend on this mode
// being the one the server runs.
class ASaveTestGameMode : public AGameModeBase {
  QD_CLASS(ASaveTestGameMode, AGameModeBase)
  ASaveTestGameMode() {
    GameStateClass = ASaveTestGameState::StaticClass();
    PlayerStateClass = ASaveTestPlayerState::StaticClass();
  }
};
QD_IMPLEMENT_CLASS(ASaveTestGameState, QDSaveLoadPlayerTests) { QD_PROPERTY(R, Session); }
QD_IMPLEMENT_CLASS(ASaveTestPlayerState, QDSaveLoadPlayerTests) {
  QD_PROPERTY(R, Saves);
  // The component pointers are registered without CPF_SaveGame; the flag on Coins is what puts it
  // into the player's record.
  QD_PROPERTY(R, Coins, CPF_SaveGame);
}
QD_IMPLEMENT_CLASS(ASaveTestGameMode, QDSaveLoadPlayerTests) {}

namespace {
class PlayerSaveDataTest : public ::testing::Test {
 protected:
  // The temporary directory comes first because the save paths used later are built from the
  // project's saved directory. The class list is set before the world starts, and the world save
  // needs the running server world.
  void SetUp() override {
    SavedDir = std::make_unique<FScopedTemporarySavedDir>();
    SetClassesToSave({{ASaveTestPlayerState::StaticClass(), nullptr},
                      {APlayerController::StaticClass(), nullptr},
                      {ACharacter::StaticClass(), nullptr},
                      {ULocalPlayer::StaticClass(), nullptr}});
    FNetTestOptions Options;
    // The server starts without clients, so a test can set a session id or change the class list
    // before Join adds the first player.
    Options.NumClients = 0;
    Options.ServerNetMode = ServerNetMode;
    Options.GameModeClass = ASaveTestGameMode::StaticClass();
    Net = std::make_unique<FNetTestFixture>(Options);
    // A fatal failure here leaves SetUp early and googletest skips the test body but still runs
    // TearDown, which therefore has to cope with a missing WorldSave.
    ASSERT_TRUE(Net->Start());
    WorldSave = NewObject<UQD_WorldSaveLoadObject>(UQD_SaveSubsystem::Get());
    WorldSave->Initialize(Net->GetServerWorld(), "W1", nullptr, FString());
    UQD_SaveSubsystem::Get()->SetOutermostSaveObject(WorldSave);
  }
  // Undoes SetUp in reverse: the subsystem lets go of the world save before the worlds are
  // destroyed, and the temporary directory goes last, after whatever might still use files in it.
  void TearDown() override {
    UQD_SaveSubsystem::Get()->SetOutermostSaveObject(nullptr);
    Net.reset();
    ClearClassesToSave();
    SavedDir.reset();
  }

  // A client joins: the server spawns its character and runs the spawn flow's load, the client
  // sets up its local save as the game's player state does.
  int32 Join(const FString& Options, const std::function<void(int32)>& BeforeLoad = {}) {
    const int32 Client = Net->AddClient(Options);
    // A refused join has no controllers to look up, so the caller gets INDEX_NONE and is expected
    // to assert on it.
    if (Client == INDEX_NONE) return Client;
    APlayerController* ServerPC = Net->GetServerPlayerController(Client);
    auto* Character = Net->GetServerWorld()->SpawnActor<ACharacter>();
    ServerPC->Possess(Character);
    // Runs after possession and before the load, the point where a test can still change the
    // unique id that the load will use to find the document.
    if (BeforeLoad) BeforeLoad(Client);
    // The character is possessed before this call and passed along, so saved pawn data such as its
    // location has an actor to go to.
    ServerState(Client)->Saves->LoadPlayerData(WorldSave, Character);
    // The client's machine has its local player (the fixture's client worlds come without one).
    UWorld* ClientWorld = Net->GetClientWorld(Client);
    if (!ClientWorld->GetGameInstance()) {
      UGameInstance* GameInstance = Net->GetEngine()->CreateGameInstance();
      FWorldContext& Context = Net->GetEngine()->CreateNewWorldContext(EWorldType::Game);
      // World, context and game instance have to refer to one another before CreateLocalPlayer is
      // called on the instance.
      Context.OwningGameInstance = GameInstance;
      Context.SetCurrentWorld(ClientWorld);
      GameInstance->SetWorldContext(&Context);
      ClientWorld->SetGameInstance(GameInstance);
    }
    FString Error;
    ClientWorld->GetGameInstance()->CreateLocalPlayer(0, Error);
    APlayerController* ClientPC = Net->GetClientPlayerController(Client);
    // The client's player state arrives by replication some ticks after the join, and the next
    // line dereferences it.
    Net->TickUntil([&] { return ClientPC->GetPlayerState() != nullptr; });
    ClientPC->GetPlayerState<ASaveTestPlayerState>()->Saves->InitializeFrom(ClientPC);
    return Client;
  }
  ASaveTestPlayerState* ServerState(int32 Client) const {
    return Net->GetServerPlayerController(Client)->GetPlayerState<ASaveTestPlayerState>();
  }
  ASaveTestGameState* ServerGameState() const { return Net->GetServerWorld()->GetGameState<ASaveTestGameState>(); }
  // Saving is asynchronous: Save starts it, and ticking goes on until the world save's future is
  // ready and the subsystem has no pending saves, so files can be checked right after a true
  // result. A timeout and a failed save both give false.
  bool SaveWorld() {
    WorldSave->Save();
    return Net->TickUntil([&] { return WorldSave->GetLastSaveFuture().IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; },
                          100000) &&
           WorldSave->DidSaveSucceed();
  }
  FString Root() const { return QD_SaveLoad::GetSaveGamesDirectory(); }

  // SetUp copies this into the fixture options, so a derived fixture has to change it in its
  // constructor; a later change has no effect on the server.
  ENetMode ServerNetMode = NM_DedicatedServer;
  std::unique_ptr<FScopedTemporarySavedDir> SavedDir;
  std::unique_ptr<FNetTestFixture> Net;
  // Created by NewObject under the save subsystem, not owned by this fixture; the subsystem also
  // holds it as outermost save object until TearDown.
  UQD_WorldSaveLoadObject* WorldSave = nullptr;
  // Being a member, it captures from before SetUp onward. Tests call Clear before the step whose
  // messages they want to judge alone.
  FLogCapture Log;
};
class ListenHostPlayerSaveTest : public PlayerSaveDataTest {
 protected:
  // googletest constructs the fixture before it calls SetUp, so the listen server mode is in place
  // when the options are filled.
  ListenHostPlayerSaveTest() { ServerNetMode = NM_ListenServer; }
};
}  // namespace

TEST_F(PlayerSaveDataTest, PlayerDataIsWrittenWithTheWorldAndComesBackOnTheNextJoin) {
  ServerGameState()->Session->SetSessionID("S1");
  const int32 First = Join("?Id=P1");
  ASSERT_NE(First, INDEX_NONE);
  // The local document depends on the replicated session id, so it may not exist yet when Join
  // returns.
  ASSERT_TRUE(Net->TickUntil([&] { return Net->GetClientPlayerController(First)->GetPlayerState<ASaveTestPlayerState>()->Saves->GetLocalPlayerData() != nullptr; }));
  // Join has already run LoadPlayerData, so this also shows that loading alone creates no file.
  EXPECT_FALSE(IFileManager::Get().FileExists(Root() + "/W1/ServerPlayerData/P1.json")) << "a new player has no data";
  ServerState(First)->Coins = 7;
  // Noted before the save so that the second join can be checked for the same identity, not just
  // the same values.
  const FGuid StateGuid = UQD_SaveSubsystem::Get()->FindOrAddGuidByObject(ServerState(First));

  ASSERT_TRUE(SaveWorld()) << WorldSave->GetOperationError();
  EXPECT_TRUE(IFileManager::Get().FileExists(Root() + "/W1/ServerPlayerData/P1.json"));
  // The server asked the client to save its local document too.
  ASSERT_TRUE(Net->TickUntil([&] { return IFileManager::Get().FileExists(Root() + "/LocalPlayerData/S1/S1.json"); }, 100000));

  Net->RemoveClient(First);
  Net->Tick(2);
  // The messages checked below must come from the second join; the first one found no local
  // document to load.
  Log.Clear();
  const int32 Second = Join("?Id=P1");
  ASSERT_NE(Second, INDEX_NONE);
  EXPECT_EQ(ServerState(Second)->Coins, 7);
  // The first player state is gone by now, so the saved guid has to lead to the new object that
  // took its place.
  EXPECT_EQ(UQD_SaveSubsystem::Get()->GetObjectByGuid(StateGuid), ServerState(Second));
  EXPECT_TRUE(ServerState(Second)->Saves->IsPlayerDataReady());
  ASSERT_TRUE(Net->TickUntil([&] { return Log.ContainsSubstring("with session ID S1"); }));
  EXPECT_TRUE(Log.ContainsSubstring("OnClientSessionIDReceived: Local save loaded for player "));
}

// The game saves the character's class only: the player state and controller have no records,
// and a returning player must still get the character back where it stood.
TEST_F(PlayerSaveDataTest, AReturningPlayerGetsItsCharacterBackWhenOnlyTheCharacterIsSaved) {
  // Replaces the list from SetUp, leaving out the player state and the controller.
  SetClassesToSave({{ACharacter::StaticClass(), nullptr}, {ULocalPlayer::StaticClass(), nullptr}});
  const int32 First = Join("?Id=P1");
  ASSERT_NE(First, INDEX_NONE);
  // A place away from the origin, so a freshly spawned character that was not restored would fail
  // the comparison.
  Net->GetServerPlayerController(First)->GetPawn()->SetActorLocation(FVector(120, -40, 75));
  const FGuid StateGuid = UQD_SaveSubsystem::Get()->FindOrAddGuidByObject(ServerState(First));
  ASSERT_TRUE(SaveWorld()) << WorldSave->GetOperationError();
  Net->RemoveClient(First);
  Net->Tick(2);
  Log.Clear();
  // The second pass loads what the first pass saved after its own restore, so a save that dropped
  // the character or the identity would show there. The log is not cleared in between, so its
  // checks in the second pass cover both.
  for (const char* When : {"in the same session", "again"}) {
    SCOPED_TRACE(When);
    const int32 Back = Join("?Id=P1");
    ASSERT_NE(Back, INDEX_NONE);
    EXPECT_FALSE(Log.ContainsSubstring("Missing saved object record"));
    EXPECT_FALSE(Log.ContainsSubstring("could not be restored"));
    EXPECT_EQ(Net->GetServerPlayerController(Back)->GetPawn()->GetActorLocation(), FVector(120, -40, 75));
    EXPECT_EQ(UQD_SaveSubsystem::Get()->GetObjectByGuid(StateGuid), ServerState(Back)) << "the saved identity comes back";
    EXPECT_TRUE(ServerState(Back)->Saves->IsPlayerDataReady());
    ASSERT_TRUE(SaveWorld()) << WorldSave->GetOperationError();
    Net->RemoveClient(Back);
    Net->Tick(2);
  }
  EXPECT_FALSE(IFileManager::Get().DirectoryExists(FPaths::Combine(FPaths::ProjectSavedDir(), "DamagedSaves")));
}

TEST_F(PlayerSaveDataTest, PeerTextsStayInsideTheirFolders) {
  ServerGameState()->Session->SetSessionID("../../Outside");
  // Logins refuse such ids; the save layer keeps any id inside its folder all the same.
  const int32 Client = Join("?Id=Escape", [&](int32 Joined) { ServerState(Joined)->SetUniqueId("../../Escape"); });
  ASSERT_NE(Client, INDEX_NONE);
  UQD_PlayerSaveComponent* ClientSaves = Net->GetClientPlayerController(Client)->GetPlayerState<ASaveTestPlayerState>()->Saves.Get();
  ASSERT_TRUE(Net->TickUntil([&] { return ClientSaves->GetLocalPlayerData() != nullptr; }));
  const FString LocalFolder = ClientSaves->GetLocalPlayerData()->GetSaveFolderPath();
  EXPECT_TRUE(QD_SaveLoad::IsStrictlyUnder(LocalFolder, Root() + "/LocalPlayerData")) << LocalFolder;
  // Being somewhere below LocalPlayerData is not enough: the parent must be that folder itself, so
  // the slashes in the id made no extra folder levels.
  EXPECT_EQ(FPaths::GetPath(LocalFolder), Root() + "/LocalPlayerData");

  ASSERT_TRUE(SaveWorld()) << WorldSave->GetOperationError();
  // The file name is built from this key and not from the raw id, which still contains the path
  // parts.
  const FString Key = ServerState(Client)->Saves->GetPlayerKey();
  EXPECT_NE(Key, "../../Escape");
  EXPECT_TRUE(IFileManager::Get().FileExists(Root() + "/W1/ServerPlayerData/" + Key + ".json")) << Key;
  EXPECT_EQ(QD_SaveLoad::MakeSafeFileName("P1"), "P1") << "plain ids keep their files";
  // Simply replacing the slash with an underscore would turn both into a_b and let two players
  // share one file, so the names have to stay distinct.
  EXPECT_NE(QD_SaveLoad::MakeSafeFileName("a/b"), QD_SaveLoad::MakeSafeFileName("a_b"));
}

TEST_F(PlayerSaveDataTest, PlayersWithoutAnIdShareNoDocument) {
  const int32 Client = Join("?Id=P2");
  ASSERT_NE(Client, INDEX_NONE);
  // The id is taken away after a normal join and load, so the player had an id while loading but
  // has none when the world is saved.
  ServerState(Client)->SetUniqueId(FString());
  EXPECT_EQ(ServerState(Client)->Saves->GetServerPlayerData(WorldSave), nullptr);
  EXPECT_TRUE(Log.ContainsSubstring("has no valid unique id; its server data is not kept."));
  ASSERT_TRUE(SaveWorld());
  TArray<FString> Files;
  IFileManager::Get().FindFiles(Files, Root() + "/W1/ServerPlayerData", "*.json");
  // An empty id used directly as a name would give the file ".json", which players without an id
  // would then share.
  for (const FString& File : Files) EXPECT_NE(File, ".json");
}

TEST_F(PlayerSaveDataTest, APlayerLoadedWithoutAnIdIsSavedOnceItHasOne) {
  const int32 Client = Join("?Id=P3", [&](int32 Joined) { ServerState(Joined)->SetUniqueId(FString()); });
  ASSERT_NE(Client, INDEX_NONE);
  EXPECT_EQ(ServerState(Client)->Saves->GetServerPlayerDataObject(), nullptr);
  EXPECT_TRUE(ServerState(Client)->Saves->IsPlayerDataReady()) << "a player without an id holds up no world save";
  ASSERT_TRUE(SaveWorld()) << WorldSave->GetOperationError();
  // With no player to write, the save does not even create the folder.
  EXPECT_FALSE(IFileManager::Get().DirectoryExists(Root() + "/W1/ServerPlayerData"));

  // LoadPlayerData is not called again: the next world save itself has to notice the id and create
  // the document.
  ServerState(Client)->SetUniqueId("P3");
  ServerState(Client)->Coins = 4;
  ASSERT_TRUE(SaveWorld()) << WorldSave->GetOperationError();
  EXPECT_TRUE(IFileManager::Get().FileExists(Root() + "/W1/ServerPlayerData/P3.json"));
  ASSERT_NE(ServerState(Client)->Saves->GetServerPlayerDataObject(), nullptr);
  EXPECT_EQ(ServerState(Client)->Saves->GetServerPlayerDataObject()->GetSaveFileName(), "P3");
}

// A damaged player document neither holds the world save up nor is lost: the player starts
// fresh with a warning naming it, and a copy stays outside the saves, never overwritten.
TEST_F(PlayerSaveDataTest, ADamagedPlayerDocumentStartsThePlayerFreshAndIsKeptAside) {
  const int32 First = Join("?Id=P1");
  ASSERT_NE(First, INDEX_NONE);
  // Gives a valid document to cut in half below and a path that the loop can overwrite.
  ASSERT_TRUE(SaveWorld()) << WorldSave->GetOperationError();
  const FString Document = Root() + "/W1/ServerPlayerData/P1.json";
  ASSERT_TRUE(IFileManager::Get().FileExists(Document));
  FString Whole;
  ASSERT_TRUE(FFileHelper::LoadFileToString(Whole, Document));
  Net->RemoveClient(First);
  Net->Tick(2);
  // Five kinds of damage: a document cut in half, an empty file, valid JSON that is not an object,
  // an object without any fields, and an object that breaks off after a key.
  const FString Damaged[] = {Whole.Left(Whole.Len() / 2), "", "[]", "{}", "{\"damaged\":"};
  const FString Aside = FPaths::Combine(FPaths::ProjectSavedDir(), "DamagedSaves");
  const auto Copies = [&] {
    TArray<FString> Names;
    IFileManager::Get().FindFiles(Names, Aside, "*.json");
    return Names;
  };
  for (const FString& Text : Damaged) {
    SCOPED_TRACE(*Text.Left(20));
    ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, Document));
    // Copies from earlier passes stay in the folder, so this pass finds its own by comparing
    // names: in the third pass two are already there and one more must appear.
    const TArray<FString> Before = Copies();
    Log.Clear();
    const int32 Client = Join("?Id=P1");
    ASSERT_NE(Client, INDEX_NONE);
    UQD_PlayerSaveComponent* Saves = ServerState(Client)->Saves.Get();
    EXPECT_TRUE(Saves->IsPlayerDataReady()) << "the damaged document holds nothing up";
    EXPECT_TRUE(Log.ContainsSubstring("could not be restored")) << "the warning names the document";
    EXPECT_TRUE(Log.ContainsSubstring(Document));
    TArray<FString> Added;
    for (const FString& Name : Copies()) {
      if (!Contains(Before, Name)) Added.push_back(Name);
    }
    ASSERT_EQ(Added.size(), 1u);
    FString Kept;
    ASSERT_TRUE(FFileHelper::LoadFileToString(Kept, FPaths::Combine(Aside, Added[0])));
    EXPECT_EQ(Kept, Text);
    // This save writes the player's document again from the fresh state, and the copy set aside
    // must not change with it.
    ASSERT_TRUE(SaveWorld()) << WorldSave->GetOperationError();
    ASSERT_TRUE(FFileHelper::LoadFileToString(Kept, FPaths::Combine(Aside, Added[0])));
    EXPECT_EQ(Kept, Text) << "the copy is never overwritten";
    Net->RemoveClient(Client);
    Net->Tick(2);
  }
}

TEST_F(PlayerSaveDataTest, TheSessionIdReachesClientsAndANewIdStartsANewDocument) {
  UQD_SaveSessionComponent* Session = ServerGameState()->Session.Get();
  TArray<FString> ServerHeard;
  // The listener is added before the first id is set, so it hears both calls; the server needs no
  // replication for this.
  Session->OnSessionIDChanged.AddLambda([&](const FString& Id) { ServerHeard.push_back(Id); });
  Session->SetSessionID("S1");
  Session->SetSessionID("S1");
  EXPECT_EQ(ServerHeard, (TArray<FString>{"S1", "S1"})) << "setting the same id tells the listeners again";

  const int32 Client = Join("?Id=P1");
  ASSERT_NE(Client, INDEX_NONE);
  auto* ClientState = Net->GetClientPlayerController(Client)->GetPlayerState<ASaveTestPlayerState>();
  ASSERT_TRUE(Net->TickUntil([&] { return ClientState->Saves->GetLocalPlayerData() != nullptr; }));
  EXPECT_EQ(ClientState->Saves->GetLocalPlayerData()->GetSaveFileName(), "S1");
  EXPECT_EQ(ClientState->Saves->GetLocalPlayerData()->GetFolderName(), "LocalPlayerData/S1");
  auto* ClientSession = Net->GetClientWorld(Client)->GetGameState<ASaveTestGameState>()->Session.Get();
  TArray<FString> ClientHeard;
  // Added once S1 has already arrived, so the list starts empty and S2 is the one entry expected.
  ClientSession->OnSessionIDChanged.AddLambda([&](const FString& Id) { ClientHeard.push_back(Id); });

  Log.Clear();
  Session->SetSessionID("S2");
  ASSERT_TRUE(Net->TickUntil([&] { return !ClientHeard.empty(); }));
  EXPECT_EQ(ClientHeard, (TArray<FString>{"S2"})) << "the event fires when the replicated id arrives";
  EXPECT_EQ(ClientSession->GetSessionID(), "S2");

  // Reconnecting under another session id starts a new document.
  Net->RemoveClient(Client);
  Net->Tick(2);
  // Set while no client is connected, so the returning client meets S3 as the current id and never
  // hears of a change from S2.
  Session->SetSessionID("S3");
  Log.Clear();
  const int32 Again = Join("?Id=P1");
  ASSERT_NE(Again, INDEX_NONE);
  auto* AgainState = Net->GetClientPlayerController(Again)->GetPlayerState<ASaveTestPlayerState>();
  ASSERT_TRUE(Net->TickUntil([&] { return AgainState->Saves->GetLocalPlayerData() != nullptr; }));
  EXPECT_EQ(AgainState->Saves->GetLocalPlayerData()->GetSaveFileName(), "S3");
  EXPECT_EQ(AgainState->Saves->GetLocalPlayerData()->GetFolderName(), "LocalPlayerData/S3");
  // The message reports a loaded local save, as the first test shows for S1; under a new id the
  // document exists in memory but nothing was read from disk.
  EXPECT_FALSE(Log.ContainsSubstring("OnClientSessionIDReceived")) << "no document of S3 yet";
}

TEST_F(ListenHostPlayerSaveTest, TheHostsServerDataWaitsForItsLocalData) {
  UWorld* ServerWorld = Net->GetServerWorld();
  AGameModeBase* GameMode = ServerWorld->GetAuthGameMode();
  FString Error;
  // The host is logged in directly through the game mode, without a net connection, which makes
  // its controller local to the server world.
  APlayerController* Host = GameMode->Login(nullptr, "?Id=Host", Error);
  ASSERT_NE(Host, nullptr) << Error;
  GameMode->PostLogin(Host);
  ASSERT_TRUE(Host->IsLocalController());
  auto* Character = ServerWorld->SpawnActor<ACharacter>();
  Host->Possess(Character);
  UQD_PlayerSaveComponent* Saves = Host->GetPlayerState<ASaveTestPlayerState>()->Saves.Get();
  Saves->LoadPlayerData(WorldSave, Character);

  // No session id yet, so the host has no local data: its server data is not saved.
  EXPECT_FALSE(Saves->IsPlayerDataReady());
  Saves->SaveServerPlayerData(WorldSave);
  // Some ticks give an asynchronous write the chance to happen, so the missing file means that
  // none was started.
  Net->Tick(5);
  EXPECT_FALSE(IFileManager::Get().FileExists(Root() + "/W1/ServerPlayerData/Host.json"));

  if (!ServerWorld->GetGameInstance()) {
    UGameInstance* GameInstance = Net->GetEngine()->CreateGameInstance();
    FWorldContext& Context = Net->GetEngine()->CreateNewWorldContext(EWorldType::Game);
    Context.OwningGameInstance = GameInstance;
    Context.SetCurrentWorld(ServerWorld);
    GameInstance->SetWorldContext(&Context);
    ServerWorld->SetGameInstance(GameInstance);
  }
  ServerWorld->GetGameInstance()->CreateLocalPlayer(0, Error);
  // The id has to be set before InitializeFrom, which then creates the local document at once; no
  // tick is needed, as nothing has to replicate to the host.
  ServerGameState()->Session->SetSessionID("H1");
  Saves->InitializeFrom(Host);
  ASSERT_NE(Saves->GetLocalPlayerData(), nullptr);
  EXPECT_TRUE(Saves->IsPlayerDataReady());
  // The same world save that was held back for this player before now writes its server document
  // and, as checked next, the host's local one.
  ASSERT_TRUE(SaveWorld()) << WorldSave->GetOperationError();
  EXPECT_TRUE(IFileManager::Get().FileExists(Root() + "/W1/ServerPlayerData/Host.json"));
  ASSERT_TRUE(Net->TickUntil([&] { return IFileManager::Get().FileExists(Root() + "/LocalPlayerData/H1/H1.json"); }, 1000));
}
