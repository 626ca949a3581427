#pragma once
// The lore cheats, registered while the module initialises:
//   RevealAllLore, RevealLore <AssetType> <AssetName>

#include "Core/CoreMinimal.h"

class UQD_LoreComponent;
class UWorld;

namespace KestruneConsoleCommands {
// The lore component of the world's game state, or none.
UQD_LoreComponent* FindLoreComponent(const UWorld* World);
}  // namespace KestruneConsoleCommands
