// The autosave on a dedicated server: readiness of the world and of every player, rotating
// slots on the world's clock, and the deferred start that retries until the world is ready.
#include <gtest/gtest.h>

#include "KestruneTestHelpers.h"

#include "Core/FileManager.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "Framework/Character.h"
#include "Framework/GameModeBase.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Object/Reflection.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "QD_PlayerSaveComponent.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveSubsystem.h"
#include "KestruneGame/Save/QD_AutoSaveComponent.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

// Gives each player a save component, whose loaded data is what the autosave waits for before it
// counts that player as ready.
class AAutoSaveTestPlayerState : public APlayerState {
  QD_CLASS(AAutoSaveTestPlayerState, APlayerState)
  AAutoSaveTestPlayerState() { Saves = CreateDefaultSubobject<UQD_PlayerSaveComponent>("PlayerSaveComponent"); }
  TObjectPtr<UQD_PlayerSaveComponent> Saves;
};
// Carries the autosave component under test. A game mode exists on the server only, so clients
// have no such component unless a test adds one.
class AAutoSaveTestGameMode : public AGameModeBase {
  QD_CLASS(AAutoSaveTestGameMode, AGameModeBase)
  AAutoSaveTestGameMode() {
    PlayerStateClass = AAutoSaveTestPlayerState::StaticClass();
    AutoSave = CreateDefaultSubobject<UQD_AutoSaveComponent>("AutoSaveComponent");
  }
  TObjectPtr<UQD_AutoSaveComponent> AutoSave;
};
QD_IMPLEMENT_CLASS(AAutoSaveTestPlayerState, KestruneGameTests) { QD_PROPERTY(R, Saves); }
QD_IMPLEMENT_CLASS(AAutoSaveTestGameMode, KestruneGameTests) { QD_PROPERTY(R, AutoSave); }

namespace {

// Half a second per tick keeps long waits cheap: 450 seconds of world time take 900 ticks.
constexpr float Step = 0.5f;

// Starts a server that can save, without players. Each test then chooses what is missing for
// readiness: the identity library, a player's data or a finished start-up.
class AutoSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FNetTestOptions Options;
    // Players join later through AddClient, so the tests decide when an unready player appears.
    Options.NumClients = 0;
    Options.GameModeClass = AAutoSaveTestGameMode::StaticClass();
    Options.DeltaSeconds = Step;
    ASSERT_TRUE(Saved.Start({AAutoSaveTestPlayerState::StaticClass(), ACharacter::StaticClass()}, Options));
    // Net and WorldSave are borrowed from Saved and must not be used after Saved.Stop().
    Net = Saved.Net.get();
    WorldSave = Saved.WorldSave;
  }
  void TearDown() override { Saved.Stop(); }

  UWorld* Server() const { return Net->GetServerWorld(); }
  UQD_AutoSaveComponent* AutoSave() const { return Server()->GetAuthGameMode<AAutoSaveTestGameMode>()->AutoSave.Get(); }
  // Until this has run the world does not count as ready, so a test that leaves it out sees no
  // autosave.
  void FinalizeIdentities() const { ASSERT_TRUE(UQD_GurrowIdentitySubsystem::Get(Server())->FinalizeIdentityLibrary()); }
  // Adding 0.5 rounds to the nearest tick, so a quotient slightly under a whole number does not
  // lose one: 1 second gives 2 ticks, 150 seconds give 300.
  void AdvanceSeconds(float Seconds) const { Net->Tick(static_cast<int32>(Seconds / Step + 0.5f)); }
  // The slots autosaves were requested for, in order.
  TArray<FString> RequestedSlots() const {
    // Reads the requests back from the log, so the list covers what was logged since the last
    // Log.Clear(). A change to the message text would leave it empty.
    TArray<FString> Slots;
    constexpr std::string_view Prefix = "RequestAutoSave: Requested slot '";
    for (const FLogLine& Line : Log.GetLines()) {
      const std::string_view Message = Line.Message;
      if (!Message.starts_with(Prefix)) continue;
      const std::string_view Rest = Message.substr(Prefix.size());
      // Takes the text up to the closing quote: a line that goes on with World_0' after the prefix
      // yields World_0.
      Slots.push_back(FString(Rest.substr(0, Rest.find('\''))));
    }
    return Slots;
  }
  // A player joins: the server has its state at once, its pawn and save data only later.
  APlayerState* JoinWithoutPawn(const char* Id) {
    const int32 Client = Net->AddClient(FString("?Id=") + Id);
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_NE(Client, INDEX_NONE);
    return Net->GetServerPlayerController(Client)->GetPlayerState();
  }
  // Brings a joined player to the ready state: a pawn first, then the player's data loaded from
  // the world save for that pawn. Expects the state to be of the test's class, since the cast is
  // not checked.
  void MakePlayerDataReady(APlayerState* State) {
    auto* Character = Server()->SpawnActor<ACharacter>();
    State->GetPlayerController()->Possess(Character);
    Cast<AAutoSaveTestPlayerState>(State)->Saves->LoadPlayerData(WorldSave, Character);
  }

  KestruneTest::FSavedServer Saved;
  FNetTestFixture* Net = nullptr;
  UQD_GameSaveLoadObject* WorldSave = nullptr;
  // Captures from before SetUp on. Tests that care only about later requests clear it first.
  FLogCapture Log;
};

