#include "BtInstance.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <new>

#include "BtControl.h"
#include "BtControlRules.h"
#include "BtControls.h"
#include "BtNodeArena.h"
#include "BtRuntimeNode.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"

namespace {

constexpr int32 MaxWorkLimit = 1048576;
constexpr int32 MaxDebugEntries = 16;
constexpr int32 KeptTraceDetails = 4;  // detail strings an instance keeps between ticks for reuse

using FClock = std::chrono::steady_clock;

double MillisecondsSince(FClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(FClock::now() - Start).count();
}

bool IsActive(EBtPhase Phase) { return Phase == EBtPhase::Running || Phase == EBtPhase::Stopping; }

// Into the second-level cache: a caller asks for instances a few ticks ahead, and lines brought
// into the first level that early push out the lines the current tick works on (and hold its
// few first-level miss buffers). Four lines a step: the loop's own count and test would
// otherwise cost more than the prefetches.
__attribute__((always_inline)) inline void PrefetchLine(const void* Line) { __builtin_prefetch(Line, 0, 2); }

__attribute__((always_inline)) inline void PrefetchBytes(const void* Data, std::size_t Bytes) {
  const char* Bytes0 = static_cast<const char*>(Data);
  std::size_t Offset = 0;
  for (; Offset + 192 < Bytes; Offset += 256) {
    PrefetchLine(Bytes0 + Offset);
    PrefetchLine(Bytes0 + Offset + 64);
    PrefetchLine(Bytes0 + Offset + 128);
    PrefetchLine(Bytes0 + Offset + 192);
  }
  for (; Offset < Bytes; Offset += 64) PrefetchLine(Bytes0 + Offset);
}

// The lines that hold [From, To).
__attribute__((always_inline)) inline void PrefetchRange(const void* From, const void* To) {
  const uintptr_t First = reinterpret_cast<uintptr_t>(From) & ~uintptr_t{63};
  PrefetchBytes(reinterpret_cast<const void*>(First), reinterpret_cast<uintptr_t>(To) - First);
}

// The lines that hold Bytes bytes from From, for a size the compiler knows (at most 1 KB): one
// prefetch every 64 bytes and one for the last byte cover every line whatever the alignment, and
// the steps past the size fold away, leaving no loop.
__attribute__((always_inline)) inline void PrefetchFixed(const void* From, std::size_t Bytes) {
  const char* First = static_cast<const char*>(From);
#pragma GCC unroll 16
  for (std::size_t Offset = 0; Offset < 1024; Offset += 64) {
    if (Offset < Bytes) PrefetchLine(First + Offset);
  }
  PrefetchLine(First + Bytes - 1);
}

// Lines lines from First, without a loop (at most MaxUnrolledLines).
constexpr int32 MaxUnrolledLines = 16;
__attribute__((always_inline)) inline void PrefetchLines(const char* First, int32 Lines) {
  switch (Lines) {
#define QD_PREFETCH_CASE(N) \
  case N:                   \
    PrefetchLine(First + (N - 1) * 64); \
    [[fallthrough]];
    QD_PREFETCH_CASE(16) QD_PREFETCH_CASE(15) QD_PREFETCH_CASE(14) QD_PREFETCH_CASE(13)
    QD_PREFETCH_CASE(12) QD_PREFETCH_CASE(11) QD_PREFETCH_CASE(10) QD_PREFETCH_CASE(9)
    QD_PREFETCH_CASE(8) QD_PREFETCH_CASE(7) QD_PREFETCH_CASE(6) QD_PREFETCH_CASE(5)
    QD_PREFETCH_CASE(4) QD_PREFETCH_CASE(3) QD_PREFETCH_CASE(2) QD_PREFETCH_CASE(1)
#undef QD_PREFETCH_CASE
    default:
      break;
  }
}

const char* const TimeoutMessage = "Cancellation timed out; owned work remains retained pending acknowledgement.";

}  // namespace

// Opens a callback scope for one node event and restores the previous one afterwards. The
// saved scopes live on the call stack, so nesting costs no allocation.
struct UBtInstance::FScopeGuard {
  __attribute__((always_inline)) FScopeGuard(UBtInstance& InInstance, int32 Occurrence, EBtTraceKind Kind, bool bWorkAllowed)
      : Instance(InInstance), Saved(InInstance.Scope) {
    FBtCallbackScope& Scope = Instance.Scope;
    Scope.Serial = ++Instance.SerialCounter;
    Scope.Occurrence = Occurrence;
    Scope.ProviderAccesses = 0;
    Scope.bWorkAllowed = bWorkAllowed;
    Scope.Kind = Kind;
  }
  // With no scope open before, what was saved is the cleared scope (only an open scope counts
  // provider accesses), so restoring it clears the scope. Whole words: the next save reads
  // what this restore wrote.
  __attribute__((always_inline)) ~FScopeGuard() { Instance.Scope = Saved; }
  UBtInstance& Instance;
  FBtCallbackScope Saved;
};

struct UBtInstance::FRunningPath {
  static constexpr int32 MaxControls = 32;
  int32 Controls[MaxControls];
  int32 Num = 0;
  // Every control of the walk is listed and keeps the base status check.
  bool bReplayable = true;
  void Note(int32 Occurrence, const FBtOccurrenceRuntime& Plain) {
    if ((Plain.BaseEvents & BtBase_CheckStatus) && Num < MaxControls) {
      Controls[Num++] = Occurrence;
    } else {
      bReplayable = false;
    }
  }
};

// A call of an event the node leaves at its base behaviour is skipped; it still takes the
// scope serial the call would have had.
inline bool UBtInstance::SkipsBaseEvent(int32 Occurrence, uint8 Event) {
  if (!(Plains[Occurrence].BaseEvents & Event)) return false;
  ++SerialCounter;
  return true;
}

// Inline in the probe and continuation checks that call it: most guard lists hold one guard.
template <bool bEnter>
__attribute__((always_inline)) inline bool UBtInstance::CheckGuardList(int32 Occurrence) {
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  // The guard tables are sealed with the definition, so they stay put across the calls.
  UBtGuard* const* Guards = DefinitionPtr->GuardObjects.data() + Plain.FirstGuard;
  const uint8* BaseEvents = DefinitionPtr->GuardBaseEvents.data() + Plain.FirstGuard;
  const int32 NumGuards = Plain.NumGuards;
  for (int32 G = 0; G < NumGuards; ++G) {
    // Spends nothing and stops once the instance no longer runs.
    if (!SpendWork(Occurrence)) return false;
    // A guard class that leaves the event at its base behaviour passes without the call.
    const uint8 Base = BaseEvents[G];
    const bool bPass = bEnter ? ((Base & BtBase_CanEnter) || Guards[G]->CanEnter(ContextPtr))
                              : ((Base & BtBase_CanContinue) || Guards[G]->CanContinue(ContextPtr));
    TraceGuard(Occurrence, bEnter ? EBtTraceKind::GuardEnter : EBtTraceKind::GuardContinue,
               bPass ? EBtResult::Success : EBtResult::Failure, G);
    if (!bPass) return false;
  }
  return true;
}

// Most occurrences have no guard and most evaluations need no status check: those return here,
// without a call.
__attribute__((always_inline)) inline bool UBtInstance::CheckGuards(int32 Occurrence, bool bEnter) {
  if (Plains[Occurrence].NumGuards == 0) return true;
  return bEnter ? CheckGuardList<true>(Occurrence) : CheckGuardList<false>(Occurrence);
}

__attribute__((always_inline)) inline int32 UBtInstance::SoleRunningChild(const FBtOccurrenceRuntime& Plain) const {
  if (Plain.Builtin != EBtBuiltinControl::Sequence && Plain.Builtin != EBtBuiltinControl::Selector) return ScanChildren;
  const int32 Current = ControlStates[Plain.StateSlot].Current;
  if (Current < 0 || Current >= Plain.NumChildren) return NoSoleChild;
  const int32 Child = ChildrenOf(Plain)[Current];
  return NodeRecords[Child].Phase == EBtPhase::Running ? Child : NoSoleChild;
}

__attribute__((always_inline)) inline void UBtInstance::CheckControlStatus(int32 Occurrence) {
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  if (!Plain.bControl || Record.Phase != EBtPhase::Running || Record.LastStatusTick == TickStamp()) return;
  if (!(Plain.BaseEvents & BtBase_CheckStatus)) {
    RunControlStatus(Occurrence);
    return;
  }
  // The base status is Running, which completes nothing: only the work, the mark, the scope
  // serial the call would have taken and the trace remain.
  if (!SpendWork(Occurrence)) return;
  Record.LastStatusTick = TickStamp();
  ++SerialCounter;
  TraceNode(Occurrence, EBtTraceKind::ControlStatus, EBtResult::Running);
}

const FString& UBtInstance::GetOccurrencePathRef(int32 Occurrence) const {
  static const FString Empty;
  if (!DefinitionPtr || !IsValidIndex(DefinitionPtr->Occurrences, Occurrence)) return Empty;
  return DefinitionPtr->Occurrences[Occurrence].Path;
}

bool UBtInstance::IsOwnerValid() const {
  UObject* Owner = OwnerRef.Get();
  if (!Owner || !ContextPtr || Owner != ContextPtr->Owner.Get()) return false;
  if (const AActor* Actor = Cast<AActor>(Owner)) return !Actor->IsActorBeingDestroyed();
  return true;
}

// ---- Trace and faults -------------------------------------------------------------------------

void UBtInstance::GrowTrace() {
  const int32 Count = NumTrace();
  const int32 Room = std::min(std::max(2 * Count, 16), MaxTraceEvents);
  if (TraceEntries.data() == TraceOverflow.data()) {
    TraceOverflow.resize(static_cast<std::size_t>(Room));
  } else {
    TraceOverflow.assign(TraceEntries.begin(), TraceEntries.begin() + Count);
    TraceOverflow.resize(static_cast<std::size_t>(Room));
  }
  TraceEntries.Bind(TraceOverflow.data(), Room);
  TraceCursor = TraceEntries.data() + Count;
  UpdateTraceRoom();
}

// The next entry of the tick's trace (the caller has checked the trace is not full). The room
// keeps its size across ticks; only the entries below TraceCursor are this tick's.
__attribute__((always_inline)) inline UBtInstance::FTraceEntry& UBtInstance::AppendTrace() {
  if (__builtin_expect(TraceCursor == TraceEntries.end(), 0)) GrowTrace();
  return *TraceCursor++;
}

