/*
 * Runs the assigned behaviour tree while the controller possesses a pawn. The first start goes
 * through RunBehaviorTree and remembers the resulting component; later starts restart that
 * component, and UnPossess or StopTreeLogic stops it without forgetting it. With no tree assigned,
 * StartTreeLogic does nothing.
 */
#include "KestruneGame/AISystem/KestruneAIController.h"

#include "AI/PathFollowingComponent.h"
#include "Framework/BehaviorTree.h"
#include "Framework/Pawn.h"
#include "KestruneGame/AISystem/KestruneNavigationComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AKestruneAIController, KestruneGame) {
  QD_PROPERTY(R, BehaviourTreeComponent, CPF_Transient);
  QD_PROPERTY(R, BehaviourTree, CPF_Transient);
  QD_FUNCTION(R, StartTreeLogic, FUNC_BlueprintCallable);
  QD_FUNCTION(R, StopTreeLogic, FUNC_BlueprintCallable);
}

AKestruneAIController::AKestruneAIController() {
  PrimaryActorTick.bCanEverTick = true;
  PrimaryActorTick.bStartWithTickEnabled = false;
  PathFollowingComponent = CreateDefaultSubobject<UPathFollowingComponent>("PathFollowingComponent");
}

void AKestruneAIController::Possess(APawn* InPawn) {
  Super::Possess(InPawn);
  // Follows the base call so that GetPawn already returns the new pawn when StartTreeLogic looks
  // for its navigation component.
  StartTreeLogic();
}

void AKestruneAIController::UnPossess() {
  Super::UnPossess();
  if (UBehaviorTreeComponent* Tree = BehaviourTreeComponent.Get()) Tree->StopTree(EBTStopMode::Safe);
}

void AKestruneAIController::StartTreeLogic() {
  UBehaviorTree* Tree = BehaviourTree.Get();
  if (!Tree) return;
  if (UBehaviorTreeComponent* Component = BehaviourTreeComponent.Get()) {
    // Restarted in place, so possession never makes a second component.
    Component->StartTree(*Tree, EBTExecutionMode::Looped);
    return;
  }
  RunBehaviorTree(Tree);
  // The cast gives null if the brain is another kind of component; the next start then goes
  // through RunBehaviorTree again.
  BehaviourTreeComponent = Cast<UBehaviorTreeComponent>(GetBrainComponent());
  APawn* Controlled = GetPawn();
  if (auto* Navigation = Controlled ? Controlled->FindComponentByClass<UKestruneNavigationComponent>() : nullptr) {
    Navigation->AddOnScreenNavigationStateMessage("Started Behaviour Tree", -1.f, -1);
  }
}

void AKestruneAIController::StopTreeLogic() const {
  if (UBehaviorTreeComponent* Tree = BehaviourTreeComponent.Get()) Tree->StopTree(EBTStopMode::Safe);
}
