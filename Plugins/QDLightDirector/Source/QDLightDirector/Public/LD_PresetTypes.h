/*
 * Separates lighting values that stay fixed per preset from values that change with the time of
 * day. ULD_Preset holds most of the static structs, while ULD_DynamicPreset holds three
 * FLD_DayNightOverride states: Day, DawnDusk and Night. One state is blended toward another in
 * place, and a volume's state can then be laid on top. The list macros define the blended fields
 * of their structs, and material parameters are matched to their targets by name, not by position.
 */
#pragma once
// The light director's authored settings: the static settings of its lights, fog, sky and
// followers, and one day/night state (FLD_DayNightOverride) with its blends. Every value group
// of a state carries its own override flag.

#include "Core/CoreMinimal.h"
#include "Core/Math/Color.h"
#include "Core/Math/Vector.h"
#include "Object/Class.h"
#include "Object/OverridableValues.h"
#include "Object/WeakObjectPtr.h"
#include "Render/LightComponents.h"

// Forward declarations are enough because the structs hold these types through pointers and the
// apply methods take pointers. Code that dereferences one needs the full header.
class UCurveFloat;
class UMaterialInterface;
class UMaterialParameterCollection;
class UMaterialParameterCollectionInstance;
class UMaterialInstanceDynamic;
class UStaticMesh;
class UTextureCube;

// Shared by the ground and the volume queries. Both default to ActiveCamera, but the zero value is
// TargetActor, so a zero-filled setting means something else than a default-constructed one.
enum class ELD_TrackingMode : uint8 { TargetActor = 0, PlayerPawn = 1, ActiveCamera = 2 };
QD_DECLARE_ENUM(ELD_TrackingMode)

enum class ELD_FollowerHeightMode : uint8 { KeepOwnHeight = 0, FollowTarget = 1, SnapToGround = 2 };
QD_DECLARE_ENUM(ELD_FollowerHeightMode)

enum class ELD_CelestialLight : uint8 { Sun = 0, Moon = 1 };
QD_DECLARE_ENUM(ELD_CelestialLight)

struct FLD_SceneLightOverrideSettings {
  // The seven defaults equal those of the same-named fields in FLD_DirectionalLightSettings.
  // Change both together, or a default twin will no longer match its main light.
  QD_STRUCT(FLD_SceneLightOverrideSettings)
  float Intensity = 20.0f;
  float LightSourceAngle = 2.0f;
  FLinearColor LightColor = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
  bool UseTemperature = true;
  float Temperature = 6500.0f;
  float IndirectLightingIntensity = 1.0f;
  float VolumetricScatteringIntensity = 0.01f;
};

// Intensity is the full brightness and has no row in the dynamic list; the light component scales
// it by an alpha. At 20, an alpha of 0.25 gives 5.
struct FLD_DirectionalLightSettings {
  QD_STRUCT(FLD_DirectionalLightSettings)
  float Intensity = 20.0f;
  float LightSourceAngle = 2.0f;
  float DistanceFieldShadowDistance = 51200.0f;
  bool DisableShadowsBelowHorizon = true;
  // In degrees of altitude, with 0 at the horizon: -2 puts the threshold slightly below it, so it
  // is not crossed at the very moment of sunrise or sunset.
  float ShadowDisableAltitudeDeg = -2.0f;
  float IndirectLightingIntensity = 1.0f;
  float VolumetricScatteringIntensity = 0.01f;
  FLinearColor LightColor = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
  bool AtmosphereSunLight = true;
  // Splits the work between two lights: the main one keeps lighting the sky atmosphere while its
  // twin lights the scene with SceneLightSettings.
  bool UseSeparateSceneLight = false;
  FLD_SceneLightOverrideSettings SceneLightSettings;
  bool SceneLightSettingsSeeded = false;
  bool RayTracedShadows = false;
  // Not part of the dynamic list, so a dynamic Temperature cannot switch colour temperature on;
  // with this false, the light ignores the number.
  bool UseTemperature = true;
  float Temperature = 6500.0f;
  float BloomScale = 0.2f;
  bool LightShaftOcclusion = false;
  float OcclusionMaskDarkness = 0.05f;
  float OcclusionDepthRange = 1000000.0f;
  bool BloomShaft = false;
};

