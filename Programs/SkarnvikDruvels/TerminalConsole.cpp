/*
 * Feeds typed lines to the developer console from two threads. A reader thread polls standard
 * input, cuts it into lines and queues them in Pending under Lock; the thread that owns the world
 * takes them out with RunPendingLines and executes them. StartReading launches the reader, and
 * Finish joins it and then runs what is left. Partial and the long-line flag have no lock, since
 * only the reader touches them until it has been joined.
 */
#include "TerminalConsole.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "Object/CoreDelegates.h"
#include "QDDeveloperConsole.h"
#include "QD_ConsoleSchema.h"
#include "Object/ModuleManager.h"

namespace {
// A line longer than this is kept only as far as the console needs to refuse it.
constexpr std::size_t MaxKeptLine = QD_ConsoleLimits::MaxLineLength + 1;
// Earlier commands printed when reading starts.
constexpr int32 MaxRecentShown = 10;
}  // namespace

FTerminalConsole::~FTerminalConsole() {
  // Set before the join, or the reader would not leave its loop; its waits last at most 50 ms, so
  // the join is short unless a read blocks.
  bStopping = true;
  if (Reader.joinable()) Reader.join();
}

void FTerminalConsole::StartDeveloperConsole(bool bInteractive) {
  if (bInteractive) FQDDeveloperConsoleModule::SetInteractiveConsoleEnabled(true);
  FModuleManager::Get().LoadModule(FQDDeveloperConsoleModule::GetModuleName());
  FCoreDelegates::OnAllModuleLoadingPhasesComplete.Broadcast();
}

void FTerminalConsole::StopDeveloperConsole() {
  FCoreDelegates::OnPreExit.Broadcast();
  FModuleManager::Get().UnloadModule(FQDDeveloperConsoleModule::GetModuleName());
}

// Runs a line without adding it to the history, unlike RunTypedLine.
void FTerminalConsole::RunLine(UWorld* World, const FString& Line) {
  ExecuteTerminalLine(World, Line, [](const FString& Text) {
    std::fputs(*Text, stdout);
    std::fflush(stdout);
  });
}

void FTerminalConsole::StartReading() {
  // A reader that was already started is left alone, so a second call does nothing.
  if (Reader.joinable()) return;
  History.Load();
  const TArray<FString> Recent = History.GetRecentCommands(MaxRecentShown);
  if (!Recent.empty()) {
    std::printf("Recent console commands:\n");
    for (const FString& Command : Recent) std::printf("  %s\n", *Command);
    std::fflush(stdout);
  }
  bPrompt = ::isatty(STDIN_FILENO) == 1;
  if (bPrompt) PrintPrompt();
  Reader = std::thread([this] { ReadLoop(); });
}

void FTerminalConsole::PrintPrompt() {
  std::fputs("> ", stdout);
  std::fflush(stdout);
}

void FTerminalConsole::RunTypedLine(UWorld* World, const FString& Line) {
  FString Output;
  ExecuteTerminalLine(World, Line, [&Output](const FString& Text) {
    std::fputs(*Text, stdout);
    std::fflush(stdout);
    // The limit is tested before a piece is added, so the kept output can pass it by part of one
    // piece; the terminal still gets all of it.
    if (Output.Len() < QD_ConsoleLimits::MaxOutputCharacters) Output += Text;
  });
  History.Add(World, Line, Output);
}

void FTerminalConsole::PushLine(std::string Line) {
  // Input with Windows line ends leaves a carriage return before the newline that was cut off.
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  // A blank line asks nothing of the console.
  if (std::all_of(Line.begin(), Line.end(), [](char C) { return C == ' ' || C == '\t' || C == '\r'; })) return;
  std::lock_guard<std::mutex> Guard(Lock);
  Pending.push_back(FString(std::move(Line)));
}

