// A leaving player's data on a dedicated server: it reaches the active save before the pawn
// goes, and with the identity library ready the save is written at once.
#include <gtest/gtest.h>

#include "KestruneTestHelpers.h"

#include "Core/FileManager.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "Framework/Character.h"
#include "Framework/GameModeBase.h"
#include "Object/Reflection.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "KestruneGame/Save/QD_AutoSaveComponent.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "QD_PlayerSaveComponent.h"
#include "QD_SaveTypes.h"
#include "QD_SaveSubsystem.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

class ALeavingPlayerTestGameMode : public AGameModeBase {
  QD_CLASS(ALeavingPlayerTestGameMode, AGameModeBase)
  ALeavingPlayerTestGameMode() {
    PlayerControllerClass = AKestrunePlayerController::StaticClass();
    PlayerStateClass = AKestrunePlayerState::StaticClass();
  }
};
QD_IMPLEMENT_CLASS(ALeavingPlayerTestGameMode, KestruneGameTests) {}

// The game's game mode carries the autosave, which retries a leave save the world refuses.
class ALeavingPlayerAutoSaveGameMode : public ALeavingPlayerTestGameMode {
  QD_CLASS(ALeavingPlayerAutoSaveGameMode, ALeavingPlayerTestGameMode)
  ALeavingPlayerAutoSaveGameMode() { AutoSave = CreateDefaultSubobject<UQD_AutoSaveComponent>("AutoSave"); }
  TObjectPtr<UQD_AutoSaveComponent> AutoSave;
};
QD_IMPLEMENT_CLASS(ALeavingPlayerAutoSaveGameMode, KestruneGameTests) { QD_PROPERTY(R, AutoSave); }

namespace {

class LeavingPlayerSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FNetTestOptions Options;
    Options.NumClients = 0;
    Options.GameModeClass = GameModeClass;
    ASSERT_TRUE(Saved.Start({AKestrunePlayerState::StaticClass(), ACharacter::StaticClass()}, Options));
    Net = Saved.Net.get();
    WorldSave = Saved.WorldSave;
  }
  void TearDown() override { Saved.Stop(); }
  // A player joins with the id and stands in the world with its data ready.
  ACharacter* Join(const char* Id, int32& OutClient) {
    OutClient = Net->AddClient(FString("?Id=") + Id);
    EXPECT_NE(OutClient, INDEX_NONE);
    APlayerController* Controller = Net->GetServerPlayerController(OutClient);
    auto* Character = Net->GetServerWorld()->SpawnActor<ACharacter>(FVector(10, 20, 30), FRotator::ZeroRotator);
    Controller->Possess(Character);
    Controller->GetPlayerState<AKestrunePlayerState>()->GetPlayerSaveComponent()->LoadPlayerData(WorldSave, Character);
    // With the library ready, the player's identity is embodied by the pawn (the player identity
    // component attaches only Druvels).
    if (auto* Identities = UQD_GurrowIdentitySubsystem::Get(Net->GetServerWorld()); Identities->IsReady()) {
      auto* Identity = Identities->GetOrCreatePlayer(Controller->GetPlayerState(), UQD_GurrowIdentityRuntimeData::StaticClass());
      EXPECT_NE(Identity, nullptr);
      if (Identity) Identity->SetCurrentAvatar(Character);
    }
    return Character;
  }
  FString PlayerFile(const char* Id) const { return QD_SaveLoad::GetSaveGamesDirectory() + "/W1/ServerPlayerData/" + Id + ".json"; }

  UClass* GameModeClass = ALeavingPlayerTestGameMode::StaticClass();
  KestruneTest::FSavedServer Saved;
  FNetTestFixture* Net = nullptr;
  UQD_GameSaveLoadObject* WorldSave = nullptr;
};

