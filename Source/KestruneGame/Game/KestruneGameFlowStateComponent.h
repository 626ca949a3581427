#pragma once
// UKestruneGameFlowStateComponent: runs the start-up flow "GameFlow" of the game state on every
// machine: "Wait For Players" holds until the primary player's game layout exists (polling
// every 0.1 s), then "Finalize Experience" ends the wait. While it waits the loading screen
// stays up.

#include <memory>

#include "Framework/ControlFlow.h"
#include "Framework/GameStateComponent.h"
#include "UI/LoadingScreenManager.h"
#include "World/TimerManager.h"

class UKestruneGameFlowStateComponent : public UGameStateComponent, public ILoadingProcessInterface {
  QD_CLASS(UKestruneGameFlowStateComponent, UGameStateComponent)

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  bool ShouldShowLoadingScreen(FString& OutReason) const override;

  bool IsWaiting() const { return bIsWaiting; }
  const std::shared_ptr<FControlFlow>& GetFlow() const { return Flow; }

  static constexpr float LayoutPollSeconds = 0.1f;

 private:
  void WaitForPlayers(FControlFlowNodeRef SubFlow);
  void FinalizeExperience(FControlFlowNodeRef SubFlow);
  void PollForLayout();
  bool IsPrimaryLayoutReady() const;

  std::shared_ptr<FControlFlow> Flow;
  FControlFlowNodeRef HeldStep;
  FTimerHandle PollTimer;
  bool bIsWaiting = false;
};
