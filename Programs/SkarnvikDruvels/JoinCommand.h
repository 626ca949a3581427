#pragma once
// The "join" command: joins a running host over ENet as a client world and plays headless.

#include "Core/CoreMinimal.h"

struct FJoinOptions {
  // "host:port" of the server.
  FString Address;
  // Frames to play; 0: until SIGINT or SIGTERM.
  int32 Frames = 600;
  double TickRate = 60.0;
  // The map the server hosts, so that its placed actors pair with the server's.
  FString WorldName = "VoxelWorld";
  // The player's name; empty: the server names the player.
  FString PlayerName;
  double NetTimeoutSeconds = 15.0;
};

// A player name a client may ask for: what the server accepts, and nothing that would read as
// another join option.
bool IsValidJoinPlayerName(const FString& Name);

// Returns the process exit code: 0 once the player logged in, 1 when it never did.
int32 RunJoin(const FJoinOptions& Options);
