// A resource node authored over terrain the seed shapes settles, on the server and on a client
// alike, onto the terrain under or over its place, not onto a marker's box floating there.
#include <gtest/gtest.h>

#include "KestruneGame/ResourceSpawners/QD_ResourceNode.h"
#include "KestruneGame/Tests/CharacterTestTypes.h"
#include "Physics/ShapeComponent.h"
#include "Testing/NetTestFixture.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace {
AQD_ResourceNode* FindNode(UWorld* World) {
  for (AQD_ResourceNode* Node : TActorRange<AQD_ResourceNode>(World)) return Node;
  return nullptr;
}

TEST(ResourceNodeGroundNet, EachMachinesNodeSettlesOnTheTerrainNotOnAMarkersBox) {
  // The terrain lies 25 m under the authored place in one world and 12 m over it in the other;
  // a marker's box (a shape nothing stands on) floats over the node in both.
  for (const double GroundZ : {-2500.0, 1200.0}) {
    SCOPED_TRACE(GroundZ);
    FNetTestOptions Options;
    Options.NumClients = 1;
    Options.SpawnLevelActors = [GroundZ](UWorld& World) {
      World.SpawnActor<ATestFloor>(FVector(0.0, 0.0, GroundZ), FRotator::ZeroRotator);
      auto* Marker = World.SpawnActor<ATestBlock>(FVector(1600.0, -1800.0, 50.0), FRotator::ZeroRotator);
      Marker->Box->SetCollisionObjectType(ECC_WorldDynamic);
      Marker->Box->SetBoxExtent(FVector(300.0, 300.0, 50.0));
      FActorSpawnParameters Params;
      Params.Name = FName("ResourceNode_Wood2");
      Params.bPlacedInLevel = true;
      World.SpawnActor<AQD_ResourceNode>(FVector(1600.0, -1800.0, 0.0), FRotator::ZeroRotator, Params);
    };
    FNetTestFixture Net(Options);
    ASSERT_TRUE(Net.Start());
    for (UWorld* World : {Net.GetServerWorld(), Net.GetClientWorld(0)}) {
      const AQD_ResourceNode* Node = FindNode(World);
      ASSERT_NE(Node, nullptr);
      EXPECT_NEAR(Node->GetActorLocation().Z, GroundZ, 1.0) << (World == Net.GetServerWorld() ? "server" : "client");
    }
  }
}
}  // namespace
