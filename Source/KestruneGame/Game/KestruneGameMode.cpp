/*
 * Chooses the classes a match is built from and decides who may cheat, when the match may start
 * and what a client is told about streamed levels. Player initialisation asks for cheats through
 * EnableCheats and then calls the client. Streaming status goes out as a fixed sequence: committed
 * persistent level, batched level states with a flush, then levels still being prepared. Later
 * messages build on earlier ones, so that order must hold.
 */
#include "KestruneGame/Game/KestruneGameMode.h"

#include "KestruneGame/Game/KestruneGameState.h"
#include "KestruneGame/Game/KestruneHUD.h"
#include "KestruneGame/Game/QD_GameSession.h"
#include "Object/Reflection.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "KestruneGame/Player/QD_LoadingPawn.h"
#include "QD_PlayerStartSubsystem.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/Save/QD_AutoSaveComponent.h"
#include "World/LevelStreaming.h"
#include "World/World.h"
#include "World/WorldSettings.h"

QD_IMPLEMENT_CLASS(AQD_GameSession, KestruneGame) {}

QD_IMPLEMENT_CLASS(AKestruneGameMode, KestruneGame) {
  R.Config("Game");
  QD_PROPERTY(R, AutoSaveComponent, CPF_BlueprintVisible);
  QD_PROPERTY(R, RuzavNavigation, CPF_BlueprintVisible);
  QD_PROPERTY(R, bAllowCheatsForRemotePlayers, CPF_Config | CPF_Edit);
}

AKestruneGameMode::AKestruneGameMode() {
  GameSessionClass = AQD_GameSession::StaticClass();
  GameStateClass = AKestruneGameState::StaticClass();
  PlayerControllerClass = AKestrunePlayerController::StaticClass();
  PlayerStateClass = AKestrunePlayerState::StaticClass();
  HUDClass = AKestruneHUD::StaticClass();
  // A player holds the loading pawn until their Druvel is spawned: its sources make the world
  // stream and generate around them while it starts up.
  DefaultPawnClass = AQD_LoadingPawn::StaticClass();
  // Both components are default subobjects, so they exist as soon as the game mode is constructed.
  AutoSaveComponent = CreateDefaultSubobject<UQD_AutoSaveComponent>("AutoSaveComponent");
  RuzavNavigation = CreateDefaultSubobject<UKestruneRuzavNavigation>("RuzavNavigation");
}

// The checks run from widest to narrowest: no world refuses, standalone allows everyone, a local
// controller is the host's own player, and what remains is a remote or invalid controller, which
// gets the server setting.
bool AKestruneGameMode::AllowCheats(APlayerController* P) {
  const UWorld* World = GetWorld();
  if (!World) return false;
  if (World->GetNetMode() == NM_Standalone) return true;
  if (IsValid(P) && P->IsLocalController()) return true;
  return bAllowCheatsForRemotePlayers;
}

void AKestruneGameMode::GenericPlayerInitialization(AActor* C) {
  Super::GenericPlayerInitialization(C);
  // A cheat manager where AllowCheats says so; the cheats check for it on the server.
  if (auto* Player = Cast<APlayerController>(C); IsValid(Player) && Player->HasAuthority()) Player->EnableCheats();
  // A separate cast, because the client call exists on the game's own controller class, while
  // cheats above apply to a player controller of another class too.
  auto* Controller = Cast<AKestrunePlayerController>(C);
  if (IsValid(Controller) && !Controller->IsActorBeingDestroyed()) Controller->ClientGenericPlayerInitialization();
}

bool AKestruneGameMode::ReadyToStartMatch() {
  const UQD_PlayerStartSubsystem* Starts = UQD_PlayerStartSubsystem::Get(GetWorld());
  // A world without the subsystem counts as not ready, the same as one with no starts registered.
  return Starts && Starts->HasAnyPlayerStarts();
}

