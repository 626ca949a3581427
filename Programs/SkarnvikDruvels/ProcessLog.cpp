/*
 * Sends the log through two outputs, a filtered one for the console and one for the file, between
 * Start and Stop. Both stamp their lines with a frame number kept in one atomic, which
 * SetLoggedFrame writes. On its way to the console filter a line is compared with a small table of
 * known start-up errors, and matches are counted in a list that ReportUnconfigured empties into
 * one warning. That list belongs to the whole process, not to one FProcessLog.
 */
#include "ProcessLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

#include <unistd.h>

#include "Core/LogOutput.h"
#include "Core/Paths.h"

DEFINE_LOG_CATEGORY_STATIC(LogReport, Log, All)
DEFINE_LOG_CATEGORY_STATIC(LogProcess, Log, All)

namespace {
// Relaxed order is enough: the number is only a stamp, and no other data is handed over with it.
std::atomic<uint64> GLoggedFrame{0};

// Start-up errors about what the game's data does not configure yet, and what each one means.
struct FUnconfigured {
  const char* Message;
  const char* What;
};
constexpr FUnconfigured UnconfiguredMessages[] = {
    {"GE in developer settings is null.", "gameplay-effect classes of the gameplay-effect settings"},
    {"Failed to load RevelActor in UKestruneAssetManager::PreloadRevelMemberActor.", "the revel actor class"},
    {"UQD_GenerateMap_Task::OnStartTask: GeneratedMapManager is not valid.", "the generated world map manager"},
};

// What was met since the last report, in the order first met, with how often.
struct FUnconfiguredSeen {
  std::mutex Lock;
  TArray<std::pair<const char*, int32>> Seen;

  // True when the whole message equals a table entry; a message with anything added does not match
  // and is shown like any other line.
  bool Take(const FLogLine& Line) {
    for (const FUnconfigured& Entry : UnconfiguredMessages) {
      if (Line.Message != Entry.Message) continue;
      std::lock_guard Guard(Lock);
      for (auto& [What, Count] : Seen) {
        // Comparing pointers works because each name stored in Seen comes from the table itself.
        if (What == Entry.What) {
          ++Count;
          return true;
        }
      }
      Seen.emplace_back(Entry.What, 1);
      return true;
    }
    return false;
  }
};
FUnconfiguredSeen GUnconfigured;

FLogStampSource MakeStamps() {
  FLogStampSource Stamps;
  Stamps.Frame = [] { return GLoggedFrame.load(std::memory_order_relaxed); };
  return Stamps;
}
}  // namespace

FProcessLog::FProcessLog() = default;
FProcessLog::~FProcessLog() { Stop(); }

void SetLoggedFrame(uint64 Frame) { GLoggedFrame.store(Frame, std::memory_order_relaxed); }

void FProcessLog::Start(bool bVerbose, const char* Version) {
  if (bStarted) return;
  bStarted = true;
  // The report already reaches standard output; the unconfigured settings come as one warning.
  Console = std::make_unique<FFilteredConsoleOutput>(
      [bVerbose](const FLogLine& Line) {
        if (Line.Category == LogReport.GetCategoryName()) return false;
        // Asked before the verbosity check, so that matches are counted with --verbose too.
        if (GUnconfigured.Take(Line)) return bVerbose;
        return bVerbose || Line.Verbosity <= ELogVerbosity::Warning;
      },
      MakeStamps());
  // The router's own console output goes off first, or each shown line would appear twice.
  FLogRouter::SetConsoleOutputEnabled(false);
  FLogRouter::AddOutputDevice(Console.get());
  FString Error;
  File = FLogFileOutput::Open(FPaths::ProjectLogDir(), "SkarnvikDruvels", MakeStamps(), &Error);
  if (File) {
    FLogRouter::AddOutputDevice(File.get());
    // Which run wrote the file, for an operator reading it later.
    UE_LOG(LogProcess, Log, "%s, process %d", Version, static_cast<int32>(::getpid()));
    UE_LOG(LogProcess, Log, "Command line: %s", *EscapeForLog(FCommandLine::Get()));
    UE_LOG(LogProcess, Log, "Saved folder: %s", *EscapeForLog(FPaths::ProjectSavedDir()));
  } else {
    // The console output is already added, so this warning still reaches the user.
    UE_LOG(LogProcess, Warning, "No log file is written: %s.", *Error);
  }
}

void FProcessLog::Stop() {
  if (!bStarted) return;
  // Must come before the outputs are removed, or the warning would miss them both.
  ReportUnconfigured();
  bStarted = false;
  // The router was given plain pointers, so both outputs leave it before they are destroyed.
  if (File) FLogRouter::RemoveOutputDevice(File.get());
  FLogRouter::RemoveOutputDevice(Console.get());
  FLogRouter::SetConsoleOutputEnabled(true);
  File.reset();
  Console.reset();
}

void FProcessLog::ReportUnconfigured() {
  TArray<std::pair<const char*, int32>> Seen;
  {
    // Swapped out so that the warning is logged with the lock free: it passes the console filter,
    // whose Take can lock the same mutex.
    std::lock_guard Guard(GUnconfigured.Lock);
    Seen.swap(GUnconfigured.Seen);
  }
  if (Seen.empty()) return;
  FString List;
  for (const auto& [What, Count] : Seen) {
    if (!List.IsEmpty()) List += ", ";
    // With the first setting met 3 times and the second once, the list reads "3 gameplay-effect
    // classes of the gameplay-effect settings, the revel actor class".
    List += Count > 1 ? FString::Printf("%d %s", Count, What) : FString(What);
  }
  UE_LOG(LogProcess, Warning, "Not configured yet, so left out of this world: %s (each is in the log file).", *List);
}

FString FProcessLog::GetFilePath() const { return File ? File->GetPath() : FString(); }

void Report(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  FString Text = FString::VPrintf(Format, Args);
  va_end(Args);
  std::fputs(Text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  UE_LOG(LogReport, Display, "%s", *Text);
}
