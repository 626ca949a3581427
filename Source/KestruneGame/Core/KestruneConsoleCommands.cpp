/*
 * Connects typed console commands to the lore, UI visibility and voxel world-creation code. The
 * static objects at the end register each command name with a handler, which receives the split
 * arguments and the world. A handler checks its arguments, looks up its target starting from that
 * world, and makes the change there. A missing target is passed over without a message; of the
 * argument checks, only the wrong counts of the two lore commands are logged as errors.
 */
#include "KestruneGame/Core/KestruneConsoleCommands.h"

#include "KestruneGame/Compendium/QD_LoreComponent.h"
#include "KestruneGame/Compendium/QD_LoreDataAsset.h"
#include "Core/Console.h"
#include "Framework/GameStateBase.h"
#include "Framework/PlayerController.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "Tags/GameplayTagsManager.h"
#include "KestruneGame/UI/QD_UIVisibilityComponent.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace KestruneConsoleCommands {

// Yields null for a null world, for a world without a valid game state and for a game state
// without the component, so callers must test the result.
UQD_LoreComponent* FindLoreComponent(const UWorld* World) {
  AGameStateBase* GameState = World ? World->GetGameState() : nullptr;
  return IsValid(GameState) ? GameState->FindComponentByClass<UQD_LoreComponent>() : nullptr;
}

// The arguments "stage" and "End" become the one label "stage End", so a label with blanks needs
// no quotes.
FString MakeTerrainProbeLabel(const TArray<FString>& Args) {
  return Args.empty() ? FString("console") : FString::Join(Args, " ");
}

namespace {

void RevealAllLore(const TArray<FString>& Args, UWorld* World) {
  if (!Args.empty()) {
    UE_LOG(LogTemp, Error, "RevealAllLore does not take any arguments");
    return;
  }
  // Looked up once before the walk. If it is missing, the walk still logs the id of each loaded
  // asset and unlocks nothing.
  UQD_LoreComponent* Lore = FindLoreComponent(World);
  // Only entries in memory: the command never loads lore.
  ForEachObjectOfClass(
      UQD_LoreDataAsset::StaticClass(),
      [Lore](UObject* Object) {
        // The walk visits only this class and classes derived from it, which is what makes the
        // unchecked cast valid.
        auto* Asset = static_cast<UQD_LoreDataAsset*>(Object);
        if (!IsValid(Asset)) return;
        const FPrimaryAssetId Id = Asset->GetPrimaryAssetId();
        UE_LOG(LogTemp, Log, "CmdDiscoverAllLore: PrimaryAssetType %s PrimaryAssetName %s",
               *Id.PrimaryAssetType.ToString(), *Id.PrimaryAssetName.ToString());
        if (IsValid(Lore)) Lore->UnlockLoreAsset(FPrimaryAssetId(Id.PrimaryAssetType, Id.PrimaryAssetName));
      },
      /*bIncludeDerived=*/true, /*bIncludeDefaults=*/false);
}

void RevealLore(const TArray<FString>& Args, UWorld* World) {
  // Exactly a type and a name are needed, because together they form the asset id. The id is built
  // from the text as typed, and this handler does not check that such an asset exists.
  if (Num(Args) != 2) {
    UE_LOG(LogTemp, Error, "RevealLore takes 2 arguments not %d", Num(Args));
    return;
  }
  if (Args[0].IsEmpty() || Args[1].IsEmpty() || !World) return;
  if (UQD_LoreComponent* Lore = FindLoreComponent(World)) {
    Lore->UnlockLoreAsset(FPrimaryAssetId(FName(Args[0]), FName(Args[1])));
  }
}

UQD_UIVisibilityComponent* FindFirstPlayerVisibility(UWorld* World) {
  if (!World) return nullptr;
  // The body returns on its first pass, so only the first player controller counts. If that one
  // has no player state of this class the result is null, and later controllers are not tried.
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    AKestrunePlayerState* PlayerState = It->GetPlayerState<AKestrunePlayerState>();
    return PlayerState ? PlayerState->GetUIVisibilityComponent() : nullptr;
  }
  return nullptr;
}

// Shared body of the Add and Remove commands, with bAdd choosing the direction. Only the first
// argument is read; further ones are ignored.
void ChangeVisibleUITag(const TArray<FString>& Args, UWorld* World, bool bAdd) {
  if (Args.empty() || Args[0].IsEmpty()) return;
  UQD_UIVisibilityComponent* Visibility = FindFirstPlayerVisibility(World);
  if (!IsValid(Visibility)) return;
  const FGameplayTag Tag = UGameplayTagsManager::Get().RequestGameplayTag(FName(Args[0]));
  if (bAdd) {
    Visibility->AddVisibleUIGameplayTag(Tag);
  } else {
    Visibility->RemoveVisibleUIGameplayTag(Tag);
  }
}

void RunTerrainProbe(const TArray<FString>& Args, UWorld* World) {
  if (UQD_WorldCreationSubsystem* WorldCreation = UQD_WorldCreationSubsystem::Get(World)) {
    WorldCreation->RunTerrainProbe(MakeTerrainProbeLabel(Args));
  }
}

FAutoConsoleCommandWithWorldAndArgs GRevealAllLore("RevealAllLore", "Unlocks all lore",
                                                   FConsoleCommandWithWorldAndArgsDelegate(&RevealAllLore), ECVF_Cheat);
FAutoConsoleCommandWithWorldAndArgs GRevealLore(
    "RevealLore", "Unlocks a specific lore using argument: RevealLore <AssetType> <AssetName>",
    FConsoleCommandWithWorldAndArgsDelegate(&RevealLore), ECVF_Cheat);
// The handler signature has no room for the direction, so a small lambda here and in the Remove
// command fixes bAdd.
FAutoConsoleCommandWithWorldAndArgs GVisibilityAdd(
    "QD.UI.VisibilitySubsystem.Add",
    "Arguments: GameplayTag\nAdds a GameplayTag to the UIVisibilitySubsystem, which shows the Widget for that Tag.",
    FConsoleCommandWithWorldAndArgsDelegate(
        [](const TArray<FString>& Args, UWorld* World) { ChangeVisibleUITag(Args, World, true); }),
    ECVF_Cheat);
FAutoConsoleCommandWithWorldAndArgs GVisibilityRemove(
    "QD.UI.VisibilitySubsystem.Remove",
    "Arguments: GameplayTag\nRemoves a GameplayTag from the UIVisibilitySubsystem, which hides the Widget for that "
    "Tag.",
    FConsoleCommandWithWorldAndArgsDelegate(
        [](const TArray<FString>& Args, UWorld* World) { ChangeVisibleUITag(Args, World, false); }),
    ECVF_Cheat);
// Registered without the cheat flag that the four commands above carry.
FAutoConsoleCommandWithWorldAndArgs GTerrainProbeRun(
    "ks.Voxel.TerrainProbe.Run",
    "Runs the terrain probe now with the ks.Voxel.TerrainProbe.* settings; the arguments are its label (default "
    "'console').",
    FConsoleCommandWithWorldAndArgsDelegate(&RunTerrainProbe));

}  // namespace
}  // namespace KestruneConsoleCommands
