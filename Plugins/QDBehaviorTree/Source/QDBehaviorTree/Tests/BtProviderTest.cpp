/*
 * Reads and writes node inputs through providers inside scripted callbacks, then checks the value,
 * whether the access was allowed, and the trace text it left. A script finds its provider by input
 * name with InputOf and passes the view that GetInputs gives to the running callback. Scripts hand
 * results back through captured locals, so those locals must live as long as the instance is
 * ticked. A tree is entered on its first tick and its task's Tick script runs from the second on,
 * which decides how many ticks each test needs.
 */
#include <gtest/gtest.h>

#include "BtParameters.h"
#include "BtSubtreeDefinition.h"
#include "BtTestTypes.h"
#include "World/World.h"

using namespace BtTest;
using FBtProviderTest = FBtTest;

namespace {
// Callers use the result unchecked, so Name and TProvider must match what the test passed to With.
template <typename TProvider>
TProvider* InputOf(UBtTestTask& Node, const char* Name) {
  return Cast<TProvider>(Node.GetDeclaration()->GetProvider(Name));
}
// Later matches overwrite earlier ones, so the last event of the kind wins. The result is empty if
// the current trace has none.
FString LastDetail(UBtInstance* Instance, EBtTraceKind Kind) {
  FString Detail;
  for (const FBtTraceEvent& Event : Instance->GetTraceEvents()) {
    if (Event.Kind == Kind) Detail = Event.Detail;
  }
  return Detail;
}
}  // namespace

TEST_F(FBtProviderTest, ViewsExpireWithTheirCallback) {
  double Read = -1;
  Scripts()["N"].Enter = [&Read](UBtTestTask& Node) {
    // Keeps the view beyond Enter on purpose, so that Tick can try it once its callback is over.
    Node.SavedInputs = Node.GetInputs();
    InputOf<UBtFloatProvider>(Node, "In")->Read(Node.SavedInputs, Read);
    return EBtResult::Running;
  };
  // Starts as true, so false at the end proves that the later read ran and was refused.
  bool bLater = true;
  Scripts()["N"].Tick = [&bLater](UBtTestTask& Node, double) {
    double Value = 0;
    bLater = InputOf<UBtFloatProvider>(Node, "In")->Read(Node.SavedInputs, Value);
    return EBtResult::Running;
  };
  UBtInstance* Instance = Run(Compile(Task("N")->With("In", UBtFloatProvider::Constant(2.5))));
  Instance->Tick(0.1);
  EXPECT_EQ(Read, 2.5);
  EXPECT_EQ(LastDetail(Instance, EBtTraceKind::ProviderRead), "EBtTraceKind::Enter: BtFloatProvider = 2.500000");
  Instance->Tick(0.1);
  EXPECT_FALSE(bLater);
  // The refused read is still traced, under the callback that tried it (Tick) and not the one that
  // made the view (Enter).
  EXPECT_EQ(LastDetail(Instance, EBtTraceKind::ProviderRead),
            "EBtTraceKind::Tick: Expired or foreign provider context = Read failed");
}

TEST_F(FBtProviderTest, WritesAreForbiddenInPureChecks) {
  bool bWrote = true;
  Scripts()["N"].CanEnter = [&bWrote](UBtTestTask& Node) {
    // CanEnter only asks a question and may run without an entry following, so writing is refused
    // there. The slot keeps 0.0, while the trace still shows the value that was offered.
    bWrote = InputOf<UBtFloatSlot>(Node, "Out")->Write(Node.GetInputs(), 1.0);
    return true;
  };
  UBtTestFloatSlot* Slot = NewObject<UBtTestFloatSlot>();
  UBtInstance* Instance = Run(Compile(Task("N")->With("Out", Slot)));
  Instance->Tick(0.1);
  EXPECT_FALSE(bWrote);
  EXPECT_EQ(Slot->Stored, 0.0);
  EXPECT_EQ(LastDetail(Instance, EBtTraceKind::ProviderWrite),
            "EBtTraceKind::CanEnter: Write forbidden in a pure check/read, or provider access budget exceeded = 1.000000");
}

// Each callback may make 256 accesses, so the last of the 257 reads fails. The first tick only
// enters, the second reaches 256 and the third 512, which shows that the allowance starts afresh
// for each callback.
TEST_F(FBtProviderTest, AccessBudgetPerCallback) {
  int32 Succeeded = 0;
  Scripts()["N"].Tick = [&Succeeded](UBtTestTask& Node, double) {
    for (int32 I = 0; I < 257; ++I) {
      bool bValue = false;
      Succeeded += InputOf<UBtBoolProvider>(Node, "In")->Read(Node.GetInputs(), bValue);
    }
    return EBtResult::Running;
  };
  UBtInstance* Instance = Run(Compile(Task("N")->With("In", UBtBoolProvider::Constant(true))));
  Instance->Tick(0.1);
  Instance->Tick(0.1);
  EXPECT_EQ(Succeeded, 256);
  Instance->Tick(0.1);
  EXPECT_EQ(Succeeded, 512);
}

