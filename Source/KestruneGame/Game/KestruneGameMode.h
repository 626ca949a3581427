#pragma once
// AKestruneGameMode: the game's server rules. The match waits until a player start is
// registered; cheats are open in a standalone game and to the listen host, and to remote
// players only when the server allows it; a joining player gets the client-side
// initialisation of the game's controller; level-streaming status reaches clients in bounded
// batches, after the persistent level a map change committed and before the levels it prepares.

#include "Framework/ModularGameMode.h"
#include "Framework/PlayerController.h"

class ULevelStreaming;
class UQD_AutoSaveComponent;
class UKestruneRuzavNavigation;

class AKestruneGameMode : public AModularGameMode {
  QD_CLASS(AKestruneGameMode, AModularGameMode)

  AKestruneGameMode();

  bool AllowCheats(APlayerController* P) override;
  void GenericPlayerInitialization(AActor* C) override;
  void ReplicateStreamingStatus(APlayerController* PC) override;
  bool ReadyToStartMatch() override;

  UQD_AutoSaveComponent* GetAutoSaveComponent() const;
  UKestruneRuzavNavigation* GetRuzavNavigation() const;

  // Remote players may use cheats too (a server setting; off by default, since cheats would
  // otherwise reach every client).
  bool bAllowCheatsForRemotePlayers = false;

  // A streaming-status batch holds at most this many entries and about this many bytes.
  static constexpr int32 MaxLevelsPerStreamingBatch = 64;
  static constexpr int32 MaxStreamingBatchBytes = 24576;

 private:
  // The streaming levels' status in bounded batches, then the flush.
  void SendStreamingLevelsStatus(APlayerController* PC, const TArray<ULevelStreaming*>& StreamingLevels);

  TObjectPtr<UQD_AutoSaveComponent> AutoSaveComponent;
  TObjectPtr<UKestruneRuzavNavigation> RuzavNavigation;
};

// The estimated wire size of one level's streaming status.
int32 EstimateLevelStreamingStatusSize(const FUpdateLevelStreamingLevelStatus& Status);
