/*
 * Runs a behaviour tree by plain recursion over occurrences, the numbered nodes of a definition;
 * occurrence 0 is the root, and global occurrences run beside it as trees of their own. What is
 * fixed is read from the definition, while what changes sits in Records, matched index for index
 * by Nodes. Completions, acknowledgements and events wait in Callbacks until the next Tick swaps
 * the queue out. Tick then checks, delivers, settles and evaluates in a fixed order, and each
 * traversal step draws on one work budget. Initialize must succeed before Start, and Start must
 * succeed before nodes are entered.
 */
#include "BtReferenceInstance.h"

#include <algorithm>
#include <cmath>

#include "BtControl.h"
#include "BtControlRules.h"
#include "BtDefinition.h"
#include "BtRuntimeNode.h"
#include "BtScopeGuard.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"

using namespace QDBehaviorTree;

using FScopeGuard = QDBehaviorTree::FBtScopeGuard;

const FBtOccurrenceRuntime& UBtReferenceInstance::PlainOf(int32 Occurrence) const {
  return Definition->Runtime[Occurrence];
}

int32 UBtReferenceInstance::NumChildrenOf(int32 Occurrence) const { return PlainOf(Occurrence).NumChildren; }

int32 UBtReferenceInstance::ChildOf(int32 Occurrence, int32 C) const {
  // Children of all occurrences share one flat array: with FirstChild 5, child 2 is
  // ChildIndices[7]. C must be below NumChildrenOf, as nothing here checks it.
  return Definition->ChildIndices[PlainOf(Occurrence).FirstChild + C];
}

// Gives null for a node that is not a control, so callers test bControl before they use the
// result.
UBtControl* UBtReferenceInstance::ControlOf(int32 Occurrence) const { return Cast<UBtControl>(NodeOf(Occurrence)); }

// ---- Initialisation, start, stop and reset --------------------------------------------------------

bool UBtReferenceInstance::Initialize(UBtDefinition* InDefinition, UBtContext* InContext) {
  if (!FBtInstanceRules::BeginInitialization(*this, InDefinition, InContext)) return false;
  Definition = InDefinition;
  Context = InContext;
  Owner = InContext->Owner.Get();
  // Remembers whether there was an owner at the start. An instance begun without one is not
  // stopped for lacking it; one begun with an owner stops in the first Tick that finds it invalid.
  bTrackOwner = Owner.Get() != nullptr;
  const int32 Count = InDefinition->GetOccurrenceCount();
  // Records gets its full size before the first node exists, so an occurrence index is already
  // valid while nodes are being bound. Nodes grows one by one in the loop.
  Records.assign(static_cast<std::size_t>(Count), FRecord());
  for (int32 Index = 0; Index < Count; ++Index) {
    UBtRuntimeNode* Node = NewObject<UBtRuntimeNode>(this, InDefinition->Occurrences[Index].NodeClass.Get());
    // The node is listed before it is tested, so that ReleaseAll also unbinds the one whose
    // binding failed.
    Nodes.push_back(Node);
    if (!Node || !BindNodeObject(Node, InContext, Index)) {
      // The path is copied first because ReleaseAll lets go of this instance's definition and
      // context.
      const FString Error = InDefinition->Occurrences[Index].Path + ": node rejected the context.";
      ReleaseAll();
      LastError = Error;
      bInitializing = false;
      return false;
    }
  }
  bInitialized = true;
  State = EBtInstanceState::Stopped;
  bInitializing = false;
  return true;
}

// Starts only from Stopped. An instance still Stopping is refused, since the resets below would
// wipe records whose nodes still have work to end. ActivationCounter is not reset, so activations
// of the new run get numbers that the previous run did not use.
bool UBtReferenceInstance::Start() {
  if (!IsInGameThread() || !bInitialized || bTicking || State != EBtInstanceState::Stopped) return false;
  ResetSubtree(0);
  for (int32 Global : Definition->GlobalOccurrences) ResetSubtree(Global);
  Callbacks.clear();
  EventsThisTick = 0;
  LastError.clear();
  State = EBtInstanceState::Running;
  return true;
}

void UBtReferenceInstance::Stop(EBtExitReason Reason) { FBtInstanceRules::Stop(*this, Reason); }

void UBtReferenceInstance::Reset() { FBtInstanceRules::Reset(*this); }

