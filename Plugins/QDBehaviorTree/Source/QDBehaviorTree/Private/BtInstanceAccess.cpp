// What nodes, controls and callers read and hand to an instance between and inside its ticks:
// activation tokens, completions, acknowledgements and events, per-occurrence queries, input
// views, resource claims and the random stream.
#include "BtInstance.h"

#include "BtInstanceInline.h"
#include "Core/Threading.h"

using namespace QDBehaviorTree;

FBtActivationToken UBtInstance::GetActivationToken(int32 OccurrenceId) const {
  FBtActivationToken Token;
  if (OccurrenceId < 0 || OccurrenceId >= Num(NodeRecords)) return Token;
  Token.Instance = InstanceId;
  Token.Occurrence = OccurrenceId;
  Token.Activation = NodeRecords[OccurrenceId].Activation;
  return Token;
}

bool UBtInstance::IsTokenCurrent(const FBtActivationToken& Token) const {
  return Token.Instance == InstanceId && Token.Activation != 0 && Token.Occurrence >= 0 &&
         Token.Occurrence < Num(NodeRecords) && NodeRecords[Token.Occurrence].Activation == Token.Activation &&
         IsActive(NodeRecords[Token.Occurrence].Phase);
}

bool UBtInstance::QueueCallback(const FBtActivationToken& Token, EBtResult Result, bool bAcknowledgement) {
  if (!IsInGameThread()) return false;
  const int32 Occurrence = Token.Occurrence;
  if (IsTokenCurrent(Token)) {
    FBtNodeRecord& Record = NodeRecords[Occurrence];
    const bool bAccepts = bAcknowledgement ? (Record.Phase == EBtPhase::Stopping && Record.bCancelDelivered)
                                           : (Record.Phase == EBtPhase::Running && Result != EBtResult::Running);
    if (bAccepts && !Record.bCallbackQueued && !Record.bCancelAccepted) {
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
  Trace(Occurrence >= 0 && Occurrence < Num(NodeRecords) ? Occurrence : -1, EBtTraceKind::RejectedCallback, Result);
  return false;
}

bool UBtInstance::AcceptCallback(const FBtQueuedCallback& Entry) {
  const int32 Occurrence = Entry.Token.Occurrence;
  if (!IsTokenCurrent(Entry.Token)) {
    Trace(Occurrence, EBtTraceKind::RejectedCallback, Entry.Result);
    return false;
  }
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  if (Entry.bAcknowledgement) {
    if (Record.Phase == EBtPhase::Stopping && Record.bCancelDelivered) {
      Record.bCancelAccepted = true;
      Record.bCallbackQueued = false;
      Trace(Occurrence, EBtTraceKind::Acknowledged, EBtResult::Success, Record.ExitReason);
    } else {
      Trace(Occurrence, EBtTraceKind::RejectedCallback, Entry.Result);
    }
    return false;
  }
  if (Record.Phase != EBtPhase::Running) {
    Trace(Occurrence, EBtTraceKind::RejectedCallback, Entry.Result);
    return false;
  }
  Record.bCallbackQueued = false;
  Trace(Occurrence, EBtTraceKind::Completion, Entry.Result);
  return true;
}

bool UBtInstance::Complete(const FBtActivationToken& Token, EBtResult Result) { return QueueCallback(Token, Result, false); }

bool UBtInstance::AcknowledgeCancellation(const FBtActivationToken& Token) {
  return QueueCallback(Token, EBtResult::Running, true);
}

bool UBtInstance::SendEvent(const FBtEvent& Event) {
  if (!IsInGameThread()) return false;
  const bool bScopeAllows = !bTicking || (Scope.bWorkAllowed && PureReadDepth == 0);
  const FString TagText = Event.Tag.ToString();
  if (State == EBtInstanceState::Running && Event.Tag.IsValid() && EventsThisTick < MaxEventsPerTick &&
      Num(Callbacks) < MaxQueuedCallbacks && bScopeAllows) {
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

EBtResult UBtInstance::GetResult(int32 OccurrenceId) const {
  return NodeRecords.IsValidIndex(OccurrenceId) ? NodeRecords[OccurrenceId].Result : EBtResult::Failure;
}

UBtRuntimeNode* UBtInstance::GetNode(int32 OccurrenceId) const {
  if (!NodeSlots.IsValidIndex(OccurrenceId)) return nullptr;
  if (UBtRuntimeNode* Node = NodeSlots[OccurrenceId].Node) return Node;
  return const_cast<UBtInstance*>(this)->MakeBuiltinNode(OccurrenceId);
}

FBtProviderContext UBtInstance::InputsFor(int32 Occurrence) const {
  FBtProviderContext View;
  View.Context = ContextPtr;
  View.Instance = const_cast<UBtInstance*>(this);
  View.Occurrence = Occurrence;
  View.Scope = Plains[Occurrence].Scope;
  View.ScopeSerial = Scope.Serial;
  View.bPureRead = false;
  return View;
}

TMap<FName, FBtActivationToken>& UBtInstance::GetResourceClaims() {
  if (!ResourceClaims) ResourceClaims = std::make_unique<TMap<FName, FBtActivationToken>>();
  return *ResourceClaims;
}

void UBtInstance::SetClaimedResource(int32 Occurrence, FName Resource) {
  if (!bHasClaims) ClaimedResources.assign(NodeRecords.size(), FName());
  bHasClaims = true;
  ClaimedResources[Occurrence] = Resource;
}

uint32 UBtInstance::NextRandom() {
  RandomState = RandomState * 196314165u + 907633515u;
  return RandomState;
}
