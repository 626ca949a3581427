/*
 * Builds small behavior trees, ticks them by hand, and checks the instance's state, last error,
 * script call log and trace after each step. Most tests compile a tree from Task and Collection,
 * start it with Run, and steer tasks through Scripts(), looked up by the task's label. Node
 * indices follow depth-first order with the root at 0, so a parent comes before its children.
 * UBtTestGuard::bOpen and the pooled-bytes counter are static, shared by all instances, so tests
 * set the first themselves and measure the second against a baseline. Budget tests first run
 * steady ticks with room to spare, then lower MaxWorkPerTick for the one tick they study.
 */
#include <gtest/gtest.h>
#include "Core/CompilerAttributes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BtTestTypes.h"
#include "Object/Reflection.h"
#include "Tags/GameplayTagsManager.h"

using namespace BtTest;
using FBtInstanceTest = FBtTest;

// Each bad value is the first tick of a fresh instance, so a game time of 0.0 shows that the value
// was not added to the clock. The fault must also release active work and be traced exactly once.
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

TEST_F(FBtInstanceTest, TheContextCarriesEachTicksElapsedTime) {
  UBtInstance* Instance = Run(Compile(Task("A")));
  UBtContext* Context = Instance->GetContext();
  // The same time again, a new one, none and a negative zero (nonnegative, kept as given).
  for (double Delta : {0.1, 0.1, 0.25, 0.0, -0.0}) {
    Instance->Tick(Delta);
    EXPECT_EQ(Context->GetDeltaTime(), Delta);
    // 0.0 == -0.0 holds, so the comparison above cannot tell the two zeros apart; only the sign
    // bit shows that -0.0 was kept as given.
    EXPECT_EQ(std::signbit(Context->GetDeltaTime()), std::signbit(Delta));
  }
  // What a caller wrote between ticks does not stand for the next tick's time, even when that
  // tick's time equals the last one's.
  Instance->Tick(0.1);
  Context->DeltaTime = 0.5;
  Instance->Tick(0.1);
  EXPECT_EQ(Context->GetDeltaTime(), 0.1);
  // A bad time faults the tick, which then counts as taking none.
  Instance->Tick(std::nan(""));
  EXPECT_EQ(Context->GetDeltaTime(), 0.0);
}

// A root that finishes stays Complete until the next tick, which enters it again under a higher
// activation number. Enter already returns the final result here, so the log holds Enter and Exit
// but no Tick.
TEST_F(FBtInstanceTest, RootLoopsWithNewActivations) {
  UBtInstance* Instance = Run(Compile(Succeed("Done")));
  EXPECT_EQ(Instance->Tick(0.1), EBtResult::Success);
  EXPECT_EQ(Instance->GetPhase(0), EBtPhase::Complete);
  const int64 First = Instance->GetActivationToken(0).Activation;
  EXPECT_EQ(Instance->Tick(0.1), EBtResult::Success);
  EXPECT_GT(Instance->GetActivationToken(0).Activation, First);
  EXPECT_EQ(Joined(), "Enter:Done Exit:Done Enter:Done Exit:Done");
}

// A refusal before entry, from the task's own CanEnter or from a guard, gives Failure without
// starting an activation.
TEST_F(FBtInstanceTest, FailedProbeNeverEntersOrActivates) {
  Scripts()["Closed"].CanEnter = [](UBtTestTask&) { return false; };
  UBtInstance* Instance = Run(Compile(Collection(EBtNodeKind::Sequence, "S", {Task("Closed")})));
  EXPECT_EQ(Instance->Tick(0.1), EBtResult::Failure);
  // Activation 0 means the node was never entered. Its result is still recorded as Failure, so
  // result and activation have to be read separately.
  EXPECT_EQ(Instance->GetActivationToken(1).Activation, 0);
  EXPECT_EQ(Instance->GetResult(1), EBtResult::Failure);
  EXPECT_EQ(Joined(), "");
  // The flag is static, so it closes UBtTestGuard for all nodes that use it, not just for the tree
  // compiled next.
  UBtTestGuard::bOpen = false;
  UBtInstance* Guarded = Run(Compile(Task("G")->Guard(UBtTestGuard::StaticClass())));
  EXPECT_EQ(Guarded->Tick(0.1), EBtResult::Failure);
  EXPECT_EQ(TracesOf(Guarded, EBtTraceKind::GuardEnter).at(0).Detail, UBtTestGuard::StaticClass()->GetName());
}

