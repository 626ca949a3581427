#pragma once
// The quest step that sends the players to look for a lost Druvel: while the step runs, the
// world searches the placed locations of LocationData for DruvelIdentity, and the player whose
// character resolves one of its areas counts as having found the Druvel (a progress event of
// Category, counted as its base counts them).

#include "KestruneGame/LostDruvels/QD_SearchAreaSubsystem.h"
#include "KestruneGame/Quests/QD_QuestEventVerbs.h"

class UQD_LocationPrimaryDataAsset;

class UQD_QuestVerb_FindLostDruvel : public UQD_QuestVerb_CountEvents {
  QD_CLASS(UQD_QuestVerb_FindLostDruvel, UQD_QuestVerb_CountEvents)

  void K2_SetupWorldState(UWorld* WorldContext, UQD_QuestAsset* QuestAsset) override;
  void K2_RemoveWorldState(UWorld* WorldContext) override;
  void OnSearchAreaResolved(FQD_SearchAreaHandle Handle, AActor* ResolvedBy);

  TObjectPtr<UQD_LocationPrimaryDataAsset> LocationData;
  FName DruvelIdentity;
  float SearchRadius = 1000.f;
  float HintRadius = 5000.f;

 private:
  FGameplayTag QuestTag;
};
