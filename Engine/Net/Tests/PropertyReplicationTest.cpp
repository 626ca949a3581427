// Replicated properties: conditions, OnRep_ handlers with previous values once per change,
// the hook after an update, per-send switching, object references and late joiners.

#include <gtest/gtest.h>

#include <functional>

#include "Framework/PlayerController.h"
#include "Net/NetDriver.h"
#include "Net/NetworkHooks.h"
#include "Net/ReplicatedSubObjects.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "NetTestHelpers.h"
#include "NetTestTypes.h"
#include "Testing/NetTestFixture.h"

// Lists a sub-object on another actor from its own PreReplication, as the pass reaches it; it
// switches none of its own values, so until then nothing in the pass is switched or listed.
class ANetTestListingActor : public AActor, public INetReplicationHooks {
  QD_CLASS(ANetTestListingActor, AActor)

 public:
  ANetTestListingActor() {
    bReplicates = true;
    bAlwaysRelevant = true;
  }
  void PreReplication(IRepChangedPropertyTracker&) override {
    if (ListOn && ListSub) QD::Net::AddReplicatedSubObject(ListOn, ListSub);
    ListOn = nullptr;
  }
  AActor* ListOn = nullptr;
  UObject* ListSub = nullptr;
};
QD_IMPLEMENT_CLASS(ANetTestListingActor, QDNetTests) {}

