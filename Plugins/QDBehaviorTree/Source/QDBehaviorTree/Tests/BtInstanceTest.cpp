#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "BtTestTypes.h"
#include "Object/Reflection.h"
#include "Tags/GameplayTagsManager.h"

using namespace BtTest;
using FBtInstanceTest = FBtTest;

TEST_F(FBtInstanceTest, BadElapsedTimeFaultsButFinishesTheTick) {
  for (double Bad : {std::nan(""), std::numeric_limits<double>::infinity(), -1.0}) {
    Calls().clear();
    UBtInstance* Instance = Run(Compile(Collection(EBtNodeKind::Sequence, "Root", {Task("A")})));
    Instance->Tick(Bad);
    EXPECT_EQ(Instance->GetState(), EBtInstanceState::Faulted);
    EXPECT_EQ(Instance->GetLastError(), "Root: Tick requires finite, nonnegative elapsed game time.");
    EXPECT_EQ(Instance->GetGameTime(), 0.0);
    EXPECT_FALSE(Instance->HasActiveWork());
    EXPECT_EQ(TracesOf(Instance, EBtTraceKind::Fault).size(), 1u);
  }
}

TEST_F(FBtInstanceTest, RootLoopsWithNewActivations) {
  UBtInstance* Instance = Run(Compile(Succeed("Done")));
  EXPECT_EQ(Instance->Tick(0.1), EBtResult::Success);
  EXPECT_EQ(Instance->GetPhase(0), EBtPhase::Complete);
  const int64 First = Instance->GetActivationToken(0).Activation;
  EXPECT_EQ(Instance->Tick(0.1), EBtResult::Success);
  EXPECT_GT(Instance->GetActivationToken(0).Activation, First);
  EXPECT_EQ(Joined(), "Enter:Done Exit:Done Enter:Done Exit:Done");
}

TEST_F(FBtInstanceTest, FailedProbeNeverEntersOrActivates) {
  Scripts()["Closed"].CanEnter = [](UBtTestTask&) { return false; };
  UBtInstance* Instance = Run(Compile(Collection(EBtNodeKind::Sequence, "S", {Task("Closed")})));
  EXPECT_EQ(Instance->Tick(0.1), EBtResult::Failure);
  EXPECT_EQ(Instance->GetActivationToken(1).Activation, 0);
  EXPECT_EQ(Instance->GetResult(1), EBtResult::Failure);
  EXPECT_EQ(Joined(), "");
  UBtTestGuard::bOpen = false;
  UBtInstance* Guarded = Run(Compile(Task("G")->Guard(UBtTestGuard::StaticClass())));
  EXPECT_EQ(Guarded->Tick(0.1), EBtResult::Failure);
  EXPECT_EQ(TracesOf(Guarded, EBtTraceKind::GuardEnter).at(0).Detail, UBtTestGuard::StaticClass()->GetName());
}

TEST_F(FBtInstanceTest, CompletionTokensAreChecked) {
  UBtInstance* Instance = Run(Compile(Collection(EBtNodeKind::Sequence, "S", {Task("Async")})));
  Instance->Tick(0.1);
  UBtTestTask* Node = Cast<UBtTestTask>(Instance->GetNode(1));
  const FBtActivationToken Token = Node->SavedToken;
  ASSERT_NE(Token.Activation, 0);

  FBtActivationToken Stale = Token;
  Stale.Activation -= 1;
  FBtActivationToken Foreign = Token;
  Foreign.Instance = FGuid::NewGuid();
  FBtActivationToken Zero = Token;
  Zero.Activation = 0;
  EXPECT_FALSE(Instance->Complete(Stale, EBtResult::Success));
  EXPECT_FALSE(Instance->Complete(Foreign, EBtResult::Success));
  EXPECT_FALSE(Instance->Complete(Zero, EBtResult::Success));
  EXPECT_FALSE(Instance->Complete(Token, EBtResult::Running));
  EXPECT_EQ(TracesOf(Instance, EBtTraceKind::RejectedCallback).size(), 4u);
  EXPECT_FALSE(Instance->AcknowledgeCancellation(Token));

  EXPECT_TRUE(Node->Complete(Token, EBtResult::Success));
  EXPECT_FALSE(Node->Complete(Token, EBtResult::Success));
  EXPECT_EQ(Instance->GetPhase(1), EBtPhase::Running);
  EXPECT_EQ(Instance->Tick(0.1), EBtResult::Success);
  EXPECT_EQ(TracesOf(Instance, EBtTraceKind::Completion).size(), 1u);
  EXPECT_FALSE(Instance->Complete(Token, EBtResult::Success));
}

