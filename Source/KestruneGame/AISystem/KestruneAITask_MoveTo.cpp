#include "KestruneGame/AISystem/KestruneAITask_MoveTo.h"

#include <cmath>

#include "KestruneGame/AISystem/KestruneAISubsystem.h"
#include "KestruneGame/AISystem/KestruneNavigationComponent.h"
#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "KestruneGame/AISystem/KestrunePathFollower.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/FunctionLibraries/QD_CharacterFunctionLibrary.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneAITask_MoveTo, KestruneGame) {}

void UKestruneAITask_MoveTo::FinishMove(int32 InRequestId, EPathFollowingResult Code) {
  Result = Code;
  bFinished = true;
  if (UKestruneNavigationComponent* Navigation = NavigationComponent.Get()) {
    Navigation->ResetMoveState(InRequestId, FPathFollowingResult(Code));
  }
}

void UKestruneAITask_MoveTo::UpdateMove(const std::shared_ptr<FKestrunePath>& Path, const FVector&) {
  ++UpdateCount;
  if (!Path) FinishMove(0, EPathFollowingResult::Invalid);
}

void UKestruneAITask_MoveTo::RecomputePath(const FVector& StartLocation) { RecomputedFrom.push_back(StartLocation); }
