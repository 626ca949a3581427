#include "World/Scalability.h"

#include <algorithm>

namespace Scalability {
FOnScalabilitySettingsChanged OnScalabilitySettingsChanged;

namespace {
FQualityLevels& Current() {
  static FQualityLevels Levels;
  return Levels;
}
}  // namespace

FQualityLevels GetQualityLevels() { return Current(); }

void SetQualityLevels(const FQualityLevels& Levels) {
  FQualityLevels Clamped = Levels;
  for (int32* Level : {&Clamped.ViewDistanceQuality, &Clamped.ShadowQuality, &Clamped.GlobalIlluminationQuality,
                       &Clamped.ReflectionQuality, &Clamped.PostProcessQuality, &Clamped.TextureQuality,
                       &Clamped.EffectsQuality, &Clamped.FoliageQuality}) {
    *Level = std::clamp(*Level, 0, 4);
  }
  Current() = Clamped;
  OnScalabilitySettingsChanged.Broadcast(Clamped);
}
}  // namespace Scalability
