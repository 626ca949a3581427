// Generated trees of every control kind, with guards, parameters, events, completions,
// cancellations that wait for acknowledgement, work budgets and faults, ticked side by side by the
// fast instance and the plain reference interpreter: the result, the trace, the work spent, the
// scope serials, the node calls and every record must match after every tick.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "Core/CompilerAttributes.h"
#include "BtReferenceInstance.h"
#include "BtSubtreeDefinition.h"
#include "BtTestTypes.h"
#include "Object/Reflection.h"
#include "Tags/GameplayTagsManager.h"

namespace {

// Fewer under the sanitizers, which run the same suite several times slower.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QD_BT_SANITIZED 1
#endif
#endif
#if QD_ADDRESS_SANITIZER || defined(__SANITIZE_THREAD__) || defined(QD_BT_SANITIZED)
// The block parameter is multiplied by this number, so a smaller value also moves trees between
// blocks: tree 60 runs in block 1 with 40 trees a block, and in block 0 with 250.
constexpr int32 TreesPerBlock = 40;
#else
constexpr int32 TreesPerBlock = 250;
#endif
// Blocks cover consecutive tree numbers without overlap: 8 blocks of 250 make trees 0 to 1999.
constexpr int32 NumBlocks = 8;
constexpr int32 TicksPerTree = 200;
// Every so many trees runs past the 255-tick cycle of the fast path's tick marks.
constexpr int32 LongTreeEvery = 16;
// Must stay well above TickMarkCycle, or UBtFuzzLateChild would never come to enter its second
// child.
constexpr int32 LongTreeTicks = 600;
// Of those, every other one is a calm tree that keeps one branch running throughout (see
// UBtFuzzLateChild), driven without faults or interruptions.
constexpr int32 TickMarkCycle = 255;

// A pure hash, so both sides get the same number from the same arguments without sharing any
// state. The arguments are weighted differently, so swapping two of them gives another number,
// while leaving one out is the same as passing 0.
uint64 Mix(uint64 A, uint64 B = 0, uint64 C = 0, uint64 D = 0) {
  uint64 X = A * 0x9E3779B97F4A7C15ull ^ (B + 0x632BE59BD9B4E019ull) * 0xBF58476D1CE4E5B9ull ^
             (C + 0x8CB92BA72F3D8DD7ull) * 0x94D049BB133111EBull ^ (D + 0x2545F4914F6CDD1Dull);
  X ^= X >> 31;
  X *= 0xD6E8FEB86659FD93ull;
  X ^= X >> 32;
  return X;
}

const FGameplayTag& FuzzTag() {
  // The function-local static registers the tag once, on first use; the tasks and the driver then
  // send the very same tag.
  static const FGameplayTag Tag = UGameplayTagsManager::Get().AddNativeGameplayTag("Test.Bt.Fuzz");
  return Tag;
}

}  // namespace

// What the generated nodes and guards read: the tree's seed and the driver's step, and the log
// of every node call the instance made (event, occurrence, scope serial, elapsed time).
class UBtFuzzContext : public UBtContext {
  QD_CLASS(UBtFuzzContext, UBtContext)
  uint64 TreeSeed = 0;
  // Drive sets this before each tick. It feeds every draw of the tasks, controls and guards, so
  // both sides must hold the same step when their nodes run.
  int64 Step = 0;
  // A flat list without separators: two entries for a call, three for a tick. Observe prints it
  // after each tick and then empties it.
  TArray<int64> Calls;
};

namespace {
enum EFuzzCall : int64 { CallCanEnter = 1, CallCanContinue, CallEnter, CallTick, CallCancel, CallExit, CallEvent, CallStatus };

void LogCall(UBtRuntimeNode& Node, EFuzzCall Call, double Elapsed = 0.0) {
  UBtFuzzContext* Context = static_cast<UBtFuzzContext*>(Node.GetContext());
  const UBtNodeHost* Instance = Node.GetInstanceFast();
  // Event and occurrence share one decimal number: CallTick on occurrence 12 is logged as 400012.
  // This stays readable as long as occurrence ids are below 100000.
  Context->Calls.push_back(Call * 100000 + Node.GetOccurrenceId());
  Context->Calls.push_back(Instance ? Instance->GetScope().Serial : -1);
  // The bits are logged rather than a rounded number, so the smallest difference in elapsed time
  // shows, and a NaN equals itself.
  if (Call == CallTick) Context->Calls.push_back(std::bit_cast<int64>(Elapsed));
}

// A number from 0 to 99 that both instances draw alike as long as they call alike.
uint32 Dice(UBtRuntimeNode& Node, int32 Event, int32& Draws) {
  const UBtFuzzContext* Context = static_cast<const UBtFuzzContext*>(Node.GetContext());
  // Each step has room for 16 event numbers, of which 1 to 14 are used: event 4 in step 3 hashes
  // 52. The caller's counter makes repeated draws within one step differ, and one extra call on
  // either side shifts that node's later draws, so a divergence does not stay hidden.
  return static_cast<uint32>(Mix(Context->TreeSeed, Node.GetOccurrenceId(), Context->Step * 16 + Event, ++Draws) % 100);
}
}  // namespace

