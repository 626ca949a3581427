#pragma once
// One running behaviour tree: executes a shared compiled definition for one owner. Everything
// that changes while the tree runs lives here: one record per occurrence and one node object per
// occurrence (a built-in control runs on a plain state here instead, and gets its node object only
// when asked for), the queue of completions, acknowledgements and events, resource claims, the
// random stream, the trace of the current tick and the debug snapshot. Nodes reach it as their
// host (UBtNodeHost); the plain reference interpreter is another host. Game thread only.

#include <algorithm>
#include <cstddef>
#include <memory>

#include "BtContext.h"
#include "BtDefinition.h"
#include "BtNodeHost.h"
#include "Core/CompilerAttributes.h"

class UBtRuntimeNode;
namespace QDBehaviorTree {
enum class EBtProbeStep : uint8;
struct FBtInstanceRules;
}
class UActorComponent;
struct FBtNodeArena;

// One occurrence's state inside an instance: what a tick reads, in 16 bytes. The tick marks are
// only ever compared with the current tick, so they keep the tick number modulo TickMarkCycle
// (NoTickMark: none), and every record's marks are cleared when the cycle starts again.
// Beside the records, read only by the occurrences that are called or stop: the record's time
// (FBtNodeSlot) and the resource claim (GetClaimedResource).
struct FBtNodeRecord {
  static constexpr uint8 NoTickMark = 255;
  static constexpr int32 TickMarkCycle = 255;
  int64 Activation = 0;
  uint8 LastStatusTick = NoTickMark;
  uint8 LastEvaluatedTick = NoTickMark;
  uint8 LastProbeTick = NoTickMark;
  EBtPhase Phase = EBtPhase::Inactive;
  EBtResult Result = EBtResult::Running;
  EBtExitReason ExitReason = EBtExitReason::Succeeded;
  bool bEvaluating : 1 = false;
  bool bProbeResult : 1 = false;
  bool bCancelRequested : 1 = false;
  bool bCancelDelivered : 1 = false;
  bool bCancelAccepted : 1 = false;
  bool bCallbackQueued : 1 = false;
};

// What a built-in control keeps between evaluations when the instance runs it (a node object of
// the same class keeps it in its own fields). A Sequence or Selector keeps its current child, a
// Repeat or Retry its count in the same place.
struct FBtControlState {
  int64 WaitTick = -1;  // Repeat, Retry: the tick of the last finished run (-1: not waiting)
  union {
    int32 Current = 0;  // Sequence, Selector: the current child (-1: none)
    int32 Count;        // Repeat, Retry
  };
  int32 Iterations = 0;  // Repeat, Retry
};

// What only the occurrences that are called or stop read, beside the records: the node object
// (none for a built-in control until asked for) and the record's time, in one line for both.
struct FBtNodeSlot {
  UBtRuntimeNode* Node = nullptr;
  // While Running, for a node whose Tick is called: the game time of the last Enter or Tick call
  // (the time pending for the next Tick is the game time accumulated since). While Stopping: the
  // game time it began stopping. Not read otherwise (a reset leaves it as it was).
  double Time = 0.0;
};

// A fixed number of T in storage the instance places itself.
template <typename T>
class TBtStateSpan {
 public:
  void Bind(T* InData, int32 InCount) {
    Items = InData;
    Count = InCount;
  }
  void clear() { Bind(nullptr, 0); }
  T* data() const { return Items; }
  std::size_t size() const { return static_cast<std::size_t>(Count); }
  bool empty() const { return Count == 0; }
  bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Count; }
  T& operator[](int32 Index) const { return Items[Index]; }
  T* begin() const { return Items; }
  T* end() const { return Items + Count; }

 private:
  T* Items = nullptr;
  int32 Count = 0;
};

class UBtInstance final : public UBtNodeHost {
  QD_CLASS(UBtInstance, UBtNodeHost)

  ~UBtInstance() override;
  // Instances come from the pooled huge-page chunks that also hold their state blocks, so that
  // ticking many in turn does not walk a small heap page per instance. Deletion is sized.
  static void* operator new(std::size_t Size);
  static void operator delete(void* Pointer, std::size_t Size);

