#pragma once
// Actor helpers for scripts: delayed destruction, bounding boxes and input components.

#include "Core/Math/Box.h"
#include "Object/Object.h"

class AActor;
class UClass;
class UEnhancedInputComponent;
class UInputComponent;

class UKestruneActorFunctionLibrary : public UObject {
  QD_CLASS(UKestruneActorFunctionLibrary, UObject)
  // Turns the actor's collision off, hides it and lets its life span destroy it after Delay
  // seconds. A delay of 0 or less destroys it on the next tick rather than never.
  static void DelayedDestroyActor(AActor* Actor, float Delay);
  static bool IsBeingDelayedDestroyed(const AActor* Actor);
  // The bounds of the actor's first capsule component; an invalid box without one.
  static FBox GetCapsuleBoundingBox(const AActor* Actor);
  // The union of the bounds of the actor's visible components that show a mesh (every
  // primitive component, or only those of ComponentClass).
  static FBox GetVisibleBoundingBox(const AActor* Actor, UClass* ComponentClass = nullptr);
  static UInputComponent* GetInputComponent(const AActor* Actor);
  static UEnhancedInputComponent* GetEnhancedInputComponent(const AActor* Actor);
};