int32 EstimateLevelStreamingStatusSize(const FUpdateLevelStreamingLevelStatus& Status) {
  const FString Name = Status.PackageName.IsNone() ? FString() : Status.PackageName.ToString();
  // A fixed 128 bytes plus 4 per character, the terminator included: a 20-character name gives 128
  // + 4 * 21 = 212, and no name gives 132.
  return 128 + 4 * (static_cast<int32>(Name.size()) + 1);
}

void AKestruneGameMode::ReplicateStreamingStatus(APlayerController* PC) {
  if (!IsValid(PC) || PC->IsActorBeingDestroyed()) return;
  UWorld* World = GetWorld();
  if (!World) return;
  // With client-side streaming volumes the clients work out their levels themselves, so nothing is
  // sent.
  if (const AWorldSettings* Settings = World->GetWorldSettings(); Settings && Settings->bUseClientSideLevelStreamingVolumes) {
    return;
  }
  // A player on this machine streams with the server's own world.
  if (PC->IsLocalController()) return;

  // A persistent level a map change committed comes first, as a change prepared and committed.
  if (!World->CommittedPersistentLevelName.IsNone()) {
    // Both flags are true because this one name is the first and the last of its change; the
    // commit can follow directly.
    PC->ClientPrepareMapChange(World->CommittedPersistentLevelName, true, true);
    PC->ClientCommitMapChange();
  }
  const TArray<ULevelStreaming*>& StreamingLevels = World->GetStreamingLevels();
  if (!StreamingLevels.empty()) SendStreamingLevelsStatus(PC, StreamingLevels);
  // Levels a map change is still preparing are announced, not committed.
  const TArray<FName>& Preparing = World->PreparingLevelNames;
  for (std::size_t I = 0; I < Preparing.size(); ++I) {
    // The flags mark the ends of the list: three names send (true, false), (false, false) and
    // (false, true), and a single name sends (true, true).
    PC->ClientPrepareMapChange(Preparing[I], I == 0, I + 1 == Preparing.size());
  }
}

void AKestruneGameMode::SendStreamingLevelsStatus(APlayerController* PC, const TArray<ULevelStreaming*>& StreamingLevels) {
  TArray<FUpdateLevelStreamingLevelStatus> Batch;
  int32 BatchBytes = 0;
  for (ULevelStreaming* Level : StreamingLevels) {
    if (!IsValid(Level)) continue;
    FUpdateLevelStreamingLevelStatus Status;
    Status.PackageName = Level->GetWorldAssetPackageFName();
    Status.bNewShouldBeLoaded = Level->ShouldBeLoaded();
    Status.bNewShouldBeVisible = Level->ShouldBeVisible();
    Status.bNewShouldBlockOnLoad = Level->bShouldBlockOnLoad;
    Status.bNewShouldBlockOnUnload = Level->bShouldBlockOnUnload;
    Status.LODIndex = -1;
    const int32 EntryBytes = EstimateLevelStreamingStatusSize(Status);
    // The batch is sent before an entry that would break a limit is added. Entries of 532 bytes
    // (100-character names) fit 46 times, 24472 bytes; the 47th would make 25004, over 24576. The
    // check for an empty batch lets a single oversized entry go out alone and avoids sending empty
    // batches.
    if (!Batch.empty() && (Num(Batch) >= MaxLevelsPerStreamingBatch || BatchBytes + EntryBytes > MaxStreamingBatchBytes)) {
      PC->ClientUpdateMultipleLevelsStreamingStatus(Batch);
      Batch.clear();
      BatchBytes = 0;
    }
    Batch.push_back(Status);
    BatchBytes += EntryBytes;
  }
  // Sends the last, partly filled batch; the flush must follow every batch, as it closes the
  // update.
  if (!Batch.empty()) PC->ClientUpdateMultipleLevelsStreamingStatus(Batch);
  PC->ClientFlushLevelStreaming();
}

UQD_AutoSaveComponent* AKestruneGameMode::GetAutoSaveComponent() const { return AutoSaveComponent.Get(); }
UKestruneRuzavNavigation* AKestruneGameMode::GetRuzavNavigation() const { return RuzavNavigation.Get(); }