  static constexpr int32 MaxDebugNodes = 512;

  bool Initialize(UBtDefinition* InDefinition, UBtContext* InContext);
  void BeginDestroy() override;
  bool IsInitialized() const override { return bInitialized; }
  bool Start();
  void Stop(EBtExitReason Reason) override;
  void Reset();
  EBtResult Tick(double DeltaTime) { return TickVouched(DeltaTime, nullptr); }
  // Tick for a brain whose owner actor is in play (its flags follow the owner's begin and end of
  // play), named by its index and serial number: the owner test compares them with the
  // context's and the instance's own instead of resolving the owner and testing its class.
  EBtResult TickForOwnerInPlay(double DeltaTime, const FWeakObjectPtr& OwnerInPlay);
  // Running, and neither ticking nor initialising (read from the lines a tick reads).
  bool IsRunningIdle() const { return State == EBtInstanceState::Running && !bTicking && !bInitializing; }
  // For a caller that ticks many instances in turn: asks for the memory the next Tick reads,
  // the instance itself at Stage 0; a few instances later once that has arrived, its state
  // block, trace room, context and the node it called last at Stage 1; and once those have
  // arrived, the other node objects the tick is likely to call at Stage 2.
  void PrefetchForTick(int32 Stage);
  bool SendEvent(const FBtEvent& Event) override;
  bool Complete(const FBtActivationToken& Token, EBtResult Result) override;
  bool AcknowledgeCancellation(const FBtActivationToken& Token) override;
  FBtActivationToken GetActivationToken(int32 OccurrenceId) const override;
  EBtInstanceState GetState() const override { return State; }
  EBtPhase GetPhase(int32 OccurrenceId) const override;
  EBtResult GetResult(int32 OccurrenceId) const override;
  UBtRuntimeNode* GetNode(int32 OccurrenceId) const;
  int32 GetNodeCount() const { return Num(NodeSlots); }
  bool HasActiveWork() const;
  double GetGameTime() const override { return GameTime; }
  UBtDefinition* GetDefinition() const override { return DefinitionPtr; }
  UBtContext* GetContext() const override { return ContextPtr; }
  FString GetLastError() const { return LastError; }
  TArray<FBtTraceEvent> GetTraceEvents() const;
  int64 GetDroppedTraceEvents() const { return DroppedTraceEvents; }
  FBtDebugSnapshot GetDebugSnapshot() const;
  void SetDebugCaptureEnabled(bool bEnabled);
  // The bytes that instances, their contexts and their state blocks (records, states, node
  // objects, first trace room) take in the chunks they share, for memory statistics.
  static std::size_t GetPooledStateBytes();

  // Tunables.
  int32 RandomSeed = 0;
  double CancellationTimeout = 5.0;
  TWeakObjectPtr<UActorComponent> OwningComponent;
  // Read by every tick: the last public field, so that it heads the hot fields below.
  int32 MaxWorkPerTick = 32768;

  // ---- Used by nodes, controls and providers of this module ------------------------------
  bool IsTicking() const override { return bTicking; }
  bool IsInitializing() const { return bInitializing; }
  bool IsStopPending() const override { return bStopPending; }
  int64 GetTickNumber() const override { return TickNumber; }
  const FBtCallbackScope& GetScope() const override { return Scope; }
  FBtCallbackScope& GetMutableScope() override { return Scope; }
  int32 GetPureReadDepth() const override { return PureReadDepth; }
  void AddPureReadDepth(int32 Delta) override { PureReadDepth += Delta; }
  bool GetChildWorkFlag() const override { return bChildWork; }
  bool IsTrackingOwner() const override { return bTrackOwner; }
  bool IsOwnerValid() const override;
  const FGuid& GetInstanceId() const { return InstanceId; }
  int32 NumRecords() const override { return Num(NodeRecords); }
  int64 GetActivationId(int32 Occurrence) const override {
    const FBtNodeRecord& Record = NodeRecords[Occurrence];
    return Record.Phase == EBtPhase::Running || Record.Phase == EBtPhase::Stopping ? Record.Activation : 0;
  }
  bool IsDebugCaptureEnabled() const override { return bDebugCapture; }
  bool IsCancelRequested(int32 Occurrence) const override { return NodeRecords[Occurrence].bCancelRequested; }
  // What is left of the current (or the last) tick's work budget, and the serial of the last
  // callback scope opened: what a caller comparing two runs of one tree checks besides the trace.
  int32 GetRemainingWork() const { return WorkBudget; }
  int64 GetLastScopeSerial() const { return SerialCounter; }
  double GetStopRequestedTime(int32 Occurrence) const { return NodeSlots[Occurrence].Time; }
  FName GetClaimedResource(int32 Occurrence) const override {
    return bHasClaims ? ClaimedResources[Occurrence] : FName();
  }
  void SetClaimedResource(int32 Occurrence, FName Resource) override;
  FBtProviderContext InputsFor(int32 Occurrence) const override;

