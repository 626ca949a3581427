// The ability system over the net driver: a client's pawn asks the server to activate,
// predicted activations run on both ends, cancels and input events travel with their keys, and
// the server refuses what the client may not do.

#include <gtest/gtest.h>

#include "Abilities/AbilitySystemComponent.h"
#include "Abilities/AbilityTask.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {
// Counts activations and ends per machine (keyed by whether the instance runs on the server).
struct FCounts {
  int32 Activated = 0;
  int32 Ended = 0;
  int32 Cancelled = 0;
  int32 Pressed = 0;
};
// Both ends run in this one process, so the tallies are globals kept apart by machine, and they
// outlive a single test. SetUp zeroes them for that reason.
FCounts GServer, GClient;
// Picks the tally from the authority flag in the instance's current actor info, so that info has
// to be set before an ability counts anything.
FCounts& CountsFor(const UGameplayAbility* Ability) {
  return Ability->GetCurrentActorInfo()->IsNetAuthority() ? GServer : GClient;
}
}  // namespace

// The shared probe. The subclasses below change only policies, flags and triggers in their
// constructors; the counting stays here, so one set of tallies serves them all.
class UAbilityTestAbility : public UGameplayAbility {
  QD_CLASS(UAbilityTestAbility, UGameplayAbility)
 public:
  void ActivateAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                       const FGameplayAbilityActivationInfo& ActivationInfo, const FGameplayEventData* Event) override {
    ++CountsFor(this).Activated;
    if (bWaitForPress) {
      // The lambda is bound before ReadyForActivation starts the task, so a press that the task
      // reports while starting would still be counted.
      auto* Task = UAbilityTask_WaitInputPress::WaitInputPress(this);
      Task->OnPress.AddLambda([this](float) { ++CountsFor(this).Pressed; });
      Task->ReadyForActivation();
    }
    // Event is null when an activation carries no payload; the last magnitude then stays as it
    // was.
    if (Event) LastEventMagnitude = Event->EventMagnitude;
    // Ending comes last, after the activation is counted and the payload read, because it closes
    // the ability from within its own activation.
    if (bEndAtOnce) K2_EndAbility();
  }
  void EndAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                  const FGameplayAbilityActivationInfo& ActivationInfo, bool bReplicate, bool bWasCancelled) override {
    // The check has to run before Super, which does the ending; afterwards the ability would no
    // longer count as one that can be ended. An end call that fails the check is passed on but not
    // counted. The conditional yields a reference, so the increment lands in the chosen field.
    if (IsEndAbilityValid(Handle, ActorInfo)) ++(bWasCancelled ? CountsFor(this).Cancelled : CountsFor(this).Ended);
    Super::EndAbility(Handle, ActorInfo, ActivationInfo, bReplicate, bWasCancelled);
  }
  bool bWaitForPress = false;
  bool bEndAtOnce = false;
  // Static, so it can be read after an instance is gone. Server and client share the one value,
  // and SetUp does not reset it.
  static inline float LastEventMagnitude = 0.f;
};
class UAbilityTestServerOnly : public UAbilityTestAbility {
  QD_CLASS(UAbilityTestServerOnly, UAbilityTestAbility)
 public:
  UAbilityTestServerOnly() { NetExecutionPolicy = EGameplayAbilityNetExecutionPolicy::ServerOnly; }
};
class UAbilityTestLocalOnly : public UAbilityTestAbility {
  QD_CLASS(UAbilityTestLocalOnly, UAbilityTestAbility)
 public:
  UAbilityTestLocalOnly() { NetExecutionPolicy = EGameplayAbilityNetExecutionPolicy::LocalOnly; }
};
class UAbilityTestWaitsForPress : public UAbilityTestAbility {
  QD_CLASS(UAbilityTestWaitsForPress, UAbilityTestAbility)
 public:
  UAbilityTestWaitsForPress() { bWaitForPress = true; }
};
class UAbilityTestTriggered : public UAbilityTestAbility {
  QD_CLASS(UAbilityTestTriggered, UAbilityTestAbility)
 public:
  UAbilityTestTriggered() {
    InstancingPolicy = EGameplayAbilityInstancingPolicy::InstancedPerExecution;
    NetExecutionPolicy = EGameplayAbilityNetExecutionPolicy::ServerOnly;
    bEndAtOnce = true;
    // Listens for the parent tag only; the event test sends a child of it to show that the match
    // follows the tag hierarchy.
    AbilityTriggers.push_back({UGameplayTagsManager::Get().AddNativeGameplayTag("AbilityTest.Event"),
                               EGameplayAbilityTriggerSource::GameplayEvent});
  }
};
class UAbilityTestOnce : public UAbilityTestAbility {
  QD_CLASS(UAbilityTestOnce, UAbilityTestAbility)
 public:
  UAbilityTestOnce() {
    NetExecutionPolicy = EGameplayAbilityNetExecutionPolicy::ServerOnly;
    // Ending inside the activation lets the give-once test look for the spec's removal straight
    // after the call, without a tick.
    bEndAtOnce = true;
  }
};

