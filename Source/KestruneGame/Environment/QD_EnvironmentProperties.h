/*
 * Declares the settings for lights, fog, atmosphere, sky sphere and staging, each of which can
 * become a weighted mix of two others of its kind. Data flows one way: Lerp fills an object from a
 * From and a To, then ApplyTo or a material function writes the result out. The lights share a
 * polymorphic base, so a caller can blend or apply them through a base reference, while the other
 * structures have no virtual functions and are used by their exact type. Fields that need special
 * treatment stand outside the tables and need a line of their own in every step that handles them.
 */
#pragma once
// The environment's setting structures: each field is named once in a table that gives its
// type, default and blend (Linear, HSV through hue/saturation/value, Switch at w >= 0.5); the
// members, their reflection, the blend and the copy onto the engine component of the same
// field names are generated from it. Colours that the component keeps as 8-bit colours go in
// through sRGB.

#include "Core/CoreMinimal.h"
#include "Core/Math/Color.h"
#include "Core/Math/Vector.h"
#include "Object/Class.h"
#include "Object/WeakObjectPtr.h"
#include "Render/AtmosphereComponents.h"
#include "Render/LightComponents.h"

// Forward declarations are enough because these classes appear here only behind pointers; code
// that calls into them includes their full definitions.
class UCurveFloat;
class UMaterialInstanceDynamic;
class UQD_SkySphereComponent;

// Every row is handed to the macro passed as X. The member name must equal that of a member of
// ULightComponentBase, since the copy step writes to the component by that name. Intensity has no
// row because its blend weight may pass through a curve.
#define QD_BASE_LIGHT_FIELDS(X)                                           \
  X(FLinearColor, LightColor, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), HSV)  \
  X(float, IndirectLightingIntensity, 1.0f, Linear)                       \
  X(float, VolumetricScatteringIntensity, 0.0f, Linear)                   \
  X(bool, CastShadows, true, Switch)

// The default of LightingChannels is wrapped in parentheses because the preprocessor splits macro
// arguments at commas inside braces. Without them, the pieces of the braced list would arrive as
// separate arguments and the blend column would be misread. The material and the light profile are
// pointers, so they switch instead of mixing.
#define QD_DIRECTIONAL_LIGHT_FIELDS(X)                                             \
  X(float, SpecularScale, 1.0f, Linear)                                            \
  X(float, DiffuseScale, 1.0f, Linear)                                             \
  X(float, ShadowResolutionScale, 1.0f, Linear)                                    \
  X(float, LightSourceAngle, 0.5357f, Linear)                                      \
  X(TObjectPtr<UMaterialInterface>, LightFunctionMaterial, nullptr, Switch)        \
  X(FVector, LightFunctionScale, FVector(1024.0, 1024.0, 1024.0), Linear)          \
  X(TObjectPtr<UTextureLightProfile>, IESTexture, nullptr, Switch)                 \
  X(bool, bUseIESBrightness, false, Switch)                                        \
  X(float, IESBrightnessScale, 1.0f, Linear)                                       \
  X(float, LightFunctionFadeDistance, 100000.0f, Linear)                           \
  X(float, DisabledBrightness, 0.5f, Linear)                                       \
  X(FLightingChannels, LightingChannels, (FLightingChannels{true, true, false}), Switch) \
  X(FViewLightingChannels, ViewLightingChannels, FViewLightingChannels(), Switch)

#define QD_SKY_LIGHT_FIELDS(X)                                                        \
  X(bool, bRealTimeCapture, false, Switch)                                            \
  X(uint8, SourceType, ESkyLightSourceType::SLS_CapturedScene, Switch)                \
  X(TObjectPtr<UTextureCube>, Cubemap, nullptr, Switch)                               \
  X(float, SourceCubemapAngle, 0.0f, Linear)                                          \
  X(int32, CubemapResolution, 128, Switch)                                            \
  X(float, SkyDistanceThreshold, 150000.0f, Linear)                                   \
  X(bool, bCaptureEmissiveOnly, false, Switch)                                        \
  X(bool, bLowerHemisphereIsBlack, false, Switch)                                     \
  X(FLinearColor, LowerHemisphereColor, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f), HSV)    \
  X(float, OcclusionMaxDistance, 1000.0f, Linear)                                     \
  X(float, Contrast, 0.0f, Linear)                                                    \
  X(float, OcclusionExponent, 1.0f, Linear)                                           \
  X(float, MinOcclusion, 0.0f, Linear)                                                \
  X(FLinearColor, OcclusionTint, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f), HSV)           \
  X(bool, bCloudAmbientOcclusion, false, Switch)                                      \
  X(float, CloudAmbientOcclusionStrength, 1.0f, Linear)                               \
  X(float, CloudAmbientOcclusionExtent, 150.0f, Linear)                               \
  X(float, CloudAmbientOcclusionMapResolutionScale, 1.0f, Linear)                     \
  X(float, CloudAmbientOcclusionApertureScale, 0.05f, Linear)                         \
  X(EOcclusionCombineMode, OcclusionCombineMode, EOcclusionCombineMode::OCM_Minimum, Switch)

