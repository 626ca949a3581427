#pragma once
// Environment presets: a preset describes sun, fog, sky atmosphere, sky light, post process,
// sky sphere and theatrical staging completely; a cycle preset lays presets out over the day
// and picks the two an hour falls between; an exposure preset gives exposure by hour.

#include "Framework/DataAsset.h"
#include "KestruneGame/Environment/QD_EnvironmentProperties.h"
#include "Render/PostProcessSettings.h"

class AQD_EnvironmentActor;
class UStaticMesh;

class UQD_EnvironmentPreset : public UDataAsset {
  QD_CLASS(UQD_EnvironmentPreset, UDataAsset)

  FQD_DirectionalLightProperties DirectionalLightProperties;
  FQD_ExponentialHeightFogProperties ExponentialHeightFogProperties;
  FQD_SkyAtmosphereProperties SkyAtmosphereProperties;
  FQD_SkyLightProperties SkyLightProperties;
  FPostProcessSettings PostProcessSettings;
  FQD_SkySphereMaterialProperties SkySphereMaterialProperties;
  FQD_TheatricalStagingProperties TheatricalStagingProperties;
};

struct FQD_ExposurePresetEntry {
  QD_STRUCT(FQD_ExposurePresetEntry)
  float StartTime = 0.0f;
  float EndTime = 0.0f;
  float Duration = 0.0f;
  float AutoExposureBias = 0.0f;
  float AutoExposureMinBrightness = 0.0f;
  float AutoExposureMaxBrightness = 0.0f;
  float AutoExposureSpeedUp = 0.0f;
  float AutoExposureSpeedDown = 0.0f;
  float AutoExposureLowPercent = 0.0f;
  float AutoExposureHighPercent = 0.0f;
  float HistogramLogMin = 0.0f;
  float HistogramLogMax = 0.0f;
};

class UQD_EnvironmentExposurePreset : public UDataAsset {
  QD_CLASS(UQD_EnvironmentExposurePreset, UDataAsset)
  TArray<FQD_ExposurePresetEntry> ExposureEntries;
};

struct FQD_SkySphereProperties {
  QD_STRUCT(FQD_SkySphereProperties)
  TObjectPtr<UStaticMesh> SkySphereMesh;
  TObjectPtr<UMaterialInterface> SkySphereMaterial;
};

struct FQD_RayTracingProperties {
  QD_STRUCT(FQD_RayTracingProperties)
  float ContactShadowLength = 20.0f;
};

struct FQD_EnvironmentCycleEntry {
  QD_STRUCT(FQD_EnvironmentCycleEntry)
  TObjectPtr<UQD_EnvironmentPreset> EntryPreset;
  float StartTime = 0.0f;
  float EndTime = 0.0f;
  bool UseCustomPeakHours = false;
  float PeakStart = 0.0f;
  float PeakEnd = 0.0f;
  float CenterTime = 0.0f;
  float Duration = 0.0f;
};

class UQD_EnvironmentCyclePreset : public UDataAsset {
  QD_CLASS(UQD_EnvironmentCyclePreset, UDataAsset)

  // The entry covering the hour (the current preset), its neighbour toward the hour (the other)
  // and the current one's weight; false when no entry covers the hour.
  bool FindBlendEntries(float Hour, UQD_EnvironmentPreset*& OutCurrent, UQD_EnvironmentPreset*& OutOther,
                        float& OutWeight) const;
  // Blends the two presets of the time of day (a fraction of the day) into the actor.
  void ApplyToEnvironment(float TimeOfDay, AQD_EnvironmentActor* Actor) const;

  float DirectionalLightAltitude = 60.0f;
  float DirectionalLightStartAngle = 0.0f;
  TObjectPtr<UQD_EnvironmentExposurePreset> ExposurePreset;
  FQD_SkySphereProperties SkySphereProperties;
  FQD_RayTracingProperties RayTracingProperties;
  TArray<FQD_EnvironmentCycleEntry> CycleEntries;
};
