// Where joining players start: the game mode hands out the world's player starts so that
// players starting together stand apart while starts remain.

#include <gtest/gtest.h>

#include "Framework/GameModeBase.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerStart.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"
#include "World/WorldSettings.h"

namespace {

class PlayerStartChoiceTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 3;
    return Options;
  }
  void SetUp() override {
    FNetTest::SetUp();
    GameMode = Net->GetServerWorld()->GetAuthGameMode<AGameModeBase>();
    ASSERT_NE(GameMode, nullptr);
  }
  APlayerStart* AddStart(const FVector& Location, float Yaw = 0.f, FName Tag = NAME_None) {
    auto* Start = Net->GetServerWorld()->SpawnActor<APlayerStart>(Location, FRotator(0, Yaw, 0));
    Start->PlayerStartTag = Tag;
    return Start;
  }
  // What a host does for a player without a pawn.
  AActor* StartPlayer(int32 Index) {
    APlayerController* Controller = Net->GetServerPlayerController(Index);
    AActor* Start = GameMode->FindPlayerStart(Controller);
    APawn* Pawn = GameMode->SpawnDefaultPawnFor(Controller, Start);
    if (Pawn) Controller->Possess(Pawn);
    return Start;
  }

  AGameModeBase* GameMode = nullptr;
};

TEST_F(PlayerStartChoiceTest, PlayersStartingTogetherStandApartWhileStartsRemain) {
  APlayerStart* West = AddStart(FVector(0, 0, 100), 90.f);
  APlayerStart* East = AddStart(FVector(400, 0, 100), 0.f, "East");
  EXPECT_EQ(StartPlayer(0), West);
  EXPECT_EQ(StartPlayer(1), East);
  EXPECT_EQ(StartPlayer(2), West) << "with every start taken, the one fewest stand on";

  // The default pawn keeps the start's place and facing, for the character that takes over.
  APawn* Pawn = Net->GetServerPlayerController(0)->GetPawn();
  ASSERT_NE(Pawn, nullptr);
  EXPECT_EQ(Pawn->GetActorLocation(), West->GetActorLocation());
  EXPECT_NEAR(Pawn->GetActorRotation().Yaw, 90.0, 1e-3);

  // A tag picks its start whoever stands there.
  EXPECT_EQ(GameMode->FindPlayerStart(Net->GetServerPlayerController(0), "East"), East);
}

TEST_F(PlayerStartChoiceTest, AStartSpotHoldsUntilAnotherPlayerStandsOnIt) {
  APlayerController* Waiting = Net->GetServerPlayerController(0);
  // Without a start, players start at the world's origin.
  EXPECT_EQ(GameMode->FindPlayerStart(Waiting), Net->GetServerWorld()->GetWorldSettings());

  APlayerStart* West = AddStart(FVector(0, 0, 100));
  APlayerStart* East = AddStart(FVector(400, 0, 100));
  Waiting->StartSpot = East;
  EXPECT_EQ(GameMode->FindPlayerStart(Waiting), East);
  Waiting->StartSpot = Net->GetServerWorld()->GetWorldSettings();
  EXPECT_EQ(GameMode->FindPlayerStart(Waiting), West) << "the world settings are no start spot";

  Waiting->StartSpot = East;
  // Another player's pawn that fell from the start below it still stands in the way.
  APawn* Fallen = GameMode->SpawnDefaultPawnFor(Net->GetServerPlayerController(1), East);
  ASSERT_NE(Fallen, nullptr);
  Fallen->SetActorLocation(FVector(420, 10, -3000));
  Net->GetServerPlayerController(1)->Possess(Fallen);
  EXPECT_EQ(GameMode->FindPlayerStart(Waiting), West);
}

}  // namespace
