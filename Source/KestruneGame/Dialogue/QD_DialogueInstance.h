#pragma once
// AQD_DialogueInstance: the replicated actor playing one dialogue for its participants. The
// server walks the graph, runs the actions and counts lines; it publishes its progress in
// Context and State, raising Revision at every change, and every machine raises the same line
// and node events from them. The starting player owns the actor, so only that player's client
// may drive it, and only with the revision it last saw.

#include "Object/Delegates.h"
#include "KestruneGame/Dialogue/QD_DialogueAsset.h"
#include "World/Actor.h"
#include "World/TimerManager.h"

class AQD_DialogueInstance;
class UQD_DialogueBaseNode;

DECLARE_LOG_CATEGORY_EXTERN(LogQDDialogueInstance, Log, All);

struct FQD_DialogueState {
  QD_STRUCT(FQD_DialogueState)

  // The node at CurrentNodeIndex of the asset, cached with the index.
  UQD_DialogueBaseNode* GetCurrentNode(const FQD_DialogueContext& Context);
  void SetCurrentNode(const FQD_DialogueContext& Context, UQD_DialogueBaseNode* Node);

  bool bStarted = false;
  bool bActive = false;
  bool bInterrupted = false;
  bool bFinished = false;
  int32 SpeakingLineIndex = -1;
  int64 Revision = 0;
  TArray<int32> DialoguePath;
  FTimerHandle SpeakingLineTimerHandle;
  int32 CurrentNodeIndex = -1;
  int32 CachedNodeIndex = -1;
  TObjectPtr<UQD_DialogueBaseNode> CachedCurrentNode;
};

struct FQD_DialogueLineContext {
  QD_STRUCT(FQD_DialogueLineContext)
  int64 Revision = 0;
  FGameplayTag Speaker;
  FText SpeakerName;
  FQD_DialogueLine Line;
  double Duration = 0.0;
  TArray<FQD_DialogueChoice> Choices;
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnDialogueEvent, AQD_DialogueInstance*, Instance);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FOnDialogueLineEvent, AQD_DialogueInstance*, Instance,
                                             const FQD_DialogueLineContext&, LineContext);

class AQD_DialogueInstance : public AActor {
  QD_CLASS(AQD_DialogueInstance, AActor)

  AQD_DialogueInstance();

  // ---- Server operations (no effect and false without authority) ----
  bool StartDialogue();
  // Advances with Choice when the client saw ExpectedRevision and the choice is offered now.
  bool RegisterChoice(int32 Choice, int64 ExpectedRevision, bool bWarnOnMissingNextNode);
  bool InterruptDialogue();
  bool ResumeDialogue();
  void ResetDialogue();
  void AbortDialogue();

  FQD_DialogueLineContext GetCurrentDialogueLine();
  FQD_DialogueContext GetDialogueContext() const { return Context; }
  bool HasStarted() const { return State.bStarted; }
  bool IsActive() const { return State.bActive; }
  bool IsInterrupted() const { return State.bInterrupted; }
  bool HasEnded() const { return State.bFinished; }
  const FQD_DialogueState& GetState() const { return State; }
  UQD_DialogueBaseNode* GetCurrentNode() { return State.GetCurrentNode(Context); }

  // A named lock stops advancing until every copy of it is removed.
  void LockDialogue(FName Reason);
  void UnlockDialogue(FName Reason);
  // The line timer's callback: ends the line and, when told, continues the dialogue.
  void OnSpeakingLineFinished(bool bContinueAfterFinish);
  // Moves on from the current line or node (server); the delayed actions' way to continue.
  bool AdvanceDialogue(int32 Choice, bool bWarnOnMissingNextNode);

  // ---- Remote calls, accepted only from the owning client ----
  void Server_StartDialogue();
  void Server_AdvanceDialogue(int32 Choice, int64 ExpectedRevision, bool bWarnOnMissingNextNode);
  void Server_InterruptDialogue();
  void Server_ResumeDialogue();
  void Server_ResetDialogue();

  FOnDialogueEvent OnDialogueResumed;
  FOnDialogueEvent OnDialogueInterrupted;
  FOnDialogueEvent OnDialogueFinished;
  FOnDialogueEvent OnDialogueNodeAdvanced;
  FOnDialogueLineEvent OnDialogueLineStartedDelegate;
  FOnDialogueLineEvent OnDialogueLineEndedDelegate;

  FQD_DialogueContext Context;
  FQD_DialogueState State;
  TMap<FGameplayTag, TObjectPtr<AActor>> SpeakerTagToActorMap;
  TArray<FName> DialogueLocks;
  TObjectPtr<APlayerController> LocalPlayerController;

 protected:
  virtual void FinishDialogue(bool bReachedEnd);
  virtual void BuildSpeakerTagMap();
  virtual void OnDialogueLineStarted(const FQD_DialogueLineContext& LineContext);
  virtual void OnDialogueLineEnded(const FQD_DialogueLineContext& LineContext);
  virtual FText GetSpeakerName(FGameplayTag SpeakerTag) const { return FText(); }

  void SpeakLine(int32 LineIndex);
  FQD_DialogueLineContext MakeLineContext(FQD_DialogueState& InState);
  FString DialogueName() const;

 private:
  void OnRep_Context();
  void OnRep_State();
  void PresentReplicatedState();
  void EndPresentedLine();
  void Push();
  void ClearLineTimer();

  FQD_DialogueState LastPresentedState;
};