TEST_F(FBtInstanceTest, EventsAreQueuedDeliveredAndLimited) {
  const FGameplayTag Tag = UGameplayTagsManager::Get().AddNativeGameplayTag("Test.Bt.Event");
  UBtInstance* Instance = Run(Compile(Collection(EBtNodeKind::ParallelAll, "P", {Task("A"), Task("B")})));
  Instance->Tick(0.1);
  FBtEvent Event;
  EXPECT_FALSE(Instance->SendEvent(Event));  // no tag
  Event.Tag = Tag;
  for (int32 I = 0; I < 256; ++I) ASSERT_TRUE(Instance->SendEvent(Event));
  EXPECT_FALSE(Instance->SendEvent(Event));
  Calls().clear();
  Instance->Tick(0.1);
  int32 Delivered = 0;
  for (const FString& Entry : Calls()) Delivered += Entry.starts_with("Event:");
  EXPECT_EQ(Delivered, 256 * 2);  // both running tasks get every event
  EXPECT_TRUE(Instance->SendEvent(Event));
}

TEST_F(FBtInstanceTest, CancellationWaitsForAcknowledgementWithinTimeout) {
  Scripts()["Slow"].Cancel = [](UBtTestTask&, EBtExitReason) { return false; };
  UBtInstance* Instance = Run(Compile(Collection(EBtNodeKind::Sequence, "S", {Task("Slow")})));
  Instance->Tick(0.1);
  UBtTestTask* Node = Cast<UBtTestTask>(Instance->GetNode(1));
  Instance->Stop(EBtExitReason::Shutdown);
  EXPECT_EQ(Instance->GetState(), EBtInstanceState::Stopping);
  EXPECT_EQ(Instance->GetPhase(1), EBtPhase::Stopping);
  Instance->Reset();
  EXPECT_EQ(Instance->GetLastError(), "Cannot reset during callbacks or while work is owned; stop and await cleanup first.");
  Instance->Tick(4.0);
  EXPECT_EQ(Instance->GetState(), EBtInstanceState::Stopping);
  EXPECT_TRUE(Node->AcknowledgeCancellation(Node->SavedToken));
  Instance->Tick(0.5);
  EXPECT_EQ(Instance->GetState(), EBtInstanceState::Stopped);
  EXPECT_EQ(Node->Exits, (TArray<EBtExitReason>{EBtExitReason::Shutdown}));
  Instance->Reset();
  EXPECT_FALSE(Instance->IsInitialized());
}

TEST_F(FBtInstanceTest, ZeroOrInfiniteTimeoutFaultsAtOnce) {
  for (double Timeout : {0.0, std::numeric_limits<double>::infinity()}) {
    Scripts()["Slow"].Cancel = [](UBtTestTask&, EBtExitReason) { return false; };
    UBtDefinition* Definition = Compile(Collection(EBtNodeKind::Sequence, "S", {Task("Slow")}));
    UBtInstance* Instance = NewObject<UBtInstance>();
    Instance->CancellationTimeout = Timeout;
    ASSERT_TRUE(Instance->Initialize(Definition, NewObject<UBtContext>()));
    Instance->Start();
    Instance->Tick(0.1);
    Instance->Stop(EBtExitReason::Shutdown);
    EXPECT_EQ(Instance->GetState(), EBtInstanceState::Faulted);
    EXPECT_EQ(Instance->GetLastError(),
              "S/0:Slow: Cancellation timed out; owned work remains retained pending acknowledgement.");
    EXPECT_EQ(Instance->GetPhase(1), EBtPhase::Stopping);
  }
}

