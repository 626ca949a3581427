/*
 * Holds light settings as plain fields that code writes through setters and a reader takes
 * directly. No setter clamps its input or notifies anyone, so calls may come in whatever order
 * suits the caller, and related fields such as a value and its on/off switch must be set
 * separately. The base class carries what all the lights here share. Directional lights add to it
 * through ULightComponent, while the sky light derives straight from the base and so has no
 * temperature, lighting channels or light function.
 */
#pragma once
// Lights as data records: every value a renderer would read, with the engine's setters. Colours
// are stored as 8-bit colours, as the engine stores them; SetLightColor converts.

#include "Core/Math/Color.h"
#include "Object/Class.h"
#include "Object/WeakObjectPtr.h"
#include "Core/Math/Vector.h"
#include "Render/MaterialInterface.h"
#include "Render/RenderComponent.h"
#include "Render/Textures.h"


// The defaulted comparison goes member by member, so a flag added here takes part in equality by
// itself. Keep the declaration order: SetLightingChannels fills the struct by position.
struct FLightingChannels {
  QD_STRUCT(FLightingChannels)
  bool bChannel0 = true;
  bool bChannel1 = false;
  bool bChannel2 = false;
  bool operator==(const FLightingChannels&) const = default;
};

// A type of its own with five flags, so it cannot be mixed up with or assigned from the three-flag
// FLightingChannels.
struct FViewLightingChannels {
  QD_STRUCT(FViewLightingChannels)
  bool bViewChannel0 = true;
  bool bViewChannel1 = false;
  bool bViewChannel2 = false;
  bool bViewChannel3 = false;
  bool bViewChannel4 = false;
  bool operator==(const FViewLightingChannels&) const = default;
};

// Ray-traced shadows of a light: 0 disabled, 1 use project setting, 2 enabled.
namespace ECastRayTracedShadow {
// A plain enum inside a namespace converts to uint8 without a cast, which lets the byte field
// CastRaytracedShadow take these values directly.
enum Type : uint8 { Disabled = 0, UseProjectSetting = 1, Enabled = 2 };
}

class ULightComponentBase : public URenderedSceneComponent {
  QD_CLASS(ULightComponentBase, URenderedSceneComponent)

  void SetIntensity(float NewIntensity) { Intensity = NewIntensity; }
  // The colour through an 8-bit colour: sRGB-encoded by default.
  void SetLightColor(const FLinearColor& NewLightColor, bool bSRGB = true) { LightColor = NewLightColor.ToFColor(bSRGB); }
  // The stored colour decoded from sRGB (alpha byte / 255).
  FLinearColor GetLightColor() const { return FLinearColor(LightColor); }
  void SetCastShadows(bool bNewValue) { CastShadows = bNewValue; }
  void SetIndirectLightingIntensity(float NewIntensity) { IndirectLightingIntensity = NewIntensity; }
  void SetVolumetricScatteringIntensity(float NewIntensity) { VolumetricScatteringIntensity = NewIntensity; }
  // The byte is stored as given, so pass one of the ECastRayTracedShadow values, 0 to 2.
  void SetCastRaytracedShadows(uint8 NewValue) { CastRaytracedShadow = NewValue; }

  float Intensity = 3.1415927f;
  // Each channel has 256 levels, so a colour set and read back may differ slightly. The largest
  // byte, 255, decodes to 1.0, so brightness above that has to go into Intensity.
  FColor LightColor = FColor(255, 255, 255, 255);
  bool CastShadows = true;
  float IndirectLightingIntensity = 1.0f;
  float VolumetricScatteringIntensity = 1.0f;
  uint8 CastRaytracedShadow = ECastRayTracedShadow::UseProjectSetting;
  bool bAffectsWorld = true;
};

// Sky lights are not of this type, so a cast to ULightComponent passes them over; use
// ULightComponentBase to reach both kinds.
class ULightComponent : public ULightComponentBase {
  QD_CLASS(ULightComponent, ULightComponentBase)

  void SetTemperature(float NewTemperature) { Temperature = NewTemperature; }
  // Independent of SetTemperature: a light given a temperature of 3000 still has bUseTemperature
  // false until this is called.
  void SetUseTemperature(bool bNewValue) { bUseTemperature = bNewValue; }
  void SetBloomScale(float NewScale) { BloomScale = NewScale; }
  void SetEnableLightShaftBloom(bool bNewValue) { bEnableLightShaftBloom = bNewValue; }
  void SetLightingChannels(bool bChannel0, bool bChannel1, bool bChannel2) {
    // Replaces all three flags at once. Passing (false, true, false) also turns off channel 0,
    // which is on by default.
    LightingChannels = FLightingChannels{bChannel0, bChannel1, bChannel2};
  }
  void SetAffectTranslucentLighting(bool bNewValue) { bAffectTranslucentLighting = bNewValue; }
  void SetDiffuseScale(float NewScale) { DiffuseScale = NewScale; }
  void SetSpecularScale(float NewScale) { SpecularScale = NewScale; }

  float Temperature = 6500.0f;
  bool bUseTemperature = false;
  float SpecularScale = 1.0f;
  float DiffuseScale = 1.0f;
  float ShadowResolutionScale = 1.0f;
  // Starts out null, so a reader has to test it; the scale and fade distance below hold values
  // even when no material is set.
  TObjectPtr<UMaterialInterface> LightFunctionMaterial;
  FVector LightFunctionScale = FVector(1024.0, 1024.0, 1024.0);
  TObjectPtr<UTextureLightProfile> IESTexture;
  bool bUseIESBrightness = false;
  float IESBrightnessScale = 1.0f;
  float LightFunctionFadeDistance = 100000.0f;
  float DisabledBrightness = 0.5f;
  FLightingChannels LightingChannels;
  bool bAffectTranslucentLighting = true;
  float BloomScale = 0.2f;
  bool bEnableLightShaftBloom = false;
};