// Each row is X(type, name, default), and QD_OVERRIDABLE_MEMBERS turns the rows into members, so
// add or remove a value here and not in the struct. The parentheses of FLinearColor(...) protect
// its commas; a brace initializer there would be split into several macro arguments.
#define LD_DIRECTIONAL_LIGHT_DYNAMIC_FIELDS(X) \
  X(float, IndirectLightingIntensity, 1.0f) \
  X(float, VolumetricScatteringIntensity, 0.01f) \
  X(FLinearColor, LightColor, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f)) \
  X(float, Temperature, 6500.0f) \
  X(float, BloomScale, 0.2f)
// FLD_DayNightOverride has no member of this type;
// ULD_DirectionalLightComponent::ApplyDynamicSettings takes the struct directly.
struct FLD_DirectionalLightDynamicSettings {
  QD_STRUCT(FLD_DirectionalLightDynamicSettings)
  QD_OVERRIDABLE_MEMBERS(LD_DIRECTIONAL_LIGHT_DYNAMIC_FIELDS)
};

struct FLD_ExponentialFogSettings {
  QD_STRUCT(FLD_ExponentialFogSettings)
  float HeightQueryInterval = 1.0f;
  float HeightOffset = 0.0f;
  float HeightClampZ = -2000.0f;
  FLinearColor SkyAtmosphereAmbientContributionColorScale = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
  float VolumetricNearFadeInDistance = 0.0f;
  float VolumetricStartDistance = 0.0f;
  TObjectPtr<UTextureCube> InscatteringColorCubemap;
};

// Notes inside the list must be block comments. The backslashes join all rows into one line before
// comments are stripped, so a // would swallow the rows after it.
#define LD_EXPONENTIAL_FOG_DYNAMIC_FIELDS(X) \
  X(float, Density, 0.1f) \
  X(float, HeightFalloff, 0.2f) \
  X(float, FogMaxOpacity, 1.0f) \
  /* Blended but applied to no component. */ \
  X(float, ScatteringDistribution, 0.2f) \
  X(float, StartDistance, 0.0f) \
  X(float, CutOffDistance, 0.0f) \
  X(FLinearColor, FogInscatteringColor, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f)) \
  X(float, VolumetricScatteringDistribution, 0.2f) \
  X(FLinearColor, VolumetricAlbedo, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f)) \
  X(FLinearColor, VolumetricEmissiveColor, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f)) \
  X(float, VolumetricViewDistance, 6000.0f) \
  X(float, VolumetricExtinctionScale, 1.0f)
struct FLD_ExponentialFogDynamicSettings {
  QD_STRUCT(FLD_ExponentialFogDynamicSettings)
  QD_OVERRIDABLE_MEMBERS(LD_EXPONENTIAL_FOG_DYNAMIC_FIELDS)
};

struct FLD_SkyAtmosphereSettings {
  QD_STRUCT(FLD_SkyAtmosphereSettings)
  float AerialPerspectiveStartDepth = 0.1f;
  float AerialPerspectiveViewDistanceScale = 1.0f;
  // Measured from the ground, in the same unit as GroundRadius: 60 over a radius of 6360 puts the
  // top at 6420 from the centre. The height is static while the radius is blended, so a state can
  // move the ground but not the thickness.
  float AtmosphereHeight = 60.0f;
  float MultiScatteringFactor = 1.5f;
};

#define LD_SKY_ATMOSPHERE_DYNAMIC_FIELDS(X) \
  X(FLinearColor, GroundAlbedo, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f)) \
  X(float, RayleighScatteringScale, 0.0331f) \
  X(FLinearColor, RayleighScattering, FLinearColor(0.175287f, 0.409607f, 1.0f, 1.0f)) \
  X(float, GroundRadius, 6360.0f) \
  X(float, MieScatteringScale, 0.0331f) \
  X(float, MieAbsorptionScale, 0.000444f) \
  X(float, AbsorptionScale, 0.001881f) \
  X(FLinearColor, Absorption, FLinearColor(0.345561f, 1.0f, 0.045189f, 1.0f)) \
  X(FLinearColor, SkyLuminanceFactor, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f)) \
  X(FLinearColor, SkyAndAerialPerspectiveLuminanceFactor, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f)) \
  X(float, HeightFogContribution, 1.0f)