// What an initialisation set up goes; the counters (ticks, activations, scope serials) go on.
void UBtReferenceInstance::ReleaseAll() {
  // Nodes are unbound first, while Records, Context and Definition still stand.
  for (UBtRuntimeNode* Node : Nodes) {
    if (Node) UnbindNodeObject(Node);
  }
  Nodes.clear();
  Records.clear();
  Claims.clear();
  Scope = FBtCallbackScope();
  Callbacks.clear();
  EventBatch.clear();
  TraceEvents.clear();
  EventsThisTick = 0;
  Owner = nullptr;
  // Tokens carry this id, so clearing it parts the instance from the tokens it handed out before.
  InstanceId = FGuid();
  State = EBtInstanceState::Uninitialized;
  bStopPending = false;
  bTrackOwner = false;
  bCancellationTimedOut = false;
  GameTime = 0.0;
  // The context may have passed to another instance by now, so its back reference is cleared only
  // if it still points here. This has to come before Context itself is dropped.
  if (Context && Context->RuntimeOwner.Get() == this) Context->RuntimeOwner = nullptr;
  Context = nullptr;
  Definition = nullptr;
  bInitialized = false;
}

bool UBtReferenceInstance::AnyActiveRecord() const {
  return std::any_of(Records.begin(), Records.end(), [](const FRecord& Record) { return IsActive(Record.Phase); });
}

bool UBtReferenceInstance::HasActiveWork() const { return AnyActiveRecord(); }

// Gives up on nodes that did not finish cancelling in time: their records become Complete and
// their claims are released, with no further call into the nodes. An instance that is Stopping
// then reaches Stopped in its next Tick, which finds no active record.
void UBtReferenceInstance::AbandonTimedOutWork() {
  if (!IsInGameThread() || bTicking || !bCancellationTimedOut) return;
  for (int32 Index = 0; Index < NumRecords(); ++Index) {
    if (!IsActive(Records[Index].Phase)) continue;
    Records[Index].Phase = EBtPhase::Complete;
    ReleaseResource(Index);
  }
}

void UBtReferenceInstance::SetDebugCaptureEnabled(bool bEnabled) {
  // Ignored during a tick, so the setting stays the same from the start of a tick to its end.
  if (IsInGameThread() && !bTicking) bDebugCapture = bEnabled;
}

// ---- Queries, callbacks and events -------------------------------------------------------------

FBtActivationToken UBtReferenceInstance::GetActivationToken(int32 OccurrenceId) const {
  if (!IsValidIndex(Records, OccurrenceId)) return FBtActivationToken();
  return FBtActivationToken{InstanceId, OccurrenceId, Records[OccurrenceId].Activation};
}

EBtPhase UBtReferenceInstance::GetPhase(int32 OccurrenceId) const {
  return IsValidIndex(Records, OccurrenceId) ? Records[OccurrenceId].Phase : EBtPhase::Inactive;
}

EBtResult UBtReferenceInstance::GetResult(int32 OccurrenceId) const {
  // An unknown occurrence reads as Failure here and as Inactive in GetPhase, so callers that must
  // tell it from a real failure have to check the index themselves.
  return IsValidIndex(Records, OccurrenceId) ? Records[OccurrenceId].Result : EBtResult::Failure;
}

UBtRuntimeNode* UBtReferenceInstance::GetNode(int32 OccurrenceId) const {
  return IsValidIndex(Nodes, OccurrenceId) ? Nodes[OccurrenceId].Get() : nullptr;
}

int64 UBtReferenceInstance::GetActivationId(int32 Occurrence) const {
  // Zero stands for no active work. Unlike the queries above, this one does not check the index,
  // so Occurrence must be valid.
  return IsActive(Records[Occurrence].Phase) ? Records[Occurrence].Activation : 0;
}

FBtProviderContext UBtReferenceInstance::InputsFor(int32 Occurrence) const {
  return MakeInputs(Context, Occurrence, PlainOf(Occurrence).Scope, Scope.Serial);
}

bool UBtReferenceInstance::IsTokenCurrent(const FBtActivationToken& Token) const {
  return QDBehaviorTree::IsTokenCurrent(Token, InstanceId, Records.data(), NumRecords());
}

// Checks and stores a result but does not act on it: the occurrence completes only when a later
// Tick delivers the entry. Nodes may therefore call it from inside their own Enter or Tick.
bool UBtReferenceInstance::QueueCallback(const FBtActivationToken& Token, EBtResult Result, bool bAcknowledgement) {
  if (!IsInGameThread()) return false;
  const int32 Occurrence = Token.Occurrence;
  // The token test comes first, because only a current token vouches that Occurrence is a valid
  // index into Records.
  const bool bAccepted = IsTokenCurrent(Token) && AcceptsCallback(Records[Occurrence], Result, bAcknowledgement);
  if (!bAccepted) {
    // An index out of range is traced as -1, which leaves the token of the trace entry empty.
    Trace(IsValidIndex(Records, Occurrence) ? Occurrence : -1, EBtTraceKind::RejectedCallback, Result);
    return false;
  }
  // A full queue faults the instance instead of quietly losing a result that some occurrence is
  // waiting for.
  if (Num(Callbacks) >= MaxQueuedCallbacks) {
    Fault(Occurrence, "Callback queue exceeded 4096 entries.");
    return false;
  }
  Records[Occurrence].bCallbackQueued = true;
  FBtQueuedCallback& Entry = Callbacks.emplace_back();
  Entry.Token = Token;
  Entry.Result = Result;
  Entry.bAcknowledgement = bAcknowledgement;
  return true;
}

