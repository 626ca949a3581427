#pragma once
// The viewport's layout scale (the DPI scale widgets are laid out with) per world. Headless
// there is no window to measure, so the scale is what the platform layer, or a test, set; 1
// until then.

#include "Object/Object.h"

class UWidgetLayoutLibrary : public UObject {
  QD_CLASS(UWidgetLayoutLibrary, UObject)

  // 1 without a world or a scale set for it.
  static float GetViewportScale(const UObject* WorldContextObject);
  // Scales that are not finite or not above 0 are refused.
  static void SetViewportScale(const UObject* WorldContextObject, float Scale);
};
