#pragma once
// A world-creation task that works on the world's voxel worlds: it gathers those that exist
// when its run is created.

#include "QD_Task.h"
#include "Voxel/VoxelWorld.h"

class UQD_VoxelTask : public UQD_Task {
  QD_CLASS(UQD_VoxelTask, UQD_Task)

  void OnTaskCreated() override;

  // A cached voxel world is processing a new state.
  bool IsAnyVoxelWorldProcessing() const;

  TArray<TObjectPtr<AVoxelWorld>> CachedVoxelWorlds;
};
