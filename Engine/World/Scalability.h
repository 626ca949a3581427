#pragma once
// The engine's scalability settings: quality levels per group (0 low .. 3 epic, 4 cinematic)
// and the event raised when they change.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"

namespace Scalability {
struct FQualityLevels {
  int32 ViewDistanceQuality = 3;
  int32 ShadowQuality = 3;
  int32 GlobalIlluminationQuality = 3;
  int32 ReflectionQuality = 3;
  int32 PostProcessQuality = 3;
  int32 TextureQuality = 3;
  int32 EffectsQuality = 3;
  int32 FoliageQuality = 3;

  bool operator==(const FQualityLevels&) const = default;
};

DECLARE_MULTICAST_DELEGATE_OneParam(FOnScalabilitySettingsChanged, const FQualityLevels&);
extern FOnScalabilitySettingsChanged OnScalabilitySettingsChanged;

FQualityLevels GetQualityLevels();
// Applies the levels (each clamped to 0..4) and raises OnScalabilitySettingsChanged.
void SetQualityLevels(const FQualityLevels& Levels);
}  // namespace Scalability
