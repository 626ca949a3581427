#pragma once
// UKestruneGameUIManagerSubsystem: the game's UI manager. Every frame it shows each local
// player's root layout (without taking clicks itself) unless the player's HUD is switched
// off, in which case the layout collapses. See UKestruneUIManagerSubsystem, its twin.

#include "UI/GameUIManagerSubsystem.h"

class UKestruneGameUIManagerSubsystem : public UGameUIManagerSubsystem {
  QD_CLASS(UKestruneGameUIManagerSubsystem, UGameUIManagerSubsystem)

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

 private:
  FDelegateHandle HUDTickerHandle;
};
