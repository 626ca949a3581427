#pragma once
// The quest state's part of a world save: the replication actor's lists and the server's tracked
// quest, copied in just before a save and back once a save has been loaded.

#include "Core/CoreMinimal.h"
#include "KestruneGame/Quests/QD_QuestTypes.h"
#include "Object/Object.h"
#include "QD_SaveLoadHandler.h"

class UQD_QuestSubsystemSaveObject : public UObject {
  QD_CLASS(UQD_QuestSubsystemSaveObject, UObject)

 private:
  friend class UQD_QuestStateSubsystemSaveHandler;

  FGameplayTag CurrentlyTrackedQuest;
  TArray<FGameplayTag> CompletedQuests;
  TArray<FQD_QuestObjective> CompletedObjectives;
  TArray<FGameplayTag> ActiveQuests;
  TArray<FQD_ActiveQuestObjective> ActiveObjectives;
  TArray<FGameplayTag> QuestsReadyForTurnIn;
};

class UQD_QuestStateSubsystemSaveHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_QuestStateSubsystemSaveHandler, UQD_SaveLoadHandler)

  void PrepareSave(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
  void OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};
