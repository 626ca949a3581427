/*
 * Two console cheats that unlock lore through the component on the world's game state. Both find
 * that component and hand it a primary asset id, so the unlock lists and their announcements stay
 * the component's business. One takes its ids from the entries in memory, the other builds a
 * single id from typed arguments.
 */
#include "KestruneGame/Compendium/QD_LoreConsoleCommands.h"

#include "Core/Console.h"
#include "Framework/GameStateBase.h"
#include "KestruneGame/Compendium/QD_LoreComponent.h"
#include "KestruneGame/Compendium/QD_LoreDataAsset.h"
#include "Object/UObjectGlobals.h"
#include "World/World.h"

namespace KestruneConsoleCommands {

// A null world and an invalid game state both end in null, so callers need to test only the
// result.
UQD_LoreComponent* FindLoreComponent(const UWorld* World) {
  AGameStateBase* GameState = World ? World->GetGameState() : nullptr;
  return IsValid(GameState) ? GameState->FindComponentByClass<UQD_LoreComponent>() : nullptr;
}

namespace {

void RevealAllLore(const TArray<FString>& Args, UWorld* World) {
  if (!Args.empty()) {
    UE_LOG(LogTemp, Error, "RevealAllLore does not take any arguments");
    return;
  }
  // A missing component does not stop the walk: the ids are still logged, but nothing is unlocked.
  UQD_LoreComponent* Lore = FindLoreComponent(World);
  // Only entries in memory: the command never loads lore.
  ForEachObjectOfClass(
      UQD_LoreDataAsset::StaticClass(),
      [Lore](UObject* Object) {
        auto* Asset = static_cast<UQD_LoreDataAsset*>(Object);
        if (!IsValid(Asset)) return;
        const FPrimaryAssetId Id = Asset->GetPrimaryAssetId();
        UE_LOG(LogTemp, Log, "CmdDiscoverAllLore: PrimaryAssetType %s PrimaryAssetName %s",
               *Id.PrimaryAssetType.ToString(), *Id.PrimaryAssetName.ToString());
        if (IsValid(Lore)) Lore->UnlockLoreAsset(FPrimaryAssetId(Id.PrimaryAssetType, Id.PrimaryAssetName));
      },
      /*bIncludeDerived=*/true, /*bIncludeDefaults=*/false);
}

// The arguments become the id's type and name in that order: "RevealLore Fish DA_Pike" asks for
// type Fish, name DA_Pike. A wrong count is logged, while an empty argument or a missing world or
// component ends the command silently.
void RevealLore(const TArray<FString>& Args, UWorld* World) {
  if (Num(Args) != 2) {
    UE_LOG(LogTemp, Error, "RevealLore takes 2 arguments not %d", Num(Args));
    return;
  }
  if (Args[0].IsEmpty() || Args[1].IsEmpty() || !World) return;
  if (UQD_LoreComponent* Lore = FindLoreComponent(World)) {
    Lore->UnlockLoreAsset(FPrimaryAssetId(FName(Args[0]), FName(Args[1])));
  }
}

FAutoConsoleCommandWithWorldAndArgs GRevealAllLore("RevealAllLore", "Unlocks all lore",
                                                   FConsoleCommandWithWorldAndArgsDelegate(&RevealAllLore), ECVF_Cheat);
FAutoConsoleCommandWithWorldAndArgs GRevealLore(
    "RevealLore", "Unlocks a specific lore using argument: RevealLore <AssetType> <AssetName>",
    FConsoleCommandWithWorldAndArgsDelegate(&RevealLore), ECVF_Cheat);

}  // namespace
}  // namespace KestruneConsoleCommands
