#include "MeshBlendActivatorSubsystem.h"

#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UMeshBlendActivatorSubsystem, MeshBlend) {}

UMeshBlendActivatorSubsystem* UMeshBlendActivatorSubsystem::GetInstance(const UWorld* World) {
  return UWorld::GetSubsystem<UMeshBlendActivatorSubsystem>(World);
}
