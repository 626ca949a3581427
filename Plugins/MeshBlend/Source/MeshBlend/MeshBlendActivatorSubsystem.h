#pragma once
// Turns mesh blending on once the world's generated content is in place (world creation sets
// bWorldCreated when its task collection completed with the world ready) and around the player;
// a refresh request makes it refresh on its next update.

#include "World/WorldSubsystem.h"

class UMeshBlendActivatorSubsystem : public UWorldSubsystem {
  QD_CLASS(UMeshBlendActivatorSubsystem, UWorldSubsystem)

  static UMeshBlendActivatorSubsystem* GetInstance(const UObject* WorldContextObject);

  bool bWorldCreated = false;
  // Set after a move such as fast travel so that blending is refreshed.
  bool bRefreshRequested = false;
};