// The leaf of all generated trees. Each method logs itself first and then lets a draw choose the
// outcome, so the order and number of calls become part of what is compared.
class UBtFuzzTask : public UBtTask {
  QD_CLASS(UBtFuzzTask, UBtTask)
  bool CanEnter() override {
    LogCall(*this, CallCanEnter);
    ReadInput();
    // Refuses entry in 12 of 100 draws. A patient task answers before drawing, so its counter does
    // not move here.
    return IsPatient() || Dice(*this, 1, Draws) >= 12;
  }
  bool CanContinue() override {
    LogCall(*this, CallCanContinue);
    return IsPatient() || Dice(*this, 2, Draws) >= 4;
  }
  EBtResult Enter() override {
    LogCall(*this, CallEnter);
    if (IsPatient()) return EBtResult::Running;
    // Taken anew at each entry, so that Tick and OnEvent can complete this activation through its
    // token instead of through a return value.
    Saved = GetActivationToken();
    ReadInput();
    // Only leaves that were given an Out slot write here; for the others the cast yields null and
    // the step is skipped.
    if (UBtFloatSlot* Out = Cast<UBtFloatSlot>(GetDeclaration()->GetProvider("Out"))) Out->Write(GetInputs(), 2.5);
    const uint32 D = Dice(*this, 3, Draws);
    if (D < 5) SendTag();
    // 14 in 100 succeed at once, 8 fail and 78 keep running. Draws below 5 have also sent the tag,
    // so an event can come from a task that finishes within the same call.
    return D < 14 ? EBtResult::Success : D < 22 ? EBtResult::Failure : EBtResult::Running;
  }
  EBtResult Tick(double DeltaTime) override {
    LogCall(*this, CallTick, DeltaTime);
    if (IsPatient()) return EBtResult::Running;
    const uint32 D = Dice(*this, 4, Draws);
    if (D < 10) return EBtResult::Success;
    if (D < 16) return EBtResult::Failure;
    // Draws 16 to 18 complete with success and 19 to 21 with failure, yet the method still returns
    // Running: the result arrives by token while the task is inside its own tick.
    if (D < 22) Complete(Saved, D < 19 ? EBtResult::Success : EBtResult::Failure);
    if (D >= 22 && D < 24) {
      FBtActivationToken Stale = Saved;
      // One less than the saved activation gives a token for an earlier activation, so both sides
      // must treat an outdated completion alike.
      --Stale.Activation;
      Complete(Stale, EBtResult::Success);
    }
    if (D >= 24 && D < 27) SendTag();
    // About one tick in a thousand stops the whole instance from inside a node. The second draw is
    // taken only when the first is exactly 27, so it does not disturb the numbers in other ticks.
    if (D == 27 && Dice(*this, 5, Draws) < 10) GetInstanceFast()->Stop(EBtExitReason::Shutdown);
    return EBtResult::Running;
  }
  bool Cancel(EBtExitReason Reason) override {
    LogCall(*this, CallCancel);
    // A quarter of the cancellations answer false. Drive later acknowledges nodes it finds in the
    // Stopping phase, or abandons them once their cancellation has timed out.
    return Dice(*this, 6, Draws) >= 25;
  }
  void Exit(EBtExitReason Reason) override { LogCall(*this, CallExit); }
  void OnEvent(const FBtEvent& Event) override {
    LogCall(*this, CallEvent);
    if (Dice(*this, 7, Draws) < 15) Complete(Saved, EBtResult::Success);
  }

 private:
  // A patient task runs until it is cancelled, and lets every check pass.
  bool IsPatient() const { return GetDeclaration()->GetProvider("Patient") != nullptr; }
  void ReadInput() {
    UBtFloatProvider* In = Cast<UBtFloatProvider>(GetDeclaration()->GetProvider("In"));
    double Value = 0.0;
    // The value is dropped on purpose of the draw logic: no outcome depends on it, only the read
    // itself is exercised. In is bound just on the leaf in the shared subtree.
    if (In) In->Read(GetInputs(), Value);
  }
  void SendTag() {
    FBtEvent Event;
    Event.Tag = FuzzTag();
    SendEvent(Event);
  }
  FBtActivationToken Saved;
  // Not reset on entry, so a task entered twice in one step draws fresh numbers the second time.
  int32 Draws = 0;
};