bool UBtReferenceInstance::Complete(const FBtActivationToken& Token, EBtResult Result) {
  return QueueCallback(Token, Result, false);
}

bool UBtReferenceInstance::AcknowledgeCancellation(const FBtActivationToken& Token) {
  // An acknowledgement has no result of its own; Running fills the place, and the flag tells the
  // two kinds of entry apart.
  return QueueCallback(Token, EBtResult::Running, true);
}

// Events share the queue with completions, so both are delivered in the order they were sent. An
// event sent during one tick is heard in the next.
bool UBtReferenceInstance::SendEvent(const FBtEvent& Event) {
  if (!IsInGameThread()) return false;
  const bool bAccepted = AcceptsEvent(State, Event.Tag.IsValid(), EventsThisTick, MaxEventsPerTick, Num(Callbacks),
                                      MaxQueuedCallbacks, bTicking, Scope.bWorkAllowed, PureReadDepth);
  if (bAccepted) {
    FBtQueuedCallback& Entry = Callbacks.emplace_back();
    Entry.Event = Event;
    Entry.bIsEvent = true;
    ++EventsThisTick;
  }
  // Refused events are traced too, under the occurrence whose callback is in scope.
  Trace(Scope.Occurrence, bAccepted ? EBtTraceKind::EventQueued : EBtTraceKind::EventRejected,
        bAccepted ? EBtResult::Success : EBtResult::Failure,
        bAccepted ? EBtExitReason::Succeeded : EBtExitReason::Failed, Event.Tag.ToString());
  return bAccepted;
}

// ---- Work, faults and the trace ------------------------------------------------------------------

bool UBtReferenceInstance::SpendWork(int32 Occurrence) {
  // Outside Running nothing is spent and no second fault is raised; the false answer just makes
  // the traversal unwind.
  if (State != EBtInstanceState::Running) return false;
  // A budget of 3 lets three calls through, leaving 2, 1 and 0; the fourth makes it -1 and faults.
  if (--WorkBudget >= 0) return true;
  Fault(Occurrence, "Traversal/check work budget exhausted.");
  return false;
}

void UBtReferenceInstance::Fault(int32 Occurrence, std::string_view Message) {
  FBtInstanceRules::Fault(*this, Occurrence, Message);
}

// Each entry whole, as it is read: the token of the occurrence's activation now (none for no
// occurrence), the tick and the game time now.
void UBtReferenceInstance::Trace(int32 Occurrence, EBtTraceKind Kind, EBtResult Result, EBtExitReason Reason,
                                 std::string_view Detail) {
  // When the list is full the earliest entries stay and later ones are only counted. Tick empties
  // the list as it begins, so entries traced between two ticks last until the next one starts.
  if (Num(TraceEvents) >= MaxTraceEvents) {
    ++DroppedTraceEvents;
    return;
  }
  FBtTraceEvent& Event = TraceEvents.emplace_back();
  if (IsValidIndex(Records, Occurrence)) Event.Token = FBtActivationToken{InstanceId, Occurrence, Records[Occurrence].Activation};
  Event.TickNumber = TickNumber;
  Event.GameTime = GameTime;
  Event.Kind = Kind;
  Event.Result = Result;
  Event.Reason = Reason;
  Event.Detail = FString(Detail.substr(0, MaxTraceDetailLength));
}

// ---- The tick, step by step -------------------------------------------------------------------

