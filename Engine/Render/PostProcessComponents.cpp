/*
 * Gives volumes a box-shaped point test and keeps a per-world list of the post-process ones. A
 * volume enters the list when its components are registered and leaves it when play ends, both
 * through the subsystem found from the volume's own world. The list holds weak pointers, so it
 * does not keep volumes alive and readers must check each entry.
 */
#include "Render/PostProcessComponents.h"

#include <algorithm>
#include <cmath>

#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UPostProcessComponent, Engine) {
  QD_PROPERTY(R, Settings, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Priority, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, BlendRadius, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, BlendWeight, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, bEnabled, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, bUnbound, CPF_Edit | CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UBrushComponent, Engine) { QD_PROPERTY(R, BrushBounds, CPF_Edit); }

QD_IMPLEMENT_CLASS(AVolume, Engine) { QD_PROPERTY(R, BrushComponent, CPF_BlueprintVisible); }

QD_IMPLEMENT_CLASS(APostProcessVolume, Engine) {
  QD_PROPERTY(R, Settings, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Priority, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, BlendRadius, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, BlendWeight, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, bEnabled, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, bUnbound, CPF_Edit | CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(URenderSceneSubsystem, Engine) {}

AVolume::AVolume() {
  BrushComponent = CreateDefaultSubobject<UBrushComponent>("BrushComponent0");
  // As the root, the brush carries the actor's transform, so moving the volume moves its test box.
  SetRootComponent(BrushComponent.Get());
}

bool AVolume::EncompassesPoint(const FVector& Point, float SphereRadius, float* OutDistanceToPoint) const {
  const UBrushComponent* Brush = BrushComponent.Get();
  // Without a brush the distance output is left unwritten.
  if (!Brush) return false;
  // Into the brush's space, then the distance from the box (0 inside).
  const FVector Local = Brush->GetComponentTransform().InverseTransformPosition(Point);
  const FBox& Box = Brush->BrushBounds;
  // Inside the box both differences are negative or zero, so 0 wins. For a box from -100 to 100, a
  // local point (130, 140, 0) gives 30, 40 and 0, hence a distance of 50. A point on the surface
  // gives 0 and passes even with a zero radius.
  const double DX = std::max({Box.Min.X - Local.X, 0.0, Local.X - Box.Max.X});
  const double DY = std::max({Box.Min.Y - Local.Y, 0.0, Local.Y - Box.Max.Y});
  const double DZ = std::max({Box.Min.Z - Local.Z, 0.0, Local.Z - Box.Max.Z});
  const float Distance = static_cast<float>(std::sqrt(DX * DX + DY * DY + DZ * DZ));
  if (OutDistanceToPoint) *OutDistanceToPoint = Distance;
  return Distance <= SphereRadius;
}

void APostProcessVolume::PostRegisterAllComponents() {
  Super::PostRegisterAllComponents();
  if (URenderSceneSubsystem* Scene = URenderSceneSubsystem::Get(this)) Scene->AddPostProcessVolume(this);
}

void APostProcessVolume::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (URenderSceneSubsystem* Scene = URenderSceneSubsystem::Get(this)) Scene->RemovePostProcessVolume(this);
  Super::EndPlay(EndPlayReason);
}

URenderSceneSubsystem* URenderSceneSubsystem::Get(const UObject* WorldContextObject) {
  UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<URenderSceneSubsystem>() : nullptr;
}

void URenderSceneSubsystem::AddPostProcessVolume(APostProcessVolume* Volume) {
  if (!Volume) return;
  for (const TWeakObjectPtr<APostProcessVolume>& Entry : PostProcessVolumes) {
    // Registering again is harmless: the volume keeps its first place in the order.
    if (Entry.Get() == Volume) return;
  }
  PostProcessVolumes.push_back(Volume);
}

void URenderSceneSubsystem::RemovePostProcessVolume(APostProcessVolume* Volume) {
  std::erase_if(PostProcessVolumes, [Volume](const TWeakObjectPtr<APostProcessVolume>& Entry) {
    // Also sweeps out entries whose volume is gone.
    return !Entry.IsValid() || Entry.Get() == Volume;
  });
}