// Guards that answer from the tree's seed and the step, and one that keeps the base checks.
template <int32 Salt>
class TBtFuzzGuard : public UBtGuard {
 public:
  // Guards neither log nor count draws. The answer depends only on seed, step and salt, so all
  // guards with one salt agree within a step however often they are asked. It passes in 70 of 100
  // cases.
  bool CanEnter(UBtContext* Context) override {
    const UBtFuzzContext* C = static_cast<const UBtFuzzContext*>(Context);
    return Mix(C->TreeSeed, C->Step, Salt) % 100 >= 30;
  }
  bool CanContinue(UBtContext* Context) override {
    const UBtFuzzContext* C = static_cast<const UBtFuzzContext*>(Context);
    // The last argument separates this draw from the one in CanEnter, where it defaults to 0;
    // without it both checks would rest on the same number. It passes in 92 of 100 cases.
    return Mix(C->TreeSeed, C->Step, Salt, 1) % 100 >= 8;
  }
};
class UBtFuzzGuardA : public TBtFuzzGuard<1> {
  // The template in between is not a reflected class, so the macro names UBtGuard as the parent.
  QD_CLASS(UBtFuzzGuardA, UBtGuard)
};
class UBtFuzzGuardB : public TBtFuzzGuard<2> {
  QD_CLASS(UBtFuzzGuardB, UBtGuard)
};
class UBtFuzzOpenGuard : public UBtGuard {
  QD_CLASS(UBtFuzzOpenGuard, UBtGuard)
};

// Subclasses of the built-in controls, which run as node objects in the fast instance too.
class UBtFuzzObjectSequence : public UBtControl_Sequence {
  QD_CLASS(UBtFuzzObjectSequence, UBtControl_Sequence)
};
class UBtFuzzObjectSelector : public UBtControl_Selector {
  QD_CLASS(UBtFuzzObjectSelector, UBtControl_Selector)
};
class UBtFuzzObjectParallel : public UBtControl_ParallelAll {
  QD_CLASS(UBtFuzzObjectParallel, UBtControl_ParallelAll)
};
class UBtFuzzObjectRepeat : public UBtControl_Repeat {
  QD_CLASS(UBtFuzzObjectRepeat, UBtControl_Repeat)
};

// A sequence whose status and continuation checks are its own; now and then its status check
// drives a child, which a control may only do while it evaluates (a fault).
class UBtFuzzStatusSequence : public UBtControl_Sequence {
  QD_CLASS(UBtFuzzStatusSequence, UBtControl_Sequence)
  EBtResult CheckStatus() override {
    LogCall(*this, CallStatus);
    const uint32 D = Dice(*this, 8, Draws);
    // Happens in about one of 500 status checks; the draw of 0 then also returns Failure below if
    // the call comes back.
    if (D == 0 && Dice(*this, 9, Draws) < 20) EvaluateChild(0, true);
    return D < 4 ? EBtResult::Failure : D < 7 ? EBtResult::Success : EBtResult::Running;
  }
  bool CanContinue() override {
    LogCall(*this, CallCanContinue);
    return Dice(*this, 10, Draws) >= 5;
  }
  int32 Draws = 0;
};

// Evaluates every child each time without running them together: a child waits while a sibling
// is active. Now and then it resets a settled child or cancels an active one.
class UBtFuzzEveryChild : public UBtControl {
  QD_CLASS(UBtFuzzEveryChild, UBtControl)
  EBtResult EvaluateChildren(bool bAllowWork) override {
    EBtResult Last = EBtResult::Success;
    for (int32 I = 0; I < GetChildCount(); ++I) {
      // Child indices wrap around four event numbers, 11 to 14, which keeps them below the 16 that
      // Dice allows for a step.
      const uint32 D = Dice(*this, 11 + I % 4, Draws);
      if (D < 5 && !IsChildActive(I)) ResetChild(I);
      // Reset and cancel read the same draw from opposite ends, so at most one of them happens to
      // a child in a pass. The child is evaluated afterwards in either case.
      if (D >= 95 && IsChildActive(I)) TryCancelChild(I);
      Last = EvaluateChild(I, bAllowWork);
    }
    return Last;
  }
  int32 Draws = 0;
};