// False means that reading is over, by end of input or a real error. A timeout or an interrupted
// call returns true, and the caller tries again.
bool FTerminalConsole::ReadAvailable(int TimeoutMs) {
  pollfd Fd{STDIN_FILENO, POLLIN, 0};
  const int Ready = poll(&Fd, 1, TimeoutMs);
  if (Ready < 0) return errno == EINTR;
  if (Ready == 0) return true;
  char Buffer[4096];
  const ssize_t Count = read(STDIN_FILENO, Buffer, sizeof(Buffer));
  if (Count < 0) return errno == EINTR || errno == EAGAIN;
  if (Count == 0) {
    // The last line may end without a newline and is still run, unless it is the tail of a line
    // already handed on.
    if (!Partial.empty() && !bDiscardingLongLine) PushLine(std::move(Partial));
    Partial.clear();
    return false;
  }
  for (ssize_t Index = 0; Index < Count; ++Index) {
    const char C = Buffer[Index];
    if (C == '\n') {
      if (!bDiscardingLongLine) PushLine(std::move(Partial));
      // A moved-from string has no guaranteed content, so it is cleared before the next line is
      // gathered.
      Partial.clear();
      bDiscardingLongLine = false;
    } else if (!bDiscardingLongLine) {
      Partial.push_back(C);
      // Were MaxLineLength 100, MaxKeptLine would be 101 and the line would be handed on at 102
      // characters, long enough to be refused.
      if (Partial.size() > MaxKeptLine) {
        // Handed on now so that the console refuses it; the rest of the line is dropped.
        PushLine(std::move(Partial));
        Partial.clear();
        bDiscardingLongLine = true;
      }
    }
  }
  return true;
}

void FTerminalConsole::ReadLoop() {
  while (!bStopping) {
    {
      // Standard input may hold far more than the game thread runs: it waits in the pipe.
      std::unique_lock<std::mutex> Guard(Lock);
      // This stops further reads but is not a hard cap: one read of 4096 bytes can queue 2048
      // lines of one character.
      if (Pending.size() >= MaxPendingLines) {
        // The wait is timed so that bStopping is seen even if nobody signals; the loop then tests
        // the queue again.
        Room.wait_for(Guard, std::chrono::milliseconds(50));
        continue;
      }
    }
    if (!ReadAvailable(50)) {
      bEndOfInput = true;
      return;
    }
  }
}

void FTerminalConsole::RunPendingLines(UWorld* World) {
  TArray<FString> Lines;
  {
    std::lock_guard<std::mutex> Guard(Lock);
    // At most MaxPendingLines are run per call, which bounds the work of one frame. They are moved
    // out first so that the reader can queue more while they run.
    const size_t Taken = std::min(Pending.size(), MaxPendingLines);
    Lines.assign(std::make_move_iterator(Pending.begin()), std::make_move_iterator(Pending.begin() + static_cast<std::ptrdiff_t>(Taken)));
    Pending.erase(Pending.begin(), Pending.begin() + static_cast<std::ptrdiff_t>(Taken));
  }
  Room.notify_one();
  for (const FString& Line : Lines) {
    // Lines taken in the same batch after "quit" are dropped.
    if (bQuit) return;
    if (QD::Ascii::Equals(Line.TrimStartAndEnd(), "quit")) {
      bQuit = true;
      return;
    }
    RunTypedLine(World, Line);
    // Someone types at a terminal: the prompt says the console waits for the next line.
    if (bPrompt) PrintPrompt();
  }
}

bool FTerminalConsole::IsInputOver() const {
  if (bQuit) return true;
  // Tested before the queue: the reader sets it after pushing its last line, so an empty queue
  // then really is the end.
  if (!bEndOfInput) return false;
  std::lock_guard<std::mutex> Guard(Lock);
  return Pending.empty();
}

void FTerminalConsole::Finish(UWorld* World) {
  if (Reader.joinable()) {
    bStopping = true;
    // Once the reader is joined, this thread may call ReadAvailable itself.
    Reader.join();
    // Input that was already written before the last frame still runs.
    while (!bEndOfInput && !bQuit) {
      pollfd Fd{STDIN_FILENO, POLLIN, 0};
      // A zero timeout takes only input that is already there and does not wait for more.
      if (poll(&Fd, 1, 0) <= 0 || !ReadAvailable(0)) break;
      bool bFull = false;
      {
        std::lock_guard<std::mutex> Guard(Lock);
        bFull = Pending.size() >= MaxPendingLines;
      }
      // Makes room before the next read, so a long piped script does not pile up in memory.
      if (bFull) RunPendingLines(World);
    }
  }
  // Every line already read runs, a frame's worth at a time.
  while (!bQuit) {
    {
      std::lock_guard<std::mutex> Guard(Lock);
      if (Pending.empty()) break;
    }
    RunPendingLines(World);
  }
  History.Flush();
}
