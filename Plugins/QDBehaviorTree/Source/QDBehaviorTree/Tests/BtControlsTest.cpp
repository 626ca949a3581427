/*
 * Runs small behavior trees tick by tick and checks how control nodes choose, hold, cancel and
 * retry their children. A tree is built from node definitions, compiled and started as an
 * instance, then driven by Tick calls with explicit time steps, so deadlines can be worked out by
 * adding the steps. Results are read from phases, trace events and the call log that the test
 * tasks write. Nodes are addressed by number in depth-first order with the root as 0, so adding or
 * moving a child shifts the indices passed to GetNode and GetPhase. Scripts, the call log and
 * several static switches are shared between instances, so tests set or clear them before the
 * ticks that depend on them.
 */
#include <gtest/gtest.h>

#include "BtTestTypes.h"
#include "Object/Reflection.h"

using namespace BtTest;

namespace {
// Passes the number on without a check, so a test can hand over -1.0 and watch the read fail
// inside the tree.
UBtDurationProvider* Seconds(double Value) { return UBtDurationProvider::Constant(FBtDuration{Value}); }

// A custom control that claims a resource from its evaluation (not allowed).
class UBtLateClaimControl : public UBtControl {
  QD_CLASS(UBtLateClaimControl, UBtControl)
  EBtResult EvaluateChildren(bool bAllowWork) override {
    // The claim comes from evaluation instead of Enter. Running is returned whatever the claim
    // gives, so the error that the resource test reads can come from the claim alone.
    ClaimResource("Late");
    return EBtResult::Running;
  }
};
}  // namespace
// Evaluates every child in order each time, without the concurrent flag.
class UBtBothControl : public UBtControl {
  QD_CLASS(UBtBothControl, UBtControl)
  EBtResult EvaluateChildren(bool bAllowWork) override {
    // Child results are dropped on purpose. The loop asks for the next child even while the
    // previous one is unfinished, so what holds the later child back is the instance's sibling
    // rule and not a decision of this control.
    for (int32 I = 0; I < GetChildCount(); ++I) EvaluateChild(I, bAllowWork);
    return EBtResult::Running;
  }
};
// Evaluates its child only on every Period-th evaluation of its own.
class UBtSparseControl : public UBtControl {
  QD_CLASS(UBtSparseControl, UBtControl)
  EBtResult EvaluateChildren(bool bAllowWork) override {
    // The counter advances on each evaluation, including those that skip the child. With Period 3
    // the child is evaluated on calls 0, 3 and 6, and Running in between keeps the control alive.
    return Calls++ % Period == 0 ? EvaluateChild(0, bAllowWork) : EBtResult::Running;
  }
  int32 Calls = 0;
  // Static because the node is made from its class during Run, which leaves a test no object to
  // configure beforehand. A test must set it before the first tick, and it must not be 0, since it
  // is the divisor.
  static int32 Period;
};
int32 UBtSparseControl::Period = 1;
QD_IMPLEMENT_CLASS(UBtLateClaimControl, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtBothControl, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtSparseControl, QDBehaviorTreeTests) {}

class FBtControlsTest : public FBtTest {
 protected:
  // Like Run, but with a chosen seed. The seed is assigned before Initialize and Start, so it is
  // in place for the first draw, and the same tree with the same seed can be checked against exact
  // trace numbers.
  UBtInstance* RunSeeded(UBtNodeDefinition* Root, int32 Seed) {
    UBtInstance* Instance = NewObject<UBtInstance>();
    Instance->RandomSeed = Seed;
    EXPECT_TRUE(Instance->Initialize(Compile(Root), NewObject<UBtContext>()));
    Instance->Start();
    return Instance;
  }
};

// With no children the loop's neutral result remains: a sequence has met no failure, a selector
// has found no success.
TEST_F(FBtControlsTest, EmptySequenceSucceedsAndEmptySelectorFails) {
  EXPECT_EQ(Run(Compile(Collection(EBtNodeKind::Sequence, "S", {})))->Tick(0.1), EBtResult::Success);
  EXPECT_EQ(Run(Compile(Collection(EBtNodeKind::Selector, "S", {})))->Tick(0.1), EBtResult::Failure);
}

