#pragma once
// The world generation stages: each logs its name, the camera, the terrain probe and the memory
// line, then does its part. "Begin" moves the player to the start, begins the
// "WorldGeneration" boost and takes the generation holds; "BeforeFoliage" releases them; "End"
// ends the boost and releases whatever is still held.

#include "QD_Task.h"

class UQD_WorldGenerationStage_Task : public UQD_Task {
  QD_CLASS(UQD_WorldGenerationStage_Task, UQD_Task)

  void OnStartTask() override;
  virtual FString GetStageName() const { return FString(); }
  virtual void RunStage() {}

  void LogCameraState(const FString& Label) const;
  void MovePlayerToStart() const;
  // Sets "voxel.HoldNewStates" when it differs from the value; logs what changed.
  static void SetVoxelHoldNewStates(bool bHold);
  // Releases a runtime-generation hold still in force, then clears the voxel hold.
  void ReleaseHolds() const;
};

class UQD_WorldGenerationStageBegin_Task : public UQD_WorldGenerationStage_Task {
  QD_CLASS(UQD_WorldGenerationStageBegin_Task, UQD_WorldGenerationStage_Task)
  UQD_WorldGenerationStageBegin_Task();
  FString GetStageName() const override { return "Begin"; }
  void RunStage() override;
};

class UQD_WorldGenerationStageBeforeFoliage_Task : public UQD_WorldGenerationStage_Task {
  QD_CLASS(UQD_WorldGenerationStageBeforeFoliage_Task, UQD_WorldGenerationStage_Task)
  UQD_WorldGenerationStageBeforeFoliage_Task();
  FString GetStageName() const override { return "BeforeFoliage"; }
  void RunStage() override;
};

class UQD_WorldGenerationStageEnd_Task : public UQD_WorldGenerationStage_Task {
  QD_CLASS(UQD_WorldGenerationStageEnd_Task, UQD_WorldGenerationStage_Task)
  UQD_WorldGenerationStageEnd_Task();
  FString GetStageName() const override { return "End"; }
  void RunStage() override;
};
