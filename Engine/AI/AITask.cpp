/*
 * Ties a gameplay task to the AI controller it works for and keeps two duplicate-free lists of
 * resource classes, one needed and one claimed. The lists are only recorded here; no conflict is
 * checked.
 */
#include "AI/AITask.h"

#include <algorithm>

#include "Framework/AIController.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UAIResource_Movement, QDAI) {}
QD_IMPLEMENT_CLASS(UAITask, QDAI) {}

void UAITask::InitAITask(AAIController* Controller, UObject* InTaskOwner, uint8 InPriority) {
  OwnerController = Controller;
  // Without an owner the controller itself stands in, and GetWorld then goes through it.
  InitTask(InTaskOwner ? InTaskOwner : static_cast<UObject*>(Controller), InPriority);
}

void UAITask::AddRequiredResource(UClass* Resource) {
  if (Resource && std::find(RequiredResources.begin(), RequiredResources.end(), Resource) == RequiredResources.end()) {
    RequiredResources.push_back(Resource);
  }
}

void UAITask::AddClaimedResource(UClass* Resource) {
  if (Resource && std::find(ClaimedResources.begin(), ClaimedResources.end(), Resource) == ClaimedResources.end()) {
    ClaimedResources.push_back(Resource);
  }
}

AAIController* UAITask::GetAIController() const { return OwnerController.Get(); }
