#pragma once
// UQD_PostCameraLocalPlayerSubsystem: gives scripts a tick of a local player after the world's
// actors, and so the player's camera, have been updated. Scripts subclass it; it fires only in
// the player's own game world, not while the world is torn down or paused (time-only ticks),
// and only while the player's controller has a camera manager.

#include "Object/Delegates.h"
#include "World/EngineTypes.h"
#include "World/LocalPlayerSubsystem.h"

class UWorld;

class UQD_PostCameraLocalPlayerSubsystem : public ULocalPlayerSubsystem {
  QD_CLASS(UQD_PostCameraLocalPlayerSubsystem, ULocalPlayerSubsystem)

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  // Script event.
  virtual void PostCameraTick(float DeltaSeconds) {}

 private:
  void OnWorldPostActorTick(UWorld* World, ELevelTick TickType, float DeltaSeconds);

  FDelegateHandle PostActorTickHandle;
};