// A completion is accepted only for the node's current activation in this very instance and with a
// finished result, and only once. Acceptance does not end the node; the next tick does.
TEST_F(FBtInstanceTest, CompletionTokensAreChecked) {
  UBtInstance* Instance = Run(Compile(Collection(EBtNodeKind::Sequence, "S", {Task("Async")})));
  Instance->Tick(0.1);
  UBtTestTask* Node = Cast<UBtTestTask>(Instance->GetNode(1));
  const FBtActivationToken Token = Node->SavedToken;
  ASSERT_NE(Token.Activation, 0);

  // Each copy differs from the good token in a single field, so each refusal below can be traced
  // to that field.
  FBtActivationToken Stale = Token;
  Stale.Activation -= 1;
  FBtActivationToken Foreign = Token;
  Foreign.Instance = FGuid::NewGuid();
  FBtActivationToken Zero = Token;
  Zero.Activation = 0;
  EXPECT_FALSE(Instance->Complete(Stale, EBtResult::Success));
  EXPECT_FALSE(Instance->Complete(Foreign, EBtResult::Success));
  EXPECT_FALSE(Instance->Complete(Zero, EBtResult::Success));
  // The token is good here; the call is refused because Running is not a final result. That makes
  // four refusals, each leaving one RejectedCallback trace.
  EXPECT_FALSE(Instance->Complete(Token, EBtResult::Running));
  EXPECT_EQ(TracesOf(Instance, EBtTraceKind::RejectedCallback).size(), 4u);
  // The node is running and nobody asked it to cancel, so even its current token acknowledges
  // nothing.
  EXPECT_FALSE(Instance->AcknowledgeCancellation(Token));

  // The first completion wins and a second with the same token is refused. The phase is still
  // Running until the tick below applies the result, after which the token is spent.
  EXPECT_TRUE(Node->Complete(Token, EBtResult::Success));
  EXPECT_FALSE(Node->Complete(Token, EBtResult::Success));
  EXPECT_EQ(Instance->GetPhase(1), EBtPhase::Running);
  EXPECT_EQ(Instance->Tick(0.1), EBtResult::Success);
  EXPECT_EQ(TracesOf(Instance, EBtTraceKind::Completion).size(), 1u);
  EXPECT_FALSE(Instance->Complete(Token, EBtResult::Success));
}

// The queue takes 256 events between ticks and refuses the next one. A tick hands each queued
// event to both running tasks, giving 256 * 2 = 512 deliveries, and empties the queue so that
// sending works again.
TEST_F(FBtInstanceTest, EventsAreQueuedDeliveredAndLimited) {
  const FGameplayTag Tag = UGameplayTagsManager::Get().AddNativeGameplayTag("Test.Bt.Event");
  UBtInstance* Instance = Run(Compile(Collection(EBtNodeKind::ParallelAll, "P", {Task("A"), Task("B")})));
  // This tick enters both tasks before events are queued, so both are running when delivery
  // starts.
  Instance->Tick(0.1);
  FBtEvent Event;
  EXPECT_FALSE(Instance->SendEvent(Event));  // no tag
  Event.Tag = Tag;
  for (int32 I = 0; I < 256; ++I) ASSERT_TRUE(Instance->SendEvent(Event));
  EXPECT_FALSE(Instance->SendEvent(Event));
  Calls().clear();
  Instance->Tick(0.1);
  int32 Delivered = 0;
  // starts_with yields a bool, which adds 0 or 1 per log entry.
  for (const FString& Entry : Calls()) Delivered += Entry.starts_with("Event:");
  EXPECT_EQ(Delivered, 256 * 2);  // both running tasks get every event
  EXPECT_TRUE(Instance->SendEvent(Event));
}

// The first delivery sends the event again from inside the callback. Seen is 1 after that tick, 2
// after the next one, which delivers the resent event, and stays 2 because nothing further was
// sent.
TEST_F(FBtInstanceTest, AnEventSentWhileEventsAreDeliveredWaitsForTheNextTick) {
  const FGameplayTag Tag = UGameplayTagsManager::Get().AddNativeGameplayTag("Test.Bt.Relay");
  int32 Seen = 0;
  Scripts()["A"].OnEvent = [&Seen](UBtTestTask& Node, const FBtEvent& Event) {
    // Only the first delivery resends. Without the check the task would feed itself a new event on
    // each tick.
    if (++Seen == 1) {
      EXPECT_TRUE(Node.SendEvent(Event));
    }
  };
  UBtInstance* Instance = Run(Compile(Task("A")));
  Instance->Tick(0.1);
  FBtEvent Event;
  Event.Tag = Tag;
  ASSERT_TRUE(Instance->SendEvent(Event));
  for (const int32 Expected : {1, 2, 2}) {
    Instance->Tick(0.1);
    EXPECT_EQ(Seen, Expected);
  }
}