// Gradual and switched fields move at different moments. At weight 0.4, InscatteringTextureTint is
// already part of the way to the target while InscatteringColorCubemap is still From's. The same
// holds for bEnableVolumetricFog: the volumetric distances and colours change before and after the
// flag flips at 0.5.
#define QD_FOG_FIELDS(X)                                                                         \
  X(float, FogDensity, 0.02f, Linear)                                                            \
  X(float, FogHeightFalloff, 0.2f, Linear)                                                       \
  X(FLinearColor, FogInscatteringLuminance, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f), HSV)           \
  X(FLinearColor, SkyAtmosphereAmbientContributionColorScale, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), HSV) \
  X(TObjectPtr<UTextureCube>, InscatteringColorCubemap, nullptr, Switch)                         \
  X(float, InscatteringColorCubemapAngle, 0.0f, Linear)                                          \
  X(FLinearColor, InscatteringTextureTint, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), HSV)            \
  X(float, FullyDirectionalInscatteringColorDistance, 100000.0f, Linear)                         \
  X(float, NonDirectionalInscatteringColorDistance, 1000.0f, Linear)                             \
  X(float, DirectionalInscatteringExponent, 4.0f, Linear)                                        \
  X(float, DirectionalInscatteringStartDistance, 10000.0f, Linear)                               \
  X(FLinearColor, DirectionalInscatteringLuminance, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f), HSV)   \
  X(float, FogMaxOpacity, 1.0f, Linear)                                                          \
  X(float, StartDistance, 0.0f, Linear)                                                          \
  X(float, EndDistance, 0.0f, Linear)                                                            \
  X(float, FogCutoffDistance, 0.0f, Linear)                                                      \
  X(bool, bEnableVolumetricFog, false, Switch)                                                   \
  X(float, VolumetricFogScatteringDistribution, 0.2f, Linear)                                    \
  X(FLinearColor, VolumetricFogAlbedo, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), HSV)                \
  X(FLinearColor, VolumetricFogEmissive, FLinearColor(0.0f, 0.0f, 0.0f, 0.0f), HSV)              \
  X(float, VolumetricFogExtinctionScale, 1.0f, Linear)                                           \
  X(float, VolumetricFogDistance, 6000.0f, Linear)                                               \
  X(float, VolumetricFogStartDistance, 0.0f, Linear)                                             \
  X(float, VolumetricFogNearFadeInDistance, 0.0f, Linear)                                        \
  X(float, VolumetricFogStaticLightingScatteringIntensity, 1.0f, Linear)                         \
  X(bool, bOverrideLightColorsWithFogInscatteringColors, false, Switch)

