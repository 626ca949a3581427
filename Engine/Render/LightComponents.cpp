/*
 * Registers the light, sky atmosphere and height fog types with the reflection system, field by
 * field, under the Engine module name. Each block names the members of one type, and the enum
 * blocks pair value names with numbers. A field that is added, renamed or removed in a header
 * needs the same change in its block here. The one piece of runtime behaviour is the override of
 * an atmosphere light's direction, which stores the direction and then marks the render state
 * dirty.
 */
#include "Render/LightComponents.h"

#include "Object/Reflection.h"
#include "Render/AtmosphereComponents.h"
#include "Render/MaterialInterface.h"
#include "Render/Textures.h"

// The empty bodies register these three types by themselves, with no properties of their own.
QD_IMPLEMENT_CLASS(UTextureCube, Engine) {}
QD_IMPLEMENT_CLASS(UTextureLightProfile, Engine) {}
QD_IMPLEMENT_CLASS(URenderedSceneComponent, Engine) {}

// Each channel is a separate bool entry, so the channels can be switched independently and in any
// combination.
QD_IMPLEMENT_STRUCT(FLightingChannels, Engine) {
  QD_PROPERTY(R, bChannel0, CPF_Edit);
  QD_PROPERTY(R, bChannel1, CPF_Edit);
  QD_PROPERTY(R, bChannel2, CPF_Edit);
}

// A separate set from FLightingChannels, with five channels instead of three and its own View
// names, so the two structs are not interchangeable.
QD_IMPLEMENT_STRUCT(FViewLightingChannels, Engine) {
  QD_PROPERTY(R, bViewChannel0, CPF_Edit);
  QD_PROPERTY(R, bViewChannel1, CPF_Edit);
  QD_PROPERTY(R, bViewChannel2, CPF_Edit);
  QD_PROPERTY(R, bViewChannel3, CPF_Edit);
  QD_PROPERTY(R, bViewChannel4, CPF_Edit);
}

// The values are plain numbers here, so reordering the enum does not update them; names and
// numbers have to be kept in step by hand.
QD_IMPLEMENT_ENUM(EOcclusionCombineMode, Engine) {
  E.Value("OCM_Minimum", 0);
  E.Value("OCM_Multiply", 1);
}

// These numbers match the explicit values of the enum in AtmosphereComponents.h: 0 and 1 place the
// planet's top, 2 its center.
QD_IMPLEMENT_ENUM(ESkyAtmosphereTransformMode, Engine) {
  E.Value("PlanetTopAtAbsoluteWorldOrigin", 0);
  E.Value("PlanetTopAtComponentTransform", 1);
  E.Value("PlanetCenterAtComponentTransform", 2);
}

// Lists every field of the struct. A new field would be compared by its defaulted equality at
// once, but would stay unknown to reflection until it is added here.
QD_IMPLEMENT_STRUCT(FTentDistribution, Engine) {
  QD_PROPERTY(R, TipAltitude, CPF_Edit);
  QD_PROPERTY(R, TipValue, CPF_Edit);
  QD_PROPERTY(R, Width, CPF_Edit);
}

// None of these fields is listed again in the ULightComponent, directional or sky light blocks
// below, so a change to one of them is made here alone.
QD_IMPLEMENT_CLASS(ULightComponentBase, Engine) {
  QD_PROPERTY(R, Intensity, CPF_Edit);
  QD_PROPERTY(R, LightColor, CPF_Edit);
  QD_PROPERTY(R, CastShadows, CPF_Edit);
  QD_PROPERTY(R, IndirectLightingIntensity, CPF_Edit);
  QD_PROPERTY(R, VolumetricScatteringIntensity, CPF_Edit);
  QD_PROPERTY(R, CastRaytracedShadow, CPF_Edit);
  QD_PROPERTY(R, bAffectsWorld, CPF_Edit);
}

