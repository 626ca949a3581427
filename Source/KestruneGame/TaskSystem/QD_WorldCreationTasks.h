#pragma once
// The simple world-creation tasks: world rendering off and on, and the rebuild of the voxel
// worlds once the seed is known. None of them fails its run.

#include "KestruneGame/TaskSystem/QD_VoxelTask.h"
#include "World/TimerManager.h"

class UQD_DisableWorldRendering_Task : public UQD_Task {
  QD_CLASS(UQD_DisableWorldRendering_Task, UQD_Task)
  UQD_DisableWorldRendering_Task();
  void OnStartTask() override;
};

// Waits (a check each tick) until no voxel world of the world processes a new state.
class UQD_EnableWorldRendering_Task : public UQD_Task {
  QD_CLASS(UQD_EnableWorldRendering_Task, UQD_Task)
  UQD_EnableWorldRendering_Task();
  void OnStartTask() override;
  // World seconds when the wait began; 0 while none.
  double WaitStartTime = 0.0;
};

// Destroys and creates again the runtime of every cached voxel world.
class UQD_GenerateVoxelWorld_Task : public UQD_VoxelTask {
  QD_CLASS(UQD_GenerateVoxelWorld_Task, UQD_VoxelTask)
  UQD_GenerateVoxelWorld_Task();
  void OnStartTask() override;
};

// Blocks the game thread until every pending level streaming request has completed.
class UQD_WaitForLevelStreaming_Task : public UQD_Task {
  QD_CLASS(UQD_WaitForLevelStreaming_Task, UQD_Task)
  void OnStartTask() override;
};

// Asks the game state's map manager to generate the world map, without waiting for it. The
// map manager cannot generate a map yet, so this logs that and finishes.
class UQD_GenerateMap_Task : public UQD_Task {
  QD_CLASS(UQD_GenerateMap_Task, UQD_Task)
  UQD_GenerateMap_Task();
  void OnStartTask() override;
};

// Sizes the fog of war from the world map (its world size, twice its resolution) once the game
// state exists, and binds the fog mask to the map's material except on a dedicated server.
class UQD_ActivateFogOfWar_Task : public UQD_Task {
  QD_CLASS(UQD_ActivateFogOfWar_Task, UQD_Task)
  void OnStartTask() override;

  int32 ExploreRadius = 15000;

 private:
  void ActivateWithGameState();
  FTimerHandle WaitForGameStateHandle;
};

// Starts proximity spawning on the authority. The engine has no proximity spawning subsystem
// yet, so the task only finishes.
class UQD_StartAISpawning_Task : public UQD_Task {
  QD_CLASS(UQD_StartAISpawning_Task, UQD_Task)
  UQD_StartAISpawning_Task();
  void OnStartTask() override;
};

namespace QD_WorldStartup {
// Sets the switch that keeps the world from being drawn; warns (as the rendering tasks do) when
// the world or its game instance is missing. The engine has no game viewport yet, so the switch
// lives here.
void SetWorldRenderingDisabled(const UWorld* World, bool bDisabled);
bool IsWorldRenderingDisabled();
}  // namespace QD_WorldStartup
