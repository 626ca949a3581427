#pragma once
// UStateTreeComponent: the brain that runs a state tree for its owning actor, ticking it with the
// component. Before every start and tick it prepares the run's context (SetContextRequirements)
// and collects the tree's external data (CollectExternalData); subclasses decide both. Paused
// logic holds the tree where it is; stopped logic ends the run.

#include "AI/StateTree.h"
#include "Framework/BrainComponent.h"

class UStateTreeComponent : public UBrainComponent {
  QD_CLASS(UStateTreeComponent, UBrainComponent)

  UStateTreeComponent();

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

  void StartLogic() override;
  void RestartLogic() override;
  void StopLogic(const FString& Reason) override;
  void Cleanup() override;
  void PauseLogic(const FString& Reason) override;
  EAILogicResuming::Type ResumeLogic(const FString& Reason) override;
  bool IsRunning() const override;
  bool IsPaused() const { return bIsPaused; }
  FString GetDebugInfoString() const override;

  EStateTreeRunStatus GetStateTreeRunStatus() const { return InstanceData.RunStatus; }
  FName GetActiveStateName() const;
  // Queued for the tree's next tick; nothing while the tree does not run.
  void SendStateTreeEvent(const FStateTreeEvent& Event);
  void SendStateTreeEvent(const FGameplayTag& Tag, const FInstancedStruct& Payload = FInstancedStruct(), FName Origin = NAME_None);

  void SetStartLogicAutomatically(bool bInStartLogicAutomatically) { bStartLogicAutomatically = bInStartLogicAutomatically; }
  bool GetStartLogicAutomatically() const { return bStartLogicAutomatically; }
  // Takes the tree and its parameters; a running tree is stopped first.
  void SetStateTreeReference(const FStateTreeReference& InStateTreeReference);
  void SetStateTree(UStateTree* InStateTree);
  const FStateTreeReference& GetStateTreeReference() const { return StateTreeRef; }

  // Shown the run's context before every start and tick; false when the run cannot go on.
  virtual bool SetContextRequirements(FStateTreeExecutionContext& Context, bool bLogErrors = false);
  // Fills OutData (one entry per description) from the owner and its world.
  virtual bool CollectExternalData(const FStateTreeExecutionContext& Context, const UStateTree* StateTree,
                                   const TArray<FStateTreeExternalDataDesc>& Descs, TArray<UObject*>& OutData) const;

  // A completed run is not started again by the tick: the owner decides.
  FStateTreeReference StateTreeRef;
  bool bStartLogicAutomatically = true;
  // Ticks the tree received (diagnostics and tests).
  int64 TickCount = 0;

 protected:
  FStateTreeInstanceData InstanceData;
  bool bIsPaused = false;
};