namespace {

class PropertyReplicationTest : public FNetTest {
 protected:
  // The server's clock stands still: no keepalive, stamp or ping change comes at whim, so
  // quiet frames send nothing.
  FNetTestOptions GetNetOptions() const override { return {.ServerClock = [] { return 100.0; }}; }
};

TEST_F(PropertyReplicationTest, OnRepRunsOncePerChangeWithThePreviousValueAfterTheUpdateIsApplied) {
  auto* Actor = SpawnNetActor<ANetTestActor>(Net->GetServerWorld());
  Net->Tick(1);
  auto* Replica = Net->FindReplica(0, Actor);
  ASSERT_NE(Replica, nullptr);
  EXPECT_TRUE(Replica->HealthNotifies.empty()) << "the default value is not a change";

  Actor->Health = 50;
  Actor->Label = "a";
  Replica->ReceiveSteps.clear();
  Net->Tick(1);
  // The update is applied, then its handlers run, then the after-update hook.
  EXPECT_EQ(Replica->ReceiveSteps, (TArray<FString>{"receive", "OnRep_Health", "OnRep_Label", "after"}));
  Net->Tick(2);
  Actor->Health = 60;
  Net->Tick(1);
  Actor->Health = 60;  // unchanged: nothing sent, nothing notified
  Net->Tick(3);

  EXPECT_EQ(Replica->HealthNotifies, (TArray<int32>{100, 50}));
  EXPECT_EQ(Replica->HealthSeenInNotify, (TArray<int32>{50, 60}));
  EXPECT_EQ(Replica->LabelNotifies, 1);
  EXPECT_GE(Replica->PostNetReceives, 2);
}

TEST_F(PropertyReplicationTest, HandlersRunAfterEveryObjectOfTheUpdateIsApplied) {
  auto* Actor = SpawnNetActor<ANetTestActorWithComponent>(Net->GetServerWorld());
  Net->Tick(1);
  auto* Replica = Net->FindReplica(0, Actor);
  ASSERT_NE(Replica, nullptr);
  Actor->Health = 5;
  Actor->Component->Counter = 7;
  Net->Tick(1);
  EXPECT_EQ(Replica->CounterSeenInHealthNotify, (TArray<int32>{7})) << "the component's value of the same update";
}

TEST_F(PropertyReplicationTest, ConditionsDecideWhoGetsWhat) {
  APlayerController* PC0 = Net->GetServerPlayerController(0);
  auto* Actor = SpawnNetActor<ANetTestActor>(Net->GetServerWorld(), NAME_None, PC0);
  Actor->InitialOnlyValue = 1;
  Actor->OwnerOnlyValue = 2;
  Actor->SkipOwnerValue = 3;
  Net->Tick(1);
  auto* Owner = Net->FindReplica(0, Actor);
  auto* Other = Net->FindReplica(1, Actor);
  ASSERT_TRUE(Owner && Other);

  struct FCase {
    const char* Name;
    int32 ANetTestActor::*Field;
    int32 OwnerSees;
    int32 OtherSees;
  };
  const FCase Initial[] = {
      {"InitialOnly", &ANetTestActor::InitialOnlyValue, 1, 1},
      {"OwnerOnly", &ANetTestActor::OwnerOnlyValue, 2, 0},
      {"SkipOwner", &ANetTestActor::SkipOwnerValue, 0, 3},
  };
  for (const FCase& Case : Initial) {
    EXPECT_EQ(Owner->*Case.Field, Case.OwnerSees) << Case.Name;
    EXPECT_EQ(Other->*Case.Field, Case.OtherSees) << Case.Name;
  }

  Actor->InitialOnlyValue = 10;
  Actor->OwnerOnlyValue = 20;
  Actor->SkipOwnerValue = 30;
  Net->Tick(2);
  const FCase Later[] = {
      {"InitialOnly after the first send", &ANetTestActor::InitialOnlyValue, 1, 1},
      {"OwnerOnly", &ANetTestActor::OwnerOnlyValue, 20, 0},
      {"SkipOwner", &ANetTestActor::SkipOwnerValue, 0, 30},
  };
  for (const FCase& Case : Later) {
    EXPECT_EQ(Owner->*Case.Field, Case.OwnerSees) << Case.Name;
    EXPECT_EQ(Other->*Case.Field, Case.OtherSees) << Case.Name;
  }

  // A new owner alone, with no value changed, is enough for the new owner to get its share.
  Net->Tick(2);
  Actor->SetOwner(Net->GetServerPlayerController(1));
  Net->Tick(2);
  EXPECT_EQ(Other->OwnerOnlyValue, 20);
}

// Values that change every frame go to several clients at once: each client keeps exactly what
// its conditions let it have, so a later change of owner still sends the new owner its share.
class PropertyReplicationThreeClientsTest : public FNetTest {
  // The server's clock stands still: no keepalive, stamp or ping change comes at whim, so
  // quiet frames send nothing.
  FNetTestOptions GetNetOptions() const override { return {.NumClients = 3, .ServerClock = [] { return 100.0; }}; }
};

// Plain values beyond what a pass keeps inline: each element changed on its own reaches every
// client, and quiet frames write nothing.
TEST_F(PropertyReplicationThreeClientsTest, ManyPlainValuesEachChangeReachesEveryClient) {
  auto* Actor = SpawnNetActor<ANetTestWidePlainActor>(Net->GetServerWorld());
  // Every actor of the world settles first.
  Net->Tick(60);
  ANetTestWidePlainActor* Replicas[3] = {Net->FindReplica(0, Actor), Net->FindReplica(1, Actor), Net->FindReplica(2, Actor)};
  ASSERT_TRUE(Replicas[0] && Replicas[1] && Replicas[2]);
  for (int32 Index = ANetTestWidePlainActor::NumValues - 1; Index >= 0; --Index) {
    Actor->Values[Index] = (int64{1} << 40) + Index;
    Net->Tick(1);
    for (int32 Client = 0; Client < 3; ++Client) {
      EXPECT_EQ(Replicas[Client]->Values[Index], (int64{1} << 40) + Index) << "client " << Client << " value " << Index;
    }
    Net->Tick(1);
    EXPECT_EQ(Net->GetServerDriver()->GetStats().ActorsWrittenLastFlush, 0) << "value " << Index;
  }
}

// Each frame changes another mix of small values and values too wide for one word: every
// client ends with all of them, and a quiet frame after writes nothing.
TEST_F(PropertyReplicationThreeClientsTest, MixedPlainAndWideChangesReachEveryClient) {
  auto* Actor = SpawnNetActor<ANetTestMixedPlainActor>(Net->GetServerWorld());
  // Every actor of the world settles first.
  Net->Tick(60);
  ANetTestMixedPlainActor* Replicas[3] = {Net->FindReplica(0, Actor), Net->FindReplica(1, Actor), Net->FindReplica(2, Actor)};
  ASSERT_TRUE(Replicas[0] && Replicas[1] && Replicas[2]);
  struct FFrame {
    int32 Small;
    int64 Big;
    const char* Name;
    int32 After;
  };
  const FFrame Frames[] = {
      {5, 0, "", 0},                                      // small values only
      {-6, int64{1} << 60, "", 7},                        // a wide one between small ones
      {8, int64{1} << 60, "Skarn", 9},                    // a string between small ones
      {8, -3, "Skarn", -100000},                          // the wide one small again
      {2000000000, INT64_MIN, "", 2000000000},            // every value at once, large
  };
  for (const FFrame& Frame : Frames) {
    Actor->Small = Frame.Small;
    Actor->Big = Frame.Big;
    Actor->Name = Frame.Name;
    Actor->After = Frame.After;
    Net->Tick(1);
    for (int32 Client = 0; Client < 3; ++Client) {
      EXPECT_EQ(Replicas[Client]->Small, Frame.Small) << "client " << Client;
      EXPECT_EQ(Replicas[Client]->Big, Frame.Big) << "client " << Client;
      EXPECT_EQ(Replicas[Client]->Name, Frame.Name) << "client " << Client;
      EXPECT_EQ(Replicas[Client]->After, Frame.After) << "client " << Client;
    }
    Net->Tick(1);
    EXPECT_EQ(Net->GetServerDriver()->GetStats().ActorsWrittenLastFlush, 0);
  }
}

TEST_F(PropertyReplicationThreeClientsTest, ValuesChangingEveryFrameKeepEachClientsShare) {
  auto* Actor = SpawnNetActor<ANetTestPlainActor>(Net->GetServerWorld(), NAME_None, Net->GetServerPlayerController(0));
  Net->Tick(2);
  ANetTestPlainActor* Replicas[3] = {Net->FindReplica(0, Actor), Net->FindReplica(1, Actor), Net->FindReplica(2, Actor)};
  ASSERT_TRUE(Replicas[0] && Replicas[1] && Replicas[2]);
  for (int32 Frame = 1; Frame <= 4; ++Frame) {
    Actor->Health = Frame;
    Actor->OwnerOnlyValue = 100 + Frame;
    Actor->SkipOwnerValue = 200 + Frame;
    Actor->Speed = static_cast<float>(Frame) * 0.5f;
    Net->Tick(1);
    for (int32 Client = 0; Client < 3; ++Client) {
      const bool bOwner = Client == 0;
      EXPECT_EQ(Replicas[Client]->Health, Frame) << "client " << Client;
      EXPECT_EQ(Replicas[Client]->OwnerOnlyValue, bOwner ? 100 + Frame : 0) << "client " << Client;
      EXPECT_EQ(Replicas[Client]->SkipOwnerValue, bOwner ? 0 : 200 + Frame) << "client " << Client;
      EXPECT_EQ(Replicas[Client]->Speed, static_cast<float>(Frame) * 0.5f) << "client " << Client;
    }
  }
  // Nothing changes but the owner: the new owner gets the owner's value it never had, the
  // others keep theirs.
  Actor->SetOwner(Net->GetServerPlayerController(2));
  Net->Tick(2);
  EXPECT_EQ(Replicas[2]->OwnerOnlyValue, 104);
  EXPECT_EQ(Replicas[1]->OwnerOnlyValue, 0);
  EXPECT_EQ(Replicas[0]->SkipOwnerValue, 204) << "no longer the owner";
  // The next change after that goes to each by its new share.
  Actor->OwnerOnlyValue = 105;
  Actor->Health = 5;
  Net->Tick(1);
  EXPECT_EQ(Replicas[2]->OwnerOnlyValue, 105);
  EXPECT_EQ(Replicas[0]->OwnerOnlyValue, 104) << "kept from when it was the owner";
  for (ANetTestPlainActor* Replica : Replicas) EXPECT_EQ(Replica->Health, 5);
  // A new owner and new values in the same frame.
  Actor->SetOwner(Net->GetServerPlayerController(1));
  Actor->Health = 6;
  Actor->OwnerOnlyValue = 106;
  Actor->SkipOwnerValue = 206;
  Net->Tick(1);
  for (ANetTestPlainActor* Replica : Replicas) EXPECT_EQ(Replica->Health, 6);
  EXPECT_EQ(Replicas[1]->OwnerOnlyValue, 106);
  EXPECT_EQ(Replicas[2]->OwnerOnlyValue, 105);
  EXPECT_EQ(Replicas[2]->SkipOwnerValue, 206);
  EXPECT_EQ(Replicas[1]->SkipOwnerValue, 204) << "kept from before it owned the actor";
}

// Connections leaving and joining move the others' places in the server's list: the clients
// that stay keep getting every change, each by its share, and a newcomer starts from the
// current values.
TEST_F(PropertyReplicationThreeClientsTest, ClientsThatStayKeepFollowingAsOthersLeaveAndJoin) {
  auto* Actor = SpawnNetActor<ANetTestPlainActor>(Net->GetServerWorld(), NAME_None, Net->GetServerPlayerController(2));
  Net->Tick(2);
  TArray<ANetTestPlainActor*> Replicas = {Net->FindReplica(0, Actor), Net->FindReplica(1, Actor), Net->FindReplica(2, Actor)};
  ASSERT_TRUE(Replicas[0] && Replicas[1] && Replicas[2]);
  TArray<int32> Following = {0, 1, 2};
  auto Step = [&](int32 Frame) {
    Actor->Health = Frame;
    Actor->OwnerOnlyValue = 100 + Frame;
    Actor->SkipOwnerValue = 200 + Frame;
    Net->Tick(1);
    for (int32 Client : Following) {
      const bool bOwner = Client == 2;
      EXPECT_EQ(Replicas[Client]->Health, Frame) << "client " << Client << " frame " << Frame;
      EXPECT_EQ(Replicas[Client]->OwnerOnlyValue, bOwner ? 100 + Frame : 0) << "client " << Client << " frame " << Frame;
      if (!bOwner) EXPECT_EQ(Replicas[Client]->SkipOwnerValue, 200 + Frame) << "client " << Client << " frame " << Frame;
    }
  };
  for (int32 Frame = 1; Frame <= 3; ++Frame) Step(Frame);
  Net->RemoveClient(0);
  Following = {1, 2};
  for (int32 Frame = 4; Frame <= 6; ++Frame) Step(Frame);
  const int32 Late = Net->AddClient();
  ASSERT_EQ(Late, 3);
  Replicas.push_back(Net->FindReplica(Late, Actor));
  ASSERT_NE(Replicas[3], nullptr);
  EXPECT_EQ(Replicas[3]->Health, 6);
  EXPECT_EQ(Replicas[3]->SkipOwnerValue, 206);
  Following = {1, 2, 3};
  for (int32 Frame = 7; Frame <= 9; ++Frame) Step(Frame);
}

TEST_F(PropertyReplicationTest, PropertySwitchedOffPerSendGoesOutWhenSwitchedBackOn) {
  auto* Actor = SpawnNetActor<ANetTestActor>(Net->GetServerWorld());
  Net->Tick(1);
  auto* Replica = Net->FindReplica(0, Actor);
  ASSERT_NE(Replica, nullptr);
  Actor->bSendSwitchable = false;
  Actor->Switchable = 5;
  Actor->Health = 1;
  Net->Tick(2);
  EXPECT_EQ(Replica->Switchable, 0);
  EXPECT_EQ(Replica->Health, 1) << "other properties still flow";
  Actor->bSendSwitchable = true;
  Net->Tick(2);
  EXPECT_EQ(Replica->Switchable, 5);
}

TEST_F(PropertyReplicationTest, ReferenceToAnActorResolvesOnceThatActorReachesTheClient) {
  auto* Target = SpawnNetActor<ANetTestActor>(Net->GetServerWorld());
  Target->bAlwaysRelevant = false;
  Target->SetNetDormancy(DORM_Awake);
  Target->bOnlyRelevantToOwner = true;  // relevant to nobody yet
  auto* Holder = SpawnNetActor<ANetTestActor>(Net->GetServerWorld());
  Holder->Friend = Target;
  Net->Tick(2);
  auto* HolderReplica = Net->FindReplica(0, Holder);
  ASSERT_NE(HolderReplica, nullptr);
  EXPECT_EQ(HolderReplica->Friend.Get(), nullptr);

  Target->bAlwaysRelevant = true;
  Net->Tick(3);
  ASSERT_NE(Net->FindReplica(0, Target), nullptr);
  EXPECT_EQ(HolderReplica->Friend.Get(), Net->FindReplica(0, Target));
}

TEST_F(PropertyReplicationTest, LateJoinerGetsCurrentStateButNoInitialOnlyChanges) {
  auto* Actor = SpawnNetActor<ANetTestActor>(Net->GetServerWorld());
  Actor->InitialOnlyValue = 1;
  Net->Tick(1);
  Actor->InitialOnlyValue = 2;
  Actor->Health = 7;
  Net->Tick(1);
  const int32 Late = Net->AddClient();
  ASSERT_NE(Late, INDEX_NONE);
  Net->Tick(1);
  auto* LateReplica = Net->FindReplica(Late, Actor);
  ASSERT_NE(LateReplica, nullptr);
  EXPECT_EQ(LateReplica->Health, 7);
  EXPECT_EQ(LateReplica->InitialOnlyValue, 2) << "the value at its first send";
  EXPECT_EQ(Net->FindReplica(0, Actor)->InitialOnlyValue, 1);
}

TEST_F(PropertyReplicationTest, UnchangedActorsCostNothing) {
  for (int32 I = 0; I < 20; ++I) SpawnNetActor<ANetTestActor>(Net->GetServerWorld());
  // Long enough for the slow actors (the game state sends ten times a second) to open too.
  Net->Tick(10);
  EXPECT_EQ(Net->GetServerDriver()->GetStats().BytesSentLastFlush, 0u);
}

// An actor that has sent nothing for a while is checked the short way; every kind of change
// still reaches the clients: a value written without a mark, a weak reference set and cleared,
// a new owner, a component added and removed, and a sub-object registered.
TEST_F(PropertyReplicationTest, AQuietPlainActorStillSendsEveryKindOfChange) {
  auto* Actor = SpawnNetActor<ANetTestPlainActor>(Net->GetServerWorld());
  auto* Target = SpawnNetActor<ANetTestPlainActor>(Net->GetServerWorld());
  UNetTestComponent* Added = nullptr;
  UNetTestSubObject* Sub = nullptr;
  struct FStep {
    const char* Name;
    std::function<void()> Change;
    std::function<bool(int32 Client)> Arrived;
  };
  const FStep Steps[] = {
      {"a value", [&] { Actor->Health = 7; }, [&](int32 C) { return Net->FindReplica(C, Actor)->Health == 7; }},
      {"a weak reference",
       [&] { Actor->SetInstigator(Target); },
       [&](int32 C) { return Net->FindReplica(C, Actor)->GetInstigatorActor() == Net->FindReplica(C, Target); }},
      {"a weak reference cleared",
       [&] { Actor->SetInstigator(nullptr); },
       [&](int32 C) { return Net->FindReplica(C, Actor)->GetInstigatorActor() == nullptr; }},
      {"an owner",
       [&] { Actor->SetOwner(Target); },
       [&](int32 C) { return Net->FindReplica(C, Actor)->GetOwner() == Net->FindReplica(C, Target); }},
      {"a component",
       [&] {
         Added = Cast<UNetTestComponent>(
             Actor->AddComponentByClass(UNetTestComponent::StaticClass(), true, FTransform::Identity, false));
         Added->SetIsReplicated(true);
         Added->Counter = 4;
       },
       [&](int32 C) {
         auto* Replica = Net->FindReplica(C, Added);
         return Replica && Replica->Counter == 4;
       }},
      {"a component's value", [&] { Added->Counter = 5; }, [&](int32 C) { return Net->FindReplica(C, Added)->Counter == 5; }},
      {"a component removed",
       [&] { Added->DestroyComponent(); },
       [&](int32 C) {
         int32 Components = 0;
         Net->FindReplica(C, Actor)->ForEachComponent(false, [&](UActorComponent* Component) {
           Components += Component->IsA(UNetTestComponent::StaticClass()) && !Component->IsBeingDestroyed() ? 1 : 0;
         });
         return Components == 0;
       }},
      {"a sub-object",
       [&] {
         Sub = NewObject<UNetTestSubObject>(Actor, FName("Sub"));
         Sub->AddToRoot();  // sub-object lists hold weakly
         Sub->Score = 9;
         QD::Net::AddReplicatedSubObject(Actor, Sub);
       },
       [&](int32 C) {
         auto* Replica = Net->FindReplica(C, Sub);
         return Replica && Replica->Score == 9;
       }},
  };
  for (const FStep& Step : Steps) {
    Net->Tick(5);
    ASSERT_EQ(Net->GetServerDriver()->GetStats().BytesSentLastFlush, 0u) << "quiet before " << Step.Name;
    Step.Change();
    Net->Tick(1);
    for (int32 C = 0; C < Net->GetNumClients(); ++C) EXPECT_TRUE(Step.Arrived(C)) << Step.Name << " on client " << C;
  }
  Sub->RemoveFromRoot();
}

// A sub-object listed on a quiet actor by another actor's PreReplication earlier in the same
// pass travels in that pass: the pass does not keep believing that nothing is listed.
TEST_F(PropertyReplicationTest, ASubObjectListedDuringThePassReachesAQuietActorsClientsAtOnce) {
  auto* Lister = SpawnNetActor<ANetTestListingActor>(Net->GetServerWorld());
  auto* Quiet = SpawnNetActor<ANetTestWidePlainActor>(Net->GetServerWorld());
  Net->Tick(5);
  ASSERT_EQ(Net->GetServerDriver()->GetStats().BytesSentLastFlush, 0u);
  auto* Sub = NewObject<UNetTestSubObject>(Quiet, FName("Listed"));
  Sub->AddToRoot();  // sub-object lists hold weakly
  Sub->Score = 11;
  Lister->ListOn = Quiet;
  Lister->ListSub = Sub;
  Net->Tick(1);
  for (int32 C = 0; C < Net->GetNumClients(); ++C) {
    auto* Replica = Net->FindReplica(C, Sub);
    EXPECT_TRUE(Replica && Replica->Score == 11) << "client " << C;
  }
  QD::Net::RemoveReplicatedSubObject(Quiet, Sub);
  Sub->RemoveFromRoot();
}

// Quiet actors whose values stay as they are still follow their owners: one that gets an owner,
// and one whose owner is given to a player, are sent as that player's (an autonomous proxy
// there, simulated elsewhere).
TEST_F(PropertyReplicationTest, QuietActorsFollowANewOwnerAndTheirOwnersNewOwner) {
  auto* Owned = SpawnNetActor<ANetTestWidePlainActor>(Net->GetServerWorld());
  auto* Middle = SpawnNetActor<ANetTestWidePlainActor>(Net->GetServerWorld());
  auto* Unowned = SpawnNetActor<ANetTestWidePlainActor>(Net->GetServerWorld());
  Owned->SetOwner(Middle);
  for (AActor* Actor : {static_cast<AActor*>(Owned), static_cast<AActor*>(Unowned)}) Actor->SetAutonomousProxy(true);
  Net->Tick(5);
  ASSERT_EQ(Net->GetServerDriver()->GetStats().BytesSentLastFlush, 0u);
  ASSERT_EQ(Net->FindReplica(0, Owned)->GetLocalRole(), ROLE_SimulatedProxy);
  APlayerController* Player = Net->GetServerPlayerController(0);
  Middle->SetOwner(Player);
  Unowned->SetOwner(Player);
  Net->Tick(1);
  for (AActor* Actor : {static_cast<AActor*>(Owned), static_cast<AActor*>(Unowned)}) {
    EXPECT_EQ(Net->FindReplica(0, Actor)->GetLocalRole(), ROLE_AutonomousProxy) << Actor->GetName();
    for (int32 C = 1; C < Net->GetNumClients(); ++C) {
      EXPECT_EQ(Net->FindReplica(C, Actor)->GetLocalRole(), ROLE_SimulatedProxy) << Actor->GetName() << " on " << C;
    }
  }
}

}  // namespace
