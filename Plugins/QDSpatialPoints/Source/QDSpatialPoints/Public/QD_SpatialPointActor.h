#pragma once
// AQD_SpatialPointActor: a spatial point placed in a level, the box component's world bounds
// with PointTags. The point lives while the actor plays, so a level that streams in again adds
// no second point and a destroyed actor leaves none.

#include "Tags/GameplayTagContainer.h"
#include "QD_SpatialPointsWorldSubsystem.h"
#include "World/Actor.h"

class UBoxComponent;

class AQD_SpatialPointActor : public AActor {
  QD_CLASS(AQD_SpatialPointActor, AActor)

  AQD_SpatialPointActor();
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  FQD_SpatialPointHandle GetPointHandle() const { return PointHandle; }
  // After the actor moved: the point takes the box's new bounds (a new handle).
  void RefreshPoint();

  FGameplayTagContainer PointTags;
  TObjectPtr<UBoxComponent> BoxComponent;

 private:
  FQD_SpatialPointHandle PointHandle;
};
