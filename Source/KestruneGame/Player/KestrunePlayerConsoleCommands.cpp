// The visible-UI cheats, registered while the module initialises:
//   QD.UI.VisibilitySubsystem.Add|Remove <GameplayTag>
// They act on the first player's state, so they live with the player.

#include "Core/Console.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "KestruneGame/Player/QD_UIVisibilityComponent.h"
#include "Tags/GameplayTagsManager.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace {

// The loop returns in its first round, so only the first controller counts. If its player state is
// missing or being destroyed, the result is null and no later player is tried.
UQD_UIVisibilityComponent* FindFirstPlayerVisibility(UWorld* World) {
  if (!World) return nullptr;
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    AKestrunePlayerState* PlayerState = It->GetPlayerState<AKestrunePlayerState>();
    return IsValid(PlayerState) && !PlayerState->IsActorBeingDestroyed() ? PlayerState->GetUIVisibilityComponent()
                                                                          : nullptr;
  }
  return nullptr;
}

// Both commands share this body, and only the flag differs. Without a first argument nothing
// happens, and further arguments are ignored.
void ChangeVisibleUITag(const TArray<FString>& Args, UWorld* World, bool bAdd) {
  if (Args.empty() || Args[0].IsEmpty()) return;
  UQD_UIVisibilityComponent* Visibility = FindFirstPlayerVisibility(World);
  // On a menu or during travel there may be no player state yet, so the command quietly does
  // nothing.
  if (!IsValid(Visibility)) return;
  const FGameplayTag Tag = UGameplayTagsManager::Get().RequestGameplayTag(FName(Args[0]));
  if (bAdd) {
    Visibility->AddVisibleUIGameplayTag(Tag);
  } else {
    Visibility->RemoveVisibleUIGameplayTag(Tag);
  }
}

// Constructing this object registers the command, so it must live at namespace scope even though
// nothing refers to it by name.
FAutoConsoleCommandWithWorldAndArgs GVisibilityAdd(
    "QD.UI.VisibilitySubsystem.Add",
    "Arguments: GameplayTag\nAdds a GameplayTag to the UIVisibilitySubsystem, which shows the Widget for that Tag.",
    FConsoleCommandWithWorldAndArgsDelegate(
        [](const TArray<FString>& Args, UWorld* World) { ChangeVisibleUITag(Args, World, true); }),
    ECVF_Cheat);
// The lambda captures nothing; the arguments and world arrive with each call, so no world is held
// between calls.
FAutoConsoleCommandWithWorldAndArgs GVisibilityRemove(
    "QD.UI.VisibilitySubsystem.Remove",
    "Arguments: GameplayTag\nRemoves a GameplayTag from the UIVisibilitySubsystem, which hides the Widget for that "
    "Tag.",
    FConsoleCommandWithWorldAndArgsDelegate(
        [](const TArray<FString>& Args, UWorld* World) { ChangeVisibleUITag(Args, World, false); }),
    ECVF_Cheat);

}  // namespace