EBtResult UBtReferenceInstance::Tick(double DeltaTime) {
  // Stopping is let through, because slow cancellations need further ticks to settle.
  if (!IsInGameThread() || !bInitialized || bTicking || State == EBtInstanceState::Stopped) return EBtResult::Failure;
  // Bars a nested Tick, as well as Start and AbandonTimedOutWork, until the end. There is no
  // return between here and the line that clears it, and a new one would leave the instance
  // locked.
  bTicking = true;
  TraceEvents.clear();
  ++TickNumber;
  DroppedTraceEvents = 0;
  // A setting of zero or less still gives one unit of work.
  WorkBudget = std::clamp(MaxWorkPerTick, 1, MaxWorkLimit);
  // Written as a negated comparison so that NaN is caught along with negative values. The second
  // test catches infinity and a sum that overflows.
  if (!(DeltaTime >= 0.0) || !std::isfinite(GameTime + DeltaTime)) {
    Fault(0, "Tick requires finite, nonnegative elapsed game time.");
    // The rest of the tick still runs, with no time passing, so that stops and cancellations move
    // on and GameTime stays finite.
    DeltaTime = 0.0;
  }
  Context->DeltaTime = DeltaTime;
  GameTime += DeltaTime;
  // Only the callbacks queued before this tick are delivered in it.
  std::swap(EventBatch, Callbacks);
  EventsThisTick = 0;
  constexpr int32 Root = 0;
  // A finished root is reset only now, so its result can be read between the two ticks; the tree
  // then starts afresh in this one.
  if (State == EBtInstanceState::Running && Records[Root].Phase == EBtPhase::Complete) ResetSubtree(Root);
  if (bTrackOwner && !IsOwnerValid()) Stop(EBtExitReason::OwnerInvalidated);
  // Repeated between the steps below, so that a stop that became pending in one step is carried
  // out before the next begins.
  ApplyPendingStop();
  if (State == EBtInstanceState::Running) {
    for (int32 Global : Definition->GlobalOccurrences) {
      // Only Running trees are asked whether they may go on: one that was not entered has nothing
      // to continue, and one that is Stopping is on its way out already.
      if (Records[Global].Phase == EBtPhase::Running) CheckContinue(Global);
    }
    if (Records[Root].Phase == EBtPhase::Running) CheckContinue(Root);
  }
  ApplyPendingStop();
  DeliverCallbacks();
  // Callbacks may have ended the last work that a Stopping parent waited for, so parents are
  // settled before any status is read.
  SettleEverything();
  ApplyPendingStop();
  if (State == EBtInstanceState::Running) {
    for (int32 Global : Definition->GlobalOccurrences) CheckStatusTree(Global);
    CheckStatusTree(Root);
  }
  SettleEverything();
  ApplyPendingStop();
  for (int32 Global : Definition->GlobalOccurrences) {
    if (State != EBtInstanceState::Running) break;
    const EBtResult R = Evaluate(Global, true);
    const FRecord& Record = Records[Global];
    // A failed global task may still be stopping its children. Evaluate then answers Running, so
    // the result stored in the record is read as well; otherwise the failure would go unnoticed
    // here.
    if (R == EBtResult::Failure || (Record.Phase == EBtPhase::Stopping && Record.Result == EBtResult::Failure)) {
      Fault(Global, "Global task failed.");
    }
  }
  ApplyPendingStop();
  EBtResult Result = EBtResult::Running;
  // The root comes after the global tasks, and is left alone if one of them has just faulted the
  // instance.
  if (State == EBtInstanceState::Running) Result = Evaluate(Root, true);
  ApplyPendingStop();
  SettleEverything();
  // Stopped is reached only when no record is active any more, so an instance may stay Stopping
  // over several ticks.
  if (State == EBtInstanceState::Stopping && !AnyActiveRecord()) State = EBtInstanceState::Stopped;
  if (State == EBtInstanceState::Running) {
    // The last settling may have completed the root after Evaluate had answered Running, so the
    // record has the final word.
    if (Records[Root].Phase == EBtPhase::Complete) Result = Records[Root].Result;
  } else {
    Result = EBtResult::Failure;
  }
  bTicking = false;
  return Result;
}

void UBtReferenceInstance::DeliverCallbacks() {
  for (const FBtQueuedCallback& Entry : EventBatch) {
    if (Entry.bIsEvent) {
      // Events are dropped once the instance is no longer Running, but the completions and
      // acknowledgements behind them are still handled, as cancellation depends on them.
      if (State != EBtInstanceState::Running) continue;
      const FString TagText = Entry.Event.Tag.ToString();
      // Every occurrence Running when its turn comes hears the event, in occurrence order.
      for (int32 Index = 0; Index < NumRecords() && State == EBtInstanceState::Running; ++Index) {
        if (Records[Index].Phase != EBtPhase::Running) continue;
        if (!SpendWork(Index)) break;
        Trace(Index, EBtTraceKind::EventDelivered, EBtResult::Success, EBtExitReason::Succeeded, TagText);
        FScopeGuard Guard(Scope, SerialCounter, Index, EBtTraceKind::EventDelivered, true);
        NodeOf(Index)->OnEvent(Entry.Event);
      }
      ApplyPendingStop();
      continue;
    }
    const int32 Occurrence = Entry.Token.Occurrence;
    // The token is tested again because the occurrence may have been reset or entered anew since
    // the entry was queued. A null record tells the rule below that the entry is stale.
    FRecord* Record = IsTokenCurrent(Entry.Token) ? &Records[Occurrence] : nullptr;
    const auto TraceCallback = [&](EBtTraceKind Kind, EBtResult Result, EBtExitReason Reason) {
      Trace(Occurrence, Kind, Result, Reason);
    };
    if (AcceptQueuedCallback(Record, Entry.Result, Entry.bAcknowledgement, TraceCallback)) {
      CompleteOccurrence(Occurrence, Entry.Result);
    }
  }
  // Tick swaps this list with Callbacks, so entries left here would come back as new ones in the
  // next tick.
  EventBatch.clear();
}

