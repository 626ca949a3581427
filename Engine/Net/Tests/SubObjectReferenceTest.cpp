// References to components and sub-objects that have not reached a client yet: written again
// until the object arrives, and settled as none once it never will.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Net/NetDriver.h"
#include "Net/ReplicatedSubObjects.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Object/WeakObjectPtr.h"
#include "NetTestHelpers.h"
#include "NetTestTypes.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

// Holds one replicated reference to any object.
class ANetReferenceHolder : public AActor {
  QD_CLASS(ANetReferenceHolder, AActor)
 public:
  ANetReferenceHolder() {
    bReplicates = true;
    bAlwaysRelevant = true;
  }
  TObjectPtr<UObject> Target;
};
QD_IMPLEMENT_CLASS(ANetReferenceHolder, QDNetTests) { QD_PROPERTY(R, Target).Replicated(); }

namespace {

class SubObjectReferenceTest : public FNetTest {
 protected:
  // The server's clock stands still: no keepalive, stamp or ping change comes at whim, so
  // quiet frames send nothing.
  FNetTestOptions GetNetOptions() const override { return {.ServerClock = [] { return 100.0; }}; }
  void TearDown() override {
    // A sub-object that went with its owner has already been freed.
    for (const TWeakObjectPtr<UObject>& Object : Rooted) {
      if (UObject* Live = Object.Get()) Live->RemoveFromRoot();
    }
    FNetTest::TearDown();
  }

  // A sub-object of Owner registered for replication (sub-object lists hold weakly).
  UNetTestSubObject* AddSubObject(AActor* Owner) {
    auto* Sub = NewObject<UNetTestSubObject>(Owner);
    Sub->AddToRoot();
    Rooted.push_back(Sub);
    Sub->Score = 3;
    QD::Net::AddReplicatedSubObject(Owner, Sub);
    return Sub;
  }

  UNetTestComponent* AddComponent(AActor* Owner) {
    auto* Component = Cast<UNetTestComponent>(
        Owner->AddComponentByClass(UNetTestComponent::StaticClass(), true, FTransform::Identity, false));
    Component->SetIsReplicated(true);
    return Component;
  }

  bool ClientTargetIs(int32 Client, const ANetReferenceHolder* Holder, const UObject* ServerTarget) const {
    const ANetReferenceHolder* Replica = Net->FindReplica(Client, Holder);
    const UObject* Expected = ServerTarget ? Net->FindReplica(Client, ServerTarget) : nullptr;
    return Replica && (!ServerTarget || Expected) && Replica->Target.Get() == Expected;
  }

  bool EveryClientTargets(const ANetReferenceHolder* Holder, const UObject* ServerTarget) const {
    for (int32 C = 0; C < Net->GetNumClients(); ++C) {
      if (!ClientTargetIs(C, Holder, ServerTarget)) return false;
    }
    return true;
  }

