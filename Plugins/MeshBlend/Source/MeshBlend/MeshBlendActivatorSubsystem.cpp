#include "MeshBlendActivatorSubsystem.h"

#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UMeshBlendActivatorSubsystem, MeshBlend) {}

UMeshBlendActivatorSubsystem* UMeshBlendActivatorSubsystem::GetInstance(const UObject* WorldContextObject) {
  UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<UMeshBlendActivatorSubsystem>() : nullptr;
}
