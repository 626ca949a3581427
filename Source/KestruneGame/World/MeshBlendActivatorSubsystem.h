#pragma once
// UMeshBlendActivatorSubsystem: turns mesh blending on once the world's generated content is in
// place. World creation sets bWorldCreated when its task collection completed with the world ready.

#include "World/WorldSubsystem.h"

class UMeshBlendActivatorSubsystem : public UWorldSubsystem {
  QD_CLASS(UMeshBlendActivatorSubsystem, UWorldSubsystem)

  static UMeshBlendActivatorSubsystem* GetInstance(const UObject* WorldContextObject);

  bool bWorldCreated = false;
  // Set after a fast-travel move so that blending is refreshed.
  bool bRefreshRequested = false;
};
