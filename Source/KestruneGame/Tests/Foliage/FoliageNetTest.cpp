// Foliage removal between a server and its clients.

#include <gtest/gtest.h>

#include "FoliageTestTypes.h"
#include "KestruneGame/Foliage/QD_FoliageReplacementWorldSubsystem.h"
#include "Testing/NetTestFixture.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace {

// Gives the first actor the iterator yields, or null if the world has none. That is enough here
// because the level places a single one in each world.
AFoliageTestActor* FindPlants(UWorld* World) {
  for (TActorIterator<AFoliageTestActor> It(World); It; ++It) return *It;
  return nullptr;
}

TEST(FoliageNetTest, ARemovedPlantVanishesOnTheClientAndComesBackWhenRestored) {
  FoliageTest::FScopedFoliageTag Tag;
  FNetTestFixture Net({.NumClients = 1, .SpawnLevelActors = [](UWorld& World) {
                         FoliageTest::Spawn(&World, FVector(30000, 0, 0), 5, "Plants");
                       }});
  ASSERT_TRUE(Net.Start());
  AFoliageTestActor* ServerPlants = FindPlants(Net.GetServerWorld());
  AFoliageTestActor* ClientPlants = FindPlants(Net.GetClientWorld(0));
  ASSERT_NE(ServerPlants, nullptr);
  ASSERT_NE(ClientPlants, nullptr);
  ASSERT_EQ(ClientPlants->Foliage->GetInstanceCount(), 5);

  auto* Server = UQD_FoliageReplacementWorldSubsystem::Get(Net.GetServerWorld());
  // Index 2 is the plant at 30000 + 2 * 100 = 30200, the location the later checks use.
  Server->RegisterRemovedInstance(ServerPlants->Foliage.Get(), 2, 0.f);
  ASSERT_TRUE(Net.TickUntil([&] { return ClientPlants->Foliage->GetInstanceCount() == 4; }, 60));
  // The count of 4 would also be reached if the wrong plant had gone, so the location at each
  // remaining index is compared.
  for (int32 Index = 0; Index < 4; ++Index) {
    EXPECT_NE(FoliageTest::InstanceLocation(ClientPlants->Foliage.Get(), Index), FVector(30200, 0, 0)) << Index;
  }
  auto* Client = UQD_FoliageReplacementWorldSubsystem::Get(Net.GetClientWorld(0));
  EXPECT_TRUE(Client->IsInstanceReplaced(FVector(30200, 0, 0), FoliageTest::Mesh()));

  // A component that streams in on the client later does not show the removed plant.
  auto* Late = FoliageTest::Spawn(Net.GetClientWorld(0), FVector(30000, 0, 0), 3);
  EXPECT_EQ(Late->Foliage->GetInstanceCount(), 2);  // 30000 and 30100, not 30200
  // Late's plants stand where the level actor's do, so it goes before the restore and leaves one
  // component there to take the plant back.
  Late->Destroy();

  // A restore needs the location alone, not a component or index. The server shows it at once; the
  // client needs ticks.
  Server->RegisterRestoredInstance(FVector(30200, 0, 0));
  EXPECT_EQ(ServerPlants->Foliage->GetInstanceCount(), 5);
  ASSERT_TRUE(Net.TickUntil([&] { return ClientPlants->Foliage->GetInstanceCount() == 5; }, 60));
  EXPECT_FALSE(Client->IsInstanceReplaced(FVector(30200, 0, 0), FoliageTest::Mesh()));
}

}  // namespace
