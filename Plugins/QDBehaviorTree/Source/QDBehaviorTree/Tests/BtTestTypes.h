#pragma once
// Nodes, guards, slots and actors the behaviour-tree tests build their trees from. A test task
// takes its behaviour from the script registered under its declaration's label, and every call
// is logged as "<Event>:<Label>".

#include <functional>

#include "BtControls.h"
#include "BtDefinition.h"
#include "BtInstance.h"
#include "BtRuntimeNode.h"
#include "QD_BtComponent.h"
#include "Testing/EngineTestFixture.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"

class UBtTestTask;

struct FBtTestScript {
  std::function<bool(UBtTestTask&)> CanEnter;
  std::function<bool(UBtTestTask&)> CanContinue;
  std::function<EBtResult(UBtTestTask&)> Enter;
  std::function<EBtResult(UBtTestTask&, double)> Tick;
  std::function<bool(UBtTestTask&, EBtExitReason)> Cancel;
  std::function<void(UBtTestTask&, const FBtEvent&)> OnEvent;
};

namespace BtTest {
// Behaviour of tasks by label; cleared by the fixture.
TMap<FName, FBtTestScript>& Scripts();
TArray<FString>& Calls();
// A task declaration labelled Label; its behaviour is Scripts()[Label] (Running forever when none).
UBtNodeDefinition* Task(const char* Label);
// A task that succeeds (or fails) when entered.
UBtNodeDefinition* Succeed(const char* Label);
UBtNodeDefinition* Fail(const char* Label);
UBtNodeDefinition* Collection(EBtNodeKind Kind, const char* Label, std::initializer_list<UBtNodeDefinition*> Children);
// Compiles or fails the test.
UBtDefinition* Compile(UBtNodeDefinition* Root);
// The log entries joined by " ".
FString Joined();
}  // namespace BtTest

class UBtTestTask : public UBtTask {
  QD_CLASS(UBtTestTask, UBtTask)
  bool CanEnter() override;
  bool CanContinue() override;
  EBtResult Enter() override;
  EBtResult Tick(double DeltaTime) override;
  bool Cancel(EBtExitReason Reason) override;
  void Exit(EBtExitReason Reason) override;
  void OnEvent(const FBtEvent& Event) override;
  FString LabelText() const;
  const FBtTestScript* Script() const;

  int32 Ticks = 0;
  double LastDelta = 0.0;
  FBtActivationToken SavedToken;
  FBtProviderContext SavedInputs;
  TArray<EBtExitReason> Exits;
};

// Guards whose answers the tests switch.
class UBtTestGuard : public UBtGuard {
  QD_CLASS(UBtTestGuard, UBtGuard)
  bool CanEnter(UBtContext* Context) override { return bOpen; }
  bool CanContinue(UBtContext* Context) override { return bOpen; }
  static bool bOpen;
};

// A float slot with storage.
class UBtTestFloatSlot : public UBtFloatSlot {
  QD_CLASS(UBtTestFloatSlot, UBtFloatSlot)
  bool EvaluateWrite(const FBtProviderContext& Inputs, double const& Value) override {
    Stored = Value;
    return true;
  }
  bool Evaluate(const FBtProviderContext& Inputs, double& OutValue) override {
    OutValue = Stored;
    return true;
  }
  double Stored = 0.0;
};

// An actor that carries a behaviour-tree component.
class ABtTestActor : public AActor {
  QD_CLASS(ABtTestActor, AActor)
  ABtTestActor();
  TObjectPtr<UQD_BtComponent> Brain;
};

class FBtTest : public FEngineTestFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A started instance of the definition for a context without owner.
  UBtInstance* Run(UBtDefinition* Definition);
  TArray<FBtTraceEvent> TracesOf(UBtInstance* Instance, EBtTraceKind Kind) const;
  bool HasTrace(UBtInstance* Instance, EBtTraceKind Kind, const FString& Detail) const;
};
