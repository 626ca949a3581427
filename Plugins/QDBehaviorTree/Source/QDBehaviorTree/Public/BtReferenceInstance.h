#pragma once
// A behaviour-tree instance that runs the plain interpreter, kept to check the runtime instance
// (UBtInstance) against it tick by tick. Every occurrence, the built-in controls included, has
// a node object and every event is a call on it; probes, resets, walks and settling visit the
// tree as their rules read, with no step skipped, no state packed and no memory asked for ahead.
// Its records, callbacks, events and trace are its own, kept plainly; with the runtime instance
// it shares only the written rules (BtControlRules.h) and the node-facing host (UBtNodeHost).
// Debug capture is only a flag here: it changes nothing the tick does.

#include "BtNodeHost.h"

class UBtControl;
class UBtRuntimeNode;
struct FBtOccurrenceRuntime;
namespace QDBehaviorTree {
struct FBtInstanceRules;
}

class UBtReferenceInstance final : public UBtNodeHost {
  QD_CLASS(UBtReferenceInstance, UBtNodeHost)

  bool Initialize(UBtDefinition* InDefinition, UBtContext* InContext);
  bool Start();
  void Stop(EBtExitReason Reason) override;
  void Reset();
  EBtResult Tick(double DeltaTime);
  bool SendEvent(const FBtEvent& Event) override;
  bool Complete(const FBtActivationToken& Token, EBtResult Result) override;
  bool AcknowledgeCancellation(const FBtActivationToken& Token) override;
  FBtActivationToken GetActivationToken(int32 OccurrenceId) const override;
  EBtInstanceState GetState() const override { return State; }
  EBtPhase GetPhase(int32 OccurrenceId) const override;
  EBtResult GetResult(int32 OccurrenceId) const override;
  UBtRuntimeNode* GetNode(int32 OccurrenceId) const;
  int32 GetNodeCount() const { return Num(Records); }
  bool HasActiveWork() const;
  bool IsInitialized() const override { return bInitialized; }
  double GetGameTime() const override { return GameTime; }
  UBtDefinition* GetDefinition() const override { return Definition; }
  UBtContext* GetContext() const override { return Context; }
  FString GetLastError() const { return LastError; }
  TArray<FBtTraceEvent> GetTraceEvents() const { return TraceEvents; }
  int64 GetDroppedTraceEvents() const { return DroppedTraceEvents; }
  void SetDebugCaptureEnabled(bool bEnabled);
  bool IsDebugCaptureEnabled() const override { return bDebugCapture; }
  int32 GetRemainingWork() const { return WorkBudget; }
  int64 GetLastScopeSerial() const { return SerialCounter; }
  bool HasTimedOutCancellation() const { return bCancellationTimedOut; }
  void AbandonTimedOutWork();

  // Tunables, as UBtInstance's.
  int32 RandomSeed = 0;
  double CancellationTimeout = 5.0;
  int32 MaxWorkPerTick = 32768;

  // ---- The host ------------------------------------------------------------------------------
  bool IsTicking() const override { return bTicking; }
  bool IsStopPending() const override { return bStopPending; }
  int64 GetTickNumber() const override { return TickNumber; }
  const FBtCallbackScope& GetScope() const override { return Scope; }
  FBtCallbackScope& GetMutableScope() override { return Scope; }
  int32 GetPureReadDepth() const override { return PureReadDepth; }
  void AddPureReadDepth(int32 Delta) override { PureReadDepth += Delta; }
  bool GetChildWorkFlag() const override { return bChildWork; }
  bool IsTrackingOwner() const override { return bTrackOwner; }
  bool IsOwnerValid() const override { return IsOwnerLive(Owner.Get(), Context); }
  int32 NumRecords() const override { return Num(Records); }
  int64 GetActivationId(int32 Occurrence) const override;
  bool IsCancelRequested(int32 Occurrence) const override { return Records[Occurrence].bCancelRequested; }
  FName GetClaimedResource(int32 Occurrence) const override { return Records[Occurrence].ClaimedResource; }
  void SetClaimedResource(int32 Occurrence, FName Resource) override { Records[Occurrence].ClaimedResource = Resource; }
  TMap<FName, FBtActivationToken>& GetResourceClaims() override { return Claims; }
  FBtProviderContext InputsFor(int32 Occurrence) const override;
  bool SpendWork(int32 Occurrence) override;
  void Fault(int32 Occurrence, std::string_view Message) override;
  void Trace(int32 Occurrence, EBtTraceKind Kind, EBtResult Result, EBtExitReason Reason = EBtExitReason::Succeeded,
             std::string_view Detail = {}) override;
  uint32 NextRandom() override { return StepRandom(RandomState); }
  void RecordDebugEntry(int32, const FString&, const FString&, double, double) override {}
  bool IsProtected(int32 Occurrence) const override;
  EBtResult EvaluateChildOf(int32 Control, int32 Child, bool bAllowWork) override;
  bool ProbeChildOf(int32 Control, int32 Child) override;
  bool ResetChildOf(int32 Control, int32 Child) override;
  bool TryCancelChildOf(int32 Control, int32 Child) override;