TEST_F(FBtProviderTest, ValueAcceptance) {
  struct FCase {
    UBtNodeDefinition* Node;
    bool bExpected;
  };
  bool bResult = false;
  Scripts()["D"].Enter = [&bResult](UBtTestTask& Node) {
    FBtDuration Value;
    bResult = InputOf<UBtDurationProvider>(Node, "In")->Read(Node.GetInputs(), Value);
    return EBtResult::Running;
  };
  Scripts()["F"].Enter = [&bResult](UBtTestTask& Node) {
    double Value = 0;
    bResult = InputOf<UBtFloatProvider>(Node, "In")->Read(Node.GetInputs(), Value);
    return EBtResult::Running;
  };
  Scripts()["A"].Enter = [&bResult](UBtTestTask& Node) {
    AActor* Value = nullptr;
    bResult = InputOf<UBtActorProvider>(Node, "In")->Read(Node.GetInputs(), Value);
    return EBtResult::Running;
  };
  AActor* Dying = World->SpawnActor<AActor>();
  // The provider keeps pointing at the destroyed actor, and reading it must fail instead of
  // handing the actor out.
  Dying->Destroy();
  // The limits depend on the type: a duration must not be negative or NaN but may be zero, while a
  // plain float may be negative but not infinite. The trees compile either way; the refusal comes
  // at the read.
  const FCase Cases[] = {
      {Task("D")->With("In", UBtDurationProvider::Constant(FBtDuration{-1.0})), false},
      {Task("D")->With("In", UBtDurationProvider::Constant(FBtDuration{std::nan("")})), false},
      {Task("D")->With("In", UBtDurationProvider::Constant(FBtDuration{0.0})), true},
      {Task("F")->With("In", UBtFloatProvider::Constant(-3.0)), true},
      {Task("F")->With("In", UBtFloatProvider::Constant(std::numeric_limits<double>::infinity())), false},
      {Task("A")->With("In", UBtActorProvider::Constant(Dying)), false},
  };
  for (const FCase& Case : Cases) {
    Run(Compile(Case.Node))->Tick(0.1);
    EXPECT_EQ(bResult, Case.bExpected);
  }
}

// The leaf reads xInner, which the inner call binds to yOuter. The outer call binds nothing, so
// yOuter falls back to its default of 7.0.
TEST_F(FBtProviderTest, ParametersResolveThroughNestedCalls) {
  UBtSubtreeDefinition* Inner = UBtSubtreeDefinition::Create("Inner");
  UBtFloatProvider* X = Inner->GetParameters()->FloatInput("xInner", nullptr);
  Inner->SetRoot(Task("Leaf")->With("In", X));
  UBtSubtreeDefinition* Outer = UBtSubtreeDefinition::Create("Outer");
  UBtFloatProvider* Y = Outer->GetParameters()->FloatInput("yOuter", UBtFloatProvider::Constant(7.0));
  Outer->SetRoot(UBtNodeDefinition::MakeCall(Inner)->Bind(X, Y));
  double Value = 0;
  Scripts()["Leaf"].Enter = [&Value](UBtTestTask& Node) {
    InputOf<UBtFloatProvider>(Node, "In")->Read(Node.GetInputs(), Value);
    return EBtResult::Running;
  };
  UBtInstance* Instance = Run(Compile(UBtNodeDefinition::MakeCall(Outer)));
  Instance->Tick(0.1);
  EXPECT_EQ(Value, 7.0);
  // Occurrence 0 is the call of Outer and 1 the call of Inner in its body. The trace names each
  // step of the lookup with the occurrence and activation it was resolved in.
  const int64 A0 = Instance->GetActivationToken(0).Activation;
  const int64 A1 = Instance->GetActivationToken(1).Activation;
  // The casts match %lld, since int64 need not be long long on each platform.
  EXPECT_EQ(LastDetail(Instance, EBtTraceKind::ProviderRead),
            FString::Printf("EBtTraceKind::Enter: Outer/Body[1:%lld].xInner -> Outer[0:%lld].yOuter -> BtFloatProvider = 7.000000",
                            static_cast<long long>(A1), static_cast<long long>(A0)))
      << LastDetail(Instance, EBtTraceKind::ProviderRead);
}