// Runs its first child, probes its second on entry without entering it, and only enters that one
// a whole cycle of the fast path's tick marks later: the probe of the entry tick must not answer
// for that later tick.
class UBtFuzzLateChild : public UBtControl {
  QD_CLASS(UBtFuzzLateChild, UBtControl)
  UBtFuzzLateChild() {
    // Both child indices are used below without a check, so exactly two children are required.
    MinChildren = MaxChildren = 2;
    bConcurrentChildren = true;
  }
  EBtResult Enter() override {
    Entered = GetTickNumber();
    return EBtResult::Running;
  }
  EBtResult EvaluateChildren(bool bAllowWork) override {
    if (GetTickNumber() == Entered) ProbeChild(1);
    const EBtResult R = EvaluateChild(0, bAllowWork);
    // Entered at tick 100, this first evaluates the second child at tick 355 and then on every
    // later evaluation. Its result is ignored: the first child alone decides what the control
    // returns.
    if (GetTickNumber() - Entered >= TickMarkCycle) EvaluateChild(1, bAllowWork);
    return R;
  }
  int64 Entered = 0;
};

QD_IMPLEMENT_CLASS(UBtFuzzContext, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtFuzzLateChild, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtFuzzTask, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtFuzzGuardA, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtFuzzGuardB, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtFuzzOpenGuard, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtFuzzObjectSequence, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtFuzzObjectSelector, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtFuzzObjectParallel, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtFuzzObjectRepeat, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtFuzzStatusSequence, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtFuzzEveryChild, QDBehaviorTreeTests) {}

namespace {

// Builds one random tree from a seed.
class FTreeGenerator {
 public:
  // The subtree is built first and uses up rolls and labels, so changing it changes every tree
  // generated from the same seed.
  explicit FTreeGenerator(uint64 InSeed) : Seed(InSeed) {
    // The shared subtree, called with and without its parameters bound.
    Subtree = UBtSubtreeDefinition::Create("Shared");
    // These defaults apply when a call leaves the parameter unbound; a Call node may bind 3.0 here
    // and 0 to 3 for the count.
    X = Subtree->GetParameters()->FloatInput("x", UBtFloatProvider::Constant(1.0));
    Count = Subtree->GetParameters()->IntInput("n", UBtIntProvider::Constant(2));
    UBtNodeDefinition* Repeat = Collection(EBtNodeKind::Repeat, "SharedRepeat")->With("Count", Count);
    Repeat->AddChild(Leaf());
    UBtNodeDefinition* Body = Collection(EBtNodeKind::Sequence, "SharedBody");
    Body->AddChild(Leaf()->With("In", X));
    Body->AddChild(Repeat);
    // The body holds only leaves and one repeat, never a call, so the subtree cannot call itself.
    Subtree->SetRoot(Body);
  }

  UBtNodeDefinition* Node(int32 Depth) {
    // Depth 4 always gives a leaf, which ends the recursion: with the root at depth 0 a tree has
    // at most five generated levels, not counting what a called subtree adds.
    UBtNodeDefinition* N = Depth >= 4 || Roll() < 30 ? Leaf() : Control(Depth);
    const uint32 Extra = Roll();
    // Out of 100 nodes about 10 get guard A, 6 guard B, 6 the open guard, 3 the open guard
    // together with A, and 75 none.
    if (Extra < 10) N = N->Guard(UBtFuzzGuardA::StaticClass());
    else if (Extra < 16) N = N->Guard(UBtFuzzGuardB::StaticClass());
    else if (Extra < 22) N = N->Guard(UBtFuzzOpenGuard::StaticClass());
    else if (Extra < 25) N = N->Guard(UBtFuzzOpenGuard::StaticClass())->Guard(UBtFuzzGuardA::StaticClass());
    if (Roll() < 5) N = N->Uninterruptible("generated");
    return N;
  }

  // A running patient task beside a task probed on entry and entered a tick-mark cycle later.
  UBtNodeDefinition* CalmRoot() {
    UBtNodeDefinition* Late = UBtNodeDefinition::MakeNode(UBtFuzzLateChild::StaticClass(), Label());
    // The order matters: UBtFuzzLateChild evaluates child 0 each time and holds back child 1, so
    // the patient task must be added first.
    Late->AddChild(Leaf()->With("Patient", UBtBoolProvider::Constant(true)));
    Late->AddChild(Leaf());
    UBtNodeDefinition* Root = Collection(EBtNodeKind::Sequence, "CalmRoot");
    Root->AddChild(Late);
    return Root;
  }

  TArray<UBtNodeDefinition*> Globals() {
    TArray<UBtNodeDefinition*> Out;
    if (Roll() < 15) Out.push_back(Leaf());
    return Out;
  }

