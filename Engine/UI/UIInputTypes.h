#pragma once
// How the viewport treats the mouse: capture modes of the engine's viewport.

#include "Core/CoreMinimal.h"

enum class EMouseCaptureMode : uint8 {
  NoCapture,
  CapturePermanently,
  CapturePermanently_IncludingInitialMouseDown,
  CaptureDuringMouseDown,
  CaptureDuringRightMouseDown
};
