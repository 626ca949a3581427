/*
 * Copies the replication actor's quest lists and the tracked quest into the save object before a
 * save, and puts them back after a load. PrepareSave takes the lists over unfiltered; OnLoaded
 * drops entries with unknown quest tags, fills the actor, then restores tracking and the trigger
 * registrations. Those two steps come last because they read the actor's restored lists.
 */
#include "KestruneGame/Quests/QD_QuestSave.h"

#include "KestruneGame/Quests/QD_QuestReplicationActor.h"
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"
#include "Object/Reflection.h"
#include "QD_Utils.h"
#include "Tags/GameplayTagsManager.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_QuestSubsystemSaveObject, KestruneGame) {
  QD_PROPERTY(R, CurrentlyTrackedQuest, CPF_SaveGame);
  QD_PROPERTY(R, CompletedQuests, CPF_SaveGame);
  QD_PROPERTY(R, CompletedObjectives, CPF_SaveGame);
  QD_PROPERTY(R, ActiveQuests, CPF_SaveGame);
  QD_PROPERTY(R, ActiveObjectives, CPF_SaveGame);
  QD_PROPERTY(R, QuestsReadyForTurnIn, CPF_SaveGame);
}

QD_IMPLEMENT_CLASS(UQD_QuestStateSubsystemSaveHandler, KestruneGame) {}

void UQD_QuestStateSubsystemSaveHandler::PrepareSave(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::PrepareSave(Object, Record);
  auto* Save = Cast<UQD_QuestSubsystemSaveObject>(Object);
  const AQD_QuestReplicationActor* Actor = UQD_QuestStateSubsystem::GetQuestReplicationActor(Object);
  const UQD_QuestStateSubsystem* Subsystem = UQD_QuestStateSubsystem::Get(Object);
  if (!Save || !Actor || !Subsystem) return;
  Save->ActiveObjectives = Actor->ActiveObjectives;
  Save->CompletedObjectives = Actor->CompletedObjectives;
  Save->ActiveQuests = Actor->ActiveQuests;
  Save->CompletedQuests = Actor->CompletedQuests;
  Save->QuestsReadyForTurnIn = Actor->QuestsReadyForTurnIn;
  Save->CurrentlyTrackedQuest = Subsystem->GetCurrentlyTrackedQuest();
}

void UQD_QuestStateSubsystemSaveHandler::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::OnLoaded(Object, Record);
  UQD_QuestStateSubsystem* Subsystem = UQD_QuestStateSubsystem::Get(Object);
  if (!Subsystem || !Subsystem->IsWorldUsable() || !QD_Utils::IsNotNetClient(Subsystem)) return;
  // A save may be loaded before the quest assets are, so the actor is created here if needed. If
  // that fails, bInitializedFromSave stays false and OnQuestAssetsLoaded can still create it.
  if (!Subsystem->bInitialized) Subsystem->InitializeReplicationActor();
  AQD_QuestReplicationActor* Actor = Subsystem->QuestReplicationActor.Get();
  if (!IsValid(Actor) || Actor->IsActorBeingDestroyed()) return;
  if (const auto* Save = Cast<UQD_QuestSubsystemSaveObject>(Object)) {
    // Entries whose quest tag the game no longer knows name nothing: they are dropped, with one
    // warning for the lot.
    int32 Stale = 0;
    auto IsKnown = [](const FGameplayTag& Tag) {
      // With false, an unregistered name gives an empty tag instead of an error.
      return UGameplayTagsManager::Get().RequestGameplayTag(Tag.GetTagName(), false).IsValid();
    };
    auto KeepTags = [&](const TArray<FGameplayTag>& Tags) {
      TArray<FGameplayTag> Kept;
      // Both branches must have type void, as push_back does, hence the void(++Stale).
      for (const FGameplayTag& Tag : Tags) IsKnown(Tag) ? Kept.push_back(Tag) : void(++Stale);
      return Kept;
    };
    TArray<FQD_QuestObjective> Completed;
    for (const FQD_QuestObjective& Objective : Save->CompletedObjectives) {
      IsKnown(Objective.Quest) ? Completed.push_back(Objective) : void(++Stale);
    }
    TArray<FQD_ActiveQuestObjective> Active;
    for (const FQD_ActiveQuestObjective& Entry : Save->ActiveObjectives) {
      IsKnown(Entry.QuestObjective.Quest) ? Active.push_back(Entry) : void(++Stale);
    }
    Actor->CompletedObjectives = std::move(Completed);
    Actor->ActiveObjectives = std::move(Active);
    Actor->ActiveQuests = KeepTags(Save->ActiveQuests);
    Actor->CompletedQuests = KeepTags(Save->CompletedQuests);
    Actor->QuestsReadyForTurnIn = KeepTags(Save->QuestsReadyForTurnIn);
    // The count spans all five lists: a removed quest that was active with two active objectives
    // adds three. KeepTags counts too, so this test must follow the last assignment.
    if (Stale > 0) {
      UE_LOG(LogQDQuestStateSubsystem, Warning, "Skipped %d saved quest entries whose quest is no longer known", Stale);
    }
    // TrackQuest refuses a tag missing from ActiveQuests, so a tracked quest dropped above leaves
    // the present tracking as it is.
    Subsystem->TrackQuest(Save->CurrentlyTrackedQuest);
    Subsystem->RebuildTriggerRegistrations();
  }
  Subsystem->bInitializedFromSave = true;
}
