#pragma once
// The engine navigation system of a world, as far as the game touches it: the lock that holds
// its initial build back and the build-lock bits.

#include "World/WorldSubsystem.h"

enum class ENavigationBuildLock : uint8 {
  NoUpdateInEditor = 1 << 1,
  NoUpdateInPIE = 1 << 2,
  InitialLock = 1 << 3,
};

class UNavigationSystemV1 : public UWorldSubsystem {
  QD_CLASS(UNavigationSystemV1, UWorldSubsystem)

  static UNavigationSystemV1* GetCurrent(const UWorld* World);

  void AddNavigationBuildLock(uint8 Flags) { NavBuildingLockFlags |= Flags; }
  void RemoveNavigationBuildLock(uint8 Flags) { NavBuildingLockFlags &= uint8(~Flags); }
  bool IsNavigationBuildingLocked() const { return NavBuildingLockFlags != 0; }

  bool bInitialBuildingLocked = false;
  uint8 NavBuildingLockFlags = 0;
};
