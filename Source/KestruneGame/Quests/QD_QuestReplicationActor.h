#pragma once
// The one actor per world that holds the world's quest state and carries it to every machine.
// The server writes the lists; six reliable multicasts announce each change so that every
// machine fires the events at the moment of the change, adding what replication has not yet
// brought.

#include "Core/CoreMinimal.h"
#include "KestruneGame/Quests/QD_QuestTypes.h"
#include "Object/Delegates.h"
#include "World/Actor.h"

class APlayerState;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnObjectiveEvent, FQD_QuestObjective, Objective);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FOnQuestEvent, FGameplayTag, QuestTag, APlayerState*, EffectingPlayer);

class AQD_QuestReplicationActor : public AActor {
  QD_CLASS(AQD_QuestReplicationActor, AActor)

  AQD_QuestReplicationActor();

  void BeginPlay() override;

  TArray<FGameplayTag> GetActiveQuests() const { return ActiveQuests; }
  TArray<FGameplayTag> GetCompletedQuests() const { return CompletedQuests; }
  TArray<FGameplayTag> GetQuestsReadyForTurnIn() const { return QuestsReadyForTurnIn; }
  TArray<FQD_ActiveQuestObjective> GetActiveObjectives() const { return ActiveObjectives; }
  TArray<FQD_QuestObjective> GetCompletedObjectives() const { return CompletedObjectives; }
  TArray<FQD_QuestObjective> GetActiveObjectivesForQuest(FGameplayTag Quest) const;
  TArray<FQD_QuestObjective> GetCompletedObjectivesForQuest(FGameplayTag Quest) const;
  FInstancedStruct GetQuestObjectiveState(const FQD_QuestObjective& Objective) const;
  FInstancedStruct GetQuestObjectiveAuxState(const FQD_QuestObjective& Objective) const;
  bool IsQuestActive(FGameplayTag Quest) const { return Contains(ActiveQuests, Quest); }
  bool IsQuestCompleted(FGameplayTag Quest) const { return Contains(CompletedQuests, Quest); }
  bool IsQuestReadyForTurnIn(FGameplayTag Quest) const { return Contains(QuestsReadyForTurnIn, Quest); }
  bool IsQuestPendingActivation(FGameplayTag Quest) const { return !IsQuestActive(Quest) && !IsQuestCompleted(Quest); }
  bool IsObjectiveActive(const FQD_QuestObjective& Objective) const { return FindActiveObjective(Objective) != nullptr; }
  bool IsObjectiveCompleted(const FQD_QuestObjective& Objective) const { return Contains(CompletedObjectives, Objective); }

  virtual void MC_MarkQuestReadyForTurnIn(FGameplayTag Quest);
  virtual void MC_CompleteQuest(FGameplayTag Quest, APlayerState* EffectingPlayer);
  virtual void MC_ActivateQuest(FGameplayTag Quest, APlayerState* EffectingPlayer);
  virtual void MC_CompleteObjective(FQD_QuestObjective Objective);
  virtual void MC_ActivateObjective(FQD_QuestObjective Objective, FInstancedStruct RepresentationState);
  virtual void MC_OnRepresentationChanged(FQD_QuestObjective Objective, FInstancedStruct RepresentationState);

  void OnRep_ActiveQuests(const TArray<FGameplayTag>& PreviousActiveQuests);

  // The entry of an active objective; none when it is not active.
  FQD_ActiveQuestObjective* FindActiveObjective(const FQD_QuestObjective& Objective);
  const FQD_ActiveQuestObjective* FindActiveObjective(const FQD_QuestObjective& Objective) const;

  FOnObjectiveEvent OnObjectiveRepresentationChanged;
  FOnQuestEvent OnQuestActivated;
  FOnQuestEvent OnQuestCompleted;
  FOnObjectiveEvent OnObjectiveActivated;
  FOnObjectiveEvent OnObjectiveCompleted;

 private:
  // The server's quest state subsystem and save handler write the lists directly.
  friend class UQD_QuestStateSubsystem;
  friend class UQD_QuestStateSubsystemSaveHandler;

  TArray<FGameplayTag> CompletedQuests;
  TArray<FQD_QuestObjective> CompletedObjectives;
  TArray<FGameplayTag> ActiveQuests;
  TArray<FQD_ActiveQuestObjective> ActiveObjectives;
  TArray<FGameplayTag> QuestsReadyForTurnIn;
};
