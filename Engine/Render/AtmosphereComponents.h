/*
 * Holds the settings of the sky and fog components, with defaults that apply until something
 * overwrites them. Nearly everything is a public field, written directly or through a simple
 * setter, and LightComponents.cpp registers those fields for reflection. The exception is the pair
 * of light direction overrides, which is private and changes through
 * OverrideAtmosphereLightDirection.
 */
#pragma once
// The sky atmosphere and the exponential height fog as data records.

#include "Core/Math/Color.h"
#include "Object/Class.h"
#include "Object/WeakObjectPtr.h"
#include "Core/Math/Vector.h"
#include "Render/RenderComponent.h"
#include "Render/Textures.h"


// The registration in LightComponents.cpp repeats these names with the literal numbers 0, 1 and 2,
// so a change here has to be made there too.
enum class ESkyAtmosphereTransformMode : uint8 {
  PlanetTopAtAbsoluteWorldOrigin = 0,
  PlanetTopAtComponentTransform = 1,
  PlanetCenterAtComponentTransform = 2,
};
QD_DECLARE_ENUM(ESkyAtmosphereTransformMode)

// A tent-shaped density profile: its tip's altitude and value, and its width.
struct FTentDistribution {
  QD_STRUCT(FTentDistribution)
  float TipAltitude = 25.0f;
  float TipValue = 1.0f;
  float Width = 15.0f;
  // Compares the three floats exactly, with no tolerance; a field added later joins the comparison
  // by itself.
  bool operator==(const FTentDistribution&) const = default;
};

class USkyAtmosphereComponent : public URenderedSceneComponent {
  QD_CLASS(USkyAtmosphereComponent, URenderedSceneComponent)

  // Directions set on the two atmosphere lights (0 and 1); others are ignored.
  void OverrideAtmosphereLightDirection(int32 AtmosphereLightIndex, const FVector& LightDirection);
  // The range test comes first, so an index such as -1 or 2 gives false without reading the array.
  bool IsAtmosphereLightDirectionOverridden(int32 Index) const { return Index >= 0 && Index < 2 && bOverrideLightDirection[Index]; }
  // A zero vector comes back both for an index out of range and for a light that was never
  // overridden. Ask IsAtmosphereLightDirectionOverridden to tell these from a direction that was
  // set.
  FVector GetOverriddenAtmosphereLightDirection(int32 Index) const {
    return Index >= 0 && Index < 2 ? OverrideLightDirection[Index] : FVector::ZeroVector;
  }

  ESkyAtmosphereTransformMode TransformMode = ESkyAtmosphereTransformMode::PlanetTopAtAbsoluteWorldOrigin;
  float BottomRadius = 6360.0f;
  // Channels are 8-bit, so 170 of 255 is two thirds of the range.
  FColor GroundAlbedo = FColor(170, 170, 170, 255);
  float AtmosphereHeight = 60.0f;
  float MultiScatteringFactor = 1.0f;
  float TraceSampleCountScale = 1.0f;
  float RayleighScatteringScale = 0.0331f;
  // The colour gives the ratio between channels and the scale gives the strength. 0.0331 times
  // this default is about 0.0058 red, 0.0136 green and 0.0331 blue, so blue scatters most.
  FLinearColor RayleighScattering = FLinearColor(0.175287f, 0.409607f, 1.0f, 1.0f);
  float RayleighExponentialDistribution = 8.0f;
  float MieScatteringScale = 0.003996f;
  FLinearColor MieScattering = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
  // Scattering and absorption add up to extinction: 0.003996 + 0.000444 = 0.00444 by default, of
  // which nine tenths is scattered.
  float MieAbsorptionScale = 0.000444f;
  FLinearColor MieAbsorption = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
  // At 0 light scatters evenly forward and back; values toward 1 send more of it forward.
  float MieAnisotropy = 0.8f;
  float MieExponentialDistribution = 1.2f;
  float OtherAbsorptionScale = 0.001881f;
  // Times its scale of 0.001881 this is about 0.00065 red, 0.00188 green and 0.00009 blue, so
  // green is absorbed most.
  FLinearColor OtherAbsorption = FLinearColor(0.345561f, 1.0f, 0.045189f, 1.0f);
  FTentDistribution OtherTentDistribution;
  FLinearColor SkyLuminanceFactor = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
  FLinearColor SkyAndAerialPerspectiveLuminanceFactor = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
  float AerialPespectiveViewDistanceScale = 1.0f;
  float HeightFogContribution = 1.0f;
  // No elevation lies below -90 degrees, so the default sets no limit.
  float TransmittanceMinLightElevationAngle = -90.0f;
  float AerialPerspectiveStartDepth = 0.1f;

