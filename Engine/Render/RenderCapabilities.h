#pragma once
// What the renderer can do: ray tracing needs the platform's support and "r.Raytracing.Enable";
// "r.Lumen.HardwareRayTracing" chooses hardware tracing for global illumination. Headless there
// is no GPU, so the platform support is a switch that tools and tests set.

#include "Core/CoreMinimal.h"

namespace RenderCapabilities {
// False until a caller says the platform supports ray tracing.
bool IsRayTracingSupported();
void SetRayTracingSupportedForTesting(bool bSupported);
// Supported and "r.Raytracing.Enable" is not 0.
bool IsRayTracingEnabled();
}  // namespace RenderCapabilities