// OtherTentDistribution switches as a whole, so its values come from one side and are never a
// mixture of two distributions. Names have to match the members of USkyAtmosphereComponent letter
// for letter, or the generated copy does not compile. AtmosphereLightOverrideAngle is left out
// because it is not copied to the component.
#define QD_ATMOSPHERE_FIELDS(X)                                                                   \
  X(ESkyAtmosphereTransformMode, TransformMode, ESkyAtmosphereTransformMode::PlanetTopAtAbsoluteWorldOrigin, Switch) \
  X(float, BottomRadius, 6360.0f, Linear)                                                         \
  X(FLinearColor, GroundAlbedo, FLinearColor(0.402f, 0.402f, 0.402f, 0.402f), HSV)                \
  X(float, AtmosphereHeight, 60.0f, Linear)                                                       \
  X(float, MultiScatteringFactor, 1.0f, Linear)                                                   \
  X(float, TraceSampleCountScale, 170.0f, Linear)                                                 \
  X(float, RayleighScatteringScale, 0.0331f, Linear)                                              \
  X(FLinearColor, RayleighScattering, FLinearColor(0.175287f, 0.409607f, 1.0f, 1.0f), HSV)        \
  X(float, RayleighExponentialDistribution, 8.0f, Linear)                                         \
  X(float, MieScatteringScale, 0.003996f, Linear)                                                 \
  X(FLinearColor, MieScattering, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), HSV)                       \
  X(float, MieAbsorptionScale, 0.000444f, Linear)                                                 \
  X(FLinearColor, MieAbsorption, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), HSV)                       \
  X(float, MieAnisotropy, 0.8f, Linear)                                                           \
  X(float, MieExponentialDistribution, 1.2f, Linear)                                              \
  X(float, OtherAbsorptionScale, 0.001881f, Linear)                                               \
  X(FLinearColor, OtherAbsorption, FLinearColor(0.345561f, 1.0f, 0.045189f, 1.0f), HSV)           \
  X(FTentDistribution, OtherTentDistribution, FTentDistribution(), Switch)                        \
  X(FLinearColor, SkyLuminanceFactor, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), HSV)                  \
  X(FLinearColor, SkyAndAerialPerspectiveLuminanceFactor, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), HSV) \
  X(float, AerialPespectiveViewDistanceScale, 1.0f, Linear)                                       \
  X(float, HeightFogContribution, 1.0f, Linear)                                                   \
  X(float, TransmittanceMinLightElevationAngle, -90.0f, Linear)                                   \
  X(float, AerialPerspectiveStartDepth, 0.1f, Linear)

// X(Type, Name, Default, Blend, Parameter)
#define QD_SKY_SPHERE_FIELDS(X)                                                                       \
  X(float, ContrastShapeClouds, 0.02f, Linear, "Contrast Shape Clouds")                               \
  X(float, CoverageClouds, 0.8f, Linear, "Coverage Clouds")                                           \
  X(float, HueClouds, 0.38f, Linear, "Hue Clouds")                                                    \
  X(float, SaturationClouds, 1.5f, Linear, "Saturation Clouds")                                       \
  X(FLinearColor, ScaleClouds, FLinearColor(0.6f, 0.6f, 2.4f, 1.0f), HSV, "Scale Clouds")             \
  X(float, SpeedXAxleClouds, 1.0f, Linear, "Speed X-Axle Clouds")                                     \
  X(float, SpeedYAxleClouds, 1.0f, Linear, "Speed Y-Axle Clouds")                                     \
  X(float, ThicknessClouds, 0.6f, Linear, "Thickness Clouds")                                         \
  X(float, HueWisp, 0.38f, Linear, "Hue Wisp")                                                        \
  X(float, SaturationWisp, 1.5f, Linear, "Saturation Wisp")                                           \
  X(float, SpeedRotationWisp, -0.03f, Linear, "Speed Rotation Wisp")                                  \
  X(FLinearColor, ColorMoon, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), HSV, "Color Moon")                 \
  X(FLinearColor, ColorMoonGlow, FLinearColor(0.417194f, 0.773913f, 0.758398f, 0.1f), HSV, "Color Moon Glow") \
  X(float, ScaleMoon, 1.0f, Linear, "Scale Moon")                                                     \
  X(float, ScaleMoonGlow, 1.0f, Linear, "Scale Moon Glow")                                            \
  X(FLinearColor, ColorHorizon, FLinearColor(0.01571f, 0.036458f, 0.013292f, 1.0f), HSV, "Color Horizon") \
  X(FLinearColor, ColorSky, FLinearColor(0.065104f, 0.130208f, 0.118318f, 1.0f), HSV, "Color Sky")    \
  X(float, HeightHorizon, 0.3f, Linear, "Height Horizon")                                             \
  X(float, SharpnessHorizon, 4.2f, Linear, "Sharpness Horizion")

