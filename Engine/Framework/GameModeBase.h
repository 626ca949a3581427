#pragma once
// AGameModeBase: the server's rules. It exists only on the authority; it spawns the game state
// and logs joining players in, giving each a player controller that owns its connection.
//
// A game world that is not a client gets one when its game mode is set: the class its map load
// chooses (UWorld::GetGameModeClassForPlay), else the one given to SetDefaultGameModeClass
// (AGameModeBase when none).

#include "Framework/Info.h"
#include "Object/Delegates.h"
#include "Object/SubclassOf.h"
#include "Object/WeakObjectPtr.h"

class AGameSession;
class AGameStateBase;
class APawn;
class APlayerController;
class APlayerStart;
class APlayerState;
class ULocalPlayer;
class UNetConnection;
struct FURL;

class AGameModeBase;
DECLARE_MULTICAST_DELEGATE_TwoParams(FGameModePostLoginEvent, AGameModeBase* /*GameMode*/, APlayerController* /*NewPlayer*/);
// Events of every game mode, for code that serves a game without being its game mode.
struct FGameModeEvents {
  // After each PostLogin (a returning player's too).
  static FGameModePostLoginEvent GameModePostLoginEvent;
};

class AGameModeBase : public AInfo {
  QD_CLASS(AGameModeBase, AInfo)

  AGameModeBase();

  // Right after the game mode is spawned, before any actor initialises: keeps the options of the
  // URL the world was made from. OutErrorMessage is for refusals of subclasses.
  virtual void InitGame(const FString& MapName, const FString& Options, FString& OutErrorMessage);
  // Spawns the game state and the game session before any other actor initialises.
  void PreInitializeComponents() override;

  // A new player: a controller of PlayerControllerClass owned by the connection (none for a
  // player on this machine), or the controller of a returning player (FindReturningPlayer).
  // Returns none with a reason when the player is refused.
  virtual APlayerController* Login(UNetConnection* NewPlayer, const FString& Options, FString& OutErrorMessage);
  // The player has joined: its controller exists and calls to its client may flow.
  virtual void PostLogin(APlayerController* NewPlayer);
  // The player is leaving; its controller is destroyed afterwards.
  virtual void Logout(APlayerController* Exiting);
  // Script event of PostLogin; the base does nothing.
  virtual void K2_PostLogin(APlayerController* NewPlayer) {}

  // What every joining player gets (PostLogin runs it): a player controller is given its HUD
  // and told the level-streaming status.
  virtual void GenericPlayerInitialization(AActor* C);
  // Tells a remote player's client which streaming levels to load and show; the base says
  // nothing.
  virtual void ReplicateStreamingStatus(APlayerController* PC) {}
  // Whether the player may use cheats: in a standalone game only.
  virtual bool AllowCheats(APlayerController* P);

  // Where the player starts: with IncomingName, the first player start of that tag; else the
  // player's start spot while no other player stands on it; else ChoosePlayerStart. Without
  // any start, the world settings (the world's origin).
  virtual AActor* FindPlayerStart(APlayerController* Player, const FString& IncomingName = FString());
  // The player start fewest other players stand on (in the world's order among equals), so
  // players who start together stand apart while starts remain; none without a start.
  virtual APlayerStart* ChoosePlayerStart(APlayerController* Player);
  // A pawn of DefaultPawnClass at the start's place and facing (yaw only), not yet possessed;
  // none without a class or when the spawn fails.
  virtual APawn* SpawnDefaultPawnFor(APlayerController* NewPlayer, AActor* StartSpot);

  int32 GetNumPlayers() const { return NumPlayers; }
  // A connection that has sent nothing for this many keepalive intervals holds no place.
  static constexpr double SilentKeepAliveIntervals = 3.0;
  AGameStateBase* GetGameState() const;
  AGameSession* GetGameSession() const;

  // The game mode class of game worlds made from now on.
  static void SetDefaultGameModeClass(UClass* GameModeClass);
  static UClass* GetDefaultGameModeClass();