TEST_F(FBtInstanceTest, StopInsideCallbackIsAppliedLaterInTheTick) {
  UBtInstance* Instance = nullptr;
  Scripts()["Stopper"].Enter = [&Instance](UBtTestTask&) {
    Instance->Stop(EBtExitReason::Shutdown);
    EXPECT_EQ(Instance->GetPhase(1), EBtPhase::Running);
    return EBtResult::Running;
  };
  Instance = Run(Compile(Collection(EBtNodeKind::Sequence, "S", {Task("Stopper")})));
  Instance->Tick(0.1);
  EXPECT_EQ(Instance->GetState(), EBtInstanceState::Stopped);
  EXPECT_EQ(Joined(), "Enter:Stopper Cancel:Stopper Exit:Stopper");
}

TEST_F(FBtInstanceTest, WorkBudgetIsClampedAndFaults) {
  UBtDefinition* Definition = Compile(Collection(EBtNodeKind::Sequence, "S", {Task("A")}));
  UBtInstance* Instance = NewObject<UBtInstance>();
  Instance->MaxWorkPerTick = 0;
  ASSERT_TRUE(Instance->Initialize(Definition, NewObject<UBtContext>()));
  Instance->Start();
  Instance->Tick(0.1);
  EXPECT_EQ(Instance->GetState(), EBtInstanceState::Faulted);
  EXPECT_TRUE(Instance->GetLastError().ends_with("Traversal/check work budget exhausted."));
}

TEST_F(FBtInstanceTest, TraceIsBoundedPerTick) {
  const FGameplayTag Tag = UGameplayTagsManager::Get().AddNativeGameplayTag("Test.Bt.Trace");
  UBtInstance* Instance = Run(Compile(Task("A")));
  Instance->Tick(0.1);
  Scripts()["A"].OnEvent = [](UBtTestTask&, const FBtEvent&) {};
  FBtEvent Event;
  Event.Tag = Tag;
  for (int32 I = 0; I < 256; ++I) Instance->SendEvent(Event);
  Instance->Tick(0.1);
  const TArray<FBtTraceEvent> Events = Instance->GetTraceEvents();
  EXPECT_EQ(Events.size(), 256u);
  EXPECT_GT(Instance->GetDroppedTraceEvents(), 0);
  // Entries stay intact while the trace outgrows its first room.
  const auto Delivered = std::count_if(Events.begin(), Events.end(), [](const FBtTraceEvent& E) {
    return E.Kind == EBtTraceKind::EventDelivered && E.Detail == "Test.Bt.Trace" && E.Token.Occurrence == 0;
  });
  EXPECT_GE(Delivered, 250);
  Instance->Tick(0.1);
  EXPECT_EQ(Instance->GetDroppedTraceEvents(), 0);

  UBtInstance* Deciding = nullptr;
  UBtNodeDefinition* Root = UBtNodeDefinition::MakeNode(UBtTestTask::StaticClass(), "B");
  Scripts()["B"].Enter = [](UBtTestTask& Node) {
    Node.SendEvent(FBtEvent());  // rejected: traced with an empty tag
    return EBtResult::Running;
  };
  Deciding = Run(Compile(Root));
  Deciding->Tick(0.1);
  EXPECT_EQ(TracesOf(Deciding, EBtTraceKind::EventRejected).size(), 1u);
}

TEST_F(FBtInstanceTest, InitializationRules) {
  UBtDefinition* Definition = Compile(Task("A"));
  UBtContext* Context = NewObject<UBtContext>();
  UBtInstance* First = NewObject<UBtInstance>();
  ASSERT_TRUE(First->Initialize(Definition, Context));
  EXPECT_FALSE(First->Initialize(Definition, Context));
  EXPECT_EQ(First->GetLastError(), "Reset the instance before initialization; reentrant initialization is not allowed.");
  UBtInstance* Second = NewObject<UBtInstance>();
  EXPECT_FALSE(Second->Initialize(Definition, Context));
  EXPECT_EQ(Second->GetLastError(), "Context already belongs to another instance; share definitions, not mutable context.");
  EXPECT_FALSE(Second->Initialize(NewObject<UBtDefinition>(), NewObject<UBtContext>()));
  EXPECT_EQ(Second->GetLastError(), "Initialization requires a compiled definition and a valid context.");
  First->Reset();
  EXPECT_TRUE(Second->Initialize(Definition, Context));
  EXPECT_EQ(Second->GetNodeCount(), 1);
}