// ---- Continuation and status --------------------------------------------------------------------

// A Running occurrence may go on when its own check and every guard's pass; then each Running
// child is checked in turn.
void UBtReferenceInstance::CheckContinue(int32 Occurrence) {
  // Running out of budget ends the check without cancelling the occurrence.
  if (!SpendWork(Occurrence)) return;
  bool bContinue = true;
  {
    // The inner block closes the callback scope before guards, traces or a cancellation follow,
    // since those open scopes of their own. The last argument is the permission to do work, which
    // plain checks do not get.
    FScopeGuard Guard(Scope, SerialCounter, Occurrence, EBtTraceKind::CanContinue, false);
    bContinue = NodeOf(Occurrence)->CanContinue();
  }
  Trace(Occurrence, EBtTraceKind::CanContinue, bContinue ? EBtResult::Success : EBtResult::Failure);
  if (!bContinue || !CheckGuards(Occurrence, false)) {
    Cancel(Occurrence, EBtExitReason::ContinuationFailed);
    return;
  }
  for (int32 C = 0; C < NumChildrenOf(Occurrence); ++C) {
    const int32 Child = ChildOf(Occurrence, C);
    if (Records[Child].Phase == EBtPhase::Running) CheckContinue(Child);
  }
}

// Guards are asked in order and the first refusal ends the check; an occurrence with no guards
// passes. With FirstGuard 4 and NumGuards 2, entries 4 and 5 of GuardObjects are asked. An
// exhausted budget counts as a refusal.
bool UBtReferenceInstance::CheckGuards(int32 Occurrence, bool bEnter) {
  const FBtOccurrenceRuntime& Plain = PlainOf(Occurrence);
  for (int32 G = 0; G < Plain.NumGuards; ++G) {
    if (!SpendWork(Occurrence)) return false;
    UBtGuard* Guard = Definition->GuardObjects[Plain.FirstGuard + G];
    const bool bPass = bEnter ? Guard->CanEnter(Context) : Guard->CanContinue(Context);
    Trace(Occurrence, bEnter ? EBtTraceKind::GuardEnter : EBtTraceKind::GuardContinue,
          bPass ? EBtResult::Success : EBtResult::Failure, EBtExitReason::Succeeded, Guard->GetClass()->GetName());
    if (!bPass) return false;
  }
  return true;
}

// Each Running control's status, once a tick, from the top down; a control that stops running
// checks no more of its children.
void UBtReferenceInstance::CheckStatusTree(int32 Occurrence) {
  CheckStatus(Occurrence);
  for (int32 C = 0; C < NumChildrenOf(Occurrence) && Records[Occurrence].Phase == EBtPhase::Running; ++C) {
    const int32 Child = ChildOf(Occurrence, C);
    if (Records[Child].Phase == EBtPhase::Running) CheckStatusTree(Child);
  }
}

void UBtReferenceInstance::CheckStatus(int32 Occurrence) {
  FRecord& Record = Records[Occurrence];
  // StatusTick keeps this to one call a tick: Evaluate asks again after CheckStatusTree did, and
  // then has an effect only for controls entered since.
  if (!PlainOf(Occurrence).bControl || Record.Phase != EBtPhase::Running || Record.StatusTick == TickNumber) return;
  if (!SpendWork(Occurrence)) return;
  Record.StatusTick = TickNumber;
  EBtResult Status;
  {
    FScopeGuard Guard(Scope, SerialCounter, Occurrence, EBtTraceKind::ControlStatus, false);
    Status = ControlOf(Occurrence)->CheckStatus();
  }
  Trace(Occurrence, EBtTraceKind::ControlStatus, Status);
  // CheckStatus may itself have led to a fault or a stop. The status is then ignored, and the stop
  // decides how the occurrence ends.
  if (Status != EBtResult::Running && State == EBtInstanceState::Running && !bStopPending) {
    CompleteOccurrence(Occurrence, Status);
  }
}

// ---- Evaluation ---------------------------------------------------------------------------------

