// The god features over the net driver: a player's set lives on the server, reaches only the
// owning client, follows the possessed pawn, and changes only where the server allows cheats.
#include <gtest/gtest.h>

#include "Core/Logging.h"
#include "Framework/CheatManager.h"
#include "Framework/GameModeBase.h"
#include "Framework/Pawn.h"
#include "KestruneGame/Cheats/Console/QD_ConsoleCheats.h"
#include "KestruneGame/Cheats/KestruneCheatManager.h"
#include "KestruneGame/Cheats/QD_PlayerCheatComponent.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QDDeveloperConsole.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleSchema.h"
#include "QD_ConsoleTransport.h"
#include "Testing/NetTestFixture.h"
#include "Object/ModuleManager.h"
#include "World/World.h"

// The game's rule for remote players, switchable per test; the game's game mode gives every
// joining player a cheat manager where the rule allows it.
class AGodTestGameMode : public AGameModeBase {
  QD_CLASS(AGodTestGameMode, AGameModeBase)
 public:
  AGodTestGameMode() { PlayerControllerClass = AKestrunePlayerController::StaticClass(); }
  // The answer is the same for each controller, so the switch decides for all players of a test at
  // once.
  bool AllowCheats(APlayerController*) override { return bAllowRemoteCheats; }
  void GenericPlayerInitialization(AActor* C) override {
    Super::GenericPlayerInitialization(C);
    // Runs after the base initialisation. The cast skips controllers that are not player
    // controllers, and where AllowCheats says no the player ends up without a cheat manager.
    if (auto* Player = Cast<APlayerController>(C)) Player->EnableCheats();
  }
  // Static because a fixture sets it before the game mode object exists. It therefore survives a
  // test and has to be put back in TearDown.
  static inline bool bAllowRemoteCheats = true;
};
QD_IMPLEMENT_CLASS(AGodTestGameMode, KestruneGameTests) {}

// Counts change broadcasts. Dynamic delegates bind to reflected functions of an object, so a plain
// lambda or local counter would not do.
class UGodChangeCounter : public UObject {
  QD_CLASS(UGodChangeCounter, UObject)
 public:
  void OnChanged() { ++Changes; }
  int32 Changes = 0;
};
QD_IMPLEMENT_CLASS(UGodChangeCounter, KestruneGameTests) { QD_FUNCTION(R, OnChanged, FUNC_Native); }

namespace {

class GodFeaturesNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    // The second client is the bystander that must receive nothing of the first player's set.
    Options.NumClients = 2;
    Options.GameModeClass = AGodTestGameMode::StaticClass();
    return Options;
  }
  // The console module and its registry, holding just the God cheat, are ready before the base
  // set-up starts the server and clients, so players join with the console already in place.
  void SetUp() override {
    FModuleManager::Get().LoadModule(FQDDeveloperConsoleModule::GetModuleName());
    UQD_ConsoleRegistry::SetClassFilter([](const UClass* Class) { return Class == UQD_GodCheat::StaticClass(); });
    FQDDeveloperConsoleModule::RebuildConsoleRegistry("Startup");
    FNetTest::SetUp();
  }
  void TearDown() override {
    // The network goes down first, while the console its players use is still loaded. The rest
    // undoes SetUp.
    FNetTest::TearDown();
    UQD_ConsoleRegistry::Release();
    UQD_ConsoleRegistry::SetClassFilter(nullptr);
    FModuleManager::Get().UnloadModule(FQDDeveloperConsoleModule::GetModuleName());
    // The refusing fixture switches this off, and without the reset every later test in this
    // process would refuse cheats too.
    AGodTestGameMode::bAllowRemoteCheats = true;
  }
  // The component on the server's copy of the player's controller. Changes made through it take
  // effect at once, without a network tick.
  UQD_PlayerCheatComponent* ServerCheats(int32 Client) const {
    return UQD_PlayerCheatComponent::ForPlayer(Net->GetServerPlayerController(Client));
  }
  // The same player's component as that client sees it. What the server holds shows up here only
  // after ticks have carried it over.
  UQD_PlayerCheatComponent* ClientCheats(int32 Client) const {
    return UQD_PlayerCheatComponent::ForPlayer(Net->GetClientPlayerController(Client));
  }
  // One capture covers the server and both clients, so a count of 1 means that a single machine
  // logged the message.
  FLogCapture Log;
};

