// Behaviour-tree nodes running abilities: the request completes its node when its own ability
// ends (Failure once timed out), ignores other and later ends, acknowledges a cancellation it
// was asked to; the combat lease owns only what its own calls activate.

#include <gtest/gtest.h>

#include "BtDefinition.h"
#include "BtInstance.h"
#include "BtNodeDefinition.h"
#include "CharacterTestTypes.h"
#include "KestruneGame/AISystem/BtAbilityRequests.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

// Stays active until ended; refuses cancels while bStubborn is set.
class UBtRequestTestAbility : public UGameplayAbility {
  QD_CLASS(UBtRequestTestAbility, UGameplayAbility)
 public:
  // The fixture has a server world and no clients, so the ability is run by the server alone.
  UBtRequestTestAbility() { NetExecutionPolicy = EGameplayAbilityNetExecutionPolicy::ServerOnly; }
  bool CanBeCanceled() const override { return !bStubborn; }
  // Static, so one switch governs every instance and the derived class too; SetUp resets it
  // because a value would otherwise leak into the next test.
  static inline bool bStubborn = false;
};
// Ends itself inside its own activation, so it is already over before the call that activated it
// returns.
class UBtRequestTestEndsAtOnce : public UBtRequestTestAbility {
  QD_CLASS(UBtRequestTestEndsAtOnce, UBtRequestTestAbility)
 public:
  void ActivateAbility(const FGameplayAbilitySpecHandle&, const FGameplayAbilityActorInfo&,
                       const FGameplayAbilityActivationInfo&, const FGameplayEventData*) override {
    K2_EndAbility();
  }
};
// A running node whose cancellation waits for its request to let go.
class UBtRequestTestNode : public UBtTask {
  QD_CLASS(UBtRequestTestNode, UBtTask)
 public:
  // The tree creates the node from its class, so the node publishes itself here for the tests to
  // pass to a request or lease. Running keeps it open until something completes or cancels it.
  EBtResult Enter() override {
    Current = this;
    return EBtResult::Running;
  }
  // Returns the request's own answer, so the node can stop only when the request has let go. With
  // no request set it agrees to stop at once.
  bool Cancel(EBtExitReason) override { return Request ? Request->Cancel(true) : true; }
  void Exit(EBtExitReason Reason) override { Exits.push_back(Reason); }
  static inline UBtRequestTestNode* Current = nullptr;
  static inline UBtAbilityRequest* Request = nullptr;
  // Collects the exit reasons in order, so a test can check both the reason and that there was
  // exactly one exit.
  static inline TArray<EBtExitReason> Exits;
};

QD_IMPLEMENT_CLASS(UBtRequestTestAbility, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UBtRequestTestEndsAtOnce, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UBtRequestTestNode, KestruneGameTests) {}

namespace {

// Gives each test a server-side character with an ability system and a started one-node tree whose
// node is already running.
class BtAbilityRequestTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 0;
    return Options;
  }
  void SetUp() override {
    FNetTest::SetUp();
    // The statics outlive a test, so they are cleared before the tree starts; the first tick then
    // sets Current again, and the last assertion proves this run's node was entered.
    UBtRequestTestAbility::bStubborn = false;
    UBtRequestTestNode::Current = nullptr;
    UBtRequestTestNode::Request = nullptr;
    UBtRequestTestNode::Exits.clear();
    Character = Net->GetServerWorld()->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
    ASC = Character->GetKestruneAbilitySystemComponent();
    ASC->InitAbilityActorInfo(Character, Character);
    Definition = NewObject<UBtDefinition>(Character);
    ASSERT_TRUE(Definition->Compile(UBtNodeDefinition::MakeNode(UBtRequestTestNode::StaticClass(), "Node")))
        << Definition->GetLastError();
    Instance = NewObject<UBtInstance>(Character);
    ASSERT_TRUE(Instance->Initialize(Definition, NewObject<UBtContext>(Character)));
    ASSERT_TRUE(Instance->Start());
    Instance->Tick(0.0);  // the root is entered on the first tick
    ASSERT_NE(UBtRequestTestNode::Current, nullptr);
  }
  void TearDown() override {
    // Cleared before the world goes down, so a node cancelled during teardown agrees at once and
    // does not reach for a request of the finished test.
    UBtRequestTestNode::Request = nullptr;
    FNetTest::TearDown();
  }
  // Starts a request on behalf of the running node. The timeout is in seconds. bExpectStart is
  // about Start's return value alone: a request whose ability is already over when Start returns
  // still counts as started.
  UBtAbilityRequest* StartRequest(UClass* Ability, double Timeout, bool bExpectStart = true) {
    auto* Request = NewObject<UBtAbilityRequest>(Character);
    EXPECT_EQ(Request->Start(UBtRequestTestNode::Current, ASC, Ability, FGameplayEventData(), Timeout), bExpectStart);
    return Request;
  }
  // Gives a default handle when the request no longer has an ability, so it can also be called
  // after the end.
  FGameplayAbilitySpecHandle ActiveSpecOf(const UBtAbilityRequest* Request) const {
    const UGameplayAbility* Ability = Request->GetAbility();
    return Ability ? Ability->GetCurrentAbilitySpecHandle() : FGameplayAbilitySpecHandle();
  }

  ATestCharacter* Character = nullptr;
  UKestruneAbilitySystemComponent* ASC = nullptr;
  UBtDefinition* Definition = nullptr;
  UBtInstance* Instance = nullptr;
};

