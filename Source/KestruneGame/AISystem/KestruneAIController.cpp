#include "KestruneGame/AISystem/KestruneAIController.h"

#include "AI/PathFollowingComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AKestruneAIController, KestruneGame) {}

AKestruneAIController::AKestruneAIController() {
  PrimaryActorTick.bCanEverTick = true;
  PrimaryActorTick.bStartWithTickEnabled = false;
  PathFollowingComponent = CreateDefaultSubobject<UPathFollowingComponent>("PathFollowingComponent");
}
