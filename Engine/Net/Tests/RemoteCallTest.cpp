// Remote calls: server calls only from the owning connection, client calls to the owner only,
// multicasts to everyone, reliable calls ordered and unaffected by lost unreliable ones.

#include <gtest/gtest.h>

#include "Framework/PlayerController.h"
#include "Net/BitArchive.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetDriver.h"
#include "Net/NetDriverInternals.h"
#include "Net/ReplicatedSubObjects.h"
#include "Object/UObjectGlobals.h"
#include "NetTestHelpers.h"
#include "NetTestTypes.h"
#include "Testing/NetTestFixture.h"

namespace {

class RemoteCallTest : public FNetTest {
 protected:
  // Spawns an actor owned by the given client's server-side controller, then ticks once so that
  // its replicas exist when the test looks them up.
  ANetTestActor* SpawnOwnedBy(int32 ClientIndex) {
    auto* Actor = SpawnNetActor<ANetTestActor>(Net->GetServerWorld(), NAME_None, Net->GetServerPlayerController(ClientIndex));
    Net->Tick(1);
    return Actor;
  }
};

TEST_F(RemoteCallTest, ServerCallFromTheOwningClientRunsOnTheServer) {
  ANetTestActor* Actor = SpawnOwnedBy(0);
  ANetTestActor* Replica = Net->FindReplica(0, Actor);
  ASSERT_NE(Replica, nullptr);
  // 5000 is above what the server accepts. Until a tick runs, the call has only been sent: the
  // replica's own Health is still 100.
  Replica->Server_SetHealth(5000);
  EXPECT_TRUE(Replica->Calls.empty()) << "the body does not run on the client";
  EXPECT_EQ(Replica->Health, 100);
  // The ticks have to cover both directions: the call going up to the server, and the corrected
  // Health of 1000 replicating back down.
  Net->Tick(2);
  EXPECT_EQ(Actor->Calls, (TArray<FString>{"Server_SetHealth(5000)"}));
  EXPECT_EQ(Actor->Health, 1000) << "the server validated the value";
  EXPECT_EQ(Replica->Health, 1000);
}

TEST_F(RemoteCallTest, ServerCallFromAClientThatDoesNotOwnTheActorIsRefused) {
  ANetTestActor* Actor = SpawnOwnedBy(0);
  // Spawned without an owner, so no client may call it. The two refused cases differ: client 1
  // calls on client 0's actor, and client 0 calls on an actor nobody owns.
  ANetTestActor* Unowned = SpawnNetActor<ANetTestActor>(Net->GetServerWorld());
  Net->Tick(1);
  FLogCapture Log;
  Net->FindReplica(1, Actor)->Server_SetHealth(1);
  Net->FindReplica(0, Unowned)->Server_SetHealth(2);
  Net->Tick(3);
  EXPECT_TRUE(Actor->Calls.empty());
  EXPECT_TRUE(Unowned->Calls.empty());
  EXPECT_EQ(Actor->Health, 100);
  EXPECT_EQ(Unowned->Health, 100);
  EXPECT_EQ(Net->FindReplica(1, Actor)->Health, 100);
  // Each refused call counts once and logs one warning, so two bad calls give 2 and 2.
  EXPECT_EQ(Net->GetServerDriver()->GetStats().RejectedRemoteCalls, 2);
  EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Warning), 2);
  EXPECT_TRUE(Log.ContainsSubstring("the sending connection does not own it"));
}

TEST_F(RemoteCallTest, ServerCallOnTheAuthorityRunsLocally) {
  ANetTestActor* Actor = SpawnOwnedBy(0);
  // No tick follows: on the server's own object the body has already run when the call returns.
  Actor->Server_SetHealth(3);
  EXPECT_EQ(Actor->Health, 3);
  EXPECT_EQ(Actor->Calls.size(), 1u);
}

TEST_F(RemoteCallTest, ClientCallReachesOnlyTheOwningClient) {
  ANetTestActor* Actor = SpawnOwnedBy(1);
  Actor->Client_Ping("hi");
  EXPECT_TRUE(Actor->Calls.empty()) << "a dedicated server does not run client calls";
  Net->Tick(1);
  EXPECT_EQ(Net->FindReplica(1, Actor)->Calls, (TArray<FString>{"Client_Ping(hi)"}));
  EXPECT_TRUE(Net->FindReplica(0, Actor)->Calls.empty());
}

