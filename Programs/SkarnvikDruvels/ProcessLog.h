#pragma once
// The log of one run of the program. Every line, stamped with the time and the frame, goes to
// "Logs/SkarnvikDruvels.log" in the saved folder (the previous run's file kept as a backup);
// standard error shows warnings and errors, or every line with --verbose. The program's report
// (players joining and leaving, saves, the summary) goes to standard output and into the file.
//
// Start-up errors about settings that the game's data does not fill yet tell the user nothing
// they can act on: standard error shows them as one warning naming what is not configured, and
// the file keeps each of them.

#include <memory>

#include "Core/CoreMinimal.h"

class FLogFileOutput;
class FFilteredConsoleOutput;

class FProcessLog {
 public:
  FProcessLog();
  ~FProcessLog();
  FProcessLog(const FProcessLog&) = delete;
  FProcessLog& operator=(const FProcessLog&) = delete;

  // Takes over the log output and opens the file with a header: the version, the command line,
  // the process id and the saved folder. Without a log file (it could not be opened) the run
  // goes on, with a warning saying why.
  void Start(bool bVerbose, const char* Version);
  // Gives the log output back, first reporting what is not configured if not yet reported.
  void Stop();
  // One warning naming the settings not configured that were met since the last call; nothing
  // when none were.
  static void ReportUnconfigured();
  // The log file written; empty without one.
  FString GetFilePath() const;

 private:
  std::unique_ptr<FLogFileOutput> File;
  std::unique_ptr<FFilteredConsoleOutput> Console;
  bool bStarted = false;
};

// The frame log lines are stamped with; the game thread copies the engine's frame counter.
void SetLoggedFrame(uint64 Frame);

// One line of the program's report: printed to standard output and written to the log file.
void Report(const char* Format, ...) QD_PRINTF_FORMAT(1, 2);