TEST_F(FBtProviderTest, CurrentLocationOfTheOwner) {
  AActor* Owner = World->SpawnActor<AActor>();
  // Starts away from the origin, so a zero vector at the end can only come from the read.
  FVector Location(1, 2, 3);
  Scripts()["L"].Enter = [&Location](UBtTestTask& Node) {
    InputOf<UBtVectorProvider>(Node, "At")->Read(Node.GetInputs(), Location);
    return EBtResult::Running;
  };
  UBtContext* Context = NewObject<UBtContext>();
  // The provider takes the location from the context's owner, so the context is filled in by hand
  // before Initialize.
  Context->Owner = Owner;
  UBtInstance* Instance = NewObject<UBtInstance>();
  ASSERT_TRUE(Instance->Initialize(Compile(Task("L")->With("At", NewObject<UBtCurrentLocationProvider>())), Context));
  Instance->Start();
  Instance->Tick(0.1);
  EXPECT_EQ(Location, FVector::ZeroVector);
}

// Each read's trace detail is "<scope kind>: <detail> = <value>" cut to the trace's detail
// length, whichever tick wrote details before it and however many.
TEST_F(FBtProviderTest, ReadDetailsAreExactAcrossTicks) {
  const int32 Values[] = {0, -7, 42, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max(), 1000000};
  // The counts go down, through zero and up again, so text left from a longer tick would show in a
  // shorter one.
  const int32 ReadsPerTick[] = {6, 1, 0, 3, 5};
  // Shared with the script by reference and also the loop counter below, so script and checks
  // agree on the tick.
  int32 Tick = 0;
  Scripts()["N"].Enter = [](UBtTestTask&) { return EBtResult::Running; };
  Scripts()["N"].Tick = [&](UBtTestTask& Node, double) {
    for (int32 I = 0; I < ReadsPerTick[Tick]; ++I) {
      int32 Value = 0;
      // The starting input moves with the tick: tick 4 makes five reads, of I4, I5, I0, I1 and I2.
      InputOf<UBtIntProvider>(Node, FString::Printf("I%d", (I + Tick) % 6).c_str())->Read(Node.GetInputs(), Value);
    }
    return EBtResult::Running;
  };
  UBtNodeDefinition* Node = Task("N");
  for (int32 I = 0; I < 6; ++I) Node = Node->With(FString::Printf("I%d", I).c_str(), UBtIntProvider::Constant(Values[I]));
  UBtInstance* Instance = Run(Compile(Node));
  // Only enters the task, so the Tick script has not yet run when the counted loop starts at 0.
  Instance->Tick(0.1);
  for (Tick = 0; Tick < 5; ++Tick) {
    Instance->Tick(0.1);
    TArray<FString> Details;
    for (const FBtTraceEvent& Event : Instance->GetTraceEvents()) {
      if (Event.Kind == EBtTraceKind::ProviderRead) Details.push_back(Event.Detail);
    }
    ASSERT_EQ(Num(Details), ReadsPerTick[Tick]);
    for (int32 I = 0; I < ReadsPerTick[Tick]; ++I) {
      EXPECT_EQ(Details[I], FString::Printf("EBtTraceKind::Tick: BtIntProvider = %d", Values[(I + Tick) % 6]));
    }
  }

  // A detail longer than the trace keeps is cut, not lost or overrun.
  const FString Long(300, 'L');
  UBtSubtreeDefinition* Inner = UBtSubtreeDefinition::Create("Inner");
  UBtFloatProvider* X = Inner->GetParameters()->FloatInput("xInner", nullptr);
  Inner->SetRoot(Task("Leaf")->With("In", X));
  UBtSubtreeDefinition* Outer = UBtSubtreeDefinition::Create(Long.c_str());
  UBtFloatProvider* Y = Outer->GetParameters()->FloatInput("yOuter", UBtFloatProvider::Constant(7.0));
  Outer->SetRoot(UBtNodeDefinition::MakeCall(Inner)->Bind(X, Y));
  Scripts()["Leaf"].Enter = [](UBtTestTask& Leaf) {
    double Value = 0;
    InputOf<UBtFloatProvider>(Leaf, "In")->Read(Leaf.GetInputs(), Value);
    return EBtResult::Running;
  };
  Instance = Run(Compile(UBtNodeDefinition::MakeCall(Outer)));
  Instance->Tick(0.1);
  const FString Whole = FString::Printf(
      "EBtTraceKind::Enter: %s/Body[1:%lld].xInner -> %s[0:%lld].yOuter -> BtFloatProvider = 7.000000", Long.c_str(),
      static_cast<long long>(Instance->GetActivationToken(1).Activation), Long.c_str(),
      static_cast<long long>(Instance->GetActivationToken(0).Activation));
  // Without a text longer than 512 the comparison below would not test the cut.
  ASSERT_GT(Whole.size(), 512u);
  EXPECT_EQ(LastDetail(Instance, EBtTraceKind::ProviderRead), Whole.substr(0, 512));
}
