// SkarnvikDruvels: the headless game executable.

#include <CLI/CLI.hpp>

#include <string>

#include "Core/Paths.h"
#include "HostCommand.h"

int main(int argc, char** argv) {
  FCommandLine::Set(argc, argv);
  CLI::App App{"SkarnvikDruvels: a multiplayer game of exploring, building and rescuing lost Druvels."};
  App.require_subcommand(1);

  FHostOptions Host;
  CLI::App* HostCmd = App.add_subcommand("host", "Host a world headless for a number of frames, then print a summary");
  HostCmd->add_option("--frames", Host.Frames, "Frames to tick")->check(CLI::NonNegativeNumber)->capture_default_str();
  HostCmd->add_option("--tick-rate", Host.TickRate, "Frames per second of game time")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  HostCmd->add_option("--world", Host.WorldName, "Name of the world")->capture_default_str();
  // A slot given empty is a mistake, not a request to skip the load or the save.
  const CLI::Validator NonEmptySlot(
      [](std::string& Slot) { return Slot.empty() ? std::string("a save slot name may not be empty") : std::string(); },
      "SLOT");
  HostCmd->add_option("--load", Host.LoadSlot, "Save slot to restore the world from at the start")->check(NonEmptySlot);
  HostCmd->add_option("--save", Host.SaveSlot, "Save slot to save the world into at the end")->check(NonEmptySlot);
  HostCmd->add_option("--debug-windows", Host.DebugWindowsDir, "Folder for a picture of the open debug windows");
  HostCmd->add_option("--screenshot", Host.ScreenshotPath, "PNG of the first local player's screen at the end");
  HostCmd->add_option("--open-debug-window", Host.OpenDebugWindows, "Debug window to open (with --debug-windows)");
  HostCmd->add_option("--exec", Host.ExecLines, "Console line to run once start-up is ready (repeatable)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  HostCmd->add_flag("--console", Host.bConsole, "Read console lines from standard input while hosting");
  HostCmd->add_flag("--developer-console", Host.bDeveloperConsole, "Switch the interactive developer console on");
  // The saved folder is read from -saveddir= by the engine; accept it here too.
  FString SavedDir;
  HostCmd->add_option("--saved-dir", SavedDir, "Folder for saved games, configuration and logs");

  try {
    App.parse(argc, argv);
  } catch (const CLI::ParseError& Error) {
    return App.exit(Error);
  }
  if (!SavedDir.empty()) FPaths::SetProjectSavedDirOverride(SavedDir);
  if (*HostCmd) return RunHost(Host);
  return 0;
}
