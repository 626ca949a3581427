#pragma once
// A quest action that plays a dialogue scene for the player who moved the quest on: the scene
// takes that player's character as its participant and the player into it.

#include "KestruneGame/Quests/QD_QuestVerbs.h"

class UQD_Dialogue;

class UQD_QuestAction_PlayDialogueScene : public UQD_QuestAction {
  QD_CLASS(UQD_QuestAction_PlayDialogueScene, UQD_QuestAction)

  // Only a missing dialogue holds the quest back: a player without a character (gone, or
  // between characters) just misses the scene.
  bool CanExecute(UWorld* World, APlayerState* PlayerContext) override;
  void ExecuteAction(UWorld* World, APlayerState* PlayerContext) override;

  TObjectPtr<UQD_Dialogue> Dialogue;
};