struct FLD_SkyAtmosphereDynamicSettings {
  QD_STRUCT(FLD_SkyAtmosphereDynamicSettings)
  QD_OVERRIDABLE_MEMBERS(LD_SKY_ATMOSPHERE_DYNAMIC_FIELDS)
};

struct FLD_SkylightSettings {
  QD_STRUCT(FLD_SkylightSettings)
  float HWRTOffIntensityMultiplier = 1.0f;
  TObjectPtr<UTextureCube> CubeMap;
  // While this is true, the lower half of the sky light takes LowerHemisphereColor instead of the
  // cubemap, so the name holds just for the default black.
  bool bLowerHemisphereIsBlack = true;
  FLinearColor LowerHemisphereColor = FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
  float OcclusionMaxDistance = 1000.0f;
  float Contrast = 0.0f;
  float OcclusionExponent = 1.0f;
  float MinOcclusion = 0.0f;
  FColor OcclusionTint = FColor(0, 0, 0, 255);
  EOcclusionCombineMode OcclusionCombineMode = EOcclusionCombineMode::OCM_Minimum;
};

#define LD_SKY_LIGHT_DYNAMIC_FIELDS(X) \
  X(float, IntensityScale, 1.0f) \
  X(float, IndirectLightIntensity, 1.0f) \
  X(float, VolumetricScatteringIntensity, 1.0f) \
  X(FLinearColor, LightColor, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f))
struct FLD_SkyLightDynamicSettings {
  QD_STRUCT(FLD_SkyLightDynamicSettings)
  QD_OVERRIDABLE_MEMBERS(LD_SKY_LIGHT_DYNAMIC_FIELDS)
};

struct FLD_SkySettings {
  QD_STRUCT(FLD_SkySettings)
  TObjectPtr<UMaterialInterface> SkyMaterial;
  TObjectPtr<UMaterialParameterCollection> MaterialParameterCollection;
  TObjectPtr<UStaticMesh> SkySphereMesh;
  FVector SkySphereScale = FVector(1.0, 1.0, 1.0);
};

struct FLD_WorldSettings {
  QD_STRUCT(FLD_WorldSettings)
  bool bOverride_DayLightFraction = false;
  // Share of the day with the sun up: 0.25 means 6 of 24 hours. ULD_CelestialRotationComponent
  // starts from the same default.
  float DayLightFraction = 0.25f;
};

struct FLD_ScalibalitySettings {
  QD_STRUCT(FLD_ScalibalitySettings)
  float SkyLightMultiplier = 0.1f;
  float FogMultiplier = 0.5f;
};

struct FLD_CameraFollowMeshEntry {
  QD_STRUCT(FLD_CameraFollowMeshEntry)
  TObjectPtr<UStaticMesh> Mesh;
  TObjectPtr<UMaterialInterface> Material;
  bool VisibleInRayTracing = false;
  FVector Scale = FVector(1.0, 1.0, 1.0);
  bool UseMaxHeightZ = false;
  float MaxHeightZ = 100000.0f;
};

struct FLD_CameraFollowerSettings {
  QD_STRUCT(FLD_CameraFollowerSettings)
  float InterpSpeed = 0.0f;
  ELD_FollowerHeightMode HeightMode = ELD_FollowerHeightMode::FollowTarget;
  float HeightOffset = 0.0f;
  float HeightClampZ = -2000.0f;
  TArray<FLD_CameraFollowMeshEntry> Meshes;
};

struct FLD_GroundTrackingSettings {
  QD_STRUCT(FLD_GroundTrackingSettings)
  bool OverrideGroundQueryMode = false;
  ELD_TrackingMode GroundQueryMode = ELD_TrackingMode::ActiveCamera;
  TObjectPtr<UMaterialParameterCollection> GroundHeightMPC;
  FName GroundHeightParameterName = FName("GroundHeight");
};

struct FLD_VolumeTrackingSettings {
  QD_STRUCT(FLD_VolumeTrackingSettings)
  bool OverrideVolumeQueryMode = true;
  ELD_TrackingMode VolumeQueryMode = ELD_TrackingMode::ActiveCamera;
};

