#pragma once
// UCameraComponent: a point of view in the world; the view looks along the component's
// forward vector.

#include "World/SceneComponent.h"

class UCameraComponent : public USceneComponent {
  QD_CLASS(UCameraComponent, USceneComponent)

  // Horizontal field of view in degrees.
  float FieldOfView = 90.f;
  float AspectRatio = 1.777778f;
  bool bConstrainAspectRatio = false;
};
