#pragma once
// The engine's scalability settings: quality levels per group (0 low .. 3 epic, 4 cinematic),
// the resolution quality in percent, the hardware benchmark, and the event raised when they
// change. Each group is mirrored in its "sg." console variable.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"

namespace Scalability {
struct FQualityLevels {
  float ResolutionQuality = 100.0f;
  int32 ViewDistanceQuality = 3;
  int32 AntiAliasingQuality = 3;
  int32 ShadowQuality = 3;
  int32 GlobalIlluminationQuality = 3;
  int32 ReflectionQuality = 3;
  int32 PostProcessQuality = 3;
  int32 TextureQuality = 3;
  int32 EffectsQuality = 3;
  int32 FoliageQuality = 3;
  int32 ShadingQuality = 3;
  int32 LandscapeQuality = 3;
  float CPUBenchmarkResults = -1.0f;
  float GPUBenchmarkResults = -1.0f;
  TArray<float> CPUBenchmarkSteps;
  TArray<float> GPUBenchmarkSteps;

  bool operator==(const FQualityLevels&) const = default;

  // Every group at Level and the resolution quality at that level's default.
  void SetFromSingleQualityLevel(int32 Level);
  // The level when every group holds it and the resolution quality is its default; else -1.
  int32 GetSingleQualityLevel() const;
  void SetDefaults() { SetFromSingleQualityLevel(3); }
  // The group levels from view distance through landscape, in that order.
  TArray<int32*> GetGroupLevels();
};

// Resolution quality that a single quality level implies (Low 50, Medium 71, High 87, Epic and
// Cinematic 100).
float GetRenderScaleLevelFromQualityLevel(int32 Level);
// "Low", "Medium", "High", "Epic", "Cinematic"; empty for anything else.
FText GetQualityLevelText(int32 Level);

DECLARE_MULTICAST_DELEGATE_OneParam(FOnScalabilitySettingsChanged, const FQualityLevels&);
extern FOnScalabilitySettingsChanged OnScalabilitySettingsChanged;

FQualityLevels GetQualityLevels();
// Applies the levels (each clamped to 0..4, the resolution quality to 10..100) and raises
// OnScalabilitySettingsChanged. Without bForce an unchanged set raises nothing.
void SetQualityLevels(const FQualityLevels& Levels, bool bForce = true);

// The machine's benchmark: deterministic, from the device description's benchmark level.
FQualityLevels BenchmarkQualityLevels(uint32 WorkScale = 10, float CPUMultiplier = 1.0f, float GPUMultiplier = 1.0f);
}  // namespace Scalability
