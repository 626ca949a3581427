#pragma once
// The world start-up's step that completes the creature identity library once the save has
// been restored: a library actor restored from the save is told so, then the library is
// finalised, retried each tick until it is ready. The task fails its run when the library is
// not ready within TimeoutDuration seconds of world time (a save whose identities cannot be
// taken back never becomes ready). Clients finish at once: their library becomes ready when
// every identity has arrived.

#include "QD_Task.h"

class UQD_FinalizeIdentityLibrary_Task : public UQD_Task {
  QD_CLASS(UQD_FinalizeIdentityLibrary_Task, UQD_Task)

  void OnStartTask() override;
  float TimeoutDuration = 60.0f;

 private:
  void Check();
  double WaitStartTime = 0.0;
};
