#pragma once
// A source around which authored locations are generated.

#include "World/SceneComponent.h"

class UQD_LocationGenSource : public USceneComponent {
  QD_CLASS(UQD_LocationGenSource, USceneComponent)
};
