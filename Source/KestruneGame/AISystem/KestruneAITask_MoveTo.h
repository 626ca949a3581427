#pragma once
// A move request of an AI: it ends with a result code and resets its navigation component.

#include <memory>

#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "Object/WeakObjectPtr.h"

class UKestruneNavigationComponent;
struct FKestrunePath;

class UKestruneAITask_MoveTo : public UObject {
  QD_CLASS(UKestruneAITask_MoveTo, UObject)

  void FinishMove(int32 RequestId, EPathFollowingResult Code);
  void UpdateMove(const std::shared_ptr<FKestrunePath>& Path, const FVector& Goal);
  void RecomputePath(const FVector& StartLocation);

  TWeakObjectPtr<UKestruneNavigationComponent> NavigationComponent;
  EPathFollowingResult Result = EPathFollowingResult::Invalid;
  bool bFinished = false;
  int32 UpdateCount = 0;
  TArray<FVector> RecomputedFrom;
};
