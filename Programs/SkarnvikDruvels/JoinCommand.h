#pragma once
// The "join" command: joins a running host over ENet as a client world and plays headless.

#include "CommandLine.h"
#include "Core/CoreMinimal.h"

struct FJoinOptions {
  // "host:port" of the server.
  FString Address;
  // Frames to play; 0: until SIGINT, SIGTERM or SIGHUP.
  int32 Frames = 600;
  double TickRate = 60.0;
  // The map to play; empty: the one the server says it hosts when the player connects (the
  // default world when it says none). The map must be the server's for its placed actors to
  // pair with the server's.
  FString WorldName;
  // The player's name; empty: the server names the player.
  FString PlayerName;
  double NetTimeoutSeconds = 15.0;
  // Seconds the player's start-up (login, the world around them, their character) may take.
  double StartupTimeoutSeconds = 300.0;
};

// A player name a client may ask for: what the server accepts, and nothing that would read as
// another join option.
bool IsValidJoinPlayerName(const FString& Name);

// The map a host greets its joining players with, as the short name of one of the game's maps
// ("/Game/Maps/<name>"): false, when the greeting names anything else or the link closed before
// one came. A host that greets with nothing within the timeout hosts the default world.
class FEnetLink;
bool ReadHostedMap(FEnetLink& Link, uint32 TimeoutMilliseconds, FString& OutWorldName);

// Adds the "join" subcommand.
FCommand AddJoinCommand(CLI::App& App, FCommonOptions& Common);

// Returns the process exit code: 0 once the player logged in, 1 when it never did.
int32 RunJoin(const FJoinOptions& Options);
