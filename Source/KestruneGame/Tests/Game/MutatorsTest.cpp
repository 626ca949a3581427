// Mutators: the host's set reaches every client through the sync actor.
#include <gtest/gtest.h>

#include "KestruneGame/Game/QD_MutatorSubsystem.h"
#include "KestruneGame/Game/QD_MutatorSyncActor.h"
#include "Net/NetDriver.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/ActorIterator.h"
#include "World/GameInstance.h"
#include "World/World.h"

namespace {

// Returns null for a null world, so a test can assert on the result alone. The subsystem belongs
// to the game instance, not to the world, which is why it can outlast a change of world.
UQD_MutatorSubsystem* Mutators(const UWorld* World) {
  return World ? UGameInstance::GetSubsystem<UQD_MutatorSubsystem>(World->GetGameInstance()) : nullptr;
}

class MutatorReplication : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    // Mutators() reads the subsystem from a world's game instance, so the server and the client
    // world both need one.
    Options.bCreateGameInstances = true;
    return Options;
  }
};

TEST_F(MutatorReplication, TheClientReportsTheHostsMutators) {
  UQD_MutatorSubsystem* Host = Mutators(Net->GetServerWorld());
  UQD_MutatorSubsystem* Client = Mutators(Net->GetClientWorld(0));
  ASSERT_NE(Host, nullptr);
  ASSERT_NE(Client, nullptr);
  ASSERT_NE(Host->GetSyncActor(), nullptr);
  EXPECT_EQ(Host->GetSyncActor()->GetName(), "MutatorSyncActor");
  EXPECT_TRUE(Host->GetSyncActor()->HasAnyFlags(RF_Transient));
  // A dormant actor is not considered for replication until it is woken or flushed. The wait
  // further down therefore also proves that SetMutators gets the change out despite the dormancy.
  EXPECT_EQ(Host->GetSyncActor()->GetNetDormancy(), DORM_DormantAll);
  int32 ClientActors = 0;
  // The one actor expected is the replicated copy of the host's; a client that spawned its own
  // would bring the count to 2.
  for (TActorIterator<AQD_MutatorSyncActor> It(Net->GetClientWorld(0)); It; ++It) ++ClientActors;
  EXPECT_EQ(ClientActors, 1) << "clients spawn none of their own";

  FQD_Mutators Chosen;
  Chosen.Seed = 4242;
  Chosen.SpawnCharactersModifier = 3;
  Chosen.SkipTutorial = true;
  Host->SetMutators(Chosen);
  EXPECT_EQ(Host->GetMutators(), Chosen);
  EXPECT_TRUE(Net->TickUntil([&] { return Client->GetMutators() == Chosen; }, 10));
  EXPECT_EQ(Client->GetMutators(), Host->GetMutators());
}

class MutatorWorlds : public FEngineTestFixture {};

TEST_F(MutatorWorlds, LoadingAnotherWorldReplacesTheSyncActor) {
  UQD_MutatorSubsystem* Subsystem = Mutators(World);
  ASSERT_NE(Subsystem, nullptr);
  AQD_MutatorSyncActor* First = Subsystem->GetSyncActor();
  ASSERT_NE(First, nullptr);
  FQD_Mutators Chosen;
  Chosen.UsePOICameras = true;
  Subsystem->SetMutators(Chosen);
  // SetMutators writes through to the current actor at once, with no tick in between.
  EXPECT_EQ(First->Mutators, Chosen);

  UWorld* Previous = World;
  UWorld* Next = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, GameInstance, FName("NextWorld"));
  ASSERT_NE(Next, nullptr);
  // Creating the next world is enough to replace the actor: the previous world still exists at
  // this point and is destroyed on the next line.
  EXPECT_FALSE(IsValid(First)) << "destroyed before the next one was spawned";
  Previous->DestroyWorld(false);
  // The fixture's pointer must name the living world, since the one it was set up with is gone.
  World = Next;
  AQD_MutatorSyncActor* Second = Subsystem->GetSyncActor();
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(Second->GetWorld(), Next);
  EXPECT_EQ(Second->Mutators, Chosen) << "the new actor starts with the subsystem's set";
  EXPECT_EQ(Subsystem->GetMutators(), Chosen);
}

TEST_F(MutatorWorlds, AWorldOfAnotherGameInstanceIsNotTouched) {
  UQD_MutatorSubsystem* Subsystem = Mutators(World);
  ASSERT_NE(Subsystem, nullptr);
  AQD_MutatorSyncActor* Own = Subsystem->GetSyncActor();
  // The null game instance is what makes this world foreign to the subsystem, so its creation must
  // neither replace the existing actor nor spawn one there.
  UWorld* Preview = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, nullptr, FName("OtherWorld"));
  ASSERT_NE(Preview, nullptr);
  EXPECT_EQ(Subsystem->GetSyncActor(), Own);
  int32 Count = 0;
  for (TActorIterator<AQD_MutatorSyncActor> It(Preview); It; ++It) ++Count;
  EXPECT_EQ(Count, 0);
  // The fixture knows nothing of this world, so the test destroys it itself.
  Preview->DestroyWorld();
}

}  // namespace
