#pragma once
// AKestrunePlayerController: the game's player controller. It carries the player's spawn and
// identity components; its client-side initialisation tells the game's UI manager about a
// local player and re-initialises the game HUD.

#include "Framework/PlayerController.h"

class UQD_PlayerIdentityComponent;
class UQD_PlayerSpawnComponent;

class AKestrunePlayerController : public APlayerController {
  QD_CLASS(AKestrunePlayerController, APlayerController)

  AKestrunePlayerController();

  // Runs on the owning client (the server sends it); acts only for a local controller.
  void ClientGenericPlayerInitialization();

  UQD_PlayerSpawnComponent* GetPlayerSpawnComponent() const;
  UQD_PlayerIdentityComponent* GetPlayerIdentityComponent() const;

 private:
  TObjectPtr<UQD_PlayerSpawnComponent> PlayerSpawnComponent;
  TObjectPtr<UQD_PlayerIdentityComponent> PlayerIdentityComponent;
};
