#pragma once
// UQD_SpatialStreamingSourceComponent: makes its owner a streaming source of spatial loading
// while it plays; the source's place is the owner's root component location.

#include "World/ActorComponent.h"

class UQD_SpatialStreamingSourceComponent : public UActorComponent {
  QD_CLASS(UQD_SpatialStreamingSourceComponent, UActorComponent)

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
};
