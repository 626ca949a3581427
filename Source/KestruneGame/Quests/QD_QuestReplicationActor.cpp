/*
 * Holds the shared quest state, as lists of active and completed quests and objectives, and tells
 * every machine when it changes. State travels two ways: the lists replicate as properties, and
 * reliable multicasts apply the same change and then fire the delegates. The server's quest code
 * writes the lists before it multicasts, and on a client either way may arrive first, so the
 * multicast bodies must tolerate a change that is already in place. They also keep the subsystem's
 * tracked quest in step.
 */
#include "KestruneGame/Quests/QD_QuestReplicationActor.h"

#include "Framework/PlayerState.h"
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "World/World.h"

namespace {
const EFunctionFlags ReliableMulticast = FUNC_Net | FUNC_NetMulticast | FUNC_NetReliable;
const EFunctionFlags PureQuery = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const;
}  // namespace

// ActiveQuests alone has a notify, used to pick a quest to track; the other lists replicate
// silently. MC_MarkQuestReadyForTurnIn is the one multicast that scripts may call.
QD_IMPLEMENT_CLASS(AQD_QuestReplicationActor, KestruneGame) {
  QD_PROPERTY(R, OnObjectiveRepresentationChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnQuestActivated, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnQuestCompleted, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnObjectiveActivated, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnObjectiveCompleted, CPF_BlueprintAssignable);
  // Registered in replication order.
  QD_PROPERTY(R, ActiveQuests, CPF_Transient).RepNotify(&AQD_QuestReplicationActor::OnRep_ActiveQuests);
  QD_PROPERTY(R, ActiveObjectives, CPF_Transient).Replicated();
  QD_PROPERTY(R, CompletedQuests, CPF_Transient).Replicated();
  QD_PROPERTY(R, CompletedObjectives, CPF_Transient).Replicated();
  QD_PROPERTY(R, QuestsReadyForTurnIn, CPF_Transient).Replicated();
  QD_FUNCTION(R, OnRep_ActiveQuests, FUNC_Native, {"PreviousActiveQuests"});
  QD_FUNCTION(R, MC_MarkQuestReadyForTurnIn, ReliableMulticast | FUNC_BlueprintCallable, {"Quest"});
  QD_FUNCTION(R, MC_CompleteQuest, ReliableMulticast, {"Quest", "EffectingPlayer"});
  QD_FUNCTION(R, MC_ActivateQuest, ReliableMulticast, {"Quest", "EffectingPlayer"});
  QD_FUNCTION(R, MC_CompleteObjective, ReliableMulticast, {"Objective"});
  QD_FUNCTION(R, MC_ActivateObjective, ReliableMulticast, {"Objective", "RepresentationState"});
  QD_FUNCTION(R, MC_OnRepresentationChanged, ReliableMulticast, {"Objective", "RepresentationState"});
  QD_FUNCTION(R, GetActiveQuests, PureQuery);
  QD_FUNCTION(R, GetCompletedQuests, PureQuery);
  QD_FUNCTION(R, GetQuestsReadyForTurnIn, PureQuery);
  QD_FUNCTION(R, GetActiveObjectives, PureQuery);
  QD_FUNCTION(R, GetCompletedObjectives, PureQuery);
  QD_FUNCTION(R, GetActiveObjectivesForQuest, PureQuery, {"Quest"});
  QD_FUNCTION(R, GetCompletedObjectivesForQuest, PureQuery, {"Quest"});
  QD_FUNCTION(R, GetQuestObjectiveState, PureQuery, {"Objective"});
  QD_FUNCTION(R, GetQuestObjectiveAuxState, PureQuery, {"Objective"});
  QD_FUNCTION(R, IsQuestActive, PureQuery, {"Quest"});
  QD_FUNCTION(R, IsQuestCompleted, PureQuery, {"Quest"});
  QD_FUNCTION(R, IsQuestReadyForTurnIn, PureQuery, {"Quest"});
  QD_FUNCTION(R, IsQuestPendingActivation, PureQuery, {"Quest"});
  QD_FUNCTION(R, IsObjectiveActive, PureQuery, {"Objective"});
  QD_FUNCTION(R, IsObjectiveCompleted, PureQuery, {"Objective"});
}

