// Commands typed on clients and hosts, routed through the transport between worlds joined by
// the loopback net driver.

#include <gtest/gtest.h>

#include "ConsoleTestTypes.h"
#include "Framework/CheatManager.h"
#include "QDDeveloperConsole.h"
#include "QD_ConsoleSubsystem.h"
#include "Testing/NetTestFixture.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleTransport.h"
#include "World/World.h"

namespace {

// One delivery from the server. State is empty while more output is to come and is filled in the
// delivery that ends the command.
struct FReceivedBatch {
  TArray<FQD_ConsoleOutputMessage> Output;
  FString State;
};

class ConsoleTransportTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    // Two clients, so that a test can also check that the other one receives nothing.
    Options.NumClients = 2;
    Options.GameModeClass = AConsoleTestGameMode::StaticClass();
    return Options;
  }
  void SetUp() override {
    // The worlds and their controllers have to exist before the scope is made; TearDown goes the
    // opposite way and releases the registry while they are still there.
    FNetTest::SetUp();
    Scope = std::make_unique<FConsoleRegistryScope>(TArray<UClass*>{
        UConsoleTestToggleRecording::StaticClass(), UConsoleTestOutput::StaticClass(), UConsoleTestSlot::StaticClass()});
    ASSERT_TRUE(Scope->Rebuild()->Errors.empty());
  }
  void TearDown() override {
    Scope.reset();
    FNetTest::TearDown();
  }

  // The same index stands for the same player on both sides: this is the server's controller and
  // the one below is that client's own copy.
  APlayerController* ServerController(int32 Client) const { return Net->GetServerPlayerController(Client); }
  APlayerController* ClientController(int32 Client) const { return Net->GetClientPlayerController(Client); }
  static void GiveCheats(APlayerController* Controller) {
    // Needed on both sides for a server command: the client's lets it be sent, and without the
    // server's it is answered with "Unavailable".
    Controller->CheatManager = UCheatManager::CreateCheatManager(Controller);
  }
  // Records what the client's transport receives.
  TArray<FReceivedBatch>& Listen(int32 Client) {
    auto* Transport = ClientController(Client)->FindComponentByClass<UQD_ConsoleTransport>();
    EXPECT_NE(Transport, nullptr);
    // Every listened client feeds the same list and a batch does not say whose it is, so listen to
    // one client per test. The lambda holds this test object, which outlives the transports' use
    // of it.
    Transport->OnClientOutput.AddLambda(
        [this](const FString&, const TArray<FQD_ConsoleOutputMessage>& Output, const FString& State) {
          Received.push_back({Output, State});
        });
    return Received;
  }

  std::unique_ptr<FConsoleRegistryScope> Scope;
  TArray<FReceivedBatch> Received;
};

TEST_F(ConsoleTransportTest, ClientServerCheatRunsOnceOnTheServerForItsOwnController) {
  for (int32 Client : {0, 1}) {
    GiveCheats(ServerController(Client));
    GiveCheats(ClientController(Client));
  }
  Listen(1);
  // Typed as the alias in lower case, with 1 for the flag, so name matching and parsing are
  // covered on the way to the server.
  UQD_ConsoleRegistry::Execute(ClientController(1), "togglevisloggerrecording 1");
  EXPECT_TRUE(GetConsoleTestRuns().empty()) << "a server command does not run on the client";
  // Nothing crosses between the worlds until the net is ticked; three ticks are enough for the
  // request to arrive and the answer to return.
  Net->Tick(3);
  ASSERT_EQ(Num(GetConsoleTestRuns()), 1);
  EXPECT_EQ(GetConsoleTestRuns()[0].Player, ServerController(1)) << "never another player's controller";
  EXPECT_EQ(GetConsoleTestRuns()[0].Argument, "true");
  ASSERT_FALSE(Received.empty());
  EXPECT_EQ(Received.back().State, "Dispatched");
  // The other client's controller cannot even be named by this client.
  EXPECT_EQ(Net->FindReplica(1, ServerController(0)), nullptr);
}

TEST_F(ConsoleTransportTest, StateAnswersReachTheOwningClientWithoutEffect) {
  auto* ServerTransport = ServerController(0)->FindComponentByClass<UQD_ConsoleTransport>();
  auto* ClientTransport = ClientController(0)->FindComponentByClass<UQD_ConsoleTransport>();
  ASSERT_NE(ServerTransport, nullptr);
  FQD_ConsoleStateEntry Entry;
  Entry.Id = "PlayersOnly";
  Entry.Value = "true";
  // The id is freshly made and belongs to no request of the client, so the answer is counted but
  // changes nothing. It counts as one answer although it carries the same entry twice.
  ServerTransport->ClientState(FGuid::NewGuid(), {Entry, Entry}, 3, true, false);
  Net->Tick(3);
  EXPECT_EQ(ClientTransport->GetStateAnswersReceived(), 1);
  EXPECT_EQ(ClientController(1)->FindComponentByClass<UQD_ConsoleTransport>()->GetStateAnswersReceived(), 0)
      << "only the owning client";
}

