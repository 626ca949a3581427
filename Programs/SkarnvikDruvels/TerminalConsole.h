#pragma once
// The host's terminal console: lines given with --exec, and with --console lines read from
// standard input by a reader thread and handed to the game thread, all run through the
// developer console for the world and printed to standard output. The line "quit" ends the
// reading; the lines after it do not run.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "Core/CoreMinimal.h"
#include "QD_ConsoleTerminalHistory.h"

class UWorld;

class FTerminalConsole {
 public:
  ~FTerminalConsole();

  // Loads the developer console module and builds its registry (the end of module loading).
  static void StartDeveloperConsole(bool bInteractive);
  // Ends the console's session and unloads it (the start of exit).
  static void StopDeveloperConsole();

  // Starts reading standard input; returns at once. The lines typed in earlier runs are read
  // back and the latest printed.
  void StartReading();
  // Runs the lines read so far; game thread.
  void RunPendingLines(UWorld* World);
  // Stops reading, takes what standard input already holds, and runs it.
  void Finish(UWorld* World);
  // Standard input has ended and every line of it has run, or a line said "quit".
  bool IsInputOver() const;

  static void RunLine(UWorld* World, const FString& Line);
  // Runs a line typed on standard input and keeps it in the console's history.
  void RunTypedLine(UWorld* World, const FString& Line);

 private:
  void ReadLoop();
  // Reads what is available now, waiting at most TimeoutMs; false at the end of input.
  bool ReadAvailable(int TimeoutMs);
  void PushLine(std::string Line);
  static void PrintPrompt();

  std::thread Reader;
  std::atomic<bool> bStopping{false};
  mutable std::mutex Lock;
  // The reader waits while this many lines are pending; a frame runs at most as many.
  static constexpr size_t MaxPendingLines = 256;
  std::condition_variable Room;
  TArray<FString> Pending;
  std::string Partial;
  bool bDiscardingLongLine = false;
  std::atomic<bool> bEndOfInput{false};
  bool bQuit = false;
  // Standard input is a terminal: a prompt follows every answer.
  bool bPrompt = false;
  FQD_ConsoleTerminalHistory History;
};
