/*
 * Pairs a controller, which owns the queue and the run's end, with small test objects that hold
 * the scripted behaviour of one state. The controller creates a test, fills in its fields and
 * calls its Receive events; the test answers through TestFinished, which leads back to
 * OnTestFinished. The subclasses at the end reuse all of this and vary only the profiling mode and
 * whether an unlisted map starts a test.
 */
#pragma once
// The game's automated-test controllers: each runs the timed test states of its settings asset
// in order, one script state object at a time, and ends the run with an exit code.

#include "KestruneGame/Gauntlet/GauntletTestController.h"
#include "KestruneGame/Gauntlet/Settings/Data/GauntletControllerData.h"

class UKestruneGauntletControllerBase;

// One state's test, created by StartNextTest and discarded in OnTestFinished, so nothing kept in
// it carries over to the next state.
class UKestruneGauntletStateTest : public UObject {
  QD_CLASS(UKestruneGauntletStateTest, UObject)
 public:
  // Script events.
  virtual void ReceiveBeginTest() {}
  virtual void ReceiveOnPostMapChange(UWorld* World) {}
  // Called only between BeginState and the test's end, and not while a loading screen shows.
  // TimeInCurrentState is the framework's time and includes loading.
  virtual void ReceiveTick(float DeltaTime, float TimeInCurrentState) {}

  TWeakObjectPtr<UKestruneGauntletControllerSettings> Settings;
  // Weak, so a test does not keep its controller alive; TestFinished does nothing further once the
  // controller is gone.
  TWeakObjectPtr<UKestruneGauntletControllerBase> Controller;
  FName StateName;
  // Overwritten from the settings entry, which must be above zero.
  float MaxTimeInStateSeconds = 1.f;
  // Seconds ticked without a loading screen, compared with the limit above. It counts from
  // creation, even before the test has begun.
  float TimeInState = 0.f;
  bool bTestRunning = false;

 protected:
  // The state's end: 0 on success, -1 otherwise.
  void TestFinished(bool IsSuccess, const FString& Reason);
  UKestruneGauntletControllerSettings* GetGauntletSettings() const { return Settings.Get(); }
};

class UKestruneGauntletControllerBase : public UGauntletTestController {
  QD_CLASS(UKestruneGauntletControllerBase, UGauntletTestController)
  // Type "KestruneGauntlet" with the class's name: the id of its settings.
  FPrimaryAssetId GetPrimaryAssetId() const;

  void OnInit() override;
  void OnPreMapChange() override;
  void OnPostMapChange(UWorld* World) override;
  void OnTick(float DeltaTime) override;
  void OnStateChange(FName OldState, FName NewState) override;

  void InitializeTests();
  bool StartNextTest(FName CurrentState);
  void OnTestFinished(int32 Code, const FString& Reason);
  void EndTestWith(int32 Code, const FString& Reason);
  // Sets the run's mutators before a map loads.
  void ApplyTestMutators();

  TMap<FName, FGauntletControllerData> TestDataByState;
  // Stored in reverse, with the next state at the back.
  TArray<FName> TestQueue;
  // Null until the first test starts and after the last one ends; OnStateChange starts a test only
  // when it finds null.
  UKestruneGauntletStateTest* Test = nullptr;
  UKestruneGauntletControllerSettings* GauntletSettings = nullptr;
  bool bStartNextTestOnUnlistedMap = true;
  // Only the value 1 is told apart, and it skips profiling; the default 2 and the 6 set by
  // subclasses act alike.
  uint8 ProfilingMode = 2;
  FString ProfilerTarget = "UnrealTrace";
  FString ProfilerName = "Kestrune";
  // State of the test last taken from the queue. It can differ from the framework's state while
  // its map is still loading.
  FName CurrentTestState;
  // Lets OnPreMapChange build the queue if OnInit did not, without queueing the entries twice.
  bool bTestsInitialized = false;
  bool bProfilerRunning = false;

 private:
  void BeginState();
  void OnLoadingScreenVisibilityChanged(bool bNewVisibility);
  class ULoadingScreenManager* GetLoadingScreenManager() const;
};

class UKestruneGauntletController_Benchmark : public UKestruneGauntletControllerBase {
  QD_CLASS(UKestruneGauntletController_Benchmark, UKestruneGauntletControllerBase)
  UKestruneGauntletController_Benchmark() { ProfilingMode = 6; }
};
class UKestruneGauntletController_SpawnCharacter : public UKestruneGauntletControllerBase {
  QD_CLASS(UKestruneGauntletController_SpawnCharacter, UKestruneGauntletControllerBase)
};
// Mode 1 is the value for which OnStateChange logs that profiling is skipped.
class UQD_GauntletController_CollectPSO : public UKestruneGauntletControllerBase {
  QD_CLASS(UQD_GauntletController_CollectPSO, UKestruneGauntletControllerBase)
  UQD_GauntletController_CollectPSO() { ProfilingMode = 1; }
};
class UQD_GauntletController_GameFlowClient : public UKestruneGauntletControllerBase {
  QD_CLASS(UQD_GauntletController_GameFlowClient, UKestruneGauntletControllerBase)
  UQD_GauntletController_GameFlowClient() {
    // An unlisted map starts nothing here: the first test waits until a listed map loads and
    // changes the state. Later tests still follow directly from OnTestFinished.
    bStartNextTestOnUnlistedMap = false;
    ProfilingMode = 6;
  }
};
class UQD_GauntletController_GameFlowHost : public UKestruneGauntletControllerBase {
  QD_CLASS(UQD_GauntletController_GameFlowHost, UKestruneGauntletControllerBase)
  UQD_GauntletController_GameFlowHost() {
    bStartNextTestOnUnlistedMap = false;
    ProfilingMode = 6;
  }
};
class UQD_GauntletController_BenchmarkNightlyClient : public UKestruneGauntletControllerBase {
  QD_CLASS(UQD_GauntletController_BenchmarkNightlyClient, UKestruneGauntletControllerBase)
  UQD_GauntletController_BenchmarkNightlyClient() {
    bStartNextTestOnUnlistedMap = false;
    ProfilingMode = 6;
  }
};
class UQD_GauntletController_BenchmarkNightlyHost : public UKestruneGauntletControllerBase {
  QD_CLASS(UQD_GauntletController_BenchmarkNightlyHost, UKestruneGauntletControllerBase)
  UQD_GauntletController_BenchmarkNightlyHost() {
    bStartNextTestOnUnlistedMap = false;
    ProfilingMode = 6;
  }
};
