#pragma once
// The game's AI controller: its pawn's path-following component comes with it, and its brain is
// whatever logic component the creature's set-up gives it. It can also run an engine behaviour
// tree asset, which scripts assign (no native code fills BehaviourTree).

#include "Framework/AIController.h"

class UBehaviorTree;
class UBehaviorTreeComponent;

class AKestruneAIController : public AAIController {
  QD_CLASS(AKestruneAIController, AAIController)
  AKestruneAIController();

  void Possess(APawn* InPawn) override;
  void UnPossess() override;

  // Script-callable.
  void StartTreeLogic();
  void StopTreeLogic() const;

  TObjectPtr<UBehaviorTreeComponent> BehaviourTreeComponent;
  TObjectPtr<UBehaviorTree> BehaviourTree;
};