TEST_F(FBtInstanceTest, RandomSeedDerivesFromInstanceIdUnlessSet) {
  // The stream is observable through a random control's draw; two instances with the same seed agree.
  auto Picks = [this](int32 Seed) {
    UBtNodeDefinition* Root = UBtNodeDefinition::MakeCollection(EBtNodeKind::Random, "R");
    for (const char* Label : {"A", "B", "C", "D"}) Root->AddChild(Task(Label));
    UBtInstance* Instance = NewObject<UBtInstance>();
    Instance->RandomSeed = Seed;
    EXPECT_TRUE(Instance->Initialize(Compile(Root), NewObject<UBtContext>()));
    Instance->Start();
    Instance->Tick(0.1);
    return TracesOf(Instance, EBtTraceKind::RandomChoice).at(0).Detail;
  };
  EXPECT_EQ(Picks(7), Picks(7));
}

// The node objects of an instance share one block: one kept past its instance's release stays
// whole while the others are collected, and the block goes with the last of them.
TEST_F(FBtInstanceTest, NodeKeptPastItsInstanceStaysWhole) {
  UBtInstance* Instance = Run(Compile(Collection(EBtNodeKind::Sequence, "S", {Task("A"), Task("B")})));
  Instance->AddToRoot();
  Instance->Tick(0.1);
  UBtTestTask* Kept = Cast<UBtTestTask>(Instance->GetNode(2));
  ASSERT_TRUE(Kept);
  Kept->AddToRoot();
  Instance->Stop(EBtExitReason::Shutdown);
  Instance->Reset();
  Instance->RemoveFromRoot();
  CollectGarbage();
  EXPECT_EQ(Kept->GetOccurrenceId(), -1);
  EXPECT_EQ(Kept->GetInstanceFast(), nullptr);
  EXPECT_TRUE(Kept->IsA(UBtTestTask::StaticClass()));
  EXPECT_EQ(Kept->GetName().substr(0, 11), "BtTestTask_");
  Kept->RemoveFromRoot();
}

