#pragma once
// The light director's data assets: the static preset, the dynamic preset with the day, dawn
// and dusk, and night states, and the override presets that override volumes name by tag.

#include "Framework/DataAsset.h"
#include "LD_PresetTypes.h"
#include "Object/Delegates.h"
#include "Render/PostProcessSettings.h"
#include "Tags/GameplayTag.h"

class ULD_DynamicPreset;
class ULD_OverridePreset;

class ULD_OverridePreset : public UDataAsset {
  QD_CLASS(ULD_OverridePreset, UDataAsset)

  ULD_OverridePreset();
  // Sky light indirect intensities are kept within [0, 1].
  void PostLoad() override;

  TObjectPtr<ULD_DynamicPreset> ParentPreset;
  FLD_DayNightOverride Day;
  FLD_DayNightOverride DawnDusk;
  FLD_DayNightOverride Night;
};

class ULD_DynamicPreset : public UDataAsset {
  QD_CLASS(ULD_DynamicPreset, UDataAsset)

  ULD_DynamicPreset();
  void PostLoad() override;

  FLD_PostProcessMaterialSettings PostProcessMaterialSettings;
  FLD_PostProcessDepthOfFieldSettings PostProcessSettingsDepthOfFieldSettings;
  FPostProcessSettings PostProcessSettings;
  TArray<FLD_CollectionParameterSettings> MaterialParameterCollections;
  FLD_DayNightOverride Day;
  FLD_DayNightOverride DawnDusk;
  FLD_DayNightOverride Night;
  TMap<FGameplayTag, TObjectPtr<ULD_OverridePreset>> EnvironmentOverrides;
};

DECLARE_MULTICAST_DELEGATE(FLD_OnPresetChanged);

class ULD_Preset : public UDataAsset {
  QD_CLASS(ULD_Preset, UDataAsset)

  // Light indirect intensities are kept within [0, 1].
  void PostLoad() override;

  FLD_DirectionalLightSettings SunLightSettings;
  FLD_DirectionalLightSettings MoonLightSettings;
  FLD_ExponentialFogSettings ExponentialHeightFogSettings;
  FLD_SkyAtmosphereSettings SkyAtmosphereSettings;
  FLD_SkylightSettings SkyLightSettings;
  FLD_SkySettings SkySettings;
  FLD_WorldSettings WorldSettings;
  FLD_ScalibalitySettings ScalibalitySettings;
  FLD_CelstialRotationSettings CelestialRotationSettings;
  FLD_CameraFollowerSettings CameraFollowerSettings;
  FLD_GroundTrackingSettings GroundTrackingSettings;
  FLD_VolumeTrackingSettings VolumeTrackingSettings;
  TObjectPtr<ULD_DynamicPreset> DynamicOverrides;

  // Subscribers re-apply the preset when its content changed.
  FLD_OnPresetChanged OnPresetChanged;
};