struct FLD_PostProcessDynamicSettings {
  QD_STRUCT(FLD_PostProcessDynamicSettings)
  bool bOverride_MinEV100 = false;
  bool bOverride_MaxEV100 = false;
  bool bOverride_Temperature = false;
  bool bOverride_ExposureCompensation = false;
  // EV100 is logarithmic, each step doubling the luminance, so the default span from -10 to 20
  // covers 30 doublings.
  float MinEV100 = -10.0f;
  float MaxEV100 = 20.0f;
  float Temperature = 6500.0f;
  float ExposureCompensation = 1.0f;
};

struct FLD_MaterialParameterToggle {
  QD_STRUCT(FLD_MaterialParameterToggle)
  FName Name;
  bool InUse = false;
};

// Toggles are held once per dynamic preset, while the values live in each state as
// FLD_MaterialParameterEntries. The parameter name is what ties them together, so rename it in
// both places.
struct FLD_MaterialParameterToggles {
  QD_STRUCT(FLD_MaterialParameterToggles)
  TArray<FLD_MaterialParameterToggle> ScalarParameterToggles;
  TArray<FLD_MaterialParameterToggle> VectorParameterToggles;
};

struct FLD_ScalarMaterialParamaterEntry {
  QD_STRUCT(FLD_ScalarMaterialParamaterEntry)
  FName Name;
  float Value = 0.0f;
  // Matters when states are combined, not when they are written: the apply methods write the value
  // even with this clear, so clearing it does not preserve the target's own value.
  bool bOverride = false;
};

struct FLD_VectorMaterialParameterEntry {
  QD_STRUCT(FLD_VectorMaterialParameterEntry)
  FName Name;
  FLinearColor Value = FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
  bool bOverride = false;
};

struct FLD_MaterialParameterEntries {
  QD_STRUCT(FLD_MaterialParameterEntries)
  TArray<FLD_ScalarMaterialParamaterEntry> ScalarParameterEntries;
  TArray<FLD_VectorMaterialParameterEntry> VectorParameterEntries;

  // Every named entry, whatever its override flag; names the target lacks change nothing.
  void ApplyToMaterialInstance(UMaterialInstanceDynamic* Instance) const;
  // Both apply methods are const and change the instance passed in, never the entries, so one set
  // of values can be written to several targets.
  void ApplyToCollectionInstance(UMaterialParameterCollectionInstance* Instance) const;
};

struct FLD_PostProcessMaterialSettings {
  QD_STRUCT(FLD_PostProcessMaterialSettings)
  TObjectPtr<UMaterialInterface> PostProcessMaterial;
  FLD_MaterialParameterToggles MaterialParameterToggles;
};

struct FLD_PostProcessMaterialDynamicSettings {
  QD_STRUCT(FLD_PostProcessMaterialDynamicSettings)
  FLD_MaterialParameterEntries ParameterEntries;
};

struct FLD_SkyDynamicSettings {
  QD_STRUCT(FLD_SkyDynamicSettings)
  FLD_MaterialParameterEntries ParameterEntries;
};

struct FLD_CollectionParameterSettings {
  QD_STRUCT(FLD_CollectionParameterSettings)
  TObjectPtr<UMaterialParameterCollection> Collection;
  FLD_MaterialParameterToggles MaterialParameterToggles;
};

struct FLD_CollectionParameterDynamicSettings {
  // Repeated in each state so that an entry identifies its target itself and does not depend on
  // its position in the array.
  QD_STRUCT(FLD_CollectionParameterDynamicSettings)
  TObjectPtr<UMaterialParameterCollection> Collection;
  FLD_MaterialParameterEntries ParameterEntries;
};

struct FLD_CelestialAngleFadeRange {
  QD_STRUCT(FLD_CelestialAngleFadeRange)
  float FadeStartDeg = 0.0f;
  float FadeEndDeg = 0.0f;
};