EBtResult UBtReferenceInstance::Evaluate(int32 Occurrence, bool bWorkAllowed) {
  if (!SpendWork(Occurrence)) return EBtResult::Running;
  // This reference is used across node callbacks, so Records must not change size while a tick is
  // under way.
  FRecord& Record = Records[Occurrence];
  if (Record.Phase == EBtPhase::Complete) return Record.Result;
  if (Record.Phase == EBtPhase::Stopping) return EBtResult::Running;
  // Has to come before the EvaluatedTick test. An occurrence that is being evaluated also bears
  // this tick's number, so the other order would pass over the reentry without a fault.
  if (Record.bEvaluating) {
    Fault(Occurrence, "Reentrant child evaluation is forbidden.");
    return EBtResult::Running;
  }
  if (Record.EvaluatedTick == TickNumber) return EBtResult::Running;
  UBtRuntimeNode* Node = NodeOf(Occurrence);
  EBtResult Returned = EBtResult::Running;
  if (Record.Phase == EBtPhase::Inactive) {
    if (!bWorkAllowed) return EBtResult::Running;
    // A refused probe completes the occurrence as failed without an activation number, an Enter or
    // an Exit, so there is nothing to stop afterwards.
    if (!Probe(Occurrence)) {
      Record.Phase = EBtPhase::Complete;
      Record.Result = EBtResult::Failure;
      return EBtResult::Failure;
    }
    if (State != EBtInstanceState::Running) return EBtResult::Running;
    // Phase and activation are set before Enter runs, so that a token the node fetches inside
    // Enter belongs to this activation.
    Record.Phase = EBtPhase::Running;
    Record.Activation = ++ActivationCounter;
    Record.bEvaluating = true;
    Record.EvaluatedTick = TickNumber;
    {
      FScopeGuard Guard(Scope, SerialCounter, Occurrence, EBtTraceKind::Enter, true);
      Returned = Node->Enter();
    }
    Record.Time = GameTime;
    Trace(Occurrence, EBtTraceKind::Enter, Returned);
  } else {
    Record.bEvaluating = true;
    Record.EvaluatedTick = TickNumber;
    if (bWorkAllowed) {
      // The game time since the last Enter or Tick call.
      const double Pending = GameTime - Record.Time;
      {
        FScopeGuard Guard(Scope, SerialCounter, Occurrence, EBtTraceKind::Tick, true);
        Returned = Node->Tick(Pending);
      }
      Record.Time = GameTime;
      Trace(Occurrence, EBtTraceKind::Tick, Returned);
    }
  }
  EBtResult Answer = EBtResult::Running;
  // If the callback led to a fault or a pending stop, its result is dropped and the answer stays
  // Running.
  if (State == EBtInstanceState::Running && !bStopPending) {
    if (Returned != EBtResult::Running) {
      if (Record.Phase == EBtPhase::Running) CompleteOccurrence(Occurrence, Returned);
    } else if (PlainOf(Occurrence).bControl) {
      CheckStatus(Occurrence);
      if (Record.Phase == EBtPhase::Running) {
        // Controls nest, so the outer permission is put back afterwards. EvaluateChildOf combines
        // it with the control's own wish, so a control evaluated without work cannot grant work to
        // its children.
        const bool bPreviousChildWork = bChildWork;
        bChildWork = bWorkAllowed;
        EBtResult Evaluated;
        {
          FScopeGuard Guard(Scope, SerialCounter, Occurrence, EBtTraceKind::ControlEvaluate, bWorkAllowed);
          Evaluated = ControlOf(Occurrence)->EvaluateChildren(bWorkAllowed);
        }
        Trace(Occurrence, EBtTraceKind::ControlEvaluate, Evaluated);
        bChildWork = bPreviousChildWork;
        if (Record.Phase == EBtPhase::Running && Evaluated != EBtResult::Running) CompleteOccurrence(Occurrence, Evaluated);
      }
    }
    // Settling at once lets an occurrence with nothing left to stop answer with its result in this
    // same call instead of a tick later.
    if (Record.Phase == EBtPhase::Stopping) Settle(Occurrence);
    Answer = Record.Phase == EBtPhase::Complete ? Record.Result : EBtResult::Running;
  }
  Record.bEvaluating = false;
  return Answer;
}

EBtResult UBtReferenceInstance::EvaluateChildOf(int32 Control, int32 Child, bool bAllowWork) {
  // Failure here only makes the control unwind; Evaluate drops what the control returns when a
  // stop is pending or the state has changed.
  if (State != EBtInstanceState::Running || bStopPending) return EBtResult::Failure;
  const bool bWork = bAllowWork && bChildWork;
  // A control without concurrent children enters a child only once its siblings have settled.
  if (bWork && !PlainOf(Control).bConcurrentChildren && Records[Child].Phase == EBtPhase::Inactive &&
      WaitsForSibling(Control, Child)) {
    return EBtResult::Running;
  }
  return Evaluate(Child, bWork);
}

