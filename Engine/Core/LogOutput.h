#pragma once
// Log output for a program that people run and operators read: every line stamped with the
// UTC time and the frame, a log file per run that keeps earlier runs' files as backups, and a
// printer for standard error that shows only the lines its filter lets through.

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

#include "Core/DateTime.h"
#include "Core/Logging.h"

// Where a line's stamp comes from. Both may be empty: the time is then the system's UTC time
// and the frame 0. Tests inject both.
struct FLogStampSource {
  std::function<FDateTime()> UtcNow;
  std::function<uint64()> Frame;

  FDateTime GetTime() const { return UtcNow ? UtcNow() : FDateTime::UtcNow(); }
  uint64 GetFrame() const { return Frame ? Frame() : 0; }
};

// "[2026.12.28-08.50.44.123][frame 42] LogHost: Warning: text" (the verbosity left out at Log).
FString FormatStampedLogLine(const FLogLine& Line, const FDateTime& Time, uint64 Frame);

// Writes every line to "<Folder>/<BaseName>.log". Opening moves an earlier run's file to
// "<BaseName>-1.log" (and that one to "-2", up to MaxBackups); a file grown past the size
// limit is moved the same way while the run goes on, so that a server running for days keeps
// its disk use bounded. A file another running process holds is left alone: this run takes
// "<BaseName>_2.log", and so on. Links are not followed: a log folder or file that is a link
// is refused.
class FLogFileOutput : public FOutputDevice {
 public:
  static constexpr int32 MaxBackups = 4;
  static constexpr int64 DefaultMaxFileBytes = 64ll * 1024 * 1024;
  // Processes sharing one folder: at most this many files of one base name are in use at once.
  static constexpr int32 MaxConcurrentRuns = 8;

  // Null, with the reason, when no file could be opened.
  static std::unique_ptr<FLogFileOutput> Open(const FString& Folder, const FString& BaseName, FLogStampSource Stamps,
                                              FString* OutError = nullptr, int64 MaxFileBytes = DefaultMaxFileBytes);
  ~FLogFileOutput() override;
  FLogFileOutput(const FLogFileOutput&) = delete;
  FLogFileOutput& operator=(const FLogFileOutput&) = delete;

  void Serialize(const FLogLine& Line) override;
  // The file written now.
  const FString& GetPath() const { return Path; }

 private:
  FLogFileOutput(FString InFolder, FString InName, int InFd, FLogStampSource InStamps, int64 InMaxFileBytes);
  void WriteText(const FString& Text);

  std::mutex Lock;
  FString Folder;
  FString Name;  // the base name with its run number, without ".log"
  FString Path;
  int Fd = -1;
  int64 Written = 0;
  int64 MaxFileBytes = DefaultMaxFileBytes;
  FLogStampSource Stamps;
};

// Prints the lines its filter passes, stamped, to a stream (standard error by default).
class FFilteredConsoleOutput : public FOutputDevice {
 public:
  using FFilter = std::function<bool(const FLogLine&)>;
  FFilteredConsoleOutput(FFilter InFilter, FLogStampSource InStamps, std::FILE* InStream = stderr);
  void Serialize(const FLogLine& Line) override;

 private:
  FFilter Filter;
  FLogStampSource Stamps;
  std::FILE* Stream;
};
