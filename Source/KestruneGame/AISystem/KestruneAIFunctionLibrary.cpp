#include "KestruneGame/AISystem/KestruneAIFunctionLibrary.h"

#include "AI/AITask.h"
#include "Framework/AIController.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UKestruneAIFunctionLibrary, KestruneGame) {
  QD_FUNCTION(R, IsConsideredOpenArea);
  QD_FUNCTION(R, CreateAITask, FUNC_Native,
             {"TaskType", "InController", "NewInstanceName"});
}

UAITask* UKestruneAIFunctionLibrary::CreateAITask(UClass* TaskType, AAIController* InController, FName NewInstanceName) {
  if (!IsValid(InController)) return nullptr;
  UClass* Class = TaskType && TaskType->IsChildOf(UAITask::StaticClass()) ? TaskType : UAITask::StaticClass();
  auto* Task = NewObject<UAITask>(GetTransientPackage(), Class, NewInstanceName);
  if (Task) Task->InitAITask(InController, InController, AITaskPriority::High);
  return Task;
}
