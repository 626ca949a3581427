// Mesh socket states between a server and a client, the socket component's loads, and the
// re-application after a restore.
#include <gtest/gtest.h>

#include "KestruneGame/Components/QD_MeshSocketTrackerComponent.h"
#include "KestruneGame/Components/QD_MeshSocketTrackerSaveLoadHandler.h"
#include "KestruneGame/Components/QD_StaticMeshSocketComponent.h"
#include "KestruneGame/Core/KestruneGlobals.h"
#include "Core/Logging.h"
#include "Object/Reflection.h"
#include "Tags/GameplayTagsManager.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

// A built thing with two sockets below its root.
class AMeshSocketTestActor : public AActor {
  QD_CLASS(AMeshSocketTestActor, AActor)
  AMeshSocketTestActor() {
    SetReplicates(true);
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
    Tracker = CreateDefaultSubobject<UQD_MeshSocketTrackerComponent>("Tracker");
    Left = CreateDefaultSubobject<UQD_StaticMeshSocketComponent>("LeftWall");
    Left->SetupAttachment(GetRootComponent());
    Right = CreateDefaultSubobject<UQD_StaticMeshSocketComponent>("RightWall");
    // Hangs below the other socket and not directly below the root, so RegisterSocketsUnder has to
    // search the whole tree to find both.
    Right->SetupAttachment(Left);
  }
  // Runs on the server's actor and on the client's copy alike, so each registers its own sockets
  // and counts its own events. Until a socket is registered, the tracker has nothing to show a
  // state on.
  void BeginPlay() override {
    AActor::BeginPlay();
    Tracker->RegisterSocketsUnder(GetRootComponent());
    Tracker->OnInitialStatesReplicated.AddDynamic(this, &AMeshSocketTestActor::CountInitialStates);
  }
  void CountInitialStates() { ++InitialStatesHeard; }
  void CountCollisionChanges() { ++CollisionChanges; }

  TObjectPtr<UQD_MeshSocketTrackerComponent> Tracker;
  TObjectPtr<UQD_StaticMeshSocketComponent> Left;
  TObjectPtr<UQD_StaticMeshSocketComponent> Right;
  int32 InitialStatesHeard = 0;
  int32 CollisionChanges = 0;
};

QD_IMPLEMENT_CLASS(AMeshSocketTestActor, KestruneGameTests) {
  QD_PROPERTY(R, Tracker);
  QD_PROPERTY(R, Left);
  QD_PROPERTY(R, Right);
  QD_FUNCTION(R, CountInitialStates, FUNC_Native);
  QD_FUNCTION(R, CountCollisionChanges, FUNC_Native);
}

namespace {

// Builds a path of the form /Game/Construction/Meshes/SM_Plank_Wall.SM_Plank_Wall, package and
// then object. This is a soft reference: making one does not load the mesh, which is what lets the
// tests watch loads finish later.
TSoftObjectPtr<UStaticMesh> Mesh(const char* Name) {
  return TSoftObjectPtr<UStaticMesh>(FSoftObjectPath(FString("/Game/Construction/Meshes/") + Name + "." + Name));
}

// A state for a filled socket. RequestGameplayTag looks up an existing tag and does not create
// one, so the name passed in must already be registered.
FMeshSocketState Occupied(const char* MeshName, const char* Tag) {
  FMeshSocketState State;
  State.MeshAsset = Mesh(MeshName);
  State.TypeTags.AddTag(UGameplayTagsManager::Get().RequestGameplayTag(Tag));
  State.bHasSocketSet = true;
  return State;
}

// Returns NAME_None for a missing socket as well as for a socket without a mesh, so that polling
// code can call it before everything is in place.
FName ShownMesh(const UQD_StaticMeshSocketComponent* Socket) {
  const UStaticMesh* Shown = Socket ? Socket->GetStaticMesh() : nullptr;
  return Shown ? Shown->GetFName() : NAME_None;
}

class MeshSocketTrackerNet : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    return Options;
  }
};

