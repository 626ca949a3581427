#pragma once
// The brain component that runs one behaviour tree for its owner actor on the network authority,
// at a tick rate of its own. The tree stops while a stop source is present, while the brain is
// paused or its resource locked, and restarts from its root when the obstacle goes. An instance
// that still owns work is never destroyed: a released one drains in the runtime subsystem.

#include "BtTypes.h"
#include "Framework/BrainComponent.h"
#include "Object/SubclassOf.h"

class UBtContext;
class UBtContextFactory;
class UBtDefinition;
class UBtDefinitionFactory;
class UBtInstance;

class UQD_BtComponent : public UBrainComponent {
  QD_CLASS(UQD_BtComponent, UBrainComponent)

  UQD_BtComponent();

  bool Configure(UBtDefinition* Definition, UBtContext* Context);
  bool ConfigureFactories(UClass* InDefinitionFactory, UClass* InContextFactory);
  void RebuildDefinition();
  virtual void Advance(double DeltaTime);
  void SetStopCount(FName Source, int32 Count);
  bool HasStopReasons() const;
  bool SetTickRate(double Hertz);
  double GetTickRate() const { return TickRate; }
  bool IsAuthorityOwner() const;
  virtual bool IsContextReady() { return true; }
  EBtComponentState GetState() const;
  UBtInstance* GetInstance() const { return Instance; }
  FString GetLastError() const { return LastError; }
  void PauseBrain(const FString& Reason) { PauseLogic(Reason); }
  void ResumeBrain(const FString& Reason) { ResumeLogic(Reason); }
  bool DebugStep() { return false; }

  // UActorComponent / UBrainComponent
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
  void UninitializeComponent() override;
  FString GetDebugInfoString() const override;
  void StartLogic() override;
  void RestartLogic() override;
  void StopLogic(const FString& Reason) override;
  void Cleanup() override;
  void PauseLogic(const FString& Reason) override;
  EAILogicResuming::Type ResumeLogic(const FString& Reason) override;
  bool IsRunning() const override;

  TSubclassOf<UBtDefinitionFactory> DefinitionFactory;
  TSubclassOf<UBtContextFactory> ContextFactory;
  bool bStartAutomatically = false;
  bool bAutomaticTick = true;
  TObjectPtr<UBtInstance> Instance;
  TObjectPtr<UBtInstance> Replacement;
  FString LastError;
  TMap<FName, int32> StopSources;
  double TickRate = 20.0;
  double TickAccumulator = 0.0;
  bool bRunRequested = false;
  bool bPaused = false;
  bool bRestartRequested = false;
  bool bDiscardInstance = false;
  bool bFaulted = false;
  bool bEnded = false;
  bool bReconciling = false;
  bool bAdvancing = false;

 private:
  void Halt();
  void Reconcile();
  bool CreateInstanceFromFactories();
  void ReleaseInstance();
  bool InstanceHasActiveWork() const;
};