class AAbilityTestPawn : public APawn {
  QD_CLASS(AAbilityTestPawn, APawn)
 public:
  AAbilityTestPawn() {
    SetReplicates(true);
    // The constructor runs for the server's pawn and for the client's replica alike, so each has a
    // component of its own under the same name.
    Abilities = CreateDefaultSubobject<UAbilitySystemComponent>("AbilitySystemComponent");
  }
  TObjectPtr<UAbilitySystemComponent> Abilities;
};

QD_IMPLEMENT_CLASS(UAbilityTestAbility, QDAbilitiesTests) {}
QD_IMPLEMENT_CLASS(UAbilityTestServerOnly, QDAbilitiesTests) {}
QD_IMPLEMENT_CLASS(UAbilityTestLocalOnly, QDAbilitiesTests) {}
QD_IMPLEMENT_CLASS(UAbilityTestWaitsForPress, QDAbilitiesTests) {}
QD_IMPLEMENT_CLASS(UAbilityTestTriggered, QDAbilitiesTests) {}
QD_IMPLEMENT_CLASS(UAbilityTestOnce, QDAbilitiesTests) {}
QD_IMPLEMENT_CLASS(AAbilityTestPawn, QDAbilitiesTests) { QD_PROPERTY(R, Abilities); }

namespace {

// One server and one client. Pawn is the server's actor and Replica the client's copy of it; tests
// act on one and tick the net until the other shows the effect.
class AbilitySystemNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    return Options;
  }
  void SetUp() override {
    FNetTest::SetUp();
    GServer = GClient = FCounts();
    Pawn = Net->GetServerWorld()->SpawnActor<AAbilityTestPawn>(FVector::ZeroVector, FRotator::ZeroRotator);
    // Possession has to come before the wait below, which ends only when the replica has a
    // controller too.
    Net->GetServerPlayerController(0)->Possess(Pawn);
    Pawn->Abilities->InitAbilityActorInfo(Pawn, Pawn);
    // The predicate stores the replica as it looks for it, so Replica is set once the wait
    // succeeds. On a timeout the assertion leaves SetUp before the next line uses the pointer, and
    // gtest then skips the test body.
    ASSERT_TRUE(Net->TickUntil([&] { return (Replica = Net->FindReplica(0, Pawn)) != nullptr && Replica->GetController(); }));
    // Each end sets up its own actor info. CountsFor relies on it to tell the client's instance
    // from the server's.
    Replica->Abilities->InitAbilityActorInfo(Replica, Replica);
  }
  // Gives the ability on the server and ticks until the client can find the same handle, so that
  // tests may use ClientSpec at once. It uses EXPECT because a fatal gtest assertion needs a
  // function returning void; after a timeout the handle is still returned.
  FGameplayAbilitySpecHandle GiveAndReplicate(UClass* Ability) {
    const FGameplayAbilitySpecHandle Handle = Pawn->Abilities->GiveAbility(FGameplayAbilitySpec(Ability));
    EXPECT_TRUE(Net->TickUntil([&] { return ClientSpec(Handle) != nullptr; }, 60)) << "the ability spec reaches the owner";
    return Handle;
  }
  // Both helpers look the handle up anew on each call, so a wait predicate sees the current state.
  // The result is null while that end does not hold the spec.
  FGameplayAbilitySpec* ServerSpec(FGameplayAbilitySpecHandle H) { return Pawn->Abilities->FindAbilitySpecFromHandle(H); }
  FGameplayAbilitySpec* ClientSpec(FGameplayAbilitySpecHandle H) { return Replica->Abilities->FindAbilitySpecFromHandle(H); }

  AAbilityTestPawn* Pawn = nullptr;
  AAbilityTestPawn* Replica = nullptr;
};

