#pragma once
// The game's path-following component: path moves steer along the ground only, every move
// request passes a script hook that may change it, and the block-detection settings are open to
// scripts.

#include "AI/PathFollowingComponent.h"

class UQD_PathFollowingComponent : public UPathFollowingComponent {
  QD_CLASS(UQD_PathFollowingComponent, UPathFollowingComponent)

  float GetBlockDetectionInterval() const { return BlockDetectionInterval; }
  void SetBlockDetectionInterval(float Interval) { BlockDetectionInterval = Interval; }
  float GetBlockDetectionSampleCount() const { return float(BlockDetectionSampleCount); }
  void SetBlockDetectionSampleCount(int32 Count) { BlockDetectionSampleCount = Count; }

  // Script events: the move input or velocity about to be requested, in and out.
  virtual void ReceivePostProcessMoveInput(FVector& InMoveInput) {}
  virtual bool SetVelocityDirectly() const { return false; }

 protected:
  void FollowPathSegment(float DeltaTime) override;
};