class UDirectionalLightComponent : public ULightComponent {
  QD_CLASS(UDirectionalLightComponent, ULightComponent)

  void SetLightSourceAngle(float NewValue) { LightSourceAngle = NewValue; }
  void SetAtmosphereSunLight(bool bNewValue) { bAtmosphereSunLight = bNewValue; }
  // Does not turn on bAtmosphereSunLight; the index and the flag are set separately.
  void SetAtmosphereSunLightIndex(int32 NewValue) { AtmosphereSunLightIndex = NewValue; }
  void SetForwardShadingPriority(int32 NewValue) { ForwardShadingPriority = NewValue; }
  // The mask darkness and depth range keep their values while this is off, so toggling it loses
  // nothing.
  void SetEnableLightShaftOcclusion(bool bNewValue) { bEnableLightShaftOcclusion = bNewValue; }
  void SetOcclusionMaskDarkness(float NewValue) { OcclusionMaskDarkness = NewValue; }
  void SetOcclusionDepthRange(float NewValue) { OcclusionDepthRange = NewValue; }

  float LightSourceAngle = 0.5357f;
  bool bAtmosphereSunLight = false;
  int32 AtmosphereSunLightIndex = 0;
  int32 ForwardShadingPriority = 0;
  float ContactShadowLength = 0.0f;
  bool bContactShadowLengthInWS = false;
  float ContactShadowCastingIntensity = 1.0f;
  float ContactShadowNonCastingIntensity = 0.0f;
  bool bAllowMegaLights = true;
  bool bEnableLightShaftOcclusion = false;
  float OcclusionMaskDarkness = 0.05f;
  float OcclusionDepthRange = 100000.0f;
  FViewLightingChannels ViewLightingChannels;
};

namespace ESkyLightSourceType {
enum Type : uint8 { SLS_CapturedScene = 0, SLS_SpecifiedCubemap = 1 };
}

// Unlike the namespaced enums above, a scoped enum does not convert to a byte by itself, so
// OcclusionCombineMode is declared with the enum type rather than uint8.
enum class EOcclusionCombineMode : uint8 { OCM_Minimum = 0, OCM_Multiply = 1 };
QD_DECLARE_ENUM(EOcclusionCombineMode)

class USkyLightComponent : public ULightComponentBase {
  QD_CLASS(USkyLightComponent, ULightComponentBase)

  void SetCubemap(UTextureCube* NewCubemap) { Cubemap = NewCubemap; }
  void SetRealTimeCapture(bool bNewValue) { bRealTimeCapture = bNewValue; }
  // Leaves Cubemap alone, just as SetCubemap leaves SourceType alone. Lighting from a chosen
  // cubemap takes both calls.
  void SetSourceType(uint8 NewValue) { SourceType = NewValue; }
  void SetOcclusionTint(const FColor& InTint) { OcclusionTint = InTint; }
  // The field behind this setter is named plain Contrast.
  void SetOcclusionContrast(float InContrast) { Contrast = InContrast; }
  void SetOcclusionExponent(float InExponent) { OcclusionExponent = InExponent; }
  void SetMinOcclusion(float InMin) { MinOcclusion = InMin; }
  // Leaves bLowerHemisphereIsBlack as it is, which starts out true. The colour is kept in floating
  // point, unlike the 8-bit OcclusionTint.
  void SetLowerHemisphereColor(const FLinearColor& InColor) { LowerHemisphereColor = InColor; }
  // A capture of the sky is asked for again (counted).
  void SetCaptureIsDirty() { ++SkyCaptureDirtyCount; }
  // A reader notices new requests by comparing with the count it saw last: 3 before and 5 now
  // means two more were made. The other setters do not raise the count, so call SetCaptureIsDirty
  // after changing something the capture depends on.
  int32 GetSkyCaptureDirtyCount() const { return SkyCaptureDirtyCount; }

  bool bRealTimeCapture = false;
  uint8 SourceType = ESkyLightSourceType::SLS_CapturedScene;
  TObjectPtr<UTextureCube> Cubemap;
  float SourceCubemapAngle = 0.0f;
  int32 CubemapResolution = 128;
  float SkyDistanceThreshold = 150000.0f;
  bool bCaptureEmissiveOnly = false;
  bool bLowerHemisphereIsBlack = true;
  FLinearColor LowerHemisphereColor = FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
  float OcclusionMaxDistance = 1000.0f;
  float Contrast = 0.0f;
  float OcclusionExponent = 1.0f;
  float MinOcclusion = 0.0f;
  FColor OcclusionTint = FColor(0, 0, 0, 255);
  bool bCloudAmbientOcclusion = false;
  float CloudAmbientOcclusionStrength = 1.0f;
  float CloudAmbientOcclusionExtent = 150.0f;
  float CloudAmbientOcclusionMapResolutionScale = 1.0f;
  float CloudAmbientOcclusionApertureScale = 0.05f;
  EOcclusionCombineMode OcclusionCombineMode = EOcclusionCombineMode::OCM_Minimum;

 private:
  int32 SkyCaptureDirtyCount = 0;
};