TEST_F(LeavingPlayerSaveTest, TheLeavingPlayersDataReachesTheSaveBeforeThePawnGoes) {
  // The world has been saved before, so its folder exists.
  WorldSave->Save();
  ASSERT_TRUE(Net->TickUntilBackgroundDone([&] { return WorldSave->GetLastSaveFuture().IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; }));
  ASSERT_TRUE(WorldSave->DidSaveSucceed());
  int32 Client = INDEX_NONE;
  TWeakObjectPtr<ACharacter> Early = Join("P1", Client);
  Net->RemoveClient(Client);
  Net->Tick(5);
  EXPECT_FALSE(Early.IsValid()) << "the pawn goes with its player";

  ASSERT_TRUE(UQD_GurrowIdentitySubsystem::Get(Net->GetServerWorld())->FinalizeIdentityLibrary());
  TWeakObjectPtr<ACharacter> Later = Join("P2", Client);
  Net->RemoveClient(Client);
  ASSERT_TRUE(Net->TickUntilBackgroundDone([&] { return IFileManager::Get().FileExists(PlayerFile("P2")); }));
  EXPECT_FALSE(Later.IsValid());

  // Where the pawn stood was kept for the player's return.
  const int32 Back = Net->AddClient("?Id=P2");
  ASSERT_NE(Back, INDEX_NONE);
  FTransform Placement;
  ASSERT_TRUE(UQD_GurrowIdentitySubsystem::Get(Net->GetServerWorld())
                  ->GetSavedPlacement(Net->GetServerPlayerController(Back)->GetPlayerState(), Placement));
  EXPECT_EQ(Placement.GetLocation(), FVector(10, 20, 30));
}

TEST_F(LeavingPlayerSaveTest, WithoutAnActiveSaveThePawnStillGoes) {
  ASSERT_TRUE(UQD_GurrowIdentitySubsystem::Get(Net->GetServerWorld())->FinalizeIdentityLibrary());
  UQD_SaveSubsystem::Get()->SetOutermostSaveObject(nullptr);
  int32 Client = INDEX_NONE;
  TWeakObjectPtr<ACharacter> Character = Join("P3", Client);
  Net->RemoveClient(Client);
  Net->Tick(30);
  EXPECT_FALSE(Character.IsValid());
  EXPECT_FALSE(IFileManager::Get().FileExists(PlayerFile("P3")));
}

class LeavingPlayerAutoSaveTest : public LeavingPlayerSaveTest {
 protected:
  LeavingPlayerAutoSaveTest() { GameModeClass = ALeavingPlayerAutoSaveGameMode::StaticClass(); }
};

// A player leaves while another is still logging in (no character yet, so the world may not be
// saved): the leaving player's document is written at once, and the world's leave save once
// the other player's data is ready.
TEST_F(LeavingPlayerAutoSaveTest, ALeaveSaveHeldUpByAnotherLoginIsWrittenOnceItMay) {
  ASSERT_TRUE(UQD_GurrowIdentitySubsystem::Get(Net->GetServerWorld())->FinalizeIdentityLibrary());
  WorldSave->Save();
  ASSERT_TRUE(Net->TickUntilBackgroundDone([&] { return WorldSave->GetLastSaveFuture().IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; }));
  int32 Leaving = INDEX_NONE;
  Join("P1", Leaving);
  const int32 Arriving = Net->AddClient("?Id=P2");
  ASSERT_NE(Arriving, INDEX_NONE);
  FLogCapture Log;
  Net->RemoveClient(Leaving);
  Net->Tick(3);
  auto* AutoSave = Net->GetServerWorld()->GetAuthGameMode()->FindComponentByClass<UQD_AutoSaveComponent>();
  ASSERT_NE(AutoSave, nullptr);
  EXPECT_TRUE(AutoSave->IsLeaveSavePending()) << "the world may not be saved while P2 has no character";
  ASSERT_TRUE(Net->TickUntilBackgroundDone([&] { return IFileManager::Get().FileExists(PlayerFile("P1")); }))
      << "the leaving player's own document does not wait";

  // P2's character arrives: the held leave save is written, with one line.
  APlayerController* Controller = Net->GetServerPlayerController(Arriving);
  auto* Character = Net->GetServerWorld()->SpawnActor<ACharacter>(FVector(0, 0, 30), FRotator::ZeroRotator);
  Controller->Possess(Character);
  Controller->GetPlayerState<AKestrunePlayerState>()->GetPlayerSaveComponent()->LoadPlayerData(WorldSave, Character);
  ASSERT_TRUE(Net->TickUntilBackgroundDone([&] {
    return !AutoSave->IsLeaveSavePending() && WorldSave->GetLastSaveFuture().IsReady() &&
           UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0;
  }));
  EXPECT_TRUE(WorldSave->DidSaveSucceed()) << WorldSave->GetOperationError();
  EXPECT_TRUE(Log.ContainsSubstring("Leave save ("));
}

}  // namespace
