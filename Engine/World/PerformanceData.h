#pragma once
// The engine's per-frame performance data and the consumers that receive it at the end of each
// engine frame. Headless there is no render thread, RHI thread or GPU: their times are 0 and the
// whole frame is the game thread's.

#include <memory>

#include "Core/CoreMinimal.h"

struct FFrameData {
  double TrueDeltaSeconds = 0.0;
  double DeltaSeconds = 0.0;
  double IdleSeconds = 0.0;
  double GameThreadTimeSeconds = 0.0;
  double RenderThreadTimeSeconds = 0.0;
  double RHIThreadTimeSeconds = 0.0;
  double GPUTimeSeconds = 0.0;
};

class IPerformanceDataConsumer {
 public:
  virtual ~IPerformanceDataConsumer() = default;
  virtual void StartCharting() {}
  virtual void ProcessFrame(const FFrameData& FrameData) = 0;
  virtual void StopCharting() {}
};

namespace QD::Performance {
void AddPerformanceDataConsumer(const std::shared_ptr<IPerformanceDataConsumer>& Consumer);
void RemovePerformanceDataConsumer(const std::shared_ptr<IPerformanceDataConsumer>& Consumer);
// The engine's end of frame.
void BroadcastFrame(const FFrameData& FrameData);
}  // namespace QD::Performance
