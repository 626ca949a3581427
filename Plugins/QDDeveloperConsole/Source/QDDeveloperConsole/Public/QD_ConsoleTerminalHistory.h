#pragma once
// Command history for a terminal without the console panel: each typed line becomes a history
// record in the same files the panel reads and writes, so the lines of one run are there in
// the next run (and in the panel's history).

#include "QD_ConsolePersistence.h"

class UWorld;

class FQD_ConsoleTerminalHistory {
 public:
  static constexpr double WaitSeconds = 10.0;

  // Reads the records of earlier runs (waiting at most WaitSeconds for the storage pipe).
  void Load();
  // Earlier and this run's records, newest first, one per command ignoring case.
  const TArray<FQD_ConsoleRecord>& GetRecords() const { return Records; }
  // The newest Count distinct commands, oldest first, with control characters made visible
  // (the files are outside data).
  TArray<FString> GetRecentCommands(int32 Count) const;

  // Records a typed line with its printed output and writes it in the background. While an
  // earlier write runs, records wait and go in one write (the newest MaxHistoryRecords), so
  // that lines typed faster than the disk takes them neither queue without end nor slow down.
  void Add(UWorld* World, const FString& Line, const FString& Output);
  // Waits (at most WaitSeconds) until the records reached the disk.
  void Flush();

 private:
  void SendUnsent();
  TArray<FQD_ConsoleRecord> Records;
  TArray<FQD_ConsoleRecord> Unsent;
  FString Folder;
};
