/*
 * Runs a restore barrier in a real engine and world, checking when it reports the world, a level
 * or a location ready and what it does to the motion of held actors. The fixture builds the
 * engine, world and barrier and hooks two delegates, which count ready announcements and collect
 * settled levels. A startup goes from BeginStartup through two milestones, in either order, to
 * TryFinishStartup. Streamed locations run beside it: registering one makes its level wait, and
 * marking it restored settles it. Held actors stay frozen until their own level may simulate, then
 * get their earlier motion back.
 */
#include <gtest/gtest.h>

#include "Framework/CharacterMovementComponent.h"
#include "Object/Reflection.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/Level.h"
#include "World/LevelStreaming.h"
#include "World/PrimitiveComponent.h"
#include "World/World.h"

// A restored actor as the barrier sees one: a simulating body and character movement.
class ABarrierTestActor : public AActor {
  QD_CLASS(ABarrierTestActor, AActor)

  ABarrierTestActor() {
    Body = CreateDefaultSubobject<UPrimitiveComponent>("Body");
    SetRootComponent(Body);
    Movement = CreateDefaultSubobject<UCharacterMovementComponent>("Movement");
  }

  TObjectPtr<UPrimitiveComponent> Body;
  TObjectPtr<UCharacterMovementComponent> Movement;
};
QD_IMPLEMENT_CLASS(ABarrierTestActor, RestoreBarrierTests) {
  QD_PROPERTY(R, Body);
  QD_PROPERTY(R, Movement);
}

// A dynamic delegate binds to a reflected function on an object, so the counter needs a class with
// OnWorldReady registered below; a lambda would not bind.
class UBarrierReadyListener : public UObject {
  QD_CLASS(UBarrierReadyListener, UObject)
  void OnWorldReady() { ++Count; }
  int32 Count = 0;
};
QD_IMPLEMENT_CLASS(UBarrierReadyListener, RestoreBarrierTests) {
  QD_FUNCTION(R, OnWorldReady);
}

namespace {

class RestoreBarrierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine = NewObject<UEngine>();
    // The fixture's raw pointer is not a reference the garbage collector knows of, so the root set
    // keeps the engine alive until TearDown.
    Engine->AddToRoot();
    Engine->Init();
    World = MakeWorld("BarrierWorld");
    Barrier = UQD_RestoreBarrierSubsystem::Get(World);
    // A fatal failure here leaves SetUp before the delegates are bound through a null pointer, and
    // GoogleTest then skips the test body.
    ASSERT_NE(Barrier, nullptr);
    Listener = NewObject<UBarrierReadyListener>();
    Barrier->OnWorldReady.AddDynamic(Listener, &UBarrierReadyListener::OnWorldReady);
    Barrier->OnLocationRestoreSettled.AddLambda([this](ULevel* Level) { Settled.push_back(Level); });
  }
  void TearDown() override {
    // The engine shuts down while it is still rooted. Only then is it given up, so that the
    // collection clears this test's objects before the next test builds its own engine.
    Engine->PreExit();
    Engine->RemoveFromRoot();
    Engine->MarkAsGarbage();
    CollectGarbage();
  }

  // Each world gets a game instance of its own, so a second call yields levels and streaming
  // objects foreign to Barrier.
  UWorld* MakeWorld(const char* Name) {
    return UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Engine->CreateGameInstance(), FName(Name));
  }
  // A streamed location whose level is loaded and visible.
  ULevelStreaming* StreamLocation(UWorld* InWorld, const char* LevelName) {
    bool bSuccess = false;
    ULevelStreamingDynamic* Streaming = ULevelStreamingDynamic::LoadLevelInstance(
        InWorld, LevelName, FVector::ZeroVector, FRotator::ZeroRotator, bSuccess);
    EXPECT_TRUE(bSuccess);
    // LoadLevelInstance only requests the level. The flush completes the load, so tests can use
    // GetLoadedLevel at once without ticking.
    InWorld->FlushLevelStreaming();
    EXPECT_NE(Streaming->GetLoadedLevel(), nullptr);
    return Streaming;
  }
  // Moving and simulating, as a save restores it.
  ABarrierTestActor* SpawnMoving(ULevel* Level) {
    FActorSpawnParameters Params;
    // The barrier decides per level, so the actor must live in the given level and not default to
    // the persistent one.
    Params.OverrideLevel = Level;
    ABarrierTestActor* Actor = World->SpawnActor<ABarrierTestActor>(Params);
    // The sub-mode 4 is part of the state: a release that brought back MOVE_Custom alone would
    // fail ExpectMovingAsRestored.
    Actor->Movement->SetMovementMode(MOVE_Custom, 4);
    Actor->Movement->Velocity = FVector(100, 0, 0);
    Actor->Body->SetSimulatePhysics(true);
    Actor->Body->SetPhysicsLinearVelocity(FVector(0, 0, -50));
    Actor->Body->SetPhysicsAngularVelocityInDegrees(FVector(0, 90, 0));
    return Actor;
  }
  // True only if both movement and physics are stopped. A false result therefore proves that at
  // least one of them runs, not both; ExpectMovingAsRestored is the full check.
  static bool IsFrozen(const ABarrierTestActor* Actor) {
    return Actor->Movement->MovementMode == MOVE_None && !Actor->Body->IsSimulatingPhysics();
  }
  // Repeats the constants of SpawnMoving, so the two must change together.
  static void ExpectMovingAsRestored(const ABarrierTestActor* Actor) {
    EXPECT_EQ(Actor->Movement->MovementMode, MOVE_Custom);
    EXPECT_EQ(Actor->Movement->CustomMovementMode, 4);
    EXPECT_EQ(Actor->Movement->Velocity, FVector(100, 0, 0));
    EXPECT_TRUE(Actor->Body->IsSimulatingPhysics());
    EXPECT_EQ(Actor->Body->GetPhysicsLinearVelocity(), FVector(0, 0, -50));
    EXPECT_EQ(Actor->Body->GetPhysicsAngularVelocityInDegrees(), FVector(0, 90, 0));
  }
  // Reports the milestones but does not finish the startup; the tests call TryFinishStartup
  // themselves to see its result.
  void ReachBothMilestones() {
    Barrier->MarkPersistentStateRestored();
    Barrier->MarkGeneratedGeometryReady();
  }

  FLogCapture Log;
  UEngine* Engine = nullptr;
  UWorld* World = nullptr;
  UQD_RestoreBarrierSubsystem* Barrier = nullptr;
  UBarrierReadyListener* Listener = nullptr;
  // Levels in the order their events came, repeats included, so its size counts the broadcasts.
  TArray<ULevel*> Settled;
};

}  // namespace