__attribute__((always_inline)) inline void UBtInstance::TraceCompact(int32 Occurrence, uint32 High, bool bReset) {
  static_assert(CompactActivationLimit + 2 * int64{MaxWorkLimit} < int64{1} << 31);
  const uint32 Activation = bReset ? 0u : static_cast<uint32>(NodeRecords[Occurrence].Activation);
  FTraceEntry& Entry = *TraceCursor++;
  Entry.Activation = Activation;
  Entry.High = High;
}

void UBtInstance::Trace(int32 Occurrence, EBtTraceKind Kind, EBtResult Result, EBtExitReason Reason,
                        std::string_view Detail) {
  if (NumTrace() >= MaxTraceEvents) {
    ++DroppedTraceEvents;
    return;
  }
  const bool bValid = Occurrence >= 0 && Occurrence < Num(NodeRecords);
  const int64 Activation = bValid ? NodeRecords[Occurrence].Activation : 0;
  FTraceEntry& Entry = AppendTrace();
  if (bValid && Detail.empty() && Occurrence < (1 << TraceKindShift) &&
      static_cast<uint64>(ActivationCounter - Activation) < MaxActivationLag) {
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
    Entry = {static_cast<uint32>(Num(TraceWide) - 1), TraceWideBit};
  }
  if (bDebugCapture) ObserveTraceEvent(ExpandTrace(Entry));
}

// The common trace of the tick: an occurrence of this instance, no detail.
__attribute__((always_inline)) inline void UBtInstance::TraceNode(int32 Occurrence, EBtTraceKind Kind, EBtResult Result, EBtExitReason Reason,
                                                                  bool bReset) {
  if (__builtin_expect(TraceCursor >= TraceFastEnd, 0)) {
    Trace(Occurrence, Kind, Result, Reason);
    return;
  }
  TraceCompact(Occurrence, PackTraceHigh(Occurrence, Kind, Result, Reason), bReset);
}

void UBtInstance::TraceGuardNamed(int32 Occurrence, EBtTraceKind Kind, EBtResult Result, int32 GuardIndex) {
  Trace(Occurrence, Kind, Result, EBtExitReason::Succeeded, DefinitionPtr->GuardObjects[GuardIndex]->GetClass()->GetName());
}

// Guard is the index among the occurrence's own guards (fewer than MaxCompactGuard: Initialize
// refuses definitions with more).
__attribute__((always_inline)) inline void UBtInstance::TraceGuard(int32 Occurrence, EBtTraceKind Kind, EBtResult Result,
                                                                   int32 Guard, bool bReset) {
  // The guard's class name is only spelt out when the trace is read.
  if (__builtin_expect(TraceCursor >= TraceFastEnd, 0)) {
    TraceGuardNamed(Occurrence, Kind, Result, Plains[Occurrence].FirstGuard + Guard);
    return;
  }
  TraceCompact(Occurrence, PackTraceHigh(Occurrence, Kind, Result, EBtExitReason::Succeeded) |
                               static_cast<uint32>(Guard + 1) << TraceGuardShift, bReset);
}

