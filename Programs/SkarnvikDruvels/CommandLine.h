#pragma once
// What the subcommands share on the command line: how a subcommand registers, the options
// every one takes, and checks of values whose messages say what is expected in plain words.
// The command line is outside input: everything it names is checked before any world exists,
// and a wrong command line changes nothing on disk.

#include <CLI/CLI.hpp>

#include <functional>

#include "Core/CoreMinimal.h"

// Exit status of a wrong command line.
constexpr int32 ExitUsage = 2;

// Options every subcommand takes.
struct FCommonOptions {
  // Folder for saved games, configuration and logs; empty: the default.
  FString SavedDir;
  // Standard error shows every log line, not only warnings and errors.
  bool bVerbose = false;
};

// A subcommand once its command line is parsed.
struct FCommand {
  // The subcommand's options.
  CLI::App* App = nullptr;
  // Checks what the command line names on disk (saves, worlds, maps) before anything is
  // written; the message for the user when something is wrong, else empty.
  std::function<FString()> Check;
  // Runs the command; returns the exit status.
  std::function<int32()> Run;
};

// Adds one subcommand with its options to the application. Main lists one line per subcommand.
using FAddCommand = FCommand (*)(CLI::App& App, FCommonOptions& Common);

namespace QD::CommandLine {
// The options every subcommand takes (--saved-dir, --verbose) and the help on saves.
void AddCommonOptions(CLI::App& Command, FCommonOptions& Common);
// How saves are named and where they and the logs are kept.
std::string SavedFolderHelp();
// A whole number from Min to Max ("'abc' is not a whole number", "-5 is out of range: expected
// 0 or more").
CLI::Validator WholeNumber(int64 Min, int64 Max);
// A number from Min to Max.
CLI::Validator Number(double Min, double Max);
// A save named "<slot>" or "<world>/<slot>", each part a plain folder name.
CLI::Validator SaveName();
// The known name closest to Typed (at most two edits away, ignoring case); empty when none is.
FString SuggestName(const FString& Typed, const TArray<FString>& Names);
// The engine's own spelling "-saveddir=<folder>" becomes "--saved-dir <folder>".
TArray<std::string> TranslateEngineArguments(int Argc, char** Argv);
}  // namespace QD::CommandLine