TEST_F(FBtControlsTest, SequenceRunsChildrenInOrderInOneTick) {
  UBtInstance* Instance = Run(Compile(Collection(EBtNodeKind::Sequence, "S", {Succeed("A"), Succeed("B"), Task("C")})));
  EXPECT_EQ(Instance->Tick(0.1), EBtResult::Running);
  // Two finished children and the entry of the third fit into one tick. C is entered but not
  // ticked in that same call, which is why the log ends with Enter:C.
  EXPECT_EQ(Joined(), "Enter:A Exit:A Enter:B Exit:B Enter:C");
}

TEST_F(FBtControlsTest, ContinuationAsksTheRunningTaskBehindEarlierChildren) {
  // The selector runs its second child and that sequence its second: each tick asks that task
  // whether it may go on, and its refusal cancels it.
  bool bMayContinue = true;
  // The scripts hold references to these locals, so the instance may be ticked only while this
  // test is running.
  int32 Asked = 0;
  Scripts()["Closed"].CanEnter = [](UBtTestTask&) { return false; };
  Scripts()["B"].CanContinue = [&](UBtTestTask&) {
    ++Asked;
    return bMayContinue;
  };
  UBtInstance* Instance = Run(Compile(Collection(
      EBtNodeKind::Selector, "Root", {Task("Closed"), Collection(EBtNodeKind::Sequence, "S", {Succeed("A"), Task("B"), Task("C")})})));
  // The first tick enters B without asking CanContinue, so the count after two ticks is 1, not 2.
  Instance->Tick(0.1);
  Instance->Tick(0.1);
  EXPECT_EQ(Asked, 1);
  bMayContinue = false;
  Instance->Tick(0.1);
  EXPECT_EQ(Asked, 2);
  // Occurrences here are Root 0, Closed 1, S 2, A 3, B 4 and C 5. The refusal has its own exit
  // reason, distinct from Cancelled, and the sequence must not treat it as a success and move on
  // to C.
  EXPECT_EQ(Cast<UBtTestTask>(Instance->GetNode(4))->Exits, (TArray<EBtExitReason>{EBtExitReason::ContinuationFailed}));
  EXPECT_EQ(Instance->GetPhase(5), EBtPhase::Inactive);
}

TEST_F(FBtControlsTest, NonConcurrentControlWaitsForSiblingOwnership) {
  // Child 0 waits for an acknowledgement after a status failure; child 1 may not start meanwhile.
  Scripts()["Slow"].Cancel = [](UBtTestTask&, EBtExitReason) { return false; };
  // Slow refuses to finish its cancellation, so it stays owned after the timeout has failed. The
  // timeout is entered at 0.1 with its deadline at 0.15, so the second tick, at 0.2, is already
  // past it.
  UBtNodeDefinition* Guarded = Collection(EBtNodeKind::Timeout, "T", {Task("Slow")})->With("Duration", Seconds(0.05));
  UBtNodeDefinition* Root = UBtNodeDefinition::MakeNode(UBtBothControl::StaticClass(), "Both");
  Root->AddChild(Guarded);
  Root->AddChild(Task("Next"));
  UBtInstance* Instance = Run(Compile(Root));
  Instance->Tick(0.1);
  EXPECT_TRUE(HasTrace(Instance, EBtTraceKind::ControlEvaluate, "Waiting for sibling ownership: Both/0:T"));
  Instance->Tick(0.1);  // the timeout fails; Slow has not acknowledged
  // The timeout has its result but is Stopping, not Complete, because Slow below it is still
  // active. Next is held back by that phase, not by the result.
  EXPECT_EQ(Instance->GetPhase(1), EBtPhase::Stopping);
  EXPECT_EQ(Instance->GetPhase(3), EBtPhase::Inactive);
  UBtTestTask* Slow = Cast<UBtTestTask>(Instance->GetNode(2));
  // SavedToken identifies the cancellation that Slow left open. Acknowledging it ends the
  // ownership, and the following tick can start Next.
  EXPECT_TRUE(Slow->AcknowledgeCancellation(Slow->SavedToken));
  Instance->Tick(0.1);
  EXPECT_EQ(Instance->GetPhase(3), EBtPhase::Running);

  // A protected sibling is reported as protection.
  UBtNodeDefinition* Protected = UBtNodeDefinition::MakeNode(UBtBothControl::StaticClass(), "Prot");
  Protected->AddChild(Task("Busy")->Uninterruptible());
  Protected->AddChild(Task("Later"));
  // The same wait is traced under another kind when the sibling is uninterruptible, so a reader of
  // the trace can tell protection from ordinary ownership.
  UBtInstance* Blocked = Run(Compile(Protected));
  Blocked->Tick(0.1);
  EXPECT_TRUE(HasTrace(Blocked, EBtTraceKind::BlockedByProtection, "Waiting for sibling ownership: Prot/0:Busy"));

  // A built-in Sequence does not move on either while its first child is still stopping.
  UBtInstance* Sequence = Run(Compile(Collection(
      EBtNodeKind::Sequence, "Seq",
      {Collection(EBtNodeKind::Services, "Svc", {Succeed("Main"), Task("Slow")}), Task("Next")})));
  // Main succeeds in the first tick, which cancels the companion Slow. Its Cancel script still
  // returns false, so Svc at 1 stays Stopping and Next at 4 stays Inactive until the
  // acknowledgement.
  Sequence->Tick(0.1);
  Sequence->Tick(0.1);
  EXPECT_EQ(Sequence->GetPhase(1), EBtPhase::Stopping);
  EXPECT_EQ(Sequence->GetPhase(4), EBtPhase::Inactive);
  UBtTestTask* Companion = Cast<UBtTestTask>(Sequence->GetNode(3));
  EXPECT_TRUE(Companion->AcknowledgeCancellation(Companion->SavedToken));
  Sequence->Tick(0.1);
  EXPECT_EQ(Sequence->GetPhase(1), EBtPhase::Complete);
  EXPECT_EQ(Sequence->GetPhase(4), EBtPhase::Running);
}