// Covers the three ends a request can see: another spec's, its own, and one that arrives after the
// result is settled.
TEST_F(BtAbilityRequestTest, TheRequestCompletesItsNodeOnceWhenItsOwnAbilityEnds) {
  UBtAbilityRequest* Request = StartRequest(UBtRequestTestAbility::StaticClass(), 100.0);
  ASSERT_NE(Request->GetAbility(), nullptr);
  EXPECT_EQ(Request->GetResult(), EBtResult::Running);

  // Another spec's end changes nothing.
  const FGameplayAbilitySpecHandle Other = ASC->GiveAbility(FGameplayAbilitySpec(UBtRequestTestAbility::StaticClass()));
  // The other spec has the same ability class, so a request that matched ends by class alone would
  // fail here.
  ASSERT_TRUE(ASC->TryActivateAbility(Other));
  ASC->CancelAbilityHandle(Other);
  EXPECT_EQ(Request->GetResult(), EBtResult::Running);

  Request->GetAbility()->K2_EndAbility();
  EXPECT_EQ(Request->GetResult(), EBtResult::Success);
  // The node's exit is checked after a tick of the tree, while the request's result is already set
  // when the ability ends.
  Instance->Tick(0.0);
  EXPECT_EQ(UBtRequestTestNode::Exits, TArray<EBtExitReason>{EBtExitReason::Succeeded});

  // A second end after the result changes nothing.
  const EBtResult Before = Request->GetResult();
  // The end is broadcast by hand because the ability has already ended and would not report a
  // second time by itself.
  ASC->OnAbilityEnded.Broadcast(FAbilityEndedData{Request->GetAbility(), ActiveSpecOf(Request), false, true});
  EXPECT_EQ(Request->GetResult(), Before);
}

// The result is known before Start returns. The node still counts as running after the tick, so no
// exit is recorded.
TEST_F(BtAbilityRequestTest, AnAbilityThatEndsDuringStartSucceedsWithoutCallingTheNodeBack) {
  UBtAbilityRequest* Request = StartRequest(UBtRequestTestEndsAtOnce::StaticClass(), 100.0);
  EXPECT_EQ(Request->GetResult(), EBtResult::Success);
  Instance->Tick(0.0);
  EXPECT_TRUE(UBtRequestTestNode::Exits.empty()) << "Start's caller reports the outcome itself";
}