TEST_F(AbilitySystemNetTest, APredictedActivationRunsOnBothEndsAndItsCancelFollows) {
  const FGameplayAbilitySpecHandle Handle = GiveAndReplicate(UAbilityTestAbility::StaticClass());
  ASSERT_NE(ClientSpec(Handle)->GetPrimaryInstance(), nullptr) << "per-actor abilities are instanced on give";

  EXPECT_TRUE(Replica->Abilities->TryActivateAbility(Handle));
  // No tick has run since the call, so this count can only come from the client acting ahead of
  // the server.
  EXPECT_EQ(GClient.Activated, 1) << "predicted at once";
  EXPECT_EQ(ClientSpec(Handle)->GetPrimaryInstance()->GetCurrentActivationInfo().ActivationMode,
            EGameplayAbilityActivationMode::Predicting);
  // The request needs ticks to cross the net; the server's spec turns active once it has run the
  // ability itself.
  ASSERT_TRUE(Net->TickUntil([&] { return ServerSpec(Handle)->IsActive(); }, 10));
  EXPECT_EQ(GServer.Activated, 1);
  // The client's instance goes from Predicting to Confirmed only after the server's answer has
  // come back, hence a second wait.
  ASSERT_TRUE(Net->TickUntil([&] {
    return ClientSpec(Handle)->GetPrimaryInstance()->GetCurrentActivationInfo().ActivationMode ==
           EGameplayAbilityActivationMode::Confirmed;
  }, 10)) << "the server confirms the prediction";
  // Equal keys show that the server ran the client's own prediction and did not start an unrelated
  // activation.
  EXPECT_EQ(ServerSpec(Handle)->GetPrimaryInstance()->GetCurrentActivationInfo().GetActivationPredictionKey(),
            ClientSpec(Handle)->GetPrimaryInstance()->GetCurrentActivationInfo().GetActivationPredictionKey());

  // A cancel on the server reaches the client; a second activation while active is refused.
  EXPECT_FALSE(Pawn->Abilities->TryActivateAbility(Handle));
  Pawn->Abilities->CancelAbilityHandle(Handle);
  // The server's side ends within the cancel call, so it is checked without ticking, while the
  // client's side needs the wait below.
  EXPECT_FALSE(ServerSpec(Handle)->IsActive());
  ASSERT_TRUE(Net->TickUntil([&] { return !ClientSpec(Handle)->IsActive(); }, 10));
  EXPECT_EQ(GServer.Cancelled, 1);
  EXPECT_EQ(GClient.Cancelled, 1);

  // And a client's cancel reaches the server.
  ASSERT_TRUE(Replica->Abilities->TryActivateAbility(Handle));
  ASSERT_TRUE(Net->TickUntil([&] { return ServerSpec(Handle)->IsActive(); }, 10));
  Replica->Abilities->CancelAbilityHandle(Handle);
  EXPECT_TRUE(Net->TickUntil([&] { return !ServerSpec(Handle)->IsActive(); }, 10));
  // One cancel came from the server's own call above and one from the client, which makes two.
  EXPECT_EQ(GServer.Cancelled, 2);
}

TEST_F(AbilitySystemNetTest, ServerOnlyAbilitiesRunOnTheServerAtTheClientsRequest) {
  const FGameplayAbilitySpecHandle Handle = GiveAndReplicate(UAbilityTestServerOnly::StaticClass());
  // True here means only that the request went out; the ability itself runs later, on the server.
  EXPECT_TRUE(Replica->Abilities->TryActivateAbility(Handle)) << "the request was sent";
  EXPECT_FALSE(Replica->Abilities->TryActivateAbility(Handle, /*bAllowRemoteActivation=*/false) && GClient.Activated > 0);
  ASSERT_TRUE(Net->TickUntil([&] { return GServer.Activated == 1; }, 10));
  // A wait cannot prove that something does not happen, so a few more ticks give a stray client
  // activation time to show up.
  Net->Tick(3);
  EXPECT_EQ(GClient.Activated, 0) << "server-only abilities never run on the client";
}

TEST_F(AbilitySystemNetTest, TheServerRefusesWhatTheClientMayNotRun) {
  const FGameplayAbilitySpecHandle LocalOnly = GiveAndReplicate(UAbilityTestLocalOnly::StaticClass());
  // A client that asks by hand for a local-only ability, or for a handle it was never given.
  Replica->Abilities->ServerTryActivateAbility(LocalOnly, false, FPredictionKey());
  // The server never gave out this handle, so its lookup has no spec to activate.
  Replica->Abilities->ServerTryActivateAbility(FGameplayAbilitySpecHandle{4711}, false, FPredictionKey());
  Replica->Abilities->ServerSetReplicatedEvent(200, LocalOnly, FPredictionKey(), FPredictionKey());
  // The direct server calls above skip the client's own checks in TryActivateAbility. These ticks
  // let them arrive, so the zero below reflects the server's refusal and not a request still under
  // way.
  Net->Tick(5);
  EXPECT_EQ(GServer.Activated, 0);
  EXPECT_FALSE(ServerSpec(LocalOnly)->IsActive());
  EXPECT_TRUE(Replica->Abilities->TryActivateAbility(LocalOnly)) << "it runs where it belongs";
  // A local-only ability runs within the call, so its count is checked without a tick.
  EXPECT_EQ(GClient.Activated, 1);
}

