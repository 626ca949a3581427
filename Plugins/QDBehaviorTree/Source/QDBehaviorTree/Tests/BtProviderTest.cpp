#include <gtest/gtest.h>

#include "BtParameters.h"
#include "BtSubtreeDefinition.h"
#include "BtTestTypes.h"
#include "World/World.h"

using namespace BtTest;
using FBtProviderTest = FBtTest;

namespace {
template <typename TProvider>
TProvider* InputOf(UBtTestTask& Node, const char* Name) {
  return Cast<TProvider>(Node.GetDeclaration()->GetProvider(Name));
}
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
    Node.SavedInputs = Node.GetInputs();
    InputOf<UBtFloatProvider>(Node, "In")->Read(Node.SavedInputs, Read);
    return EBtResult::Running;
  };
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
  EXPECT_EQ(LastDetail(Instance, EBtTraceKind::ProviderRead),
            "EBtTraceKind::Tick: Expired or foreign provider context = Read failed");
}

TEST_F(FBtProviderTest, WritesAreForbiddenInPureChecks) {
  bool bWrote = true;
  Scripts()["N"].CanEnter = [&bWrote](UBtTestTask& Node) {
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
  Dying->Destroy();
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
  const int64 A0 = Instance->GetActivationToken(0).Activation;
  const int64 A1 = Instance->GetActivationToken(1).Activation;
  EXPECT_EQ(LastDetail(Instance, EBtTraceKind::ProviderRead),
            FString::Printf("EBtTraceKind::Enter: Outer/Body[1:%lld].xInner -> Outer[0:%lld].yOuter -> BtFloatProvider = 7.000000",
                            static_cast<long long>(A1), static_cast<long long>(A0)))
      << LastDetail(Instance, EBtTraceKind::ProviderRead);
}

TEST_F(FBtProviderTest, CurrentLocationOfTheOwner) {
  AActor* Owner = World->SpawnActor<AActor>();
  FVector Location(1, 2, 3);
  Scripts()["L"].Enter = [&Location](UBtTestTask& Node) {
    InputOf<UBtVectorProvider>(Node, "At")->Read(Node.GetInputs(), Location);
    return EBtResult::Running;
  };
  UBtContext* Context = NewObject<UBtContext>();
  Context->Owner = Owner;
  UBtInstance* Instance = NewObject<UBtInstance>();
  ASSERT_TRUE(Instance->Initialize(Compile(Task("L")->With("At", NewObject<UBtCurrentLocationProvider>())), Context));
  Instance->Start();
  Instance->Tick(0.1);
  EXPECT_EQ(Location, FVector::ZeroVector);
}
