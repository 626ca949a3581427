#pragma once
// Closes the world start-up: once Load Game has run and the generation holds are released, it
// waits until the restore barrier has no pending locations and every voxel world has a complete,
// current state with collision, then finishes the barrier's start-up.

#include "QD_Task.h"

class UQD_FinalizeWorldLoad_Task : public UQD_Task {
  QD_CLASS(UQD_FinalizeWorldLoad_Task, UQD_Task)

  void OnStartTask() override;

  // Longest wait, in seconds of world time.
  float TimeoutDuration = 300.0f;

 private:
  void Check();
  double WaitStartTime = 0.0;
};