  QD_ALWAYS_INLINE bool SpendWork(int32 Occurrence) override {
    if (State != EBtInstanceState::Running) return false;
    if (--WorkBudget >= 0) return true;
    FaultWorkBudget(Occurrence);
    return false;
  }
  void Fault(int32 Occurrence, std::string_view Message) override;
  void Trace(int32 Occurrence, EBtTraceKind Kind, EBtResult Result, EBtExitReason Reason = EBtExitReason::Succeeded,
             std::string_view Detail = {}) override;
  EBtResult EvaluateNode(int32 Occurrence, bool bWorkAllowed);
  bool ProbeNode(int32 Occurrence);
  void ResetNode(int32 Occurrence);
  void RequestCancel(int32 Occurrence, EBtExitReason Reason);
  void SettleStopping(int32 Occurrence);
  bool IsProtected(int32 Occurrence) const override;
  // Calls a control's ProbeChildren in a ControlProbe scope.
  bool CallProbeChildren(int32 Occurrence);
  EBtResult EvaluateChildOf(int32 Control, int32 Child, bool bAllowWork) override;
  bool ProbeChildOf(int32 Control, int32 Child) override;
  bool ResetChildOf(int32 Control, int32 Child) override;
  bool TryCancelChildOf(int32 Control, int32 Child) override;
  uint32 NextRandom() override { return StepRandom(RandomState); }
  // Made on the first claim: most trees claim no resource.
  TMap<FName, FBtActivationToken>& GetResourceClaims() override;
  void RecordDebugEntry(int32 Occurrence, const FString& Name, const FString& Value, double Deadline,
                        double Duration) override;
  // After a cancellation timed out, the retained work is given up so the instance can be
  // reset (the runtime subsystem does this for retired instances).
  bool HasTimedOutCancellation() const { return bCancellationTimedOut; }
  void AbandonTimedOutWork();