 private:
  // Each roll advances the counter, so the tree depends on the exact order of calls; an added or
  // removed roll changes everything generated after it.
  uint32 Roll(uint32 Range = 100) { return static_cast<uint32>(Mix(Seed, ++Draws) % Range); }
  FName Label() { return FName(FString::Printf("N%d", ++Labels)); }
  UBtNodeDefinition* Collection(EBtNodeKind Kind, const char* Name) {
    return UBtNodeDefinition::MakeCollection(Kind, FName(Name));
  }
  UBtNodeDefinition* Leaf() {
    UBtNodeDefinition* Task = UBtNodeDefinition::MakeNode(UBtFuzzTask::StaticClass(), Label());
    if (Roll() < 10) Task = Task->With("Out", NewObject<UBtTestFloatSlot>());
    return Task;
  }
  // Gives 0 to 0.35 in steps of 0.05. Zero is included, and a single elapsed time of 0.25 or 1.0
  // from ElapsedFor can pass several of these at once.
  UBtDurationProvider* Duration() { return UBtDurationProvider::Constant(FBtDuration{0.05 * Roll(8)}); }
  void AddChildren(UBtNodeDefinition* N, int32 Depth, int32 Min, int32 Max) {
    // Both ends are included: 1 and 4 give 1 to 4 children. With equal ends the count is fixed,
    // but a roll is still used.
    const int32 Count_ = Min + static_cast<int32>(Roll(static_cast<uint32>(Max - Min + 1)));
    for (int32 I = 0; I < Count_; ++I) N->AddChild(Node(Depth + 1));
  }
  UBtNodeDefinition* Make(UClass* Class, int32 Depth, int32 Min, int32 Max) {
    UBtNodeDefinition* N = UBtNodeDefinition::MakeNode(Class, Label());
    AddChildren(N, Depth, Min, Max);
    return N;
  }
  UBtNodeDefinition* Make(EBtNodeKind Kind, int32 Depth, int32 Min, int32 Max) {
    UBtNodeDefinition* N = UBtNodeDefinition::MakeCollection(Kind, Label());
    AddChildren(N, Depth, Min, Max);
    return N;
  }
  UBtIntProvider* RepeatCount(bool bRetry) {
    const uint32 R = Roll(6);
    // Retry gets 1 to 3. Repeat gets -1 to 4, so that zero and a negative count are covered too.
    return UBtIntProvider::Constant(bRetry ? 1 + static_cast<int32>(R % 3) : static_cast<int32>(R) - 1);
  }

  UBtNodeDefinition* Control(int32 Depth) {
    switch (Roll(24)) {
      case 0: case 1: return Make(EBtNodeKind::Sequence, Depth, 1, 4);
      case 2: case 3: return Make(EBtNodeKind::Selector, Depth, 1, 4);
      case 4: return Make(EBtNodeKind::ParallelAll, Depth, 1, 3);
      case 5: return Make(UBtControl_Decorator::StaticClass(), Depth, 1, 1);
      case 6: return Make(EBtNodeKind::ForceSuccess, Depth, 1, 1);
      case 7: return Make(EBtNodeKind::ForceFailure, Depth, 1, 1);
      case 8: return Make(EBtNodeKind::Repeat, Depth, 1, 1)->With("Count", RepeatCount(false));
      case 9: return Make(EBtNodeKind::Retry, Depth, 1, 1)->With("Count", RepeatCount(true));
      case 10: return Make(UBtFuzzObjectSequence::StaticClass(), Depth, 1, 3);
      case 11: return Make(UBtFuzzObjectSelector::StaticClass(), Depth, 1, 3);
      case 12: return Make(UBtFuzzObjectParallel::StaticClass(), Depth, 1, 3);
      case 13: return Make(UBtFuzzObjectRepeat::StaticClass(), Depth, 1, 1)->With("Count", RepeatCount(false));
      case 14: return Make(UBtFuzzStatusSequence::StaticClass(), Depth, 1, 3);
      case 15: return Make(UBtFuzzEveryChild::StaticClass(), Depth, 1, 3);
      case 16: {
        const uint32 Which = Roll(4);
        const EBtNodeKind Kinds[] = {EBtNodeKind::Timeout, EBtNodeKind::Cooldown, EBtNodeKind::Every, EBtNodeKind::Wait};
        // Wait, at index 3, is built without children; the other three kinds take exactly one.
        return Make(Kinds[Which], Depth, Which == 3 ? 0 : 1, Which == 3 ? 0 : 1)->With("Duration", Duration());
      }
      // Only the names R0 and R1 exist, so several resource nodes in one tree are likely to ask
      // for the same one.
      case 17: return Make(EBtNodeKind::Resource, Depth, 1, 1)
                   ->With("Resource", UBtNameProvider::Constant(FName(FString::Printf("R%u", Roll(2)))));
      case 18: return Make(EBtNodeKind::Recover, Depth, 2, 2);
      case 19: return Make(EBtNodeKind::Services, Depth, 1, 3);
      case 20: return Make(EBtNodeKind::MainWithCompanions, Depth, 1, 3);
      case 21: return Make(EBtNodeKind::Random, Depth, 1, 4);
      case 22: {
        UBtNodeDefinition* N = UBtNodeDefinition::MakeCollection(EBtNodeKind::WeightedRandom, Label());
        const int32 Children = 1 + static_cast<int32>(Roll(3));
        for (int32 I = 0; I < Children; ++I) {
          // Weights are 0, 0.5, 1 or 1.5, so a node can end up with children whose weights are all
          // zero.
          N->AddChild(Node(Depth + 1)->With("Weight", UBtFloatProvider::Constant(0.5 * Roll(4))));
        }
        return N;
      }
      // Reached only by roll 23. The two parameters are bound independently, so a call may bind
      // both, one or neither.
      default: {
        UBtNodeDefinition* Call = UBtNodeDefinition::MakeCall(Subtree);
        if (Roll() < 50) Call = Call->Bind(X, UBtFloatProvider::Constant(3.0));
        if (Roll() < 50) Call = Call->Bind(Count, UBtIntProvider::Constant(static_cast<int32>(Roll(4))));
        return Call;
      }
    }
  }

