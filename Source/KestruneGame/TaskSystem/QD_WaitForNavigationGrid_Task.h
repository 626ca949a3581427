#pragma once
// "Wait For Navigation Grid": the creatures' navigation grid around every player's character is
// analysed and linked before the world starts, so that creatures spawned near a player find
// their grid there. It starts the grid of the given profile, waits while the grid follows the
// characters, and never fails the start-up: without navigation, or after the timeout, it
// finishes with a log line.

#include "QD_Task.h"

class UNavGenerationDataAsset;

class UQD_WaitForNavigationGrid_Task : public UQD_Task {
  QD_CLASS(UQD_WaitForNavigationGrid_Task, UQD_Task)
  UQD_WaitForNavigationGrid_Task();
  void OnStartTask() override;

  // The profile whose grid is waited for (the creatures').
  TObjectPtr<UNavGenerationDataAsset> NavGenerationDataAsset;
  // Longest wait, in seconds of world time.
  float TimeoutDuration = 120.0f;

 private:
  void Check();
  double WaitStartTime = 0.0;
};