// True at the first other child that is still active, so one slow cancellation holds back the
// entry of its siblings.
bool UBtReferenceInstance::WaitsForSibling(int32 Control, int32 Child) {
  for (int32 C = 0; C < NumChildrenOf(Control); ++C) {
    const int32 Sibling = ChildOf(Control, C);
    if (Sibling == Child || !IsActive(Records[Sibling].Phase)) continue;
    Trace(Child, IsProtected(Sibling) ? EBtTraceKind::BlockedByProtection : EBtTraceKind::ControlEvaluate,
          EBtResult::Running, EBtExitReason::Succeeded, "Waiting for sibling ownership: " + GetOccurrencePathRef(Sibling));
    // Waiting costs work as well, so a control that keeps asking in a loop runs out of budget
    // instead of hanging the tick.
    SpendWork(Control);
    return true;
  }
  return false;
}

// ---- Probing and resets -------------------------------------------------------------------------

// Once a tick at most: a second probe in the same tick answers as the first did.
bool UBtReferenceInstance::Probe(int32 Occurrence) {
  FRecord& Record = Records[Occurrence];
  if (Record.ProbeTick == TickNumber) return Record.bProbeResult;
  Record.ProbeTick = TickNumber;
  if (!SpendWork(Occurrence)) return false;
  bool bCanEnter;
  {
    FScopeGuard Guard(Scope, SerialCounter, Occurrence, EBtTraceKind::CanEnter, false);
    bCanEnter = NodeOf(Occurrence)->CanEnter();
  }
  Trace(Occurrence, EBtTraceKind::CanEnter, bCanEnter ? EBtResult::Success : EBtResult::Failure);
  // Guards are asked only when the node itself agrees, and the combined answer is kept for the
  // rest of the tick.
  Record.bProbeResult = bCanEnter && CheckGuards(Occurrence, true);
  return Record.bProbeResult;
}

bool UBtReferenceInstance::ProbeChildren(int32 Occurrence) {
  bool bResult;
  {
    FScopeGuard Guard(Scope, SerialCounter, Occurrence, EBtTraceKind::ControlProbe, false);
    bResult = ControlOf(Occurrence)->ProbeChildren();
  }
  Trace(Occurrence, EBtTraceKind::ControlProbe, bResult ? EBtResult::Success : EBtResult::Failure);
  return bResult;
}

// Asks whether a child could be entered, without entering it. A leaf needs only its own probe,
// while a control must also find its children willing. If Evaluate enters the child in this tick,
// it reuses the stored probe.
bool UBtReferenceInstance::ProbeChildOf(int32 Control, int32 Child) {
  if (bStopPending || !SpendWork(Control)) return false;
  if (!Probe(Child) || State != EBtInstanceState::Running) return false;
  return !PlainOf(Child).bControl || ProbeChildren(Child);
}

// A reset occurrence is as new: no activation, phase, result, flags, marks or claim.
void UBtReferenceInstance::ResetSubtree(int32 Occurrence) {
  Records[Occurrence] = FRecord();
  for (int32 C = 0; C < NumChildrenOf(Occurrence); ++C) ResetSubtree(ChildOf(Occurrence, C));
}

bool UBtReferenceInstance::ResetChildOf(int32 Control, int32 Child) {
  // A reset counts as work, so it is refused while the control is evaluated without permission for
  // it.
  if (bStopPending || !SpendWork(Control) || !bChildWork) return false;
  // Resetting an active record would forget its work without a Cancel or Exit call to the node, so
  // it faults instead.
  if (IsActive(Records[Child].Phase)) {
    Fault(Control, "Cannot reset a child while it owns work.");
    return false;
  }
  ResetSubtree(Child);
  return true;
}

// ---- Completion, cancellation and settling, by the stop rules --------------------------------

struct UBtReferenceInstance::FStopOps {
  UBtReferenceInstance& I;
  FRecord& Record(int32 O) { return I.Records[O]; }
  int32 NumChildren(int32 O) const { return I.NumChildrenOf(O); }
  int32 Child(int32 O, int32 C) const { return I.ChildOf(O, C); }
  void BeginStopping(int32 O) {
    I.Records[O].Phase = EBtPhase::Stopping;
    // From here on Time holds the moment stopping began, no longer the last Enter or Tick.
    // StoppingSince returns it, for comparison with the cancellation timeout.
    I.Records[O].Time = I.GameTime;
  }
  // Nothing to undo: no tally of stopping occurrences is kept here, and AnyActiveRecord scans the
  // records instead.
  void EndStopping(int32) {}
  // Every child is visited.
  static bool SettlesChild(EBtPhase) { return true; }
  void Trace(int32 O, EBtTraceKind Kind, EBtResult Result, EBtExitReason Reason) { I.Trace(O, Kind, Result, Reason); }
  bool CallCancel(int32 O, EBtExitReason Reason) {
    FScopeGuard Guard(I.Scope, I.SerialCounter, O, EBtTraceKind::Cancel, true);
    return I.NodeOf(O)->Cancel(Reason);
  }
  void CallExit(int32 O, EBtExitReason Reason) {
    FScopeGuard Guard(I.Scope, I.SerialCounter, O, EBtTraceKind::Exit, true);
    I.NodeOf(O)->Exit(Reason);
  }
  void Release(int32 O) { I.ReleaseResource(O); }
  double CancellationTimeout() const { return I.CancellationTimeout; }
  double GameTime() const { return I.GameTime; }
  double StoppingSince(int32 O) const { return I.Records[O].Time; }
  void TimedOut(int32 O) {
    // This flag is what later allows AbandonTimedOutWork to act.
    I.bCancellationTimedOut = true;
    I.Fault(O, CancellationTimeoutMessage);
  }
};