TEST_F(FBtControlsTest, SelectorPreemptsWhenHigherChildOpens) {
  // The guard's state is static and shared by the guards of that class, so it is closed before the
  // instance is started. The first tick then passes High and Mid and settles on Low.
  UBtTestGuard::bOpen = false;
  UBtNodeDefinition* Root = Collection(
      EBtNodeKind::Selector, "Sel", {Task("High")->Guard(UBtTestGuard::StaticClass()), Fail("Mid"), Task("Low")});
  UBtInstance* Instance = Run(Compile(Root));
  Instance->Tick(0.1);
  EXPECT_EQ(Instance->GetPhase(3), EBtPhase::Running);
  Calls().clear();
  UBtTestGuard::bOpen = true;
  Instance->Tick(0.1);
  // Low is cancelled and has exited before High is entered, so the two never own work at the same
  // time. The log was cleared after the first tick and holds just the switch.
  EXPECT_EQ(Joined(), "Cancel:Low Exit:Low Enter:High");
  EXPECT_EQ(Cast<UBtTestTask>(Instance->GetNode(3))->Exits, (TArray<EBtExitReason>{EBtExitReason::Cancelled}));
  EXPECT_EQ(Instance->GetPhase(1), EBtPhase::Running);
}

TEST_F(FBtControlsTest, SelectorRespectsProtectedChild) {
  UBtTestGuard::bOpen = false;
  UBtNodeDefinition* Root = Collection(EBtNodeKind::Selector, "Sel",
                                       {Task("High")->Guard(UBtTestGuard::StaticClass()), Fail("Mid"),
                                        Task("Low")->Uninterruptible("busy")});
  UBtInstance* Instance = Run(Compile(Root));
  Instance->Tick(0.1);
  UBtTestGuard::bOpen = true;
  Instance->Tick(0.1);
  EXPECT_EQ(Instance->GetPhase(3), EBtPhase::Running);
  // Both higher children are reported: High, whose guard is now open, and Mid, which the selector
  // would also try before Low. Neither may be entered while child 2 is protected.
  EXPECT_TRUE(HasTrace(Instance, EBtTraceKind::BlockedByProtection, "child 0 protected by child 2"));
  EXPECT_TRUE(HasTrace(Instance, EBtTraceKind::BlockedByProtection, "child 1 protected by child 2"));
}

TEST_F(FBtControlsTest, SelectorTracesFailedPreemption) {
  bool bOpen = false;
  Scripts()["High"].CanEnter = [&bOpen](UBtTestTask&) { return bOpen; };
  // High passes CanEnter but fails in Enter. Low has been cancelled by then, so the attempt has
  // cost the running child its place, and the trace records both sides of that.
  Scripts()["High"].Enter = [](UBtTestTask&) { return EBtResult::Failure; };
  UBtInstance* Instance = Run(Compile(Collection(EBtNodeKind::Selector, "Sel", {Task("High"), Task("Low")})));
  Instance->Tick(0.1);
  bOpen = true;
  Instance->Tick(0.1);
  EXPECT_TRUE(HasTrace(Instance, EBtTraceKind::PreemptionFailed, "child=0:High cancelled=1:Low"));
  EXPECT_EQ(Instance->GetPhase(2), EBtPhase::Running);  // tried again in its turn
}