// Takes one actor through adding, updating, resetting and restoring on the server, and after each
// change waits for the client's copy to show it.
TEST_F(MeshSocketTrackerNet, StatesReachTheClientsSocketsByName) {
  FLogCapture Log;
  auto* Actor = Net->GetServerWorld()->SpawnActor<AMeshSocketTestActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  ASSERT_NE(Actor, nullptr);
  UQD_MeshSocketTrackerComponent* Server = Actor->Tracker;
  Server->AddMeshSocketState("LeftWall", Occupied("SM_Plank_Wall", "Customization.Slot.Back"));
  // The name is already taken, so this add is refused and logged, and the first state stays. The
  // check below therefore still finds the plank wall.
  Server->AddMeshSocketState("LeftWall", Occupied("SM_Stone_Wall", "Customization.Slot.Hat"));
  EXPECT_TRUE(Log.Contains("MeshSocketTracker::AddMeshSocketState: Socket 'LeftWall' already exists."));
  ASSERT_EQ(Num(Server->GetMeshSocketStates()), 1);
  EXPECT_EQ(Server->GetMeshSocketStates()[0].State.MeshAsset, Mesh("SM_Plank_Wall"));
  // A state for a name not yet there is appended by an update too.
  Server->UpdateMeshSocketState("RightWall", Occupied("SM_Stone_Wall", "Customization.Slot.Hat"));
  EXPECT_EQ(Num(Server->GetMeshSocketStates()), 2);

  AMeshSocketTestActor* Replica = nullptr;
  // Waits for the meshes and not merely for the replica, since the client first receives the
  // states and then still has to load what they name. The replica is looked up on each pass
  // because it does not exist at first.
  ASSERT_TRUE(Net->TickUntil([&] {
    Replica = Net->FindReplica(0, Actor);
    return Replica && ShownMesh(Replica->Left) == "SM_Plank_Wall" && ShownMesh(Replica->Right) == "SM_Stone_Wall";
  }));
  // Two states arrived, yet the event came once: it announces the first update as a whole and not
  // each entry.
  EXPECT_EQ(Replica->InitialStatesHeard, 1);
  // The server's own sockets must show the states just as the client's do, so both actors go
  // through the same checks.
  for (const AMeshSocketTestActor* A : {Actor, Replica}) {
    const UQD_StaticMeshSocketComponent* Left = A->Left;
    EXPECT_TRUE(Left->IsSocketSet());
    EXPECT_TRUE(Left->IsVisible());
    EXPECT_EQ(Left->GetCollisionProfileName(), KestruneNames::StaticWorldAsset);
    EXPECT_EQ(Left->GetBodyCollisionEnabled(), ECollisionEnabled::QueryAndPhysics);
    EXPECT_TRUE(Left->TypeTags.HasTagExact(UGameplayTagsManager::Get().RequestGameplayTag("Customization.Slot.Back")));
  }

  // A reset empties the socket: hidden, no collision, but the default mesh is still set.
  Server->ResetMeshSocketState("LeftWall", Mesh("SM_Socket_Empty"));
  // The mesh name serves as the signal that the reset has arrived; it changes even though the
  // socket is hidden.
  ASSERT_TRUE(Net->TickUntil([&] { return ShownMesh(Replica->Left) == "SM_Socket_Empty"; }));
  const UQD_StaticMeshSocketComponent* Left = Replica->Left;
  EXPECT_FALSE(Left->IsSocketSet());
  EXPECT_FALSE(Left->IsVisible());
  EXPECT_EQ(Left->GetCollisionProfileName(), KestruneNames::MeshSocket);
  EXPECT_EQ(Left->GetBodyCollisionEnabled(), ECollisionEnabled::NoCollision);
  EXPECT_TRUE(Left->TypeTags.IsEmpty());
  EXPECT_EQ(Replica->InitialStatesHeard, 1) << "only the first update is the initial one";

  // Clients only mirror.
  Replica->Tracker->UpdateMeshSocketState("Elsewhere", Occupied("SM_Plank_Wall", "Customization.Slot.Back"));
  Replica->Tracker->ResetMeshSocketState("RightWall", Mesh("SM_Socket_Empty"));
  EXPECT_EQ(Num(Replica->Tracker->GetMeshSocketStates()), 2);
  EXPECT_TRUE(Replica->Right->IsSocketSet());

  // A restore replaces the server's states in place; the handler shows them and sends them on.
  FMeshSocketStateEntry Restored;
  Restored.SocketName = "RightWall";
  Restored.State = Occupied("SM_Plank_Wall", "Customization.Slot.Back");
  // Assigns the list directly, past the add and update methods, so no socket hears of it yet. The
  // entry for LeftWall is gone as well.
  Server->MeshSocketStates.Items = {Restored};
  auto* Handler = NewObject<UQD_MeshSocketTrackerSaveLoadHandler>(GetTransientPackage());
  // The JSON object is empty, so what gets shown can only come from the states already in the
  // tracker.
  Handler->OnLoaded(Actor, MakeShared<FJsonObject>());
  // The count falling from 2 to 1 shows that the client also drops the entry that the restore left
  // out.
  ASSERT_TRUE(Net->TickUntil([&] {
    return Num(Replica->Tracker->GetMeshSocketStates()) == 1 && ShownMesh(Replica->Right) == "SM_Plank_Wall";
  }));
  EXPECT_EQ(ShownMesh(Actor->Right), "SM_Plank_Wall");
  Handler->MarkAsGarbage();
  Actor->Destroy();
  Net->Tick(2);
}

class MeshSocketComponent : public FEngineTestFixture {
 protected:
  AMeshSocketTestActor* Spawn() {
    return World->SpawnActor<AMeshSocketTestActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  }
};

