#pragma once
// "ks.Voxel.TerrainProbe.Run [label...]", registered while the module initialises.

#include "Core/CoreMinimal.h"

namespace KestruneConsoleCommands {
// The probe label of the command's arguments: joined by single blanks, "console" without any.
FString MakeTerrainProbeLabel(const TArray<FString>& Args);
}  // namespace KestruneConsoleCommands
