// SkarnvikDruvels: the headless game executable.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <string>

#include "CommandLine.h"
#include "Core/Paths.h"
#include "Core/Threading.h"
#include "HostCommand.h"
#include "JoinCommand.h"
#include "PcgRunCommand.h"
#include "ProcessLog.h"

namespace {
// The subcommands, one line each.
constexpr FAddCommand Commands[] = {
    &AddHostCommand,
    &AddJoinCommand,
    &AddPcgCommand,
};

int32 UsageError(const CLI::App& App, const std::string& Message) {
  std::fprintf(stderr, "Error: %s\nRun '%s --help' for the commands and their options.\n", Message.c_str(),
               App.get_name().c_str());
  return ExitUsage;
}
}  // namespace

int main(int argc, char** argv) {
  // The main thread owns every object. Claimed before any worker starts: until a game thread is
  // set every thread counts as it, and worker nodes would make objects beside the game thread.
  FGameThreadQueue::SetGameThread();
  FCommandLine::Set(argc, argv);
  CLI::App App{"SkarnvikDruvels: a multiplayer game of exploring, building and rescuing lost Druvels.", "SkarnvikDruvels"};
  App.require_subcommand(1);
  App.footer(QD::CommandLine::SavedFolderHelp());
  App.set_version_flag("--version", "SkarnvikDruvels " QD_GAME_VERSION, "Print the version and exit");

  FCommonOptions Common;
  TArray<std::pair<CLI::App*, FCommand>> Registered;
  for (const FAddCommand Add : Commands) {
    FCommand Command = Add(App, Common);
    QD::CommandLine::AddCommonOptions(*Command.App, Common);
    Registered.emplace_back(Command.App, std::move(Command));
  }

  TArray<std::string> Arguments = QD::CommandLine::TranslateEngineArguments(argc, argv);
  // A mistyped command gets a suggestion rather than CLI11's list of unexpected arguments.
  if (!Arguments.empty() && !Arguments.front().empty() && Arguments.front()[0] != '-') {
    TArray<FString> Names;
    for (const auto& [Sub, Command] : Registered) Names.push_back(FString(Sub->get_name()));
    const FString Typed(Arguments.front());
    if (std::find(Names.begin(), Names.end(), Typed) == Names.end()) {
      const FString Suggestion = QD::CommandLine::SuggestName(Typed, Names);
      FString Message = FString("'") + EscapeForLog(Typed) + FString("' is not a command");
      if (!Suggestion.IsEmpty()) Message += "; did you mean '" + Suggestion + "'?";
      return UsageError(App, Message);
    }
  }
  try {
    std::reverse(Arguments.begin(), Arguments.end());
    App.parse(Arguments);
  } catch (const CLI::CallForHelp& Help) {
    return App.exit(Help);
  } catch (const CLI::CallForAllHelp& Help) {
    return App.exit(Help);
  } catch (const CLI::CallForVersion& Version) {
    return App.exit(Version);
  } catch (const CLI::ParseError& Error) {
    return UsageError(App, Error.what());
  }
  if (!Common.SavedDir.empty()) FPaths::SetProjectSavedDirOverride(Common.SavedDir);
  for (auto& [Sub, Command] : Registered) {
    if (!*Sub) continue;
    // What the command line names is checked before anything is written under the saved folder.
    if (Command.Check) {
      if (const FString Problem = Command.Check(); !Problem.IsEmpty()) return UsageError(App, Problem);
    }
    FProcessLog Log;
    Log.Start(Common.bVerbose, "SkarnvikDruvels " QD_GAME_VERSION);
    return Command.Run();
  }
  return 0;
}