TEST_F(AbilitySystemNetTest, AnInputPressOfAPredictedActivationReachesTheServersTask) {
  const FGameplayAbilitySpecHandle Handle = GiveAndReplicate(UAbilityTestWaitsForPress::StaticClass());
  ASSERT_TRUE(Replica->Abilities->TryActivateAbility(Handle));
  // The server's instance has to be active first, since its activation is what creates the task
  // that waits for the press.
  ASSERT_TRUE(Net->TickUntil([&] { return ServerSpec(Handle)->IsActive(); }, 10));
  UGameplayAbility* ClientInstance = ClientSpec(Handle)->GetPrimaryInstance();
  // Handle and prediction key together name the activation the press belongs to. The call fires
  // the client's task at once, and that task passes the press on to the server.
  Replica->Abilities->InvokeReplicatedEvent(EAbilityGenericReplicatedEvent::InputPressed, Handle,
                                            ClientInstance->GetCurrentActivationInfo().GetActivationPredictionKey());
  EXPECT_EQ(GClient.Pressed, 1);
  EXPECT_TRUE(Net->TickUntil([&] { return GServer.Pressed == 1; }, 10)) << "sent on by the client's task";
  // An event for a handle the client does not hold is dropped by the server.
  Replica->Abilities->ServerSetReplicatedEvent(static_cast<uint8>(EAbilityGenericReplicatedEvent::InputPressed),
                                               FGameplayAbilitySpecHandle{4711}, FPredictionKey{1}, FPredictionKey());
  Net->Tick(3);
  // Still one: the press from the client's task was counted, the one with the unknown handle was
  // not.
  EXPECT_EQ(GServer.Pressed, 1);
}

TEST_F(AbilitySystemNetTest, EventsTriggerAbilitiesAndGiveOnceClearsAfterItsActivation) {
  GiveAndReplicate(UAbilityTestTriggered::StaticClass());
  FGameplayEventData Payload;
  Payload.EventMagnitude = 3.f;
  const FGameplayTag Child = UGameplayTagsManager::Get().AddNativeGameplayTag("AbilityTest.Event.Child");
  // The return value is the number of abilities the event triggered: 1 for the child tag, and 0
  // for the unrelated tag below. The ability runs within the call, so the magnitude can be read
  // right after it.
  EXPECT_EQ(Pawn->Abilities->HandleGameplayEvent(Child, &Payload), 1) << "a child tag triggers a parent's listener";
  EXPECT_EQ(UAbilityTestAbility::LastEventMagnitude, 3.f);
  EXPECT_EQ(Pawn->Abilities->HandleGameplayEvent(UGameplayTagsManager::Get().AddNativeGameplayTag("AbilityTest.Other"), &Payload), 0);

  FGameplayAbilitySpec Once(UAbilityTestOnce::StaticClass());
  const FGameplayAbilitySpecHandle Handle = Pawn->Abilities->GiveAbilityAndActivateOnce(Once);
  EXPECT_TRUE(Handle.IsValid());
  // The handle is a plain value and stays valid after its spec is removed, so only the lookup
  // shows that the ability is gone.
  EXPECT_EQ(ServerSpec(Handle), nullptr) << "gone once its one activation ended";
}

TEST_F(AbilitySystemNetTest, BlockedTagsAndOwnedTagEventsCountParents) {
  const FGameplayTag Parent = UGameplayTagsManager::Get().AddNativeGameplayTag("AbilityTest.Block");
  const FGameplayTag Child = UGameplayTagsManager::Get().AddNativeGameplayTag("AbilityTest.Block.Child");
  UAbilitySystemComponent* ASC = Pawn->Abilities.Get();
  int32 Events = 0;
  ASC->RegisterGameplayTagEvent(Parent).AddLambda([&](const FGameplayTag, int32) { ++Events; });
  // Each add of the child also counts for its parent. The parent goes from 0 to 1, which fires the
  // event, then from 1 to 2, which does not. Removing 2 at once takes it back to 0 and fires the
  // second event.
  ASC->AddLooseGameplayTag(Child);
  ASC->AddLooseGameplayTag(Child);
  EXPECT_EQ(ASC->GetTagCount(Parent), 2);
  EXPECT_EQ(Events, 1) << "new-or-removed fires on appearing only";
  ASC->RemoveLooseGameplayTag(Child, 2);
  EXPECT_FALSE(ASC->HasMatchingGameplayTag(Parent));
  EXPECT_EQ(Events, 2);

  // Blocking the parent blocks abilities tagged with its child. The matching unblock has to name
  // the same tag to lift it.
  ASC->BlockAbilitiesWithTags(FGameplayTagContainer(Parent));
  EXPECT_TRUE(ASC->AreAbilityTagsBlocked(FGameplayTagContainer(Child)));
  ASC->UnBlockAbilitiesWithTags(FGameplayTagContainer(Parent));
  EXPECT_FALSE(ASC->AreAbilityTagsBlocked(FGameplayTagContainer(Child)));
}

}  // namespace
