/*
 * Gives script methods one test for objects that may be gone, and the flag sets to register those
 * methods with. OwningPawn builds on LiveAs to get from a component to its pawn.
 */
#pragma once
// Helpers the classes implemented beside this header share.

#include "Framework/Character.h"
#include "Framework/Pawn.h"
#include "Framework/StaticMeshComponent.h"
#include "Object/Reflection.h"
#include "Physics/BodySetup.h"
#include "Physics/ShapeComponent.h"

namespace ScriptMixinLibraries {
// Namespace-scope constants have internal linkage, so several source files can include them
// without a clash.
const EFunctionFlags Callable = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable;
const EFunctionFlags Pure = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_BlueprintPure;

template <class T, class U>
inline T* LiveAs(U* Object) {
  T* Cast = ::Cast<T>(Object);
  if (!IsValid(Cast)) return nullptr;
  if constexpr (std::is_base_of_v<UActorComponent, T>) {
    if (Cast->IsBeingDestroyed()) return nullptr;
  } else if constexpr (std::is_base_of_v<AActor, T>) {
    if (Cast->IsActorBeingDestroyed()) return nullptr;
  }
  return Cast;
}

// Null if the component or its owner is gone, or the owner is no pawn.
inline const APawn* OwningPawn(const UActorComponent* Self) {
  const UActorComponent* Component = LiveAs<const UActorComponent>(Self);
  return Component ? LiveAs<const APawn>(Component->GetOwner()) : nullptr;
}
}  // namespace ScriptMixinLibraries
