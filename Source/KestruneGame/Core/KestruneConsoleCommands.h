#pragma once
// The game module's console commands, registered while the module initialises:
//   RevealAllLore, RevealLore <AssetType> <AssetName>       (cheats)
//   QD.UI.VisibilitySubsystem.Add|Remove <GameplayTag>       (cheats)
//   ks.Voxel.TerrainProbe.Run [label...]

#include "Core/CoreMinimal.h"

class UQD_LoreComponent;
class UWorld;

namespace KestruneConsoleCommands {
// The lore component of the world's game state, or none.
UQD_LoreComponent* FindLoreComponent(const UWorld* World);
// The probe label of the command's arguments: joined by single blanks, "console" without any.
FString MakeTerrainProbeLabel(const TArray<FString>& Args);
}  // namespace KestruneConsoleCommands