AQD_QuestReplicationActor::AQD_QuestReplicationActor() {
  bReplicates = true;
  // Every client gets the lists and multicasts wherever its player stands; distance must not cut
  // anyone off from quest state.
  bAlwaysRelevant = true;
  PrimaryActorTick.bCanEverTick = false;
}

void AQD_QuestReplicationActor::BeginPlay() {
  Super::BeginPlay();
  // Also runs on clients once the actor has reached them, so code that needs the quest lists can
  // wait for this broadcast instead of polling.
  if (UQD_QuestStateSubsystem* Subsystem = UQD_QuestStateSubsystem::Get(this)) {
    Subsystem->OnQuestReplicationActorBecameAvailable.Broadcast(this);
  }
}

TArray<FQD_QuestObjective> AQD_QuestReplicationActor::GetActiveObjectivesForQuest(FGameplayTag Quest) const {
  TArray<FQD_QuestObjective> Result;
  for (const FQD_ActiveQuestObjective& Entry : ActiveObjectives) {
    if (Entry.QuestObjective.Quest == Quest) Result.push_back(Entry.QuestObjective);
  }
  return Result;
}

TArray<FQD_QuestObjective> AQD_QuestReplicationActor::GetCompletedObjectivesForQuest(FGameplayTag Quest) const {
  TArray<FQD_QuestObjective> Result;
  for (const FQD_QuestObjective& Objective : CompletedObjectives) {
    if (Objective.Quest == Quest) Result.push_back(Objective);
  }
  return Result;
}

// The pointer leads into ActiveObjectives and is valid only until that array gains or loses an
// entry, so use it before any call that may activate or complete an objective.
FQD_ActiveQuestObjective* AQD_QuestReplicationActor::FindActiveObjective(const FQD_QuestObjective& Objective) {
  for (FQD_ActiveQuestObjective& Entry : ActiveObjectives) {
    if (Entry.QuestObjective == Objective) return &Entry;
  }
  return nullptr;
}

const FQD_ActiveQuestObjective* AQD_QuestReplicationActor::FindActiveObjective(const FQD_QuestObjective& Objective) const {
  // Casting const away is sound here: the search changes nothing, and the result is const again.
  return const_cast<AQD_QuestReplicationActor*>(this)->FindActiveObjective(Objective);
}

FInstancedStruct AQD_QuestReplicationActor::GetQuestObjectiveState(const FQD_QuestObjective& Objective) const {
  const FQD_ActiveQuestObjective* Entry = FindActiveObjective(Objective);
  // An objective that is not active gives an empty struct. Completion erases the entry, so its
  // last representation cannot be read here afterwards.
  return Entry ? Entry->RepresentationState : FInstancedStruct();
}

FInstancedStruct AQD_QuestReplicationActor::GetQuestObjectiveAuxState(const FQD_QuestObjective& Objective) const {
  const FQD_ActiveQuestObjective* Entry = FindActiveObjective(Objective);
  // Entries added by the multicasts below have an empty aux state; ActivateObjective on the server
  // stores the real one.
  return Entry ? Entry->AuxState : FInstancedStruct();
}

// ---- Multicasts: the same on the server and on every client ---------------------------------

void AQD_QuestReplicationActor::MC_ActivateQuest(FGameplayTag Quest, APlayerState* EffectingPlayer) {
  QD_RPC(MC_ActivateQuest, Quest, EffectingPlayer);
  // On the server ActivateQuest has already added the quest, and on a client the replicated list
  // may have. AddUnique keeps it to one entry in both cases.
  AddUnique(ActiveQuests, Quest);
  UQD_QuestStateSubsystem* Subsystem = UQD_QuestStateSubsystem::Get(this);
  if (Subsystem && !Subsystem->GetCurrentlyTrackedQuest().IsValid()) Subsystem->TrackQuest(Quest);
  OnQuestActivated.Broadcast(Quest, EffectingPlayer);
}

