// The location cheats, typed into a player's console, and generation sources ending play.

#include <gtest/gtest.h>

#include "Framework/CheatManager.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "LocationsTestFixture.h"
#include "Object/Reflection.h"
#include "QD_LocationsCheatManagerExtension.h"

// A pawn with a scene component as its root, which gives it a transform that a teleport can
// change.
class ACheatTestPawn : public APawn {
  QD_CLASS(ACheatTestPawn, APawn)
 public:
  ACheatTestPawn() {
    Root = CreateDefaultSubobject<USceneComponent>(FName("Root"));
    SetRootComponent(Root.Get());
  }
  TObjectPtr<USceneComponent> Root;
};
// Without a root component every teleport fails.
class ARootlessPawn : public APawn {
  QD_CLASS(ARootlessPawn, APawn)
};
QD_IMPLEMENT_CLASS(ACheatTestPawn, QDLocationsTests) {}
QD_IMPLEMENT_CLASS(ARootlessPawn, QDLocationsTests) {}

namespace {

class LocationCheats : public FLocationsTest {
 protected:
  void SetUp() override {
    FLocationsTest::SetUp();
    // Asking for the default object creates it if needed, so it exists before the cheat manager is
    // made below.
    UQD_LocationsCheatManagerExtension::StaticClass()->GetDefaultObject();
    Player = World->SpawnActor<APlayerController>();
    Player->CheatManager = UCheatManager::CreateCheatManager(Player);
  }
  template <class T>
  T* Possess(const FVector& At) {
    // Spawns a pawn of the given class at the position and makes it the player's pawn. A second
    // call moves the player to the new pawn; the earlier one stays in the world.
    const FTransform Transform(At);
    T* Pawn = Cast<T>(World->SpawnActor(T::StaticClass(), &Transform));
    Player->Possess(Pawn);
    return Pawn;
  }
  APlayerController* Player = nullptr;
};

TEST_F(LocationCheats, TeleportToLocationFindsTheNameInAnyCaseAndGoesAboveIt) {
  UQD_LocationPrimaryDataAsset* Asset = MakeAsset("LA_Tower");
  Asset->Name = "Watchtower";
  Create(Asset, FVector(4000, -2000, 150), FRotator(0, 30, 0));
  ACheatTestPawn* Pawn = Possess<ACheatTestPawn>(FVector::ZeroVector);
  Player->ConsoleCommand("TeleportToLocation wATCHTOWER");
  // The target is 10000 units above the location, 150 + 10000 = 10150, and the pawn takes over the
  // location's yaw.
  EXPECT_TRUE(Pawn->GetActorLocation().Equals(FVector(4000, -2000, 10150)));
  EXPECT_NEAR(Pawn->GetActorRotation().Yaw, 30.0, 1e-4);

  Player->ConsoleCommand("TeleportToLocation Nowhere");
  EXPECT_TRUE(Log.Contains("No locations found with name: Nowhere"));

  // Every attempt fails: the pawn stays and nothing is said.
  ARootlessPawn* Stuck = Possess<ARootlessPawn>(FVector::ZeroVector);
  // Drops the message of the failed search above, so that the count below covers this command
  // alone.
  Log.Clear();
  Player->ConsoleCommand("TeleportToLocation Watchtower");
  EXPECT_TRUE(Stuck->GetActorLocation().IsZero());
  EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Warning), 0);
}

TEST_F(LocationCheats, ClosestLocationCommandsNeedAPawnAndALocation) {
  // Both messages come from this one command: a missing pawn does not keep it from looking for a
  // location.
  Player->ConsoleCommand("TeleportToClosestLocation");
  EXPECT_TRUE(Log.Contains("No pawn found for player controller"));
  EXPECT_TRUE(Log.Contains("No locations found in the world"));

  ACheatTestPawn* Pawn = Possess<ACheatTestPawn>(FVector(900, 0, 0));
  Player->ConsoleCommand("LoadClosestLocation");  // nothing registered: nothing happens
  UQD_LocationPrimaryDataAsset* Asset = MakeAsset("LA_Tower");
  UQD_Location* Far = Create(Asset, FVector(-5000, 0, 0));
  // From the pawn at X 900 this one is about 112 units away and Far is 5900.
  UQD_Location* Near = Create(Asset, FVector(1000, 50, 0));
  Player->ConsoleCommand("TeleportToClosestLocation");
  // This command goes 1000 units above the location, not 10000 as the command by name does.
  EXPECT_TRUE(Pawn->GetActorLocation().Equals(FVector(1000, 50, 1000)));
  EXPECT_TRUE(Pawn->GetActorRotation().IsNearlyZero());

  Player->ConsoleCommand("LoadClosestLocation");
  Player->ConsoleCommand("LoadAllLocations");
  // The frames bring the levels in and also let the streaming update run, which must leave both
  // loaded although no source is in range.
  TickFrames(2);
  EXPECT_TRUE(Near->IsLoaded() && Far->IsLoaded()) << "no source: yet cheat loads are not streaming-active";
  // The pawn still hovers over Near after the teleport, so Near is the closest one and Far is left
  // for the command that unloads all.
  Player->ConsoleCommand("UnloadClosestLocation");
  TickFrames(1);
  EXPECT_FALSE(Near->IsLoaded());
  Player->ConsoleCommand("UnloadAllLocations");
  TickFrames(1);
  EXPECT_FALSE(Far->IsLoaded());
}

using LocationSources = FLocationsTest;

TEST_F(LocationSources, ASourceThatEndsPlayLeavesAndItsLocationsUnloadOnTheNextFrame) {
  UQD_LocationPrimaryDataAsset* Asset = MakeAsset("LA_Tower");
  UQD_Location* Shared = Create(Asset, FVector(0, 0, 0));
  UQD_Location* OnlyFirst = Create(Asset, FVector(-900, 0, 0));
  // First is 500 units from Shared and 400 from OnlyFirst; Second is 500 from Shared but 1400 from
  // OnlyFirst. Both locations load, and only Shared has a second source to keep it.
  ALocationSourceActor* First = SpawnSource(FVector(-500, 0, 0));
  ALocationSourceActor* Second = SpawnSource(FVector(500, 0, 0));
  EXPECT_EQ(Num(Subsystem->GenSources), 2);
  TickFrames(1);
  ASSERT_TRUE(Shared->IsLoaded() && OnlyFirst->IsLoaded());
  First->Destroy();
  // The source leaves the list during Destroy, before any frame runs. The unload itself waits for
  // the next streaming update.
  EXPECT_EQ(Subsystem->GenSources, TArray<TObjectPtr<UQD_LocationGenSource>>{Second->Source});
  TickFrames(1);
  EXPECT_TRUE(Shared->IsLoaded());
  EXPECT_FALSE(OnlyFirst->IsLoaded());
}

}  // namespace