TEST_F(RestoreBarrierTest, AWorldWithoutAStartupIsReadyEverywhere) {
  EXPECT_TRUE(Barrier->IsWorldReady());
  EXPECT_TRUE(Barrier->IsGeometryReady());
  EXPECT_TRUE(Barrier->IsPersistentStateRestored());
  EXPECT_TRUE(Barrier->CanSimulate(World->PersistentLevel));
  // With no startup begun there is nothing to finish: the call returns true but must not announce
  // readiness, hence the count of 0.
  EXPECT_TRUE(Barrier->TryFinishStartup());
  EXPECT_EQ(Listener->Count, 0);
  EXPECT_EQ(UQD_RestoreBarrierSubsystem::GetForWorldContext(World->PersistentLevel), Barrier);
  EXPECT_EQ(UQD_RestoreBarrierSubsystem::GetForWorldContext(nullptr), nullptr);
}

TEST_F(RestoreBarrierTest, TheStartupFinishesOnceBothMilestonesAreIn) {
  struct FCase {
    bool bPersistent, bGeometry;
  };
  for (const FCase& Case : {FCase{false, false}, FCase{true, false}, FCase{false, true}}) {
    // Each begin has to clear the milestones of the pass before. The third pass expects the
    // persistent state not restored although the second pass marked it.
    Barrier->BeginStartup();
    if (Case.bPersistent) Barrier->MarkPersistentStateRestored();
    if (Case.bGeometry) Barrier->MarkGeneratedGeometryReady();
    EXPECT_FALSE(Barrier->TryFinishStartup());
    EXPECT_FALSE(Barrier->IsWorldReady());
    EXPECT_EQ(Barrier->IsGeometryReady(), Case.bGeometry);
    EXPECT_EQ(Barrier->IsPersistentStateRestored(), Case.bPersistent);
  }
  // The last pass left the geometry marked, so this repeats one milestone and adds the missing
  // one.
  ReachBothMilestones();
  EXPECT_TRUE(Barrier->TryFinishStartup());
  // Finishing twice is allowed and stays true, but the event and the "gameplay ready" line must
  // come once.
  EXPECT_TRUE(Barrier->TryFinishStartup());
  EXPECT_EQ(Listener->Count, 1);
  EXPECT_TRUE(Barrier->IsWorldReady());
  for (const char* Line : {"World startup: gameplay and world saves suspended.",
                           "World startup: persistent state restored.", "World startup: generated geometry ready."}) {
    EXPECT_TRUE(Log.Contains(Line)) << Line;
  }
  EXPECT_EQ(Log.Count("World startup: gameplay ready."), 1);
}

