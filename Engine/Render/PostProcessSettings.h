/*
 * Turns one macro table into a record of values and override flags, and declares the blend that
 * combines two such records. Rows become members in table order; the two arrays and the weighted
 * list do not fit the row shape, so they are declared by hand after the expansion. The blend reads
 * From, To and a weight and writes Result, but it also reads Result: the focal distance, the
 * lens-flare tints and the matte-box flags start from what Result already holds, and fields left
 * alone keep it. A caller therefore has to fill Result with meaningful values before the call.
 */
#pragma once
// FPostProcessSettings: the post-process values a camera would see, each with its override
// flag, as one field table. The table is the single source: the members, their flags, the
// reflected properties and the blend (LerpPostProcessSettings) are all generated from it, so
// that a field is named once. Four-component values are kept as linear colours.

#include "Core/CoreMinimal.h"
#include "Core/Math/Color.h"
#include "Core/Math/Vector.h"
#include "Core/Math/Vector2D.h"
#include "Object/Class.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

// How a field blends when From or To overrides it (see LerpPostProcessSettings):
//   Lerp      From + (To - From) x w
//   Step      To's value
//   Focal     the focal distance: from the result's value toward To's when both are non-zero
//   Scale     the bloom buffer scale: To's when To's is non-zero
//   Object    To's object when To's is set
//   StepTo    To's value, only when To overrides it
//   AlwaysTo  To's value whatever the flags say
//   Never     never touched
// X(Type, Name, Default, Rule)
#define QD_POST_PROCESS_FIELDS(X)                                                        \
  X(float, WhiteTemp, 6500.0f, Lerp)                                                     \
  X(float, WhiteTint, 0.0f, Lerp)                                                        \
  X(FLinearColor, ColorSaturation, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), Lerp)           \
  X(FLinearColor, ColorContrast, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), Lerp)             \
  X(FLinearColor, ColorGamma, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), Lerp)                \
  X(FLinearColor, ColorGain, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), Lerp)                 \
  X(FLinearColor, ColorOffset, FLinearColor(0.0f, 0.0f, 0.0f, 0.0f), Lerp)               \
  X(FLinearColor, SceneColorTint, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), Lerp)            \
  X(float, SceneFringeIntensity, 0.0f, Lerp)                                             \
  X(uint8, BloomMethod, 0, Step)                                                         \
  X(float, BloomIntensity, 0.675f, Lerp)                                                 \
  X(float, BloomThreshold, -1.0f, Lerp)                                                  \
  X(float, BloomSizeScale, 4.0f, Lerp)                                                   \
  X(float, BloomGaussianIntensity, 1.0f, Never)                                          \
  X(float, BloomConvolutionIntensity, 1.0f, Never)                                       \
  X(FLinearColor, BloomConvolutionPreFilter, FLinearColor(7.0f, 15000.0f, 15.0f, 1.0f), Never) \
  X(FVector2D, BloomConvolutionCenterUV, FVector2D(0.5, 0.5), Lerp)                      \
  X(float, BloomConvolutionBufferScale, 0.133f, Scale)                                   \
  X(TObjectPtr<UObject>, BloomConvolutionTexture, nullptr, Object)                       \
  X(TObjectPtr<UObject>, BloomDirtMask, nullptr, Object)                                 \
  X(float, BloomDirtMaskIntensity, 0.0f, Lerp)                                           \
  X(FLinearColor, BloomDirtMaskTint, FLinearColor(0.5f, 0.5f, 0.5f, 1.0f), Lerp)         \
  X(bool, bMobileHQGaussian, false, StepTo)                                              \
  X(TObjectPtr<UObject>, AmbientCubemap, nullptr, AlwaysTo)                              \
  X(FLinearColor, AmbientCubemapTint, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), Lerp)        \
  X(float, AmbientCubemapIntensity, 1.0f, Lerp)                                          \
  X(uint8, AutoExposureMethod, 0, Step)                                                  \
  X(float, AutoExposureBias, 1.0f, Lerp)                                                 \
  X(TObjectPtr<UObject>, AutoExposureBiasCurve, nullptr, Object)                         \
  X(TObjectPtr<UObject>, AutoExposureMeterMask, nullptr, Object)                         \
  X(bool, AutoExposureApplyPhysicalCameraExposure, true, Step)                           \
  X(float, AutoExposureLowPercent, 10.0f, Lerp)                                          \
  X(float, AutoExposureHighPercent, 90.0f, Lerp)                                         \
  X(float, AutoExposureMinBrightness, -10.0f, Step)                                      \
  X(float, AutoExposureMaxBrightness, 20.0f, Step)                                       \
  X(float, AutoExposureSpeedUp, 3.0f, Lerp)                                              \
  X(float, AutoExposureSpeedDown, 1.0f, Lerp)                                            \
  X(float, AutoExposureCalibrationConstant, 16.0f, Never)                                \
  X(float, HistogramLogMin, -10.0f, Lerp)                                                \
  X(float, HistogramLogMax, 20.0f, Lerp)                                                 \
  X(TObjectPtr<UObject>, LocalExposureHighlightContrastCurve, nullptr, Object)           \
  X(TObjectPtr<UObject>, LocalExposureShadowContrastCurve, nullptr, Object)              \
  X(float, LensFlareIntensity, 1.0f, Lerp)                                               \
  X(FLinearColor, LensFlareTint, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), Lerp)             \
  X(float, LensFlareBokehSize, 3.0f, Lerp)                                               \
  X(TObjectPtr<UObject>, LensFlareBokehShape, nullptr, Object)                           \
  X(float, VignetteIntensity, 0.4f, Lerp)                                                \
  X(float, GrainIntensity, 0.0f, Never)                                                  \
  X(float, GrainJitter, 0.0f, Never)                                                     \
  X(TObjectPtr<UObject>, FilmGrainTexture, nullptr, Object)                              \
  X(float, FilmSlope, 0.88f, Lerp)                                                       \
  X(float, FilmToe, 0.55f, Lerp)                                                         \
  X(float, AmbientOcclusionIntensity, 0.5f, Lerp)                                        \
  X(float, AmbientOcclusionRadius, 200.0f, Lerp)                                         \
  X(bool, RayTracingAO, false, Step)                                                     \
  X(int32, RayTracingAOSamplesPerPixel, 1, Step)                                         \
  X(float, RayTracingAOIntensity, 1.0f, Step)                                            \
  X(float, RayTracingAORadius, 200.0f, Step)                                             \
  X(FLinearColor, IndirectLightingColor, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), Lerp)     \
  X(float, IndirectLightingIntensity, 1.0f, Lerp)                                        \
  X(float, LPVIntensity, 1.0f, Never)                                                    \
  X(float, LPVVplInjectionBias, 0.64f, Never)                                            \
  X(float, LPVSize, 5312.0f, Never)                                                      \
  X(float, LPVSecondaryOcclusionIntensity, 0.0f, Never)                                  \
  X(float, LPVSecondaryBounceIntensity, 0.0f, Never)                                     \
  X(float, LPVGeometryVolumeBias, 0.384f, Never)                                         \
  X(float, LPVEmissiveInjectionIntensity, 1.0f, Never)                                   \
  X(float, LPVDirectionalOcclusionIntensity, 0.0f, Never)                                \
  X(float, LPVDirectionalOcclusionRadius, 8.0f, Never)                                   \
  X(float, LPVDiffuseOcclusionExponent, 1.0f, Never)                                     \
  X(float, LPVSpecularOcclusionExponent, 7.0f, Never)                                    \
  X(float, LPVDiffuseOcclusionIntensity, 1.0f, Never)                                    \
  X(float, LPVSpecularOcclusionIntensity, 1.0f, Never)                                   \
  X(float, LPVFadeRange, 0.0f, Never)                                                    \
  X(float, LPVDirectionalOcclusionFadeRange, 0.0f, Never)                                \
  X(float, ColorGradingIntensity, 1.0f, Never)                                           \
  X(TObjectPtr<UObject>, ColorGradingLUT, nullptr, Never)                                \
  X(float, DepthOfFieldFocalDistance, 0.0f, Focal)                                       \
  X(float, DepthOfFieldFstop, 4.0f, Lerp)                                                \
  X(float, DepthOfFieldSensorWidth, 24.576f, Lerp)                                       \
  X(float, MotionBlurAmount, 0.5f, Lerp)                                                 \
  X(int32, MotionBlurTargetFPS, 30, Step)                                                \
  X(float, ScreenPercentage, 100.0f, Never)                                              \
  X(float, ScreenSpaceReflectionRoughnessScale, 0.6f, Never)                             \
  X(uint8, ReflectionsType, 1, Never)                                                    \
  X(uint8, DynamicGlobalIlluminationMethod, 1, Step)                                     \
  X(float, LumenSurfaceCacheResolution, 1.0f, Step)                                      \
  X(float, LumenSceneLightingQuality, 1.0f, Step)                                        \
  X(float, LumenSceneDetail, 1.0f, Step)                                                 \
  X(float, LumenSceneViewDistance, 20000.0f, Step)                                       \
  X(float, LumenSceneLightingUpdateSpeed, 1.0f, Step)                                    \
  X(float, LumenFinalGatherQuality, 1.0f, Step)                                          \
  X(float, LumenFinalGatherLightingUpdateSpeed, 1.0f, Step)                              \
  X(float, LumenMaxTraceDistance, 20000.0f, Step)                                        \
  X(float, LumenMaxRoughnessToTraceReflections, 0.4f, Step)                              \
  X(float, LumenReflectionQuality, 1.0f, Step)                                           \
  X(float, RayTracingTranslucencyMaxRoughness, 0.6f, Step)                               \
  X(float, RayTracingReflectionsMaxRoughness, 0.6f, Never)                               \
  X(int32, RayTracingReflectionsMaxBounces, 1, Never)                                    \
  X(int32, RayTracingReflectionsSamplesPerPixel, 1, Never)                               \
  X(uint8, RayTracingReflectionsShadows, 1, Never)                                       \
  X(bool, RayTracingReflectionsTranslucency, false, Never)                               \
  X(uint8, RayTracingGI, 0, Never)                                                       \
  X(int32, RayTracingGIMaxBounces, 1, Never)                                             \
  X(int32, RayTracingGISamplesPerPixel, 4, Never)

