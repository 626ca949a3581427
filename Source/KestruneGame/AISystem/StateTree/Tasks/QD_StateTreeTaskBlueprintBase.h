#pragma once
// The script base of the game's state-tree tasks: a tick interval (the script's tick runs once
// the interval has passed, told the whole time since its last run) and event sending that checks
// its tag and its state-tree component first.

#include "AI/StateTreeComponent.h"
#include "AI/StateTreeTaskBlueprintBase.h"

struct FIntervalCountdown {
  QD_STRUCT(FIntervalCountdown)
  // -1: every tick.
  float Interval = -1.f;
  float TimeLeft = 0.f;
};

class UQD_StateTreeTaskBlueprintBase : public UStateTreeTaskBlueprintBase {
  QD_CLASS(UQD_StateTreeTaskBlueprintBase, UStateTreeTaskBlueprintBase)

  EStateTreeRunStatus EnterState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult& Transition) override;
  EStateTreeRunStatus Tick(FStateTreeExecutionContext& Context, float DeltaTime) override;

  void SendEvent_Safe(const FStateTreeEvent& Event);
  void SendEventWithTag_Safe(const FGameplayTag EventTag);
  // Script event; no native caller.
  virtual bool IsStateTreeSetupValid(FString& ErrorMsg) const { return true; }

  FIntervalCountdown TickInterval;
  TWeakObjectPtr<UStateTreeComponent> CachedStateTreeComponent;
};