 private:
  friend struct QDBehaviorTree::FBtInstanceRules;
  // One occurrence's state, with whole tick numbers for its marks (-1: none).
  struct FRecord {
    int64 Activation = 0;
    int64 StatusTick = -1;
    int64 EvaluatedTick = -1;
    int64 ProbeTick = -1;
    // The game time of the last Enter or Tick call while Running; the time it began stopping
    // while Stopping.
    double Time = 0.0;
    FName ClaimedResource;
    EBtPhase Phase = EBtPhase::Inactive;
    EBtResult Result = EBtResult::Running;
    EBtExitReason ExitReason = EBtExitReason::Succeeded;
    bool bEvaluating = false;
    bool bProbeResult = false;
    bool bCancelRequested = false;
    bool bCancelDelivered = false;
    bool bCancelAccepted = false;
    bool bCallbackQueued = false;
  };
  struct FStopOps;

  const FBtOccurrenceRuntime& PlainOf(int32 Occurrence) const;
  int32 NumChildrenOf(int32 Occurrence) const;
  int32 ChildOf(int32 Occurrence, int32 C) const;
  UBtRuntimeNode* NodeOf(int32 Occurrence) const { return Nodes[Occurrence]; }
  UBtControl* ControlOf(int32 Occurrence) const;
  bool IsTokenCurrent(const FBtActivationToken& Token) const;
  bool QueueCallback(const FBtActivationToken& Token, EBtResult Result, bool bAcknowledgement);
  void ReleaseAll();
  bool AnyActiveRecord() const;

  // The steps of a tick.
  void ApplyPendingStop();
  void DeliverCallbacks();
  void CheckContinue(int32 Occurrence);
  bool CheckGuards(int32 Occurrence, bool bEnter);
  void CheckStatusTree(int32 Occurrence);
  void CheckStatus(int32 Occurrence);
  EBtResult Evaluate(int32 Occurrence, bool bWorkAllowed);
  bool Probe(int32 Occurrence);
  bool ProbeChildren(int32 Occurrence);
  void ResetSubtree(int32 Occurrence);
  bool WaitsForSibling(int32 Control, int32 Child);
  void CompleteOccurrence(int32 Occurrence, EBtResult Result);
  void Cancel(int32 Occurrence, EBtExitReason Reason);
  void Settle(int32 Occurrence);
  void SettleEverything();
  void ReleaseResource(int32 Occurrence);
  bool IsBranchProtected(int32 Occurrence) const;

  TObjectPtr<UBtDefinition> Definition;
  TObjectPtr<UBtContext> Context;
  TArray<TObjectPtr<UBtRuntimeNode>> Nodes;  // by occurrence
  TArray<FRecord> Records;
  TArray<FBtQueuedCallback> Callbacks;
  TArray<FBtQueuedCallback> EventBatch;  // the callbacks being delivered (empty between ticks)
  TArray<FBtTraceEvent> TraceEvents;
  TMap<FName, FBtActivationToken> Claims;
  TWeakObjectPtr<UObject> Owner;
  FGuid InstanceId;
  FString LastError;
  FBtCallbackScope Scope;
  int64 SerialCounter = 0;
  int64 ActivationCounter = 0;
  int64 TickNumber = 0;
  int64 DroppedTraceEvents = 0;
  double GameTime = 0.0;
  int32 WorkBudget = 0;
  int32 EventsThisTick = 0;
  int32 PureReadDepth = 0;
  uint32 RandomState = 0;
  EBtInstanceState State = EBtInstanceState::Uninitialized;
  EBtExitReason PendingExitReason = EBtExitReason::Shutdown;
  bool bInitialized = false;
  bool bInitializing = false;
  bool bTicking = false;
  bool bStopPending = false;
  bool bTrackOwner = false;
  bool bChildWork = false;
  bool bCancellationTimedOut = false;
  bool bDebugCapture = false;
};
