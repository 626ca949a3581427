// A camp authored over terrain the seed shapes finds that terrain on the server and on a client
// alike: the campsite anchor stands on it and a spatial point's box rests its floor on it, with
// the point the spatial queries find following the box.
#include <gtest/gtest.h>

#include "CharacterTestTypes.h"
#include "Physics/ShapeComponent.h"
#include "QD_CampsiteAnchorActor.h"
#include "QD_SpatialPointActor.h"
#include "QD_SpatialPointsWorldSubsystem.h"
#include "Testing/NetTestFixture.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace {
template <typename T>
T* FindFirst(UWorld* World) {
  for (T* Actor : TActorRange<T>(World)) return Actor;
  return nullptr;
}

TEST(CampGroundNet, TheAnchorAndTheSpatialPointsSettleOnEachMachinesTerrain) {
  // The terrain lies 25 m under the authored camp in one world and 12 m over it in the other.
  for (const double GroundZ : {-2500.0, 1200.0}) {
    SCOPED_TRACE(GroundZ);
    FNetTestOptions Options;
    Options.NumClients = 1;
    Options.SpawnLevelActors = [GroundZ](UWorld& World) {
      World.SpawnActor<ATestFloor>(FVector(0.0, 0.0, GroundZ), FRotator::ZeroRotator);
      FActorSpawnParameters Params;
      Params.bPlacedInLevel = true;
      Params.Name = FName("CampsiteAnchor_SmallCamp");
      World.SpawnActor<AQD_CampsiteAnchorActor>(FVector(2000.0, -1500.0, 0.0), FRotator::ZeroRotator, Params);
      Params.Name = FName("SpatialPoint_CampFire");
      Params.bDeferConstruction = true;
      auto* Point = World.SpawnActor<AQD_SpatialPointActor>(FVector(2150.0, -1350.0, 50.0), FRotator::ZeroRotator, Params);
      Point->BoxComponent->SetBoxExtent(FVector(150.0, 150.0, 50.0));
      Point->FinishSpawning(FTransform(FQuat::Identity, FVector(2150.0, -1350.0, 50.0), FVector::OneVector));
    };
    FNetTestFixture Net(Options);
    ASSERT_TRUE(Net.Start());
    for (UWorld* World : {Net.GetServerWorld(), Net.GetClientWorld(0)}) {
      SCOPED_TRACE(World == Net.GetServerWorld() ? "server" : "client");
      const AQD_CampsiteAnchorActor* Anchor = FindFirst<AQD_CampsiteAnchorActor>(World);
      const AQD_SpatialPointActor* Point = FindFirst<AQD_SpatialPointActor>(World);
      ASSERT_NE(Anchor, nullptr);
      ASSERT_NE(Point, nullptr);
      EXPECT_NEAR(Anchor->GetActorLocation().Z, GroundZ, 1.0);
      EXPECT_NEAR(QD::Physics::CalcBounds(Point->BoxComponent.Get()).Min.Z, GroundZ, 1.0);
      // The point is found on the ground where the box now is, and no longer where it was authored.
      const UQD_SpatialPointsWorldSubsystem* Points = UQD_SpatialPointsWorldSubsystem::Get(World);
      ASSERT_NE(Points, nullptr);
      TArray<FQD_SpatialPoint> Found;
      Points->QuerySpatialPointsInRadius(FVector(2150.0, -1350.0, GroundZ + 50.0), 10.0f, Found);
      EXPECT_EQ(Found.size(), 1u);
      Points->QuerySpatialPointsInRadius(FVector(2150.0, -1350.0, 50.0), 10.0f, Found);
      EXPECT_TRUE(Found.empty());
    }
  }
}
}  // namespace
