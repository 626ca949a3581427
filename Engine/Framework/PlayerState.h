#pragma once
// APlayerState: what every machine knows of one player. Spawned by the player's controller on
// the server, replicated to everyone, and listed in the game state's player array on each
// machine.

#include "Framework/Info.h"
#include "World/OnlineReplStructs.h"

class APlayerController;

class APlayerState : public AInfo {
  QD_CLASS(APlayerState, AInfo)

  APlayerState();

  void PostInitializeComponents() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // The displayed name: GetPlayerNameCustom while bUseCustomPlayerNames, else the stored name.
  FString GetPlayerName() const { return bUseCustomPlayerNames ? GetPlayerNameCustom() : PlayerName; }
  virtual FString GetPlayerNameCustom() const { return PlayerName; }
  // Server: stores the name and welcomes the player where that machine shows messages.
  virtual void SetPlayerName(const FString& InName);
  virtual void OnRep_PlayerName();
  // Marks the player welcomed; subclasses tell the players.
  virtual void HandleWelcomeMessage() { bHasBeenWelcomed = true; }
  // Welcome and farewell messages are shown only in networked games.
  virtual bool ShouldBroadCastWelcomeMessage(bool bExiting = false) const;
  bool HasBeenWelcomed() const { return bHasBeenWelcomed; }
  int32 GetPlayerId() const { return PlayerId; }
  // Round-trip time to the server in milliseconds: the exact figure where it was measured
  // (the server, and the player's own machine), else the compressed one everyone is sent.
  float GetPingInMilliseconds() const { return ExactPing > 0.0f ? ExactPing : float(CompressedPing) * 4.0f; }
  // Takes the connection's average round trip in seconds; the owning controller calls it
  // each frame on the server and on the player's machine.
  void UpdatePing(float InPingSeconds);
  float ExactPing = 0.0f;
  // A quarter of the milliseconds, up to 255 (1020 ms): replicated to all but the owner.
  uint8 CompressedPing = 0;
  void SetPlayerId(int32 InPlayerId) { PlayerId = InPlayerId; }
  // The player's unique net id as text; empty until the game mode assigns one.
  const FString& GetUniqueId() const { return UniqueId.ToString(); }
  void SetUniqueId(const FString& InUniqueId) {
    UniqueId = FUniqueNetIdRepl(InUniqueId);
    OnSetUniqueId();
  }
  const FUniqueNetIdRepl& GetUniqueNetId() const { return UniqueId; }
  void SetUniqueNetId(const FUniqueNetIdRepl& InUniqueId) {
    UniqueId = InUniqueId;
    OnSetUniqueId();
  }
  // After the unique id changed.
  virtual void OnSetUniqueId() {}

  // The controller that owns this state (server and owning client); none elsewhere.
  APlayerController* GetPlayerController() const;
  // A player who only watches: no pawn of their own and nothing of theirs to save.
  bool IsOnlyASpectator() const { return bOnlySpectator; }
  void SetOnlyASpectator(bool bInOnlySpectator) { bOnlySpectator = bInOnlySpectator; }

  FString PlayerName;
  int32 PlayerId = 0;
  FUniqueNetIdRepl UniqueId;
  bool bOnlySpectator = false;
  bool bUseCustomPlayerNames = false;
  bool bHasBeenWelcomed = false;
  // Set by seamless travel: this player was already in the game before the new level.
  bool bFromPreviousLevel = false;
};