// Mesh loads finish in a later frame, so an older request can complete after a newer one. In each
// order, the last state applied has to win.
TEST_F(MeshSocketComponent, TwoQuickChangesShowOnlyTheLastMesh) {
  AMeshSocketTestActor* Actor = Spawn();
  UQD_StaticMeshSocketComponent* Socket = Actor->Left;
  // Counts announcements, so that a stale load can be noticed even if the mesh on show is right.
  Socket->OnCollisionChanged.AddDynamic(Actor, &AMeshSocketTestActor::CountCollisionChanges);

  // Both loading: the second request wins.
  Socket->ApplySocketState(Occupied("SM_Plank_Wall", "Customization.Slot.Back"));
  Socket->ApplySocketState(Occupied("SM_Stone_Wall", "Customization.Slot.Back"));
  TickFrames(3);
  EXPECT_EQ(ShownMesh(Socket), "SM_Stone_Wall");

  // One loading, the next already in memory: the earlier load must not overwrite it.
  Socket->ApplySocketState(Occupied("SM_Socket_Empty", "Customization.Slot.Back"));
  // The stone wall is still shown by the socket and so is in memory, and this request takes effect
  // at once, as the check before the next tick demands. The load of SM_Socket_Empty is still under
  // way at that point.
  Socket->ApplySocketState(Occupied("SM_Stone_Wall", "Customization.Slot.Back"));
  EXPECT_EQ(ShownMesh(Socket), "SM_Stone_Wall");
  // Taken before the ticks in which the older load completes; from here on neither the mesh nor
  // this count may change.
  const int32 Changes = Actor->CollisionChanges;
  TickFrames(3);
  EXPECT_EQ(ShownMesh(Socket), "SM_Stone_Wall");
  EXPECT_EQ(Actor->CollisionChanges, Changes) << "the earlier load is not announced";

  // An empty reference keeps the mesh shown.
  FMeshSocketState NoMesh;
  NoMesh.bHasSocketSet = true;
  Socket->ApplySocketState(NoMesh);
  TickFrames(2);
  EXPECT_EQ(ShownMesh(Socket), "SM_Stone_Wall");
}

// Covers how the tracker's list is filled, searched and cleaned up, and what becomes of a state
// whose socket is not in the list.
TEST_F(MeshSocketComponent, SocketsAreFoundByObjectNameAndUnregisteringDropsTheDead) {
  AMeshSocketTestActor* Actor = Spawn();
  UQD_MeshSocketTrackerComponent* Tracker = Actor->Tracker;
  ASSERT_EQ(Num(Tracker->GetTrackedSocketsCopy()), 2);
  Actor->Right->SocketTags.AddTag(UGameplayTagsManager::Get().RequestGameplayTag("Customization.Slot.Hat"));
  EXPECT_EQ(Tracker->FindSocketComponentByName("RightWall"), Actor->Right.Get());
  // The right socket carries this tag, but the search compares object names only, so nothing is
  // found.
  EXPECT_EQ(Tracker->FindSocketComponentByName("Customization.Slot.Hat"), nullptr);
  Tracker->RegisterSocket(Actor->Left);
  EXPECT_EQ(Num(Tracker->GetTrackedSocketsCopy()), 2) << "registered once";

  // A state whose socket is not registered waits for the next application.
  Tracker->UnregisterSocket(Actor->Left);
  Tracker->AddMeshSocketState("LeftWall", Occupied("SM_Plank_Wall", "Customization.Slot.Back"));
  EXPECT_FALSE(Actor->Left->IsSocketSet());
  // The left socket joins the list again, and the state stored meanwhile is applied to it in this
  // same call. The set flag changes at once, without waiting for the mesh to load.
  Tracker->RegisterSocketsUnder(Actor->GetRootComponent());
  EXPECT_TRUE(Actor->Left->IsSocketSet());

  // The destroyed socket is still in the list when the left one is unregistered. That call has to
  // remove both, as the list is empty afterwards.
  Actor->Right->DestroyComponent();
  Tracker->UnregisterSocket(Actor->Left);
  EXPECT_TRUE(Tracker->TrackedSockets.empty());
}

TEST_F(MeshSocketComponent, ARestoredActorShowsItsRestoredStates) {
  AMeshSocketTestActor* Actor = Spawn();
  // What a restore writes: the states, without anything pushed to the sockets.
  FMeshSocketStateEntry& Entry = Actor->Tracker->MeshSocketStates.Items.emplace_back();
  // Entry is a reference into the Items array, so it has to be filled in before anything else is
  // appended, which could move the elements.
  Entry.SocketName = "RightWall";
  Entry.State = Occupied("SM_Stone_Wall", "Customization.Slot.Hat");
  EXPECT_FALSE(Actor->Right->IsSocketSet());
  auto* Handler = NewObject<UQD_MeshSocketTrackerSaveLoadHandler>(GetTransientPackage());
  Handler->OnLoaded(Actor, MakeShared<FJsonObject>());
  EXPECT_TRUE(Actor->Right->IsSocketSet());
  // The set flag above was already true without a tick, but the mesh appears only once its load
  // has finished.
  TickFrames(2);
  EXPECT_EQ(ShownMesh(Actor->Right), "SM_Stone_Wall");
  Handler->OnLoaded(Actor->Tracker, MakeShared<FJsonObject>());  // not an actor: nothing happens
  Handler->MarkAsGarbage();
}

}  // namespace
