// The debug snapshot of a runtime instance: built only while capture is on.

#include <chrono>
#include <cmath>
#include <memory>

#include "BtInstance.h"
#include "BtRuntimeNode.h"
#include "Core/Threading.h"
#include "World/ActorComponent.h"
#include "World/World.h"

namespace {
// Applies to each list of a node by itself: decisions, observations and values can hold 16 entries
// each.
constexpr int32 MaxEntriesPerNode = 16;

bool IsDecisionKind(EBtTraceKind Kind) {
  return Kind == EBtTraceKind::CanEnter || Kind == EBtTraceKind::CanContinue || Kind == EBtTraceKind::GuardEnter ||
         Kind == EBtTraceKind::GuardContinue;
}
}  // namespace

// Hands out a copy, so the caller's snapshot does not change at the next refresh. Off the game
// thread, or with no snapshot built, the result is a default one.
FBtDebugSnapshot UBtInstance::GetDebugSnapshot() const {
  if (!IsInGameThread() || !Snapshot) return FBtDebugSnapshot();
  return *Snapshot;
}

// Ignored during a tick, which leaves the old setting in place. Before initialisation the flag is
// stored, but RefreshSnapshot returns early and no snapshot appears yet. Switching off drops the
// collected nodes, while DroppedValues and SnapshotRevision carry on.
void UBtInstance::SetDebugCaptureEnabled(bool bEnabled) {
  if (!IsInGameThread() || bTicking) return;
  bDebugCapture = bEnabled;
  UpdateTraceRoom();
  if (bEnabled) {
    RefreshSnapshot(0.0);
  } else {
    DebugNodes.clear();
    Snapshot.reset();
  }
}

// Fills the part of each debug node that comes from the definition, once, while the list is empty.
// Position in DebugNodes equals the occurrence index, which the other methods here rely on for
// direct lookup; occurrences past MaxDebugNodes have no entry.
void UBtInstance::BuildDebugNodes() {
  if (!DefinitionPtr || !DebugNodes.empty()) return;
  const int32 Count = std::min(Num(DefinitionPtr->Occurrences), MaxDebugNodes);
  DebugNodes.reserve(static_cast<std::size_t>(Count));
  for (int32 Index = 0; Index < Count; ++Index) {
    const FBtNodeOccurrence& Occurrence = DefinitionPtr->Occurrences[Index];
    FBtDebugNode Node;
    Node.Index = Index;
    Node.Parent = Occurrence.Parent;
    Node.Scope = Occurrence.Scope;
    Node.Label = Occurrence.Definition ? Occurrence.Definition->GetLabel().ToString() : FString("None");
    Node.Path = QDBehaviorTree::Truncate(Occurrence.Path, 1024);
    Node.ClassPath = QDBehaviorTree::PathNameOrNone(Occurrence.NodeClass.Get());
    Node.ProtectionReason =
        Occurrence.Definition ? QDBehaviorTree::Truncate(Occurrence.Definition->GetProtectionReason(), 512) : FString();
    FString Bindings;
    for (const FBtParameterBinding& Binding : Occurrence.Bindings) {
      Bindings += (Binding.Parameter ? Binding.Parameter->GetName() : FString("None")) + " <- " +
                  (Binding.Value ? Binding.Value->GetName() : FString("None")) + "\n";
    }
    Node.Bindings = QDBehaviorTree::Truncate(Bindings, 2048);
    DebugNodes.push_back(std::move(Node));
  }
}

// Files an event under its node. An index outside DebugNodes is dropped without being counted,
// which also covers the time before the list is built.
void UBtInstance::ObserveTraceEvent(const FBtTraceEvent& Event) {
  const int32 Occurrence = Event.Token.Occurrence;
  if (Occurrence < 0 || Occurrence >= Num(DebugNodes)) return;
  FBtDebugNode& Node = DebugNodes[Occurrence];
  if (IsDecisionKind(Event.Kind)) {
    bool bReplaced = false;
    for (FBtTraceEvent& Decision : Node.Decisions) {
      // Kind and detail together identify a decision, so a repeated check updates its latest
      // outcome instead of filling the list.
      if (Decision.Kind == Event.Kind && Decision.Detail == Event.Detail) {
        Decision = Event;
        bReplaced = true;
        break;
      }
    }
    if (!bReplaced) {
      if (Num(Node.Decisions) < MaxEntriesPerNode) Node.Decisions.push_back(Event);
      else ++DroppedValues;
    }
  }
  // The oldest observation makes way, whereas a full decision list above turns the new one away.
  // The 17th event erases the first and adds one to DroppedValues.
  if (Num(Node.Observations) >= MaxEntriesPerNode) {
    Node.Observations.erase(Node.Observations.begin());
    ++DroppedValues;
  }
  Node.Observations.push_back(Event);
}

