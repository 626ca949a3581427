// The trace of a tick: compact entries, the wide ones that do not fit, their expansion, and faults.
#include "BtInstance.h"

#include <algorithm>

#include "BtInstanceInline.h"
#include "Object/Class.h"

// Moves the trace into a larger buffer once the current one is full. The new room is double the
// entries held, at least 16 and at most MaxTraceEvents: 0 entries give 16, and 20 give 40.
void UBtInstance::GrowTrace() {
  const int32 Count = NumTrace();
  const int32 Room = std::min(std::max(2 * Count, 16), MaxTraceEvents);
  // If the entries already live in TraceOverflow, resize carries them over. Otherwise they still
  // sit in the storage bound before, and must be copied out before the view is bound elsewhere.
  if (TraceEntries.data() == TraceOverflow.data()) {
    TraceOverflow.resize(static_cast<std::size_t>(Room));
  } else {
    TraceOverflow.assign(TraceEntries.begin(), TraceEntries.begin() + Count);
    TraceOverflow.resize(static_cast<std::size_t>(Room));
  }
  // Resizing may move the buffer, so the view and the cursor are both set again from Count; the
  // old cursor could point into released memory.
  TraceEntries.Bind(TraceOverflow.data(), Room);
  TraceCursor = TraceEntries.data() + Count;
  UpdateTraceRoom();
}

void UBtInstance::Trace(int32 Occurrence, EBtTraceKind Kind, EBtResult Result, EBtExitReason Reason,
                        std::string_view Detail) {
  // At the cap the event is only counted as dropped, and the entries already recorded stay as they
  // are.
  if (NumTrace() >= MaxTraceEvents) {
    ++DroppedTraceEvents;
    return;
  }
  const bool bValid = Occurrence >= 0 && Occurrence < Num(NodeRecords);
  const int64 Activation = bValid ? NodeRecords[Occurrence].Activation : 0;
  FTraceEntry& Entry = AppendTrace();
  // The compact form needs a valid occurrence that fits below the kind bits, no detail text, and
  // an activation close enough to the counter to be rebuilt from its low 32 bits.
  if (bValid && Detail.empty() && Occurrence < (1 << TraceKindShift) &&
      static_cast<uint64>(ActivationCounter - Activation) < MaxActivationLag) {
    // No time is stored, only a bit telling which of the tick's two times ExpandTrace must use.
    const uint32 High = PackTraceHigh(Occurrence, Kind, Result, Reason) | (bAdvanced ? 0u : TraceBeforeAdvance);
    Entry = {static_cast<uint32>(Activation), High};
  } else {
    FWideTraceEntry& Wide = TraceWide.emplace_back();
    Wide.Occurrence = bValid ? Occurrence : -1;
    Wide.Activation = Activation;
    Wide.bBeforeAdvance = !bAdvanced;
    Wide.Kind = Kind;
    Wide.Result = Result;
    Wide.Reason = Reason;
    if (!Detail.empty()) {
      // The strings an earlier tick left are written over: their room is reused.
      const std::string_view Kept = Detail.substr(0, MaxTraceDetailLength);
      Wide.Detail = NumTraceDetails;
      if (NumTraceDetails < Num(TraceDetails)) TraceDetails[NumTraceDetails].assign(Kept);
      else TraceDetails.emplace_back(Kept);
      ++NumTraceDetails;
    }
    bHasTraceDetails = true;
    // A wide entry keeps its index into TraceWide where a compact one keeps its activation;
    // TraceWideBit tells the two apart.
    Entry = {static_cast<uint32>(Num(TraceWide) - 1), TraceWideBit};
  }
  if (bDebugCapture) ObserveTraceEvent(ExpandTrace(Entry));
}

// The class name is passed as detail text, which puts the event in the wide form.
void UBtInstance::TraceGuardNamed(int32 Occurrence, EBtTraceKind Kind, EBtResult Result, int32 GuardIndex) {
  Trace(Occurrence, Kind, Result, EBtExitReason::Succeeded, DefinitionPtr->GuardObjects[GuardIndex]->GetClass()->GetName());
}

FBtTraceEvent UBtInstance::ExpandTrace(FTraceEntry Entry) const {
  FBtTraceEvent Event;
  Event.TickNumber = TickNumber;
  const uint32 High = Entry.High;
  const uint32 Low = Entry.Activation;
  if (High & TraceWideBit) {
    const FWideTraceEntry& Wide = TraceWide[static_cast<int32>(Low)];
    // An event without a valid occurrence leaves the token at its defaults.
    if (Wide.Occurrence >= 0) {
      Event.Token.Instance = InstanceId;
      Event.Token.Occurrence = Wide.Occurrence;
      Event.Token.Activation = Wide.Activation;
    }
    Event.GameTime = Wide.bBeforeAdvance ? GameTimeBeforeAdvance : GameTime;
    Event.Kind = Wide.Kind;
    Event.Result = Wide.Result;
    Event.Reason = Wide.Reason;
    if (Wide.Detail >= 0) Event.Detail = TraceDetails[Wide.Detail];
    return Event;
  }
  const int32 Occurrence = static_cast<int32>(High & ((1u << TraceKindShift) - 1));
  Event.Token.Instance = InstanceId;
  Event.Token.Occurrence = Occurrence;
  // The activation is the one at most 2^31 below the counter with these low 32 bits.
  Event.Token.Activation = ActivationCounter - static_cast<int64>(static_cast<uint32>(static_cast<uint32>(ActivationCounter) - Low));
  // For example, with a counter of 0x100000005 and low bits 0xFFFFFFFE, the unsigned difference
  // wraps to 7, and the counter minus 7 gives activation 0xFFFFFFFE.
  Event.GameTime = (High & TraceBeforeAdvance) ? GameTimeBeforeAdvance : GameTime;
  Event.Kind = static_cast<EBtTraceKind>((High >> TraceKindShift) & 31u);
  Event.Result = static_cast<EBtResult>((High >> TraceResultShift) & 3u);
  Event.Reason = static_cast<EBtExitReason>((High >> TraceReasonShift) & 7u);
  // The guard number is stored plus one so that 0 can mean no guard: a stored 1 names the guard at
  // FirstGuard itself.
  if (const uint32 Guard = High >> TraceGuardShift; Guard != 0 && DefinitionPtr) {
    Event.Detail = DefinitionPtr->GuardObjects[Plains[Occurrence].FirstGuard + static_cast<int32>(Guard) - 1]->GetClass()->GetName();
  }
  return Event;
}

TArray<FBtTraceEvent> UBtInstance::GetTraceEvents() const {
  TArray<FBtTraceEvent> Events;
  Events.reserve(static_cast<std::size_t>(NumTrace()));
  for (const FTraceEntry* Entry = TraceEntries.data(); Entry != TraceCursor; ++Entry) Events.push_back(ExpandTrace(*Entry));
  return Events;
}

void UBtInstance::Fault(int32 Occurrence, std::string_view Message) {
  QDBehaviorTree::FBtInstanceRules::Fault(*this, Occurrence, Message);
}

void UBtInstance::FaultWorkBudget(int32 Occurrence) { Fault(Occurrence, "Traversal/check work budget exhausted."); }
