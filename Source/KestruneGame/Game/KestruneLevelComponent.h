#pragma once
// UKestruneLevelComponent: lets a level's actor offer script-defined entries to the game's
// debug menu while it plays.

#include "KestruneGame/Debug/QD_DebugMenuProvider.h"
#include "World/ActorComponent.h"

class UKestruneLevelComponent : public UActorComponent, public IQD_DebugMenuProviderInterface {
  QD_CLASS(UKestruneLevelComponent, UActorComponent)

  UKestruneLevelComponent();

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  void GetDebugMenuData(FQD_DebugMenuData& OutData) override;
  void OnDebugMenuButtonPressed(const FQD_DebugMenuButtonData& ButtonData) override;

  // Script events.
  virtual void ReceiveGetDebugData(FQD_DebugMenuData& OutData) {}
  virtual void ReceiveOnDebugMenuButtonPressed(const FQD_DebugMenuButtonData& ButtonData) {}
};