TEST_F(RemoteCallTest, ClientCallOpensAnActorTheClientDoesNotHaveYet) {
  // Spawned by hand because SpawnOwnedBy would tick and open the actor on the client. Here the
  // call is made before the client has heard of the actor.
  auto* Actor = SpawnNetActor<ANetTestActor>(Net->GetServerWorld(), NAME_None, Net->GetServerPlayerController(0));
  Actor->Health = 9;
  Actor->Client_Ping("early");
  Net->Tick(1);
  ANetTestActor* Replica = Net->FindReplica(0, Actor);
  ASSERT_NE(Replica, nullptr);
  // The replica must carry the state set before the call as well as the call itself, both after a
  // single tick.
  EXPECT_EQ(Replica->Health, 9);
  EXPECT_EQ(Replica->Calls, (TArray<FString>{"Client_Ping(early)"}));
}

TEST_F(RemoteCallTest, MulticastRunsOnServerAndEveryClientInOrder) {
  ANetTestActor* Actor = SpawnOwnedBy(0);
  for (int32 I = 1; I <= 3; ++I) Actor->MC_Reliable(I);
  Net->Tick(1);
  const TArray<FString> Expected = {"MC_Reliable(1)", "MC_Reliable(2)", "MC_Reliable(3)"};
  EXPECT_EQ(Actor->Calls, Expected);
  // Counts on the fixture's default setup connecting two clients.
  for (int32 C = 0; C < 2; ++C) EXPECT_EQ(Net->FindReplica(C, Actor)->Calls, Expected) << "client " << C;
}

TEST_F(RemoteCallTest, DroppedUnreliableMulticastDoesNotStopLaterReliableCalls) {
  ANetTestActor* Actor = SpawnOwnedBy(0);
  // Lose every unreliable packet the server sends to client 0.
  Net->GetServerEnd(0)->SetUnreliableSendHook([](const FLoopbackPacketInfo&) { return INDEX_NONE; });
  Actor->MC_Unreliable(1);
  // Called after the unreliable one but in the same frame, so client 1, whose link loses nothing,
  // sees 2 before 1. Client 0 sees only 2 and then 3.
  Actor->MC_Reliable(2);
  Net->Tick(1);
  Actor->MC_Reliable(3);
  Net->Tick(1);
  EXPECT_EQ(Net->FindReplica(0, Actor)->Calls, (TArray<FString>{"MC_Reliable(2)", "MC_Reliable(3)"}));
  EXPECT_EQ(Net->FindReplica(1, Actor)->Calls,
            (TArray<FString>{"MC_Reliable(2)", "MC_Unreliable(1)", "MC_Reliable(3)"}))
      << "reliable traffic of a frame goes first";
  // Exactly one: call 1 was the only unreliable packet sent to client 0 over both ticks.
  EXPECT_EQ(Net->GetServerEnd(0)->GetUnreliableDropped(), 1);
}

TEST_F(RemoteCallTest, HeldBackUnreliableCallsArriveLateAndOutOfOrder) {
  ANetTestActor* Actor = SpawnOwnedBy(0);
  ANetTestActor* Replica = Net->FindReplica(0, Actor);
  // The client's first unreliable call waits two extra receives; the second goes straight.
  Net->GetClientEnd(0)->SetUnreliableSendHook([](const FLoopbackPacketInfo& P) { return P.SequenceInDirection == 1 ? 2 : 0; });
  Replica->Server_Unreliable(1);
  Replica->Server_Unreliable(2);
  // Two ticks bring call 2 only, and two more release call 1. A late unreliable call still runs,
  // and nothing sorts it back into calling order.
  Net->Tick(2);
  EXPECT_EQ(Actor->Calls, (TArray<FString>{"Server_Unreliable(2)"}));
  Net->Tick(2);
  EXPECT_EQ(Actor->Calls, (TArray<FString>{"Server_Unreliable(2)", "Server_Unreliable(1)"}));
}

TEST_F(RemoteCallTest, CallsOnComponentsAndSubObjectsAreRoutedThroughTheOwningActor) {
  auto* Actor = SpawnNetActor<ANetTestActorWithComponent>(Net->GetServerWorld(), NAME_None, Net->GetServerPlayerController(0));
  auto* Sub = NewObject<UNetTestSubObject>(Actor, FName("Sub"));
  Sub->AddToRoot();  // sub-object lists hold weakly; the test holds it until its world goes
  // Registered before the first tick, so one tick has to bring the actor, its component and the
  // sub-object to the clients.
  QD::Net::AddReplicatedSubObject(Actor, Sub);
  Net->Tick(1);
  auto* Replica = Net->FindReplica(0, Actor);
  auto* SubReplica = Net->FindReplica(0, Sub);
  ASSERT_TRUE(Replica && SubReplica);
  Replica->Component->Server_Bump(2);
  SubReplica->Server_AddScore(5);
  Net->FindReplica(1, Sub)->Server_AddScore(100);  // not the owner
  Net->Tick(2);
  EXPECT_EQ(Actor->Component->Counter, 2);
  // 5 and not 105: client 1's call was refused, since Sub belongs to an actor that client 0 owns.
  EXPECT_EQ(Sub->Score, 5);
  EXPECT_EQ(Replica->Component->Counter, 2);
  EXPECT_EQ(SubReplica->Score, 5);
  EXPECT_EQ(SubReplica->ScoreNotifies, 1);
}

