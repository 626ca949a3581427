/*
 * Small guards that turn doubtful input into a null pointer, a marker value or an empty world
 * before the trace and mesh functions use it.
 */
#pragma once
// Helpers the classes implemented beside this header share.

#include <bit>
#include <cmath>

#include "Core/Hash.h"
#include "Core/Math/Matrix.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Foliage/QD_PhysTraceFunctionLibrary.h"
#include "Object/Reflection.h"
#include "Physics/BodySetup.h"
#include "Physics/CollisionQueries.h"
#include "Physics/ShapeComponent.h"
#include "World/World.h"

namespace MeshAndTraceLibraries {
const EFunctionFlags Callable = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable;
const EFunctionFlags Pure = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_BlueprintPure;

// A component being destroyed can still pass IsValid, so it gets a second test. Other objects need
// only the first.
inline bool IsLive(const UObject* Object) {
  if (!IsValid(Object)) return false;
  const auto* Component = Cast<UActorComponent>(Object);
  return !Component || !Component->IsBeingDestroyed();
}

const char* const BodySetupWarning = "Invalid Static Mesh or Body Setup in UQD_StaticMeshFunctionLibrary::GetBodyInstance";

// Null covers a dead mesh, a missing setup and a dead setup.
inline UBodySetup* BodySetupOf(const UStaticMesh* Mesh) {
  UBodySetup* Setup = IsLive(Mesh) ? Mesh->GetBodySetup() : nullptr;
  return IsLive(Setup) ? Setup : nullptr;
}

// Out-of-range numbers become ECC_MAX, so -1 never reaches the cast; callers must treat ECC_MAX as
// no channel.
inline ECollisionChannel UsableChannel(int32 Channel) {
  return Channel >= 0 && Channel < int32(ECC_MAX) ? static_cast<ECollisionChannel>(Channel) : ECC_MAX;
}

inline FQD_PhysTracer TracerInWorldOf(const UObject* WorldContextObject) {
  FQD_PhysTracer Tracer;
  // Without a valid context the tracer's world is null.
  Tracer.World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  return Tracer;
}
}  // namespace MeshAndTraceLibraries
