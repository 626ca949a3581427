#pragma once
// What a quest-giving character says: character quest bundles pair quests with the dialogue to
// offer each, the one while it runs and the one when it is ready to hand in; the provider
// component asks its bundles in order for the dialogue that fits the quest state now, its
// rumour bundle last. It only reads the quest state: the dialogues' own actions move quests on.

#include "Core/CoreMinimal.h"
#include "Framework/DataAsset.h"
#include "Tags/GameplayTag.h"
#include "World/ActorComponent.h"

class AQD_QuestReplicationActor;
class UQD_Dialogue;
class UQD_QuestAsset;
class UQD_QuestStartCondition;

struct FQD_CharacterQuestBundleEntry {
  QD_STRUCT(FQD_CharacterQuestBundleEntry)

  TObjectPtr<UQD_QuestAsset> QuestAsset;
  // While the quest is pending and its start conditions are met.
  TObjectPtr<UQD_Dialogue> QuestStartDialogue;
  TObjectPtr<UQD_Dialogue> QuestActiveDialogue;
  // While the quest is ready for turn-in (before the active one).
  TObjectPtr<UQD_Dialogue> QuestFinishDialogue;
};

class UQD_CharacterQuestBundle : public UDataAsset {
  QD_CLASS(UQD_CharacterQuestBundle, UDataAsset)

  // Whether every entry's quest of that type is completed (true without entries).
  bool AllQuestsOfTypeCompleted(const UObject* WorldContextObject, FGameplayTag QuestType) const;
  // Every condition exists and is met (true without conditions).
  bool AreConditionsMet(const UObject* WorldContextObject) const;
  // The first entry's dialogue that fits the quest state, when the conditions are met.
  virtual UQD_Dialogue* GetCurrentDialogue(const UObject* WorldContextObject) const;
  UQD_Dialogue* GetDialogueFromEntry(const FQD_CharacterQuestBundleEntry& InEntry,
                                     AQD_QuestReplicationActor* InQuestReplicationActor) const;

  TArray<FQD_CharacterQuestBundleEntry> Entries;
  TArray<TObjectPtr<UQD_QuestStartCondition>> Conditions;
};

class UQD_QuestProviderComponent : public UActorComponent {
  QD_CLASS(UQD_QuestProviderComponent, UActorComponent)

  void AddQuestBundle(UQD_CharacterQuestBundle* QuestBundle);
  void RemoveQuestBundle(UQD_CharacterQuestBundle* QuestBundle);
  UQD_Dialogue* GetCurrentQuestDialogue(const UObject* WorldContextObject) const;

  // Asked when no bundle has a dialogue; set by scripts.
  TObjectPtr<UQD_CharacterQuestBundle> RumourBundle;
  TArray<TObjectPtr<UQD_CharacterQuestBundle>> QuestBundles;
};