 private:
  friend struct QDBehaviorTree::FBtInstanceRules;
  struct FScopeGuard;
  struct FBuiltinOps;
  struct FStopOps;
  // Vouched: the owner in play that TickForOwnerInPlay names, or none.
  EBtResult TickVouched(double DeltaTime, const FWeakObjectPtr* Vouched);
  // The start of a tick's trace: this tick's entries replace the last one's.
  void BeginTickTrace();
  // Built-in controls run on ControlStates, without a node object or a callback scope; their
  // other events are the base behaviour.
  EBtResult BuiltinEnter(int32 Occurrence);
  bool BuiltinProbeChildren(int32 Occurrence);
  EBtResult BuiltinEvaluate(int32 Occurrence, bool bAllowWork);
  EBtResult EvaluateTimed(int32 Occurrence, bool bWorkAllowed);
  EBtResult TickEntered(int32 Occurrence);
  EBtResult EvaluateRunningLeaf(int32 Occurrence);
  EBtResult EvaluateRunningSequence(int32 Occurrence);
  template <EBtBuiltinControl Kind>
  QD_ALWAYS_INLINE EBtResult EvaluateRunningBuiltin(int32 Occurrence);
  void CompleteOrExit(int32 Occurrence, EBtResult Result);
  EBtResult EvaluateUnmarked(int32 Occurrence, bool bWorkAllowed, bool* bFinished = nullptr);
  // The node object of a built-in control, made when first asked for.
  UBtRuntimeNode* MakeBuiltinNode(int32 Occurrence);
  bool BindNode(UBtRuntimeNode* Node, int32 Occurrence);
  bool SkipsBaseEvent(int32 Occurrence, uint8 Event);
  bool WaitsForSibling(int32 Control, int32 Child);
  void WaitForSibling(int32 Control, int32 Child, int32 Sibling);
  EBtResult EvaluateChildInline(int32 Control, int32 Child, bool bAllowWork);
  bool ProbeChildInline(int32 Control, int32 Child);
  bool ResetChildInline(int32 Control, int32 Child);
  void FaultWorkBudget(int32 Occurrence);
  bool ProbeNodeInline(int32 Occurrence);
  QDBehaviorTree::EBtProbeStep ProbeGuardsOnly(int32 Child, const FBtOccurrenceRuntime& Plain, FBtNodeRecord& Record);
  bool CheckGuards(int32 Occurrence, bool bEnter);
  template <bool bEnter>
  bool CheckGuardList(int32 Occurrence);
  // The Running controls a continue walk passed, in the order the status walk visits them.
  struct FRunningPath;
  // Occurrence's record is Running.
  void CheckContinue(int32 Occurrence, FRunningPath& Path);
  void ContinueFrom(int32 Occurrence, FRunningPath& Path);
  bool ContinueGuardsPass(int32 Occurrence, const FBtOccurrenceRuntime& Plain);
  // The child of a control that can be Running when only one can: a built-in Sequence or
  // Selector enters its children one at a time and keeps the one it entered in its state, so no
  // other child of it is Running (NoSoleChild: none is). ScanChildren for any other control.
  static constexpr int32 NoSoleChild = -1;
  static constexpr int32 ScanChildren = -2;
  int32 SoleRunningChild(const FBtOccurrenceRuntime& Plain) const;
  void CheckControlStatus(int32 Occurrence);
  void RunControlStatus(int32 Occurrence);
  void CheckControlStatusTree(int32 Occurrence);
  void ReplayControlStatus(const FRunningPath& Path);
  void CompleteNode(int32 Occurrence, EBtResult Result);
  // Every record enters Stopping here: NumStopping counts them, so that settling is skipped
  // while none is.
  void BeginStopping(FBtNodeRecord& Record) {
    NumStopping += Record.Phase != EBtPhase::Stopping;
    Record.Phase = EBtPhase::Stopping;
  }
  // Both return at once on most ticks, without a call.
  void ApplyPendingStop() {
    if (bStopPending) ApplyPendingStopNow();
  }
  void SettleAll() {
    // Settling changes nothing while no record is Stopping.
    if (NumStopping > 0) SettleAllNow();
  }
  void ApplyPendingStopNow();
  void PrefetchTraceRoom() const;
  void SettleAllNow();
  void ReleaseResource(int32 Occurrence);
  bool IsTokenCurrent(const FBtActivationToken& Token) const;
  bool QueueCallback(const FBtActivationToken& Token, EBtResult Result, bool bAcknowledgement);
  // Delivers a queued completion or acknowledgement (not an event) with its trace: true when it
  // is a completion of a Running occurrence, which the caller then completes.
  bool AcceptCallback(const FBtQueuedCallback& Entry);
  bool AnyActiveRecord() const;
  void ReleaseAll();
  void BuildDebugNodes();
  void RefreshSnapshot(double TickMilliseconds);
  void ObserveTraceEvent(const FBtTraceEvent& Event);
  bool IsSubtreeProtected(int32 Occurrence) const;

