#pragma once
// "Wait For All PCG Tasks": waits until the runtime procedural generation around the player's
// generation source has caught up, collecting garbage while memory runs short. It has no
// timeout; its status line says what is still generating.

#include <functional>

#include "Core/PlatformMemory.h"
#include "QD_Task.h"

class UPCGComponent;

class UQD_WaitForAllPCGTasks_Task : public UQD_Task {
  QD_CLASS(UQD_WaitForAllPCGTasks_Task, UQD_Task)
  UQD_WaitForAllPCGTasks_Task();
  void OnStartTask() override;

  // Logs the components of the task's world that are generating.
  void LogGeneratingComponents(double SecondsWaited) const;
  // The status line's list: the first 8 names, then ", +N more".
  static FString FormatGeneratingList(const TArray<const UPCGComponent*>& Generating);

  // Seconds of the high-resolution clock, and the memory figures (tests inject both).
  std::function<double()> Clock;
  std::function<FPlatformMemoryStats()> ReadMemoryStats;
  int32 GetGarbageCollectionCount() const { return NumGarbageCollections; }

 private:
  void Check();
  void ScheduleCheck();

  double WaitStartTime = 0.0;
  double LastStatusTime = 0.0;
  double LastMemoryCheckTime = 0.0;
  double LastGarbageCollectionTime = 0.0;
  int32 NumGarbageCollections = 0;
};
