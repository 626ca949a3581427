#pragma once
// Shared set-up of the game module's tests.

#include <initializer_list>

#include "Core/CoreMinimal.h"
#include "Framework/PrimaryDataAsset.h"

class APlayerState;
class UQD_GurrowIdentityRuntimeData;
class UClass;
class UQD_LoreDataAsset;
class UWorld;
struct FTransform;

namespace KestruneTest {
// A lore data asset in memory at /Game/Lore/<Name>, known to the engine's asset manager.
UQD_LoreDataAsset* MakeLoreAsset(const FString& Name);
// The server's identity library made ready, and the player's identity remembering Transform as
// its last location in Level.
UQD_GurrowIdentityRuntimeData* SavePlayerLocation(APlayerState* PlayerState, const FTransform& Transform,
                                                  const FString& Level);
// The save settings save exactly these classes, without handlers; an empty list saves none.
void SetClassesToSave(std::initializer_list<UClass*> Classes);
}  // namespace KestruneTest
