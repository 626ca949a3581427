#pragma once
// Command groups as commands: "group.run" runs every line of a stored group in order for the
// player who issued it, and the group value provider offers the groups as argument values.

#include "QD_ConsoleCheat.h"
#include "QD_ConsoleValueProvider.h"

#include <functional>

class UQD_ConsoleExecution;

// What running a group reports to and runs through.
struct FQD_ConsoleGroupRunner {
  std::function<void(const FString& Line)> RunLine;
  std::function<void(const FString& Text)> Write;
  std::function<void(const FString& Message)> Fail;
  std::function<bool()> IsCompleted;
};
// Runs every non-empty line of the group named or numbered Text, in order, each announced as
// "> line"; refuses a group that is already running (a group cannot run itself). One run,
// with the groups it runs, expands to at most MaxConsoleGroupRunLines lines: groups that run
// the next one twice would otherwise double with every level.
inline constexpr int32 MaxConsoleGroupRunLines = 4096;
void RunConsoleGroup(const FString& Text, const FQD_ConsoleGroupRunner& Runner);

class UQD_ConsoleGroupRunCheat : public UQD_ConsoleCheat {
  QD_CLASS(UQD_ConsoleGroupRunCheat, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override;
  void Run(UQD_ConsoleExecution* Context, const FString& Group);

  // Names of the groups whose Run is executing now, process-wide: a group cannot run itself,
  // directly or through another group.
  static TArray<FString>& GetRunningGroups();
};

class UQD_ConsoleGroupValueProvider : public UQD_ConsoleValueProvider {
  QD_CLASS(UQD_ConsoleGroupValueProvider, UQD_ConsoleValueProvider)
  UQD_ConsoleGroupValueProvider();
  TArray<FQD_ConsoleOption> Complete(const FQD_ConsoleValueContext& Query) const override;
  FQD_ConsoleValueResult ResolveValue(const FQD_ConsoleValueContext& Query, const FString& Value) const override;
};
