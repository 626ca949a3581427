/*
 * Starts a dialogue scene from a quest: the player state leads to the controller, its pawn becomes
 * the scene's participant, and the controller then enters the new scene.
 */
#include "KestruneGame/Dialogue/QD_QuestAction_PlayDialogueScene.h"

#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Dialogue/QD_DialogueAsset.h"
#include "KestruneGame/Dialogue/QD_DialogueScene.h"
#include "KestruneGame/Dialogue/QD_DialogueSubsystem.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_QuestAction_PlayDialogueScene, KestruneGame) { QD_PROPERTY(R, Dialogue, CPF_Edit); }

namespace {
// Gives null for an invalid player state and for an owner that is not a player controller.
APlayerController* ControllerOf(const APlayerState* PlayerState) {
  return IsValid(PlayerState) ? Cast<APlayerController>(PlayerState->GetOwner()) : nullptr;
}
}  // namespace

bool UQD_QuestAction_PlayDialogueScene::CanExecute(UWorld* World, APlayerState* PlayerContext) { return IsValid(Dialogue.Get()); }

void UQD_QuestAction_PlayDialogueScene::ExecuteAction(UWorld* World, APlayerState* PlayerContext) {
  APlayerController* Controller = ControllerOf(PlayerContext);
  UQD_DialogueSubsystem* Dialogues = UQD_DialogueSubsystem::Get(World);
  // The dialogue is tested again, so running the action without CanExecute does nothing instead of
  // creating an empty scene.
  if (!Controller || !Dialogues || !IsValid(Dialogue.Get())) return;
  APawn* Pawn = Controller->GetPawn();
  if (!IsValid(Pawn)) return;
  auto* Scene = Cast<AQD_DialogueScene>(
      Dialogues->CreateDialogueInstance(Dialogue.Get(), AQD_DialogueScene::StaticClass(), Controller, {Pawn}));
  // The flag enters the player as a participant, whose choices count.
  if (Scene) Scene->EnterDialogueScene(Controller, true);
}
