#pragma once
// A developer tool beside the voxel world: replaces the heights of the world's engine landscape
// with a two-octave noise relief, and refreshes render states.

#include "Object/Object.h"

class ULandscapeInfo;

class UKestruneBlueprintLandscapeLibrary : public UObject {
  QD_CLASS(UKestruneBlueprintLandscapeLibrary, UObject)

  // True when the first landscape of the context's world was regenerated.
  static bool RegenerateLandscape(UObject* WorldContextObject);
  // Destroys and recreates the render state of every registered component at once.
  static void RecreateRenderStates();

  // The side of the square height grid for a landscape: ceil(sqrt(K)) x N x (S + 1), with K the
  // components of all its proxies.
  static int32 GetHeightGridSize(const ULandscapeInfo& Info);
};