TEST_F(GodFeaturesNetTest, GodTogglesTheTypingPlayersSetAndOnlyTheirClientReceivesIt) {
  ASSERT_NE(ServerCheats(0), nullptr);
  ASSERT_NE(ClientCheats(0), nullptr);
  EXPECT_NE(Net->GetClientPlayerController(0)->CheatManager.Get(), nullptr) << "the server gave the client its cheats";
  auto* Counter = NewObject<UGodChangeCounter>(GetTransientPackage());
  // Bound on the client's component, so it counts the changes that arrive there and not those made
  // on the server.
  ClientCheats(0)->OnGodFeaturesChanged.AddDynamic(Counter, &UGodChangeCounter::OnChanged);

  UQD_ConsoleRegistry::Execute(Net->GetClientPlayerController(0), "God");
  // The ticks carry the request to the server and the resulting set back to the client.
  Net->Tick(5);
  const TArray<EQD_GodFeature> All = {EQD_GodFeature::Invulnerability, EQD_GodFeature::FreeCraftingAndConstruction,
                                      EQD_GodFeature::InfiniteStamina, EQD_GodFeature::AllRecipes,
                                      EQD_GodFeature::IgnoreNegativeBuffs};
  EXPECT_EQ(ServerCheats(0)->GetEnabledGodFeatures(), All);
  EXPECT_EQ(ClientCheats(0)->GetEnabledGodFeatures(), All);
  EXPECT_TRUE(ClientCheats(0)->AreAllGodFeaturesEnabled());
  // All five features arrive as one change, so a listener is not called once per feature.
  EXPECT_EQ(Counter->Changes, 1);
  EXPECT_EQ(Log.Count("All God features ON for your player."), 1) << "told once, on the typing player's machine";

  // The other player's machine has neither the controller nor the set.
  EXPECT_EQ(Net->FindReplica(1, Net->GetServerPlayerController(0)), nullptr);
  EXPECT_TRUE(ClientCheats(1)->GetEnabledGodFeatures().empty());
  EXPECT_TRUE(ServerCheats(1)->GetEnabledGodFeatures().empty());

  // Every feature is on at this point, so the same command now switches them all off.
  UQD_ConsoleRegistry::Execute(Net->GetClientPlayerController(0), "God");
  Net->Tick(5);
  EXPECT_TRUE(ServerCheats(0)->GetEnabledGodFeatures().empty());
  EXPECT_TRUE(ClientCheats(0)->GetEnabledGodFeatures().empty());
  EXPECT_EQ(Log.Count("All God features OFF for your player."), 1);
}

TEST_F(GodFeaturesNetTest, InvulnerabilityFollowsThePossessedPawnAndGivesTheOldOneItsFlagBack) {
  UWorld* Server = Net->GetServerWorld();
  APlayerController* Player = Net->GetServerPlayerController(0);
  auto* First = Server->SpawnActor<APawn>();
  auto* Second = Server->SpawnActor<APawn>();
  auto* AlreadySafe = Server->SpawnActor<APawn>();
  // Made undamageable before it is ever possessed, so the feature must remember this flag and not
  // simply set it to true on release.
  AlreadySafe->SetCanBeDamaged(false);
  Player->Possess(First);

  // Asked for on the client, hence the ticks before the check. The later changes go straight
  // through the server's component and need none.
  ClientCheats(0)->SetGodFeatureEnabled(EQD_GodFeature::Invulnerability, true);
  Net->Tick(3);
  EXPECT_FALSE(First->CanBeDamaged());
  // No tick follows, so both the new pawn's flag and the old pawn's restored one must be settled
  // within Possess.
  Player->Possess(Second);
  EXPECT_FALSE(Second->CanBeDamaged()) << "a newly possessed pawn is undamageable";
  EXPECT_TRUE(First->CanBeDamaged()) << "the old pawn gets its flag back";

  Player->Possess(AlreadySafe);
  ServerCheats(0)->SetGodFeatureEnabled(EQD_GodFeature::Invulnerability, false);
  // Releasing a pawn restores what it had before. Second was damageable and was released on the
  // change of pawn, while this one returns to its own undamageable state.
  EXPECT_FALSE(AlreadySafe->CanBeDamaged()) << "a pawn that was undamageable stays so";
  EXPECT_TRUE(Second->CanBeDamaged());

  // Destroyed while held: nothing touches it again.
  ServerCheats(0)->SetGodFeatureEnabled(EQD_GodFeature::Invulnerability, true);
  // The feature still holds this pawn and its saved flag when it goes away. Possessing First must
  // neither touch the destroyed pawn nor fail to protect the new one.
  AlreadySafe->Destroy();
  Player->Possess(First);
  EXPECT_FALSE(First->CanBeDamaged());
}

