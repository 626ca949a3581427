#pragma once
// AI tasks: gameplay tasks of an AI controller, with the resources they need and claim (a move
// claims the movement resource, so two moves never steer one pawn).

#include "AI/GameplayTask.h"
#include "Core/Containers.h"

class AAIController;
class UClass;

namespace AITaskPriority {
constexpr uint8 Lowest = 0;
constexpr uint8 Low = 64;
constexpr uint8 High = 192;
}  // namespace AITaskPriority

class UAIResource_Movement : public UObject {
  QD_CLASS(UAIResource_Movement, UObject)
};

class UAITask : public UGameplayTask {
  QD_CLASS(UAITask, UGameplayTask)

  void InitAITask(AAIController* Controller, UObject* InTaskOwner, uint8 InPriority = AITaskPriority::High);
  AAIController* GetAIController() const;

  void AddRequiredResource(UClass* Resource);
  void AddClaimedResource(UClass* Resource);
  const TArray<UClass*>& GetRequiredResources() const { return RequiredResources; }
  const TArray<UClass*>& GetClaimedResources() const { return ClaimedResources; }

 protected:
  TWeakObjectPtr<AAIController> OwnerController;

 private:
  TArray<UClass*> RequiredResources;
  TArray<UClass*> ClaimedResources;
};
