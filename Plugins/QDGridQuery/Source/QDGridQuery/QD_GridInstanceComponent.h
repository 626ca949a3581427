#pragma once
// The presence of an actor in the spatial grid queries: its grid tag and how it registers.

#include "Tags/GameplayTag.h"
#include "World/SceneComponent.h"

class UQD_GridInstanceComponent : public USceneComponent {
  QD_CLASS(UQD_GridInstanceComponent, USceneComponent)

  bool AutoRegisterInstance = false;
  bool AutoMove = false;
  FGameplayTag GridTag;
  FVector PredefinedExtents = FVector::ZeroVector;
};
