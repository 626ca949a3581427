/*
 * Supplies the script function flags, a liveness test and a world lookup to the function library
 * sources that include it. Both helpers accept null, so callers can pass unchecked pointers and
 * test only the result.
 */
#pragma once
// Helpers the classes implemented beside this header share.

#include <bit>
#include <cmath>
#include <limits>

#include "Core/Math/Matrix.h"
#include "Framework/GameStateBase.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Framework/StaticMeshComponent.h"
#include "Input/InputComponent.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "World/ActorIterator.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

namespace GameplayLibraries {
const EFunctionFlags Callable = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable;
const EFunctionFlags Pure = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_BlueprintPure;

// Being valid is enough for ordinary objects; actors must also not have begun their destruction.
inline bool IsLive(const UObject* Object) {
  if (!IsValid(Object)) return false;
  const auto* Actor = Cast<AActor>(Object);
  return !Actor || !Actor->IsActorBeingDestroyed();
}

inline UWorld* WorldOf(const UObject* WorldContextObject) {
  return IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
}
}  // namespace GameplayLibraries