// Accepts a value just for the occurrence that Scope names at the moment. A value under a known
// name is overwritten; a 17th name is counted as dropped.
void UBtInstance::RecordDebugEntry(int32 Occurrence, const FString& Name, const FString& Value, double Deadline,
                                   double Duration) {
  if (!IsInGameThread() || !bDebugCapture || Occurrence < 0 || Scope.Occurrence != Occurrence || Name.IsEmpty() ||
      !std::isfinite(Deadline) || !std::isfinite(Duration)) {
    return;
  }
  BuildDebugNodes();
  if (Occurrence >= Num(DebugNodes)) return;
  FBtDebugNode& Node = DebugNodes[Occurrence];
  // Shortened before the search, since stored names are shortened too; names that truncate alike
  // share an entry.
  const FString StoredName = QDBehaviorTree::Truncate(Name, 128);
  FBtDebugValue* Entry = nullptr;
  for (FBtDebugValue& Existing : Node.Values) {
    if (Existing.Name == StoredName) Entry = &Existing;
  }
  if (!Entry) {
    if (Num(Node.Values) >= MaxEntriesPerNode) {
      ++DroppedValues;
      return;
    }
    Node.Values.emplace_back();
    // Taken after the append, which may move the earlier entries.
    Entry = &Node.Values.back();
  }
  Entry->Name = StoredName;
  Entry->Value = QDBehaviorTree::Truncate(Value, 512);
  Entry->Deadline = Deadline;
  Entry->Duration = Duration;
  Entry->SampleTick = TickNumber;
  Entry->SampleTime = GameTime;
  // Lets a reader tell a value of the current activation from one left by an earlier activation.
  Entry->Activation = NodeRecords[Occurrence].Activation;
}

void UBtInstance::RefreshSnapshot(double TickMilliseconds) {
  if (!bDebugCapture || !bInitialized) return;
  const auto Start = std::chrono::steady_clock::now();
  BuildDebugNodes();
  if (!Snapshot) Snapshot = std::make_unique<FBtDebugSnapshot>();
  FBtDebugSnapshot& Out = *Snapshot;
  Out = FBtDebugSnapshot();
  Out.SchemaVersion = 1;
  Out.Instance = InstanceId;
  Out.DefinitionVersion = DefinitionPtr ? DefinitionPtr->GetVersion() : FGuid();
  Out.Revision = ++SnapshotRevision;
  Out.TickNumber = TickNumber;
  Out.GameTime = GameTime;
  Out.State = State;
  Out.TickMilliseconds = TickMilliseconds;
  Out.OwnerName = QDBehaviorTree::PathNameOrNone(Context ? Context->Owner.Get() : nullptr);
  Out.WorldName = QDBehaviorTree::PathNameOrNone(Context ? Context->GetWorld() : nullptr);
  Out.ComponentName = QDBehaviorTree::PathNameOrNone(OwningComponent.Get());
  Out.Error = QDBehaviorTree::Truncate(LastError, 1024);
  Out.TotalNodes = DefinitionPtr ? DefinitionPtr->GetOccurrenceCount() : 0;
  Out.DroppedNodes = Out.TotalNodes - Num(DebugNodes);
  Out.DroppedEvents = DroppedTraceEvents;
  Out.DroppedValues = DroppedValues;
  Out.bCapturedValues = true;
  Out.Events = GetTraceEvents();
  Out.Nodes = DebugNodes;
  // Live fields go into the snapshot's copy; DebugNodes keeps the definition's part and the
  // collected entries for the next refresh.
  for (FBtDebugNode& Node : Out.Nodes) {
    const FBtNodeRecord& Record = NodeRecords[Node.Index];
    Node.Phase = Record.Phase;
    Node.Result = Record.Result;
    Node.ExitReason = Record.ExitReason;
    Node.Activation = Record.Activation;
    Node.bProtected = IsProtected(Node.Index);
    Node.bAwaitingAcknowledgement = Record.Phase == EBtPhase::Stopping && Record.bCancelRequested && !Record.bCancelAccepted;
    // With GameTime 12.5 and a stop requested at 12.0 the age is 0.5; a request time ahead of
    // GameTime gives 0.
    Node.CancellationAge = Record.Phase == EBtPhase::Stopping ? std::max(0.0, GameTime - GetStopRequestedTime(Node.Index)) : 0.0;
    const FName Resource = GetClaimedResource(Node.Index);
    Node.Resource = Resource.IsNone() ? FString() : Resource.ToString();
  }
  Out.SnapshotMilliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}
