// Actors reach clients with their class, name-paired actors meet, roles are set per side,
// relevance, update frequency and dormancy decide what is sent, and destruction follows.

#include <gtest/gtest.h>

#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "NetTestHelpers.h"
#include "NetTestTypes.h"
#include "Testing/NetTestFixture.h"
#include "Object/UObjectGlobals.h"
#include "World/Level.h"
#include "World/World.h"

namespace {

template <class T>
T* Spawn(UWorld* World, FName Name = NAME_None, AActor* Owner = nullptr, const FVector& Location = FVector::ZeroVector) {
  return SpawnNetActor<T>(World, Name, Owner, Location);
}

// The tests look up replicas on clients 0 and 1, so the fixture must bring up two clients. The
// update frequency test expects updates to fall due under this fixed clock, so their spacing must
// come from frame time instead.
class ActorReplicationTest : public FNetTest {
 protected:
  // The server's clock stands still: no keepalive, stamp or ping change comes at whim, so
  // quiet frames send nothing.
  FNetTestOptions GetNetOptions() const override { return {.ServerClock = [] { return 100.0; }}; }
};

TEST_F(ActorReplicationTest, ReplicatedActorSpawnsOnEveryClientWithClassPropertiesAndRoles) {
  auto* Actor = Spawn<ANetTestActor>(Net->GetServerWorld());
  Actor->Health = 42;
  Actor->Label = "hello";
  Actor->Payload = {7, "seven", {1, 2, 3}};
  Net->Tick(2);

  for (int32 C = 0; C < 2; ++C) {
    auto* Replica = Net->FindReplica(C, Actor);
    ASSERT_NE(Replica, nullptr) << "client " << C;
    EXPECT_EQ(Replica->GetClass(), ANetTestActor::StaticClass());
    EXPECT_EQ(Replica->GetWorld(), Net->GetClientWorld(C));
    EXPECT_EQ(Replica->Health, 42);
    EXPECT_EQ(Replica->Label, "hello");
    EXPECT_EQ(Replica->Payload, Actor->Payload);
    EXPECT_EQ(Replica->GetLocalRole(), ROLE_SimulatedProxy);
    EXPECT_EQ(Replica->GetRemoteRole(), ROLE_Authority);
    EXPECT_TRUE(Replica->HasActorBegunPlay());
  }
  EXPECT_EQ(Actor->GetLocalRole(), ROLE_Authority);

  // Later changes reach every client; a frame without changes leaves them as they are.
  Actor->Payload.List.push_back(4);
  // Nothing tells the driver of these writes; it has to notice by itself that the list inside
  // Payload went from {1, 2, 3} to {1, 2, 3, 4}.
  Actor->Label = "again";
  // The first frame carries the changes and the second has none to send; checking after both shows
  // that an empty update does not disturb the replica.
  Net->Tick(1);
  Net->Tick(1);
  for (int32 C = 0; C < 2; ++C) {
    auto* Replica = Net->FindReplica(C, Actor);
    EXPECT_EQ(Replica->Payload, Actor->Payload) << "client " << C;
    EXPECT_EQ(Replica->Label, "again") << "client " << C;
  }
}

TEST_F(ActorReplicationTest, ControllerIsAutonomousOnItsClientAndOwnsItsConnection) {
  APlayerController* ServerPC = Net->GetServerPlayerController(0);
  APlayerController* ClientPC = Net->GetClientPlayerController(0);
  ASSERT_NE(ServerPC, nullptr);
  ASSERT_NE(ClientPC, nullptr);
  EXPECT_EQ(Net->FindReplica(0, ServerPC), ClientPC);
  EXPECT_EQ(ClientPC->GetLocalRole(), ROLE_AutonomousProxy);
  EXPECT_TRUE(ClientPC->IsLocalController());
  EXPECT_FALSE(ServerPC->IsLocalController());
  // A controller is only relevant to its own player.
  EXPECT_EQ(Net->FindReplica(1, ServerPC), nullptr);

  // A pawn possessed by client 0's controller is autonomous there and simulated on client 1.
  auto* Pawn = Spawn<APawn>(Net->GetServerWorld());
  // Without this, whether client 1 gets a pawn it does not own would hang on the other relevance
  // rules, and the simulated role could not be checked there.
  Pawn->bAlwaysRelevant = true;
  ServerPC->Possess(Pawn);
  Net->Tick(2);
  ASSERT_NE(Net->FindReplica(0, Pawn), nullptr);
  ASSERT_NE(Net->FindReplica(1, Pawn), nullptr);
  EXPECT_EQ(Net->FindReplica(0, Pawn)->GetLocalRole(), ROLE_AutonomousProxy);
  EXPECT_EQ(Net->FindReplica(1, Pawn)->GetLocalRole(), ROLE_SimulatedProxy);
  // The server refers to its own pawn, and the reference must come out as the client's copy of it.
  EXPECT_EQ(ClientPC->GetPawn(), Net->FindReplica(0, Pawn));
}

TEST_F(ActorReplicationTest, StableNamedActorsArePairedNotSpawned) {
  auto* ServerActor = Spawn<ANetTestStableActor>(Net->GetServerWorld(), "Paired");
  TArray<ANetTestStableActor*> ClientActors;
  // Both client worlds get their actor before the first Tick, under the server actor's name, since
  // pairing goes by that name.
  for (int32 C = 0; C < 2; ++C) ClientActors.push_back(Spawn<ANetTestStableActor>(Net->GetClientWorld(C), "Paired"));
  ServerActor->Health = 5;
  Net->Tick(2);
  for (int32 C = 0; C < 2; ++C) {
    EXPECT_EQ(Net->FindReplica(C, ServerActor), ClientActors[C]);
    EXPECT_EQ(ClientActors[C]->Health, 5);
    EXPECT_EQ(ClientActors[C]->GetLocalRole(), ROLE_SimulatedProxy);
    int32 Count = 0;
    // IsA adds 0 or 1 for each live actor, so a replica spawned beside the paired one would give
    // 2.
    for (AActor* A : Net->GetClientWorld(C)->PersistentLevel->GetLiveActors()) Count += A->IsA<ANetTestStableActor>();
    EXPECT_EQ(Count, 1) << "no second actor on client " << C;
  }
}

TEST_F(ActorReplicationTest, DestroyReplicatesAndStableActorsOfTheClientStay) {
  auto* Dynamic = Spawn<ANetTestActor>(Net->GetServerWorld());
  auto* Stable = Spawn<ANetTestStableActor>(Net->GetServerWorld(), "Kept");
  // Only client 0 has this actor. It belongs to the client's own world, so destroying its partner
  // on the server must leave it in place.
  auto* ClientStable = Spawn<ANetTestStableActor>(Net->GetClientWorld(0), "Kept");
  Net->Tick(2);
  TWeakObjectPtr<ANetTestActor> Replica = Net->FindReplica(0, Dynamic);
  ASSERT_TRUE(Replica.IsValid());
  Dynamic->Destroy();
  Stable->Destroy();
  Net->Tick(2);
  EXPECT_FALSE(Replica.IsValid());
  EXPECT_TRUE(IsValid(ClientStable));
}

// Quiet frames reuse the pass's list of live actors: an actor spawned after them, a value
// changed on one of them and one marked as garbage without being destroyed are all still seen.
TEST_F(ActorReplicationTest, QuietFramesStillSeeSpawnsChangesAndGarbage) {
  UWorld* Server = Net->GetServerWorld();
  auto* First = Spawn<ANetTestPlainActor>(Server);
  auto* Second = Spawn<ANetTestPlainActor>(Server);
  // Enough frames for the first sends to finish and quiet ones to follow, so that the list of live
  // actors is being reused when First changes.
  Net->Tick(4);
  ASSERT_NE(Net->FindReplica(0, Second), nullptr);
  First->Health = 7;
  Net->Tick(2);
  ASSERT_NE(Net->FindReplica(0, First), nullptr);
  EXPECT_EQ(Net->FindReplica(0, First)->Health, 7);
  auto* Late = Spawn<ANetTestPlainActor>(Server);
  Late->Speed = 3.f;
  Net->Tick(2);
  ASSERT_NE(Net->FindReplica(0, Late), nullptr);
  EXPECT_EQ(Net->FindReplica(0, Late)->Speed, 3.f);
  // Late must still update while Second is garbage that nobody destroyed. CollectGarbage then
  // frees Second, and the frames after that would touch a dead pointer if the reused list still
  // held it.
  Second->MarkAsGarbage();
  Late->Health = 9;
  Net->Tick(2);
  EXPECT_EQ(Net->FindReplica(0, Late)->Health, 9);
  CollectGarbage();
  Net->Tick(2);
  EXPECT_EQ(Net->FindReplica(0, First)->Health, 7);
}

TEST_F(ActorReplicationTest, OwnerOnlyAndCullDistanceRelevance) {
  APlayerController* PC0 = Net->GetServerPlayerController(0);
  auto* Owned = Spawn<ANetTestActor>(Net->GetServerWorld(), NAME_None, PC0);
  Owned->bAlwaysRelevant = false;
  Owned->bOnlyRelevantToOwner = true;
  auto* Far = Spawn<ANetTestActor>(Net->GetServerWorld(), NAME_None, nullptr, FVector(10000, 0, 0));
  Far->bAlwaysRelevant = false;
  // The limit is a squared distance: 10000 units give 1e8, past 2.5e7, so Far stays closed; at 100
  // units 1e4 is inside, and at 20000 units 4e8 is outside again. This counts on the players
  // viewing from near the origin.
  Far->NetCullDistanceSquared = 5000.f * 5000.f;
  Net->Tick(2);
  EXPECT_NE(Net->FindReplica(0, Owned), nullptr);
  EXPECT_EQ(Net->FindReplica(1, Owned), nullptr);
  EXPECT_EQ(Net->FindReplica(0, Far), nullptr);

  // Moving into range opens it; moving out again closes it on the client.
  Far->SetActorLocation(FVector(100, 0, 0));
  Net->Tick(2);
  TWeakObjectPtr<ANetTestActor> FarReplica = Net->FindReplica(0, Far);
  EXPECT_TRUE(FarReplica.IsValid());
  Far->SetActorLocation(FVector(20000, 0, 0));
  Net->Tick(2);
  EXPECT_FALSE(FarReplica.IsValid());
}

TEST_F(ActorReplicationTest, AReferenceToAControllerTheConnectionNeverGetsIsNotResentEveryFrame) {
  Net->Tick(3);
  // The baseline: ten idle frames must add no bytes, otherwise the same comparison further down
  // could not pin a resend on the unresolved reference.
  const uint64 Idle = Net->GetServerEnd(1)->GetBytesSent();
  Net->Tick(10);
  ASSERT_EQ(Net->GetServerEnd(1)->GetBytesSent(), Idle) << "an idle server sends nothing";
  // Owned by client 0's controller, relevant to everyone: client 1 can never resolve the owner.
  auto* Owned = Spawn<ANetTestActor>(Net->GetServerWorld(), NAME_None, Net->GetServerPlayerController(0));
  // Two references to the same controller, as owner and as property. Client 0 must resolve both,
  // and on client 1 neither may keep the actor's update pending frame after frame.
  Owned->Friend = Net->GetServerPlayerController(0);
  Net->Tick(3);
  ANetTestActor* Replica = Net->FindReplica(1, Owned);
  ASSERT_NE(Replica, nullptr);
  EXPECT_EQ(Replica->GetOwner(), nullptr);
  const uint64 Before = Net->GetServerEnd(1)->GetBytesSent();
  Net->Tick(10);
  EXPECT_EQ(Net->GetServerEnd(1)->GetBytesSent(), Before) << "nothing new for client 1";
  EXPECT_EQ(Net->FindReplica(0, Owned)->GetOwner(), Net->GetClientPlayerController(0));
  EXPECT_EQ(Net->FindReplica(0, Owned)->Friend.Get(), Net->GetClientPlayerController(0));

  // A change still arrives.
  Owned->Health = 42;
  Net->Tick(2);
  EXPECT_EQ(Replica->Health, 42);
}

TEST_F(ActorReplicationTest, NetUpdateFrequencySpacesUpdates) {
  auto* Actor = Spawn<ANetTestActor>(Net->GetServerWorld());
  Actor->NetUpdateFrequency = 2.f;  // every 0.5 s = 30 frames at 60 Hz
  Net->Tick(1);
  auto* Replica = Net->FindReplica(0, Actor);
  ASSERT_NE(Replica, nullptr);
  // Health starts at 100. Ten frames after the change the 30-frame interval is not over; 25 more
  // make 35, and the update has gone out.
  Actor->Health = 1;
  Net->Tick(10);
  EXPECT_EQ(Replica->Health, 100) << "not due yet";
  Net->Tick(25);
  EXPECT_EQ(Replica->Health, 1);

  Actor->Health = 2;
  // The last regular update is only about 5 frames old, so the next is some 25 frames away;
  // arrival after one frame has to come from the forced update.
  QD::Net::ForceNetUpdate(Actor);
  Net->Tick(1);
  EXPECT_EQ(Replica->Health, 2) << "a forced update goes out at once";
}

TEST_F(ActorReplicationTest, DormantActorSendsOnlyWhenFlushed) {
  auto* Actor = Spawn<ANetTestActor>(Net->GetServerWorld());
  // Dormancy is set before the first frame, yet the opening state must still be sent; only later
  // changes are held back.
  Actor->SetNetDormancy(DORM_DormantAll);
  Actor->Health = 10;
  Net->Tick(2);
  auto* Replica = Net->FindReplica(0, Actor);
  ASSERT_NE(Replica, nullptr);
  EXPECT_EQ(Replica->Health, 10) << "the initial state goes out";
  Actor->Health = 11;
  Net->Tick(3);
  EXPECT_EQ(Replica->Health, 10);
  Net->GetServerDriver()->FlushNetDormancy(Actor);
  Net->Tick(1);
  EXPECT_EQ(Replica->Health, 11);
  // The flush lets one update through without waking the actor, so this value has to wait for
  // DORM_Awake.
  Actor->Health = 12;
  Net->Tick(3);
  EXPECT_EQ(Replica->Health, 11) << "asleep again after the flush";
  Actor->SetNetDormancy(DORM_Awake);
  Net->Tick(1);
  EXPECT_EQ(Replica->Health, 12);

  // A stable-named actor dormant from the start is not sent until it is flushed.
  auto* Startup = Spawn<ANetTestStableActor>(Net->GetServerWorld(), "Sleeper");
  auto* ClientStartup = Spawn<ANetTestStableActor>(Net->GetClientWorld(0), "Sleeper");
  // Unlike DORM_DormantAll above, DORM_Initial holds back the first state too. The client already
  // has its own actor, which stays at the default of 100 until the flush.
  Startup->SetNetDormancy(DORM_Initial);
  Startup->Health = 3;
  Net->Tick(3);
  EXPECT_EQ(ClientStartup->Health, 100);
  QD::Net::FlushNetDormancy(Startup);
  Net->Tick(1);
  EXPECT_EQ(ClientStartup->Health, 3);
}

}  // namespace
