#pragma once
// Freezes the camera position the voxel terrain works from ("voxel.FreezeCamera") on request,
// and releases it only once the player's camera has taken over again: no view blend pending and
// the camera updated after the release was asked for. Teardown always releases it.
//
// The engine's view blends are instant, so a camera manager has no pending view target; its
// camera counts as updated after the request once the world's time has moved past it (the
// manager updates its camera every frame it ticks).

#include "World/WorldSubsystem.h"

class UQD_VoxelCameraFreezeSubsystem : public UTickableWorldSubsystem {
  QD_CLASS(UQD_VoxelCameraFreezeSubsystem, UTickableWorldSubsystem)

  // True freezes; false asks for a release, made once the camera is back.
  void FreezeVoxelCamera(bool bFreeze);
  bool IsVoxelCameraFrozen() const { return bFrozen; }

  void Tick(float DeltaTime) override;
  void Deinitialize() override;

  bool bFrozen = false;
  bool bReleasePending = false;
  double ReleaseRequestTime = 0.0;

 private:
  void SetCameraFrozen(bool bNewFrozen, const FString& Reason);
};
