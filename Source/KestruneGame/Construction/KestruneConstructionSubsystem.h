#pragma once
// The construction feature's world subsystem. Here: relaying its own world's level events to
// scripts, so that structures can react when the collision under them changes.

#include "Object/Delegates.h"
#include "World/WorldSubsystem.h"

class ULevel;

class UKestruneConstructionSubsystem : public UWorldSubsystem {
  QD_CLASS(UKestruneConstructionSubsystem, UWorldSubsystem)

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  // ks.Construction.SlowOperationThresholdMs in seconds; a negative setting counts as 0.
  static double GetSlowOperationThresholdSeconds();

 protected:
  // Script events: a level of this world is about to be removed / has been added and shown.
  virtual void OnLevelCollisionChanging(ULevel* Level) {}
  virtual void OnLevelCollisionChanged(ULevel* Level) {}

 private:
  void HandleLevelChanging(ULevel* Level, UWorld* World);
  void HandleLevelChanged(ULevel* Level, UWorld* World);
  // The event is of this world and names a live level.
  bool IsOwnLiveLevel(const ULevel* Level, const UWorld* World) const;

  FDelegateHandle ChangingHandle;
  FDelegateHandle ChangedHandle;
};