TEST_F(FBtControlsTest, WeightedRandomDrawPicksByWeight) {
  UBtNodeDefinition* Root = UBtNodeDefinition::MakeCollection(EBtNodeKind::WeightedRandom, "W");
  Root->AddChild(Task("A")->With("Weight", UBtFloatProvider::Constant(1.0)));
  Root->AddChild(Task("B")->With("Weight", UBtFloatProvider::Constant(3.0)));
  // This seed makes the first draw exactly 0.5.
  UBtInstance* Instance = RunSeeded(Root, 379257569);
  Instance->Tick(0.1);
  // The traced total fits weights divided by the largest: 1/3 for A plus 3/3 for B gives
  // 1.33333333. Half of that is 0.666666667, which lies beyond A's 0.333333333 and so falls in B's
  // part. With the parts in child order, a draw below one third would pick A.
  EXPECT_TRUE(HasTrace(Instance, EBtTraceKind::RandomChoice, "draw=0.666666667 total=1.33333333 weight=3 child=1:B"));
  EXPECT_EQ(Instance->GetPhase(2), EBtPhase::Running);

  // Zero and negative weights give a child no part in the draw. When no child has a part, the
  // control fails instead of falling back to the first one.
  UBtNodeDefinition* Zero = UBtNodeDefinition::MakeCollection(EBtNodeKind::WeightedRandom, "Z");
  Zero->AddChild(Task("A")->With("Weight", UBtFloatProvider::Constant(0.0)));
  Zero->AddChild(Task("B")->With("Weight", UBtFloatProvider::Constant(-1.0)));
  EXPECT_EQ(RunSeeded(Zero, 1)->Tick(0.1), EBtResult::Failure);
  UBtNodeDefinition* Unreadable = UBtNodeDefinition::MakeCollection(EBtNodeKind::WeightedRandom, "U");
  // A bare UBtFloatSlot stands for a weight that cannot be read. The control fails and its child
  // stays Inactive, so the missing weight is not replaced by a default.
  Unreadable->AddChild(Task("A")->With("Weight", NewObject<UBtFloatSlot>()));
  UBtInstance* Failing = RunSeeded(Unreadable, 1);
  EXPECT_EQ(Failing->Tick(0.1), EBtResult::Failure);
  EXPECT_EQ(Failing->GetPhase(1), EBtPhase::Inactive);
}

TEST_F(FBtControlsTest, RepeatAndRetryCounts) {
  struct FCase {
    EBtNodeKind Kind;
    int32 Count;
    bool bChildSucceeds;
    EBtResult FirstTick;
    int32 Entries;  // after 5 ticks
  };
  // A count of 0 ends without entering the child: Repeat has nothing left to do and succeeds,
  // Retry has no attempt left and fails. In the other rows the child is entered once per tick.
  // Retry 3 fails on its third tick, the root then starts over, and the five ticks still give five
  // entries.
  const FCase Cases[] = {
      {EBtNodeKind::Repeat, 0, true, EBtResult::Success, 0},
      {EBtNodeKind::Retry, 0, true, EBtResult::Failure, 0},
      {EBtNodeKind::Repeat, -1, true, EBtResult::Running, 5},  // once per tick after completion
      {EBtNodeKind::Repeat, 2, true, EBtResult::Running, 5},   // twice, then the root loops
      {EBtNodeKind::Retry, 3, false, EBtResult::Running, 5},
  };
  for (const FCase& Case : Cases) {
    // The log is shared by the cases, so without this the entries of one case would count towards
    // the next.
    Calls().clear();
    UBtNodeDefinition* Child = Case.bChildSucceeds ? Succeed("C") : Fail("C");
    UBtNodeDefinition* Root = Collection(Case.Kind, "R", {Child})->With("Count", UBtIntProvider::Constant(Case.Count));
    UBtInstance* Instance = Run(Compile(Root));
    EXPECT_EQ(Instance->Tick(0.1), Case.FirstTick) << int(Case.Kind) << " " << Case.Count;
    for (int32 I = 0; I < 4; ++I) Instance->Tick(0.1);
    int32 Entries = 0;
    for (const FString& Entry : Calls()) Entries += Entry == "Enter:C";
    EXPECT_EQ(Entries, Case.Entries) << int(Case.Kind) << " " << Case.Count;
  }
}