  // The world's travel options ("?listen?newgame=true"); read with UGameplayStatics::ParseOption.
  FString OptionsString;

  TSubclassOf<AGameStateBase> GameStateClass;
  TSubclassOf<AGameSession> GameSessionClass;
  TSubclassOf<APlayerController> PlayerControllerClass;
  TSubclassOf<APlayerState> PlayerStateClass;
  TSubclassOf<APawn> DefaultPawnClass;
  // The HUD each player gets on their machine (AHUD when none).
  TSubclassOf<AActor> HUDClass;
  // How far beside another player's pawn (beyond its own radius) a start counts as taken.
  float PlayerStartClearance = 50.f;
  // Location, or the nearest spot on rings around it where Pawn stands clear of every other
  // player's pawn (Location again when the rings are full).
  FVector FindFreeSpotNear(const APawn* Pawn, const APlayerController* Player, const FVector& Location) const;

 protected:
  virtual APlayerController* SpawnPlayerController(UNetConnection* NewPlayer);
  // Names the player and gives it a unique id from the options ("?Name=Ann?Id=7"); a player
  // without an id gets one no client may choose ("_P<number>").
  virtual void InitNewPlayer(APlayerController* NewPlayerController, const FString& Options);
  // Refuses a join whose id or name breaks their limits, or whose id a player present has.
  virtual bool CheckJoinOptions(const FString& Options, FString& OutErrorMessage) const;
  // The id's and the name's limits alone; and whether a player present has the id.
  bool CheckJoinNames(const FString& Options, FString& OutErrorMessage) const;
  bool IsPlayerIdInUse(const FString& Id, FString& OutErrorMessage) const;
  // A login over NewPlayer with the id of a remote player present, and with the secret that
  // player logged in with (from the same address as its connection, for a player that gave
  // none): the player's client came back (it crashed, or lost its network) before the old
  // connection timed out. None otherwise: a live player is never displaced without it.
  APlayerController* FindReturningPlayer(UNetConnection* NewPlayer, const FString& Options) const;
  // Players that hold a place: those joined, less those whose connection has gone silent (a
  // crashed client waiting for its timeout keeps no place from others), Except not counted.
  int32 GetNumPlayersHoldingPlaces(const APlayerController* Except = nullptr) const;

  // The returning player's controller, with its pawn and state, moves to the new connection;
  // the old one is closed without logging the player out.
  void ResumePlayer(APlayerController* Returning, UNetConnection* NewPlayer, const FString& Options);

  TObjectPtr<AGameStateBase> GameState;
  TObjectPtr<AGameSession> GameSession;
  int32 NumPlayers = 0;
  int32 NextPlayerId = 256;
  // Resumed by Login and not yet through PostLogin (they count as players already).
  TArray<TWeakObjectPtr<APlayerController>> ResumedPlayers;
  // The login secrets of the players present, by id in lower case: salted hashes, never the
  // secrets themselves.
  TMap<FString, uint64> LoginSecretHashes;
  uint64 HashLoginSecret(const FString& Secret) const;
};

// A login secret: 16 to 64 letters and digits.
bool IsValidLoginSecret(const FString& Secret);
// What a client may choose as its player id: 1 to 64 letters, digits, '_', '-' or '.',
// starting with a letter or a digit.
bool IsValidClientPlayerId(const FString& Id);
// A player name: 1 to 64 bytes of valid UTF-8 without control or format characters.
bool IsValidPlayerName(const FString& Name);

// The value of "?Key=Value" in an options string; empty when absent (UGameplayStatics::ParseOption).
FString ParseGameOption(const FString& Options, const FString& Key);

namespace QD::Framework {
// Logs in the world's game instance's local players that have no controller in it yet, with
// the URL's options and each player's id and name, as a travel does on a standalone or listen
// server. Returns how many joined.
int32 SpawnLocalPlayControllers(UWorld* World, const FURL& URL);
// The controller of a local player in its world, or none.
APlayerController* FindLocalPlayerController(const UWorld* World, const ULocalPlayer* Player);
}  // namespace QD::Framework