TEST_F(ConsoleTransportTest, ServerWithoutACheatManagerAnswersUnavailable) {
  // Only the client gets a cheat manager, so the command leaves the client as usual and it is the
  // server that turns it down.
  GiveCheats(ClientController(0));
  Listen(0);
  UQD_ConsoleRegistry::Execute(ClientController(0), "ks.Debug.VisualLogger.ToggleRecording false");
  Net->Tick(3);
  EXPECT_TRUE(GetConsoleTestRuns().empty());
  ASSERT_EQ(Num(Received), 1);
  EXPECT_EQ(Received[0].State, "Unavailable");
  ASSERT_EQ(Num(Received[0].Output), 1);
  EXPECT_EQ(Received[0].Output[0].Text, "Server execution is unavailable or the command is too long.");
  EXPECT_EQ(Received[0].Output[0].Level, EQD_ConsoleOutputLevel::Error);
  // A request whose id is longer than a record id gets no answer at all.
  ClientController(0)->FindComponentByClass<UQD_ConsoleTransport>()->ServerRun(FString(65, 'a'), "stat fps");
  Net->Tick(3);
  EXPECT_EQ(Num(Received), 1);
}

TEST_F(ConsoleTransportTest, OutputComesBackInBoundedBatchesAndEndsWithItsState) {
  GiveCheats(ServerController(0));
  GiveCheats(ClientController(0));
  Listen(0);
  UQD_ConsoleRegistry::Execute(ClientController(0), "qd.Test.Output 1");
  Net->Tick(3);
  ASSERT_EQ(Num(Received), 5);
  // 100 lines in batches of at most 32 make 32 + 32 + 32 + 4; the fifth delivery holds no output,
  // only the final state.
  const int32 Sizes[] = {32, 32, 32, 4};
  for (int32 Index = 0; Index < 4; ++Index) {
    EXPECT_EQ(Num(Received[Index].Output), Sizes[Index]) << Index;
    EXPECT_EQ(Received[Index].State, "");
  }
  EXPECT_TRUE(Received[4].Output.empty());
  EXPECT_EQ(Received[4].State, "Dispatched");
  // Captured log lines come with their category in front and a line break behind. The next line,
  // number 1, was logged as a warning and keeps that level.
  EXPECT_EQ(Received[0].Output[0].Text, "[LogTemp] line 0\n");
  EXPECT_EQ(Received[0].Output[1].Level, EQD_ConsoleOutputLevel::Warning);
}

TEST_F(ConsoleTransportTest, OversizedOutputIsCutToTheLimitWithAWarning) {
  GiveCheats(ServerController(0));
  GiveCheats(ClientController(0));
  Listen(0);
  UQD_ConsoleRegistry::Execute(ClientController(0), "qd.Test.Output 2");
  Net->Tick(3);
  FString Text;
  int32 Characters = 0;
  for (const FReceivedBatch& Batch : Received) {
    int32 BatchCharacters = 0;
    for (const FQD_ConsoleOutputMessage& Message : Batch.Output) BatchCharacters += Message.Text.Len();
    // The limit holds for the sum of a batch's messages, so one long write has to be split: 65,536
    // characters need at least 16 batches of 4,096.
    EXPECT_LE(BatchCharacters, 4096);
    for (const FQD_ConsoleOutputMessage& Message : Batch.Output) Text += Message.Text;
    Characters += BatchCharacters;
  }
  // The notice is part of the limit and not added to it: with its line break it has 27 characters,
  // which leaves 65,509 for the output itself.
  EXPECT_EQ(Characters, 65536);
  EXPECT_TRUE(Text.EndsWith("[Command output truncated]\n", ESearchCase::CaseSensitive));
  ASSERT_FALSE(Received.empty());
  EXPECT_EQ(Received.back().State, "Dispatched");
  // The last delivery carries only the state, so the notice is the last message of the one before
  // it.
  EXPECT_EQ(Received[Num(Received) - 2].Output.back().Level, EQD_ConsoleOutputLevel::Warning);
}