TEST_F(FBtControlsTest, TimingControls) {
  // Every 2 s: entered at once, then ticked at most once per interval.
  UBtInstance* Every = Run(Compile(Collection(EBtNodeKind::Every, "E", {Task("C")})->With("Duration", Seconds(2.0))));
  // Ten steps of 0.5 s reach 5.0. The child is entered at 0.5 and ticked at 2.5 and 4.5, which
  // gives two ticks, and the evaluations in between leave an IntervalSkipped trace.
  for (int32 I = 0; I < 10; ++I) Every->Tick(0.5);
  UBtTestTask* C = Cast<UBtTestTask>(Every->GetNode(1));
  EXPECT_EQ(C->Ticks, 2);
  EXPECT_FALSE(TracesOf(Every, EBtTraceKind::IntervalSkipped).empty());

  // Timeout 1 s around a child that never finishes.
  UBtInstance* Timeout = Run(Compile(Collection(EBtNodeKind::Timeout, "T", {Task("Forever")})->With("Duration", Seconds(1.0))));
  EXPECT_EQ(Timeout->Tick(0.1), EBtResult::Running);  // entered at 0.1: deadline 1.1
  EXPECT_EQ(Timeout->Tick(0.6), EBtResult::Running);
  // The clock reads 0.1, 0.7 and then 1.3, which is past the deadline of 1.1. The child is
  // cancelled, and the control reports Failure although the child itself did not fail.
  EXPECT_EQ(Timeout->Tick(0.6), EBtResult::Failure);
  EXPECT_EQ(Cast<UBtTestTask>(Timeout->GetNode(1))->Exits, (TArray<EBtExitReason>{EBtExitReason::Cancelled}));

  // Wait 1 s succeeds at the first status check at or after its deadline.
  UBtNodeDefinition* Wait = UBtNodeDefinition::MakeCollection(EBtNodeKind::Wait, "W")->With("Duration", Seconds(1.0));
  UBtInstance* Waiting = Run(Compile(Wait));
  // Waiting starts with the entry at 0.5, not at time zero, so the deadline is 1.5. At 1.0 it
  // still runs, and at exactly 1.5 it succeeds, which shows that the deadline itself counts as
  // reached.
  EXPECT_EQ(Waiting->Tick(0.5), EBtResult::Running);
  EXPECT_EQ(Waiting->Tick(0.5), EBtResult::Running);
  EXPECT_EQ(Waiting->Tick(0.5), EBtResult::Success);

  // A negative duration fails its read and the entry.
  UBtInstance* Negative = Run(Compile(UBtNodeDefinition::MakeCollection(EBtNodeKind::Wait, "N")->With("Duration", Seconds(-1.0))));
  EXPECT_EQ(Negative->Tick(0.1), EBtResult::Failure);
}

TEST_F(FBtControlsTest, CooldownAfterCompletion) {
  UBtNodeDefinition* Root = Collection(EBtNodeKind::Selector, "Sel",
                                       {Collection(EBtNodeKind::Cooldown, "Cd", {Succeed("A")})->With("Duration", Seconds(5.0)),
                                        Task("Idle")});
  UBtInstance* Instance = Run(Compile(Root));
  // A succeeds at 1.0, so the cooldown lasts until 6.0. The four ticks that follow stop at 5.0,
  // and the step of 1.1 reaches 6.1, where the cooldown lets A in again and the selector leaves
  // Idle for it.
  EXPECT_EQ(Instance->Tick(1.0), EBtResult::Success);
  Calls().clear();
  for (int32 I = 0; I < 4; ++I) Instance->Tick(1.0);  // cooling down: the selector runs Idle
  EXPECT_EQ(Calls().front(), "Enter:Idle");
  Instance->Tick(1.1);
  EXPECT_EQ(Calls().back(), "Exit:A");
}