TEST_F(AutoSaveTest, SlotsRotateOnTheWorldClockOnceTheWorldIsReady) {
  UQD_AutoSaveComponent* Component = AutoSave();
  ASSERT_NE(Component, nullptr);
  // Only stores the settings; the call below starts the attempts. The split lets the start wait
  // until the world is ready.
  Component->SetPendingAutoSave(150.0f, "World", 3);
  UQD_AutoSaveComponent::StartPendingAutoSaveForWorld(Server());
  AdvanceSeconds(10.0f);
  EXPECT_FALSE(Component->IsAutoSaveActive()) << "the identity library is still loading";
  EXPECT_TRUE(RequestedSlots().empty());

  FinalizeIdentities();
  // The test does not ask for the start again: the waiting one retries by itself, and a second is
  // enough for it.
  AdvanceSeconds(1.0f);
  ASSERT_TRUE(Component->IsAutoSaveActive());
  EXPECT_EQ(RequestedSlots(), (TArray<FString>{"World_0"})) << "the first save comes at once";
  // Three intervals of 150 seconds bring three more saves, and with three slots the last of them
  // falls on World_0 again.
  AdvanceSeconds(450.0f);
  EXPECT_EQ(RequestedSlots(), (TArray<FString>{"World_0", "World_1", "World_2", "World_0"}));
  // The counter names the next slot, not the last one: World_0 has just been requested, so it
  // stands at 1.
  EXPECT_EQ(Component->GetAutoSaveCounter(), 1);

  Component->StopAutoSave();
  // Two intervals long, so a timer that was still running would add requests to the four.
  AdvanceSeconds(300.0f);
  EXPECT_EQ(RequestedSlots().size(), 4u);
  // Writes finish on the save worker; the frames only give it the chance.
  ASSERT_TRUE(Net->TickUntilBackgroundDone([] { return UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; }));
  // Four requests but three files, since the fourth wrote to World_0 once more.
  for (const char* Slot : {"World_0", "World_1", "World_2"}) {
    EXPECT_TRUE(IFileManager::Get().FileExists(QD_SaveLoad::GetSaveGamesDirectory() + "/" + Slot + "/" + Slot + ".json"))
        << Slot;
  }
}

TEST_F(AutoSaveTest, AJoiningPlayerWhoseDataIsNotReadyHoldsTheAutosaveBack) {
  FinalizeIdentities();
  APlayerState* Joiner = JoinWithoutPawn("P1");
  APlayerState* Watcher = JoinWithoutPawn("P2");
  ASSERT_NE(Joiner, nullptr);
  ASSERT_NE(Watcher, nullptr);
  // The watcher never gets a pawn or data in this test, so readiness later on can only mean that
  // spectators are left out of the check.
  Watcher->SetOnlyASpectator(true);
  Log.Clear();

  UQD_AutoSaveComponent* Component = AutoSave();
  Component->InitializeAutoSave(150.0f, "World", 3);
  // Active means that the timer runs; CanAutoSave tells whether a save could be made now. Here the
  // first holds and the second does not.
  EXPECT_TRUE(Component->IsAutoSaveActive());
  EXPECT_FALSE(Component->CanAutoSave());
  // Two due times pass in this span. Both are held back.
  AdvanceSeconds(300.0f);
  EXPECT_TRUE(RequestedSlots().empty()) << "held back while the player's data is not ready";
  EXPECT_TRUE(Component->IsAutoSaveRetryPending());

  MakePlayerDataReady(Joiner);
  EXPECT_TRUE(UQD_AutoSaveComponent::IsWorldReadyForSave(Server())) << "a spectator does not hold it back";
  AdvanceSeconds(1.0f);
  // One save, although more than one was due while the player was not ready: the missed ones are
  // not made up one by one.
  EXPECT_EQ(RequestedSlots(), (TArray<FString>{"World_0"})) << "the held-back autosave is written once it can be";
  EXPECT_FALSE(Component->IsAutoSaveRetryPending());
  EXPECT_TRUE(Log.ContainsSubstring("Autosave: written "));
}