TEST_F(ConsoleTransportTest, SlotNamesFromClientsArePlainNamesOnTheServer) {
  GiveCheats(ServerController(0));
  GiveCheats(ClientController(0));
  Listen(0);
  // The client's own check refuses a path; a client that skips it meets the server's.
  UQD_ConsoleRegistry::Execute(ClientController(0), "qd.Test.Slot ../../Config/Engine");
  ClientController(0)->FindComponentByClass<UQD_ConsoleTransport>()->ServerRun("id", "qd.Test.Slot ../evil");
  Net->Tick(3);
  EXPECT_TRUE(GetConsoleTestRuns().empty());
  ASSERT_EQ(Num(Received), 1);
  // The refusal ends the command, so the message and the final state come in one delivery.
  EXPECT_EQ(Received[0].State, "Validation failed");
  EXPECT_EQ(Received[0].Output[0].Text, "SlotName requires a plain name without path separators or \"..\".");

  // A plain name passes both checks on the same route, so it was the value that was refused above
  // and not the command.
  UQD_ConsoleRegistry::Execute(ClientController(0), "qd.Test.Slot World1");
  Net->Tick(3);
  ASSERT_EQ(Num(GetConsoleTestRuns()), 1);
  EXPECT_EQ(GetConsoleTestRuns()[0].Argument, "World1");
}

TEST_F(ConsoleTransportTest, ClientRecordTakesTheServersOutputAndFinalState) {
  GiveCheats(ServerController(0));
  GiveCheats(ClientController(0));
  // Switched on before the local player is created, as in the subsystem fixture, because the
  // console is looked up for that player.
  FQDDeveloperConsoleModule::SetInteractiveConsoleEnabled(true);
  // The fixture's client worlds come without a game instance of their own.
  UWorld* ClientWorld = Net->GetClientWorld(0);
  UGameInstance* GameInstance = Net->GetEngine()->CreateGameInstance();
  FWorldContext& Context = Net->GetEngine()->CreateNewWorldContext(EWorldType::Game);
  // World, context and game instance have to be linked in both directions before
  // CreateLocalPlayer, so that the player belongs to the client's world and the console sees
  // itself as a client.
  Context.OwningGameInstance = GameInstance;
  Context.SetCurrentWorld(ClientWorld);
  GameInstance->SetWorldContext(&Context);
  ClientWorld->SetGameInstance(GameInstance);
  FString Error;
  ULocalPlayer* Local = GameInstance->CreateLocalPlayer(0, Error);
  UQD_ConsoleSubsystem* Console = UQD_ConsoleSubsystem::ForPlayer(ClientController(0));
  ASSERT_NE(Console, nullptr) << *Error;
  EXPECT_EQ(Console->GetContext(), "CLIENT");
  // Mode 0 writes nothing, so the only thing that changes in the record is its state.
  Console->Execute("qd.Test.Output 0", "Console");
  ASSERT_EQ(Num(Console->History), 1);
  // The record is made at once, before the server has heard of the command. The server's answer
  // then updates this same entry and adds no second one.
  EXPECT_EQ(Console->History[0].State, "Dispatching");
  EXPECT_EQ(Console->History[0].Route, "Server");
  Net->Tick(3);
  EXPECT_EQ(Console->History[0].State, "Dispatched");
  // The player goes before the switch is reset, the same order as in the subsystem fixture's
  // TearDown.
  GameInstance->RemoveLocalPlayer(Local);
  FQDDeveloperConsoleModule::ResetInteractiveConsoleSwitch();
}

class ConsoleListenHostTest : public ConsoleTransportTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    // Keeps the game mode of the base options and changes only the number of clients and the
    // server's net mode.
    FNetTestOptions Options = ConsoleTransportTest::GetNetOptions();
    Options.NumClients = 1;
    Options.ServerNetMode = NM_ListenServer;
    return Options;
  }
};

TEST_F(ConsoleListenHostTest, HostRunsItsServerCommandAtOnceWithoutSendingIt) {
  UWorld* World = Net->GetServerWorld();
  // The host's player is spawned by hand in the server's world. It has no client connection, so it
  // counts as local there, which the test checks before relying on it.
  auto* Host = Cast<APlayerController>(World->SpawnActor(AConsoleTestPlayerController::StaticClass()));
  ASSERT_NE(Host, nullptr);
  ASSERT_TRUE(Host->IsLocalController());
  GiveCheats(Host);
  GiveCheats(ClientController(0));
  Listen(0);
  UQD_ConsoleRegistry::Execute(Host, "ToggleVisLoggerRecording 0");
  // Checked before any tick: a command that had been sent could not have run yet.
  ASSERT_EQ(Num(GetConsoleTestRuns()), 1) << "ran on this machine, not sent";
  EXPECT_EQ(GetConsoleTestRuns()[0].Player, Host);
  // The ticks give a second run or a stray answer time to turn up, so the two checks below mean
  // that there was none.
  Net->Tick(3);
  EXPECT_EQ(Num(GetConsoleTestRuns()), 1);
  EXPECT_TRUE(Received.empty()) << "a local controller's output is not sent to any client";
}

}  // namespace