TEST_F(FBtInstanceTest, StateBlocksAreGivenBackOnceInstancesAndTheirNodesAreGone) {
  const std::size_t Before = UBtInstance::GetPooledStateBytes();
  std::size_t Held = 0;
  for (int32 Round = 0; Round < 3; ++Round) {
    UBtDefinition* Definition = Compile(Collection(EBtNodeKind::Sequence, "S", {Task("A"), Task("B")}));
    TArray<UBtInstance*> Instances;
    for (int32 I = 0; I < 4; ++I) Instances.push_back(Run(Definition));
    Instances[0]->Tick(0.1);
    const std::size_t During = UBtInstance::GetPooledStateBytes();
    EXPECT_GT(During, Before);
    // Every round holds as much as the first.
    if (Round == 0) Held = During;
    EXPECT_EQ(During, Held);
    for (UBtInstance* Instance : Instances) {
      Instance->Stop(EBtExitReason::Shutdown);
      Instance->Reset();
      Instance->MarkAsGarbage();
    }
    CollectGarbage();
    EXPECT_EQ(UBtInstance::GetPooledStateBytes(), Before);
  }
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(FBtInstanceTest, ANodeKeptPastItsStateBlockIsReportedWhereItIsUsed) {
  UBtInstance* Instance = Run(Compile(Collection(EBtNodeKind::Sequence, "S", {Task("A"), Task("B")})));
  const volatile unsigned char* Node = reinterpret_cast<const unsigned char*>(Instance->GetNode(1));
  ASSERT_NE(Node, nullptr);
  Instance->Stop(EBtExitReason::Shutdown);
  Instance->Reset();
  Instance->MarkAsGarbage();
  CollectGarbage();
  EXPECT_DEATH((void)*Node, "use-after-poison|use-after-free");
}
#endif

// A second guard class, so that a trace tells a node's guards apart.
class UBtTestOtherGuard : public UBtGuard {
  QD_CLASS(UBtTestOtherGuard, UBtGuard)
};
QD_IMPLEMENT_CLASS(UBtTestOtherGuard, QDBehaviorTreeTests) {}

TEST_F(FBtInstanceTest, TraceEventsCarryTheActivationTheyHappenedInAndTheGuardTheyName) {
  UBtInstance* Instance = Run(Compile(Collection(
      EBtNodeKind::Sequence, "S",
      {Task("A")->Guard(UBtTestGuard::StaticClass())->Guard(UBtTestOtherGuard::StaticClass())})));
  for (int32 Tick = 0; Tick < 3; ++Tick) {
    Instance->Tick(0.1);
    const int64 Root = Instance->GetActivationToken(0).Activation;
    const int64 Task = Instance->GetActivationToken(1).Activation;
    ASSERT_GT(Task, Root);
    TArray<FString> Guards;
    for (const FBtTraceEvent& Event : Instance->GetTraceEvents()) {
      EXPECT_EQ(Event.Token.Instance, Instance->GetActivationToken(0).Instance);
      EXPECT_DOUBLE_EQ(Event.GameTime, 0.1 * (Tick + 1));
      if (Event.Kind == EBtTraceKind::GuardEnter || Event.Kind == EBtTraceKind::GuardContinue) Guards.push_back(Event.Detail);
      // Entry probes run before the entry, so they carry no activation yet.
      const bool bBeforeEntry = Tick == 0 && (Event.Kind == EBtTraceKind::CanEnter || Event.Kind == EBtTraceKind::GuardEnter);
      EXPECT_EQ(Event.Token.Activation, bBeforeEntry ? 0 : Event.Token.Occurrence == 0 ? Root : Task)
          << static_cast<int32>(Event.Kind);
    }
    const TArray<FString> Expected = {UBtTestGuard::StaticClass()->GetName(), UBtTestOtherGuard::StaticClass()->GetName()};
    EXPECT_EQ(Guards, Expected);
  }
}

// A built-in sequence steps straight to its Running leaf: the leaf's work unit is still the last
// of the tick (one unit short faults at the leaf before its Tick), with debug capture off or on,
// and a stop inside the leaf's Tick is applied later in the tick.
TEST_F(FBtInstanceTest, ARunningLeafUnderABuiltInSequenceSpendsTheTicksLastUnit) {
  UBtDefinition* Definition = Compile(Collection(EBtNodeKind::Sequence, "S", {Task("A")}));
  auto TickTwice = [Definition](int32 SecondBudget, bool bCapture) {
    UBtInstance* Instance = NewObject<UBtInstance>();
    EXPECT_TRUE(Instance->Initialize(Definition, NewObject<UBtContext>()));
    Instance->SetDebugCaptureEnabled(bCapture);
    Instance->Start();
    Instance->Tick(0.1);
    Instance->MaxWorkPerTick = SecondBudget;
    Instance->Tick(0.1);
    return Instance;
  };
  auto TicksOfLeaf = [](UBtInstance* Instance) { return Cast<UBtTestTask>(Instance->GetNode(1))->Ticks; };
  for (bool bCapture : {false, true}) {
    int32 Enough = 2;
    while (Enough < 64 && TickTwice(Enough, bCapture)->GetState() != EBtInstanceState::Running) ++Enough;
    ASSERT_LT(Enough, 64);
    UBtInstance* Full = TickTwice(Enough, bCapture);
    EXPECT_EQ(TicksOfLeaf(Full), 1);
    EXPECT_EQ(Full->GetPhase(1), EBtPhase::Running);
    UBtInstance* Short = TickTwice(Enough - 1, bCapture);
    EXPECT_EQ(Short->GetState(), EBtInstanceState::Faulted);
    EXPECT_EQ(Short->GetLastError(), "S/0:A: Traversal/check work budget exhausted.");
    EXPECT_EQ(TicksOfLeaf(Short), 0);
  }

  UBtInstance* Instance = nullptr;
  Scripts()["Stopper"].Tick = [&Instance](UBtTestTask&, double) {
    Instance->Stop(EBtExitReason::Shutdown);
    return EBtResult::Success;
  };
  Instance = Run(Compile(Collection(EBtNodeKind::Sequence, "S", {Task("Stopper"), Task("Next")})));
  Instance->Tick(0.1);
  Calls().clear();
  Instance->Tick(0.1);
  EXPECT_EQ(Instance->GetState(), EBtInstanceState::Stopped);
  EXPECT_EQ(Joined(), "Tick:Stopper Cancel:Stopper Exit:Stopper");
}
