#pragma once
// A heat source: a position and reach (its own, or a sphere's), a strength scripts may
// override, and the falloff over its radius from a curve or a ramp. Registered with the world's
// heat field from begin play to end play; nothing on a dedicated server.

#include "World/SceneComponent.h"

class UCurveFloat;
class USphereComponent;

class UQD_HeatSourceComponent : public USceneComponent {
  QD_CLASS(UQD_HeatSourceComponent, USceneComponent)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Asked once per update while the source is in range; scripts override it.
  virtual float GetHeatStrength() const { return Strength; }

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  bool bHeatEnabled = true;
  float Strength = 1.0f;
  float Radius = 400.0f;
  TObjectPtr<USphereComponent> SourceSphere;
  TObjectPtr<UCurveFloat> IntensityCurve;
  bool bLinearIntensity = true;
  float InnerRadiusFraction = 0.0f;
};