TEST_F(FBtControlsTest, ResourcesConflictWithinOneInstance) {
  auto Claim = [](const char* Label, UBtNodeDefinition* Child) {
    return Collection(EBtNodeKind::Resource, Label, {Child})->With("Resource", UBtNameProvider::Constant("Arm"));
  };
  UBtNodeDefinition* Root = Collection(EBtNodeKind::ParallelAll, "Par", {Claim("R1", Task("A")), Claim("R2", Task("B"))});
  UBtInstance* Instance = Run(Compile(Root));
  // R1 claims Arm first, so R2 is refused and its failure fails the whole parallel. R1 then lets
  // go of Arm, which the release trace proves; a claim left behind would block a later run of the
  // same tree.
  EXPECT_EQ(Instance->Tick(0.1), EBtResult::Failure);
  EXPECT_TRUE(HasTrace(Instance, EBtTraceKind::ResourceConflict, "Arm owned by Par/0:R1"));
  EXPECT_TRUE(HasTrace(Instance, EBtTraceKind::ResourceRelease, "Arm"));

  UBtInstance* Late = Run(Compile(UBtNodeDefinition::MakeNode(UBtLateClaimControl::StaticClass(), "L")));
  Late->Tick(0.1);
  EXPECT_EQ(Late->GetLastError(), "L: A resource claim is only allowed once, during Enter.");
}

TEST_F(FBtControlsTest, RecoverServicesAndCompanions) {
  // A fails and B stands in for it, so the control takes over B's result in the same tick.
  EXPECT_EQ(Run(Compile(Collection(EBtNodeKind::Recover, "R", {Fail("A"), Succeed("B")})))->Tick(0.1), EBtResult::Success);

  Calls().clear();
  UBtInstance* Services = Run(Compile(Collection(EBtNodeKind::Services, "S", {Succeed("Main"), Task("Svc")})));
  EXPECT_EQ(Services->Tick(0.1), EBtResult::Success);
  // The service is entered before the main child although it is listed second, so it is already
  // active when Main runs. Main's end then cancels it within the same tick.
  EXPECT_EQ(Joined(), "Enter:Svc Enter:Main Exit:Main Cancel:Svc Exit:Svc") << Joined();
  Calls().clear();

  UBtInstance* Companions =
      Run(Compile(Collection(EBtNodeKind::MainWithCompanions, "M", {Task("Lead"), Fail("Buddy")})));
  // Lead is still running here. The companion's failure alone ends the control, unlike a companion
  // that merely keeps running.
  EXPECT_EQ(Companions->Tick(0.1), EBtResult::Failure);
}

TEST_F(FBtControlsTest, SetToCopiesSourceIntoDestination) {
  UBtTestFloatSlot* Slot = NewObject<UBtTestFloatSlot>();
  UBtNodeDefinition* Set = UBtNodeDefinition::MakeNode(UBtSetTo::StaticClass(), "Set")
                               ->With("Source", UBtFloatProvider::Constant(4.5))
                               ->With("Destination", Slot);
  UBtInstance* Instance = Run(Compile(Set));
  EXPECT_EQ(Instance->Tick(0.1), EBtResult::Success);
  EXPECT_EQ(Slot->Stored, 4.5);
  const TArray<FBtTraceEvent> Writes = TracesOf(Instance, EBtTraceKind::ProviderWrite);
  // The copy happens once, on entry, as the detail text of the single write shows. A second write
  // would mean that the node also copies when it is ticked.
  ASSERT_EQ(Writes.size(), 1u);
  EXPECT_EQ(Writes[0].Detail, "EBtTraceKind::Enter: BtTestFloatSlot = 4.500000");
}

TEST_F(FBtControlsTest, OperationsOutsideTheirCallbackFault) {
  UBtInstance* Instance = Run(Compile(Collection(EBtNodeKind::Sequence, "Seq", {Task("A")})));
  Instance->Tick(0.1);
  UBtControl* Sequence = Cast<UBtControl>(Instance->GetNode(0));
  // The call comes from the test, outside any evaluation. It returns Failure and faults the whole
  // instance, so a misplaced call cannot quietly start or advance a child.
  EXPECT_EQ(Sequence->EvaluateChild(0, true), EBtResult::Failure);
  EXPECT_EQ(Instance->GetState(), EBtInstanceState::Faulted);
  EXPECT_EQ(Instance->GetLastError(),
            "Seq: Control operation outside its callback, during a pure read, or in the wrong phase.");
  EXPECT_EQ(Sequence->GetChildPhase(0), EBtPhase::Running);  // the fault's stop is applied by the next tick
  Instance->Tick(0.1);
  EXPECT_FALSE(Instance->HasActiveWork());
}