void AQD_QuestReplicationActor::MC_ActivateObjective(FQD_QuestObjective Objective, FInstancedStruct RepresentationState) {
  QD_RPC(MC_ActivateObjective, Objective, RepresentationState);
  // An existing entry is left alone: on the server it holds the aux state, which a new entry built
  // from these arguments would lose.
  if (!FindActiveObjective(Objective)) ActiveObjectives.push_back({Objective, RepresentationState, {}});
  OnObjectiveActivated.Broadcast(Objective);
  OnObjectiveRepresentationChanged.Broadcast(Objective);
}

void AQD_QuestReplicationActor::MC_CompleteObjective(FQD_QuestObjective Objective) {
  QD_RPC(MC_CompleteObjective, Objective);
  // On the server CompleteObjective has already moved the objective, so this and the loop below
  // change nothing there and only the broadcast remains.
  AddUnique(CompletedObjectives, Objective);
  for (auto It = ActiveObjectives.begin(); It != ActiveObjectives.end(); ++It) {
    if (It->QuestObjective == Objective) {
      // Erasing invalidates the iterator, so the loop must stop at once.
      ActiveObjectives.erase(It);
      break;
    }
  }
  OnObjectiveCompleted.Broadcast(Objective);
}

void AQD_QuestReplicationActor::MC_CompleteQuest(FGameplayTag Quest, APlayerState* EffectingPlayer) {
  QD_RPC(MC_CompleteQuest, Quest, EffectingPlayer);
  AddUnique(CompletedQuests, Quest);
  // ActiveQuests is not touched here: CompleteQuest removes the quest on the server, and
  // replication of that list carries the removal to clients.
  RemoveAll(QuestsReadyForTurnIn, Quest);
  UQD_QuestStateSubsystem* Subsystem = UQD_QuestStateSubsystem::Get(this);
  // Tracking is cleared only if it points at this quest, so a player who follows another one keeps
  // it.
  if (Subsystem && Subsystem->GetCurrentlyTrackedQuest() == Quest) Subsystem->TrackQuest(FGameplayTag());
  OnQuestCompleted.Broadcast(Quest, EffectingPlayer);
}

void AQD_QuestReplicationActor::MC_MarkQuestReadyForTurnIn(FGameplayTag Quest) {
  QD_RPC(MC_MarkQuestReadyForTurnIn, Quest);
  // Marking a quest that is not active does nothing, and marking it twice leaves one entry.
  // MC_CompleteQuest takes the mark away again.
  if (IsQuestActive(Quest)) AddUnique(QuestsReadyForTurnIn, Quest);
}

void AQD_QuestReplicationActor::MC_OnRepresentationChanged(FQD_QuestObjective Objective,
                                                           FInstancedStruct RepresentationState) {
  QD_RPC(MC_OnRepresentationChanged, Objective, RepresentationState);
  if (FQD_ActiveQuestObjective* Entry = FindActiveObjective(Objective)) {
    Entry->RepresentationState = RepresentationState;
  } else {
    // The update may arrive before the list that holds the objective, so a missing entry is
    // created, with an empty aux state, rather than the update being dropped.
    ActiveObjectives.push_back({Objective, RepresentationState, {}});
  }
  OnObjectiveRepresentationChanged.Broadcast(Objective);
}

void AQD_QuestReplicationActor::OnRep_ActiveQuests(const TArray<FGameplayTag>& PreviousActiveQuests) {
  UQD_QuestStateSubsystem* Subsystem = UQD_QuestStateSubsystem::Get(this);
  if (!Subsystem) return;
  for (const FGameplayTag& Quest : ActiveQuests) {
    // Only newly added quests count. If the list goes from {A} to {A, B} with nothing tracked, B
    // is tracked; A is skipped, so a player who stopped tracking it does not get it back. Removed
    // quests are ignored.
    if (Contains(PreviousActiveQuests, Quest)) continue;
    if (!Subsystem->GetCurrentlyTrackedQuest().IsValid()) Subsystem->TrackQuest(Quest);
  }
}
