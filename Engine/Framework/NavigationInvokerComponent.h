#pragma once
// Makes the navigation system build navigation around its actor, within the generation radius,
// and drop it beyond the removal radius.

#include "World/ActorComponent.h"

class UNavigationInvokerComponent : public UActorComponent {
  QD_CLASS(UNavigationInvokerComponent, UActorComponent)
  void SetGenerationRadii(float GenerationRadius, float RemovalRadius) {
    TileGenerationRadius = GenerationRadius;
    TileRemovalRadius = RemovalRadius;
  }
  float TileGenerationRadius = 3000.f;
  float TileRemovalRadius = 5000.f;
};
