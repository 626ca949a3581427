// The game state's record of partition save versions travels to every client.
#include <gtest/gtest.h>

#include "Framework/GameModeBase.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "Object/Reflection.h"
#include "KestruneGame/PCG/QD_PCGSaveComponent.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

// Gives the test worlds AKestruneGameState as their game state, which is where the test gets the
// save component from.
class APCGSaveTestGameMode : public AGameModeBase {
  QD_CLASS(APCGSaveTestGameMode, AGameModeBase)
  APCGSaveTestGameMode() { GameStateClass = AKestruneGameState::StaticClass(); }
};
QD_IMPLEMENT_CLASS(APCGSaveTestGameMode, KestruneGameTests) {}

TEST(PCGSaveComponentTest, PartitionSaveVersionsReplicateToEveryClient) {
  FNetTestFixture Net({.NumClients = 2, .GameModeClass = APCGSaveTestGameMode::StaticClass()});
  ASSERT_TRUE(Net.Start());
  auto* State = Net.GetServerWorld()->GetGameState<AKestruneGameState>();
  ASSERT_NE(State, nullptr);
  UQD_PCGSaveComponent* Server = State->GetPCGSaveComponent();
  FQD_PartitionSaveData Cell;
  Cell.GridCoord = FIntVector(3, -2, 0);
  Cell.SaveVersionInfo.Version = 7;
  Cell.SaveVersionInfo.Flags = EQD_SaveVersionFlags::BreakingChange;
  // Added to the server's component only, after the net has started, so a client can get the entry
  // only through replication.
  Server->PartitionSaveVersions.push_back(Cell);
  for (int32 Client = 0; Client < 2; ++Client) {
    // The replica may not exist yet in the first ticks, hence the null check before its size is
    // read. Each client is waited for in turn, and a timeout names the client's index.
    ASSERT_TRUE(Net.TickUntil([&] {
      const UQD_PCGSaveComponent* Replica = Net.FindReplica(Client, Server);
      return Replica && Replica->PartitionSaveVersions.size() == 1;
    })) << Client;
    // Indexing is valid here because the wait above ended with exactly one entry.
    const FQD_PartitionSaveData& Got = Net.FindReplica(Client, Server)->PartitionSaveVersions[0];
    EXPECT_EQ(Got.GridCoord, FIntVector(3, -2, 0));
    EXPECT_EQ(Got.SaveVersionInfo, Cell.SaveVersionInfo);
  }
}
