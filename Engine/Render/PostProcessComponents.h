#pragma once
// Where post-process settings live in a world: a post-process component of an actor, and
// volumes (an unbound post-process volume covers the whole level). Volumes test points against
// their brush, a box in the volume's space.

#include "Core/Math/Box.h"
#include "Render/PostProcessSettings.h"
#include "Render/RenderComponent.h"
#include "World/Actor.h"
#include "World/PrimitiveComponent.h"
#include "World/WorldSubsystem.h"

class UPostProcessComponent : public URenderedSceneComponent {
  QD_CLASS(UPostProcessComponent, URenderedSceneComponent)

  FPostProcessSettings Settings;
  float Priority = 0.0f;
  float BlendRadius = 100.0f;
  float BlendWeight = 1.0f;
  bool bEnabled = true;
  bool bUnbound = true;
};

// A volume's shape: a box (BrushBounds) in the component's space.
class UBrushComponent : public UPrimitiveComponent {
  QD_CLASS(UBrushComponent, UPrimitiveComponent)
  FBox BrushBounds = FBox(FVector(-100.0), FVector(100.0));
  // Kept for point tests even without collision.
  bool bAlwaysCreatePhysicsState = false;
};

class AVolume : public AActor {
  QD_CLASS(AVolume, AActor)

  AVolume();

  // The point lies in the brush, or within SphereRadius of it.
  virtual bool EncompassesPoint(const FVector& Point, float SphereRadius = 0.0f, float* OutDistanceToPoint = nullptr) const;
  UBrushComponent* GetBrushComponent() const { return BrushComponent.Get(); }

  TObjectPtr<UBrushComponent> BrushComponent;
};

class APostProcessVolume : public AVolume {
  QD_CLASS(APostProcessVolume, AVolume)

  // Enters the volume into its world's list of post-process volumes.
  void PostRegisterAllComponents() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  FPostProcessSettings Settings;
  float Priority = 0.0f;
  float BlendRadius = 100.0f;
  float BlendWeight = 1.0f;
  bool bEnabled = true;
  bool bUnbound = false;
};

// The world's render records that are not actors: its post-process volumes, in the order they
// registered.
class URenderSceneSubsystem : public UWorldSubsystem {
  QD_CLASS(URenderSceneSubsystem, UWorldSubsystem)

  static URenderSceneSubsystem* Get(const UObject* WorldContextObject);
  void AddPostProcessVolume(APostProcessVolume* Volume);
  void RemovePostProcessVolume(APostProcessVolume* Volume);
  const TArray<TWeakObjectPtr<APostProcessVolume>>& GetPostProcessVolumes() const { return PostProcessVolumes; }

 private:
  TArray<TWeakObjectPtr<APostProcessVolume>> PostProcessVolumes;
};