FBtTraceEvent UBtInstance::ExpandTrace(FTraceEntry Entry) const {
  FBtTraceEvent Event;
  Event.TickNumber = TickNumber;
  const uint32 High = Entry.High;
  const uint32 Low = Entry.Activation;
  if (High & TraceWideBit) {
    const FWideTraceEntry& Wide = TraceWide[static_cast<int32>(Low)];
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
  Event.GameTime = (High & TraceBeforeAdvance) ? GameTimeBeforeAdvance : GameTime;
  Event.Kind = static_cast<EBtTraceKind>((High >> TraceKindShift) & 31u);
  Event.Result = static_cast<EBtResult>((High >> TraceResultShift) & 3u);
  Event.Reason = static_cast<EBtExitReason>((High >> TraceReasonShift) & 7u);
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
  if (State == EBtInstanceState::Faulted) return;
  LastError = GetOccurrencePathRef(Occurrence) + ": " + FString(std::string(Message));
  State = EBtInstanceState::Faulted;
  PendingExitReason = EBtExitReason::Faulted;
  bStopPending = true;
  Trace(Occurrence, EBtTraceKind::Fault, EBtResult::Failure, EBtExitReason::Faulted, LastError);
}

void UBtInstance::FaultWorkBudget(int32 Occurrence) { Fault(Occurrence, "Traversal/check work budget exhausted."); }

// ---- Initialisation and lifecycle -------------------------------------------------------------

bool UBtInstance::Initialize(UBtDefinition* InDefinition, UBtContext* InContext) {
  if (!IsInGameThread() || bInitialized || bInitializing || bTicking) {
    LastError = "Reset the instance before initialization; reentrant initialization is not allowed.";
    return false;
  }
  // A compiled declaration has at most 64 guards; compact trace entries hold up to MaxCompactGuard
  // of them, so a guard's trace needs no check of its own.
  const auto GuardsFit = [](const UBtDefinition& D) {
    return std::all_of(D.Runtime.begin(), D.Runtime.end(),
                       [](const FBtOccurrenceRuntime& Plain) { return Plain.NumGuards <= MaxCompactGuard; });
  };
  if (!InDefinition || !IsValid(InDefinition) || !InDefinition->IsCompiled() || !GuardsFit(*InDefinition) || !InContext ||
      !IsValid(InContext)) {
    LastError = "Initialization requires a compiled definition and a valid context.";
    return false;
  }
  if (UBtInstance* Other = InContext->RuntimeOwner.Get(); Other && Other != this) {
    LastError = "Context already belongs to another instance; share definitions, not mutable context.";
    return false;
  }
  bInitializing = true;
  LastError.clear();
  Definition = InDefinition;
  DefinitionPtr = InDefinition;
  Plains = InDefinition->Runtime.data();
  ChildIndexData = InDefinition->ChildIndices.data();
  Context = InContext;
  ContextPtr = InContext;
  InContext->RuntimeOwner = this;
  InstanceId = FGuid::NewGuid();
  InitialSeed = RandomSeed != 0 ? static_cast<uint32>(RandomSeed)
                                : static_cast<uint32>(QDBehaviorTree::CityHash64OfGuid(InstanceId));
  RandomState = InitialSeed;
  OwnerRef = InContext->Owner.Get();
  bTrackOwner = InContext->Owner.Get() != nullptr;
  const int32 Count = InDefinition->GetOccurrenceCount();
  ClaimedResources.clear();
  bHasClaims = false;
  const int32 NumStates = InDefinition->NumControlStates;
  std::size_t ArenaBytes = 0;
  int32 NumObjects = 0;
  for (int32 Index = 0; Index < Count; ++Index) {
    if (InDefinition->Runtime[Index].Builtin != EBtBuiltinControl::None) continue;
    const UClass* NodeClass = InDefinition->Occurrences[Index].NodeClass.Get();
    ArenaBytes += QDBehaviorTree::NodeArenaFootprint(NodeClass ? static_cast<std::size_t>(NodeClass->GetPropertiesSize()) : 0);
    ++NumObjects;
  }
  // Records, control states, node slots and the trace's first room head the block the node
  // objects are placed in.
  static_assert(alignof(FBtNodeRecord) <= 16 && alignof(FBtControlState) <= 16 && alignof(FBtNodeSlot) <= 16 &&
                alignof(FTraceEntry) <= 8 && sizeof(FBtNodeRecord) == 16 && sizeof(FBtControlState) == 16 &&
                sizeof(FBtNodeSlot) == 16);
  const std::size_t RecordBytes = sizeof(FBtNodeRecord) * static_cast<std::size_t>(Count);
  const std::size_t StateBytes = sizeof(FBtControlState) * static_cast<std::size_t>(NumStates);
  const std::size_t SlotBytes = sizeof(FBtNodeSlot) * static_cast<std::size_t>(Count);
  // The trace room starts a cache line, so that a tick's entries fill as few lines as they can
  // (the head itself is only sure to be 16-byte aligned).
  constexpr std::size_t LineBytes = 64;
  const std::size_t HeadBytes =
      RecordBytes + StateBytes + SlotBytes + (LineBytes - 16) + sizeof(FTraceEntry) * InlineTraceEntries;
  FBtNodeArena* Arena = QDBehaviorTree::OpenNodeArena(ArenaBytes, std::max<std::size_t>(HeadBytes, 1));
  StateBlock = Arena;
  unsigned char* Head = static_cast<unsigned char*>(QDBehaviorTree::NodeArenaHead(Arena));
  FBtNodeRecord* Records = reinterpret_cast<FBtNodeRecord*>(Head);
  FBtControlState* States = reinterpret_cast<FBtControlState*>(Head + RecordBytes);
  FBtNodeSlot* Slots = reinterpret_cast<FBtNodeSlot*>(Head + RecordBytes + StateBytes);
  for (int32 Index = 0; Index < Count; ++Index) new (&Records[Index]) FBtNodeRecord();
  for (int32 Index = 0; Index < NumStates; ++Index) new (&States[Index]) FBtControlState();
  for (int32 Index = 0; Index < Count; ++Index) new (&Slots[Index]) FBtNodeSlot();
  NodeRecords.Bind(Records, Count);
  ControlStates.Bind(States, NumStates);
  NodeSlots.Bind(Slots, Count);
  {
    const uintptr_t First = reinterpret_cast<uintptr_t>(Records) & ~uintptr_t{63};
    const uintptr_t Lines = (reinterpret_cast<uintptr_t>(States + NumStates) - First + 63) / 64;
    StateLines = static_cast<uint16>(std::min<uintptr_t>(Lines, 0xFFFF));
  }
  const uintptr_t RoomAt = reinterpret_cast<uintptr_t>(Head + RecordBytes + StateBytes + SlotBytes);
  FTraceEntry* TraceRoom = reinterpret_cast<FTraceEntry*>((RoomAt + LineBytes - 1) & ~uintptr_t{LineBytes - 1});
  for (int32 Index = 0; Index < InlineTraceEntries; ++Index) new (&TraceRoom[Index]) FTraceEntry();
  TraceEntries.Bind(TraceRoom, InlineTraceEntries);
  UpdateTraceRoom();
  TraceOverflow.clear();
  TraceCursor = TraceEntries.data();
  NumTraceEntries = 0;
  for (int32 Index = 0; Index < Count; ++Index) {
    const FBtOccurrenceRuntime& Plain = InDefinition->Runtime[Index];
    if (Plain.Builtin == EBtBuiltinControl::Selector) ControlStates[Plain.StateSlot].Current = -1;
  }
  Nodes.reserve(static_cast<std::size_t>(NumObjects));
  for (int32 Index = 0; Index < Count; ++Index) {
    // A built-in control runs on the instance's own state; its node object is made on demand.
    if (InDefinition->Runtime[Index].Builtin != EBtBuiltinControl::None) continue;
    UBtRuntimeNode* Node = NewObject<UBtRuntimeNode>(this, InDefinition->Occurrences[Index].NodeClass.Get());
    NodeSlots[Index].Node = Node;
    if (!Node || !BindNode(Node, Index)) {
      QDBehaviorTree::CloseNodeArena(Arena);
      const FString Error = InDefinition->Occurrences[Index].Path + ": node rejected the context.";
      ReleaseAll();
      LastError = Error;
      bInitializing = false;
      return false;
    }
  }
  QDBehaviorTree::CloseNodeArena(Arena);
  bInitialized = true;
  State = EBtInstanceState::Stopped;
  bInitializing = false;
  return true;
}

std::size_t UBtInstance::GetPooledStateBytes() { return QDBehaviorTree::PooledArenaBytes(); }

UBtInstance::~UBtInstance() { QDBehaviorTree::ReleaseNodeArenaHead(StateBlock); }

void* UBtInstance::operator new(std::size_t Size) { return QDBehaviorTree::AllocatePooled(Size); }
void UBtInstance::operator delete(void* Pointer, std::size_t Size) { QDBehaviorTree::FreePooled(Pointer, Size); }

bool UBtInstance::BindNode(UBtRuntimeNode* Node, int32 Occurrence) {
  Node->Context = ContextPtr;
  Node->Instance = this;
  Node->BoundInstance = this;
  Node->OccurrenceId = Occurrence;
  Nodes.push_back(Node);
  return Node->Initialize(ContextPtr);
}

UBtRuntimeNode* UBtInstance::MakeBuiltinNode(int32 Occurrence) {
  if (!IsInGameThread() || !bInitialized || bInitializing) return nullptr;
  UBtRuntimeNode* Node = NewObject<UBtRuntimeNode>(this, DefinitionPtr->Occurrences[Occurrence].NodeClass.Get());
  if (!Node) return nullptr;
  NodeSlots[Occurrence].Node = Node;
  BindNode(Node, Occurrence);
  return Node;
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

bool UBtInstance::Start() {
  if (!IsInGameThread() || !bInitialized || bTicking || State != EBtInstanceState::Stopped) return false;
  if (!NodeRecords.empty()) ResetNode(0);
  for (int32 Global : DefinitionPtr->GlobalOccurrences) ResetNode(Global);
  Callbacks.clear();
  bHasCallbacks = false;
  EventsThisTick = 0;
  LastError.clear();
  State = EBtInstanceState::Running;
  RefreshSnapshot(0.0);
  return true;
}

void UBtInstance::Stop(EBtExitReason Reason) {
  if (!IsInGameThread() || !bInitialized) return;
  PendingExitReason = Reason;
  bStopPending = true;
  if (State != EBtInstanceState::Faulted) State = EBtInstanceState::Stopping;
  if (bTicking) return;
  bTicking = true;
  ApplyPendingStop();
  if (!AnyActiveRecord() && State != EBtInstanceState::Faulted) State = EBtInstanceState::Stopped;
  RefreshSnapshot(0.0);
  bTicking = false;
}

void UBtInstance::Reset() {
  if (!IsInGameThread() || bInitializing || bTicking || AnyActiveRecord()) {
    LastError = "Cannot reset during callbacks or while work is owned; stop and await cleanup first.";
    return;
  }
  ReleaseAll();
  LastError.clear();
}

void UBtInstance::ReleaseAll() {
  for (const FBtNodeSlot& Slot : NodeSlots) {
    UBtRuntimeNode* Node = Slot.Node;
    if (!Node) continue;
    Node->Context = nullptr;
    Node->Instance = nullptr;
    Node->BoundInstance = nullptr;
    Node->OccurrenceId = -1;
  }
  Nodes.clear();
  NodeSlots.clear();
  LastCalledNode = nullptr;
  ControlStates.clear();
  NodeRecords.clear();
  StateLines = 0;
  QDBehaviorTree::ReleaseNodeArenaHead(StateBlock);
  StateBlock = nullptr;
  ClaimedResources.clear();
  bHasClaims = false;
  Scope = FBtCallbackScope();
  Callbacks.clear();
  bHasCallbacks = false;
  EventBatch.clear();
  ResourceClaims.reset();
  TraceEntries.clear();
  UpdateTraceRoom();
  TraceOverflow.clear();
  TraceCursor = nullptr;
  NumTraceEntries = 0;
  TraceDetails.clear();
  NumTraceDetails = 0;
  TraceWide.clear();
  bHasTraceDetails = false;
  DebugNodes.clear();
  EventsThisTick = 0;
  Snapshot.reset();
  OwnerRef = nullptr;
  InstanceId = FGuid();
  DroppedValues = 0;
  State = EBtInstanceState::Uninitialized;
  bStopPending = false;
  bTrackOwner = false;
  bCancellationTimedOut = false;
  NumStopping = 0;
  GameTime = 0.0;
  if (ContextPtr && ContextPtr->RuntimeOwner.Get() == this) ContextPtr->RuntimeOwner = nullptr;
  Context = nullptr;
  ContextPtr = nullptr;
  Definition = nullptr;
  DefinitionPtr = nullptr;
  Plains = nullptr;
  ChildIndexData = nullptr;
  bInitialized = false;
}

bool UBtInstance::AnyActiveRecord() const {
  for (const FBtNodeRecord& Record : NodeRecords) {
    if (IsActive(Record.Phase)) return true;
  }
  return false;
}

bool UBtInstance::HasActiveWork() const { return AnyActiveRecord(); }

void UBtInstance::AbandonTimedOutWork() {
  if (!IsInGameThread() || bTicking || !bCancellationTimedOut) return;
  for (int32 Index = 0; Index < Num(NodeRecords); ++Index) {
    FBtNodeRecord& Record = NodeRecords[Index];
    if (!IsActive(Record.Phase)) continue;
    Record.Phase = EBtPhase::Complete;
    ReleaseResource(Index);
  }
  NumStopping = 0;
}

// ---- Tick -------------------------------------------------------------------------------------

// The room the last tick's trace took (a tick's trace mostly takes as much as the last one's),
// within the inline room.
__attribute__((always_inline)) inline void UBtInstance::PrefetchTraceRoom() const {
  const int32 Entries = std::min(NumTraceEntries, std::min(Num(TraceEntries), InlineTraceEntries));
  // The lines PrefetchRange would ask for (at most five), without its loop.
  static_assert(InlineTraceEntries * sizeof(FTraceEntry) + 63 <= MaxUnrolledLines * 64);
  const uintptr_t First = reinterpret_cast<uintptr_t>(TraceEntries.data()) & ~uintptr_t{63};
  const uintptr_t To = reinterpret_cast<uintptr_t>(TraceEntries.data() + Entries);
  PrefetchLines(reinterpret_cast<const char*>(First), static_cast<int32>((To - First + 63) >> 6));
}

void UBtInstance::PrefetchForTick(int32 Stage) {
  // Sizes as constants (a difference of field addresses is folded too late to drop the size tests
  // of PrefetchFixed). Both classes have a single, non-virtual base, which offsetof handles.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  constexpr std::size_t HotBytes = offsetof(UBtInstance, bTicking) + sizeof(bTicking) - offsetof(UBtInstance, MaxWorkPerTick);
  constexpr std::size_t ContextBytes = sizeof(UBtContext) + 64 - offsetof(UBtContext, DeltaTime);
#pragma GCC diagnostic pop
  if (Stage == 0) {
    // The fields a tick reads, up to HotEnd (the rest of the object stays cold).
    PrefetchFixed(&MaxWorkPerTick, HotBytes);
    return;
  }
  if (Stage >= 2) {
    // The slots asked for at stage 1 have arrived: the node objects they name.
    if (!LastCalledNode || !bPrefetched) return;
    int32 Count = 0;
    const int32* Likely = DefinitionPtr->LikelyCallsAfter(LastCalledOccurrence, Count);
    for (int32 I = 0; I < Count; ++I) {
      if (const UBtRuntimeNode* Node = NodeSlots[Likely[I]].Node) PrefetchFixed(Node, sizeof(UBtRuntimeNode));
    }
    return;
  }
  bPrefetched = true;
  // Records and control states; of the node slots only those of the nodes likely to be called.
  if (StateLines <= MaxUnrolledLines) {
    PrefetchLines(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(NodeRecords.data()) & ~uintptr_t{63}), StateLines);
  } else {
    PrefetchRange(NodeRecords.data(), ControlStates.end());
  }
  PrefetchTraceRoom();
  // From the delta time the tick writes to a line past the base context, where a game's own
  // context class keeps what guards read (its object header is not read).
  if (ContextPtr) {
    PrefetchFixed(&ContextPtr->DeltaTime, ContextBytes);
  }
  if (LastCalledNode) {
    PrefetchLine(&NodeSlots[LastCalledOccurrence]);
    PrefetchFixed(LastCalledNode, sizeof(UBtRuntimeNode));
    int32 Count = 0;
    const int32* Likely = DefinitionPtr->LikelyCallsAfter(LastCalledOccurrence, Count);
    for (int32 I = 0; I < Count; ++I) PrefetchLine(&NodeSlots[Likely[I]]);
  }
}

// Guard classes that keep the base continue check pass without a call: each costs its unit and
// its trace, nothing else. Any other guard list takes the general check.
__attribute__((always_inline)) inline bool UBtInstance::ContinueGuardsPass(int32 Occurrence, const FBtOccurrenceRuntime& Plain) {
  const int32 Count = Plain.NumGuards;
  if (Count == 0) return true;
  const uint8* Base = DefinitionPtr->GuardBaseEvents.data() + Plain.FirstGuard;
  for (int32 G = 0; G < Count; ++G) {
    if (!(Base[G] & BtBase_CanContinue)) return CheckGuardList<false>(Occurrence);
  }
  for (int32 G = 0; G < Count; ++G) {
    if (!SpendWork(Occurrence)) return false;
    TraceGuard(Occurrence, EBtTraceKind::GuardContinue, EBtResult::Success, G);
  }
  return true;
}

// Down the running branch without recursion while a control has one Running child (a built-in
// Sequence or Selector); only a control that may run several children recurses, once per child.
// Inline where the tick starts it at the root.
__attribute__((always_inline)) inline void UBtInstance::ContinueFrom(int32 Occurrence, FRunningPath& Path) {
  const FBtNodeRecord* Records = NodeRecords.data();  // the records never move while an instance runs
  while (true) {
    if (!SpendWork(Occurrence)) return;
    const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
    bool bContinue = true;
    if (Plain.BaseEvents & BtBase_CanContinue) {
      ++SerialCounter;  // the scope the call would have opened
    } else {
      FScopeGuard Guard(*this, Occurrence, EBtTraceKind::CanContinue, false);
      bContinue = NodeSlots[Occurrence].Node->CanContinue();
    }
    TraceNode(Occurrence, EBtTraceKind::CanContinue, bContinue ? EBtResult::Success : EBtResult::Failure);
    if (!bContinue || !ContinueGuardsPass(Occurrence, Plain)) {
      RequestCancel(Occurrence, EBtExitReason::ContinuationFailed);
      return;
    }
    if (Plain.bControl) Path.Note(Occurrence, Plain);
    if (Plain.NumChildren == 0) return;
    // Only a Running child has anything to check (nothing below a record that is not Running runs).
    const int32 Sole = SoleRunningChild(Plain);
    if (Sole == ScanChildren) {
      const int32* Children = ChildrenOf(Plain);
      for (int32 C = 0; C < Plain.NumChildren; ++C) {
        if (Records[Children[C]].Phase == EBtPhase::Running) CheckContinue(Children[C], Path);
      }
      return;
    }
    if (Sole < 0) return;
    Occurrence = Sole;
  }
}

void UBtInstance::CheckContinue(int32 Occurrence, FRunningPath& Path) { ContinueFrom(Occurrence, Path); }

// The status walk over the controls the continue walk has just passed, when no record changed
// since (none was cancelled or delivered to, no stop applied): each is Running, unchecked this
// tick and keeps the base status, which completes nothing. Once the budget is spent the rest
// would do nothing.
__attribute__((always_inline)) inline void UBtInstance::ReplayControlStatus(const FRunningPath& Path) {
  FBtNodeRecord* Records = NodeRecords.data();
  for (int32 Index = 0; Index < Path.Num; ++Index) {
    const int32 Occurrence = Path.Controls[Index];
    if (!SpendWork(Occurrence)) return;
    Records[Occurrence].LastStatusTick = TickStamp();
    ++SerialCounter;  // the scope the call would have opened
    TraceNode(Occurrence, EBtTraceKind::ControlStatus, EBtResult::Running);
  }
}

EBtResult UBtInstance::Tick(double DeltaTime) {
  if (!IsInGameThread() || !bInitialized || bTicking || State == EBtInstanceState::Stopped) return EBtResult::Failure;
  bTicking = true;
  // Ask for the state block (records, control states and node slots, one after the other) and
  // the trace buffer at once: the traversal below would otherwise wait on them miss after miss.
  if (!bPrefetched) {
    PrefetchRange(NodeRecords.data(), NodeSlots.end());
    PrefetchTraceRoom();
  }
  bPrefetched = false;
  const bool bTimed = bDebugCapture;
  const FClock::time_point TickStart = bTimed ? FClock::now() : FClock::time_point();
  if (bDebugCapture) {
    BuildDebugNodes();
    for (FBtDebugNode& Node : DebugNodes) Node.WorkMilliseconds = 0.0;
  }
  TraceCursor = TraceEntries.data();
  if (bHasTraceDetails) {
    // A few strings stay for the next details to write over; a tick that wrote many leaves no more.
    NumTraceDetails = 0;
    if (Num(TraceDetails) > KeptTraceDetails) TraceDetails.resize(KeptTraceDetails);
    TraceWide.clear();
    bHasTraceDetails = false;
  }
  bAdvanced = false;
  TraceFastEnd = TraceCursor;  // until the tick has added its time
  ++TickNumber;
  if (++CurrentTickMark == FBtNodeRecord::TickMarkCycle) {
    CurrentTickMark = 0;
    // A new cycle of tick marks: marks of the last cycle must not match this one's ticks.
    for (FBtNodeRecord& Record : NodeRecords) {
      Record.LastStatusTick = Record.LastEvaluatedTick = Record.LastProbeTick = FBtNodeRecord::NoTickMark;
    }
  }
  DroppedTraceEvents = 0;
  WorkBudget = std::clamp(MaxWorkPerTick, 1, MaxWorkLimit);
  // GameTime is finite, so a NaN or infinite DeltaTime shows in the sum.
  if (!(DeltaTime >= 0.0) || !std::isfinite(GameTime + DeltaTime)) {
    Fault(0, "Tick requires finite, nonnegative elapsed game time.");
    DeltaTime = 0.0;
  }
  // Most ticks pass the elapsed time of the last one: its line is then left clean.
  if (ContextPtr && std::bit_cast<uint64>(ContextPtr->DeltaTime) != std::bit_cast<uint64>(DeltaTime)) {
    ContextPtr->DeltaTime = DeltaTime;
  }
  GameTimeBeforeAdvance = GameTime;
  GameTime += DeltaTime;
  bAdvanced = true;
  UpdateTraceRoom();
  // The callbacks queued before this tick are delivered below; those queued during it wait for
  // the next one.
  const bool bDeliver = bHasCallbacks;
  if (bDeliver) {
    std::swap(EventBatch, Callbacks);
    bHasCallbacks = false;
  }
  EventsThisTick = 0;
  constexpr int32 Root = 0;  // a compiled definition has at least its root
  FBtNodeRecord& RootRecord = NodeRecords[Root];
  if (State == EBtInstanceState::Running && RootRecord.Phase == EBtPhase::Complete) ResetNode(Root);
  if (bTrackOwner && !IsOwnerValid()) Stop(EBtExitReason::OwnerInvalidated);
  ApplyPendingStop();
  FRunningPath Path;
  if (State == EBtInstanceState::Running) {
    for (int32 Global : DefinitionPtr->GlobalOccurrences) {
      if (NodeRecords[Global].Phase == EBtPhase::Running) CheckContinue(Global, Path);
    }
    if (RootRecord.Phase == EBtPhase::Running) ContinueFrom(Root, Path);
  }
  // The status walk below follows the same path unless a record changes on the way there.
  const bool bReplayStatus = Path.bReplayable && NumStopping == 0 && !bDeliver;
  ApplyPendingStop();
  if (bDeliver) {
    for (const FBtQueuedCallback& Entry : EventBatch) {
      if (Entry.bIsEvent) {
        if (State != EBtInstanceState::Running) continue;
        const FString TagText = Entry.Event.Tag.ToString();
        for (int32 Index = 0; Index < Num(NodeRecords) && State == EBtInstanceState::Running; ++Index) {
          if (NodeRecords[Index].Phase != EBtPhase::Running) continue;
          if (!SpendWork(Index)) break;
          Trace(Index, EBtTraceKind::EventDelivered, EBtResult::Success, EBtExitReason::Succeeded, TagText);
          if (SkipsBaseEvent(Index, BtBase_OnEvent)) continue;
          FScopeGuard Guard(*this, Index, EBtTraceKind::EventDelivered, true);
          NodeSlots[Index].Node->OnEvent(Entry.Event);
        }
        ApplyPendingStop();
        continue;
      }
      const int32 Occurrence = Entry.Token.Occurrence;
      if (!IsTokenCurrent(Entry.Token)) {
        Trace(Occurrence, EBtTraceKind::RejectedCallback, Entry.Result);
        continue;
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
      } else if (Record.Phase == EBtPhase::Running) {
        Record.bCallbackQueued = false;
        Trace(Occurrence, EBtTraceKind::Completion, Entry.Result);
        CompleteNode(Occurrence, Entry.Result);
      } else {
        Trace(Occurrence, EBtTraceKind::RejectedCallback, Entry.Result);
      }
    }
    EventBatch.clear();
  }
  SettleAll();
  ApplyPendingStop();
  if (State == EBtInstanceState::Running) {
    if (bReplayStatus) {
      ReplayControlStatus(Path);
    } else {
      for (int32 Global : DefinitionPtr->GlobalOccurrences) CheckControlStatusTree(Global);
      CheckControlStatusTree(Root);
    }
  }
  SettleAll();
  ApplyPendingStop();
  for (int32 Global : DefinitionPtr->GlobalOccurrences) {
    if (State != EBtInstanceState::Running) break;
    const EBtResult R = EvaluateNode(Global, true);
    const FBtNodeRecord& Record = NodeRecords[Global];
    if (R == EBtResult::Failure || (Record.Phase == EBtPhase::Stopping && Record.Result == EBtResult::Failure)) {
      Fault(Global, "Global task failed.");
    }
  }
  ApplyPendingStop();
  EBtResult Result = EBtResult::Running;
  if (State == EBtInstanceState::Running) Result = EvaluateNode(Root, true);
  ApplyPendingStop();
  SettleAll();
  if (State == EBtInstanceState::Stopping && !AnyActiveRecord()) State = EBtInstanceState::Stopped;
  if (State == EBtInstanceState::Running) {
    if (RootRecord.Phase == EBtPhase::Complete) Result = RootRecord.Result;
  } else {
    Result = EBtResult::Failure;
  }
  if (bTimed) RefreshSnapshot(MillisecondsSince(TickStart));
  NumTraceEntries = NumTrace();
  bTicking = false;
  return Result;
}

// CompleteNode on a Running occurrence that returned Success or Failure, which its caller then
// settles. One with no active child (a leaf, or a control whose children have all completed or
// never entered) is settled here at once: nothing below it needs stopping and no cancellation
// was requested of a Running record, so settling would exit it straight away.
__attribute__((always_inline)) inline void UBtInstance::CompleteOrExit(int32 Occurrence, EBtResult Result) {
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  if (Plain.NumChildren != 0) {
    const int32* Children = ChildrenOf(Plain);
    for (int32 C = 0; C < Plain.NumChildren; ++C) {
      if (IsActive(NodeRecords[Children[C]].Phase)) {
        CompleteNode(Occurrence, Result);
        return;
      }
    }
  }
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  const EBtExitReason Reason = Result == EBtResult::Success ? EBtExitReason::Succeeded : EBtExitReason::Failed;
  Record.ExitReason = Reason;
  Record.Result = Result;
  Record.Phase = EBtPhase::Complete;
  Record.bCallbackQueued = false;
  FBtNodeSlot& Slot = NodeSlots[Occurrence];
  Slot.Time = GameTime;
  TraceNode(Occurrence, EBtTraceKind::Exit, Result, Reason);
  if (!SkipsBaseEvent(Occurrence, BtBase_Exit)) {
    FScopeGuard Guard(*this, Occurrence, EBtTraceKind::Exit, true);
    Slot.Node->Exit(Reason);
  }
  if (bHasClaims) ReleaseResource(Occurrence);
}

// The Tick event of a Running occurrence whose evaluation has begun, with its trace.
__attribute__((always_inline)) inline EBtResult UBtInstance::TickEntered(int32 Occurrence) {
  EBtResult Returned = EBtResult::Running;
  if (!SkipsBaseEvent(Occurrence, BtBase_Tick)) {
    FBtNodeSlot& Slot = NodeSlots[Occurrence];
    const double Pending = GameTime - Slot.Time;
    {
      FScopeGuard Guard(*this, Occurrence, EBtTraceKind::Tick, true);
      UBtRuntimeNode* Node = Slot.Node;
      LastCalledNode = Node;
      LastCalledOccurrence = Occurrence;
      Returned = Node->Tick(Pending);
    }
    Slot.Time = GameTime;
  }
  TraceNode(Occurrence, EBtTraceKind::Tick, Returned);
  return Returned;
}

// EvaluateNode of a Running leaf with work allowed, as a built-in control steps to it on most
// ticks: the same events in the same order, without the entry and control branches.
__attribute__((always_inline)) inline EBtResult UBtInstance::EvaluateRunningLeaf(int32 Occurrence) {
  if (!SpendWork(Occurrence)) return EBtResult::Running;
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  if (Record.bEvaluating) {
    Fault(Occurrence, "Reentrant child evaluation is forbidden.");
    return EBtResult::Running;
  }
  if (Record.LastEvaluatedTick == TickStamp()) return EBtResult::Running;
  if (__builtin_expect(bDebugCapture, 0)) return EvaluateTimed(Occurrence, true);
  Record.bEvaluating = true;
  Record.LastEvaluatedTick = TickStamp();
  const EBtResult Returned = TickEntered(Occurrence);
  EBtResult Answer = EBtResult::Running;
  if (State == EBtInstanceState::Running && !bStopPending) {
    if (Returned != EBtResult::Running && Record.Phase == EBtPhase::Running) CompleteOrExit(Occurrence, Returned);
    if (Record.Phase == EBtPhase::Stopping) SettleStopping(Occurrence);
    Answer = Record.Phase == EBtPhase::Complete ? Record.Result : EBtResult::Running;
  }
  Record.bEvaluating = false;
  return Answer;
}

EBtResult UBtInstance::EvaluateNode(int32 Occurrence, bool bWorkAllowed) {
  if (!SpendWork(Occurrence)) return EBtResult::Running;
  const FBtNodeRecord& Record = NodeRecords[Occurrence];
  if (Record.Phase == EBtPhase::Complete) return Record.Result;
  if (Record.Phase == EBtPhase::Stopping) return EBtResult::Running;
  if (Record.bEvaluating) {
    Fault(Occurrence, "Reentrant child evaluation is forbidden.");
    return EBtResult::Running;
  }
  if (Record.LastEvaluatedTick == TickStamp()) return EBtResult::Running;
  // Timing is only taken while debug capture is on: the clock and its start stay off the path
  // of every other evaluation.
  if (__builtin_expect(bDebugCapture, 0)) return EvaluateTimed(Occurrence, bWorkAllowed);
  // Mostly the root selector while a branch runs.
  if (bWorkAllowed && Record.Phase == EBtPhase::Running) {
    const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
    if (Plain.Builtin == EBtBuiltinControl::Selector && (Plain.BaseEvents & BtBase_Tick)) {
      return EvaluateRunningBuiltin<EBtBuiltinControl::Selector>(Occurrence);
    }
  }
  return EvaluateUnmarked(Occurrence, bWorkAllowed);
}

EBtResult UBtInstance::EvaluateTimed(int32 Occurrence, bool bWorkAllowed) {
  const FClock::time_point Start = FClock::now();
  bool bFinished = false;
  const EBtResult Answer = EvaluateUnmarked(Occurrence, bWorkAllowed, &bFinished);
  if (bFinished && Occurrence < Num(DebugNodes)) DebugNodes[Occurrence].WorkMilliseconds += MillisecondsSince(Start);
  return Answer;
}

// The evaluation of an occurrence that is Inactive or Running, not being evaluated and not yet
// evaluated this tick (the caller has checked and spent its unit). bFinished, when asked for,
// tells whether it went past its entry checks (what debug capture times).
__attribute__((always_inline)) inline EBtResult UBtInstance::EvaluateUnmarked(int32 Occurrence, bool bWorkAllowed,
                                                                               bool* bFinished) {
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  // A node slot is read only where a node object is called: a built-in control has none, and
  // a line of slots the tick does not otherwise need would be one more wait on memory.
  EBtResult Returned = EBtResult::Running;
  if (Record.Phase == EBtPhase::Inactive) {
    if (!bWorkAllowed) return EBtResult::Running;
    if (!ProbeNodeInline(Occurrence)) {
      FBtNodeRecord& R = NodeRecords[Occurrence];
      R.Phase = EBtPhase::Complete;
      R.Result = EBtResult::Failure;
      return EBtResult::Failure;
    }
    if (State != EBtInstanceState::Running) return EBtResult::Running;
    Record.Phase = EBtPhase::Running;
    Record.Activation = ++ActivationCounter;
    Record.bEvaluating = true;
    Record.LastEvaluatedTick = TickStamp();
    const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
    if (Plain.Builtin == EBtBuiltinControl::Sequence || Plain.Builtin == EBtBuiltinControl::Selector) {
      // The controls entered on most ticks, without the call.
      ControlStates[Plain.StateSlot].Current = Plain.Builtin == EBtBuiltinControl::Sequence ? 0 : -1;
      ++SerialCounter;  // the scope the call would have opened
    } else if (Plain.Builtin != EBtBuiltinControl::None) {
      Returned = BuiltinEnter(Occurrence);
    } else {
      FScopeGuard Guard(*this, Occurrence, EBtTraceKind::Enter, true);
      UBtRuntimeNode* Node = NodeSlots[Occurrence].Node;
      LastCalledNode = Node;
      LastCalledOccurrence = Occurrence;
      Returned = Node->Enter();
    }
    // The time is only read by the node's Tick (built-in controls and nodes without a Tick of
    // their own are never called for it): their slot is not touched.
    if (!(Plains[Occurrence].BaseEvents & BtBase_Tick)) NodeSlots[Occurrence].Time = GameTime;
    TraceNode(Occurrence, EBtTraceKind::Enter, Returned);
  } else {
    Record.bEvaluating = true;
    Record.LastEvaluatedTick = TickStamp();
    if (bWorkAllowed) Returned = TickEntered(Occurrence);
  }
  if (bFinished) *bFinished = true;
  FBtNodeRecord& After = NodeRecords[Occurrence];
  EBtResult Answer = EBtResult::Running;
  if (State == EBtInstanceState::Running && !bStopPending) {
    if (Returned != EBtResult::Running) {
      if (After.Phase == EBtPhase::Running) CompleteOrExit(Occurrence, Returned);
    } else if (Plains[Occurrence].bControl) {
      CheckControlStatus(Occurrence);
      if (After.Phase == EBtPhase::Running) {
        const bool bPreviousChildWork = bChildWork;
        bChildWork = bWorkAllowed;
        EBtResult Evaluated;
        if (Plains[Occurrence].Builtin != EBtBuiltinControl::None) {
          ++SerialCounter;  // the scope the call would have opened
          Evaluated = BuiltinEvaluate(Occurrence, bWorkAllowed);
        } else {
          FScopeGuard Guard(*this, Occurrence, EBtTraceKind::ControlEvaluate, bWorkAllowed);
          Evaluated = static_cast<UBtControl*>(NodeSlots[Occurrence].Node)->EvaluateChildren(bWorkAllowed);
        }
        TraceNode(Occurrence, EBtTraceKind::ControlEvaluate, Evaluated);
        bChildWork = bPreviousChildWork;
        if (After.Phase == EBtPhase::Running && Evaluated != EBtResult::Running) CompleteOrExit(Occurrence, Evaluated);
      }
    }
    if (After.Phase == EBtPhase::Stopping) SettleStopping(Occurrence);
    Answer = After.Phase == EBtPhase::Complete ? After.Result : EBtResult::Running;
  }
  // It was not being evaluated when this evaluation began (checked above).
  After.bEvaluating = false;
  return Answer;
}

bool UBtInstance::ProbeNode(int32 Occurrence) { return ProbeNodeInline(Occurrence); }

// Inline where a built-in control probes its children: a selector probes every higher-priority
// branch on every tick.
__attribute__((always_inline)) inline bool UBtInstance::ProbeNodeInline(int32 Occurrence) {
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  if (Record.LastProbeTick == TickStamp()) return Record.bProbeResult;
  Record.LastProbeTick = TickStamp();
  if (!SpendWork(Occurrence)) return false;
  bool bCanEnter = true;
  if (!SkipsBaseEvent(Occurrence, BtBase_CanEnter)) {
    FScopeGuard Guard(*this, Occurrence, EBtTraceKind::CanEnter, false);
    bCanEnter = NodeSlots[Occurrence].Node->CanEnter();
  }
  TraceNode(Occurrence, EBtTraceKind::CanEnter, bCanEnter ? EBtResult::Success : EBtResult::Failure);
  const bool bPass = bCanEnter && CheckGuards(Occurrence, true);
  NodeRecords[Occurrence].bProbeResult = bPass;
  return bPass;
}

// Reset and probe of a pristine branch whose class keeps the base CanEnter, by a built-in
// control whose budget holds the reset's and probe's units, the branch's probe unit and one unit
// per guard (checked by the caller): as ResetChildInline then ProbeChildInline, which would find
// nothing to reset, pass CanEnter without a call and spend every unit without running out. A
// guard may still stop the instance, which the next guard's check sees.
__attribute__((always_inline)) inline QDBehaviorTree::EBtProbeStep UBtInstance::ProbeGuardsOnly(
    int32 Child, const FBtOccurrenceRuntime& Plain, FBtNodeRecord& Record) {
  using QDBehaviorTree::EBtProbeStep;
  WorkBudget -= 3;
  Record.LastProbeTick = TickStamp();
  ++SerialCounter;  // the scope CanEnter would have opened
  // The record is reset (activation 0) and no guard enters it.
  TraceNode(Child, EBtTraceKind::CanEnter, EBtResult::Success, EBtExitReason::Succeeded, true);
  bool bPass = true;
  const int32 NumGuards = Plain.NumGuards;
  if (NumGuards != 0) {
    UBtGuard* const* Guards = DefinitionPtr->GuardObjects.data() + Plain.FirstGuard;
    const uint8* BaseEvents = DefinitionPtr->GuardBaseEvents.data() + Plain.FirstGuard;
    auto Check = [&](int32 G) __attribute__((always_inline)) {
      --WorkBudget;
      const bool bOpen = (BaseEvents[G] & BtBase_CanEnter) || Guards[G]->CanEnter(ContextPtr);
      TraceGuard(Child, EBtTraceKind::GuardEnter, bOpen ? EBtResult::Success : EBtResult::Failure, G, true);
      return bOpen;
    };
    // Most branches have one guard: nothing of the loop needs to outlive its call.
    if (NumGuards == 1) {
      bPass = Check(0);
    } else {
      for (int32 G = 0; G < NumGuards && bPass; ++G) {
        bPass = State == EBtInstanceState::Running && Check(G);
      }
    }
  }
  Record.bProbeResult = bPass;
  if (!bPass || State != EBtInstanceState::Running) return EBtProbeStep::ProbeFailed;
  return !Plain.bControl || CallProbeChildren(Child) ? EBtProbeStep::ProbePassed : EBtProbeStep::ProbeFailed;
}


void UBtInstance::RunControlStatus(int32 Occurrence) {
  if (!SpendWork(Occurrence)) return;
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  Record.LastStatusTick = TickStamp();
  EBtResult Status = EBtResult::Running;
  if (!SkipsBaseEvent(Occurrence, BtBase_CheckStatus)) {
    FScopeGuard Guard(*this, Occurrence, EBtTraceKind::ControlStatus, false);
    Status = static_cast<UBtControl*>(NodeSlots[Occurrence].Node)->CheckStatus();
  }
  TraceNode(Occurrence, EBtTraceKind::ControlStatus, Status);
  if (Status != EBtResult::Running && State == EBtInstanceState::Running && !bStopPending) CompleteNode(Occurrence, Status);
}

void UBtInstance::CheckControlStatusTree(int32 Occurrence) {
  const FBtNodeRecord* Records = NodeRecords.data();
  while (true) {
    CheckControlStatus(Occurrence);
    if (Records[Occurrence].Phase != EBtPhase::Running) return;
    const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
    const int32 Sole = SoleRunningChild(Plain);
    if (Sole == ScanChildren) {
      const int32* Children = ChildrenOf(Plain);
      for (int32 C = 0; C < Plain.NumChildren && Records[Occurrence].Phase == EBtPhase::Running; ++C) {
        const int32 Child = Children[C];
        // A child that is not Running, or a Running leaf, has no status to check.
        const FBtOccurrenceRuntime& ChildPlain = Plains[Child];
        if (Records[Child].Phase != EBtPhase::Running || (!ChildPlain.bControl && ChildPlain.NumChildren == 0)) continue;
        CheckControlStatusTree(Child);
      }
      return;
    }
    if (Sole < 0 || (!Plains[Sole].bControl && Plains[Sole].NumChildren == 0)) return;
    Occurrence = Sole;
  }
}

void UBtInstance::CompleteNode(int32 Occurrence, EBtResult Result) {
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  Record.ExitReason = Result == EBtResult::Success ? EBtExitReason::Succeeded : EBtExitReason::Failed;
  BeginStopping(Record);
  Record.Result = Result;
  NodeSlots[Occurrence].Time = GameTime;
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  const int32* Children = ChildrenOf(Plain);
  for (int32 C = 0; C < Plain.NumChildren; ++C) {
    const int32 Child = Children[C];
    FBtNodeRecord& ChildRecord = NodeRecords[Child];
    if (ChildRecord.Phase == EBtPhase::Running) {
      BeginStopping(ChildRecord);
      NodeSlots[Child].Time = GameTime;
      ChildRecord.bCallbackQueued = false;
    }
    if (ChildRecord.Phase == EBtPhase::Stopping) {
      ChildRecord.bCancelRequested = true;
      ChildRecord.Result = EBtResult::Failure;
      ChildRecord.ExitReason = EBtExitReason::Cancelled;
      const FBtOccurrenceRuntime& ChildPlain = Plains[Child];
      const int32* Grandchildren = ChildrenOf(ChildPlain);
      for (int32 G = 0; G < ChildPlain.NumChildren; ++G) {
        RequestCancel(Grandchildren[G], EBtExitReason::Cancelled);
      }
    }
  }
}

void UBtInstance::RequestCancel(int32 Occurrence, EBtExitReason Reason) {
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  if (Record.Phase == EBtPhase::Running) {
    BeginStopping(Record);
    NodeSlots[Occurrence].Time = GameTime;
    Record.bCallbackQueued = false;
  } else if (Record.Phase != EBtPhase::Stopping) {
    return;
  }
  Record.bCancelRequested = true;
  Record.Result = EBtResult::Failure;
  Record.ExitReason = Reason;
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  const int32* Children = ChildrenOf(Plain);
  for (int32 C = 0; C < Plain.NumChildren; ++C) RequestCancel(Children[C], Reason);
}

void UBtInstance::ApplyPendingStopNow() {
  bStopPending = false;
  if (!NodeRecords.empty()) RequestCancel(0, PendingExitReason);
  for (int32 Global : DefinitionPtr->GlobalOccurrences) RequestCancel(Global, PendingExitReason);
  SettleAll();
}

void UBtInstance::SettleAllNow() {
  for (int32 Global : DefinitionPtr->GlobalOccurrences) SettleStopping(Global);
  SettleStopping(0);
}

void UBtInstance::SettleStopping(int32 Occurrence) {
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  const int32* Children = ChildrenOf(Plain);
  bool bChildActive = false;
  const FBtNodeRecord* Records = NodeRecords.data();
  for (int32 C = 0; C < Plain.NumChildren; ++C) {
    const int32 Child = Children[C];
    const EBtPhase ChildPhase = Records[Child].Phase;
    // A settled or never-entered child has nothing active below it.
    if (ChildPhase == EBtPhase::Inactive || ChildPhase == EBtPhase::Complete) continue;
    SettleStopping(Child);
    bChildActive |= IsActive(Records[Child].Phase);
  }
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  if (Record.Phase != EBtPhase::Stopping) return;
  if (!bChildActive) {
    if (Record.bCancelRequested && !Record.bCancelDelivered) {
      Record.bCancelDelivered = true;
      TraceNode(Occurrence, EBtTraceKind::Cancel, EBtResult::Running, Record.ExitReason);
      bool bAccepted = true;
      if (!SkipsBaseEvent(Occurrence, BtBase_Cancel)) {
        FScopeGuard Guard(*this, Occurrence, EBtTraceKind::Cancel, true);
        bAccepted = NodeSlots[Occurrence].Node->Cancel(NodeRecords[Occurrence].ExitReason);
      }
      NodeRecords[Occurrence].bCancelAccepted |= bAccepted;
    }
    FBtNodeRecord& R = NodeRecords[Occurrence];
    if (!(R.bCancelRequested && !R.bCancelAccepted)) {
      R.Phase = EBtPhase::Complete;
      --NumStopping;
      R.bCallbackQueued = false;
      TraceNode(Occurrence, EBtTraceKind::Exit, R.Result, R.ExitReason);
      if (!SkipsBaseEvent(Occurrence, BtBase_Exit)) {
        FScopeGuard Guard(*this, Occurrence, EBtTraceKind::Exit, true);
        NodeSlots[Occurrence].Node->Exit(NodeRecords[Occurrence].ExitReason);
      }
      if (bHasClaims) ReleaseResource(Occurrence);
      return;
    }
  }
  if (std::isfinite(CancellationTimeout) && CancellationTimeout > 0.0 &&
      GameTime - NodeSlots[Occurrence].Time < CancellationTimeout) {
    return;
  }
  bCancellationTimedOut = true;
  Fault(Occurrence, TimeoutMessage);
}

void UBtInstance::ReleaseResource(int32 Occurrence) {
  const FName Resource = GetClaimedResource(Occurrence);
  if (Resource.IsNone()) return;
  const FBtNodeRecord& Record = NodeRecords[Occurrence];
  TMap<FName, FBtActivationToken>& Claims = GetResourceClaims();
  auto It = Claims.find(Resource);
  if (It != Claims.end() && It->second.Occurrence == Occurrence && It->second.Activation == Record.Activation) {
    Claims.erase(It);
    Trace(Occurrence, EBtTraceKind::ResourceRelease, EBtResult::Success, Record.ExitReason, Resource.ToString());
  }
  ClaimedResources[Occurrence] = NAME_None;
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

namespace {
// The word of a record after its activation: tick marks, phase, result, reason and flags.
uint64 RecordTailWord(const FBtNodeRecord& R) {
  static_assert(offsetof(FBtNodeRecord, Activation) == 0 && offsetof(FBtNodeRecord, LastStatusTick) == 8 &&
                offsetof(FBtNodeRecord, LastEvaluatedTick) == 9 && offsetof(FBtNodeRecord, LastProbeTick) == 10 &&
                offsetof(FBtNodeRecord, Phase) == 11 && std::endian::native == std::endian::little);
  uint64 Word;
  std::memcpy(&Word, reinterpret_cast<const unsigned char*>(&R) + 8, sizeof(Word));
  return Word;
}

// The bits of that word a reset record has clear: phase, result, reason (all 0 when reset) and
// every flag but the probe result (which only counts with a probe mark of this tick).
const uint64 PristineZeroBits = [] {
  FBtNodeRecord Set;
  std::memset(static_cast<void*>(&Set), 0, sizeof(Set));
  Set.Phase = static_cast<EBtPhase>(0xFF);
  Set.Result = static_cast<EBtResult>(0xFF);
  Set.ExitReason = static_cast<EBtExitReason>(0xFF);
  Set.bEvaluating = Set.bCancelRequested = Set.bCancelDelivered = Set.bCancelAccepted = Set.bCallbackQueued = true;
  return RecordTailWord(Set);
}();

// A record that behaves as a reset one: its subtree was reset with it and has not been entered
// since (children are only probed or entered through their parent). Tick marks of earlier ticks
// count as reset: they are only ever compared with the current tick, and a probe of this tick
// is re-run after a reset. So a branch that was only probed is not rewritten on every tick. A
// record never entered since its reset holds no resource claim, and its time is not read
// before it is entered (or stops) again.
inline bool IsPristine(const FBtNodeRecord& R, uint8 Stamp) {
  const uint64 Word = RecordTailWord(R);
  // None of the three tick marks (bytes 0 to 2) equals Stamp: no byte of Marks is zero.
  const uint64 Marks = (Word ^ (uint64{Stamp} * 0x010101u)) & 0xFFFFFFu;
  const bool bMarked = ((Marks - 0x010101u) & ~Marks & 0x808080u) != 0;
  return R.Activation == 0 && (Word & PristineZeroBits) == 0 && !bMarked;
}
}  // namespace

// Writing a reset record over the whole run costs less than walking the subtree to find the
// records that are not reset yet, and leaves every record below the occurrence reset.
void UBtInstance::ResetNode(int32 Occurrence) {
  if (IsPristine(NodeRecords[Occurrence], TickStamp())) return;
  const int32 End = Occurrence + Plains[Occurrence].SubtreeSize;
  FBtNodeRecord* const First = NodeRecords.data() + Occurrence;
  FBtNodeRecord* const Last = NodeRecords.data() + End;
  if (NumStopping != 0) {
    for (const FBtNodeRecord* R = First; R != Last; ++R) NumStopping -= R->Phase == EBtPhase::Stopping;
  }
  // One 16-byte store a record, four a step: the bit fields keep a field-wise assignment, and a
  // byte pattern the compiler knows, from being stored whole. Records need not be 16-byte aligned.
  using FRecordBytes = long long __attribute__((vector_size(16), aligned(1), may_alias));
  static_assert(sizeof(FRecordBytes) == sizeof(FBtNodeRecord));
  // Built over zeroed bytes, so that its padding is known too and the pattern is a constant.
  alignas(FBtNodeRecord) unsigned char ResetBytes[sizeof(FBtNodeRecord)] = {};
  new (ResetBytes) FBtNodeRecord();
  FRecordBytes Pattern;
  std::memcpy(&Pattern, ResetBytes, sizeof(Pattern));
  FRecordBytes* R = reinterpret_cast<FRecordBytes*>(First);
  FRecordBytes* const End4 = R + ((Last - First) & ~std::ptrdiff_t{3});
  for (; R != End4; R += 4) {
    R[0] = Pattern;
    R[1] = Pattern;
    R[2] = Pattern;
    R[3] = Pattern;
  }
  for (FRecordBytes* const EndAll = reinterpret_cast<FRecordBytes*>(Last); R != EndAll; ++R) *R = Pattern;
  if (bHasClaims) std::fill(ClaimedResources.begin() + Occurrence, ClaimedResources.begin() + End, NAME_None);
}

bool UBtInstance::IsSubtreeProtected(int32 Occurrence) const {
  if (NodeRecords[Occurrence].Phase != EBtPhase::Running) return false;
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  const int32* Children = ChildrenOf(Plain);
  if (Plain.bUninterruptible) return true;
  for (int32 C = 0; C < Plain.NumChildren; ++C) {
    if (IsSubtreeProtected(Children[C])) return true;
  }
  return false;
}

bool UBtInstance::IsProtected(int32 Occurrence) const {
  if (!DefinitionPtr || !DefinitionPtr->bAnyUninterruptible || Occurrence < 0 || Occurrence >= Num(NodeRecords)) return false;
  if (NodeRecords[Occurrence].Phase != EBtPhase::Running) return false;
  if (IsSubtreeProtected(Occurrence)) return true;
  for (int32 A = Plains[Occurrence].Parent; A >= 0; A = Plains[A].Parent) {
    if (NodeRecords[A].Phase == EBtPhase::Running && Plains[A].bUninterruptible) return true;
  }
  return false;
}

bool UBtInstance::CallProbeChildren(int32 Occurrence) {
  bool bResult;
  if (Plains[Occurrence].Builtin != EBtBuiltinControl::None) {
    ++SerialCounter;
    bResult = BuiltinProbeChildren(Occurrence);
  } else {
    FScopeGuard Guard(*this, Occurrence, EBtTraceKind::ControlProbe, false);
    bResult = static_cast<UBtControl*>(NodeSlots[Occurrence].Node)->ProbeChildren();
  }
  TraceNode(Occurrence, EBtTraceKind::ControlProbe, bResult ? EBtResult::Success : EBtResult::Failure);
  return bResult;
}

uint32 UBtInstance::NextRandom() {
  RandomState = RandomState * 196314165u + 907633515u;
  return RandomState;
}

// ---- Control child operations and the built-in controls -------------------------------------

// Whether a control without concurrent children must wait before entering Child, because a
// sibling is still active (traced, and one unit spent, when it must).
bool UBtInstance::WaitsForSibling(int32 Control, int32 Child) {
  const FBtOccurrenceRuntime& Plain = Plains[Control];
  const int32* Children = ChildrenOf(Plain);
  for (int32 C = 0; C < Plain.NumChildren; ++C) {
    const int32 Sibling = Children[C];
    if (Sibling != Child && IsActive(NodeRecords[Sibling].Phase)) {
      WaitForSibling(Control, Child, Sibling);
      return true;
    }
  }
  return false;
}

// Out of line: the search above stays a leaf that saves no registers.
__attribute__((noinline, cold)) void UBtInstance::WaitForSibling(int32 Control, int32 Child, int32 Sibling) {
  Trace(Child, IsProtected(Sibling) ? EBtTraceKind::BlockedByProtection : EBtTraceKind::ControlEvaluate,
        EBtResult::Running, EBtExitReason::Succeeded,
        "Waiting for sibling ownership: " + DefinitionPtr->Occurrences[Sibling].Path);
  SpendWork(Control);
}

// The child operations, inline for the built-in controls and behind the checked operations of
// UBtControl for node objects.
__attribute__((always_inline)) inline EBtResult UBtInstance::EvaluateChildInline(int32 Control, int32 Child,
                                                                                  bool bAllowWork) {
  if (State != EBtInstanceState::Running || bStopPending) return EBtResult::Failure;
  const bool bWork = bAllowWork && bChildWork;
  // A control without concurrent children enters a child only once its siblings have settled.
  // A built-in Sequence has none to wait for: it moves on from a child only once that child has
  // completed, and has not entered the later ones since its own entry.
  const FBtOccurrenceRuntime& Plain = Plains[Control];
  if (bWork && !Plain.bConcurrentChildren && Plain.Builtin != EBtBuiltinControl::Sequence &&
      NodeRecords[Child].Phase == EBtPhase::Inactive && WaitsForSibling(Control, Child)) {
    return EBtResult::Running;
  }
  if (bWork && NodeRecords[Child].Phase == EBtPhase::Running) {
    const FBtOccurrenceRuntime& ChildPlain = Plains[Child];
    if (!ChildPlain.bControl) return EvaluateRunningLeaf(Child);
    if (ChildPlain.Builtin == EBtBuiltinControl::Sequence && (ChildPlain.BaseEvents & BtBase_Tick)) {
      return EvaluateRunningSequence(Child);
    }
  }
  return EvaluateNode(Child, bWork);
}

// SpendWork spends nothing and fails once the instance no longer runs, which the checks
// below leave to it.
__attribute__((always_inline)) inline bool UBtInstance::ProbeChildInline(int32 Control, int32 Child) {
  if (bStopPending || !SpendWork(Control)) return false;
  if (!ProbeNodeInline(Child) || State != EBtInstanceState::Running) return false;
  return !Plains[Child].bControl || CallProbeChildren(Child);
}

__attribute__((always_inline)) inline bool UBtInstance::ResetChildInline(int32 Control, int32 Child) {
  if (bStopPending || !SpendWork(Control) || !bChildWork) return false;
  if (IsActive(NodeRecords[Child].Phase)) {
    Fault(Control, "Cannot reset a child while it owns work.");
    return false;
  }
  // Mostly a branch that was only probed, which needs no reset (see IsPristine).
  if (!IsPristine(NodeRecords[Child], TickStamp())) ResetNode(Child);
  return true;
}

EBtResult UBtInstance::EvaluateChildOf(int32 Control, int32 Child, bool bAllowWork) {
  return EvaluateChildInline(Control, Child, bAllowWork);
}

bool UBtInstance::ProbeChildOf(int32 Control, int32 Child) { return ProbeChildInline(Control, Child); }

bool UBtInstance::ResetChildOf(int32 Control, int32 Child) { return ResetChildInline(Control, Child); }

bool UBtInstance::TryCancelChildOf(int32 Control, int32 Child) {
  if (State != EBtInstanceState::Running || bStopPending || !SpendWork(Control)) return false;
  if (IsProtected(Child)) {
    Trace(Child, EBtTraceKind::BlockedByProtection, EBtResult::Running);
    return false;
  }
  RequestCancel(Child, EBtExitReason::Cancelled);
  SettleStopping(Child);
  return !IsActive(NodeRecords[Child].Phase);
}

// The child operations of a built-in control, straight on the instance: the control runs in
// the instance's own code, so no callback scope needs checking.
struct UBtInstance::FBuiltinOps {
  UBtInstance& I;
  int32 Control;
  const int32* Children;
  int32 Count;
  FBuiltinOps(UBtInstance& InInstance, int32 InControl) : I(InInstance), Control(InControl) {
    const FBtOccurrenceRuntime& Plain = I.Plains[Control];
    Children = I.ChildrenOf(Plain);
    Count = Plain.NumChildren;
  }
  int32 Num() const { return Count; }
  __attribute__((always_inline)) EBtResult Evaluate(int32 C, bool bWork) {
    return I.EvaluateChildInline(Control, Children[C], bWork);
  }
  __attribute__((always_inline)) bool Probe(int32 C) { return I.ProbeChildInline(Control, Children[C]); }
  __attribute__((always_inline)) bool Reset(int32 C) { return I.ResetChildInline(Control, Children[C]); }
  // Reset(C) and then Probe(C) in one step, when the child is a branch probed only by its guard
  // list (its class keeps the base CanEnter) that is still reset from the last tick's probe and
  // the budget holds every unit the probe can spend: none of them can run out, and the same
  // events follow without the step-by-step checks. NotTaken otherwise (nothing done).
  __attribute__((always_inline)) QDBehaviorTree::EBtProbeStep QuickProbe(int32 C) {
    const int32 Child = Children[C];
    const FBtOccurrenceRuntime& ChildPlain = I.Plains[Child];
    FBtNodeRecord& Record = I.NodeRecords[Child];
    if ((ChildPlain.BaseEvents & BtBase_CanEnter) && I.WorkBudget >= 3 + ChildPlain.NumGuards &&
        I.State == EBtInstanceState::Running && !I.bStopPending && I.bChildWork && IsPristine(Record, I.TickStamp())) {
      return I.ProbeGuardsOnly(Child, ChildPlain, Record);
    }
    return QDBehaviorTree::EBtProbeStep::NotTaken;
  }
  // Reset(C) and then Probe(C) with their two units of the control spent at once when the
  // budget holds both: the reset calls no node, so nothing changes in between. Otherwise one by
  // one, so that running out faults at the same unit.
  __attribute__((always_inline)) QDBehaviorTree::EBtProbeStep ResetThenProbe(int32 C) {
    using QDBehaviorTree::EBtProbeStep;
    if (const EBtProbeStep Quick = QuickProbe(C); Quick != EBtProbeStep::NotTaken) return Quick;
    const int32 Child = Children[C];
    if (I.WorkBudget >= 2 && I.State == EBtInstanceState::Running && !I.bStopPending && I.bChildWork &&
        !IsActive(I.NodeRecords[Child].Phase)) {
      I.WorkBudget -= 2;
      if (!IsPristine(I.NodeRecords[Child], I.TickStamp())) I.ResetNode(Child);
      if (!I.ProbeNodeInline(Child) || I.State != EBtInstanceState::Running) return EBtProbeStep::ProbeFailed;
      return !I.Plains[Child].bControl || I.CallProbeChildren(Child) ? EBtProbeStep::ProbePassed
                                                                    : EBtProbeStep::ProbeFailed;
    }
    if (!Reset(C)) return EBtProbeStep::ResetFailed;
    return Probe(C) ? EBtProbeStep::ProbePassed : EBtProbeStep::ProbeFailed;
  }
  bool TryCancel(int32 C) { return I.TryCancelChildOf(Control, Children[C]); }
  EBtPhase Phase(int32 C) const { return I.NodeRecords[Children[C]].Phase; }
  EBtResult Result(int32 C) const { return I.NodeRecords[Children[C]].Result; }
  // Most trees have no uninterruptible occurrence, which IsProtected checks first.
  bool Protected(int32 C) const { return I.DefinitionPtr->bAnyUninterruptible && I.IsProtected(Children[C]); }
  void Decide(EBtTraceKind Kind, const FString& Detail, EBtResult R) {
    if (I.State == EBtInstanceState::Running && !I.bStopPending) I.Trace(Control, Kind, R, EBtExitReason::Succeeded, Detail);
  }
  FString Label(int32 C) const {
    const UBtNodeDefinition* Declaration = I.DefinitionPtr->Occurrences[Children[C]].Definition.Get();
    return Declaration ? Declaration->GetLabel().ToString() : FString("None");
  }
  int64 TickNumber() const { return I.TickNumber; }
};

EBtResult UBtInstance::BuiltinEnter(int32 Occurrence) {
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  switch (Plain.Builtin) {
    case EBtBuiltinControl::Repeat:
    case EBtBuiltinControl::Retry: {
      // Count is read through its provider, which checks the Enter scope of this occurrence.
      FScopeGuard Guard(*this, Occurrence, EBtTraceKind::Enter, true);
      FBtControlState& S = ControlStates[Plain.StateSlot];
      S.WaitTick = -1;
      S.Iterations = 0;
      S.Count = 0;
      const UBtNodeDefinition* Declaration = DefinitionPtr->Occurrences[Occurrence].Definition.Get();
      static const FName CountInput("Count");  // looked up in the name table once
      UBtIntProvider* Provider = Declaration ? Cast<UBtIntProvider>(Declaration->GetProvider(CountInput)) : nullptr;
      const bool bRetry = Plain.Builtin == EBtBuiltinControl::Retry;
      const bool bRead = Provider && Provider->Read(InputsFor(Occurrence), S.Count);
      return bRead && QDBehaviorTree::RepeatCountInRange(bRetry, S.Count) ? EBtResult::Running : EBtResult::Failure;
    }
    // Sequence and Selector are entered by the caller.
    default: break;
  }
  ++SerialCounter;  // the scope the call would have opened
  return EBtResult::Running;
}

bool UBtInstance::BuiltinProbeChildren(int32 Occurrence) {
  FBuiltinOps Ops(*this, Occurrence);
  switch (Plains[Occurrence].Builtin) {
    case EBtBuiltinControl::Selector: return QDBehaviorTree::ProbeAny(Ops);
    case EBtBuiltinControl::ParallelAll: return QDBehaviorTree::ProbeEvery(Ops);
    default: return QDBehaviorTree::ProbeFirst(Ops);
  }
}

__attribute__((always_inline)) inline EBtResult UBtInstance::BuiltinEvaluate(int32 Occurrence, bool bAllowWork) {
  const FBtOccurrenceRuntime& Plain = Plains[Occurrence];
  FBuiltinOps Ops(*this, Occurrence);
  switch (Plain.Builtin) {
    case EBtBuiltinControl::Sequence:
      return QDBehaviorTree::EvaluateSequence(Ops, ControlStates[Plain.StateSlot].Current, bAllowWork);
    case EBtBuiltinControl::Selector:
      return QDBehaviorTree::EvaluateSelector(Ops, ControlStates[Plain.StateSlot].Current, bAllowWork);
    case EBtBuiltinControl::ParallelAll: return QDBehaviorTree::EvaluateParallelAll(Ops, bAllowWork);
    case EBtBuiltinControl::Decorator: return Ops.Evaluate(0, bAllowWork);
    case EBtBuiltinControl::ForceSuccess:
      return Ops.Evaluate(0, bAllowWork) == EBtResult::Running ? EBtResult::Running : EBtResult::Success;
    case EBtBuiltinControl::ForceFailure:
      return Ops.Evaluate(0, bAllowWork) == EBtResult::Running ? EBtResult::Running : EBtResult::Failure;
    case EBtBuiltinControl::Repeat:
    case EBtBuiltinControl::Retry: {
      FBtControlState& S = ControlStates[Plain.StateSlot];
      return QDBehaviorTree::EvaluateRepeat(Ops, Plain.Builtin == EBtBuiltinControl::Retry, S.Count, S.Iterations,
                                            S.WaitTick, bAllowWork);
    }
    default: return EBtResult::Running;
  }
}

// The evaluation of a Running built-in Sequence or Selector with work allowed, once its entry
// checks have passed and its unit is spent: its Tick is the base one (Running, no call), so the
// same events follow in the same order without the entry, completion and dispatch branches of
// the general evaluation.
template <EBtBuiltinControl Kind>
__attribute__((always_inline)) inline EBtResult UBtInstance::EvaluateRunningBuiltin(int32 Occurrence) {
  FBtNodeRecord& Record = NodeRecords[Occurrence];
  Record.bEvaluating = true;
  Record.LastEvaluatedTick = TickStamp();
  ++SerialCounter;  // the scope Tick would have opened
  TraceNode(Occurrence, EBtTraceKind::Tick, EBtResult::Running);
  EBtResult Answer = EBtResult::Running;
  if (State == EBtInstanceState::Running && !bStopPending) {
    // Mostly checked already by this tick's status walk.
    if (Record.LastStatusTick != TickStamp()) CheckControlStatus(Occurrence);
    if (Record.Phase == EBtPhase::Running) {
      const bool bPreviousChildWork = bChildWork;
      bChildWork = true;
      ++SerialCounter;  // the scope the call would have opened
      FBuiltinOps Ops(*this, Occurrence);
      int32& Current = ControlStates[Plains[Occurrence].StateSlot].Current;
      EBtResult Evaluated;
      if constexpr (Kind == EBtBuiltinControl::Sequence) {
        Evaluated = QDBehaviorTree::EvaluateSequence(Ops, Current, true);
      } else {
        static_assert(Kind == EBtBuiltinControl::Selector);
        Evaluated = QDBehaviorTree::EvaluateSelector(Ops, Current, true);
      }
      TraceNode(Occurrence, EBtTraceKind::ControlEvaluate, Evaluated);
      bChildWork = bPreviousChildWork;
      if (Record.Phase == EBtPhase::Running && Evaluated != EBtResult::Running) CompleteOrExit(Occurrence, Evaluated);
    }
    if (Record.Phase == EBtPhase::Stopping) SettleStopping(Occurrence);
    Answer = Record.Phase == EBtPhase::Complete ? Record.Result : EBtResult::Running;
  }
  Record.bEvaluating = false;
  return Answer;
}

// EvaluateNode of a Running built-in Sequence, as a built-in control steps to it (the control
// that steps down a running branch on most ticks).
EBtResult UBtInstance::EvaluateRunningSequence(int32 Occurrence) {
  if (!SpendWork(Occurrence)) return EBtResult::Running;
  const FBtNodeRecord& Record = NodeRecords[Occurrence];
  if (Record.bEvaluating) {
    Fault(Occurrence, "Reentrant child evaluation is forbidden.");
    return EBtResult::Running;
  }
  if (Record.LastEvaluatedTick == TickStamp()) return EBtResult::Running;
  if (__builtin_expect(bDebugCapture, 0)) return EvaluateTimed(Occurrence, true);
  return EvaluateRunningBuiltin<EBtBuiltinControl::Sequence>(Occurrence);
}

// ---- Callbacks and events ---------------------------------------------------------------------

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

// ---- Queries ------------------------------------------------------------------------------------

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

QD_IMPLEMENT_CLASS(UBtInstance, QDBehaviorTree) {
  R.Property("RandomSeed", &UBtInstance::RandomSeed);
  R.Property("MaxWorkPerTick", &UBtInstance::MaxWorkPerTick);
  R.Property("CancellationTimeout", &UBtInstance::CancellationTimeout);
  R.Property("OwningComponent", &UBtInstance::OwningComponent);
  R.Property("Definition", &UBtInstance::Definition);
  R.Property("Context", &UBtInstance::Context);
  R.Property("Nodes", &UBtInstance::Nodes);
  R.Function("IsInitialized", &UBtInstance::IsInitialized);
  R.Function("Initialize", &UBtInstance::Initialize);
  R.Function("Start", &UBtInstance::Start);
  R.Function("Stop", &UBtInstance::Stop);
  R.Function("Reset", &UBtInstance::Reset);
  R.Function("Tick", &UBtInstance::Tick);
  R.Function("GetNodeCount", &UBtInstance::GetNodeCount);
  R.Function("HasActiveWork", &UBtInstance::HasActiveWork);
  R.Function("GetGameTime", &UBtInstance::GetGameTime);
  R.Function("GetDefinition", &UBtInstance::GetDefinition);
  R.Function("GetContext", &UBtInstance::GetContext);
  R.Function("GetLastError", &UBtInstance::GetLastError);
  R.Function("GetTraceEvents", &UBtInstance::GetTraceEvents);
  R.Function("GetDroppedTraceEvents", &UBtInstance::GetDroppedTraceEvents);
  R.Function("GetDebugSnapshot", &UBtInstance::GetDebugSnapshot);
  R.Function("SetDebugCaptureEnabled", &UBtInstance::SetDebugCaptureEnabled);
}