TEST_F(RestoreBarrierTest, AFailedStartupStaysFailedUntilTheNextBegin) {
  Barrier->BeginStartup();
  Barrier->Fail("first");
  // The later reason replaces the earlier one, as the check of GetStartupFailure below shows.
  Barrier->Fail("voxel world missing");
  ReachBothMilestones();
  EXPECT_FALSE(Barrier->TryFinishStartup());
  EXPECT_FALSE(Barrier->IsWorldReady());
  // A failure overrides the geometry milestone just marked, while the persistent state still
  // reports what was marked.
  EXPECT_FALSE(Barrier->IsGeometryReady());
  EXPECT_TRUE(Barrier->IsPersistentStateRestored());
  EXPECT_FALSE(Barrier->CanSimulate(World->PersistentLevel));
  EXPECT_EQ(Barrier->GetStartupFailure(), "voxel world missing");
  EXPECT_TRUE(Log.Contains("World startup failed: voxel world missing"));
  EXPECT_EQ(Listener->Count, 0);

  Barrier->BeginStartup();
  EXPECT_EQ(Barrier->GetStartupFailure(), "");
  ReachBothMilestones();
  EXPECT_TRUE(Barrier->TryFinishStartup());
}

TEST_F(RestoreBarrierTest, FailWithoutAReasonStillFails) {
  Barrier->BeginStartup();
  Barrier->Fail("");
  ReachBothMilestones();
  EXPECT_FALSE(Barrier->TryFinishStartup());
  EXPECT_FALSE(Barrier->IsWorldReady());
  EXPECT_FALSE(Barrier->IsGeometryReady());
  // An empty reason is replaced by a fixed text, so the failure still shows up in
  // GetStartupFailure and in the log.
  EXPECT_EQ(Barrier->GetStartupFailure(), "No reason was given.");
  EXPECT_TRUE(Log.Contains("World startup failed: No reason was given."));
  EXPECT_EQ(Listener->Count, 0);
}

TEST_F(RestoreBarrierTest, ALocationIsReadyOnlyOnceRestoredAndRecordsOneOutcome) {
  ULevelStreaming* Location = StreamLocation(World, "/Game/Maps/Camp");
  ULevel* Level = Location->GetLoadedLevel();
  ULevelStreaming* Unregistered = StreamLocation(World, "/Game/Maps/Cave");

  // A location that was never registered is not waited for: its mark raises no event and its level
  // counts as ready.
  Barrier->MarkLocationRestored(Unregistered, true);
  EXPECT_TRUE(Settled.empty());
  EXPECT_TRUE(Barrier->IsReady(Unregistered->GetLoadedLevel()));

  Barrier->RegisterStreamedLocation(Location);
  EXPECT_FALSE(Barrier->IsReady(Level));
  EXPECT_TRUE(Barrier->IsReady(World->PersistentLevel));
  EXPECT_TRUE(Barrier->HasPendingLocations());

  Barrier->MarkLocationRestored(Location, true);
  EXPECT_TRUE(Barrier->IsReady(Level));
  EXPECT_FALSE(Barrier->HasPendingLocations());
  EXPECT_EQ(Settled, TArray<ULevel*>{Level});
  // The first outcome stands. A late failure neither takes readiness back nor raises a second
  // event.
  Barrier->MarkLocationRestored(Location, false);
  EXPECT_TRUE(Barrier->IsReady(Level));
  EXPECT_EQ(Settled.size(), 1u);

  // Registering again starts over.
  Barrier->RegisterStreamedLocation(Location);
  EXPECT_FALSE(Barrier->IsReady(Level));
  EXPECT_TRUE(Barrier->HasPendingLocations());
  // Hiding the location ends the wait for it, though it was never marked restored this time.
  Location->SetShouldBeVisible(false);
  EXPECT_FALSE(Barrier->HasPendingLocations());
}