  uint64 Seed;
  uint64 Draws = 0;
  int32 Labels = 0;
  UBtSubtreeDefinition* Subtree = nullptr;
  UBtFloatProvider* X = nullptr;
  UBtIntProvider* Count = nullptr;
};

FString EventText(const FBtTraceEvent& E) {
  // Game time is printed as a hexadecimal float, which is exact; a decimal format could round two
  // different times to the same text.
  return FString::Printf("occ=%d act=%lld tick=%lld t=%a %s result=%d reason=%d \"%s\"", E.Token.Occurrence,
                         static_cast<long long>(E.Token.Activation), static_cast<long long>(E.TickNumber), E.GameTime,
                         LexTraceKindName(E.Kind), static_cast<int32>(E.Result), static_cast<int32>(E.Reason),
                         E.Detail.c_str());
}

// Everything both instances must agree on after a tick, as lines; the first line that differs
// tells where they parted. TInstance: UBtInstance or UBtReferenceInstance, which offer the
// same calls.
template <typename TInstance>
TArray<FString> Observe(TInstance* Instance, EBtResult Result) {
  TArray<FString> Lines;
  Lines.push_back(FString::Printf("result=%d state=%d work=%d serial=%lld dropped=%lld error=\"%s\"",
                                  static_cast<int32>(Result), static_cast<int32>(Instance->GetState()),
                                  Instance->GetRemainingWork(), static_cast<long long>(Instance->GetLastScopeSerial()),
                                  static_cast<long long>(Instance->GetDroppedTraceEvents()),
                                  Instance->GetLastError().c_str()));
  for (const FBtTraceEvent& Event : Instance->GetTraceEvents()) Lines.push_back(EventText(Event));
  FString Records;
  // One entry per occurrence, active or not: id, phase, result and activation number.
  for (int32 O = 0; O < Instance->GetNodeCount(); ++O) {
    Records += FString::Printf(" %d:%d/%d/%lld", O, static_cast<int32>(Instance->GetPhase(O)),
                               static_cast<int32>(Instance->GetResult(O)),
                               static_cast<long long>(Instance->GetActivationToken(O).Activation));
  }
  Lines.push_back("records" + Records);
  UBtFuzzContext* Context = static_cast<UBtFuzzContext*>(Instance->GetContext());
  FString Calls = "calls";
  for (int64 Entry : Context->Calls) Calls += FString::Printf(" %lld", static_cast<long long>(Entry));
  // Emptied here so that the next line holds only calls made since, including those that Drive
  // causes before the next tick.
  Context->Calls.clear();
  Lines.push_back(Calls);
  return Lines;
}

// One side of the comparison: an instance and its context.
template <typename TInstance>
struct TSide {
  TInstance* Instance = nullptr;
  UBtFuzzContext* Context = nullptr;
};

template <typename TInstance>
TSide<TInstance> MakeSide(uint64 Seed, bool bCalm) {
  TSide<TInstance> Side;
  Side.Context = NewObject<UBtFuzzContext>();
  Side.Context->TreeSeed = Seed;
  Side.Instance = NewObject<TInstance>();
  // Ranges from 1 to 100000, so the seed is never 0.
  Side.Instance->RandomSeed = static_cast<int32>(Seed % 100000) + 1;
  const uint32 Budget = bCalm ? 1 : static_cast<uint32>(Mix(Seed, 1) % 4);
  // About a quarter of the ordinary trees get a small budget of 24 to 223, so that work can run
  // out within a tick; the rest and all calm trees get 32768.
  Side.Instance->MaxWorkPerTick = Budget == 0 ? 24 + static_cast<int32>(Mix(Seed, 2) % 200) : 32768;
  const uint32 Timeout = bCalm ? 2 : static_cast<uint32>(Mix(Seed, 3) % 4);
  // A quarter of the ordinary trees get 0.0, a quarter 0.1 and half 5.0, so cancellations time out
  // at once, soon or late. Calm trees use 5.0.
  Side.Instance->CancellationTimeout = Timeout == 0 ? 0.0 : Timeout == 1 ? 0.1 : 5.0;
  return Side;
}

// What the driver does to an instance before a tick, the same for both; what each call answered.
template <typename TInstance>
FString Drive(TSide<TInstance>& Side, uint64 Seed, int32 Step, bool bCalm) {
  TInstance* I = Side.Instance;
  // Set first, since the calls below can reach nodes that draw with it.
  Side.Context->Step = Step;
  FString Answers;
  // 999 lies beyond every branch, so a calm tree is left alone. For other trees 850 of 1000 steps
  // do nothing here either.
  const uint32 D = bCalm ? 999 : static_cast<uint32>(Mix(Seed, Step, 99) % 1000);
  if (D < 40) {
    FBtEvent Event;
    Event.Tag = FuzzTag();
    Answers += I->SendEvent(Event) ? "e1" : "e0";
  } else if (D < 80 && I->GetNodeCount() > 0) {
    // Any occurrence may be picked, whether it is running or not, so completions that do not fit
    // the node's state are tried as well.
    const int32 O = static_cast<int32>(Mix(Seed, Step, 98) % static_cast<uint64>(I->GetNodeCount()));
    Answers += I->Complete(I->GetActivationToken(O), D < 60 ? EBtResult::Success : EBtResult::Failure) ? "c1" : "c0";
  } else if (D < 140) {
    for (int32 O = 0; O < I->GetNodeCount(); ++O) {
      if (I->GetPhase(O) == EBtPhase::Stopping) Answers += I->AcknowledgeCancellation(I->GetActivationToken(O)) ? "a1" : "a0";
    }
  } else if (D < 146) {
    I->Stop(D < 143 ? EBtExitReason::Shutdown : EBtExitReason::Cancelled);
  } else if (D < 150) {
    I->SetDebugCaptureEnabled(!I->IsDebugCaptureEnabled());
  }
  if (I->HasTimedOutCancellation()) I->AbandonTimedOutWork();
  // A faulted tree is set up again only once no work is active, and then in about one of four
  // steps, so it also gets ticked while faulted.
  if (I->GetState() == EBtInstanceState::Faulted && !I->HasActiveWork() && Mix(Seed, Step, 97) % 4 == 0) {
    // Fetched before Reset, because Initialize needs the same definition again afterwards.
    UBtDefinition* Definition = I->GetDefinition();
    I->Reset();
    Answers += I->Initialize(Definition, Side.Context) ? "i1" : "i0";
  }
  // Starts a stopped tree again, whether the driver or a task stopped it, so that its remaining
  // ticks still test something.
  if (I->GetState() == EBtInstanceState::Stopped) Answers += I->Start() ? "s1" : "s0";
  return Answers;
}

double ElapsedFor(uint64 Seed, int32 Step, bool bCalm) {
  if (bCalm) return 1.0 / 60.0;
  const uint32 D = static_cast<uint32>(Mix(Seed, Step, 7) % 200);
  if (D < 140) return 1.0 / 60.0;
  if (D < 160) return 0.0;
  if (D < 190) return 0.25;
  if (D < 199) return 1.0;
  // Only a draw of 199 gets here, about one step in 200: both sides must handle an elapsed time
  // that is not a number alike.
  return std::numeric_limits<double>::quiet_NaN();
}

// Runs one tree on both sides; the first difference, or empty.
FString CompareTree(uint64 Seed, int32 Ticks, bool bCalm, bool& bCompiled) {
  FTreeGenerator Generator(Seed);
  UBtNodeDefinition* Root = bCalm ? Generator.CalmRoot() : Generator.Node(0);
  UBtDefinition* Definition = NewObject<UBtDefinition>();
  // Globals are drawn from the generator after the root, so they do not change the tree's own
  // rolls.
  bCompiled = Definition->CompileWithGlobals(Root, bCalm ? TArray<UBtNodeDefinition*>() : Generator.Globals());
  // An invalid tree is no difference; the caller counts it through bCompiled.
  if (!bCompiled) return FString();
  // Both sides run the same compiled definition with equal settings, but each has its own context,
  // so their call logs stay apart.
  TSide<UBtInstance> Fast = MakeSide<UBtInstance>(Seed, bCalm);
  TSide<UBtReferenceInstance> Plain = MakeSide<UBtReferenceInstance>(Seed, bCalm);
  const bool bFastReady = Fast.Instance->Initialize(Definition, Fast.Context) && Fast.Instance->Start();
  const bool bPlainReady = Plain.Instance->Initialize(Definition, Plain.Context) && Plain.Instance->Start();
  if (bFastReady != bPlainReady) return "initialisation differs";
  FString Difference;
  for (int32 Step = 0; Step < Ticks && Difference.empty(); ++Step) {
    const FString FastAnswers = Drive(Fast, Seed, Step, bCalm);
    const FString PlainAnswers = Drive(Plain, Seed, Step, bCalm);
    const double Elapsed = ElapsedFor(Seed, Step, bCalm);
    const TArray<FString> FastLines = Observe(Fast.Instance, Fast.Instance->Tick(Elapsed));
    const TArray<FString> PlainLines = Observe(Plain.Instance, Plain.Instance->Tick(Elapsed));
    // Answers come from before the tick, so they are compared first; a difference here skips the
    // line comparison below.
    if (FastAnswers != PlainAnswers) {
      Difference = FString::Printf("step %d: driver answers %s (reference %s)", Step, FastAnswers.c_str(), PlainAnswers.c_str());
    }
    // Runs to the longer list, so an extra trace event on one side shows up against "(none)".
    for (std::size_t L = 0; Difference.empty() && L < std::max(FastLines.size(), PlainLines.size()); ++L) {
      const FString A = L < FastLines.size() ? FastLines[L] : FString("(none)");
      const FString B = L < PlainLines.size() ? PlainLines[L] : FString("(none)");
      if (A != B) Difference = FString::Printf("step %d line %zu:\n  fast:      %s\n  reference: %s", Step, L, A.c_str(), B.c_str());
    }
  }
  // Generic because the two sides have different types. Each instance is stopped and its waiting
  // work abandoned before it is marked for the garbage collector.
  const auto Discard = [](auto& Side) {
    Side.Instance->Stop(EBtExitReason::Shutdown);
    Side.Instance->AbandonTimedOutWork();
    Side.Instance->MarkAsGarbage();
    Side.Context->MarkAsGarbage();
  };
  Discard(Fast);
  Discard(Plain);
  return Difference;
}

class FBtFastTickMatchesReferenceTest : public FBtTest, public ::testing::WithParamInterface<int32> {};

TEST_P(FBtFastTickMatchesReferenceTest, GeneratedTreesTraceSpendAndCallAlike) {
  int32 Compiled = 0;
  int32 Failures = 0;
  for (int32 T = 0; T < TreesPerBlock && Failures < 3; ++T) {
    const int32 Tree = GetParam() * TreesPerBlock + T;
    // The seed depends on the tree number alone, so the number in a failure message is enough to
    // build the same tree again.
    const uint64 Seed = Mix(0xB7u, static_cast<uint64>(Tree));
    bool bCompiled = false;
    const bool bLong = Tree % LongTreeEvery == 0;
    // Tree 0 is long and calm, tree 16 long with faults and interruptions, tree 32 calm again.
    const bool bCalm = bLong && Tree / LongTreeEvery % 2 == 0;
    const FString Difference = CompareTree(Seed, bLong ? LongTreeTicks : TicksPerTree, bCalm, bCompiled);
    Compiled += bCompiled;
    if (!Difference.empty()) {
      ++Failures;
      ADD_FAILURE() << "tree " << Tree << " (seed " << Seed << ") " << Difference;
    }
    // Collects after trees 25, 50 and so on of a block. It runs between trees, when no generator
    // or instance is still held by a plain local pointer.
    if (T % 25 == 24) CollectGarbage();
  }
  // Nearly every generated tree is a valid one.
  EXPECT_GE(Compiled, TreesPerBlock * 9 / 10);
}

// The end of the range is excluded, so the blocks are 0 to 7.
INSTANTIATE_TEST_SUITE_P(Blocks, FBtFastTickMatchesReferenceTest, ::testing::Range(0, NumBlocks));

}  // namespace
