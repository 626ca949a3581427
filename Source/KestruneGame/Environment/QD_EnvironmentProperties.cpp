/*
 * Registers the environment setting structures for reflection, then blends them and pushes them
 * onto components and materials. Most of the work comes from expanding the field tables of the
 * header with small local macros, so a new table row reaches registration, blend and output
 * without further edits here. The usual path is Lerp into a scratch or current object, followed by
 * ApplyTo or a material function. The macros rely on fixed local names (R, From, To, W,
 * Component), which is why the functions name their variables that way.
 */
#include "KestruneGame/Environment/QD_EnvironmentProperties.h"

#include <algorithm>
#include <cmath>

#include "Framework/CurveFloat.h"
#include "KestruneGame/Environment/QD_EnvironmentActor.h"
#include "Object/Reflection.h"
#include "Render/MaterialInterface.h"
#include "Render/RenderMath.h"

// The numbers must equal the implicit values of the enumerators in the header, which run from 0 to
// 5.
QD_IMPLEMENT_ENUM(EEnvironmentParameterCustomizationType, KestruneGame) {
  E.Value("All", 0);
  E.Value("PostProcess", 1);
  E.Value("SkyLight", 2);
  E.Value("SkyAtmosphere", 3);
  E.Value("ExponentialHeightFog", 4);
  E.Value("DirectionalLight", 5);
}

// Needs the registrar R in scope and ignores all but the field name, so four-column and
// five-column tables both fit.
#define QD_ENV_PROPERTY(Type, Name, Default, Blend, ...) QD_PROPERTY(R, Name, CPF_Edit | CPF_BlueprintVisible);

QD_IMPLEMENT_STRUCT(FQD_BaseLightProperties, KestruneGame) {
  // Intensity and its curve have no table row, so they are registered by hand; the same goes for
  // the override angle and the staging material below.
  QD_PROPERTY(R, Intensity, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, IntensityLerpCurve, CPF_Edit | CPF_BlueprintVisible);
  QD_BASE_LIGHT_FIELDS(QD_ENV_PROPERTY)
}
QD_IMPLEMENT_STRUCT(FQD_DirectionalLightProperties, KestruneGame) { QD_DIRECTIONAL_LIGHT_FIELDS(QD_ENV_PROPERTY) }
QD_IMPLEMENT_STRUCT(FQD_SkyLightProperties, KestruneGame) { QD_SKY_LIGHT_FIELDS(QD_ENV_PROPERTY) }
QD_IMPLEMENT_STRUCT(FQD_ExponentialHeightFogProperties, KestruneGame) { QD_FOG_FIELDS(QD_ENV_PROPERTY) }
QD_IMPLEMENT_STRUCT(FQD_SkyAtmosphereProperties, KestruneGame) {
  QD_PROPERTY(R, AtmosphereLightOverrideAngle, CPF_Edit | CPF_BlueprintVisible);
  QD_ATMOSPHERE_FIELDS(QD_ENV_PROPERTY)
}
QD_IMPLEMENT_STRUCT(FQD_SkySphereMaterialProperties, KestruneGame) { QD_SKY_SPHERE_FIELDS(QD_ENV_PROPERTY) }
QD_IMPLEMENT_STRUCT(FQD_TheatricalStagingProperties, KestruneGame) {
  QD_PROPERTY(R, TheatricalStagingMaterial, CPF_Edit | CPF_BlueprintVisible);
  QD_STAGING_FIELDS(QD_ENV_PROPERTY)
}
#undef QD_ENV_PROPERTY

namespace {

// Adapter giving the HSV blend the argument order that the blend macro expects.
FLinearColor BlendHSV(const FLinearColor& A, const FLinearColor& B, float W) { return FLinearColor::LerpUsingHSV(A, B, W); }

template <typename T>
T BlendSwitch(const T& A, const T& B, float W) {
  // The halfway point belongs to B: 0.49 still gives A, 0.5 gives B. Nothing in between is
  // produced, which suits bools, enums and pointers.
  return W >= 0.5f ? B : A;
}

// Pastes the blend kind onto Value, so a Linear row becomes LinearValue and then LerpLinear. A new
// kind in a table needs a matching define here.
#define QD_ENV_BLEND(Type, Name, Default, Blend, ...) Name = Blend##Value(From.Name, To.Name, W);
#define LinearValue LerpLinear
#define HSVValue BlendHSV
#define SwitchValue BlendSwitch

// Component fields kept as 8-bit colours take the linear colour through sRGB.
template <typename TDest, typename TSource>
void Assign(TDest& Dest, const TSource& Source) {
  // Decided at compile time, so the conversion is built only for a linear source going into an
  // FColor; other pairs use plain assignment.
  if constexpr (std::is_same_v<TDest, FColor> && std::is_same_v<TSource, FLinearColor>) {
    Dest = Source.ToFColorSRGB();
  } else {
    Dest = Source;
  }
}
#define QD_ENV_COPY(Type, Name, Default, Blend, ...) Assign(Component.Name, Name);

}  // namespace