// A Cancel that returns false says the work is not finished yet. The node and the instance then
// stay Stopping until the node acknowledges with its token or the timeout runs out.
TEST_F(FBtInstanceTest, CancellationWaitsForAcknowledgementWithinTimeout) {
  Scripts()["Slow"].Cancel = [](UBtTestTask&, EBtExitReason) { return false; };
  UBtInstance* Instance = Run(Compile(Collection(EBtNodeKind::Sequence, "S", {Task("Slow")})));
  Instance->Tick(0.1);
  UBtTestTask* Node = Cast<UBtTestTask>(Instance->GetNode(1));
  Instance->Stop(EBtExitReason::Shutdown);
  EXPECT_EQ(Instance->GetState(), EBtInstanceState::Stopping);
  EXPECT_EQ(Instance->GetPhase(1), EBtPhase::Stopping);
  // Reset returns no status; a refusal shows only in the last error, and the instance keeps its
  // state and its work.
  Instance->Reset();
  EXPECT_EQ(Instance->GetLastError(), "Cannot reset during callbacks or while work is owned; stop and await cleanup first.");
  // This much game time is still within the default timeout, so the instance goes on waiting
  // instead of faulting.
  Instance->Tick(4.0);
  EXPECT_EQ(Instance->GetState(), EBtInstanceState::Stopping);
  // The acknowledgement needs the token of the activation being cancelled. The test ticks once
  // more before it expects Stopped, and the exit reason must be the one given to Stop, reported
  // once.
  EXPECT_TRUE(Node->AcknowledgeCancellation(Node->SavedToken));
  Instance->Tick(0.5);
  EXPECT_EQ(Instance->GetState(), EBtInstanceState::Stopped);
  EXPECT_EQ(Node->Exits, (TArray<EBtExitReason>{EBtExitReason::Shutdown}));
  Instance->Reset();
  EXPECT_FALSE(Instance->IsInitialized());
}

