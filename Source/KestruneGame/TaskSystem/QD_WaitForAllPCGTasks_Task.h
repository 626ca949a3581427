#pragma once
// "Wait For All PCG Tasks": waits until the runtime procedural generation around the player
// has caught up. The engine runs no runtime generation components yet, so there is never
// anything to wait for and the task finishes as it starts.

#include "QD_Task.h"

class UQD_WaitForAllPCGTasks_Task : public UQD_Task {
  QD_CLASS(UQD_WaitForAllPCGTasks_Task, UQD_Task)
  UQD_WaitForAllPCGTasks_Task();
  void OnStartTask() override;
};
