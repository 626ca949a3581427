// Initialisation, start, stop, reset and the memory of an instance.
#include "BtInstance.h"

#include <algorithm>
#include <new>

#include "BtInstanceInline.h"
#include "BtNodeArena.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "QD_BtComponent.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"

using namespace QDBehaviorTree;

bool UBtInstance::IsOwnerValid() const { return IsOwnerLive(OwnerRef.Get(), ContextPtr); }

// A brain keeps this instance's address beside its reference: destroyed first, it must forget it.
void UBtInstance::BeginDestroy() {
  // A brain that already points to another instance is left alone. LeaveSteadyRecord runs while
  // InstanceObject still names this instance.
  if (UQD_BtComponent* Brain = Cast<UQD_BtComponent>(OwningComponent.Get(true)); Brain && Brain->InstanceObject == this) {
    Brain->LeaveSteadyRecord();
    Brain->InstanceObject = nullptr;
  }
  Super::BeginDestroy();
}

// Lays out one block for the instance's state, then creates and binds a node object for each
// occurrence that is not a built-in control. On success the instance is Stopped and waits for
// Start; if a node refuses the context, ReleaseAll undoes the work and LastError names the node's
// path.
bool UBtInstance::Initialize(UBtDefinition* InDefinition, UBtContext* InContext) {
  // Compact trace entries hold the guards an initialised instance may have, so a guard's trace
  // needs no check of its own.
  static_assert(MaxCompactGuard >= MaxGuardsPerOccurrence);
  if (!FBtInstanceRules::BeginInitialization(*this, InDefinition, InContext)) return false;
  Definition = InDefinition;
  DefinitionPtr = InDefinition;
  Plains = InDefinition->Runtime.data();
  ChildIndexData = InDefinition->ChildIndices.data();
  Context = InContext;
  ContextPtr = InContext;
  InitialSeed = RandomState;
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
  // Records, control states, slots and trace entries follow one another. With 3 occurrences and 1
  // control state that is 48 + 16 + 48 = 112 bytes before the trace. The extra 48 bytes are the
  // most that rounding a 16-byte aligned address up to a cache line can use.
  const std::size_t HeadBytes =
      RecordBytes + StateBytes + SlotBytes + (LineBytes - 16) + sizeof(FTraceEntry) * InlineTraceEntries;
  FBtNodeArena* Arena = QDBehaviorTree::OpenNodeArena(ArenaBytes, std::max<std::size_t>(HeadBytes, 1));
  StateBlock = Arena;
  unsigned char* Head = static_cast<unsigned char*>(QDBehaviorTree::NodeArenaHead(Arena));
  FBtNodeRecord* Records = reinterpret_cast<FBtNodeRecord*>(Head);
  FBtControlState* States = reinterpret_cast<FBtControlState*>(Head + RecordBytes);
  FBtNodeSlot* Slots = reinterpret_cast<FBtNodeSlot*>(Head + RecordBytes + StateBytes);
  // The head is raw memory, so the objects are constructed before the arrays are bound to it.
  for (int32 Index = 0; Index < Count; ++Index) new (&Records[Index]) FBtNodeRecord();
  for (int32 Index = 0; Index < NumStates; ++Index) new (&States[Index]) FBtControlState();
  for (int32 Index = 0; Index < Count; ++Index) new (&Slots[Index]) FBtNodeSlot();
  NodeRecords.Bind(Records, Count);
  ControlStates.Bind(States, NumStates);
  NodeSlots.Bind(Slots, Count);
  {
    // Counts the cache lines touched by records and control states. If Records starts 16 bytes
    // into a line and holds 3 records, with 1 state after them, they end at byte 80 and span (80 +
    // 63) / 64 = 2 lines. The cap keeps the result within 16 bits.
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
    // A selector begins with -1, which is no child index; the other slots keep their value from
    // construction.
    if (Plain.Builtin == EBtBuiltinControl::Selector) ControlStates[Plain.StateSlot].Current = -1;
  }
  Nodes.reserve(static_cast<std::size_t>(NumObjects));
  for (int32 Index = 0; Index < Count; ++Index) {
    // A built-in control runs on the instance's own state and gets its node object on demand.
    if (InDefinition->Runtime[Index].Builtin != EBtBuiltinControl::None) continue;
    UBtRuntimeNode* Node = NewObject<UBtRuntimeNode>(this, InDefinition->Occurrences[Index].NodeClass.Get());
    NodeSlots[Index].Node = Node;
    // The arena is closed before ReleaseAll releases the block's head. The refusing node is
    // already in its slot, so ReleaseAll unbinds it along with the earlier ones.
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

// ReleaseAll sets StateBlock to null after releasing it, so the block is not released here a
// second time.
UBtInstance::~UBtInstance() { QDBehaviorTree::ReleaseNodeArenaHead(StateBlock); }

void* UBtInstance::operator new(std::size_t Size) { return QDBehaviorTree::AllocatePooled(Size); }

void UBtInstance::operator delete(void* Pointer, std::size_t Size) { QDBehaviorTree::FreePooled(Pointer, Size); }

// The node joins Nodes before the binding is tried, so it is listed there even when the context is
// refused.
bool UBtInstance::BindNode(UBtRuntimeNode* Node, int32 Occurrence) {
  Nodes.push_back(Node);
  return BindNodeObject(Node, ContextPtr, Occurrence);
}

// Creates the node object that Initialize skipped for a built-in control. Occurrence is not
// range-checked, and the new object replaces whatever the slot held, so call it with a valid index
// and an empty slot.
UBtRuntimeNode* UBtInstance::MakeBuiltinNode(int32 Occurrence) {
  if (!IsInGameThread() || !bInitialized || bInitializing) return nullptr;
  UBtRuntimeNode* Node = NewObject<UBtRuntimeNode>(this, DefinitionPtr->Occurrences[Occurrence].NodeClass.Get());
  if (!Node) return nullptr;
  NodeSlots[Occurrence].Node = Node;
  BindNode(Node, Occurrence);
  return Node;
}

bool UBtInstance::Start() {
  if (!IsInGameThread() || !bInitialized || bTicking || State != EBtInstanceState::Stopped) return false;
  // Occurrence 0 is the root of the main tree. The globals are trees without a parent, so each
  // gets a reset of its own.
  if (!NodeRecords.empty()) ResetNode(0);
  for (int32 Global : DefinitionPtr->GlobalOccurrences) ResetNode(Global);
  Callbacks.clear();
  bHasCallbacks = false;
  EventsThisTick = 0;
  LastError.clear();
  State = EBtInstanceState::Running;
  // Comes after the state change, so that the snapshot already shows Running.
  RefreshSnapshot(0.0);
  return true;
}

void UBtInstance::Stop(EBtExitReason Reason) {
  // A stop for which the rules return false leaves the last snapshot as it was.
  if (FBtInstanceRules::Stop(*this, Reason)) RefreshSnapshot(0.0);
}

void UBtInstance::Reset() { FBtInstanceRules::Reset(*this); }

// Takes the instance back to Uninitialized, also from a half-finished initialisation. LastError,
// the random state and the debug capture flag are not reset here.
void UBtInstance::ReleaseAll() {
  // The slots lie in the arena head, so the nodes are unbound before the head is released.
  for (const FBtNodeSlot& Slot : NodeSlots) {
    if (Slot.Node) UnbindNodeObject(Slot.Node);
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
  // A context whose RuntimeOwner is another instance keeps it. This must come before ContextPtr is
  // cleared.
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

// Forces leftover work to Complete once cancellation has timed out, and does nothing before that.
// Claimed resources are released record by record; with no active record left, the stopping count
// returns to 0.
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

// Definition, Context and Nodes are registered here; the plain copies DefinitionPtr and ContextPtr
// are not and must be set and cleared together with them, as Initialize and ReleaseAll do.
QD_IMPLEMENT_CLASS(UBtInstance, QDBehaviorTree) {
  QD_PROPERTY(R, RandomSeed);
  QD_PROPERTY(R, MaxWorkPerTick);
  QD_PROPERTY(R, CancellationTimeout);
  QD_PROPERTY(R, OwningComponent);
  QD_PROPERTY(R, Definition);
  QD_PROPERTY(R, Context);
  QD_PROPERTY(R, Nodes);
  QD_FUNCTION(R, IsInitialized);
  QD_FUNCTION(R, Initialize);
  QD_FUNCTION(R, Start);
  QD_FUNCTION(R, Stop);
  QD_FUNCTION(R, Reset);
  QD_FUNCTION(R, Tick);
  QD_FUNCTION(R, GetNodeCount);
  QD_FUNCTION(R, HasActiveWork);
  QD_FUNCTION(R, GetGameTime);
  QD_FUNCTION(R, GetDefinition);
  QD_FUNCTION(R, GetContext);
  QD_FUNCTION(R, GetLastError);
  QD_FUNCTION(R, GetTraceEvents);
  QD_FUNCTION(R, GetDroppedTraceEvents);
  QD_FUNCTION(R, GetDebugSnapshot);
  QD_FUNCTION(R, SetDebugCaptureEnabled);
}
