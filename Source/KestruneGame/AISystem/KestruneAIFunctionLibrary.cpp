/*
 * Stateless helpers for creature AI: geometry, path and map lookups, creation of AI tasks and
 * naming of state-tree states. Missing input gives a plain fallback such as false, 0, null or no
 * name, so callers must check for it where it matters.
 */
#include "KestruneGame/AISystem/KestruneAIFunctionLibrary.h"

#include <cstdlib>
#include <limits>

#include "AI/AITask.h"
#include "AI/PathFollowingComponent.h"
#include "AI/StateTree.h"
#include "Framework/AIController.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UKestruneAIFunctionLibrary, KestruneGame) {
  QD_FUNCTION(R, IsConsideredOpenArea);
  QD_FUNCTION(R, CreateAITask, FUNC_Native,
             {"TaskType", "InController", "NewInstanceName"});
  QD_FUNCTION(R, FindLookAtRotation, FUNC_Native, {"InLocationA", "InLocationB"});
  QD_FUNCTION(R, GetRandomPointInRange, FUNC_Native, {"InSearchPoint", "InRadius"});
}
QD_IMPLEMENT_CLASS(UQD_StateTreeFunctionLibrary, KestruneGame) {}

FRotator UKestruneAIFunctionLibrary::FindLookAtRotation(const FVector& InLocationA, const FVector& InLocationB) {
  // Points from A towards B with no roll: from (0, 0, 0) to (0, 100, 0) the yaw is 90 degrees.
  return (InLocationB - InLocationA).Rotation();
}

bool UKestruneAIFunctionLibrary::GetAIPathEndPoint(AAIController* InController, FVector& OutEndPoint) {
  auto* Following = IsValid(InController) ? Cast<UPathFollowingComponent>(InController->PathFollowingComponent.Get()) : nullptr;
  if (!Following || !Following->GetPath()) return false;
  const FNavigationPath& Path = *Following->GetPath();
  const double Invalid = std::numeric_limits<double>::max();
  // An empty path still returns true, so the return value alone doesn't show that the point is
  // usable.
  OutEndPoint = Path.PathPoints.empty() ? FVector(Invalid, Invalid, Invalid) : Path.PathPoints.back().Location;
  return true;
}

float UKestruneAIFunctionLibrary::GetClosestValueFromMap(const TMap<int32, float>& Map, int32 Target) {
  if (Map.empty()) return 0.f;
  if (auto It = Map.find(Target); It != Map.end()) return It->second;
  float Best = 0.f;
  // A negative distance means that no key has been looked at yet, so the first key is taken
  // whatever its distance.
  int64 BestDistance = -1;
  for (const auto& [Key, Value] : Map) {
    // Widened to 64 bits because the difference can exceed int32: keys 2000000000 and -2000000000
    // are 4000000000 apart.
    const int64 Distance = std::abs(static_cast<int64>(Key) - static_cast<int64>(Target));
    // Strictly less keeps the earlier key on a tie: for target 5 with keys 4 and 6, both 1 away,
    // the one visited first wins.
    if (BestDistance < 0 || Distance < BestDistance) {
      BestDistance = Distance;
      Best = Value;
    }
  }
  return Best;
}

FVector UKestruneAIFunctionLibrary::GetRandomPointInRange(const FVector& InSearchPoint, float InRadius) {
  const FVector Extent(InRadius, InRadius, InRadius);
  // A box, not a sphere, and height varies too: radius 100 can give a corner about 173 away.
  return FMath::RandPointInBox(FBox(InSearchPoint - Extent, InSearchPoint + Extent));
}

FName UQD_StateTreeFunctionLibrary::GetStateName(const FStateTreeTransitionResult& TransitionResult) {
  const UStateTree* Tree = TransitionResult.SourceStateTree.Get();
  const FStateTreeState* State = Tree ? Tree->GetStateFromIndex(TransitionResult.TargetState) : nullptr;
  return State ? State->Name : NAME_None;
}

UAITask* UKestruneAIFunctionLibrary::CreateAITask(UClass* TaskType, AAIController* InController, FName NewInstanceName) {
  if (!IsValid(InController)) return nullptr;
  // A class that isn't an AI task falls back to the base task just like a null one.
  UClass* Class = TaskType && TaskType->IsChildOf(UAITask::StaticClass()) ? TaskType : UAITask::StaticClass();
  auto* Task = NewObject<UAITask>(GetTransientPackage(), Class, NewInstanceName);
  // Initialised but not activated here.
  if (Task) Task->InitAITask(InController, InController, AITaskPriority::High);
  return Task;
}