TEST_F(GodFeaturesNetTest, SetChangesAreOrderedDeduplicatedAndBounded) {
  UQD_PlayerCheatComponent* Cheats = ServerCheats(0);
  auto* Counter = NewObject<UGodChangeCounter>(GetTransientPackage());
  Cheats->OnGodFeaturesChanged.AddDynamic(Counter, &UGodChangeCounter::OnChanged);
  // Switched on in the reverse of their order in the enum. The list checked below keeps the order
  // of switching on, so AllRecipes stays ahead of InfiniteStamina.
  Cheats->SetGodFeatureEnabled(EQD_GodFeature::AllRecipes, true);
  Cheats->SetGodFeatureEnabled(EQD_GodFeature::InfiniteStamina, true);
  Cheats->SetGodFeatureEnabled(EQD_GodFeature::AllRecipes, true);   // already on
  Cheats->SetGodFeatureEnabled(EQD_GodFeature::Invulnerability, false);  // already off
  // Count and 200 name no feature, so neither may enter the set or raise a change.
  Cheats->SetGodFeatureEnabled(EQD_GodFeature::Count, true);
  Cheats->SetGodFeatureEnabled(static_cast<EQD_GodFeature>(200), true);  // what a client could send
  EXPECT_EQ(Cheats->GetEnabledGodFeatures(), (TArray<EQD_GodFeature>{EQD_GodFeature::AllRecipes, EQD_GodFeature::InfiniteStamina}));
  // Only two of the six calls altered the set, and a call without effect must not broadcast.
  EXPECT_EQ(Counter->Changes, 2);
  // Two features are on and three are off, so the toggle completes the set instead of clearing it.
  // The partial list is replaced by the full one, which starts with Invulnerability again.
  Cheats->ToggleAllGodFeatures();  // any off: all on
  EXPECT_TRUE(Cheats->AreAllGodFeaturesEnabled());
  EXPECT_EQ(Cheats->GetEnabledGodFeatures()[0], EQD_GodFeature::Invulnerability) << "the full set is 0 to 4 in order";
  Cheats->ToggleGodFeature(EQD_GodFeature::AllRecipes);
  EXPECT_FALSE(Cheats->IsGodFeatureEnabled(EQD_GodFeature::AllRecipes));

  auto* Manager = Cast<UKestruneCheatManager>(Net->GetServerPlayerController(0)->CheatManager.Get());
  ASSERT_NE(Manager, nullptr);
  // The manager reads the same set as the component: AllRecipes was just switched off there, so
  // not all are on. Switching all on through the manager brings it back.
  EXPECT_FALSE(Manager->AreAllGodFeaturesEnabled());
  Manager->SetAllGodFeaturesEnabled(true);
  EXPECT_TRUE(Manager->IsGodFeatureEnabled(EQD_GodFeature::AllRecipes));
}