  TArray<TWeakObjectPtr<UObject>> Rooted;
};

// The holder comes first in the level, so each pass writes its reference before the object the
// reference names travels with its actor.
TEST_F(SubObjectReferenceTest, AReferenceWrittenBeforeItsObjectTravelsResolvesOnTheClient) {
  struct FCase {
    const char* Name;
    bool bSpawnOwnerWithTarget;                       // the owning actor opens in the same pass
    std::function<UObject*(AActor* Owner)> MakeTarget;
  };
  const FCase Cases[] = {
      {"a sub-object of an open actor", false, [&](AActor* Owner) -> UObject* { return AddSubObject(Owner); }},
      {"a component of an open actor", false, [&](AActor* Owner) -> UObject* { return AddComponent(Owner); }},
      {"a sub-object of an actor opening", true, [&](AActor* Owner) -> UObject* { return AddSubObject(Owner); }},
      {"a component of an actor opening", true, [&](AActor* Owner) -> UObject* { return AddComponent(Owner); }},
  };
  for (const FCase& Case : Cases) {
    auto* Holder = SpawnNetActor<ANetReferenceHolder>(Net->GetServerWorld());
    ANetTestActor* Owner = nullptr;
    if (!Case.bSpawnOwnerWithTarget) {
      Owner = SpawnNetActor<ANetTestActor>(Net->GetServerWorld());
      Net->Tick(1);
      ASSERT_NE(Net->FindReplica(0, Owner), nullptr) << Case.Name;
    }
    if (!Owner) Owner = SpawnNetActor<ANetTestActor>(Net->GetServerWorld());
    UObject* Target = Case.MakeTarget(Owner);
    Holder->Target = Target;
    EXPECT_TRUE(Net->TickUntil([&] { return EveryClientTargets(Holder, Target); }, 5)) << Case.Name;
    // Settled: nothing more is sent for it.
    Net->Tick(2);
    EXPECT_EQ(Net->GetServerDriver()->GetStats().BytesSentLastFlush, 0u) << Case.Name;
    Holder->Destroy();
    Owner->Destroy();
  }
}

TEST_F(SubObjectReferenceTest, AReferenceWaitsForItsActorToBecomeRelevant) {
  auto* Holder = SpawnNetActor<ANetReferenceHolder>(Net->GetServerWorld());
  auto* Owner = SpawnNetActor<ANetTestActor>(Net->GetServerWorld(), NAME_None, nullptr, FVector(10000, 0, 0));
  Owner->bAlwaysRelevant = false;
  Owner->NetCullDistanceSquared = 5000.f * 5000.f;
  UNetTestSubObject* Sub = AddSubObject(Owner);
  Holder->Target = Sub;
  Net->Tick(3);
  ASSERT_NE(Net->FindReplica(0, Holder), nullptr);
  EXPECT_EQ(Net->FindReplica(0, Owner), nullptr) << "out of range";
  EXPECT_EQ(Net->FindReplica(0, Holder)->Target.Get(), nullptr);

  Owner->SetActorLocation(FVector(100, 0, 0));
  EXPECT_TRUE(Net->TickUntil([&] { return EveryClientTargets(Holder, Sub); }, 5));
  EXPECT_EQ(Net->FindReplica(0, Sub)->Score, 3);
}

// Once the object can never reach the client the reference is none there, and the server
// stops writing it again.
TEST_F(SubObjectReferenceTest, AReferenceToAnObjectThatNeverTravelsSettlesAsNone) {
  struct FCase {
    const char* Name;
    bool bRegister;
    bool bDestroyBeforeItTravels;
  };
  const FCase Cases[] = {
      {"destroyed before it travelled", true, true},
      {"never registered", false, false},
  };
  for (const FCase& Case : Cases) {
    auto* Holder = SpawnNetActor<ANetReferenceHolder>(Net->GetServerWorld());
    auto* Owner = SpawnNetActor<ANetTestActor>(Net->GetServerWorld(), NAME_None, nullptr, FVector(10000, 0, 0));
    Owner->bAlwaysRelevant = false;
    Owner->NetCullDistanceSquared = 5000.f * 5000.f;
    auto* Sub = NewObject<UNetTestSubObject>(Owner);
    Sub->AddToRoot();
    Rooted.push_back(Sub);
    if (Case.bRegister) QD::Net::AddReplicatedSubObject(Owner, Sub);
    Holder->Target = Sub;
    Net->Tick(2);
    if (Case.bDestroyBeforeItTravels) {
      QD::Net::RemoveReplicatedSubObject(Owner, Sub);
      Sub->MarkAsGarbage();
    }
    Net->Tick(3);
    EXPECT_EQ(Net->GetServerDriver()->GetStats().BytesSentLastFlush, 0u) << Case.Name << ": still resent";

    // The owner arriving later brings nothing the reference could name.
    Owner->SetActorLocation(FVector(100, 0, 0));
    Net->Tick(2);
    for (int32 C = 0; C < Net->GetNumClients(); ++C) {
      ANetTestActor* ClientOwner = Net->FindReplica(C, Owner);
      ASSERT_NE(ClientOwner, nullptr) << Case.Name;
      EXPECT_EQ(Net->FindReplica(C, Holder)->Target.Get(), nullptr) << Case.Name;
      // The destroyed sub-object is freed by now: look for a copy below the client's owner.
      TArray<UObject*> Below;
      GetObjectsWithOuter(ClientOwner, Below);
      EXPECT_EQ(std::count_if(Below.begin(), Below.end(), [](UObject* Object) { return Object->IsA<UNetTestSubObject>(); }), 0)
          << Case.Name;
    }
    Holder->Destroy();
    Owner->Destroy();
  }
}

}  // namespace
