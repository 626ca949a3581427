#pragma once
// A source around which the world's spatial streaming loads cells.

#include "World/SceneComponent.h"

class UQD_SpatialStreamingSourceComponent : public USceneComponent {
  QD_CLASS(UQD_SpatialStreamingSourceComponent, USceneComponent)
};
