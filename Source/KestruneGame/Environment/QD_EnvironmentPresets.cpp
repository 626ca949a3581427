/*
 * Finds which two presets an hour lies between and blends them into an environment actor.
 * ApplyToEnvironment turns the day fraction into an hour and asks FindBlendEntries for the
 * covering entry, its neighbour and a weight, then interpolates each group of properties from the
 * neighbour towards the covering preset. The results land in the actor's structs and Settings;
 * passing the structs on to components is left to the actor. Entries should be listed in the order
 * of the day, since neighbours are taken by array position.
 */
#include "KestruneGame/Environment/QD_EnvironmentPresets.h"

#include <algorithm>
#include <cmath>

#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Environment/QD_EnvironmentActor.h"
#include "Object/Reflection.h"
#include "Render/MaterialInterface.h"

QD_IMPLEMENT_CLASS(UQD_EnvironmentPreset, KestruneGame) {
  const EPropertyFlags F = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, DirectionalLightProperties, F);
  QD_PROPERTY(R, ExponentialHeightFogProperties, F);
  QD_PROPERTY(R, SkyAtmosphereProperties, F);
  QD_PROPERTY(R, SkyLightProperties, F);
  QD_PROPERTY(R, PostProcessSettings, F);
  QD_PROPERTY(R, SkySphereMaterialProperties, F);
  QD_PROPERTY(R, TheatricalStagingProperties, F);
}

QD_IMPLEMENT_STRUCT(FQD_ExposurePresetEntry, KestruneGame) {
  const EPropertyFlags F = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, StartTime, F);
  QD_PROPERTY(R, EndTime, F);
  QD_PROPERTY(R, Duration, F);
  QD_PROPERTY(R, AutoExposureBias, F);
  QD_PROPERTY(R, AutoExposureMinBrightness, F);
  QD_PROPERTY(R, AutoExposureMaxBrightness, F);
  QD_PROPERTY(R, AutoExposureSpeedUp, F);
  QD_PROPERTY(R, AutoExposureSpeedDown, F);
  QD_PROPERTY(R, AutoExposureLowPercent, F);
  QD_PROPERTY(R, AutoExposureHighPercent, F);
  QD_PROPERTY(R, HistogramLogMin, F);
  QD_PROPERTY(R, HistogramLogMax, F);
}

QD_IMPLEMENT_CLASS(UQD_EnvironmentExposurePreset, KestruneGame) {
  QD_PROPERTY(R, ExposureEntries, CPF_Edit | CPF_BlueprintVisible);
}

QD_IMPLEMENT_STRUCT(FQD_SkySphereProperties, KestruneGame) {
  QD_PROPERTY(R, SkySphereMesh, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, SkySphereMaterial, CPF_Edit | CPF_BlueprintVisible);
}

QD_IMPLEMENT_STRUCT(FQD_RayTracingProperties, KestruneGame) {
  QD_PROPERTY(R, ContactShadowLength, CPF_Edit | CPF_BlueprintVisible);
}

QD_IMPLEMENT_STRUCT(FQD_EnvironmentCycleEntry, KestruneGame) {
  const EPropertyFlags F = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, EntryPreset, F);
  QD_PROPERTY(R, StartTime, F);
  QD_PROPERTY(R, EndTime, F);
  QD_PROPERTY(R, UseCustomPeakHours, F);
  QD_PROPERTY(R, PeakStart, F);
  QD_PROPERTY(R, PeakEnd, F);
  QD_PROPERTY(R, CenterTime, F);
  QD_PROPERTY(R, Duration, F);
}

QD_IMPLEMENT_CLASS(UQD_EnvironmentCyclePreset, KestruneGame) {
  const EPropertyFlags F = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, DirectionalLightAltitude, F);
  QD_PROPERTY(R, DirectionalLightStartAngle, F);
  QD_PROPERTY(R, ExposurePreset, F);
  QD_PROPERTY(R, SkySphereProperties, F);
  QD_PROPERTY(R, RayTracingProperties, F);
  QD_PROPERTY(R, CycleEntries, F);
}

namespace {
// 1 - Numerator / Divisor, or 1 where the divisor is 0: an entry of no length rules alone.
float WeighOrOne(float Numerator, float Divisor) { return Divisor != 0.0f ? 1.0f - Numerator / Divisor : 1.0f; }
}  // namespace

