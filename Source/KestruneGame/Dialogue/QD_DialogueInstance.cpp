/*
 * Plays one dialogue on the server and shows it on the clients. The server moves State through the
 * graph with StartDialogue, AdvanceDialogue, InterruptDialogue, ResumeDialogue and FinishDialogue,
 * and Push raises State.Revision when there is something new to show. On a client the notifies for
 * Context and State lead to PresentReplicatedState, which compares State with LastPresentedState
 * and broadcasts the matching events. Player requests arrive through the Server_ functions and
 * change nothing unless the server's own checks accept them.
 */
#include "KestruneGame/Dialogue/QD_DialogueInstance.h"

#include "Framework/PlayerController.h"
#include "KestruneGame/Dialogue/QD_DialogueSubsystem.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "QD_DialogueParticipantInterface.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY(LogQDDialogueInstance)

namespace {
const EFunctionFlags ServerCall = FUNC_Net | FUNC_NetServer | FUNC_NetReliable;
const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
const EFunctionFlags Pure = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const;
// Marks values each machine keeps for itself. The node cache is refilled locally from
// CurrentNodeIndex, and DialoguePath is needed only by ResumeDialogue, which runs on the server.
constexpr EPropertyFlags Local = CPF_Transient | CPF_RepSkip;
}  // namespace

