// What nodes, controls and callers read and hand to an instance between and inside its ticks:
// activation tokens, completions, acknowledgements and events, per-occurrence queries, input
// views, resource claims and the random stream.
#include "BtInstance.h"

#include "BtInstanceInline.h"
#include "Core/Threading.h"

using namespace QDBehaviorTree;

// An id out of range yields a default-constructed token, not a fault. A token carries the
// activation number of its moment, so one taken before ResetNode or a later entry can be told from
// the present activation.
FBtActivationToken UBtInstance::GetActivationToken(int32 OccurrenceId) const {
  FBtActivationToken Token;
  if (OccurrenceId < 0 || OccurrenceId >= Num(NodeRecords)) return Token;
  Token.Instance = InstanceId;
  Token.Occurrence = OccurrenceId;
  Token.Activation = NodeRecords[OccurrenceId].Activation;
  return Token;
}

bool UBtInstance::IsTokenCurrent(const FBtActivationToken& Token) const {
  return QDBehaviorTree::IsTokenCurrent(Token, InstanceId, NodeRecords.data(), Num(NodeRecords));
}

// This only stores the callback; its effect comes later through AcceptCallback. Off the game
// thread it returns before touching the records, the queue or the trace.
bool UBtInstance::QueueCallback(const FBtActivationToken& Token, EBtResult Result, bool bAcknowledgement) {
  if (!IsInGameThread()) return false;
  const int32 Occurrence = Token.Occurrence;
  if (IsTokenCurrent(Token)) {
    FBtNodeRecord& Record = NodeRecords[Occurrence];
    if (AcceptsCallback(Record, Result, bAcknowledgement)) {
      // The limit is tested before the record is marked, so an entry that finds the queue full
      // faults the instance but leaves bCallbackQueued as it was.
      if (Num(Callbacks) >= MaxQueuedCallbacks) {
        Fault(Occurrence, "Callback queue exceeded 4096 entries.");
        return false;
      }
      Record.bCallbackQueued = true;
      FBtQueuedCallback Entry;
      Entry.Token = Token;
      Entry.Result = Result;
      Entry.bAcknowledgement = bAcknowledgement;
      Callbacks.push_back(std::move(Entry));
      bHasCallbacks = true;
      return true;
    }
  }
  // The occurrence comes from the caller's token and may lie outside the records: with 5 records,
  // a token for occurrence 7 is traced as -1.
  Trace(Occurrence >= 0 && Occurrence < Num(NodeRecords) ? Occurrence : -1, EBtTraceKind::RejectedCallback, Result);
  return false;
}

bool UBtInstance::AcceptCallback(const FBtQueuedCallback& Entry) {
  const int32 Occurrence = Entry.Token.Occurrence;
  // The token is checked a second time because the record may have been reset or entered again
  // while the entry waited. A null record stands for a stale token.
  FBtNodeRecord* Record = IsTokenCurrent(Entry.Token) ? &NodeRecords[Occurrence] : nullptr;
  return AcceptQueuedCallback(Record, Entry.Result, Entry.bAcknowledgement,
                              [&](EBtTraceKind Kind, EBtResult Result, EBtExitReason Reason) {
                                Trace(Occurrence, Kind, Result, Reason);
                              });
}

bool UBtInstance::Complete(const FBtActivationToken& Token, EBtResult Result) { return QueueCallback(Token, Result, false); }

bool UBtInstance::AcknowledgeCancellation(const FBtActivationToken& Token) {
  // An acknowledgement has no outcome of its own, so Running fills the result and the flag tells
  // it from a completion.
  return QueueCallback(Token, EBtResult::Running, true);
}

bool UBtInstance::SendEvent(const FBtEvent& Event) {
  if (!IsInGameThread()) return false;
  const FString TagText = Event.Tag.ToString();
  // Events share one queue with completions and acknowledgements, so the queue limit counts them
  // together, while MaxEventsPerTick applies to events alone.
  if (AcceptsEvent(State, Event.Tag.IsValid(), EventsThisTick, MaxEventsPerTick, Num(Callbacks), MaxQueuedCallbacks,
                   bTicking, Scope.bWorkAllowed, PureReadDepth)) {
    FBtQueuedCallback Entry;
    Entry.Event = Event;
    Entry.bIsEvent = true;
    Callbacks.push_back(std::move(Entry));
    bHasCallbacks = true;
    ++EventsThisTick;
    Trace(Scope.Occurrence, EBtTraceKind::EventQueued, EBtResult::Success, EBtExitReason::Succeeded, TagText);
    return true;
  }
  Trace(Scope.Occurrence, EBtTraceKind::EventRejected, EBtResult::Failure, EBtExitReason::Failed, TagText);
  return false;
}

EBtPhase UBtInstance::GetPhase(int32 OccurrenceId) const {
  return NodeRecords.IsValidIndex(OccurrenceId) ? NodeRecords[OccurrenceId].Phase : EBtPhase::Inactive;
}

// An unknown id reads as Failure, which a caller cannot tell from a node that failed.
EBtResult UBtInstance::GetResult(int32 OccurrenceId) const {
  return NodeRecords.IsValidIndex(OccurrenceId) ? NodeRecords[OccurrenceId].Result : EBtResult::Failure;
}

UBtRuntimeNode* UBtInstance::GetNode(int32 OccurrenceId) const {
  if (!NodeSlots.IsValidIndex(OccurrenceId)) return nullptr;
  if (UBtRuntimeNode* Node = NodeSlots[OccurrenceId].Node) return Node;
  // Built-in controls run without a node object, so their slot can be empty. The object is made on
  // request, which is why this const getter casts const away.
  return const_cast<UBtInstance*>(this)->MakeBuiltinNode(OccurrenceId);
}

FBtProviderContext UBtInstance::InputsFor(int32 Occurrence) const {
  return MakeInputs(ContextPtr, Occurrence, Plains[Occurrence].Scope, Scope.Serial);
}

TMap<FName, FBtActivationToken>& UBtInstance::GetResourceClaims() {
  if (!ResourceClaims) ResourceClaims = std::make_unique<TMap<FName, FBtActivationToken>>();
  return *ResourceClaims;
}

void UBtInstance::SetClaimedResource(int32 Occurrence, FName Resource) {
  // The first claim sizes the array to one name per record. ResetNode and the stop operations
  // touch it only once bHasClaims is set, so instances without claims pay nothing.
  if (!bHasClaims) ClaimedResources.assign(NodeRecords.size(), FName());
  bHasClaims = true;
  ClaimedResources[Occurrence] = Resource;
}

