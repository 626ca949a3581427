#pragma once
// A source around which procedural content is generated at run time.

#include "World/SceneComponent.h"

class UQD_PCGGenSourceComponent : public USceneComponent {
  QD_CLASS(UQD_PCGGenSourceComponent, USceneComponent)
};
