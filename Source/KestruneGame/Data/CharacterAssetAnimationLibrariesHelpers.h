#pragma once
// Helpers the classes implemented beside this header share.

#include "Core/IntroSort.h"
#include "Framework/AssetManager.h"
#include "Framework/StaticMeshComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/CollisionTypes.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"

namespace AssetUserDataLibraries {
// An actor stands for its root component.
inline UObject* TagCarrier(UObject* Object) {
  if (auto* Actor = Cast<AActor>(Object)) return Actor->GetRootComponent();
  return Object;
}
}  // namespace AssetUserDataLibraries
