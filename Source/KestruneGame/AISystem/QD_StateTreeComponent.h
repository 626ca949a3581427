#pragma once
// UQD_StateTreeComponent: a creature's state-tree brain. The engine's state-tree component, which
// starts only when the world and the owner may simulate and the creature brain allows it, tries
// again when the world becomes ready or the owner's streamed location is restored, and hands the
// tree the AI controller, the acting pawn and the pawn's ability system component.

#include "AI/StateTreeComponent.h"
#include "KestruneGame/Core/QD_ActorComponent.h"

class AAIController;
class ULevel;

class UQD_StateTreeComponent : public UStateTreeComponent, public IQD_ActorComponentInterface {
  QD_CLASS(UQD_StateTreeComponent, UStateTreeComponent)

  UQD_StateTreeComponent();

  // Script-callable.
  void RunStateTree();
  void StopStateTree() { StopLogic(FString()); }
  bool CanRunBrain() const;
  void SetAllowStateTreeExecution(bool bAllow);

  // IQD_ActorComponentInterface: PreInitialize.
  void OnOwnerPreInitializeComponents() override;
  void OnOwnerPostInitializeComponents() override {}

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void StartLogic() override;
  void RestartLogic() override;
  // The engine's external-data collection serves as it is.
  bool SetContextRequirements(FStateTreeExecutionContext& Context, bool bLogErrors = false) override;

  // The path points the path-request task left for the move task (taken once).
  TArray<FVector> TakeStoredPathPoints();
  void StorePathPoints(TArray<FVector> Points) { StoredPathPoints = std::move(Points); }

  bool bAllowStateTreeExecution = true;
  TWeakObjectPtr<AAIController> AIController;

 private:
  void HandleLocationRestored(ULevel* Level);
  FDelegateHandle LocationRestoredHandle;
  TArray<FVector> StoredPathPoints;
};
