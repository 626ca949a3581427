#pragma once
// UKestruneLevelComponent: lets a level's actor offer script-defined entries to the game's
// debug menu while it plays.

#include "KestruneGame/Core/DebugMenu/KestruneDebugMenu.h"
#include "World/ActorComponent.h"

class UKestruneLevelComponent : public UActorComponent, public IKestruneDebugMenu {
  QD_CLASS(UKestruneLevelComponent, UActorComponent)

  UKestruneLevelComponent();

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  FDebugData GetDebugData() override;
  void OnDebugButtonClicked(const FDebugButtonData& Button) override;

  // Script events.
  virtual void ReceiveGetDebugData(FDebugData& OutData) {}
  virtual void ReceiveOnDebugMenuButtonPressed(const FDebugButtonData& ButtonData) {}
};