// Subclasses of built-in controls run as node objects; the exact classes run on the instance's
// own state. Both must decide alike.
class UBtObjectSelector : public UBtControl_Selector {
  // The empty body is the point: deriving changes the class and nothing else, so any difference
  // from the built-in control comes from the way it is run.
  QD_CLASS(UBtObjectSelector, UBtControl_Selector)
};
class UBtObjectSequence : public UBtControl_Sequence {
  QD_CLASS(UBtObjectSequence, UBtControl_Sequence)
};
class UBtObjectRepeat : public UBtControl_Repeat {
  QD_CLASS(UBtObjectRepeat, UBtControl_Repeat)
};
class UBtObjectParallel : public UBtControl_ParallelAll {
  QD_CLASS(UBtObjectParallel, UBtControl_ParallelAll)
};
QD_IMPLEMENT_CLASS(UBtObjectSelector, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtObjectSequence, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtObjectRepeat, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtObjectParallel, QDBehaviorTreeTests) {}

namespace {
// Takes the class directly, where Collection takes a node kind, so the same tree shape can be
// built from built-in classes or from their subclasses.
UBtNodeDefinition* Control(UClass* Class, const char* Label, std::initializer_list<UBtNodeDefinition*> Children) {
  UBtNodeDefinition* Node = UBtNodeDefinition::MakeNode(Class, Label);
  for (UBtNodeDefinition* Child : Children) Node->AddChild(Child);
  return Node;
}
// Root selector: a gated task that pre-empts a sequence of a success, a repeated success, a
// parallel pair and a task that runs on.
UBtDefinition* PreemptionTree(bool bObjects) {
  UClass* Selector = bObjects ? UBtObjectSelector::StaticClass() : UBtControl_Selector::StaticClass();
  UClass* Sequence = bObjects ? UBtObjectSequence::StaticClass() : UBtControl_Sequence::StaticClass();
  UClass* Repeat = bObjects ? UBtObjectRepeat::StaticClass() : UBtControl_Repeat::StaticClass();
  UClass* Parallel = bObjects ? UBtObjectParallel::StaticClass() : UBtControl_ParallelAll::StaticClass();
  return Compile(Control(
      Selector, "Root",
      {Task("High"),
       Control(Sequence, "Work",
               {Succeed("A"), Control(Repeat, "Twice", {Succeed("B")})->With("Count", UBtIntProvider::Constant(2)),
                Control(Parallel, "Both", {Succeed("C"), Succeed("D")}), Task("Low")})}));
}
// Flattens the trace into kind, occurrence, result, reason and detail. Two instances with equal
// text have made the same decisions in the same order; fields left out here are not compared.
FString TraceText(UBtInstance* Instance) {
  FString Text;
  for (const FBtTraceEvent& Event : Instance->GetTraceEvents()) {
    Text += FString::Printf("%d:%d:%d:%d:%s ", static_cast<int32>(Event.Kind), Event.Token.Occurrence,
                            static_cast<int32>(Event.Result), static_cast<int32>(Event.Reason), Event.Detail.c_str());
  }
  return Text;
}
}  // namespace

TEST_F(FBtControlsTest, BuiltinControlsDecideAsTheirNodeObjectsDo) {
  bool bHighOpen = false;
  Scripts()["High"].CanEnter = [&bHighOpen](UBtTestTask&) { return bHighOpen; };
  UBtInstance* Objects = Run(PreemptionTree(true));
  UBtInstance* Builtins = Run(PreemptionTree(false));
  // Open the gate in tick 6: High pre-empts the work, which has reached Low by then.
  for (int32 Tick = 0; Tick < 12; ++Tick) {
    // The gate is open for ticks 6 to 8, counted from 0, and closed again for 9 to 11. High was
    // admitted in tick 6 and keeps running afterwards, since CanEnter is a question about entry.
    // Both instances are ticked after the switch is set, so they see the same gate.
    bHighOpen = Tick >= 6 && Tick < 9;
    const EBtResult Expected = Objects->Tick(0.1);
    EXPECT_EQ(Builtins->Tick(0.1), Expected) << "tick " << Tick;
    const FString Trace = TraceText(Objects);
    EXPECT_EQ(TraceText(Builtins), Trace) << "tick " << Tick;
    if (Tick == 6) {
      // Guards against a hollow match: two traces without any pre-emption would also be equal.
      EXPECT_FALSE(TracesOf(Builtins, EBtTraceKind::Cancel).empty()) << "High pre-empts the running work";
    }
  }
  EXPECT_EQ(Builtins->GetPhase(1), EBtPhase::Running);  // High took over and runs on
  // A built-in control's node object is made on demand and is bound to its occurrence.
  UBtRuntimeNode* Root = Builtins->GetNode(0);
  ASSERT_NE(Root, nullptr);
  EXPECT_EQ(Root->GetClass(), UBtControl_Selector::StaticClass());
  EXPECT_EQ(Root->GetOccurrenceId(), 0);
  // A second request must return the same object, not a fresh one, or pointers obtained earlier
  // would no longer refer to the node in use.
  EXPECT_EQ(Builtins->GetNode(0), Root);
}

