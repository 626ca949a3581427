#pragma once
// The voxel plug-in's procedural nodes: settings that make an output object in the data
// preparation step (on the game thread, where they may read objects), whose Run then works on
// the voxel workers and completes a future once its points are written (on the game thread).
// The element polls the future each frame.

#include <memory>

#include "Core/Threading.h"
#include "PCG/PCGSettings.h"

class UVoxelSubsystem;

class FVoxelPCGOutput {
 public:
  virtual ~FVoxelPCGOutput() = default;
  // Starts the work; the future completes when its results are written.
  virtual TFuture<void> Run() = 0;

  // Set by the element after CreateOutput.
  FPCGContext* Context = nullptr;
  int32 Seed = 0;
  // The task context was cancelled (the execution was dropped).
  bool IsCancelled() const { return CancelFlag && CancelFlag->load(); }
  std::shared_ptr<std::atomic<bool>> CancelFlag;

  // Errors found on a worker ("{0}" already replaced); the element logs them on the game thread
  // when the work completes, so they come out in order with the node's result.
  void AddError(FString Message);
  void FlushMessages();

 private:
  std::mutex MessageLock;
  TArray<FString> Errors;
};

class UVoxelPCGSettings : public UPCGSettings {
  QD_CLASS(UVoxelPCGSettings, UPCGSettings)

  // None when the node has nothing to do.
  virtual std::shared_ptr<FVoxelPCGOutput> CreateOutput(FPCGContext& Context) const { return nullptr; }

  bool bTrackLayerChanges = true;

 protected:
  FPCGElementPtr CreateElement() const override;
};

namespace QD::Voxel {
// The voxel plug-in's error form: "{0}" replaced by the argument, logged as the node's error.
void LogPCGError(const FPCGContext* Context, const FString& Pattern, const FString& Argument = FString());
// A completed future.
TFuture<void> MakeReadyFuture();
}  // namespace QD::Voxel
