#pragma once
// Script methods on actors: bounding boxes and the game's ability system component.

#include "Core/Math/Box.h"
#include "Object/Object.h"

class AActor;
class UKestruneAbilitySystemComponent;

class UQD_ActorScriptMixinLibrary : public UObject {
  QD_CLASS(UQD_ActorScriptMixinLibrary, UObject)
  static FBox GetCapsuleBoundingBox(const AActor* InActor);
  static UKestruneAbilitySystemComponent* GetKestruneAbilitySystemComponent(const AActor* InActor);
  static FBox GetVisibleBoundingBox(const AActor* InActor);
};
