// SkarnvikDruvels: the headless game executable.

#include <CLI/CLI.hpp>

#include <string>

#include "Core/Paths.h"
#include "HostCommand.h"
#include "JoinCommand.h"
#include "PcgRunCommand.h"
#include "Net/EnetTransport.h"

int main(int argc, char** argv) {
  FCommandLine::Set(argc, argv);
  CLI::App App{"SkarnvikDruvels: a multiplayer game of exploring, building and rescuing lost Druvels."};
  App.require_subcommand(1);

  FHostOptions Host;
  CLI::App* HostCmd = App.add_subcommand("host", "Host a world headless for a number of frames, then print a summary");
  HostCmd->add_option("--frames", Host.Frames, "Frames to tick (0: until SIGINT or SIGTERM)")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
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
  const CLI::Validator HostName(
      [](std::string& Name) {
        return QD::Net::IsValidHostName(Name) ? std::string()
                                              : std::string("expected an IPv4 address or a host name of letters, digits, '-' and '.'");
      },
      "HOST");
  const CLI::Range NetTimeout(0.1, 3600.0);
  HostCmd->add_option("--listen", Host.ListenPort, "Listen for players over ENet on this UDP port (0: any free port)")
      ->check(CLI::Range(0, 65535));
  HostCmd->add_option("--address", Host.ListenAddress, "Address the listener binds")->check(HostName)->capture_default_str();
  HostCmd->add_option("--clients", Host.NumClients, "Client worlds of this process to join over the loopback driver")
      ->check(CLI::Range(0, 64));
  HostCmd->add_option("--max-players", Host.MaxPlayers, "Players the listener makes room for")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  HostCmd->add_option("--net-timeout", Host.NetTimeoutSeconds, "Seconds of silence before a client is logged out")
      ->check(NetTimeout)
      ->capture_default_str();
  // The saved folder is read from -saveddir= by the engine; accept it here too.
  FString SavedDir;
  HostCmd->add_option("--saved-dir", SavedDir, "Folder for saved games, configuration and logs");

  FJoinOptions Join;
  CLI::App* JoinCmd = App.add_subcommand("join", "Join a running host over ENet and play headless for a number of frames");
  JoinCmd->add_option("address", Join.Address, "The host as address:port")->required();
  JoinCmd->add_option("--frames", Join.Frames, "Frames to play (0: until SIGINT or SIGTERM)")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  JoinCmd->add_option("--tick-rate", Join.TickRate, "Frames per second")->check(CLI::PositiveNumber)->capture_default_str();
  JoinCmd->add_option("--world", Join.WorldName, "Map to play (default: the one the host names)");
  JoinCmd->add_option("--name", Join.PlayerName, "The player's name")
      ->check(CLI::Validator(
          [](std::string& Name) {
            return IsValidJoinPlayerName(Name) ? std::string()
                                               : std::string("1 to 64 bytes without control characters, '?' or '='");
          },
          "NAME"));
  JoinCmd->add_option("--net-timeout", Join.NetTimeoutSeconds, "Seconds of silence before the server counts as gone")
      ->check(NetTimeout)
      ->capture_default_str();
  JoinCmd->add_option("--saved-dir", SavedDir, "Folder for saved configuration and logs");

  FPcgCommand Pcg(App);

  try {
    App.parse(argc, argv);
  } catch (const CLI::ParseError& Error) {
    return App.exit(Error);
  }
  if (!SavedDir.empty()) FPaths::SetProjectSavedDirOverride(SavedDir);
  if (*HostCmd) return RunHost(Host);
  if (*JoinCmd) return RunJoin(Join);
  if (Pcg.IsSelected()) return Pcg.Run();
  return 0;
}