TEST_F(GodFeaturesNetTest, TheServerTerminalActsForTheFirstJoinedPlayer) {
  TArray<FString> Printed;
  const auto Print = [&Printed](const FString& Text) { Printed.push_back(Text); };
  ExecuteTerminalLine(Net->GetServerWorld(), "God", Print);
  Net->Tick(5);
  // The test does not assume which of the two clients the server counts as the first to join. It
  // takes whichever player was changed, and the last check makes sure it was not both.
  UQD_PlayerCheatComponent* Changed = ServerCheats(0)->AreAllGodFeaturesEnabled() ? ServerCheats(0) : ServerCheats(1);
  EXPECT_TRUE(Changed->AreAllGodFeaturesEnabled());
  EXPECT_EQ(Log.Count("All God features ON for your player."), 1) << "on that player's machine only";
  EXPECT_FALSE(ServerCheats(0)->AreAllGodFeaturesEnabled() && ServerCheats(1)->AreAllGodFeaturesEnabled());

  // The higher index is removed first, so that index 0 still names the remaining client.
  Net->RemoveClient(1);
  Net->RemoveClient(0);
  Net->Tick(5);
  Printed.clear();
  ExecuteTerminalLine(Net->GetServerWorld(), "God", Print);
  // With nobody left the command cannot act, and the terminal must answer with exactly one line
  // saying so.
  ASSERT_EQ(Num(Printed), 1);
  EXPECT_EQ(Printed[0], "God acts for a player; no player has joined this server.\n");
}

class GodFeaturesRefusedNetTest : public GodFeaturesNetTest {
 protected:
  void SetUp() override {
    // Has to come before the base set-up, because players join during it and are given their cheat
    // manager, or refused one, at that moment.
    AGodTestGameMode::bAllowRemoteCheats = false;
    GodFeaturesNetTest::SetUp();
  }
};

TEST_F(GodFeaturesRefusedNetTest, AClientsRequestsAreRefusedAndLoggedOnce) {
  EXPECT_EQ(Net->GetServerPlayerController(0)->CheatManager.Get(), nullptr);
  // Two requests through the component, sent from the client as its own code would send them. The
  // server must turn down both but log only the first.
  ClientCheats(0)->ToggleAllGodFeatures();
  ClientCheats(0)->SetGodFeatureEnabled(EQD_GodFeature::Invulnerability, true);
  EXPECT_EQ(Net->GetClientPlayerController(0)->CheatManager.Get(), nullptr) << "the client's console offers no cheats";
  // What a hostile client could still send: the console line straight to the server.
  UQD_ConsoleTransport* Transport = Net->GetClientPlayerController(0)->FindComponentByClass<UQD_ConsoleTransport>();
  // Calls the server function directly, passing by the client's own console, which has no cheats
  // to offer. The ids differ, so the second is a request in its own right and not a repeat of the
  // first.
  Transport->ServerRun("Id", "God");
  Transport->ServerRun("Id2", "God");
  Net->Tick(5);
  EXPECT_TRUE(ServerCheats(0)->GetEnabledGodFeatures().empty());
  EXPECT_TRUE(ClientCheats(0)->GetEnabledGodFeatures().empty());
  int32 Refusals = 0;
  for (const FLogLine& Line : Log.GetLines()) {
    // Matches the wording of the component's refusal, which is counted apart from the console's
    // below. Two refused requests must leave one line.
    if (FString(Line.Message).Contains("refused: cheats are not allowed for this player.")) ++Refusals;
  }
  EXPECT_EQ(Refusals, 1);
  int32 ConsoleRefusals = 0;
  for (const FLogLine& Line : Log.GetLines()) {
    // Counts the server's own line about a console request by how it begins, since the rest of the
    // line names the sender.
    if (FString(Line.Message).StartsWith("Console request from ")) ++ConsoleRefusals;
  }
  EXPECT_EQ(ConsoleRefusals, 1) << "the server logs the first refused console request only";
  EXPECT_EQ(Log.Count("All God features ON for your player."), 0);
  EXPECT_TRUE(Log.ContainsSubstring("Server execution is unavailable")) << "the console's request is refused too";
}

}  // namespace
