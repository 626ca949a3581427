#pragma once
// Script methods on actor components that the engine does not expose to scripts: physics
// state, bodies, collision responses, bounds, and short paths to the owner's game objects.
// Each one does nothing (or answers the neutral value) for a missing, dying or unsuitable
// component.

#include "Physics/CollisionTypes.h"
#include "World/PrimitiveComponent.h"

class UActorComponent;
class UCharacterComponentDataAsset;

class UQD_ActorComponentScriptMixinLibrary : public UObject {
  QD_CLASS(UQD_ActorComponentScriptMixinLibrary, UObject)

  // Hierarchical instanced meshes only.
  static void BuildTreeIfOutdated(UActorComponent* Self, bool Async, bool Force);
  static void ForceSetCollision(UActorComponent* Self, int32 Index, ECollisionEnabled::Type CollisionType);
  static FCollisionResponseContainer GetCollisionResponseToChannels(const UActorComponent* Self);
  static UCharacterComponentDataAsset* GetComponentDataAssetByType(const UActorComponent* Self, UClass* InType);
  static AActor* GetController(const UActorComponent* Self);
  // Whether the body for Index (falling back to the main body) is in the physics scene.
  static bool HasPhysicsBody(UActorComponent* Self, int32 Index, FName BoneName, bool bGetWelded);
  // Interactable foliage only: gives the instance at Index a body when its entry is empty.
  static void InitInstanceBody(UActorComponent* Self, int32 Index);
  static bool IsLocalPlayerController(const UActorComponent* Self);
  static bool IsPhysicsStateCreated(const UActorComponent* Self);
  static bool IsPlayerControlled(const UActorComponent* Self);
  static bool IsRegistered(const UActorComponent* Self);
  // Destroys the physics state and, on a registered component, creates it again.
  static void RecreatePhysicsState(UActorComponent* Self);
  static void SetCollisionResponseToChannels(UActorComponent* Self, const FCollisionResponseContainer& InContainer);
  static void SetGenerateHitEvents(UActorComponent* Self, bool NewState);
  // Instanced static meshes only; false for anything else.
  static bool ShouldCreatePhysicsState(const UActorComponent* Self);
  static void UpdateBounds(UActorComponent* Self);
};