// A child left alone for hundreds of ticks is evaluated again when its control next asks: the
// mark of its last evaluation long ago must not read as "already evaluated in this tick".
TEST_F(FBtControlsTest, ChildEvaluatedLongAfterItsLastEvaluationTicks) {
  // The periods lie around 255 and 256, and 510 is twice 255, because a tick mark kept in eight
  // bits would repeat after gaps of about that length and make an old evaluation look current.
  for (int32 Period : {254, 255, 256, 510}) {
    SCOPED_TRACE(Period);
    UBtSparseControl::Period = Period;
    UBtNodeDefinition* Root = UBtNodeDefinition::MakeNode(UBtSparseControl::StaticClass(), "Sparse");
    Root->AddChild(Task("Slow"));
    UBtInstance* Instance = Run(Compile(Root));
    // The bound is inclusive, so there are 2 * Period + 1 ticks. The child is evaluated in ticks
    // 0, Period and 2 * Period: the first enters it and the other two tick it, hence the expected
    // 2.
    for (int32 Tick = 0; Tick <= 2 * Period; ++Tick) Instance->Tick(0.1);
    EXPECT_EQ(Cast<UBtTestTask>(Instance->GetNode(1))->Ticks, 2);
  }
}

// A custom control that ends with its child's result, or with Success at once when told to,
// and records its own exit.
class UBtEndingControl : public UBtControl {
  QD_CLASS(UBtEndingControl, UBtControl)
  EBtResult EvaluateChildren(bool bAllowWork) override {
    // The child is evaluated first even when the control is about to end, so in that mode a
    // running task is still active when Success is returned and has to be cancelled.
    const EBtResult Child = EvaluateChild(0, bAllowWork);
    return bEndAtOnce ? EBtResult::Success : Child;
  }
  void Exit(EBtExitReason Reason) override {
    // The reason is folded into the text, so an exit for anything other than success shows up as a
    // mismatch in the expected call string.
    BtTest::Calls().push_back(Reason == EBtExitReason::Succeeded ? "Exit:Ctl" : "Exit:Ctl(other)");
  }
  static bool bEndAtOnce;
};
bool UBtEndingControl::bEndAtOnce = false;
QD_IMPLEMENT_CLASS(UBtEndingControl, QDBehaviorTreeTests) {}

// A control exits after its children: at once when none is active, after cancelling one that is.
TEST_F(FBtControlsTest, ACompletingControlExitsAfterItsChildren) {
  struct FCase {
    bool bEndAtOnce;
    const char* Calls;
  };
  // In the first case A has already succeeded, so nothing is left to cancel. In the second the
  // control returns Success while A runs, so A is cancelled and exits before the control does, and
  // the control still exits as succeeded.
  for (const FCase& Case : {FCase{false, "Enter:A Exit:A Exit:Ctl"}, FCase{true, "Enter:A Cancel:A Exit:A Exit:Ctl"}}) {
    Scripts().clear();
    Calls().clear();
    // Set before the instance is built and ticked, and put back to false after the loop because
    // the static outlives the test.
    UBtEndingControl::bEndAtOnce = Case.bEndAtOnce;
    UBtInstance* Instance =
        Run(Compile(Control(UBtEndingControl::StaticClass(), "Ctl", {Case.bEndAtOnce ? Task("A") : Succeed("A")})));
    Instance->Tick(0.1);
    EXPECT_EQ(Joined(), FString(Case.Calls));
    EXPECT_EQ(Instance->GetPhase(0), EBtPhase::Complete) << Case.Calls;
    EXPECT_FALSE(Instance->HasActiveWork()) << Case.Calls;
    ASSERT_FALSE(TracesOf(Instance, EBtTraceKind::Exit).empty());
    EXPECT_EQ(TracesOf(Instance, EBtTraceKind::Exit).back().Token.Occurrence, 0) << "the control's exit comes last";
  }
  UBtEndingControl::bEndAtOnce = false;
}
