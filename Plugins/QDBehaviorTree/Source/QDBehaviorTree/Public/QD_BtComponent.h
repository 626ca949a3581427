#pragma once
// The brain component that runs one behaviour tree for its owner actor on the network authority,
// at a tick rate of its own. It has no tick function: while automatic, the runtime subsystem
// advances it with every other brain of its world once per world frame. The tree stops while a stop source is present, while the brain is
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
  // Advance in two steps, for the runtime subsystem's batch: everything up to the tree's tick,
  // returning the instance when its tick is due (with the elapsed time to tick it by), and what
  // follows the tick. Subclasses add their own per-advance steps here, so that both the batch
  // and Advance run them.
  virtual UBtInstance* BeginAdvance(double DeltaTime, double& OutElapsed);
  void EndAdvance(UBtInstance* Ticked);
  void SetStopCount(FName Source, int32 Count);
  bool HasStopReasons() const;
  bool SetTickRate(double Hertz);
  // Whether the runtime subsystem advances this brain with its world (set before play, or here).
  void SetAutomaticTick(bool bInAutomaticTick);
  double GetTickRate() const { return TickRate; }
  bool IsAuthorityOwner() const;
  // The batch's authority test for a brain in play: its owner's end of play clears OwnerInPlay,
  // and an owner marked as garbage marks this brain too, so only the role and the world are read.
  bool IsAuthorityInPlay() const;
  virtual bool IsContextReady() { return true; }
  // True inside this brain's own advance (by hand or in the batch).
  bool IsAdvancing() const { return bAdvancing || BatchAdvancing == this; }
  // The batch keeps a steady brain in its own record (instance, owner, rate and accumulator) and
  // reads no brain field while it stays steady: every change of what IsSteady reads leaves the
  // record first (handing the accumulator back). A subclass with steps of its own never enters.
  bool CanEnterSteadyRecord() const;
  void LeaveSteadyRecord();
  EBtComponentState GetState() const;
  UBtInstance* GetInstance() const { return Instance; }
  FString GetLastError() const { return LastError; }
  void PauseBrain(const FString& Reason) { PauseLogic(Reason); }
  void ResumeBrain(const FString& Reason) { ResumeLogic(Reason); }
  bool DebugStep() { return false; }

  // UActorComponent / UBrainComponent
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void UninitializeComponent() override;
  void BeginDestroy() override;
  FString GetDebugInfoString() const override;
  void StartLogic() override;
  void RestartLogic() override;
  void StopLogic(const FString& Reason) override;
  void Cleanup() override;
  void PauseLogic(const FString& Reason) override;
  void OnOwnerRoleChanged() override { LeaveSteadyRecord(); }
  void OnResourceLockChanged() override { LeaveSteadyRecord(); }
  EAILogicResuming::Type ResumeLogic(const FString& Reason) override;
  bool IsRunning() const override;

  // What every advance reads, in one cache line with the base's lock bits (the runtime subsystem
  // asks for it a few brains ahead): the flags, the instance's and the owner's objects, the rate
  // and its accumulator.
  bool bAutomaticTick = true;
  bool bRunRequested = false;
  bool bPaused = false;
  bool bRestartRequested = false;
  bool bDiscardInstance = false;
  bool bFaulted = false;
  bool bEnded = false;
  bool bReconciling = false;
  bool bAdvancing = false;
  bool bRegisteredWithRuntime = false;  // in the runtime subsystem's lists
  bool bClientWorld = false;            // in play in a client's world
  bool bHasStopSources = false;         // StopSources is not empty (SetStopCount keeps it)
  bool bHasReplacement = false;         // Replacement is set (SetReplacement keeps it)
  bool bInSteadyRecord = false;         // the batch's record holds the accumulator
  // Instance's object, kept beside it by SetInstance (and cleared if the instance is destroyed
  // first), so the advance reads it without resolving the reference.
  UBtInstance* InstanceObject = nullptr;
  // From BeginPlay to EndPlay (or destruction): the owner actor, so that the authority test
  // reads its role instead of walking the outers and resolving weak references.
  AActor* OwnerInPlay = nullptr;
  double TickRate = 20.0;
  double TickAccumulator = 0.0;  // the batch's record's instead while bInSteadyRecord
  // The brain the batch is ticking the tree of without touching the brain (see IsAdvancing).
  static const UQD_BtComponent* BatchAdvancing;
  TObjectPtr<UBtInstance> Instance;
  TObjectPtr<UBtInstance> Replacement;
  TMap<FName, int32> StopSources;
  // The brain's place in the runtime subsystem's list of its world.
  int32 RuntimeList = INDEX_NONE;
  int32 RuntimeSlot = INDEX_NONE;
  TSubclassOf<UBtDefinitionFactory> DefinitionFactory;
  TSubclassOf<UBtContextFactory> ContextFactory;
  bool bStartAutomatically = false;
  FString LastError;

 private:
  void Halt();
  // True when it found the tree owning work and so changed nothing (without a call into it).
  bool Reconcile(bool bAuthorityKnown = false);
  bool CreateInstanceFromFactories();
  void ReleaseInstance();
  bool InstanceHasActiveWork() const;
  // The brain's own state asks for nothing but its running tree's next tick.
  bool IsSteady(const UBtInstance* Current, double DeltaTime);
  void LeavePlay();
  void SetInstance(UBtInstance* NewInstance);
  void SetReplacement(UBtInstance* NewReplacement);
};