// An infinite timeout does not mean waiting forever: like zero, it faults inside Stop, with no
// further tick. The node stays in phase Stopping, since its work has not been acknowledged.
TEST_F(FBtInstanceTest, ZeroOrInfiniteTimeoutFaultsAtOnce) {
  for (double Timeout : {0.0, std::numeric_limits<double>::infinity()}) {
    Scripts()["Slow"].Cancel = [](UBtTestTask&, EBtExitReason) { return false; };
    UBtDefinition* Definition = Compile(Collection(EBtNodeKind::Sequence, "S", {Task("Slow")}));
    UBtInstance* Instance = NewObject<UBtInstance>();
    // The timeout is set before Initialize, so the instance is built by hand here and not through
    // Run.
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

// A Stop called from a callback is only noted, so the node is still Running when Stop returns. The
// same tick then cancels and exits it, and the instance is Stopped when Tick returns.
TEST_F(FBtInstanceTest, StopInsideCallbackIsAppliedLaterInTheTick) {
  // Declared before the script because the lambda captures it by reference. Enter runs only in the
  // first Tick, after Run has assigned the pointer.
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

// A budget of 0 means neither unlimited work nor a failed Initialize. The instance starts normally
// and its first tick faults.
TEST_F(FBtInstanceTest, WorkBudgetIsClampedAndFaults) {
  UBtDefinition* Definition = Compile(Collection(EBtNodeKind::Sequence, "S", {Task("A")}));
  UBtInstance* Instance = NewObject<UBtInstance>();
  Instance->MaxWorkPerTick = 0;
  ASSERT_TRUE(Instance->Initialize(Definition, NewObject<UBtContext>()));
  Instance->Start();
  Instance->Tick(0.1);
  EXPECT_EQ(Instance->GetState(), EBtInstanceState::Faulted);
  // Only the end of the message is compared, so the node at which the units ran out is left open.
  EXPECT_TRUE(Instance->GetLastError().ends_with("Traversal/check work budget exhausted."));
}

// A tick keeps at most 256 trace events and counts the rest as dropped. Delivering 256 events
// together with the tick's other traces goes over that limit.
TEST_F(FBtInstanceTest, TraceIsBoundedPerTick) {
  const FGameplayTag Tag = UGameplayTagsManager::Get().AddNativeGameplayTag("Test.Bt.Trace");
  UBtInstance* Instance = Run(Compile(Task("A")));
  Instance->Tick(0.1);
  Scripts()["A"].OnEvent = [](UBtTestTask&, const FBtEvent&) {};
  FBtEvent Event;
  Event.Tag = Tag;
  for (int32 I = 0; I < 256; ++I) Instance->SendEvent(Event);
  Instance->Tick(0.1);
  // Held by value, so the entries stay available however the instance's own trace changes later.
  const TArray<FBtTraceEvent> Events = Instance->GetTraceEvents();
  EXPECT_EQ(Events.size(), 256u);
  EXPECT_GT(Instance->GetDroppedTraceEvents(), 0);
  // Entries stay intact while the trace outgrows its first room.
  const auto Delivered = std::count_if(Events.begin(), Events.end(), [](const FBtTraceEvent& E) {
    return E.Kind == EBtTraceKind::EventDelivered && E.Detail == "Test.Bt.Trace" && E.Token.Occurrence == 0;
  });
  // At least 250 of the 256 kept entries are deliveries, which leaves no more than six for the
  // tick's other events.
  EXPECT_GE(Delivered, 250);
  // The dropped count belongs to one tick, so a quiet tick brings it back to 0.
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

// An instance must be Reset before it is initialized again, and a context serves one instance at a
// time, while a definition may be shared. The attempts that fail on Second do not stop it from
// being initialized later.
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
  // A new definition that never went through Compile is refused, although the context passed with
  // it is fresh.
  EXPECT_FALSE(Second->Initialize(NewObject<UBtDefinition>(), NewObject<UBtContext>()));
  EXPECT_EQ(Second->GetLastError(), "Initialization requires a compiled definition and a valid context.");
  // Reset also lets go of the context, which is why Second can take the same one on the next line.
  First->Reset();
  EXPECT_TRUE(Second->Initialize(Definition, Context));
  EXPECT_EQ(Second->GetNodeCount(), 1);
}

// Each call to Picks compiles its own tree and uses its own instance and context, so the seed is
// what the two runs have in common.
TEST_F(FBtInstanceTest, RandomSeedDerivesFromInstanceIdUnlessSet) {
  // The stream is observable through a random control's draw; two instances with the same seed agree.
  auto Picks = [this](int32 Seed) {
    UBtNodeDefinition* Root = UBtNodeDefinition::MakeCollection(EBtNodeKind::Random, "R");
    for (const char* Label : {"A", "B", "C", "D"}) Root->AddChild(Task(Label));
    UBtInstance* Instance = NewObject<UBtInstance>();
    // The seed is set before Initialize, so whichever step first sets up the random stream already
    // sees it.
    Instance->RandomSeed = Seed;
    EXPECT_TRUE(Instance->Initialize(Compile(Root), NewObject<UBtContext>()));
    Instance->Start();
    Instance->Tick(0.1);
    // The detail of the first RandomChoice event stands for the draw, so equal strings mean equal
    // draws.
    return TracesOf(Instance, EBtTraceKind::RandomChoice).at(0).Detail;
  };
  EXPECT_EQ(Picks(7), Picks(7));
}

// The node objects of an instance share one block: one kept past its instance's release stays
// whole while the others are collected, and the block goes with the last of them.
TEST_F(FBtInstanceTest, NodeKeptPastItsInstanceStaysWhole) {
  UBtInstance* Instance = Run(Compile(Collection(EBtNodeKind::Sequence, "S", {Task("A"), Task("B")})));
  // Rooting keeps the instance from being collected until the test releases it on purpose.
  Instance->AddToRoot();
  Instance->Tick(0.1);
  UBtTestTask* Kept = Cast<UBtTestTask>(Instance->GetNode(2));
  ASSERT_TRUE(Kept);
  // Only this node is rooted. Once the instance is unrooted, nothing here holds the sibling, and
  // the collection may take it while Kept has to survive in the shared block.
  Kept->AddToRoot();
  Instance->Stop(EBtExitReason::Shutdown);
  Instance->Reset();
  Instance->RemoveFromRoot();
  CollectGarbage();
  // Reset detaches the node: it has no occurrence and no instance any more, yet the object itself
  // can still be used.
  EXPECT_EQ(Kept->GetOccurrenceId(), -1);
  EXPECT_EQ(Kept->GetInstanceFast(), nullptr);
  // Class and name are read after the collection, so damage to the shared block would show up
  // here. The prefix compared below is 11 characters long and leaves out the number that follows
  // it.
  EXPECT_TRUE(Kept->IsA(UBtTestTask::StaticClass()));
  EXPECT_EQ(Kept->GetName().substr(0, 11), "BtTestTask_");
  // Without this the node would stay rooted for good and hold its block.
  Kept->RemoveFromRoot();
}

// Four instances share one definition in each round and only the first is ticked, so release is
// checked for instances that ran a tick and for ones that did not.
TEST_F(FBtInstanceTest, StateBlocksAreGivenBackOnceInstancesAndTheirNodesAreGone) {
  // The count covers all instances in the process, so the test compares with this baseline and not
  // with zero.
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
      // Reset ends the run but leaves the object in existence; marking it as garbage lets the
      // collection below take it together with its nodes.
      Instance->MarkAsGarbage();
    }
    CollectGarbage();
    // The match is exact, so even one block kept from a round would fail the test.
    EXPECT_EQ(UBtInstance::GetPooledStateBytes(), Before);
  }
}

#if QD_ADDRESS_SANITIZER
// Compiled only with the address sanitizer, since without it reading a released block need not
// stop the process.
TEST_F(FBtInstanceTest, ANodeKeptPastItsStateBlockIsReportedWhereItIsUsed) {
  UBtInstance* Instance = Run(Compile(Collection(EBtNodeKind::Sequence, "S", {Task("A"), Task("B")})));
  // The pointer is volatile so that the compiler cannot drop the read below, whose value is
  // unused.
  const volatile unsigned char* Node = reinterpret_cast<const unsigned char*>(Instance->GetNode(1));
  ASSERT_NE(Node, nullptr);
  Instance->Stop(EBtExitReason::Shutdown);
  Instance->Reset();
  Instance->MarkAsGarbage();
  CollectGarbage();
  // EXPECT_DEATH runs the read in a child process and matches its error output. Either report will
  // do: poisoned memory if the block is still held, freed memory if it was given back.
  EXPECT_DEATH((void)*Node, "use-after-poison|use-after-free");
}
#endif

// A second guard class, so that a trace tells a node's guards apart.
class UBtTestOtherGuard : public UBtGuard {
  // Overrides no check, so it answers with what UBtGuard provides. The tests below rely on that
  // answer letting the branch run.
  QD_CLASS(UBtTestOtherGuard, UBtGuard)
};
QD_IMPLEMENT_CLASS(UBtTestOtherGuard, QDBehaviorTreeTests) {}

// Tick 0 enters the tree and ticks 1 and 2 continue it, so both guard paths are checked. In each
// tick the two guards must show up once each, in the order they were added.
TEST_F(FBtInstanceTest, TraceEventsCarryTheActivationTheyHappenedInAndTheGuardTheyName) {
  UBtInstance* Instance = Run(Compile(Collection(
      EBtNodeKind::Sequence, "S",
      {Task("A")->Guard(UBtTestGuard::StaticClass())->Guard(UBtTestOtherGuard::StaticClass())})));
  for (int32 Tick = 0; Tick < 3; ++Tick) {
    Instance->Tick(0.1);
    const int64 Root = Instance->GetActivationToken(0).Activation;
    const int64 Task = Instance->GetActivationToken(1).Activation;
    // Activation numbers grow in the order of entry, and the sequence is entered before its child.
    ASSERT_GT(Task, Root);
    TArray<FString> Guards;
    for (const FBtTraceEvent& Event : Instance->GetTraceEvents()) {
      EXPECT_EQ(Event.Token.Instance, Instance->GetActivationToken(0).Instance);
      // The clock moves on before the tick's events are traced, so the second tick's events carry
      // 0.2. The comparison allows for the rounding of repeated addition.
      EXPECT_DOUBLE_EQ(Event.GameTime, 0.1 * (Tick + 1));
      if (Event.Kind == EBtTraceKind::GuardEnter || Event.Kind == EBtTraceKind::GuardContinue) Guards.push_back(Event.Detail);
      // Entry probes run before the entry, so they carry no activation yet.
      const bool bBeforeEntry = Tick == 0 && (Event.Kind == EBtTraceKind::CanEnter || Event.Kind == EBtTraceKind::GuardEnter);
      // Entry probes expect 0, other events of occurrence 0 the root's activation, and the
      // remaining ones the task's. The number printed on failure is the event kind.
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
  // The first tick has the default budget and enters the leaf. SecondBudget applies only to the
  // second tick, so what it measures is the cost of continuing, not of entering.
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
    // Finds the smallest budget that leaves the instance Running. Starting at 2 keeps Enough - 1
    // at 1 or more, and the limit of 64 ends the search if no budget is enough.
    int32 Enough = 2;
    while (Enough < 64 && TickTwice(Enough, bCapture)->GetState() != EBtInstanceState::Running) ++Enough;
    ASSERT_LT(Enough, 64);
    UBtInstance* Full = TickTwice(Enough, bCapture);
    EXPECT_EQ(TicksOfLeaf(Full), 1);
    EXPECT_EQ(Full->GetPhase(1), EBtPhase::Running);
    UBtInstance* Short = TickTwice(Enough - 1, bCapture);
    EXPECT_EQ(Short->GetState(), EBtInstanceState::Faulted);
    // The path in the error names the leaf, so the sequence had its units and the leaf's own was
    // the one missing. Its Ticks count of 0 confirms that the callback was not reached.
    EXPECT_EQ(Short->GetLastError(), "S/0:A: Traversal/check work budget exhausted.");
    EXPECT_EQ(TicksOfLeaf(Short), 0);
  }

  UBtInstance* Instance = nullptr;
  // The callback returns Success after asking for the stop. The stop wins: the leaf is cancelled
  // and the sequence does not go on to Next.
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

namespace {
// What two runs of one definition must trace alike (the instance ids differ).
bool SameEvent(const FBtTraceEvent& A, const FBtTraceEvent& B) {
  // Activation numbers can be compared between instances because fresh instances number the same
  // steps alike.
  return A.Token.Occurrence == B.Token.Occurrence && A.Token.Activation == B.Token.Activation && A.Kind == B.Kind &&
         A.Result == B.Result && A.Reason == B.Reason && A.Detail == B.Detail;
}
}  // namespace

// A steady tick walks the running branch twice (continuation checks, then control status) before
// it evaluates. With any smaller budget the tick traces the same events up to the unit that ran
// out, and faults there.
TEST_F(FBtInstanceTest, AnExhaustedBudgetCutsTheTickWhereItsUnitsRunOut) {
  UBtTestGuard::bOpen = false;
  // Depth-first numbering gives Root 0, Closed 1, Never 2, Main 3, Both 4, A 5, Inner 6, B 7 and
  // After 8. The closed guard keeps Main as the running branch.
  UBtDefinition* Definition = Compile(Collection(
      EBtNodeKind::Selector, "Root",
      {Collection(EBtNodeKind::Sequence, "Closed", {Task("Never")})->Guard(UBtTestGuard::StaticClass()),
       Collection(EBtNodeKind::Sequence, "Main",
                  {Collection(EBtNodeKind::ParallelAll, "Both",
                              {Task("A"), Collection(EBtNodeKind::Sequence, "Inner", {Task("B")})}),
                   Task("After")})
           ->Guard(UBtTestOtherGuard::StaticClass())
           ->Guard(UBtTestOtherGuard::StaticClass())}));
  // Two ticks with the default budget bring the tree to a steady state; only the third runs with
  // the given budget, and its trace is the one returned to the checks.
  auto TwoTicksIn = [&](int32 Budget) {
    UBtInstance* Instance = Run(Definition);
    Instance->Tick(0.1);
    Instance->Tick(0.1);
    Instance->MaxWorkPerTick = Budget;
    Instance->Tick(0.1);
    return Instance;
  };
  const TArray<FBtTraceEvent> Full = TwoTicksIn(32768)->GetTraceEvents();
  int32 Budget = 1;
  for (;; ++Budget) {
    ASSERT_LT(Budget, 200);
    UBtInstance* Cut = TwoTicksIn(Budget);
    const TArray<FBtTraceEvent> Events = Cut->GetTraceEvents();
    // The first budget that does not fault must reproduce the full trace event for event. The loop
    // ends there with Budget holding the smallest sufficient value.
    if (Cut->GetState() != EBtInstanceState::Faulted) {
      ASSERT_EQ(Events.size(), Full.size());
      for (std::size_t I = 0; I < Full.size(); ++I) EXPECT_TRUE(SameEvent(Events[I], Full[I])) << I;
      break;
    }
    const auto Fault = std::find_if(Events.begin(), Events.end(),
                                    [](const FBtTraceEvent& E) { return E.Kind == EBtTraceKind::Fault; });
    ASSERT_NE(Fault, Events.end());
    const std::size_t Before = static_cast<std::size_t>(Fault - Events.begin());
    // Strictly less, because a tick that was cut short must miss at least one event of the full
    // tick.
    ASSERT_LT(Before, Full.size()) << Budget;
    for (std::size_t I = 0; I < Before; ++I) EXPECT_TRUE(SameEvent(Events[I], Full[I])) << Budget << " " << I;
    EXPECT_TRUE(Fault->Detail.ends_with("Traversal/check work budget exhausted.")) << Fault->Detail;
  }
  // Both walks ran in the full tick: continue checks with the guards, then every Running
  // control's status.
  std::size_t Guards = 0;
  TArray<int32> Statuses;
  for (const FBtTraceEvent& Event : Full) {
    Guards += Event.Kind == EBtTraceKind::GuardContinue;
    if (Event.Kind == EBtTraceKind::ControlStatus) Statuses.push_back(Event.Token.Occurrence);
  }
  // Main carries the same guard class twice, and each of the two is asked and traced separately.
  EXPECT_EQ(Guards, 2u);
  // These are the running controls Root, Main, Both and Inner. The leaves 5 and 7 have no control
  // status, and the closed branch is not running.
  EXPECT_EQ(Statuses, (TArray<int32>{0, 3, 4, 6}));
  // Shows that the loop really cut the tick at many places: all budgets from 1 to 20 faulted.
  EXPECT_GT(Budget, 20);
}

// A selector spends one unit to evaluate, one to reset and one to probe a higher-priority branch
// before that branch's own probe: whichever of the three runs out faults on the selector, and
// nothing is traced between the last two and the branch's probe.
TEST_F(FBtInstanceTest, ASelectorsUnitsForAHigherBranchEachFaultOnTheSelector) {
  UBtTestGuard::bOpen = false;
  UBtDefinition* Definition = Compile(Collection(
      EBtNodeKind::Selector, "Root",
      {Collection(EBtNodeKind::Sequence, "Closed", {Task("Never")})->Guard(UBtTestGuard::StaticClass()), Task("Main")}));
  TArray<std::pair<FString, std::size_t>> Faults;  // the fault's text and the events traced before it
  // Budgets rise by one from 1, so Faults[I] belongs to budget I + 1 and neighbouring entries
  // differ by a single unit of work.
  for (int32 Budget = 1;; ++Budget) {
    ASSERT_LT(Budget, 100);
    UBtInstance* Instance = Run(Definition);
    Instance->Tick(0.1);
    Instance->Tick(0.1);
    Instance->MaxWorkPerTick = Budget;
    Instance->Tick(0.1);
    if (Instance->GetState() != EBtInstanceState::Faulted) break;
    const TArray<FBtTraceEvent> Events = Instance->GetTraceEvents();
    const auto Fault = std::find_if(Events.begin(), Events.end(),
                                    [](const FBtTraceEvent& E) { return E.Kind == EBtTraceKind::Fault; });
    Faults.emplace_back(Instance->GetLastError(), static_cast<std::size_t>(Fault - Events.begin()));
  }
  // Finds the smallest budget whose fault names the higher branch, so the three entries before it
  // are the selector's last three units.
  const auto ClosedProbe = std::find_if(Faults.begin(), Faults.end(), [](const auto& F) {
    return F.first == "Root/0:Closed: Traversal/check work budget exhausted.";
  });
  ASSERT_NE(ClosedProbe, Faults.end());
  // Makes sure that ClosedProbe - 3 does not point before the start of the array.
  ASSERT_GE(ClosedProbe - Faults.begin(), 3);
  for (auto It = ClosedProbe - 3; It != ClosedProbe; ++It) EXPECT_EQ(It->first, "Root: Traversal/check work budget exhausted.");
  // The selector's Tick is traced after its evaluation unit, nothing after the reset's.
  EXPECT_EQ((ClosedProbe - 3)->second + 1, (ClosedProbe - 1)->second);
  // With n events before the fault at the evaluation unit, the reset, the selector's probe and the
  // branch's own probe each have n + 1.
  EXPECT_EQ((ClosedProbe - 2)->second, (ClosedProbe - 1)->second);
  EXPECT_EQ(ClosedProbe->second, (ClosedProbe - 1)->second);
}

// A guard that stops its instance while it is probed, once armed.
class UBtStoppingGuard : public UBtGuard {
  QD_CLASS(UBtStoppingGuard, UBtGuard)
  bool CanEnter(UBtContext* Context) override {
    // The owner is followed only while armed, so the earlier ticks run this guard as a plain pass.
    if (bArmed) Context->RuntimeOwner.Get()->Stop(EBtExitReason::Shutdown);
    // It passes even when it stops the instance, so a probe that ends here was ended by the stop
    // and not by a refusal.
    return true;
  }
  // Trees name guards by class, so a static flag reaches whichever guard object is run.
  static bool bArmed;
};
bool UBtStoppingGuard::bArmed = false;
QD_IMPLEMENT_CLASS(UBtStoppingGuard, QDBehaviorTreeTests) {}

// A stop requested by a guard of a higher-priority branch ends the probe at that guard: the
// branch's later guards spend and trace nothing, and the running branch is cancelled, not ticked.
TEST_F(FBtInstanceTest, AGuardThatStopsTheInstanceEndsTheHigherBranchsProbe) {
  UBtTestGuard::bOpen = false;
  UBtStoppingGuard::bArmed = false;
  UBtDefinition* Definition = Compile(Collection(
      EBtNodeKind::Selector, "Root",
      {Collection(EBtNodeKind::Sequence, "Closed", {Task("Never")})
           ->Guard(UBtStoppingGuard::StaticClass())
           ->Guard(UBtTestGuard::StaticClass()),
       Task("Main")}));
  UBtInstance* Instance = Run(Definition);
  Instance->Tick(0.1);
  Instance->Tick(0.1);
  // Main is node 3, after Root 0, Closed 1 and Never 2. While unarmed, the first guard passes and
  // the closed second one refuses the branch, which lets Main run.
  ASSERT_EQ(Instance->GetPhase(3), EBtPhase::Running);
  UBtStoppingGuard::bArmed = true;
  Calls().clear();
  Instance->Tick(0.1);
  // Disarmed straight after the tick, before the checks, because the flag is shared by all
  // instances.
  UBtStoppingGuard::bArmed = false;
  TArray<FString> Guards;
  for (const FBtTraceEvent& Event : TracesOf(Instance, EBtTraceKind::GuardEnter)) Guards.push_back(Event.Detail);
  // Had the probe gone on, UBtTestGuard would be listed as well.
  EXPECT_EQ(Guards, TArray<FString>{UBtStoppingGuard::StaticClass()->GetName()});
  EXPECT_EQ(Joined(), "Cancel:Main Exit:Main");
  EXPECT_EQ(Instance->GetState(), EBtInstanceState::Stopped);
}

// A completion delivered to a control ends its branch before the status walk: the walk then
// visits only what still runs, not the branch the continuation checks saw.
TEST_F(FBtInstanceTest, StatusChecksSkipABranchThatACompletionEnded) {
  UBtInstance* Instance = Run(Compile(Collection(
      EBtNodeKind::Sequence, "Root", {Collection(EBtNodeKind::Sequence, "Inner", {Task("Leaf")}), Task("Next")})));
  Instance->Tick(0.1);
  ASSERT_EQ(Instance->GetPhase(2), EBtPhase::Running);
  // A control can be completed from outside with its own token, just like a task. The completion
  // waits for the next tick, so Inner and Leaf are still running when that tick begins.
  const FBtActivationToken Inner = Instance->GetNode(1)->GetActivationToken();
  ASSERT_TRUE(Instance->Complete(Inner, EBtResult::Success));
  Calls().clear();
  Instance->Tick(0.1);
  TArray<int32> Continued, Statuses;
  for (const FBtTraceEvent& Event : Instance->GetTraceEvents()) {
    if (Event.Kind == EBtTraceKind::CanContinue) Continued.push_back(Event.Token.Occurrence);
    if (Event.Kind == EBtTraceKind::ControlStatus) Statuses.push_back(Event.Token.Occurrence);
  }
  // The continuation checks come first and still see Root 0, Inner 1 and Leaf 2.
  EXPECT_EQ(Continued, (TArray<int32>{0, 1, 2}));
  // By now Inner has ended and Next has not been entered, so Root is the only running control.
  EXPECT_EQ(Statuses, (TArray<int32>{0}));
  // Completing Inner cancels the leaf that still runs below it. Root then moves on to Next within
  // the same tick, and Next is entered but not yet ticked.
  EXPECT_EQ(Joined(), "Cancel:Leaf Exit:Leaf Enter:Next");
  EXPECT_EQ(Instance->GetPhase(1), EBtPhase::Complete);
}
