#pragma once
// What the host and join commands share: the game's start-up and shutdown in this process,
// game worlds made from the content's maps, frames paced to the wall clock, the stop signals
// and the summary of players.

#include <chrono>

#include "Core/CoreMinimal.h"
#include "World/EngineTypes.h"

class UEngine;
class UGameInstance;
class UNetDriver;
class UWorld;

// The engine and its first game instance, with every module's registrations done and the game
// module started. Start says why it failed in the log.
class FGameProcess {
 public:
  ~FGameProcess() { Stop(); }
  bool Start(bool bInteractiveDeveloperConsole);
  // Ends the engine and unloads the game module; safe to call twice.
  void Stop();
  UEngine* GetEngine() const { return Engine; }
  UGameInstance* GetGameInstance() const { return GameInstance; }

 private:
  UEngine* Engine = nullptr;
  UGameInstance* GameInstance = nullptr;
  bool bStarted = false;
};

// A game world of the map "/Game/Maps/<WorldName>" (empty when the content has no such map).
// None when the world cannot be made or its map is refused.
UWorld* CreateGameWorld(UGameInstance* GameInstance, const FString& WorldName, ENetMode NetMode);

// Waits out the rest of each frame so that frames follow the wall clock at the tick rate. A
// process that falls far behind starts afresh instead of running a burst of frames.
class FFramePacer {
 public:
  explicit FFramePacer(double TickRate);
  void WaitForNextFrame();

 private:
  std::chrono::steady_clock::duration Step;
  std::chrono::steady_clock::time_point Next;
};

// SIGINT, SIGTERM and SIGHUP (a closed terminal or SSH session) ask the frame loop to stop;
// they do nothing else, as does the engine's exit request. A reader of the output that went
// away (SIGPIPE) stops nothing.
void InstallStopSignals();
bool IsStopRequested();

// One engine frame, its log lines stamped with its number.
void TickEngine(UEngine* Engine, float DeltaSeconds);

// One line per player of the world: its name, its pawn (or none yet) and where it stands.
TArray<FString> DescribePlayers(UWorld* World);

// A peer silent for TimeoutSeconds is disconnected; this end keeps itself heard well within it.
void ApplyNetTimeout(UNetDriver* Driver, double TimeoutSeconds);