// A login just before each due time (its data not ready yet) delays that autosave, never skips it.
TEST_F(AutoSaveTest, AutosavesDueDuringALoginAreRetriedUntilWritten) {
  FinalizeIdentities();
  UQD_AutoSaveComponent* Component = AutoSave();
  const double Start = Server()->GetTimeSeconds();
  Component->InitializeAutoSave(30.0f, "World", 3);
  // No player has joined yet, so the first save goes out inside InitializeAutoSave, without a
  // tick.
  EXPECT_EQ(RequestedSlots(), (TArray<FString>{"World_0"}));
  int32 Joins = 0;
  // Due times are counted from the start of the autosave, so the second stays at 60 seconds even
  // though the first is written late.
  for (const double DueTime : {Start + 30.0, Start + 60.0}) {
    // The player logs in before the due time; his data is not ready when it comes.
    ASSERT_TRUE(Net->TickUntil([&] { return Server()->GetTimeSeconds() >= DueTime - 5.0; }, 1000));
    const std::size_t Before = RequestedSlots().size();
    // The postfix increment gives P1 in the first round and P2 in the second. P1 stays ready, so
    // only the new player holds up the second save.
    APlayerState* Joiner = JoinWithoutPawn(Joins++ ? "P2" : "P1");
    ASSERT_NE(Joiner, nullptr);
    // Guards the set-up: if the login itself had run past the due time, the save could already
    // have been written.
    ASSERT_LT(Server()->GetTimeSeconds(), DueTime);
    ASSERT_TRUE(Net->TickUntil([&] { return Server()->GetTimeSeconds() >= DueTime + 2.0; }, 1000));
    // In the second round this also shows that a late save does not move the schedule. The first
    // is written between 32 and 33 seconds, and an interval counted from there would not be due
    // yet at 62.
    EXPECT_TRUE(Component->IsAutoSaveRetryPending());
    EXPECT_EQ(RequestedSlots().size(), Before);
    MakePlayerDataReady(Joiner);
    AdvanceSeconds(1.0f);
    EXPECT_FALSE(Component->IsAutoSaveRetryPending());
  }
  EXPECT_EQ(RequestedSlots(), (TArray<FString>{"World_0", "World_1", "World_2"}));
}

// The rotation goes on after the newest autosave on disk, whatever the session before counted.
TEST_F(AutoSaveTest, TheRotationContinuesFromTheNewestSlotOnDisk) {
  FinalizeIdentities();
  UQD_AutoSaveComponent* Component = AutoSave();
  Component->InitializeAutoSave(150.0f, "World", 3);
  AdvanceSeconds(150.0f);
  Component->StopAutoSave();
  ASSERT_EQ(RequestedSlots(), (TArray<FString>{"World_0", "World_1"}));
  // The files must be on disk first, or a late write would replace the time stamp set below.
  ASSERT_TRUE(Net->TickUntilBackgroundDone([] { return UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; }));
  // World_0 is made the newest: the next session writes World_1.
  const FString Root = QD_SaveLoad::GetSaveGamesDirectory();
  // Moving World_1 back to 2020 leaves World_0 as the newest. The component has counted to World_2
  // by now, so a request for World_1 can come only from the files on disk.
  ASSERT_TRUE(IFileManager::Get().SetTimeStamp(Root + "/World_1/World_1.json", FDateTime(2020, 1, 1)));
  Log.Clear();
  Component->InitializeAutoSave(150.0f, "World", 3);
  EXPECT_EQ(RequestedSlots(), (TArray<FString>{"World_1"}));
}