void FQD_BaseLightProperties::LerpBase(const FQD_BaseLightProperties& From, const FQD_BaseLightProperties& To, float W) {
  const UCurveFloat* Curve = IntensityLerpCurve.Get();
  // The curve reshapes the weight for intensity alone. If it returns 0.8 at W = 0.25, intensity
  // blends at 0.8 while CastShadows still sees 0.25 and keeps From's value.
  const float IntensityW = IsValid(Curve) ? Curve->GetFloatValue(W) : W;
  Intensity = LerpLinear(From.Intensity, To.Intensity, IntensityW);
  QD_BASE_LIGHT_FIELDS(QD_ENV_BLEND)
}

void FQD_BaseLightProperties::Lerp(const FQD_BaseLightProperties& From, const FQD_BaseLightProperties& To, float W) {
  LerpBase(From, To, W);
}

// Leaves the render state unmarked, so each caller has to mark it.
void FQD_BaseLightProperties::ApplyBaseTo(ULightComponentBase& Component) const {
  Component.Intensity = Intensity;
  QD_BASE_LIGHT_FIELDS(QD_ENV_COPY)
}

void FQD_BaseLightProperties::ApplyTo(ULightComponentBase* Light) const {
  if (!IsValid(Light)) return;
  ApplyBaseTo(*Light);
  Light->MarkRenderStateDirty();
}

void FQD_DirectionalLightProperties::Lerp(const FQD_BaseLightProperties& InFrom, const FQD_BaseLightProperties& InTo,
                                          float W) {
  LerpBase(InFrom, InTo, W);
  // Unchecked downcasts: From and To must both really be directional light settings. The locals
  // take the names the blend macro reads.
  const auto& From = static_cast<const FQD_DirectionalLightProperties&>(InFrom);
  const auto& To = static_cast<const FQD_DirectionalLightProperties&>(InTo);
  QD_DIRECTIONAL_LIGHT_FIELDS(QD_ENV_BLEND)
}

void FQD_DirectionalLightProperties::ApplyTo(ULightComponentBase* Light) const {
  // Cast yields null for another kind of light, so a single validity test covers null, wrong kind
  // and invalid objects.
  auto* Directional = Cast<UDirectionalLightComponent>(Light);
  if (!IsValid(Directional)) return;
  ApplyBaseTo(*Directional);
  Directional->MarkRenderStateDirty();
  UDirectionalLightComponent& Component = *Directional;
  QD_DIRECTIONAL_LIGHT_FIELDS(QD_ENV_COPY)
  Directional->MarkRenderStateDirty();
}

void FQD_SkyLightProperties::Lerp(const FQD_BaseLightProperties& InFrom, const FQD_BaseLightProperties& InTo, float W) {
  LerpBase(InFrom, InTo, W);
  const auto& From = static_cast<const FQD_SkyLightProperties&>(InFrom);
  const auto& To = static_cast<const FQD_SkyLightProperties&>(InTo);
  QD_SKY_LIGHT_FIELDS(QD_ENV_BLEND)
}

void FQD_SkyLightProperties::ApplyTo(ULightComponentBase* Light) const {
  auto* Sky = Cast<USkyLightComponent>(Light);
  if (!IsValid(Sky)) return;
  ApplyBaseTo(*Sky);
  // Typed alias under the name the copy macro writes to; the base reference would not expose the
  // sky light fields.
  USkyLightComponent& Component = *Sky;
  QD_SKY_LIGHT_FIELDS(QD_ENV_COPY)
  Sky->MarkRenderStateDirty();
}

void FQD_ExponentialHeightFogProperties::Lerp(const FQD_ExponentialHeightFogProperties& From,
                                              const FQD_ExponentialHeightFogProperties& To, float InW) {
  // A weight of 1.4 is treated as 1. The parameter is called InW so that the macro picks up the
  // clamped W.
  const float W = std::clamp(InW, 0.0f, 1.0f);
  QD_FOG_FIELDS(QD_ENV_BLEND)
}