// The fifth column is the name under which the value is written to the material, so it has to
// follow the material's own spelling. The member name in the second column is what reflection
// registers. Renaming one does not rename the other. Rows may be reordered freely, because the
// name array and the writes in ApplyToMaterial both follow this order.
#define QD_STAGING_FIELDS(X)                                                        \
  X(float, AddToMaskDistanceAmount, -0.016f, Linear, "AddToMaskDistanceAmount")     \
  X(float, BacgroundRemovalAMount, 0.36f, Linear, "BacgroundRemovalAMount")         \
  X(float, BackgroundDistanceMultiplier, 0.490241f, Linear, "BackgroundDistanceMultiplier") \
  X(float, BackgroundSubtractDistanceMultiplier, 15151.868f, Linear, "BackgroundSubtractDistanceMultiplier") \
  X(float, Darken, 0.0f, Linear, "Darken")                                          \
  X(float, DarkenBackground, 0.098f, Linear, "DarkenBackground")                    \
  X(float, Distance, 0.98f, Linear, "Distance")                                     \
  X(float, DistanceMaskAlpha, 0.634401f, Linear, "DistanceMaskAlpha")               \
  X(float, DistancePower, 5.0f, Linear, "DistancePower")                            \
  X(float, FinalMask, 2.97f, Linear, "FinalMask")                                   \
  X(float, MaxDistanceDarkClamp, 0.12f, Linear, "MaxDistanceDarkClamp")             \
  X(float, MultiplyMaskDistanceAmount, 6.722885f, Linear, "MultiplyMaskDistanceAmount") \
  X(float, PowBackgroundDark, 1.0f, Linear, "PowBackgroundDark")                    \
  X(FLinearColor, BackgroundColor, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f), HSV, "BackgroundColor") \
  X(FLinearColor, BackStagingColor, FLinearColor(0.3f, 0.42f, 0.44f, 1.0f), HSV, "BackStagingColor")

// Turns a row into a member with a default initialiser, for example float FogDensity = 0.02f. The
// blend column and the optional parameter name are ignored, which lets tables of four and five
// columns share the macro. The default must convert implicitly to the member's type.
#define QD_ENV_MEMBER(Type, Name, Default, Blend, ...) Type Name = Default;

// The enumerators take the values 0 to 5 by position, and the registration in the .cpp writes the
// same numbers out. Add new entries at the end, or change both places together, otherwise a
// reflected name would stand for a different value.
enum class EEnvironmentParameterCustomizationType : uint8 {
  All,
  PostProcess,
  SkyLight,
  SkyAtmosphere,
  ExponentialHeightFog,
  DirectionalLight,
};
// Pairs with the QD_IMPLEMENT_ENUM block in the .cpp, which supplies the names and values.
QD_DECLARE_ENUM(EEnvironmentParameterCustomizationType)

struct FQD_BaseLightProperties {
  // Common part of the two light structures. Keep derived settings behind a reference or pointer
  // when handling them as this type: copying one by value into the base drops the derived fields
  // and the overrides that go with them.
  QD_STRUCT(FQD_BaseLightProperties)
  virtual ~FQD_BaseLightProperties() = default;
  // Nothing unless the component is valid and of the structure's kind.
  virtual void ApplyTo(ULightComponentBase* Light) const;
  // Into this object; the intensity weight passes through this object's own curve.
  virtual void Lerp(const FQD_BaseLightProperties& From, const FQD_BaseLightProperties& To, float W);

  // Outside the field table because LerpBase may give it a weight of its own. Registration, blend
  // and copy each name it explicitly.
  float Intensity = 3.1415927f;
  // May stay empty, in which case intensity uses the plain weight. Blending neither reads the
  // curves of From and To nor copies them, so a curve has to be set on the object that receives
  // the result.
  TObjectPtr<UCurveFloat> IntensityLerpCurve;
  // The derived lights inherit these members. Their own tables should not repeat a name from this
  // one, since the new member would hide the base field and the two would hold separate values.
  QD_BASE_LIGHT_FIELDS(QD_ENV_MEMBER)

 protected:
  // Takes a reference and checks nothing, so the caller tests the pointer first. It writes the
  // shared fields only and leaves marking the render state to the caller.
  void ApplyBaseTo(ULightComponentBase& Light) const;
  // Handles the shared fields for the base and for both overrides. Each field is computed from its
  // own counterparts in From and To alone, so either of them may be this same object. The weight
  // is not clamped here.
  void LerpBase(const FQD_BaseLightProperties& From, const FQD_BaseLightProperties& To, float W);
};

// Adds the settings that only a directional light component has. Both overrides deal with the
// shared base fields first and then expand the directional table.
struct FQD_DirectionalLightProperties : FQD_BaseLightProperties {
  QD_STRUCT_DERIVED(FQD_DirectionalLightProperties, FQD_BaseLightProperties)
  void ApplyTo(ULightComponentBase* Light) const override;
  // The base signature is needed for overriding, yet both arguments must be directional light
  // settings. They are downcast without a runtime check, so passing sky light settings would be
  // undefined behaviour.
  void Lerp(const FQD_BaseLightProperties& From, const FQD_BaseLightProperties& To, float W) override;
  // A default object therefore starts with the table's values, such as a LightSourceAngle of
  // 0.5357 and lighting channels true, true, false.
  QD_DIRECTIONAL_LIGHT_FIELDS(QD_ENV_MEMBER)
};

