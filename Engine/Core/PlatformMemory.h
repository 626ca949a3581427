#pragma once
// The process's memory figures as the kernel reports them: resident set (used), its high-water
// mark (peak) and the memory the system could still give (available), in bytes.

#include <string_view>

#include "Core/CoreTypes.h"

struct FPlatformMemoryStats {
  uint64 UsedPhysical = 0;
  uint64 PeakUsedPhysical = 0;
  uint64 AvailablePhysical = 0;
};

struct FPlatformMemory {
  // Read now from "/proc/self/status" (VmRSS, VmHWM) and "/proc/meminfo" (MemAvailable); a
  // figure that cannot be read is 0.
  static FPlatformMemoryStats GetStats();
  // The same from the two files' text.
  static FPlatformMemoryStats ParseStats(std::string_view ProcessStatus, std::string_view MemInfo);
};
