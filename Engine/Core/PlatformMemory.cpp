/*
 * Turns the text of two proc files into byte counts. GetStats reads both files whole and hands
 * them to ParseStats, which scans the text once for each figure and touches no file itself.
 */
#include "Core/PlatformMemory.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace {
// The "<Key>: <number> kB" line's figure in bytes; 0 without one.
uint64 ReadKilobytes(std::string_view Text, std::string_view Key) {
  std::size_t Position = 0;
  while (Position < Text.size()) {
    std::size_t End = Text.find('\n', Position);
    if (End == std::string_view::npos) End = Text.size();
    const std::string_view Line = Text.substr(Position, End - Position);
    Position = End + 1;
    // The colon must follow the key at once, so a longer name that merely begins with the key is
    // passed over.
    if (Line.size() <= Key.size() || Line.substr(0, Key.size()) != Key || Line[Key.size()] != ':') continue;
    std::size_t Digits = Key.size() + 1;
    while (Digits < Line.size() && (Line[Digits] == ' ' || Line[Digits] == '\t')) ++Digits;
    uint64 Kilobytes = 0;
    const auto [Ptr, Error] = std::from_chars(Line.data() + Digits, Line.data() + Line.size(), Kilobytes);
    // A figure above 2^54 - 1 would lose high bits in the shift, so it counts as unreadable; 2048
    // kB gives 2097152.
    if (Error != std::errc() || Kilobytes > (~uint64(0) >> 10)) return 0;
    return Kilobytes << 10;
  }
  return 0;
}

std::string ReadProcFile(const char* Path) {
  std::ifstream File(Path);
  if (!File) return {};
  std::ostringstream Text;
  Text << File.rdbuf();
  return Text.str();
}
}  // namespace

FPlatformMemoryStats FPlatformMemory::ParseStats(std::string_view ProcessStatus, std::string_view MemInfo) {
  FPlatformMemoryStats Stats;
  Stats.UsedPhysical = ReadKilobytes(ProcessStatus, "VmRSS");
  Stats.PeakUsedPhysical = ReadKilobytes(ProcessStatus, "VmHWM");
  Stats.AvailablePhysical = ReadKilobytes(MemInfo, "MemAvailable");
  return Stats;
}

FPlatformMemoryStats FPlatformMemory::GetStats() {
  // Both temporary strings live until the full expression ends, so the views stay valid throughout
  // ParseStats.
  return ParseStats(ReadProcFile("/proc/self/status"), ReadProcFile("/proc/meminfo"));
}
