/*
 * Registers a console command that turns its arguments into a label and runs the world's terrain
 * probe with it.
 */
#include "KestruneGame/Voxel/QD_TerrainProbeConsoleCommand.h"

#include "Core/Console.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "World/World.h"

namespace KestruneConsoleCommands {

FString MakeTerrainProbeLabel(const TArray<FString>& Args) {
  // The arguments "north" and "ridge" give "north ridge".
  return Args.empty() ? FString("console") : FString::Join(Args, " ");
}

namespace {

void RunTerrainProbe(const TArray<FString>& Args, UWorld* World) {
  // A world without the creation subsystem makes the command do nothing.
  if (UQD_WorldCreationSubsystem* WorldCreation = UQD_WorldCreationSubsystem::Get(World)) {
    WorldCreation->RunTerrainProbe(MakeTerrainProbeLabel(Args));
  }
}

FAutoConsoleCommandWithWorldAndArgs GTerrainProbeRun(
    "ks.Voxel.TerrainProbe.Run",
    "Runs the terrain probe now with the ks.Voxel.TerrainProbe.* settings; the arguments are its label (default "
    "'console').",
    FConsoleCommandWithWorldAndArgsDelegate(&RunTerrainProbe));

}  // namespace
}  // namespace KestruneConsoleCommands