// The eight lens-flare tints and the three matte-box flags (pitch, roll, length) blend from
// the result's value toward To's, when To overrides them.
inline constexpr int32 NumLensFlareTints = 8;
// Both counts are array bounds in FPostProcessSettings, so changing one changes the record's
// layout. The tint count is also tied to a written-out list of eight defaults: a smaller count no
// longer compiles, because the list would have too many entries, while a larger one compiles and
// leaves the added tints default-made. The matte-box count has no such list. Being inline
// constexpr, each has a single definition however many source files include the header.
inline constexpr int32 NumMatteBoxFlags = 3;

// Pairs an object with its weight. A default-made entry carries -1 rather than 0, so an entry
// whose weight was not assigned can be told from one deliberately weighted 0. The struct neither
// clamps the weight nor ties it to Object, so the two fields can be set in either order.
struct FWeightedBlendable {
  QD_STRUCT(FWeightedBlendable)
  float Weight = -1.0f;
  // Typed as the base UObject, so this header need not include any material class. A reader has to
  // cast to the type it expects and cope with a null pointer, which is what a default-made entry
  // holds.
  TObjectPtr<UObject> Object;
};

// Wraps the array so that the list is one named, reflected member of the settings. It starts empty
// and keeps entries in the order they are added. Nothing here merges duplicates, so one object can
// appear twice with different weights.
struct FWeightedBlendables {
  QD_STRUCT(FWeightedBlendables)
  TArray<FWeightedBlendable> Array;
};

