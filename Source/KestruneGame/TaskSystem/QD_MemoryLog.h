#pragma once
// The memory line the world-creation tasks write before and after their work.

#include "Core/CoreMinimal.h"

struct FPlatformMemoryStats;

namespace QD_MemoryLog {
// Logs "Memory '<Label>': used N MB, peak N MB, available N MB" with this process's figures now.
void LogMemoryUsage(const FString& Label);
// The line for the given figures.
FString FormatMemoryLine(const FString& Label, const FPlatformMemoryStats& Stats);
}  // namespace QD_MemoryLog