struct FLD_CelstialRotationSettings {
  QD_STRUCT(FLD_CelstialRotationSettings)
  float SunNoonAltitudeDeg = 20.0f;
  float SunDepthDeg = 20.0f;
  float MoonNoonAltitudeDeg = 20.0f;
  float MoonAboveHorizonFractionScale = 0.9f;
  float MoonSunGateOffsetDeg = 0.0f;
  float SkyAzimuthOffsetDeg = 0.0f;
  float MoonAzimuthOffsetDegrees = 0.0f;
  int32 MoonCycleDays = 1;
  bool LockMoonAltitude = false;
  // This minimum and the offset below shape the rotations for the lights, not the raw ones for the
  // sky, so shadows can point from higher up than the drawn sun or moon.
  float DirectionalLightMinAltitudeDeg = 5.0f;
  float DirectionalLightOffsetDeg = 15.0f;
  FLD_CelestialAngleFadeRange SunLightFadeRange{0.0f, 8.0f};
  FLD_CelestialAngleFadeRange MoonLightFadeRange{0.0f, 8.0f};
  TObjectPtr<UCurveFloat> DayTimeCycleBlendCurve;
  TObjectPtr<UCurveFloat> NightTimeCycleBlendCurve;
};

// Declared for scripts; nothing in the module uses them.
struct FLD_GroundFogSettings {
  QD_STRUCT(FLD_GroundFogSettings)
  bool IsOverride = false;
  bool UseVolumetricGroundFog = false;
  TObjectPtr<UMaterialInterface> VolumetricMaterial;
  FVector VolumetricFogScale = FVector(300.0, 300.0, 300.0);
};

struct FLD_GroundFogSettingsDynamic {
  QD_STRUCT(FLD_GroundFogSettingsDynamic)
  FLinearColor Albedo = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
  float ExtinctionScale = 0.9f;
  float GroundDistance = 175.0f;
};

struct FLD_CelestialHorizonWindow {
  QD_STRUCT(FLD_CelestialHorizonWindow)
  float Rise = 0.0f;
  float Set = 0.0f;
};

struct FLD_PostProcessDepthOfFieldSettings {
  QD_STRUCT(FLD_PostProcessDepthOfFieldSettings)
  bool bOverride_MinSensorWidth = false;
  bool bOverride_MaxSensorWidth = false;
  bool bOverride_MinFocalDepth = false;
  bool bOverride_MaxFocalDepth = false;
  // Set by default although TrackingTargetMPC starts null, so the flag does not imply a
  // collection; test the pointer too.
  bool bOverride_TrackingTargetMPC = true;
  float MinSensorWidth = 24.576f;
  float MaxSensorWidth = 24.576f;
  float MinFocalDepth = 0.0f;
  float MaxFocalDepth = 0.0f;
  float DistantFocusDistance = 100000.0f;
  // Equal to the default minimum and maximum sensor widths, so with untouched settings the distant
  // focus differs in distance but not in sensor width.
  float DistantFocusSensorWidth = 24.576f;
  float DistantFocusEasingSpeed = 6.0f;
  TObjectPtr<UCurveFloat> BlendCurve;
  float DistanceEasingSpeed = 6.0f;
  // 0.2 seconds allows about five updates a second; a smaller value follows the target more
  // closely at a higher cost.
  float UpdateIntervalSeconds = 0.2f;
  TObjectPtr<UMaterialParameterCollection> TrackingTargetMPC;
  FName TargetPosParameterName = FName("TrackedTargetLocation");
};

// One day/night state: exposure, white balance, sky atmosphere, fog, sky light and material
// parameters, each value group with its override flag.
struct FLD_DayNightOverride {
  // The blend methods overwrite the state they are called on and leave their argument alone. Call
  // them on a working copy: blending a preset's own Day state would alter the loaded asset, and
  // each further call would start from the already shifted values.
  QD_STRUCT(FLD_DayNightOverride)
  FName Name;
  FLD_PostProcessDynamicSettings PostProcessSettings;
  FLD_PostProcessMaterialDynamicSettings PostProcessMaterialSettings;
  FLD_SkyAtmosphereDynamicSettings SkyAtmosphereSettings;
  FLD_ExponentialFogDynamicSettings FogSettings;
  FLD_SkyLightDynamicSettings SkyLightSetting;
  TArray<FLD_CollectionParameterDynamicSettings> MaterialParameterCollections;

  // Blends the groups either side overrides toward T; the flags become set.
  void BlendEither(const FLD_DayNightOverride& T, float W);
  // Blends every value toward T whatever the flags; ground and volumetric albedo through HSV.
  void BlendAll(const FLD_DayNightOverride& T, float W);
  // Blends in the groups O overrides (a volume's state on top of the base).
  void ApplyOverrides(const FLD_DayNightOverride& O, float W);
};