bool UQD_EnvironmentCyclePreset::FindBlendEntries(float Hour, UQD_EnvironmentPreset*& OutCurrent,
                                                  UQD_EnvironmentPreset*& OutOther, float& OutWeight) const {
  OutWeight = 0.0f;
  const int32 Count = static_cast<int32>(CycleEntries.size());
  // The first covering entry wins, so where entries overlap the earlier one in the array decides.
  for (int32 I = 0; I < Count; ++I) {
    const FQD_EnvironmentCycleEntry& Entry = CycleEntries[static_cast<size_t>(I)];
    const float S = Entry.StartTime;
    float E = Entry.EndTime;
    float C = Entry.CenterTime;
    float PS = Entry.PeakStart;
    float PE = Entry.PeakEnd;
    float H = Hour;
    // For an entry from 22 to 4 with center 1, hour 2 becomes 26, the center 25 and the end 28, so
    // the plain comparisons below work. Peak hours are moved the same way.
    if (S > E) {
      // The span runs past midnight: count its hours on past 24.
      if (C < S) C += 24.0f;
      if (H < S) H += 24.0f;
      E += 24.0f;
      if (Entry.UseCustomPeakHours) {
        if (PS < S) PS += 24.0f;
        if (PE < S) PE += 24.0f;
      }
    }
    // Both ends are inclusive, so an hour on the border of two entries belongs to the one listed
    // first.
    if (!(S <= H && H <= E)) continue;
    float Weight = 1.0f;
    if (!Entry.UseCustomPeakHours) {
      // The weight falls evenly with distance from the center. For an entry from 6 to 12 with
      // center 9 and duration 6, hour 9 gives 1 and hour 6 gives 1 - 3 / 6 = 0.5.
      Weight = WeighOrOne(std::abs(H - C), Entry.Duration);
    } else if (H < PS) {
      // The half keeps the weight from dropping below 0.5 at the entry's edge, where the neighbour
      // supplies the other half and the two meet evenly. With start 6 and peak start 8, hour 7
      // gives 1 - 0.5 / 2 = 0.75. Between the peaks the weight stays 1.
      Weight = WeighOrOne((PS - H) * 0.5f, PS - S);
    } else if (H > PE) {
      Weight = WeighOrOne((H - PE) * 0.5f, E - PE);
    }
    // Past the center the next entry is the neighbour, otherwise the previous one, wrapping at
    // both ends of the array. Adding Count avoids a negative remainder: with four entries, index 0
    // gives (0 - 1 + 4) % 4 = 3. A lone entry is its own neighbour.
    const int32 Other = H > C ? (I + 1) % Count : (I - 1 + Count) % Count;
    OutCurrent = Entry.EntryPreset.Get();
    OutOther = CycleEntries[static_cast<size_t>(Other)].EntryPreset.Get();
    OutWeight = Weight;
    return true;
  }
  return false;
}

void UQD_EnvironmentCyclePreset::ApplyToEnvironment(float TimeOfDay, AQD_EnvironmentActor* Actor) const {
  if (!Actor) return;
  const float Hour = std::clamp(TimeOfDay, 0.0f, 1.0f) * 24.0f;
  UQD_EnvironmentPreset* Current = nullptr;
  UQD_EnvironmentPreset* Other = nullptr;
  float W = 0.0f;
  // An entry may have no preset assigned, so both pointers are checked before they are
  // dereferenced; on failure the actor is left unchanged.
  if (!FindBlendEntries(Hour, Current, Other, W) || !Current || !Other) return;
  // The neighbour is the start and the covering preset the end of the blend, because W is the
  // covering preset's share.
  const UQD_EnvironmentPreset& From = *Other;
  const UQD_EnvironmentPreset& To = *Current;
  Actor->DirectionalLightProperties.Lerp(From.DirectionalLightProperties, To.DirectionalLightProperties, W);
  Actor->ExponentialHeightFogProperties.Lerp(From.ExponentialHeightFogProperties, To.ExponentialHeightFogProperties, W);
  Actor->SkyAtmosphereProperties.Lerp(From.SkyAtmosphereProperties, To.SkyAtmosphereProperties, W);
  Actor->SkyLightProperties.Lerp(From.SkyLightProperties, To.SkyLightProperties, W);
  Actor->SkySphereMaterialProperties.Lerp(From.SkySphereMaterialProperties, To.SkySphereMaterialProperties, W);
  Actor->TheatricalStagingProperties.Lerp(From.TheatricalStagingProperties, To.TheatricalStagingProperties, W);
  // Writes straight into the volume's live settings, which is why the actor applies its exposure
  // entry only after this call.
  LerpPostProcessSettings(Actor->Settings, From.PostProcessSettings, To.PostProcessSettings, W);
}
