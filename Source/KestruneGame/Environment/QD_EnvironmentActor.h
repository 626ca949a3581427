#pragma once
// The environment actor: a level's sun, fog, sky atmosphere, sky light, sky sphere and a
// whole-level post process that follow the game clock, blended every frame from the two
// environment presets the hour falls between. A process-wide switch replaces every environment
// actor's lighting with a baked "StaticLight" sub-level and back.

#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Environment/QD_EnvironmentProperties.h"
#include "Object/Delegates.h"
#include "Render/PostProcessComponents.h"

class UQD_EnvironmentCyclePreset;

class UQD_SkySphereComponent : public UStaticMeshComponent {
  QD_CLASS(UQD_SkySphereComponent, UStaticMeshComponent)
  UQD_SkySphereComponent();
  TWeakObjectPtr<UMaterialInstanceDynamic> SkySphereMaterialInstance;
};

class AQD_EnvironmentActor : public APostProcessVolume {
  QD_CLASS(AQD_EnvironmentActor, APostProcessVolume)

  AQD_EnvironmentActor();
  void Tick(float DeltaSeconds) override;
  void PostRegisterAllComponents() override;

  void UpdateEnvironment();
  void UpdateLightsAndSky();
  void UpdateTheatricalStaging();

  EEnvironmentParameterCustomizationType CustomizationType = EEnvironmentParameterCustomizationType::All;
  TObjectPtr<UQD_EnvironmentCyclePreset> CyclePreset;
  FQD_DirectionalLightProperties DirectionalLightProperties;
  FQD_ExponentialHeightFogProperties ExponentialHeightFogProperties;
  FQD_SkyAtmosphereProperties SkyAtmosphereProperties;
  FQD_SkySphereMaterialProperties SkySphereMaterialProperties;
  FQD_SkyLightProperties SkyLightProperties;
  FQD_TheatricalStagingProperties TheatricalStagingProperties;
  TObjectPtr<UDirectionalLightComponent> DirectionalLightComponent;
  TObjectPtr<UExponentialHeightFogComponent> ExponentialHeightFogComponent;
  TObjectPtr<USkyAtmosphereComponent> SkyAtmosphereComponent;
  TObjectPtr<USkyLightComponent> SkyLightComponent;
  TObjectPtr<UQD_SkySphereComponent> SkySphereComponent;
  float TimeOfDay = 0.0f;
  float TimeOfDayHourly = 0.0f;
};

// One of several placed environments made the active one; no presets, no update.
class AQD_PrototypeEnvironmentActor : public APostProcessVolume {
  QD_CLASS(AQD_PrototypeEnvironmentActor, APostProcessVolume)

  AQD_PrototypeEnvironmentActor();
  void PostInitializeComponents() override;
  void SetThisAsOnlyActiveEnvironment();

  bool ActiveEnvironment = false;
  TObjectPtr<UDirectionalLightComponent> DirectionalLightComponent;
  TObjectPtr<UExponentialHeightFogComponent> ExponentialHeightFogComponent;
  TObjectPtr<USkyAtmosphereComponent> SkyAtmosphereComponent;
  TObjectPtr<USkyLightComponent> SkyLightComponent;
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FKestruneOnAnyPropertyChanged);

// A base for script actors with two environment events.
class AKestruneEnvironmentActor : public AActor {
  QD_CLASS(AKestruneEnvironmentActor, AActor)

  void TriggerEnvironmentSettingsUpdated() { OnEnvironmentSettingsUpdated(); }
  void TriggerEnvironmentSwitched() { OnEnvironmentSwitched(); }
  virtual void OnEnvironmentSettingsUpdated() {}
  virtual void OnEnvironmentSwitched() {}

  FKestruneOnAnyPropertyChanged OnAnyPropertyChangedDelegate;
};

class UQD_EnvironmentFunctionLibrary : public UObject {
  QD_CLASS(UQD_EnvironmentFunctionLibrary, UObject)

  static bool IsUsingStaticLighting();
  // Applied only when the mode changes.
  static void SetUseStaticLighting(UObject* WorldContextObject);
  static void SetUseDynamicLighting(UObject* WorldContextObject);
  static void ApplyLightingMode(UWorld* World);
  // Opaque black without a component.
  static FLinearColor GetFogInscatteringColor(UExponentialHeightFogComponent* FogComponent);
};
