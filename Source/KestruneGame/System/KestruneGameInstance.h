#pragma once
// UKestruneGameInstance: the game's game instance. It hosts sessions (a new game with a lobby,
// one without, or a game restored from a save) through the session subsystem, tells the player
// when a session could not be created, raises its own world-changed event, and speeds up world
// generation while the loading screen is shown.

#include "Core/CoreMinimal.h"
#include "Framework/PrimaryDataAsset.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "QD_SaveBlueprintFunctionLibrary.h"
#include "UI/CommonGameInstance.h"
#include "KestruneGame/World/QD_WorldLifecycleSubsystem.h"

class APlayerController;
class UCommonSession_HostSessionRequest;
struct FOnlineResultInformation;
namespace Scalability {
struct FQualityLevels;
}

DECLARE_MULTICAST_DELEGATE_TwoParams(FKestruneOnWorldChanged, UWorld* /*OldWorld*/, UWorld* /*NewWorld*/);

class UKestruneGameInstance : public UCommonGameInstance {
  QD_CLASS(UKestruneGameInstance, UCommonGameInstance)

  void Init() override;
  void Shutdown() override;
  void OnWorldChanged(UWorld* OldWorld, UWorld* NewWorld) override;

  // Cleans up the previous sessions, listens for the creation's outcome, and hosts Map for up
  // to 8 players in the "Sandbox" mode with the extra travel arguments. The request is
  // returned whatever the outcome.
  UCommonSession_HostSessionRequest* GenericHostGame(APlayerController* HostingPlayer,
                                                     const TMap<FString, FString>& ExtraArgs, FPrimaryAssetId Map);
  // A new game: { "newgame": "true" }.
  UCommonSession_HostSessionRequest* HostGameWithLobby(APlayerController* HostingPlayer, FPrimaryAssetId Map);
  // { "game": "InGame" }.
  UCommonSession_HostSessionRequest* HostGameNoLobby(APlayerController* HostingPlayer, FPrimaryAssetId Map);
  // Makes the world info current and the save the outermost save object (the world restores
  // from it), then hosts MainMap as a new game.
  UCommonSession_HostSessionRequest* HostGameFromSave(APlayerController* PlayerController,
                                                      const FQD_SaveFileInfo& SaveFileInfo,
                                                      const FQD_WorldInfo& WorldInfo);
  // Joins the session the game was asked to join, or else the first listening session found
  // with a free place, for JoiningPlayer (the first local player when none); the player is
  // told when there is no session to join or the join failed. False when nothing was joined.
  bool JoinGame(APlayerController* JoiningPlayer);
  FPrimaryAssetId GetCurrentMap() const { return CurrentMap; }

  // Raised after every change of this instance's world, with the old and the new world.
  FKestruneOnWorldChanged& OnWorldChangedEvent() { return WorldChangedEvent; }

  // The map of the session last hosted.
  FPrimaryAssetId CurrentMap;
  // The map hosted from a save.
  FPrimaryAssetId MainMap;

 private:
  void OnCreateSessionComplete(const FOnlineResultInformation& InResult);
  void OnJoinSessionComplete(const FOnlineResultInformation& InResult);
  void ShowErrorMessage(const FText& Message);
  void OnLoadingScreenVisibilityChanged(bool bIsVisible);
  void OnScalabilitySettingsChanged(const Scalability::FQualityLevels& Levels);

  FKestruneOnWorldChanged WorldChangedEvent;
  // The world for which the loading screen's generation boost was begun.
  TWeakObjectPtr<UWorld> LoadingScreenWorld;
  FDelegateHandle LoadingScreenHandle;
  FDelegateHandle ScalabilityHandle;
};
