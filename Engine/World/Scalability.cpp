/*
 * Keeps the current quality levels in one static object and mirrors them into the "sg." console
 * variables. SetQualityLevels is the path for changes: it clamps, stores, writes the variables and
 * then tells the listeners. Data flows one way, as nothing here reads the variables back into the
 * stored levels. BenchmarkQualityLevels only computes a set, which the caller must pass to
 * SetQualityLevels for it to take effect.
 */
#include "World/Scalability.h"

#include <algorithm>

#include "Core/Console.h"
#include "World/PlatformDevice.h"

namespace Scalability {
FOnScalabilitySettingsChanged OnScalabilitySettingsChanged;

namespace {
FQualityLevels& Current() {
  static FQualityLevels Levels;
  return Levels;
}

FAutoConsoleVariable CVarResolutionQuality("sg.ResolutionQuality", 100.0f, "Scalability: resolution quality.");
FAutoConsoleVariable CVarViewDistanceQuality("sg.ViewDistanceQuality", 3, "Scalability: view distance.");
FAutoConsoleVariable CVarAntiAliasingQuality("sg.AntiAliasingQuality", 3, "Scalability: anti-aliasing.");
FAutoConsoleVariable CVarShadowQuality("sg.ShadowQuality", 3, "Scalability: shadows.");
FAutoConsoleVariable CVarGlobalIlluminationQuality("sg.GlobalIlluminationQuality", 3,
                                                   "Scalability: global illumination.");
FAutoConsoleVariable CVarReflectionQuality("sg.ReflectionQuality", 3, "Scalability: reflections.");
FAutoConsoleVariable CVarPostProcessQuality("sg.PostProcessQuality", 3, "Scalability: post-processing.");
FAutoConsoleVariable CVarTextureQuality("sg.TextureQuality", 3, "Scalability: textures.");
FAutoConsoleVariable CVarEffectsQuality("sg.EffectsQuality", 3, "Scalability: effects.");
FAutoConsoleVariable CVarFoliageQuality("sg.FoliageQuality", 3, "Scalability: foliage.");
FAutoConsoleVariable CVarShadingQuality("sg.ShadingQuality", 3, "Scalability: shading.");
FAutoConsoleVariable CVarLandscapeQuality("sg.LandscapeQuality", 3, "Scalability: landscape.");

void WriteVariables(FQualityLevels& Levels) {
  CVarResolutionQuality->Set(Levels.ResolutionQuality, ECVF_SetByScalability);
  // This order must match GetGroupLevels, because the loop below pairs the two lists by index. A
  // new group has to be added at the same place in both, or levels land in the wrong variables.
  const FAutoConsoleVariable* Groups[] = {&CVarViewDistanceQuality, &CVarAntiAliasingQuality, &CVarShadowQuality,
                                          &CVarGlobalIlluminationQuality, &CVarReflectionQuality,
                                          &CVarPostProcessQuality, &CVarTextureQuality, &CVarEffectsQuality,
                                          &CVarFoliageQuality, &CVarShadingQuality, &CVarLandscapeQuality};
  const TArray<int32*> Values = Levels.GetGroupLevels();
  for (std::size_t i = 0; i < Values.size(); ++i) (*Groups[i])->Set(*Values[i], ECVF_SetByScalability);
}
}  // namespace

// The pointers lead into this object, so they are valid only while it lives, and writing through
// them changes its levels.
TArray<int32*> FQualityLevels::GetGroupLevels() {
  return {&ViewDistanceQuality, &AntiAliasingQuality, &ShadowQuality, &GlobalIlluminationQuality,
          &ReflectionQuality,   &PostProcessQuality,  &TextureQuality, &EffectsQuality,
          &FoliageQuality,      &ShadingQuality,      &LandscapeQuality};
}

// An out-of-range level is pulled in: 9 sets every group to 4 and the resolution quality to 100.
// The benchmark fields are left alone.
void FQualityLevels::SetFromSingleQualityLevel(int32 Level) {
  const int32 Clamped = std::clamp(Level, 0, 4);
  for (int32* Group : GetGroupLevels()) *Group = Clamped;
  ResolutionQuality = GetRenderScaleLevelFromQualityLevel(Clamped);
}

int32 FQualityLevels::GetSingleQualityLevel() const {
  // GetGroupLevels is not const, so this const method reads through a copy.
  FQualityLevels Copy = *this;
  const TArray<int32*> Groups = Copy.GetGroupLevels();
  const int32 Level = *Groups[0];
  for (const int32* Group : Groups) {
    if (*Group != Level) return -1;
  }
  // The exact float comparison works because SetFromSingleQualityLevel stores values from the same
  // table. All groups at 2 with 87 gives 2; the same groups with 100 give -1.
  if (Level < 0 || Level > 4 || ResolutionQuality != GetRenderScaleLevelFromQualityLevel(Level)) return -1;
  return Level;
}

float GetRenderScaleLevelFromQualityLevel(int32 Level) {
  // Levels 3 and 4 share 100, so the resolution quality alone cannot tell them apart.
  static constexpr float Scales[] = {50.0f, 71.0f, 87.0f, 100.0f, 100.0f};
  return Scales[std::clamp(Level, 0, 4)];
}

FText GetQualityLevelText(int32 Level) {
  static const char* const Names[] = {"Low", "Medium", "High", "Epic", "Cinematic"};
  return Level >= 0 && Level <= 4 ? FText::FromString(Names[Level]) : FText::GetEmpty();
}

FQualityLevels GetQualityLevels() { return Current(); }

void SetQualityLevels(const FQualityLevels& Levels, bool bForce) {
  FQualityLevels Clamped = Levels;
  for (int32* Level : Clamped.GetGroupLevels()) *Level = std::clamp(*Level, 0, 4);
  Clamped.ResolutionQuality = std::clamp(Clamped.ResolutionQuality, 10.0f, 100.0f);
  // The comparison covers every field, benchmark results included, so a set that differs only in
  // those still counts as a change. It uses the clamped values: a level of 7 equals a stored 4.
  if (!bForce && Clamped == Current()) return;
  // Stored before the broadcast, so a listener that calls GetQualityLevels gets the new levels.
  Current() = Clamped;
  WriteVariables(Clamped);
  OnScalabilitySettingsChanged.Broadcast(Clamped);
}

FQualityLevels BenchmarkQualityLevels(uint32 /*WorkScale*/, float CPUMultiplier, float GPUMultiplier) {
  // The level comes from the device description and nothing is measured, so the work scale has no
  // effect. Level 3 with a multiplier of 1 gives an index of 150, and a multiplier of 0.5 gives
  // 75. The multipliers change only the reported index, not the chosen levels.
  const int32 Level = std::clamp(QD::Device::Get().BenchmarkQualityLevel, 0, 4);
  FQualityLevels Result;
  Result.SetFromSingleQualityLevel(Level);
  // Results in the engine's performance index, where 100 is an average machine.
  Result.CPUBenchmarkResults = 50.0f * float(Level) * CPUMultiplier;
  Result.GPUBenchmarkResults = 50.0f * float(Level) * GPUMultiplier;
  Result.CPUBenchmarkSteps.assign(1, Result.CPUBenchmarkResults);
  Result.GPUBenchmarkSteps.assign(1, Result.GPUBenchmarkResults);
  return Result;
}
}  // namespace Scalability