  // Trace entries of the current tick, kept compact (8 bytes); GetTraceEvents expands them.
  // Activation: its low half, which the activation counter restores exactly (an entry is only
  // written so while the counter is less than 2^31 ahead of it, and a trace lasts one tick).
  // High: occurrence, kind, result, reason, whether it was recorded before the tick added its
  // time, and the occurrence's guard G as G + 1 (0: no detail). Two halves, so that a write
  // stores each without shifting them together. An entry that does not fit (a text detail, no
  // occurrence, an old activation) is kept whole in TraceWide, and Activation holds its index
  // there.
  struct FTraceEntry {
    uint32 Activation = 0;
    uint32 High = 0;
  };
  struct FWideTraceEntry {
    int64 Activation = 0;
    int32 Occurrence = -1;
    int32 Detail = -1;  // into TraceDetails
    EBtTraceKind Kind = EBtTraceKind::CanEnter;
    EBtResult Result = EBtResult::Running;
    EBtExitReason Reason = EBtExitReason::Succeeded;
    bool bBeforeAdvance = false;
  };
  static constexpr int32 TraceKindShift = 12;
  static constexpr int32 TraceResultShift = 17;
  static constexpr int32 TraceReasonShift = 19;
  static constexpr uint32 TraceBeforeAdvance = 1u << 22;
  static constexpr uint32 TraceWideBit = 1u << 23;
  static constexpr int32 TraceGuardShift = 24;
  static constexpr int32 MaxCompactGuard = 254;
  static constexpr uint64 MaxActivationLag = uint64{1} << 31;
  static constexpr uint32 PackTraceHigh(int32 Occurrence, EBtTraceKind Kind, EBtResult Result, EBtExitReason Reason) {
    return static_cast<uint32>(Occurrence) | static_cast<uint32>(Kind) << TraceKindShift |
           static_cast<uint32>(Result) << TraceResultShift | static_cast<uint32>(Reason) << TraceReasonShift;
  }
  FBtTraceEvent ExpandTrace(FTraceEntry Entry) const;
  // Writes a compact entry, within the fast room. bReset: the record is known to be reset
  // (activation 0), which spares reading it.
  void TraceCompact(int32 Occurrence, uint32 High, bool bReset = false);
  void TraceGuard(int32 Occurrence, EBtTraceKind Kind, EBtResult Result, int32 Guard, bool bReset = false);
  void TraceGuardNamed(int32 Occurrence, EBtTraceKind Kind, EBtResult Result, int32 GuardIndex);
  FTraceEntry& AppendTrace();
  void GrowTrace();
  void TraceNode(int32 Occurrence, EBtTraceKind Kind, EBtResult Result, EBtExitReason Reason = EBtExitReason::Succeeded,
                 bool bReset = false);

  uint8 TickStamp() const { return CurrentTickMark; }
  const int32* ChildrenOf(const FBtOccurrenceRuntime& Plain) const {
    return ChildIndexData + Plain.FirstChild;
  }
  // While TraceCursor is below TraceFastEnd, entries are written straight away (room is there,
  // the trace is not full, the tick has added its time, no capture observes them and every
  // activation's low half restores it); the rest go through Trace. Activations are only handed
  // out inside a tick, at most one per unit of its work budget, so below CompactActivationLimit
  // at a tick's start the counter stays below 2^31 until the next one.
  static constexpr int64 CompactActivationLimit = (int64{1} << 31) - (int64{1} << 22);
  void UpdateTraceRoom() {
    TraceFastEnd = TraceEntries.data() + (bDebugCapture || !bAdvanced || ActivationCounter >= CompactActivationLimit
                                              ? 0
                                              : std::min(Num(TraceEntries), MaxTraceEvents));
  }
  int32 NumTrace() const { return static_cast<int32>(TraceCursor - TraceEntries.data()); }

