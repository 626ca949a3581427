/*
 * Turns physical memory figures into one log line; LogMemoryUsage samples the process and leaves
 * the wording to FormatMemoryLine, which also works on figures supplied by a caller.
 */
#include "KestruneGame/TaskSystem/QD_MemoryLog.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Core/Logging.h"
#include "Core/PlatformMemory.h"

namespace QD_MemoryLog {

FString FormatMemoryLine(const FString& Label, const FPlatformMemoryStats& Stats) {
  // Shifting right by 20 bits divides by 1,048,576 and rounds down: 1,572,864 bytes prints as 1
  // MB.
  return FString::Printf("Memory '%s': used %u MB, peak %u MB, available %u MB", *EscapeForLog(Label),
                         static_cast<uint32>(Stats.UsedPhysical >> 20), static_cast<uint32>(Stats.PeakUsedPhysical >> 20),
                         static_cast<uint32>(Stats.AvailablePhysical >> 20));
}

void LogMemoryUsage(const FString& Label) {
  UE_LOG(LogKestrune, Display, "%s", *FormatMemoryLine(Label, FPlatformMemory::GetStats()));
}

}  // namespace QD_MemoryLog
