#pragma once
// AKestrunePlayerController: the game's player controller. It carries the fixed components of
// every player (developer console transport, location source, dialogue, player spawn,
// customization screen, then identity), drives the possessed pawn's ability input once per
// input frame, saves a leaving player's data on the server, keeps the view target to camera
// actors (the game's camera code aims at pawns), places spectators at a player start, and turns
// the client-side generic initialisation and the welcome message into script events.

#include "Framework/PlayerController.h"

class UKestruneAbilitySystemComponent;
class UQD_ConsoleTransport;
class UQD_CustomizationScreenComponent;
class UQD_LocationGenSource;
class UQD_PlayerDialogueComponent;
class UQD_PlayerIdentityComponent;
class UQD_PlayerSpawnComponent;

class AKestrunePlayerController : public APlayerController {
  QD_CLASS(AKestrunePlayerController, APlayerController)

  AKestrunePlayerController();

  void BeginPlay() override;
  void OnRep_Pawn() override;
  void PostProcessInput(const float DeltaTime, const bool bGamePaused) override;
  void PawnLeavingGame() override;
  void AutoManageActiveCameraTarget(AActor* SuggestedTarget) override;
  ASpectatorPawn* SpawnSpectatorPawn() override;

  // Runs on the owning client (the server sends it); acts only for a local controller.
  virtual void ClientGenericPlayerInitialization();
  // Runs on the owning client: hands the message to ReceiveHandleWelcomeMessage.
  virtual void ClientReceiveWelcomeMessage(const FString& Message);

  // Script events.
  virtual void K2_GenericPlayerInitialization() {}
  virtual void ReceiveHandleWelcomeMessage(const FString& Message) {}

  // Shows or hides the cursor; a shown cursor takes game-and-UI input, a hidden one game input.
  void ToggleShowMouseCursor(bool NewShow);
  // The possessed pawn's ability system component when it is the game's class.
  UKestruneAbilitySystemComponent* GetKestruneAbilitySystemComponent() const;

  UQD_ConsoleTransport* GetDeveloperConsoleTransport() const;
  UQD_LocationGenSource* GetLocationGenSource() const;
  UQD_PlayerDialogueComponent* GetDialogueComponent() const;
  UQD_PlayerSpawnComponent* GetPlayerSpawnComponent() const;
  UQD_CustomizationScreenComponent* GetCustomizationScreenComponent() const;
  UQD_PlayerIdentityComponent* GetPlayerIdentityComponent() const;

 protected:
  void OnPossess(APawn* InPawn) override;

 private:
  void CacheAbilitySystemComponent();

  TObjectPtr<UQD_LocationGenSource> LocationGenSource;
  TObjectPtr<UQD_PlayerDialogueComponent> DialogueComponent;
  TObjectPtr<UQD_PlayerSpawnComponent> PlayerSpawnComponent;
  TObjectPtr<UQD_CustomizationScreenComponent> CustomizationScreenComponent;
  TObjectPtr<UQD_PlayerIdentityComponent> PlayerIdentityComponent;
  TWeakObjectPtr<UKestruneAbilitySystemComponent> CachedAbilitySystemComponent;
};