QD_IMPLEMENT_CLASS(ULightComponent, Engine) {
  QD_PROPERTY(R, Temperature, CPF_Edit);
  // The switch and its value are separate entries: Temperature can hold a number while this is
  // off, so read the two together.
  QD_PROPERTY(R, bUseTemperature, CPF_Edit);
  QD_PROPERTY(R, SpecularScale, CPF_Edit);
  QD_PROPERTY(R, DiffuseScale, CPF_Edit);
  QD_PROPERTY(R, ShadowResolutionScale, CPF_Edit);
  QD_PROPERTY(R, LightFunctionMaterial, CPF_Edit);
  QD_PROPERTY(R, LightFunctionScale, CPF_Edit);
  QD_PROPERTY(R, IESTexture, CPF_Edit);
  // Works as a pair with IESBrightnessScale in the same way as the temperature switch and its
  // value.
  QD_PROPERTY(R, bUseIESBrightness, CPF_Edit);
  QD_PROPERTY(R, IESBrightnessScale, CPF_Edit);
  QD_PROPERTY(R, LightFunctionFadeDistance, CPF_Edit);
  QD_PROPERTY(R, DisabledBrightness, CPF_Edit);
  QD_PROPERTY(R, LightingChannels, CPF_Edit);
  QD_PROPERTY(R, bAffectTranslucentLighting, CPF_Edit);
  QD_PROPERTY(R, BloomScale, CPF_Edit);
  QD_PROPERTY(R, bEnableLightShaftBloom, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UDirectionalLightComponent, Engine) {
  QD_PROPERTY(R, LightSourceAngle, CPF_Edit);
  QD_PROPERTY(R, bAtmosphereSunLight, CPF_Edit);
  QD_PROPERTY(R, AtmosphereSunLightIndex, CPF_Edit);
  QD_PROPERTY(R, ForwardShadingPriority, CPF_Edit);
  QD_PROPERTY(R, ContactShadowLength, CPF_Edit);
  // Tells how to read ContactShadowLength, so the length means little without this flag.
  QD_PROPERTY(R, bContactShadowLengthInWS, CPF_Edit);
  QD_PROPERTY(R, ContactShadowCastingIntensity, CPF_Edit);
  QD_PROPERTY(R, ContactShadowNonCastingIntensity, CPF_Edit);
  QD_PROPERTY(R, bAllowMegaLights, CPF_Edit);
  QD_PROPERTY(R, bEnableLightShaftOcclusion, CPF_Edit);
  QD_PROPERTY(R, OcclusionMaskDarkness, CPF_Edit);
  QD_PROPERTY(R, OcclusionDepthRange, CPF_Edit);
  QD_PROPERTY(R, ViewLightingChannels, CPF_Edit);
}

QD_IMPLEMENT_CLASS(USkyLightComponent, Engine) {
  QD_PROPERTY(R, bRealTimeCapture, CPF_Edit);
  QD_PROPERTY(R, SourceType, CPF_Edit);
  QD_PROPERTY(R, Cubemap, CPF_Edit);
  QD_PROPERTY(R, SourceCubemapAngle, CPF_Edit);
  QD_PROPERTY(R, CubemapResolution, CPF_Edit);
  QD_PROPERTY(R, SkyDistanceThreshold, CPF_Edit);
  QD_PROPERTY(R, bCaptureEmissiveOnly, CPF_Edit);
  // Read together with LowerHemisphereColor, which is registered as its own entry and keeps its
  // value whatever this flag says.
  QD_PROPERTY(R, bLowerHemisphereIsBlack, CPF_Edit);
  QD_PROPERTY(R, LowerHemisphereColor, CPF_Edit);
  QD_PROPERTY(R, OcclusionMaxDistance, CPF_Edit);
  QD_PROPERTY(R, Contrast, CPF_Edit);
  QD_PROPERTY(R, OcclusionExponent, CPF_Edit);
  QD_PROPERTY(R, MinOcclusion, CPF_Edit);
  QD_PROPERTY(R, OcclusionTint, CPF_Edit);
  QD_PROPERTY(R, bCloudAmbientOcclusion, CPF_Edit);
  QD_PROPERTY(R, CloudAmbientOcclusionStrength, CPF_Edit);
  QD_PROPERTY(R, CloudAmbientOcclusionExtent, CPF_Edit);
  QD_PROPERTY(R, CloudAmbientOcclusionMapResolutionScale, CPF_Edit);
  QD_PROPERTY(R, CloudAmbientOcclusionApertureScale, CPF_Edit);
  // The names and numbers for this choice come from the EOcclusionCombineMode block above.
  QD_PROPERTY(R, OcclusionCombineMode, CPF_Edit);
}

// Covers all the public fields of the component. The private override flags and directions are
// left out, so reflection does not see them.
QD_IMPLEMENT_CLASS(USkyAtmosphereComponent, Engine) {
  QD_PROPERTY(R, TransformMode, CPF_Edit);
  QD_PROPERTY(R, BottomRadius, CPF_Edit);
  QD_PROPERTY(R, GroundAlbedo, CPF_Edit);
  QD_PROPERTY(R, AtmosphereHeight, CPF_Edit);
  QD_PROPERTY(R, MultiScatteringFactor, CPF_Edit);
  QD_PROPERTY(R, TraceSampleCountScale, CPF_Edit);
  QD_PROPERTY(R, RayleighScatteringScale, CPF_Edit);
  QD_PROPERTY(R, RayleighScattering, CPF_Edit);
  QD_PROPERTY(R, RayleighExponentialDistribution, CPF_Edit);
  QD_PROPERTY(R, MieScatteringScale, CPF_Edit);
  QD_PROPERTY(R, MieScattering, CPF_Edit);
  QD_PROPERTY(R, MieAbsorptionScale, CPF_Edit);
  QD_PROPERTY(R, MieAbsorption, CPF_Edit);
  QD_PROPERTY(R, MieAnisotropy, CPF_Edit);
  QD_PROPERTY(R, MieExponentialDistribution, CPF_Edit);
  QD_PROPERTY(R, OtherAbsorptionScale, CPF_Edit);
  QD_PROPERTY(R, OtherAbsorption, CPF_Edit);
  // A single entry for the whole struct; its altitude, value and width are registered in the
  // FTentDistribution block.
  QD_PROPERTY(R, OtherTentDistribution, CPF_Edit);
  QD_PROPERTY(R, SkyLuminanceFactor, CPF_Edit);
  QD_PROPERTY(R, SkyAndAerialPerspectiveLuminanceFactor, CPF_Edit);
  // The macro is given the member's own identifier, so the spelling here has to stay the same as
  // in the header.
  QD_PROPERTY(R, AerialPespectiveViewDistanceScale, CPF_Edit);
  QD_PROPERTY(R, HeightFogContribution, CPF_Edit);
  QD_PROPERTY(R, TransmittanceMinLightElevationAngle, CPF_Edit);
  QD_PROPERTY(R, AerialPerspectiveStartDepth, CPF_Edit);
}

// Index 0 or 1 replaces that light's direction; a second call for the same index overwrites the
// first.
void USkyAtmosphereComponent::OverrideAtmosphereLightDirection(int32 AtmosphereLightIndex, const FVector& LightDirection) {
  // An index such as -1 or 2 returns before anything is written, so neither the arrays nor the
  // render state change.
  if (AtmosphereLightIndex < 0 || AtmosphereLightIndex >= 2) return;
  bOverrideLightDirection[AtmosphereLightIndex] = true;
  // Stored exactly as passed, without normalizing, so the getter returns the same length that the
  // caller gave.
  OverrideLightDirection[AtmosphereLightIndex] = LightDirection;
  // Comes after both writes, so the flag and the direction are already in place when the state is
  // marked.
  MarkRenderStateDirty();
}

// Covers all the fields of the component, including those without a setter, such as EndDistance
// and the volumetric start and fade distances.
QD_IMPLEMENT_CLASS(UExponentialHeightFogComponent, Engine) {
  QD_PROPERTY(R, FogDensity, CPF_Edit);
  QD_PROPERTY(R, FogHeightFalloff, CPF_Edit);
  QD_PROPERTY(R, FogInscatteringLuminance, CPF_Edit);
  QD_PROPERTY(R, SkyAtmosphereAmbientContributionColorScale, CPF_Edit);
  QD_PROPERTY(R, InscatteringColorCubemap, CPF_Edit);
  QD_PROPERTY(R, InscatteringColorCubemapAngle, CPF_Edit);
  QD_PROPERTY(R, InscatteringTextureTint, CPF_Edit);
  QD_PROPERTY(R, FullyDirectionalInscatteringColorDistance, CPF_Edit);
  QD_PROPERTY(R, NonDirectionalInscatteringColorDistance, CPF_Edit);
  QD_PROPERTY(R, DirectionalInscatteringExponent, CPF_Edit);
  QD_PROPERTY(R, DirectionalInscatteringStartDistance, CPF_Edit);
  QD_PROPERTY(R, DirectionalInscatteringLuminance, CPF_Edit);
  QD_PROPERTY(R, FogMaxOpacity, CPF_Edit);
  QD_PROPERTY(R, StartDistance, CPF_Edit);
  QD_PROPERTY(R, EndDistance, CPF_Edit);
  QD_PROPERTY(R, FogCutoffDistance, CPF_Edit);
  // Registered apart from the volumetric values that follow, which keep their settings whether
  // this is on or off.
  QD_PROPERTY(R, bEnableVolumetricFog, CPF_Edit);
  QD_PROPERTY(R, VolumetricFogScatteringDistribution, CPF_Edit);
  QD_PROPERTY(R, VolumetricFogAlbedo, CPF_Edit);
  QD_PROPERTY(R, VolumetricFogEmissive, CPF_Edit);
  QD_PROPERTY(R, VolumetricFogExtinctionScale, CPF_Edit);
  QD_PROPERTY(R, VolumetricFogDistance, CPF_Edit);
  QD_PROPERTY(R, VolumetricFogStartDistance, CPF_Edit);
  QD_PROPERTY(R, VolumetricFogNearFadeInDistance, CPF_Edit);
  QD_PROPERTY(R, VolumetricFogStaticLightingScatteringIntensity, CPF_Edit);
  QD_PROPERTY(R, bOverrideLightColorsWithFogInscatteringColors, CPF_Edit);
}
