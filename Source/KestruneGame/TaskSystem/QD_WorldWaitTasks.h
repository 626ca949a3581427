#pragma once
// The world waits: "Wait For Locations" (until every placed location's generated content is
// shown) and "Wait For Voxel Landscape" (until the voxel worlds have finished their new state).
// Both poll once per tick and never fail their run.

#include "KestruneGame/TaskSystem/QD_VoxelTask.h"

class UQD_WaitForLocations_Task : public UQD_Task {
  QD_CLASS(UQD_WaitForLocations_Task, UQD_Task)
  UQD_WaitForLocations_Task();
  void OnStartTask() override;
  bool PinLegacyLocations = false;

 private:
  void Check();
  // World seconds of the start and of the last progress line.
  double WaitStartTime = 0.0;
  double LastProgressTime = 0.0;
};

class UQD_WaitVoxelLandscape_Task : public UQD_VoxelTask {
  QD_CLASS(UQD_WaitVoxelLandscape_Task, UQD_VoxelTask)
  UQD_WaitVoxelLandscape_Task();
  void OnStartTask() override;
  // Waits whatever ks.Tasks.WaitVoxelLandscape.Mode says.
  bool ForceWait = false;

 private:
  // Mode 1: a later entry of the enclosing collection is also a Wait For Voxel Landscape.
  bool IsFollowedByAnotherWait() const;
  void CheckVoxelWorlds();
};
