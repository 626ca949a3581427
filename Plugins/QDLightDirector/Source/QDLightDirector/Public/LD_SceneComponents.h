#pragma once
// The light director's own scene classes: a directional light that can hand the scene's
// lighting to a twin while it keeps lighting the sky atmosphere, the sky sphere that feeds the
// celestial parameters to its collection, and the override volume whose state blends in while
// the tracked location is inside it.

#include "Framework/StaticMeshComponent.h"
#include "LD_PresetTypes.h"
#include "Render/LightComponents.h"
#include "Render/PostProcessComponents.h"
#include "Tags/GameplayTag.h"

class ULD_CelestialRotationComponent;

class ULD_DirectionalLightComponent : public UDirectionalLightComponent {
  QD_CLASS(ULD_DirectionalLightComponent, UDirectionalLightComponent)

  void ApplySettings(const FLD_DirectionalLightSettings& StaticSettings);
  // Writes the five values whatever the override flags say.
  void ApplyDynamicSettings(const FLD_DirectionalLightDynamicSettings& DynamicSettings);
  // Intensity from the alpha and the visibility that follows it (the twin too, with the split).
  void Update(float IntensityAlpha);
  void UpdateLight(float Alpha, const FRotator& Rotation);

  float GetBaseIntensity() const { return BaseIntensity; }
  ULD_DirectionalLightComponent* GetSceneLight() const { return SceneLight.Get(); }
  void SetSceneLight(ULD_DirectionalLightComponent* InSceneLight) { SceneLight = InSceneLight; }

  bool bDisableShadowsBelowHorizon = true;
  float ShadowDisableAltitude = 0.0f;
  bool bUsesSeparateSceneLight = false;

 private:
  void ApplySettingsWithTarget(const FLD_DirectionalLightSettings& S);
  void UpdateIntensityAndVisibility(float Alpha);

  float BaseIntensity = 0.0f;
  TObjectPtr<ULD_DirectionalLightComponent> SceneLight;
};

class ULD_SkySphereComponent : public UStaticMeshComponent {
  QD_CLASS(ULD_SkySphereComponent, UStaticMeshComponent)

  ULD_SkySphereComponent();
  // Writes the sun and moon parameters; nothing without a collection or its world instance.
  void UpdateCelestialParameters(const ULD_CelestialRotationComponent* Rotation, const FLinearColor& MoonLightColor);

  TObjectPtr<UMaterialParameterCollection> CelestialParameterCollection;
};

class ALD_EnvironmentOverrideVolume : public AVolume {
  QD_CLASS(ALD_EnvironmentOverrideVolume, AVolume)

  ALD_EnvironmentOverrideVolume();
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  FGameplayTag EnvironmentTag;
  int32 Priority = 0;
  float BlendTime = 1.0f;
};