TEST_F(AutoSaveTest, SlotCountsOfOneOrNoneAndRefusedStarts) {
  FinalizeIdentities();
  UQD_AutoSaveComponent* Component = AutoSave();
  // With one slot the counter wraps to 0 after each save, and saves at 0, 10 and 20 seconds all go
  // to Single_0.
  Component->InitializeAutoSave(10.0f, "Single", 1);
  AdvanceSeconds(20.0f);
  EXPECT_EQ(RequestedSlots(), (TArray<FString>{"Single_0", "Single_0", "Single_0"}));
  EXPECT_EQ(Component->GetAutoSaveCounter(), 0);

  Component->StopAutoSave();
  Log.Clear();
  // A slot count of zero turns rotation off: the given name is not used, the slot name starts with
  // AutoSave_ and the counter stays at 0.
  Component->InitializeAutoSave(10.0f, "Ignored", 0);
  ASSERT_EQ(RequestedSlots().size(), 1u);
  EXPECT_TRUE(RequestedSlots()[0].StartsWith("AutoSave_")) << RequestedSlots()[0];
  EXPECT_EQ(Component->GetAutoSaveCounter(), 0);

  Component->StopAutoSave();
  Log.Clear();
  Component->InitializeAutoSave(0.0f, "World", 3);
  EXPECT_TRUE(Log.Contains("AutoSaveInterval must be greater than 0. Auto-saving is disabled."));
  EXPECT_FALSE(Component->IsAutoSaveActive());
  // A negative interval gets no further by the deferred way; the five seconds below would show a
  // retry that accepted it.
  Component->SetPendingAutoSave(-1.0f, "World", 3);
  Component->StartPendingAutoSave();
  AdvanceSeconds(5.0f);
  EXPECT_FALSE(Component->IsAutoSaveActive());
  EXPECT_TRUE(RequestedSlots().empty());
}

TEST_F(AutoSaveTest, AFailedWorldStartNeverStartsTheAutosave) {
  // The identities are complete, so the failed start-up is the only thing that can hold the
  // autosave back.
  FinalizeIdentities();
  UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(Server());
  Barrier->BeginStartup();
  Barrier->Fail("Generation failed.");
  UQD_AutoSaveComponent* Component = AutoSave();
  Component->SetPendingAutoSave(150.0f, "World", 3);
  Component->StartPendingAutoSave();
  AdvanceSeconds(30.0f);
  EXPECT_FALSE(Component->IsAutoSaveActive());
  EXPECT_TRUE(RequestedSlots().empty());

  // A new start-up that finishes lets the waiting start through on its next retry.
  Barrier->BeginStartup();
  // Both parts are marked before TryFinishStartup, which has to succeed for the barrier to open.
  Barrier->MarkPersistentStateRestored();
  Barrier->MarkGeneratedGeometryReady();
  ASSERT_TRUE(Barrier->TryFinishStartup());
  // StartPendingAutoSave is not called again. The start from before the failure is still waiting,
  // and 30 seconds of refusals have not ended it.
  AdvanceSeconds(1.0f);
  EXPECT_TRUE(Component->IsAutoSaveActive());
  EXPECT_EQ(RequestedSlots(), (TArray<FString>{"World_0"}));
}

TEST_F(AutoSaveTest, AClientsComponentDoesNothing) {
  FinalizeIdentities();
  const int32 Client = Net->AddClient("?Id=C1");
  ASSERT_NE(Client, INDEX_NONE);
  APlayerController* ClientController = Net->GetClientPlayerController(Client);
  // The player state arrives by replication, so the client has none right after joining.
  ASSERT_TRUE(Net->TickUntil([&] { return ClientController->GetPlayerState() != nullptr; }));
  AActor* ClientActor = ClientController->GetPlayerState();
  ASSERT_NE(ClientActor->GetLocalRole(), ROLE_Authority);
  // Added by hand to an actor over which the client has no authority, so every call below must be
  // turned down for that reason.
  auto* Component = Cast<UQD_AutoSaveComponent>(
      ClientActor->AddComponentByClass(UQD_AutoSaveComponent::StaticClass(), false, FTransform::Identity, false));
  ASSERT_NE(Component, nullptr);
  Component->InitializeAutoSave(10.0f, "World", 3);
  EXPECT_FALSE(Component->IsAutoSaveActive());
  EXPECT_FALSE(Component->TryRequestAutoSave());
  // The static way in is tried as well, with a client's world, and must pass without a request.
  UQD_AutoSaveComponent::StartPendingAutoSaveForWorld(Net->GetClientWorld(Client));
  EXPECT_TRUE(RequestedSlots().empty());
}

}  // namespace
