#pragma once
// Restores the saved game into the freshly built world and prepares saving for the session. On
// the server it waits for the world framework and the clock, loads the selected save, moves
// saving to a staging copy (so that the selected save is never written over while the session
// runs), pushes the restored time to the clock's components, marks persistent state restored
// and configures the autosave. On a client it only marks persistent state restored.

#include "QD_Task.h"

class UQD_LoadGame_Task : public UQD_Task {
  QD_CLASS(UQD_LoadGame_Task, UQD_Task)

  void OnStartTask() override;
  // Creates the staging save, empties its folder, copies the selected save's supporting files
  // into it and makes it the active save; false when the selected save would be at risk.
  bool PrepareStaging();

  float AutoSaveInterval = 150.0f;
  FString AutoSaveFileName = "AutoSave";
  int32 MaxAutoSaves = 3;
  // Longest waits, in seconds of the high-resolution clock (FPlatformTime::Seconds, which tests
  // replace with a fake one).
  float WorldInitializationTimeout = 60.0f;
  float TimeOfDayInitializationTimeout = 60.0f;

 private:
  void Check();
  void CheckAgainNextTick();
  // FPlatformTime::Seconds at the start of the task's turn.
  double WaitStartTime = 0.0;
};