// A default-made record overrides nothing, yet its values are filled in. Flags and values are
// independent: writing WhiteTemp does not set bOverride_WhiteTemp, and a linear field is blended
// only when From or To has the flag, so a caller sets both. A new single-valued field is a new
// table row. Its type must have no comma outside parentheses, since the preprocessor would split
// TMap<A, B> into two arguments, whereas the commas in FLinearColor(1.0f, 1.0f, 1.0f, 1.0f) are
// protected by their parentheses.
struct FPostProcessSettings {
  // The table expansion below gives two members per row: X(float, WhiteTemp, 6500.0f, Lerp)
  // becomes bool bOverride_WhiteTemp = false and float WhiteTemp = 6500.0f. The rule argument is
  // accepted but not used here, as it does not affect the layout. Moving a row moves its members
  // too. The helper macro is undefined straight after use so that its name does not leak into
  // including files, while the table macro stays defined for further expansions.
  QD_STRUCT(FPostProcessSettings)
#define QD_POST_PROCESS_MEMBER(Type, Name, Default, Rule) \
  bool bOverride_##Name = false;                          \
  Type Name = Default;
  QD_POST_PROCESS_FIELDS(QD_POST_PROCESS_MEMBER)
#undef QD_POST_PROCESS_MEMBER
  bool bOverride_LensFlareTints = false;
  // One flag covers all eight tints, so they are overridden together or not at all. An array
  // cannot be declared in the form Type Name = Default, which is why it stands outside the table.
  // The blend starts from Result and not From: with red 1 in Result, red 0 in To and a weight of
  // 0.25, red becomes 1 + (0 - 1) x 0.25 = 0.75. The default alphas fall along the list, from 0.6
  // to 0.15.
  FLinearColor LensFlareTints[NumLensFlareTints] = {
      FLinearColor(1.0f, 0.8f, 0.4f, 0.6f), FLinearColor(1.0f, 1.0f, 0.6f, 0.53f), FLinearColor(0.8f, 0.8f, 1.0f, 0.46f),
      FLinearColor(0.5f, 1.0f, 0.4f, 0.39f), FLinearColor(0.5f, 0.8f, 1.0f, 0.31f), FLinearColor(0.9f, 1.0f, 0.8f, 0.27f),
      FLinearColor(1.0f, 0.8f, 0.4f, 0.22f), FLinearColor(0.9f, 0.7f, 0.7f, 0.15f)};
  // As with the tints, a single flag governs the array, so one matte-box flag cannot be overridden
  // without the other two. A hand-declared member like this is not picked up by expanding the
  // table: the blend, the reflected properties and the name list each need an entry of their own
  // for it.
  bool bOverride_DepthOfFieldMatteBoxFlags = false;
  // Each vector packs the pitch, roll and length of one matte-box flag, and the blend works on
  // each component: 10 in Result and 30 in To at a weight of 0.5 give 20. The empty braces
  // value-initialise all three vectors.
  FVector DepthOfFieldMatteBoxFlags[NumMatteBoxFlags] = {};
  // Post-process materials with their weights; never blended.
  FWeightedBlendables WeightedBlendables;
};

// Blends From and To into Result by W, field by field as the table's rules say. A field that
// neither overrides has its flag cleared and keeps Result's value.
void LerpPostProcessSettings(FPostProcessSettings& Result, const FPostProcessSettings& From,
                             const FPostProcessSettings& To, float W);

// The table's field names in declaration order, for tools and tests.
const TArray<FName>& GetPostProcessFieldNames();
