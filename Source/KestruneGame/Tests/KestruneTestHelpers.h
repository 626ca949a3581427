#pragma once
// Shared set-up of the game module's tests.

#include "Core/CoreMinimal.h"
#include "Framework/PrimaryDataAsset.h"

class UQD_LoreDataAsset;

namespace KestruneTest {
// A lore data asset in memory at /Game/Lore/<Name>, known to the engine's asset manager.
UQD_LoreDataAsset* MakeLoreAsset(const FString& Name);
}  // namespace KestruneTest
