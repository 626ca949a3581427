#pragma once
// The "host" command: hosts a world headless through the game instance's session, as a player
// hosts from the menu (a new game, or one restored from a save), alone, with client worlds of
// this process joined over the loopback driver, or listening for other processes over ENet.

#include "CommandLine.h"
#include "Core/CoreMinimal.h"

struct FHostOptions {
  // Frames to run once the world has started up; 0: until SIGINT, SIGTERM or SIGHUP.
  int32 Frames = 300;        // five seconds of game time at the default rate
  double TickRate = 60.0;    // frames per second of game time
  // The map hosted, "/Game/Maps/<WorldName>".
  FString WorldName = "VoxelWorld";
  // Slot restored into the world before the first frame; empty: a new world.
  FString LoadSlot;
  // Slot the world is saved into after the last frame; empty: nothing is saved.
  FString SaveSlot;
  // The seed of the new world --save "<world>/<slot>" makes, 1 to 32767; 0: one drawn at random.
  int32 Seed = 0;
  // Folder for the picture of the open debug windows at the end of the run; empty: none.
  FString DebugWindowsDir;
  // PNG of what the first local player sees at the end of the run; empty: none.
  FString ScreenshotPath;
  // A PNG of one game day of the world's light, a column per game minute.
  FString SkyStripPath;
  // A PNG of the generated world's map, MapPictureSize pixels a side, once start-up is done.
  FString MapPicturePath;
  int32 MapPictureSize = 512;
  // The map picture shades what the fog of war still hides.
  bool bMapPictureFog = false;
  // Debug windows opened at the start when pictured.
  TArray<FString> OpenDebugWindows;
  // Console lines run once start-up is ready, in order.
  TArray<FString> ExecLines;
  // Console lines are read from standard input, and the host runs until its end or "quit".
  bool bConsole = false;
  // Switches the interactive developer console on.
  bool bDeveloperConsole = false;
  // Opens the developer console's panel for the first local player once start-up is ready (and
  // switches the console on); --exec lines then run in the panel, which keeps their output.
  bool bOpenConsole = false;
  // Starts on the front-end map and runs the front end instead of hosting.
  bool bFrontEnd = false;
  // An automated test run of this controller class instead of hosting; the run's exit code
  // ends the process. --frames bounds it.
  FString GauntletController;
  // With the front end: the settings screen opened over the main menu on this page
  // (Accessibility, Video, Gamma, Audio, Controls); empty: none.
  FString SettingsPage;
  // With SettingsPage: the gamma calibration over the settings screen.
  bool bGammaCalibration = false;
  // ENet port to listen on (0: one the system picks; -1: no listener) and the address to bind.
  int32 ListenPort = -1;
  FString ListenAddress = "127.0.0.1";
  // Client worlds of this process joined over the loopback driver.
  int32 NumClients = 0;
  // Players the listener makes room for.
  int32 MaxPlayers = 8;
  // A peer silent this long is disconnected and its player logged out.
  double NetTimeoutSeconds = 15.0;
  // The longest the world's start-up may take, in seconds of the wall clock.
  double StartupTimeoutSeconds = 300.0;
  // Console variables as "name=value", set in order before any world is made.
  TArray<FString> ConsoleVariables;
  // Folder the generation fingerprints are written to as JSON at the end; empty: none.
  FString FingerprintDumpDir;
  // Set by the play-through for its two hosts: 1 plays and saves, 2 loads and checks.
  int32 PlayThroughPhase = 0;
};

// Adds the "host" subcommand.
FCommand AddHostCommand(CLI::App& App, FCommonOptions& Common);

// What is wrong with what the options name on disk (the map, the save to load, the world of
// the save), or with the listener's address and port; empty when nothing is.
FString CheckHostOptions(const FHostOptions& Options);

// What is wrong with a --world: empty when it names a map of the content folder.
FString CheckWorldMap(const FString& WorldName);

// What is wrong with the debug windows asked for; empty when each is known. The windows are
// known once the world's subsystems have registered them.
FString CheckDebugWindowNames(const TArray<FString>& WindowNames);


// What is wrong with a --cvar "name=value": empty when it names a console variable.
FString CheckConsoleVariableAssignment(const FString& Assignment);
// Sets each "name=value" with the command line's priority; false, with an error logged, for
// one that names no variable or a value the variable refuses.
bool ApplyConsoleVariables(const TArray<FString>& Assignments);

// Returns the process exit code.
int32 RunHost(const FHostOptions& Options);
// "host --front-end": the front end instead of a hosted world; the process exit code.
int32 RunFrontEnd(const FHostOptions& Options);
// "host --gauntlet <controller>": an automated test run; the run's exit code.
int32 RunGauntlet(const FHostOptions& Options);
// Whether the controller plays a hosted session (the play-through) rather than test worlds.
bool IsHostedGauntlet(const FString& ControllerName);
// "host --gauntlet KestruneGauntletController_PlayThrough": two hosts, the second on the
// first's save; the run's exit code.
int32 RunPlayThrough(const FHostOptions& Options);
