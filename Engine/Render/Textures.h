#pragma once
// Texture assets the lights point at, as records: nothing is sampled headless.

#include "Object/Object.h"

class UTextureCube : public UObject {
  QD_CLASS(UTextureCube, UObject)
};

class UTextureLightProfile : public UObject {
  QD_CLASS(UTextureLightProfile, UObject)
};