TEST_F(RemoteCallTest, MalformedCallFromAClientIsDroppedWithoutHarm) {
  ANetTestActor* Actor = SpawnOwnedBy(0);
  // A packet that claims a remote call and then ends.
  Net->GetClientEnd(0)->Send(ENetLane::Reliable, TArray<uint8>{7, 0xFF});
  Net->Tick(2);
  // Only 0xFF follows the message byte, where a target, a function number, a bit count and the
  // arguments are due, so no function can run.
  EXPECT_TRUE(Actor->Calls.empty());
  // The sum accepts either way of turning the packet down: as malformed, or as a rejected call.
  EXPECT_GE(Net->GetServerDriver()->GetStats().MalformedPackets + Net->GetServerDriver()->GetStats().RejectedRemoteCalls, 1);
  // The connection still works.
  Net->FindReplica(0, Actor)->Server_SetHealth(4);
  Net->Tick(2);
  EXPECT_EQ(Actor->Health, 4);
}

// A hand-made server call whose one argument is an object named by its path in the world.
TArray<uint8> CallWithWorldPathArgument(FNetworkGUID Target, const char* Function, const FString& Path) {
  // The arguments get a writer of their own because their length in bits stands before them in the
  // packet.
  FBitWriter Args;
  uint32 Kind = 3;  // a path below the world
  Args.SerializeInt(Kind, 4);
  // The archive's operators read or write through the same reference, so they need a variable they
  // may change, not the const parameter.
  FString PathCopy = Path;
  Args << PathCopy;
  FBitWriter Packet;
  uint8 Message = 7;  // a remote call
  uint32 GUID = Target;
  // The function by its number in the class's table.
  const UClass* Class = ANetTestActor::StaticClass();
  // The number is looked up in ANetTestActor's table, so Target must name an actor of that class.
  uint32 Number = static_cast<uint32>(QD::Net::FunctionIndexOf(Class, Class->FindFunctionByName(FName(Function))));
  uint64 Bits = static_cast<uint64>(Args.GetNumBits());
  Packet << Message;
  Packet.SerializeIntPacked(GUID);
  Packet.SerializeIntPacked(Number);
  Packet.SerializeIntPacked64(Bits);
  Packet.AppendBits(Args);
  return Packet.GetBuffer();
}

TEST_F(RemoteCallTest, ClientCannotNameServerObjectsItWasNeverSent) {
  ANetTestActor* Actor = SpawnOwnedBy(0);
  ANetTestActor* Replica = Net->FindReplica(0, Actor);
  ASSERT_NE(Replica, nullptr);
  // Named the ordinary way, a replicated actor the client has arrives.
  auto* Other = SpawnNetActor<ANetTestActor>(Net->GetServerWorld());
  Net->Tick(1);
  Replica->Server_SetFriend(Net->FindReplica(0, Other));
  Net->Tick(2);
  // This also makes Friend non-null, so the null expected at the end shows that the forged call
  // really replaced it.
  EXPECT_EQ(Actor->Friend.Get(), Other);

  // The server's game mode never travels; naming it by its path gives none.
  AActor* GameMode = Net->GetServerWorld()->AuthorityGameMode.Get();
  ASSERT_NE(GameMode, nullptr);
  // Taken from the server's driver because the packet is built by hand. The target is valid and
  // owned by client 0, so only the argument is in question.
  const FNetworkGUID ActorGUID = Net->GetServerDriver()->GetGUIDForObject(Actor);
  Net->GetClientEnd(0)->Send(ENetLane::Reliable,
                             CallWithWorldPathArgument(ActorGUID, "Server_SetFriend", GameMode->GetPathName(Net->GetServerWorld())));
  Net->Tick(2);
  // The call is not refused: it runs, with none in place of the object it named.
  EXPECT_EQ(Actor->Calls.back(), "Server_SetFriend(None)");
  EXPECT_EQ(Actor->Friend.Get(), nullptr);
}

}  // namespace