  // What every tick reads, together and right after MaxWorkPerTick (in as few lines as they
  // fit, without holes): PrefetchForTick asks for these lines only (from MaxWorkPerTick to the
  // end of HotEnd's field); what a tick seldom reads follows them. Those a tick only reads come
  // first and those it writes last, so that the lines of the first stay clean and need no
  // write-back when they leave the cache.
  int32 PureReadDepth = 0;
  UBtDefinition* DefinitionPtr = nullptr;
  UBtContext* ContextPtr = nullptr;
  // The definition's occurrence and child tables (sealed once compiled, so they never move).
  const FBtOccurrenceRuntime* Plains = nullptr;
  const int32* ChildIndexData = nullptr;
  // In one block with the node objects (StateBlock): the records, the built-in controls' states
  // (by FBtOccurrenceRuntime::StateSlot), the node slots by occurrence and the first room of
  // the trace.
  TBtStateSpan<FBtNodeRecord> NodeRecords;
  TBtStateSpan<FBtControlState> ControlStates;
  TBtStateSpan<FBtNodeSlot> NodeSlots;
  // Room for the trace, this tick's entries first: InlineTraceEntries in the state block (from
  // a line's start), or TraceOverflow once a tick needed more.
  static constexpr int32 InlineTraceEntries = 32;
  TBtStateSpan<FTraceEntry> TraceEntries;
  // The lines from the first record's to the last control state's (the records never move).
  uint16 StateLines = 0;
  EBtInstanceState State = EBtInstanceState::Uninitialized;
  EBtExitReason PendingExitReason = EBtExitReason::Shutdown;
  bool bTrackOwner = false;
  bool bStopPending = false;
  bool bCancellationTimedOut = false;
  bool bInitialized = false;
  bool bInitializing = false;
  bool bDebugCapture = false;
  bool bHasTraceDetails = false;  // TraceDetails or TraceWide hold entries (of this tick or the last)
  bool bHasCallbacks = false;     // Callbacks holds entries (a tick reads this, not the array)
  bool bHasClaims = false;        // ClaimedResources is in use
  // Written by every tick.
  FTraceEntry* TraceCursor = nullptr;  // this tick's next entry
  FTraceEntry* TraceFastEnd = nullptr;
  FBtCallbackScope Scope;
  int64 SerialCounter = 0;
  int64 ActivationCounter = 0;
  int64 TickNumber = 0;
  double GameTime = 0.0;
  double GameTimeBeforeAdvance = 0.0;
  // The node object last entered or ticked: usually the running leaf, which the next tick calls
  // again (asked for by PrefetchForTick).
  const UBtRuntimeNode* LastCalledNode = nullptr;
  int32 WorkBudget = 0;
  int32 NumTraceEntries = 0;  // how many the last tick wrote (the trace's size is NumTrace)
  int32 DroppedTraceEvents = 0;
  int32 EventsThisTick = 0;
  int32 LastCalledOccurrence = 0;
  int32 NumStopping = 0;      // records in phase Stopping
  uint8 CurrentTickMark = 0;  // counts ticks modulo FBtNodeRecord::TickMarkCycle
  bool bChildWork = false;
  bool bPrefetched = false;  // the caller already asked for this tick's memory
  bool bAdvanced = true;     // the current tick has added its elapsed time (or none runs)
  bool bTicking = false;
  // Read by a tick whose owner is vouched for: the owner at initialisation, never followed.
  TWeakObjectPtr<UObject> OwnerRef;
  const void* HotEnd() const { return &OwnerRef + 1; }

  FBtNodeArena* StateBlock = nullptr;
  TArray<FBtQueuedCallback> Callbacks;
  TArray<FTraceEntry> TraceOverflow;
  TArray<FString> TraceDetails;
  TArray<FWideTraceEntry> TraceWide;
  TArray<FBtQueuedCallback> EventBatch;  // the callbacks being delivered (empty between ticks)
  // Only while capture is on: they are dropped when it is turned off, and a tick with capture
  // off never reads them.
  TArray<FBtDebugNode> DebugNodes;
  TArray<FName> ClaimedResources;  // per occurrence once a claim was made (bHasClaims), else empty

  std::unique_ptr<TMap<FName, FBtActivationToken>> ResourceClaims;
  uint32 InitialSeed = 0;
  uint32 RandomState = 0;
  FGuid InstanceId;
  TObjectPtr<UBtDefinition> Definition;
  TObjectPtr<UBtContext> Context;
  TArray<TObjectPtr<UBtRuntimeNode>> Nodes;
  FString LastError;
  std::unique_ptr<FBtDebugSnapshot> Snapshot;  // while capture is on (none reads as an empty one)
  int32 DroppedValues = 0;
  int32 NumTraceDetails = 0;  // of TraceDetails, those of the current trace (the rest are room)
  int64 SnapshotRevision = 0;
};
