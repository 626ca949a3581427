#pragma once
// UQD_SpawnPlayerCharacter_Task: asks for the player's Druvel during world creation. Every
// machine but a dedicated server asks its first local player's spawn component (a client's
// request goes to the server); the task finishes at once, without waiting for the spawn.

#include "QD_Task.h"

class UQD_SpawnPlayerCharacter_Task : public UQD_Task {
  QD_CLASS(UQD_SpawnPlayerCharacter_Task, UQD_Task)
  UQD_SpawnPlayerCharacter_Task();
  void OnStartTask() override;
};
