#pragma once
// AHUD: the heads-up display of one local player. Its owner is the player controller that
// spawned it; it lives on that player's machine only and never replicates.

#include "World/Actor.h"

class APlayerController;

class AHUD : public AActor {
  QD_CLASS(AHUD, AActor)

  AHUD();

  APlayerController* GetOwningPlayerController() const;
  APawn* GetOwningPawn() const;
  void ShowHUD() { bShowHUD = !bShowHUD; }

  // Whether the HUD is drawn; the game's UI follows it.
  bool bShowHUD = true;
};
