#pragma once
// The quest step that sends the players to look for a lost Druvel: while the step runs, the
// world searches the placed locations of LocationData for DruvelIdentity, and the player whose
// character resolves one of its areas counts as having found the Druvel (a progress event of
// Category, counted as its base counts them).

#include "KestruneGame/Quests/QD_QuestEventVerbs.h"
#include "Object/WeakObjectPtr.h"

class AActor;
class UQD_LocationPrimaryDataAsset;
struct FQD_LostDruvelsSearchRequest;

class UQD_QuestVerb_FindLostDruvel : public UQD_QuestVerb_CountEvents {
  QD_CLASS(UQD_QuestVerb_FindLostDruvel, UQD_QuestVerb_CountEvents)

  void K2_SetupWorldState(UWorld* WorldContext, UQD_QuestAsset* QuestAsset) override;
  void K2_RemoveWorldState(UWorld* WorldContext) override;
  // A player already at a hideout finds the Druvel while the step opens its search, before the
  // step listens for the find: the step is then complete at once.
  bool K2_ShouldComplete(UWorld* WorldContext) override;

  TObjectPtr<UQD_LocationPrimaryDataAsset> LocationData;
  FName DruvelIdentity;
  float SearchRadius = 1000.f;
  float HintRadius = 5000.f;

 private:
  void OnDruvelFound(UWorld* World, const FQD_LostDruvelsSearchRequest& Request, AActor* ResolvedBy);

  FGameplayTag QuestTag;
  // One registration per world the step runs in (a process may run several).
  TMap<TWeakObjectPtr<UWorld>, FDelegateHandle> FoundHandles;
  // Worlds whose search was resolved during the step's set-up.
  TSet<TWeakObjectPtr<UWorld>> FoundDuringSetup;
  bool bSettingUp = false;
};
