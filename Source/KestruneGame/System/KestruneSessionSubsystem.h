#pragma once
// UKestruneSessionSubsystem: what a hosted session of this game instance does for its players
// beyond its game mode. Its default-pawn policy (SetGivesDefaultPawns): a player who logs in
// without a pawn gets one of the game mode's default pawn class at the start the game mode finds
// for it (players joining together stand apart), a place in the world from which the game's own
// spawning takes over (a player's Druvel is spawned where that pawn stands); the stand-in goes
// once its player holds another pawn or leaves, so the world stays flat across joins. It follows
// logins and possession changes, not frames.

#include <memory>

#include "Core/CoreMinimal.h"
#include "Core/Threading.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "World/EngineTypes.h"
#include "World/GameInstanceSubsystem.h"

class AGameModeBase;
class APawn;
class APlayerController;
class FEnetLink;
class FEnetListener;
class FEnetOnlineTransport;
class UGameInstance;
class UNetDriver;
class UWorld;
struct FQD_SaveResult;

// What a dedicated host asks of its session.
struct FKestruneHostSettings {
  // The map hosted ("/Game/Maps/<WorldName>").
  FString WorldName;
  // "<world>/<slot>" or "<slot>": the save the session restores; empty: a new game.
  FString LoadSlot;
  // The save the run will end with: a "<world>/<slot>" of a new game selects (or creates) its
  // world before the world starts, so that the session's saves live in that world's folder.
  FString SaveSlot;
  // The seed of a world created here; 0: one drawn at random.
  int32 NewWorldSeed = 0;
  FString ListenAddress = "127.0.0.1";
  // -1: no ENet listener; 0: a port the system picks.
  int32 ListenPort = -1;
  int32 MaxPlayers = 8;
  // Peers the ENet host keeps beyond two per player (connects still in ENet's handshake).
  int32 ExtraPeers = 16;
  // Client worlds of this process join over the loopback transport.
  bool bLocalClients = false;
  double NetTimeoutSeconds = 15.0;
};

// The session a host serves.
struct FKestruneHostedSession {
  UWorld* World = nullptr;
  UNetDriver* Driver = nullptr;
  std::shared_ptr<FEnetOnlineTransport> Transport;
  std::shared_ptr<FEnetListener> Enet;
  // The document a world without start-up tasks was restored from before its first frame.
  FString RestoredFrom;
};

class UKestruneSessionSubsystem : public UGameInstanceSubsystem {
  QD_CLASS(UKestruneSessionSubsystem, UGameInstanceSubsystem)

 public:
  static UKestruneSessionSubsystem* Get(const UGameInstance* GameInstance);
  void Deinitialize() override;

  // Players of World (the session's hosted world) without a pawn get stand-ins, those there
  // already at once; none stops it.
  void SetGivesDefaultPawns(UWorld* World);
  // The tag of a stand-in pawn.
  static FName GetDefaultPawnTag();

  // ---- Hosting, joining, loading and saving ----------------------------------------------
  // Hosts the map as a dedicated server does: from the empty entry map the game instance hosts
  // a session (a new game, or one restored from the selected save); its travel makes the world,
  // which listens through the online transport (ENet as asked, and the loopback network for
  // local clients). A world without start-up tasks is restored before its first frame; one with
  // them restores its save in its own start-up. False, with the reason, when any step fails.
  bool HostSession(const FKestruneHostSettings& Settings, FKestruneHostedSession& Out, FString& OutError);
  // The online layer and the process go back to their defaults.
  void EndHosting();
  // A slot given as "<world>/<slot>" names a save of that world: the world becomes the current
  // world (created in the catalogue when new and bMayCreate), so that its saves live in the
  // world's folder. A new world takes NewWorldSeed, or (0) one drawn at random. OutSlot is the
  // slot alone; false, with the reason, for a name that is no folder name or a missing world.
  bool SelectWorldOfSlot(const FString& SlotPath, int32 NewWorldSeed, FString& OutSlot, FString& OutError,
                         bool bMayCreate = true);
  // Restores the running game's save (the one hosting from a save made) into the world.
  bool RestoreRunningSave(UWorld* World, FString& OutPath, FString& OutError);
  // Saves the world into Slot (empty: the running game's save); the write runs in the background.
  TFuture<FQD_SaveResult> SaveSession(UWorld* World, const FString& Slot, FString* OutPath);
  // The slot a stopped session saves into: the running game's save (empty). A world built by
  // the start-up tasks keeps its session in the staging copy, which the next start empties: its
  // stop save goes into a new dated slot of the world instead, which takes the staging copy's
  // documents along; OutReload then names it as "<world>/<slot>".
  FString GetStopSlot(UWorld* World, FString& OutReload) const;
  // Joins a host this process reached over Link: makes the client world of MapName in this
  // game instance and logs in with JoinOptions ("?Name=…?Id=…"). None, with the reason, when
  // the world or the login cannot start.
  UWorld* JoinSession(const FString& MapName, const std::shared_ptr<FEnetLink>& Link, const FString& JoinOptions,
                      double NetTimeoutSeconds, UNetDriver*& OutDriver, FString& OutError);
  // A world of the map "/Game/Maps/<WorldName>" in GameInstance's context (none: a world of
  // its own); a map refused whole makes none. A name without a map document starts empty.
  static UWorld* CreateMapWorld(UGameInstance* GameInstance, const FString& WorldName, ENetMode NetMode);
  // A net driver's connection timeout.
  static void ApplyNetTimeout(UNetDriver* Driver, double TimeoutSeconds);

 private:
  void OnPostLogin(AGameModeBase* GameMode, APlayerController* Player);
  void Follow(APlayerController* Player);
  void GiveDefaultPawn(APlayerController* Player);

  TWeakObjectPtr<UWorld> DefaultPawnWorld;
  FDelegateHandle PostLoginHandle;
  // The players whose possession changes are followed.
  TArray<TWeakObjectPtr<APlayerController>> Followed;
};