// The occurrence may be left Stopping while its children wind down, with the result already in its
// record; Settle finishes it later.
void UBtReferenceInstance::CompleteOccurrence(int32 Occurrence, EBtResult Result) {
  FStopOps Ops{*this};
  BeginCompletion(Ops, Occurrence, Result);
}

void UBtReferenceInstance::Cancel(int32 Occurrence, EBtExitReason Reason) {
  FStopOps Ops{*this};
  RequestCancel(Ops, Occurrence, Reason);
}

void UBtReferenceInstance::Settle(int32 Occurrence) {
  FStopOps Ops{*this};
  SettleStopping(Ops, Occurrence);
}

void UBtReferenceInstance::SettleEverything() {
  for (int32 Global : Definition->GlobalOccurrences) Settle(Global);
  Settle(0);
}

void UBtReferenceInstance::ApplyPendingStop() {
  if (!bStopPending) return;
  // Cleared before the cancellations, so that a stop which becomes pending during them is not
  // wiped out.
  bStopPending = false;
  Cancel(0, PendingExitReason);
  for (int32 Global : Definition->GlobalOccurrences) Cancel(Global, PendingExitReason);
  SettleEverything();
}

// True once the child holds no active work. False may mean that it is protected or that its
// cancellation needs more time, so a control can ask again in a later tick.
bool UBtReferenceInstance::TryCancelChildOf(int32 Control, int32 Child) {
  if (State != EBtInstanceState::Running || bStopPending || !SpendWork(Control)) return false;
  if (IsProtected(Child)) {
    Trace(Child, EBtTraceKind::BlockedByProtection, EBtResult::Running);
    return false;
  }
  Cancel(Child, EBtExitReason::Cancelled);
  Settle(Child);
  return !IsActive(Records[Child].Phase);
}

void UBtReferenceInstance::ReleaseResource(int32 Occurrence) {
  FRecord& Record = Records[Occurrence];
  const FName Resource = Record.ClaimedResource;
  if (Resource.IsNone()) return;
  // The claim is matched by occurrence and activation as well as by name, so a claim held by
  // another activation is left in place.
  if (DropClaim(Claims, Resource, Occurrence, Record.Activation)) {
    Trace(Occurrence, EBtTraceKind::ResourceRelease, EBtResult::Success, Record.ExitReason, Resource.ToString());
  }
  // Cleared even if no claim was found, which makes a second release do nothing.
  Record.ClaimedResource = NAME_None;
}

// ---- Protection ---------------------------------------------------------------------------------

// A Running occurrence is protected by a Running uninterruptible occurrence below it (itself
// included) or above it.
bool UBtReferenceInstance::IsBranchProtected(int32 Occurrence) const {
  // A branch whose top is not Running is not searched further.
  if (Records[Occurrence].Phase != EBtPhase::Running) return false;
  if (PlainOf(Occurrence).bUninterruptible) return true;
  for (int32 C = 0; C < NumChildrenOf(Occurrence); ++C) {
    if (IsBranchProtected(ChildOf(Occurrence, C))) return true;
  }
  return false;
}

bool UBtReferenceInstance::IsProtected(int32 Occurrence) const {
  if (!Definition || !IsValidIndex(Records, Occurrence)) return false;
  if (IsBranchProtected(Occurrence)) return true;
  if (Records[Occurrence].Phase != EBtPhase::Running) return false;
  // Walks up the parents until the index turns negative, above the top of the tree. If 3 is a
  // Running child of 1, and 1 is Running and uninterruptible, then 3 is protected although its own
  // branch is not.
  for (int32 A = PlainOf(Occurrence).Parent; A >= 0; A = PlainOf(A).Parent) {
    if (Records[A].Phase == EBtPhase::Running && PlainOf(A).bUninterruptible) return true;
  }
  return false;
}

QD_IMPLEMENT_CLASS(UBtReferenceInstance, QDBehaviorTree) {
  QD_PROPERTY(R, Definition);
  QD_PROPERTY(R, Context);
  QD_PROPERTY(R, Nodes);
}