// Adds the capture, cubemap and occlusion settings to the shared light fields. Colour, intensity
// and shadow casting come from the base and are not repeated in the sky light table.
struct FQD_SkyLightProperties : FQD_BaseLightProperties {
  QD_STRUCT_DERIVED(FQD_SkyLightProperties, FQD_BaseLightProperties)
  void ApplyTo(ULightComponentBase* Light) const override;
  // Same precondition as for the directional light: From and To must both be sky light settings,
  // because the downcast is unchecked.
  void Lerp(const FQD_BaseLightProperties& From, const FQD_BaseLightProperties& To, float W) override;
  QD_SKY_LIGHT_FIELDS(QD_ENV_MEMBER)
};

// Stands alone without a base or virtual functions, so the caller chooses it by type. Blending
// writes every field of the table, leaving nothing of the object's former values.
struct FQD_ExponentialHeightFogProperties {
  QD_STRUCT(FQD_ExponentialHeightFogProperties)
  // The only blend that clamps its weight to [0, 1].
  void Lerp(const FQD_ExponentialHeightFogProperties& From, const FQD_ExponentialHeightFogProperties& To, float W);
  // A reference parameter means no null or validity test takes place inside; the caller has to
  // make sure the component exists. The render state is marked after the last field is written, so
  // the refresh follows a complete set of values.
  void ApplyTo(UExponentialHeightFogComponent& Fog) const;
  QD_FOG_FIELDS(QD_ENV_MEMBER)
};

// Blends with the weight exactly as given, so a caller that may overshoot 0 to 1 has to limit it
// first.
struct FQD_SkyAtmosphereProperties {
  QD_STRUCT(FQD_SkyAtmosphereProperties)
  void Lerp(const FQD_SkyAtmosphereProperties& From, const FQD_SkyAtmosphereProperties& To, float W);
  // Copies the table fields only. Code that needs the override angle reads it from this structure,
  // since the component never receives it from here. As with the fog, the component must be valid.
  void ApplyTo(USkyAtmosphereComponent& Atmosphere) const;
  // Not copied: it sets the atmosphere light's direction and the moon's height.
  float AtmosphereLightOverrideAngle = 18.0f;
  QD_ATMOSPHERE_FIELDS(QD_ENV_MEMBER)
};

// Describes a material's parameters, not a component's members, so there is no ApplyTo.
// ApplySkySphereMaterialParameters sends each field under the quoted name in its row, as a scalar
// for a float and as a vector for a colour.
struct FQD_SkySphereMaterialProperties {
  QD_STRUCT(FQD_SkySphereMaterialProperties)
  void Lerp(const FQD_SkySphereMaterialProperties& From, const FQD_SkySphereMaterialProperties& To, float W);
  // The quoted parameter names are dropped in this expansion; they matter only when the values are
  // written to the material.
  QD_SKY_SPHERE_FIELDS(QD_ENV_MEMBER)
};

// Combines a material choice with the parameters meant for it. The choice and the parameters are
// used separately: blending covers both, while ApplyToMaterial covers the parameters alone.
struct FQD_TheatricalStagingProperties {
  QD_STRUCT(FQD_TheatricalStagingProperties)
  void Lerp(const FQD_TheatricalStagingProperties& From, const FQD_TheatricalStagingProperties& To, float W);
  // Does nothing for a null or invalid instance. It does not look at TheatricalStagingMaterial, so
  // the caller must pass an instance already made from the wanted material.
  void ApplyToMaterial(UMaterialInstanceDynamic* Instance) const;
  // Switches at weight 0.5 during a blend. Once it changes, an instance made from the earlier
  // material no longer corresponds to these settings, so compare it before reusing an instance.
  TObjectPtr<UMaterialInterface> TheatricalStagingMaterial;
  QD_STAGING_FIELDS(QD_ENV_MEMBER)
};

// Writes the sky sphere's parameters and the moon's position from R; nothing without its instance.
void ApplySkySphereMaterialParameters(UQD_SkySphereComponent* SkySphere, const FQD_SkySphereMaterialProperties& Properties,
                                      const FRotator& R);