TEST_F(BtAbilityRequestTest, ATimedOutRequestFailsItsNode) {
  UBtAbilityRequest* Request = StartRequest(UBtRequestTestAbility::StaticClass(), 0.5);
  // These ticks have to add up to at least the 0.5 s timeout, so the test needs 12.5 ms or more
  // per tick.
  Net->Tick(40);
  EXPECT_EQ(Request->GetResult(), EBtResult::Failure);
  Instance->Tick(0.0);
  EXPECT_EQ(UBtRequestTestNode::Exits, TArray<EBtExitReason>{EBtExitReason::Failed});
  EXPECT_EQ(ASC->FindAbilitySpecFromClass(UBtRequestTestAbility::StaticClass()), nullptr) << "the granted ability is cleared";

  // A timeout of 0 cancels the ability as soon as it runs: Failure, reported by Start's caller.
  UBtAbilityRequest* AtOnce = StartRequest(UBtRequestTestAbility::StaticClass(), 0.0);
  // StartRequest has also checked that Start returned true, so a caller must read the result as
  // well as the return value.
  EXPECT_EQ(AtOnce->GetResult(), EBtResult::Failure);
  // Accepts either outcome: the spec is already removed, or it is still there but no longer
  // active.
  EXPECT_FALSE(ASC->FindAbilitySpecFromClass(UBtRequestTestAbility::StaticClass()) &&
               ASC->FindAbilitySpecFromClass(UBtRequestTestAbility::StaticClass())->IsActive());
}

// Follows a cancellation that cannot complete at once: Stop reaches the node's Cancel, which asks
// the request, whose ability refuses while bStubborn is set.
TEST_F(BtAbilityRequestTest, ACancelThatWaitsForTheAbilityIsAcknowledgedWhenItEnds) {
  UBtRequestTestAbility::bStubborn = true;
  UBtAbilityRequest* Request = StartRequest(UBtRequestTestAbility::StaticClass(), 100.0);
  // Set only now, after the request exists, so that the node's Cancel is routed to it.
  UBtRequestTestNode::Request = Request;
  Instance->Stop(EBtExitReason::Cancelled);
  EXPECT_EQ(Instance->GetState(), EBtInstanceState::Stopping) << "the node waits for its ability";
  EXPECT_TRUE(UBtRequestTestNode::Exits.empty());

  UBtRequestTestAbility::bStubborn = false;
  // The request reports Success since its ability ended normally, yet the node exits as Cancelled,
  // because the stop was already under way.
  Request->GetAbility()->K2_EndAbility();
  EXPECT_EQ(Request->GetResult(), EBtResult::Success) << "ended by its owner, not timed out";
  Instance->Tick(0.0);
  EXPECT_EQ(UBtRequestTestNode::Exits, TArray<EBtExitReason>{EBtExitReason::Cancelled}) << "acknowledged, not completed";
  EXPECT_NE(Instance->GetState(), EBtInstanceState::Stopping);
}

// Uses one spec throughout, first activated directly and then through the lease, so the difference
// in ownership comes from who made the call and not from the ability.
TEST_F(BtAbilityRequestTest, TheLeaseOwnsOnlyWhatItsOwnCallsActivateAndEachOnce) {
  auto* Lease = NewObject<UBtCombatAbilityLease>(Character);
  ASSERT_TRUE(Lease->Start(UBtRequestTestNode::Current, ASC));
  const FGameplayAbilitySpecHandle Outside = ASC->GiveAbility(FGameplayAbilitySpec(UBtRequestTestAbility::StaticClass()));
  ASSERT_TRUE(ASC->TryActivateAbility(Outside));
  EXPECT_TRUE(Lease->Owned.empty()) << "activated outside the lease";
  // The pointer is kept across later activations; the checks below rely on the spec using the same
  // instance each time.
  UGameplayAbility* OutsideAbility = ASC->FindAbilitySpecFromHandle(Outside)->GetPrimaryInstance();
  EXPECT_FALSE(Lease->Owns(OutsideAbility));
  // Ended first, because the lease refuses to activate a spec that is already active.
  OutsideAbility->K2_EndAbility();

  ASSERT_TRUE(Lease->Activate(Outside));
  EXPECT_FALSE(Lease->Activate(Outside)) << "already active";
  OutsideAbility->K2_EndAbility();
  // A second activation through the lease after the first has ended: the instance is the same, so
  // the owned list must hold 1 entry and not 2.
  ASSERT_TRUE(Lease->Activate(Outside));
  EXPECT_EQ(Lease->Owned.size(), 1u) << "the same instance once";
  EXPECT_TRUE(Lease->Owns(OutsideAbility));
  // Cancelling empties the list and also closes the lease for good, which the last check shows
  // with a spec that could be activated before.
  EXPECT_TRUE(Lease->Cancel(false));
  EXPECT_TRUE(Lease->Owned.empty());
  EXPECT_FALSE(Lease->Activate(Outside)) << "a cancelled lease starts nothing";
}

}  // namespace
