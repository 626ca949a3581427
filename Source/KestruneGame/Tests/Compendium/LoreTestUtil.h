#pragma once
// Lore entries for tests: JSON members for KestruneTest::MakeLoreAsset, the categories the lore
// component loads, and quest completions on a world's callback bus.

#include "Framework/PrimaryDataAsset.h"
#include "KestruneGame/Compendium/QD_LoreCompendiumPluginSettings.h"
#include "KestruneGame/Compendium/QD_LoreDataAsset.h"
#include "KestruneGame/Quests/QD_QuestVerbs.h"
#include "Object/InstancedStruct.h"
#include "Object/UObjectGlobals.h"
#include "QD_CallbackSubsystem.h"
#include "Tags/GameplayTagsManager.h"
#include "Framework/PlayerState.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace LoreTest {

inline FGameplayTag Tag(const char* Name) { return UGameplayTagsManager::Get().AddNativeGameplayTag(FName(Name)); }

inline FString Default() { return R"("bUnlockedByDefault": true)"; }

// A trigger that fires when the quest Quest finishes.
inline FString Trigger(const char* Quest) {
  Tag(Quest);
  return FString(R"({"Class": "/Script/KestruneGame.QD_QuestStartTrigger_FinishedQuest", "Properties": {"QuestTag": {"TagName": ")") +
         Quest + "\"}}}";
}
inline FString FinishTrigger(const char* Quest) { return FString(R"("Trigger": )") + Trigger(Quest); }

// One additional slot, unlocked by Quest when given.
inline FString Slot(const char* SlotTag, const char* Quest = nullptr) {
  Tag(SlotTag);
  FString Properties = FString(R"("AdditionalSlotTag": {"TagName": ")") + SlotTag + "\"}";
  if (Quest) Properties += FString(R"(, "Trigger": )") + Trigger(Quest);
  return FString(R"("AdditionalSlots": [{"Class": "/Script/KestruneGame.QD_KestruneLoreAdditionalSlotData", "Properties": {)") +
         Properties + "}}]";
}

// The bus takes events about a player only: the world's first player state, made when none is.
inline void Finish(UWorld* World, const char* Quest) {
  FQD_QuestTrigger_FinishedQuest Payload;
  Payload.QuestTag = Tag(Quest);
  TActorIterator<APlayerState> It(World);
  Payload.PlayerContext = It ? *It : World->SpawnActor<APlayerState>();
  UQD_CallbackSubsystem::Get(World)->EmitCallback(TAG_Triggers_FinishedQuest.GetTag(), FInstancedStruct::Make(Payload));
}

// The lore categories while the object lives.
class FScopedLoreCategories {
 public:
  explicit FScopedLoreCategories(TArray<FPrimaryAssetType> Types) : Settings(Mutable()), Saved(Settings->LoreAssetTypes) {
    Settings->LoreAssetTypes = std::move(Types);
  }
  ~FScopedLoreCategories() { Settings->LoreAssetTypes = Saved; }
  FScopedLoreCategories(const FScopedLoreCategories&) = delete;
  FScopedLoreCategories& operator=(const FScopedLoreCategories&) = delete;

 private:
  static UQD_LoreCompendiumPluginSettings* Mutable() {
    return const_cast<UQD_LoreCompendiumPluginSettings*>(UQD_LoreCompendiumPluginSettings::GetDefaultSettings());
  }
  UQD_LoreCompendiumPluginSettings* Settings;
  TArray<FPrimaryAssetType> Saved;
};

// Lets go of every lore entry a test made.
inline void ForgetLoreAssets() {
  for (UQD_LoreDataAsset* Asset : TObjectRange<UQD_LoreDataAsset>(false)) Asset->MarkAsGarbage();
}

}  // namespace LoreTest
