/*
 * Combines two independent switches, an atomic for platform support and a console variable, both
 * off at start, so that ray tracing counts as enabled only when both are on.
 */
#include "Render/RenderCapabilities.h"

#include <atomic>

#include "Core/Console.h"

namespace {
std::atomic<bool> GRayTracingSupported{false};

TAutoConsoleVariable<int32> CVarRayTracingEnable(
    "r.Raytracing.Enable", 0, "If 1, ray tracing is used where the platform supports it.", ECVF_Default);
TAutoConsoleVariable<int32> CVarLumenHardwareRayTracing(
    "r.Lumen.HardwareRayTracing", 1, "If 1, Lumen uses hardware ray tracing where it is available.", ECVF_Default);
}  // namespace

namespace RenderCapabilities {
bool IsRayTracingSupported() { return GRayTracingSupported.load(); }
void SetRayTracingSupportedForTesting(bool bSupported) { GRayTracingSupported = bSupported; }
// Support is tested first, so without it the console variable is not read.
bool IsRayTracingEnabled() { return IsRayTracingSupported() && CVarRayTracingEnable.GetValueOnGameThread() != 0; }
}  // namespace RenderCapabilities