 private:
  // Kept beside the vectors because a zero vector alone cannot show whether a direction was set.
  bool bOverrideLightDirection[2] = {false, false};
  FVector OverrideLightDirection[2] = {FVector::ZeroVector, FVector::ZeroVector};
};

class UExponentialHeightFogComponent : public URenderedSceneComponent {
  QD_CLASS(UExponentialHeightFogComponent, URenderedSceneComponent)

  void SetFogDensity(float Value) { FogDensity = Value; }
  void SetFogHeightFalloff(float Value) { FogHeightFalloff = Value; }
  void SetFogMaxOpacity(float Value) { FogMaxOpacity = Value; }
  // The setter says color, but the field it writes is FogInscatteringLuminance.
  void SetFogInscatteringColor(const FLinearColor& Value) { FogInscatteringLuminance = Value; }
  void SetStartDistance(float Value) { StartDistance = Value; }
  void SetFogCutoffDistance(float Value) { FogCutoffDistance = Value; }
  // Only flips the switch; the other volumetric values can be set before or after and are kept
  // while it is off.
  void SetVolumetricFog(bool bNewValue) { bEnableVolumetricFog = bNewValue; }
  void SetVolumetricFogScatteringDistribution(float Value) { VolumetricFogScatteringDistribution = Value; }
  void SetVolumetricFogAlbedo(const FColor& Value) { VolumetricFogAlbedo = Value; }
  void SetVolumetricFogEmissive(const FLinearColor& Value) { VolumetricFogEmissive = Value; }
  void SetVolumetricFogExtinctionScale(float Value) { VolumetricFogExtinctionScale = Value; }
  void SetVolumetricFogDistance(float Value) { VolumetricFogDistance = Value; }
  void SetInscatteringColorCubemap(UTextureCube* Value) { InscatteringColorCubemap = Value; }

  float FogDensity = 0.02f;
  float FogHeightFalloff = 0.2f;
  // Black by default, so this colour adds no light of its own until it is set.
  FLinearColor FogInscatteringLuminance = FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
  FLinearColor SkyAtmosphereAmbientContributionColorScale = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
  TObjectPtr<UTextureCube> InscatteringColorCubemap;
  float InscatteringColorCubemapAngle = 0.0f;
  FLinearColor InscatteringTextureTint = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
  float FullyDirectionalInscatteringColorDistance = 100000.0f;
  float NonDirectionalInscatteringColorDistance = 1000.0f;
  float DirectionalInscatteringExponent = 4.0f;
  float DirectionalInscatteringStartDistance = 10000.0f;
  FLinearColor DirectionalInscatteringLuminance = FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
  float FogMaxOpacity = 1.0f;
  float StartDistance = 0.0f;
  float EndDistance = 0.0f;
  float FogCutoffDistance = 0.0f;
  bool bEnableVolumetricFog = false;
  float VolumetricFogScatteringDistribution = 0.2f;
  // White means that the fog scatters light without absorbing any of it.
  FColor VolumetricFogAlbedo = FColor(255, 255, 255, 255);
  FLinearColor VolumetricFogEmissive = FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
  float VolumetricFogExtinctionScale = 1.0f;
  float VolumetricFogDistance = 6000.0f;
  float VolumetricFogStartDistance = 0.0f;
  float VolumetricFogNearFadeInDistance = 0.0f;
  float VolumetricFogStaticLightingScatteringIntensity = 1.0f;
  bool bOverrideLightColorsWithFogInscatteringColors = false;
};