void FQD_ExponentialHeightFogProperties::ApplyTo(UExponentialHeightFogComponent& Component) const {
  QD_FOG_FIELDS(QD_ENV_COPY)
  Component.MarkRenderStateDirty();
}

void FQD_SkyAtmosphereProperties::Lerp(const FQD_SkyAtmosphereProperties& From, const FQD_SkyAtmosphereProperties& To,
                                       float W) {
  // Blended by hand because the angle is outside the table; ApplyTo leaves it out as well.
  AtmosphereLightOverrideAngle = LerpLinear(From.AtmosphereLightOverrideAngle, To.AtmosphereLightOverrideAngle, W);
  QD_ATMOSPHERE_FIELDS(QD_ENV_BLEND)
}

void FQD_SkyAtmosphereProperties::ApplyTo(USkyAtmosphereComponent& Component) const {
  QD_ATMOSPHERE_FIELDS(QD_ENV_COPY)
  Component.MarkRenderStateDirty();
}

void FQD_SkySphereMaterialProperties::Lerp(const FQD_SkySphereMaterialProperties& From,
                                           const FQD_SkySphereMaterialProperties& To, float W) {
  QD_SKY_SPHERE_FIELDS(QD_ENV_BLEND)
}

void FQD_TheatricalStagingProperties::Lerp(const FQD_TheatricalStagingProperties& From,
                                           const FQD_TheatricalStagingProperties& To, float W) {
  // A material has no midpoint, so it changes over at 0.5 while the numeric staging fields keep
  // moving gradually.
  TheatricalStagingMaterial = BlendSwitch(From.TheatricalStagingMaterial, To.TheatricalStagingMaterial, W);
  QD_STAGING_FIELDS(QD_ENV_BLEND)
}

namespace {
// The two overloads let a table row choose a scalar or vector write by its member type.
void SetParameter(UMaterialInstanceDynamic& Instance, FName Name, float Value) { Instance.SetScalarParameterValue(Name, Value); }
void SetParameter(UMaterialInstanceDynamic& Instance, FName Name, const FLinearColor& Value) {
  Instance.SetVectorParameterValue(Name, Value);
}
}  // namespace

void FQD_TheatricalStagingProperties::ApplyToMaterial(UMaterialInstanceDynamic* Instance) const {
  if (!IsValid(Instance)) return;
  // The names are made once per process.
#define QD_ENV_NAME(Type, Name, Default, Blend, Parameter) FName(Parameter),
  // Names and the writes below expand from the same table, so position and field agree: index 0 is
  // AddToMaskDistanceAmount in both.
  static const FName Names[] = {QD_STAGING_FIELDS(QD_ENV_NAME)};
#undef QD_ENV_NAME
  int32 Index = 0;
// Index advances once per row, so each write must use exactly one name.
#define QD_ENV_SET(Type, Name, Default, Blend, Parameter) SetParameter(*Instance, Names[Index++], Name);
  QD_STAGING_FIELDS(QD_ENV_SET)
#undef QD_ENV_SET
}

void ApplySkySphereMaterialParameters(UQD_SkySphereComponent* SkySphere, const FQD_SkySphereMaterialProperties& P,
                                      const FRotator& R) {
  // Covers a null component and an empty instance pointer alike; either one ends in the early
  // return.
  UMaterialInstanceDynamic* Instance = SkySphere ? SkySphere->SkySphereMaterialInstance.Get() : nullptr;
  if (!IsValid(Instance)) return;
#define QD_ENV_SET(Type, Name, Default, Blend, Parameter) SetParameter(*Instance, FName(Parameter), P.Name);
  QD_SKY_SPHERE_FIELDS(QD_ENV_SET)
#undef QD_ENV_SET
  const float T = static_cast<float>(R.Yaw / 360.0 - 0.5);
  // Wraps the yaw into a range around zero: 90 gives T = -0.25 and X = 0.25, 180 gives 0.5, and
  // 270 gives T = 0.25 and X = -0.25.
  Instance->SetScalarParameterValue("X-Position Moon", T > 0.0f ? T - 0.5f : T + 0.5f);
  // Pitch is negated and scaled by half a turn, so -45 gives 0.25.
  Instance->SetScalarParameterValue("Y-Position Moon", static_cast<float>(R.Pitch * (-1.0 / 180.0)));
}