QD_IMPLEMENT_STRUCT(FQD_DialogueState, KestruneGame) {
  QD_PROPERTY(R, bStarted, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, bActive, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, bInterrupted, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, bFinished, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, SpeakingLineIndex, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Revision);
  QD_PROPERTY(R, DialoguePath, Local | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, CurrentNodeIndex);
  QD_PROPERTY(R, CachedNodeIndex, Local);
  QD_PROPERTY(R, CachedCurrentNode, Local);
}
QD_IMPLEMENT_STRUCT(FQD_DialogueLineContext, KestruneGame) {
  QD_PROPERTY(R, Revision, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Speaker, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, SpeakerName, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Line, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Duration, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Choices, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}
QD_IMPLEMENT_CLASS(AQD_DialogueInstance, KestruneGame) {
  QD_PROPERTY(R, OnDialogueResumed, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnDialogueInterrupted, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnDialogueFinished, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnDialogueNodeAdvanced, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnDialogueLineStartedDelegate, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnDialogueLineEndedDelegate, CPF_BlueprintAssignable);
  QD_PROPERTY(R, Context, CPF_Transient).RepNotify(&AQD_DialogueInstance::OnRep_Context);
  QD_PROPERTY(R, State, CPF_Transient).RepNotify(&AQD_DialogueInstance::OnRep_State);
  QD_PROPERTY(R, SpeakerTagToActorMap, CPF_Transient);
  QD_PROPERTY(R, DialogueLocks, CPF_Transient);
  QD_PROPERTY(R, LocalPlayerController, CPF_Transient | CPF_BlueprintVisible);
  QD_PROPERTY(R, LastPresentedState, CPF_Transient);
  QD_FUNCTION(R, OnRep_Context, FUNC_Native);
  QD_FUNCTION(R, OnRep_State, FUNC_Native);
  QD_FUNCTION(R, Server_StartDialogue, ServerCall);
  QD_FUNCTION(R, Server_AdvanceDialogue, ServerCall, {"Choice", "ExpectedRevision", "bWarnOnMissingNextNode"});
  QD_FUNCTION(R, Server_InterruptDialogue, ServerCall);
  QD_FUNCTION(R, Server_ResumeDialogue, ServerCall);
  QD_FUNCTION(R, Server_ResetDialogue, ServerCall);
  QD_FUNCTION(R, StartDialogue, Callable);
  QD_FUNCTION(R, RegisterChoice, Callable, {"Choice", "ExpectedRevision", "bWarnOnMissingNextNode"});
  QD_FUNCTION(R, InterruptDialogue, Callable);
  QD_FUNCTION(R, ResumeDialogue, Callable);
  QD_FUNCTION(R, ResetDialogue, Callable);
  QD_FUNCTION(R, AbortDialogue, Callable);
  QD_FUNCTION(R, GetCurrentDialogueLine, Callable);
  QD_FUNCTION(R, GetDialogueContext, Pure);
  QD_FUNCTION(R, HasStarted, Pure);
  QD_FUNCTION(R, IsActive, Pure);
  QD_FUNCTION(R, IsInterrupted, Pure);
  QD_FUNCTION(R, HasEnded, Pure);
}

// Resolves the replicated index to a node and remembers the result with the index it belongs to.
// An index of -1 means there is no current node.
UQD_DialogueBaseNode* FQD_DialogueState::GetCurrentNode(const FQD_DialogueContext& InContext) {
  if (CurrentNodeIndex == -1) return nullptr;
  if (CurrentNodeIndex == CachedNodeIndex) return CachedCurrentNode.Get();
  const UQD_Dialogue* Dialogue = InContext.Dialogue.Get();
  if (!IsValid(Dialogue) || CurrentNodeIndex < 0 || CurrentNodeIndex >= Num(Dialogue->AllNodes)) return CachedCurrentNode.Get();
  CachedNodeIndex = CurrentNodeIndex;
  CachedCurrentNode = Cast<UQD_DialogueBaseNode>(Dialogue->AllNodes[CurrentNodeIndex].Get());
  return CachedCurrentNode.Get();
}

// Writes the index alone. The cache needs no reset here, since GetCurrentNode sees that the index
// differs from CachedNodeIndex and looks the node up again.
void FQD_DialogueState::SetCurrentNode(const FQD_DialogueContext& InContext, UQD_DialogueBaseNode* Node) {
  const UQD_Dialogue* Dialogue = InContext.Dialogue.Get();
  if (!IsValid(Dialogue)) return;
  CurrentNodeIndex = IndexOf(Dialogue->AllNodes, Node);
}

// The dialogue is relevant to every client, not just the primary player. It needs no tick because
// it moves on only when called.
AQD_DialogueInstance::AQD_DialogueInstance() {
  bReplicates = true;
  bAlwaysRelevant = true;
  PrimaryActorTick.bCanEverTick = false;
}

FString AQD_DialogueInstance::DialogueName() const {
  const UQD_Dialogue* Dialogue = Context.Dialogue.Get();
  return Dialogue ? Dialogue->GetName() : FString("None");
}

// FinishDialogue also runs on clients, so the authority check matters: a client that raised its
// own copy would no longer hold the server's number, which requests are compared with.
void AQD_DialogueInstance::Push() {
  if (HasAuthority()) ++State.Revision;
}

void AQD_DialogueInstance::ClearLineTimer() {
  if (UWorld* World = GetWorld(); World && State.SpeakingLineTimerHandle.IsValid()) {
    World->GetTimerManager().ClearTimer(State.SpeakingLineTimerHandle);
  }
}

// Puts the dialogue on its start node without speaking; the first line comes with the first
// advance. bStarted stays set through interruption and finish, so a second start needs
// ResetDialogue first.
bool AQD_DialogueInstance::StartDialogue() {
  if (!HasAuthority()) return false;
  if (State.bStarted) {
    UE_LOG(LogQDDialogueInstance, Error, "Trying to start a dialogue [%s] while it is already active", *DialogueName());
    return false;
  }
  if (State.bActive) return false;
  // Reached when the dialogue was aborted before it ever started, as finishing does not set
  // bStarted.
  if (State.bFinished) {
    UE_LOG(LogQDDialogueInstance, Error, "Trying to start a dialogue [%s] while it is already finished", *DialogueName());
    return false;
  }
  BuildSpeakerTagMap();
  State.bStarted = true;
  State.bActive = true;
  UQD_Dialogue* Dialogue = Context.Dialogue.Get();
  // Cleared first so that no node is current when the asset is not valid.
  State.CurrentNodeIndex = -1;
  if (IsValid(Dialogue)) State.SetCurrentNode(Context, Cast<UQD_DialogueStartNode>(Dialogue->StartNode.Get()));
  Push();
  UE_LOG(LogQDDialogueInstance, Verbose, "Started Dialogue [%s]", *DialogueName());
  return true;
}

// Ends the current line, then speaks the next line of the same node or leaves through output slot
// Choice. True means a line was begun or a delayed action node was entered; false covers refusals,
// a missing next node and the end of the dialogue.
bool AQD_DialogueInstance::AdvanceDialogue(int32 Choice, bool bWarn) {
  if (!HasAuthority()) return false;
  // Action nodes continue in the loop; the graph's size bounds it, so a cycle of action nodes
  // in a malformed asset cannot hang the server.
  const int32 MaxSteps = Context.Dialogue ? Num(Context.Dialogue->AllNodes) + 1 : 1;
  for (int32 Step = 0; Step < MaxSteps; ++Step) {
    // Checked again on every step, because the actions run in the step before may have
    // interrupted, finished or locked the dialogue.
    if (!State.bActive) {
      UE_LOG(LogQDDialogueInstance, Error, "Trying to advance a dialogue [%s] while it is not active", *DialogueName());
      return false;
    }
    if (State.bFinished) {
      UE_LOG(LogQDDialogueInstance, Error, "Trying to advance a dialogue [%s] while it is already finished", *DialogueName());
      return false;
    }
    // A lock refuses before the line is touched, so the line being spoken is not ended by the
    // attempt.
    if (!DialogueLocks.empty()) return false;
    ClearLineTimer();
    // False keeps this call to announcing the end; with true it would choose the next line itself
    // and call back into this method.
    OnSpeakingLineFinished(false);
    UE_LOG(LogQDDialogueInstance, Verbose, "Try to advance Dialogue [%s]", *DialogueName());
    UQD_DialogueBaseNode* Current = State.GetCurrentNode(Context);
    if (!Current) return false;
    if (auto* Content = Cast<UQD_DialogueContentNode>(Current); Content && State.SpeakingLineIndex + 1 < Num(Content->GetLines())) {
      SpeakLine(State.SpeakingLineIndex + 1);
      return true;
    }
    UQD_DialogueBaseNode* Next = Current->GetNextNode(Context, Choice);
    if (!IsValid(Next)) {
      if (bWarn) {
        UE_LOG(LogQDDialogueInstance, Warning,
               "Trying to advance a dialogue [%s], but unable to find a next node. Either we reached the end or no node has conditions met.",
               *DialogueName());
      }
      // A slot without links is the end of the dialogue. If links exist but no target can be
      // entered, the dialogue stays active on this node, so a later advance can succeed once a
      // condition has changed.
      if (Current->GetOutgoingNodes(Choice).empty()) FinishDialogue(true);
      return false;
    }
    if (auto* ActionNode = Cast<UQD_DialogueActionNode>(Next)) {
      State.SetCurrentNode(Context, ActionNode);
      for (const auto& Action : ActionNode->Actions) {
        if (IsValid(Action.Get())) Action->ApplyAction(Context);
      }
      // The choice belonged to the node just left. Choice 2 leaves a content node through slot 2,
      // but the action node behind it is left through slot 0.
      Choice = 0;
      continue;
    }
    if (auto* Delayed = Cast<UQD_DialogueDelayedActionNode>(Next)) {
      State.SetCurrentNode(Context, Delayed);
      // No line is current while the delayed work runs. Index and revision are settled before the
      // actions start, since an action may advance the dialogue from inside ApplyAction and that
      // newer state must not be overwritten here.
      State.SpeakingLineIndex = -1;
      Push();
      for (const auto& Action : Delayed->Actions) {
        if (IsValid(Action.Get())) Action->ApplyAction(Context, this);
      }
      return true;
    }
    if (Cast<UQD_DialogueQuitNode>(Next)) {
      FinishDialogue(false);
      return false;
    }
    UE_LOG(LogQDDialogueInstance, Verbose, "Advance Dialogue [%s]", *DialogueName());
    State.SetCurrentNode(Context, Next);
    // Action and delayed action nodes are not recorded, so the path holds only the nodes entered
    // at this point, in the order of play.
    State.DialoguePath.push_back(State.CurrentNodeIndex);
    SpeakLine(0);
    OnDialogueNodeAdvanced.Broadcast(this);
    return true;
  }
  return false;
}

// Accepts a request only if it was made for the state the server is still in. If two players
// answer a line shown at revision 7, the first answer raises the revision and the second, still
// carrying 7, is ignored.
bool AQD_DialogueInstance::RegisterChoice(int32 Choice, int64 ExpectedRevision, bool bWarnOnMissingNextNode) {
  if (!HasAuthority() || ExpectedRevision != State.Revision || Choice < 0) return false;
  auto* Content = Cast<UQD_DialogueContentNode>(State.GetCurrentNode(Context));
  const bool bOnLastLine = IsValid(Content) && !Content->GetLines().empty() && State.SpeakingLineIndex == Num(Content->GetLines()) - 1;
  if (bOnLastLine && !Content->GetChoices().empty()) {
    // On the last line of a node with three choices, 0 to 2 are accepted.
    if (Choice >= Num(Content->GetChoices())) return false;
    return AdvanceDialogue(Choice, bWarnOnMissingNextNode);
  }
  // Anywhere else there is nothing to choose, and 0 simply means to go on.
  if (Choice != 0) return false;
  return AdvanceDialogue(0, bWarnOnMissingNextNode);
}

// The index is set and the revision raised before the line context is made, so the context carries
// the revision a player has to send back. Without a subsystem or a matching line the state still
// changes, but no start event is sent.
void AQD_DialogueInstance::SpeakLine(int32 LineIndex) {
  State.SpeakingLineIndex = LineIndex;
  Push();
  auto* Content = Cast<UQD_DialogueContentNode>(State.GetCurrentNode(Context));
  UQD_DialogueSubsystem* Subsystem = UQD_DialogueSubsystem::Get(this);
  if (!Subsystem || !IsValid(Content) || LineIndex < 0 || LineIndex >= Num(Content->GetLines())) return;
  const FQD_DialogueLineContext Line = MakeLineContext(State);
  UE_LOG(LogQDDialogueInstance, Verbose, "Speak Line [%s] for duration of %f", *DialogueName(), Line.Duration);
  OnDialogueLineStarted(Line);
}

// Describes the line a given state stands on, which lets EndPresentedLine pass an older state. An
// inactive state, a node without content or an index out of range gives a default context. InState
// is not const because looking up the node may fill its cache.
FQD_DialogueLineContext AQD_DialogueInstance::MakeLineContext(FQD_DialogueState& InState) {
  FQD_DialogueLineContext Line;
  auto* Content = Cast<UQD_DialogueContentNode>(InState.GetCurrentNode(Context));
  UQD_DialogueSubsystem* Subsystem = UQD_DialogueSubsystem::Get(this);
  if (!InState.bActive || !IsValid(Content) || !Subsystem || InState.SpeakingLineIndex < 0 ||
      InState.SpeakingLineIndex >= Num(Content->GetLines())) {
    return Line;
  }
  Line.Revision = InState.Revision;
  Line.Speaker = Content->GetSpeaker();
  Line.SpeakerName = GetSpeakerName(Line.Speaker);
  Line.Line = Content->GetLines()[InState.SpeakingLineIndex];
  Line.Duration = Subsystem->GetSubtitleDuration(Line.Line.Line);
  // Choices are handed out with the last line only, matching the moment RegisterChoice starts to
  // accept them.
  if (InState.SpeakingLineIndex == Num(Content->GetLines()) - 1) Line.Choices = Content->GetChoices();
  return Line;
}

FQD_DialogueLineContext AQD_DialogueInstance::GetCurrentDialogueLine() { return MakeLineContext(State); }

// Announces the end of the current line and, with bContinue, moves on by itself to the next line
// or through slot 0. The event is sent even when no line is current, as on the first advance from
// the start node, and then carries a default context.
void AQD_DialogueInstance::OnSpeakingLineFinished(bool bContinue) {
  OnDialogueLineEnded(MakeLineContext(State));
  State.SpeakingLineTimerHandle.Invalidate();
  // Listeners of the event may have stopped the dialogue, so the flag is read after the broadcast.
  if (!State.bActive) return;
  UE_LOG(LogQDDialogueInstance, Verbose, "Speaking line for Dialogue [%s] ended", *DialogueName());
  auto* Content = Cast<UQD_DialogueContentNode>(State.GetCurrentNode(Context));
  if (!bContinue || !HasAuthority() || !IsValid(Content)) return;
  if (State.SpeakingLineIndex + 1 < Num(Content->GetLines())) {
    SpeakLine(State.SpeakingLineIndex + 1);
  } else {
    AdvanceDialogue(0, false);
  }
}

bool AQD_DialogueInstance::InterruptDialogue() {
  if (!HasAuthority()) return false;
  // The first reason that applies is the one logged. A dialogue that was never started is
  // therefore reported as not active.
  const char* Refusal = !State.bActive        ? "Trying to interrupt a dialogue [%s] while it is not active"
                        : !State.bStarted     ? "Trying to interrupt a dialogue [%s] while it is not started"
                        : State.bInterrupted ? "Trying to interrupt a dialogue [%s] while it is already interrupted"
                        : State.bFinished    ? "Trying to interrupt a dialogue [%s] while it is already finished"
                                             : nullptr;
  if (Refusal) {
    UE_LOG(LogQDDialogueInstance, Error, Refusal, *DialogueName());
    return false;
  }
  ClearLineTimer();
  // Must come before bActive is cleared, because an inactive state gives a default line context
  // and listeners would not learn which line ended.
  OnSpeakingLineFinished(false);
  UE_LOG(LogQDDialogueInstance, Verbose, "Interrupt Dialogue [%s]", *DialogueName());
  State.bActive = false;
  State.bInterrupted = true;
  // CurrentNodeIndex is left alone, as ResumeDialogue picks its resumption point from it.
  State.SpeakingLineIndex = 0;
  Push();
  OnDialogueInterrupted.Broadcast(this);
  return true;
}

// Picks a content node to speak again from its first line; when none is found, the dialogue goes
// back to the start node and advances from there.
bool AQD_DialogueInstance::ResumeDialogue() {
  if (!HasAuthority()) return false;
  const char* Refusal = State.bActive          ? "Trying to resume a dialogue [%s] while it is active"
                        : !State.bStarted     ? "Trying to resume a dialogue [%s] while it is not started"
                        : !State.bInterrupted ? "Trying to resume a dialogue [%s] while it is not interrupted"
                        : State.bFinished     ? "Trying to resume a dialogue [%s] while it is already finished"
                                              : nullptr;
  if (Refusal) {
    UE_LOG(LogQDDialogueInstance, Error, Refusal, *DialogueName());
    return false;
  }
  UQD_Dialogue* Dialogue = Context.Dialogue.Get();
  auto ContentAt = [&](int32 Index) -> UQD_DialogueContentNode* {
    if (!IsValid(Dialogue) || Index < 0 || Index >= Num(Dialogue->AllNodes)) return nullptr;
    auto* Node = Cast<UQD_DialogueContentNode>(Dialogue->AllNodes[Index].Get());
    return IsValid(Node) ? Node : nullptr;
  };
  UQD_DialogueBaseNode* Current = State.GetCurrentNode(Context);
  UQD_DialogueBaseNode* Resume = nullptr;
  bool bAfterStart = false;
  if (IsValid(Current)) {
    // Relies on the IngoingNodes the graph's compile filled in. A node directly behind the start
    // can be resumed whether or not it is marked for re-entry.
    for (UQD_CommonGraphNode* In : Current->IngoingNodes) bAfterStart |= Cast<UQD_DialogueStartNode>(In) != nullptr;
  }
  if (bAfterStart) {
    Resume = Current;
  } else if (auto* Content = Cast<UQD_DialogueContentNode>(Current)) {
    if (IsValid(Content) && Content->IsReentryNode()) Resume = Content;
  } else {
    // For a current node without content, such as a delayed action, the path is searched
    // backwards. With path 2, 5, 9 and only 5 marked for re-entry, the dialogue resumes at 5 and
    // the path becomes 2, 5.
    for (int32 I = Num(State.DialoguePath) - 1; I >= 0 && !Resume; --I) {
      UQD_DialogueContentNode* Node = ContentAt(State.DialoguePath[I]);
      if (Node && Node->IsReentryNode()) {
        // Resume at that re-entry node, the path shortened to end with its entry.
        Resume = Node;
        State.DialoguePath.resize(I + 1);
      }
    }
    // With no re-entry node on the path, the first node entered is used.
    if (!Resume && !State.DialoguePath.empty()) Resume = ContentAt(State.DialoguePath[0]);
  }
  // Both flags change before anything is spoken: an inactive state yields an empty line context,
  // and AdvanceDialogue refuses to run.
  State.bActive = true;
  State.bInterrupted = false;
  if (Resume) {
    UE_LOG(LogQDDialogueInstance, Verbose, "Resume Dialogue [%s]", *DialogueName());
    State.SetCurrentNode(Context, Resume);
    SpeakLine(0);
    OnDialogueResumed.Broadcast(this);
    return true;
  }
  State.CurrentNodeIndex = -1;
  if (IsValid(Dialogue)) State.SetCurrentNode(Context, Cast<UQD_DialogueStartNode>(Dialogue->StartNode.Get()));
  UE_LOG(LogQDDialogueInstance, Display,
         "Unable to find resumption point for [%s], starting from start node. This can happen if the first node connected to the start is an action node or something went wrong.",
         *DialogueName());
  return AdvanceDialogue(0, false);
}

// Returns to the unstarted state, after which StartDialogue works again. Locks and the speaker map
// lie outside State and are kept.
void AQD_DialogueInstance::ResetDialogue() {
  if (!HasAuthority()) return;
  ClearLineTimer();
  // The revision goes on counting, for example from 12 to 13. If it began anew, an old request
  // could match again and a client could take the reset state for one it has already shown.
  const int64 Revision = State.Revision;
  State = FQD_DialogueState();
  State.Revision = Revision;
  Push();
}

void AQD_DialogueInstance::AbortDialogue() {
  if (!HasAuthority() || State.bFinished) return;
  ClearLineTimer();
  // An interrupted dialogue has already announced the end of its line, so only an active one does
  // so here.
  if (State.bActive) OnSpeakingLineFinished(false);
  FinishDialogue(false);
}

// Runs on the server when the dialogue ends and on each client when it presents the finished
// state, so both broadcast the event and unregister from their own subsystem.
void AQD_DialogueInstance::FinishDialogue(bool /*bReachedEnd*/) {
  State.bActive = false;
  State.bInterrupted = false;
  State.bFinished = true;
  Push();
  OnDialogueFinished.Broadcast(this);
  UE_LOG(LogQDDialogueInstance, Verbose, "Finish Dialogue [%s]", *DialogueName());
  // The server keeps the actor for ten more seconds, during which the finished state can still
  // reach the clients.
  if (HasAuthority()) SetLifeSpan(10.f);
  if (UQD_DialogueSubsystem* Subsystem = UQD_DialogueSubsystem::Get(this)) Subsystem->UnregisterDialogueInstance(this);
}

void AQD_DialogueInstance::BuildSpeakerTagMap() {
  for (AActor* Participant : Context.Participants) {
    const auto* Answering = dynamic_cast<const IQD_DialogueParticipantInterface*>(Participant);
    if (!IsValid(Participant) || !Answering) continue;
    // If two participants answer to the same tag, the later one wins. Building the map again is
    // harmless, which matters because clients do it for each state they present past the
    // participant check.
    SpeakerTagToActorMap.insert_or_assign(Answering->GetParticipantTag(), Participant);
  }
}

void AQD_DialogueInstance::OnDialogueLineStarted(const FQD_DialogueLineContext& LineContext) {
  OnDialogueLineStartedDelegate.Broadcast(this, LineContext);
}

void AQD_DialogueInstance::OnDialogueLineEnded(const FQD_DialogueLineContext& LineContext) {
  OnDialogueLineEndedDelegate.Broadcast(this, LineContext);
}

// Reasons are a set, not a counter: locking twice with one reason is undone by one unlock, while
// two different reasons must both be removed before the dialogue can advance.
void AQD_DialogueInstance::LockDialogue(FName Reason) { AddUnique(DialogueLocks, Reason); }

void AQD_DialogueInstance::UnlockDialogue(FName Reason) { std::erase(DialogueLocks, Reason); }

// Context and State may arrive in either order, so both notifies try to present and the one that
// completes the picture succeeds.
void AQD_DialogueInstance::OnRep_Context() { PresentReplicatedState(); }
void AQD_DialogueInstance::OnRep_State() { PresentReplicatedState(); }

// Uses LastPresentedState because State already holds the new values. Callers have to run it
// before they overwrite that copy.
void AQD_DialogueInstance::EndPresentedLine() {
  if (LastPresentedState.bActive && LastPresentedState.SpeakingLineIndex != -1 && IsValid(Context.Dialogue.Get())) {
    OnDialogueLineEnded(MakeLineContext(LastPresentedState));
  }
}

// Turns the newest state into events. Revisions can be skipped: a client going from 4 to 7 ends
// the line it showed at 4 and starts the one at 7, with nothing for those between.
void AQD_DialogueInstance::PresentReplicatedState() {
  if (State.Revision == LastPresentedState.Revision) return;
  if (State.bFinished) {
    EndPresentedLine();
    // Stored before finishing, so a further notify with the same revision returns at the top and
    // does not finish twice.
    LastPresentedState = State;
    FinishDialogue(false);
    return;
  }
  if (State.bInterrupted) {
    EndPresentedLine();
    LastPresentedState = State;
    OnDialogueInterrupted.Broadcast(this);
    return;
  }
  // Returning here leaves LastPresentedState as it was, so a later notify tries the same revision
  // again. Finished and interrupted states are handled above because they need no participants.
  if (!IsValid(Context.Dialogue.Get()) || Context.Participants.empty()) return;
  for (AActor* Participant : Context.Participants) {
    if (!IsValid(Participant)) return;
  }
  BuildSpeakerTagMap();
  // The copy outlives the overwrite below; the resume and node-advanced events both depend on what
  // was shown before.
  FQD_DialogueState Previous = LastPresentedState;
  EndPresentedLine();
  LastPresentedState = State;
  // An inactive state at this point, such as after a reset, only ends the line shown before.
  if (!State.bActive) return;
  if (Previous.bInterrupted) OnDialogueResumed.Broadcast(this);
  auto* Content = Cast<UQD_DialogueContentNode>(State.GetCurrentNode(Context));
  if (IsValid(Content) && State.SpeakingLineIndex >= 0 && State.SpeakingLineIndex < Num(Content->GetLines())) {
    OnDialogueLineStarted(MakeLineContext(State));
    // Sent after the line has started, the same order as in AdvanceDialogue, and only when the
    // node changed, not for a further line of the same node.
    if (State.CurrentNodeIndex != Previous.CurrentNodeIndex) OnDialogueNodeAdvanced.Broadcast(this);
  }
}

void AQD_DialogueInstance::Server_StartDialogue() {
  QD_RPC(Server_StartDialogue);
  StartDialogue();
}
void AQD_DialogueInstance::Server_AdvanceDialogue(int32 Choice, int64 ExpectedRevision, bool bWarnOnMissingNextNode) {
  QD_RPC(Server_AdvanceDialogue, Choice, ExpectedRevision, bWarnOnMissingNextNode);
  // Goes through RegisterChoice rather than AdvanceDialogue, which checks neither the revision nor
  // the range of the choice.
  RegisterChoice(Choice, ExpectedRevision, bWarnOnMissingNextNode);
}
void AQD_DialogueInstance::Server_InterruptDialogue() {
  QD_RPC(Server_InterruptDialogue);
  InterruptDialogue();
}
void AQD_DialogueInstance::Server_ResumeDialogue() {
  QD_RPC(Server_ResumeDialogue);
  ResumeDialogue();
}
void AQD_DialogueInstance::Server_ResetDialogue() {
  QD_RPC(Server_ResetDialogue);
  ResetDialogue();
}
