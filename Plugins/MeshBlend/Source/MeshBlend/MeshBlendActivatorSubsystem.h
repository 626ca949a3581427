#pragma once
// Turns mesh blending on around the player; a refresh request makes it refresh on its next update.

#include "World/WorldSubsystem.h"

class UMeshBlendActivatorSubsystem : public UWorldSubsystem {
  QD_CLASS(UMeshBlendActivatorSubsystem, UWorldSubsystem)

  static UMeshBlendActivatorSubsystem* GetInstance(const UWorld* World);

  bool bRefreshRequested = false;
};