TEST_F(RestoreBarrierTest, AFailedLocationFailsAPendingStartupButNotAFinishedOne) {
  ULevelStreaming* Early = StreamLocation(World, "/Game/Maps/Camp");
  ULevelStreaming* Late = StreamLocation(World, "/Game/Maps/Cave");
  Barrier->BeginStartup();
  Barrier->RegisterStreamedLocation(Early);
  Barrier->MarkLocationRestored(Early, false);
  EXPECT_EQ(Barrier->GetStartupFailure(), "A streamed location failed to restore.");
  EXPECT_TRUE(Log.Contains("World startup failed: A streamed location failed to restore."));

  // The new begin drops the failure caused by Early, so this startup can finish.
  Barrier->BeginStartup();
  ReachBothMilestones();
  ASSERT_TRUE(Barrier->TryFinishStartup());
  Barrier->RegisterStreamedLocation(Late);
  ABarrierTestActor* Stranded = SpawnMoving(Late->GetLoadedLevel());
  // The world is ready, but Late is registered and unrestored, so the hold still takes effect.
  Barrier->HoldActorUntilReady(Stranded);
  Barrier->MarkLocationRestored(Late, false);
  // A failure after the startup stays local: the world remains ready, while the level stays closed
  // and its actor frozen.
  EXPECT_TRUE(Barrier->IsWorldReady());
  EXPECT_FALSE(Barrier->IsReady(Late->GetLoadedLevel()));
  EXPECT_FALSE(Barrier->CanSimulate(Late->GetLoadedLevel()));
  EXPECT_TRUE(IsFrozen(Stranded));
}

TEST_F(RestoreBarrierTest, OtherWorldsLevelsAndStreamingObjectsAreRefused) {
  UWorld* Other = MakeWorld("OtherWorld");
  ULevelStreaming* Foreign = StreamLocation(Other, "/Game/Maps/Camp");
  EXPECT_FALSE(Barrier->IsReady(Other->PersistentLevel));
  EXPECT_FALSE(Barrier->IsReady(nullptr));
  Barrier->RegisterStreamedLocation(Foreign);
  Barrier->RegisterStreamedLocation(nullptr);
  // The class default object is a template and not a live streaming object; like the foreign one
  // and null, it must add no pending location.
  Barrier->RegisterStreamedLocation(GetMutableDefault<ULevelStreamingDynamic>());
  EXPECT_FALSE(Barrier->HasPendingLocations());
  Barrier->MarkLocationRestored(Foreign, true);
  EXPECT_TRUE(Settled.empty());
}

TEST_F(RestoreBarrierTest, HeldActorsStayFrozenUntilTheirLevelIsReady) {
  ULevelStreaming* Location = StreamLocation(World, "/Game/Maps/Camp");
  // The startup must begin before the holds, or the persistent level would be ready and its actor
  // would not be held.
  Barrier->BeginStartup();
  Barrier->RegisterStreamedLocation(Location);
  ABarrierTestActor* InPersistent = SpawnMoving(World->PersistentLevel);
  ABarrierTestActor* InLocation = SpawnMoving(Location->GetLoadedLevel());
  for (ABarrierTestActor* Actor : {InPersistent, InLocation}) {
    Barrier->HoldActorUntilReady(Actor);
    // A second hold must not record the frozen state as the one to restore.
    Barrier->HoldActorUntilReady(Actor);
    EXPECT_TRUE(IsFrozen(Actor));
  }

  ReachBothMilestones();
  ASSERT_TRUE(Barrier->TryFinishStartup());
  ExpectMovingAsRestored(InPersistent);
  EXPECT_TRUE(IsFrozen(InLocation));

  // Marking the location releases its actors by itself, with no tick or explicit release.
  Barrier->MarkLocationRestored(Location, true);
  ExpectMovingAsRestored(InLocation);
}

TEST_F(RestoreBarrierTest, NothingIsReleasedWhileTheStartupHasFailed) {
  Barrier->BeginStartup();
  ABarrierTestActor* Actor = SpawnMoving(World->PersistentLevel);
  Barrier->HoldActorUntilReady(Actor);
  Barrier->Fail("broken");
  // Even an explicit release must not free actors after a failed startup.
  Barrier->ReleaseHeldActors();
  EXPECT_TRUE(IsFrozen(Actor));

  Barrier->BeginStartup();
  ReachBothMilestones();
  ASSERT_TRUE(Barrier->TryFinishStartup());
  // The hold and the recorded motion outlive both the failure and the new begin; the actor was not
  // held a second time.
  ExpectMovingAsRestored(Actor);
}

TEST_F(RestoreBarrierTest, ActorsInReadyLevelsOfAReadyWorldAreNotHeldAndGoneActorsAreDropped) {
  ABarrierTestActor* Free = SpawnMoving(World->PersistentLevel);
  Barrier->HoldActorUntilReady(Free);
  EXPECT_FALSE(IsFrozen(Free));

  Barrier->BeginStartup();
  ABarrierTestActor* Doomed = SpawnMoving(World->PersistentLevel);
  Barrier->HoldActorUntilReady(Doomed);
  Doomed->Destroy();
  // A frame passes after the destruction, so the release below meets an entry whose actor is gone
  // and has to drop it.
  Engine->Tick(0.1f);
  ReachBothMilestones();
  EXPECT_TRUE(Barrier->TryFinishStartup());
}
