/*
 * Drives a sun or moon light, feeds sun and moon state to sky materials, and registers volumes
 * that override the environment. Static light settings are stored first, and the per-frame updates
 * then scale the stored base intensity by an alpha and steer the rotation. A light can hand the
 * scene lighting to a second light component, which gets adjusted settings and then follows the
 * same updates. The sky part copies one rotation component's state into a material parameter
 * collection, while a volume joins the light director subsystem when play begins and leaves it
 * when play ends.
 */
#include "LD_SceneComponents.h"

#include <algorithm>
#include <cmath>

#include "LD_CelestialRotationComponent.h"
#include "Object/Reflection.h"
#include "QD_LightDirectorSubsystem.h"
#include "Render/MaterialParameterCollection.h"
#include "World/World.h"

// BaseIntensity and SceneLight are transient, so neither is saved with the component: the
// intensity comes back through ApplySettings, and the twin has to be assigned again at run time.
// UpdateLight is not among the functions registered here.
QD_IMPLEMENT_CLASS(ULD_DirectionalLightComponent, QDLightDirector) {
  R.Config("Engine");
  QD_PROPERTY(R, BaseIntensity, CPF_Transient);
  QD_PROPERTY(R, bDisableShadowsBelowHorizon);
  QD_PROPERTY(R, ShadowDisableAltitude);
  QD_PROPERTY(R, SceneLight, CPF_Transient);
  QD_PROPERTY(R, bUsesSeparateSceneLight);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, ApplySettings, Callable, {"StaticSettings"});
  QD_FUNCTION(R, ApplyDynamicSettings, Callable, {"DynamicSettings"});
  QD_FUNCTION(R, Update, Callable, {"IntensityAlpha"});
}

QD_IMPLEMENT_CLASS(ULD_SkySphereComponent, QDLightDirector) {
  R.Config("Engine");
  QD_PROPERTY(R, CelestialParameterCollection);
}

QD_IMPLEMENT_CLASS(ALD_EnvironmentOverrideVolume, QDLightDirector) {
  R.Config("Engine");
  QD_PROPERTY(R, EnvironmentTag, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Priority, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, BlendTime, CPF_Edit | CPF_BlueprintVisible);
}

// ---- Directional light -----------------------------------------------------------------------

void ULD_DirectionalLightComponent::ApplySettings(const FLD_DirectionalLightSettings& StaticSettings) {
  ApplySettingsWithTarget(StaticSettings);
}

// Stores the intensity in BaseIntensity without touching the light's live intensity, which changes
// at the next Update or UpdateLight. Calling it again with other settings is fine, since both
// branches below rewrite the shadow, channel and translucency state that the other one leaves
// behind.
void ULD_DirectionalLightComponent::ApplySettingsWithTarget(const FLD_DirectionalLightSettings& S) {
  BaseIntensity = S.Intensity;
  SetLightSourceAngle(S.LightSourceAngle);
  SetUseTemperature(S.UseTemperature);
  SetIndirectLightingIntensity(S.IndirectLightingIntensity);
  SetVolumetricScatteringIntensity(S.VolumetricScatteringIntensity);
  SetLightColor(S.LightColor);
  SetTemperature(S.Temperature);
  SetBloomScale(S.BloomScale);
  SetAtmosphereSunLight(S.AtmosphereSunLight);
  SetEnableLightShaftOcclusion(S.LightShaftOcclusion);
  SetOcclusionMaskDarkness(S.OcclusionMaskDarkness);
  SetOcclusionDepthRange(S.OcclusionDepthRange);
  SetEnableLightShaftBloom(S.BloomShaft);
  bDisableShadowsBelowHorizon = S.DisableShadowsBelowHorizon;
  ShadowDisableAltitude = S.ShadowDisableAltitudeDeg;
  SetCastRaytracedShadows(S.RayTracedShadows ? ECastRayTracedShadow::Enabled : ECastRayTracedShadow::Disabled);

  ULD_DirectionalLightComponent* Twin = SceneLight.Get();
  // A split needs all three: an atmosphere light, the separate-light option and an existing twin.
  // If one is missing, this light does both jobs through the else branch.
  const bool bSplit = S.AtmosphereSunLight && S.UseSeparateSceneLight && Twin;
  bUsesSeparateSceneLight = bSplit;
  if (bSplit) {
    // This light keeps the sky atmosphere; its twin lights the scene.
    SetCastShadows(false);
    // With this left on, UpdateLight would switch shadows back on as soon as the light rose above
    // the cutoff altitude. The twin still gets the cutoff, because Scene is copied from S and not
    // from this component.
    bDisableShadowsBelowHorizon = false;
    SetIndirectLightingIntensity(0.0f);
    SetVolumetricScatteringIntensity(0.0f);
    SetEnableLightShaftOcclusion(false);
    SetEnableLightShaftBloom(false);
    SetLightingChannels(false, false, false);
    SetAffectTranslucentLighting(false);
    FLD_DirectionalLightSettings Scene = S;
    Scene.Intensity = S.SceneLightSettings.Intensity;
    Scene.LightSourceAngle = S.SceneLightSettings.LightSourceAngle;
    Scene.LightColor = S.SceneLightSettings.LightColor;
    Scene.UseTemperature = S.SceneLightSettings.UseTemperature;
    Scene.Temperature = S.SceneLightSettings.Temperature;
    Scene.IndirectLightingIntensity = S.SceneLightSettings.IndirectLightingIntensity;
    Scene.VolumetricScatteringIntensity = S.SceneLightSettings.VolumetricScatteringIntensity;
    // Clearing both flags sends the twin's own call down the else branch, so the recursion stops
    // after one level and the twin gets shadows and lighting channel 0.
    Scene.AtmosphereSunLight = false;
    Scene.UseSeparateSceneLight = false;
    // Contact shadow values are not part of the settings struct, so they are carried over from
    // this component by hand.
    Twin->ContactShadowLength = ContactShadowLength;
    Twin->bContactShadowLengthInWS = bContactShadowLengthInWS;
    Twin->ContactShadowCastingIntensity = ContactShadowCastingIntensity;
    Twin->ContactShadowNonCastingIntensity = ContactShadowNonCastingIntensity;
    Twin->ApplySettingsWithTarget(Scene);
  } else {
    SetLightingChannels(true, false, false);
    SetCastShadows(true);
    SetAffectTranslucentLighting(true);
    SetDiffuseScale(1.0f);
    SetSpecularScale(1.0f);
    if (Twin) {
      // Update and UpdateLight stop forwarding to the twin once bUsesSeparateSceneLight is false,
      // so it must be hidden here or it would keep lighting the scene. A later split gives it a
      // base intensity again, and the next update shows it.
      Twin->BaseIntensity = 0.0f;
      Twin->SetVisibility(false);
    }
  }
  MarkRenderStateDirty();
}

void ULD_DirectionalLightComponent::ApplyDynamicSettings(const FLD_DirectionalLightDynamicSettings& DynamicSettings) {
  SetIndirectLightingIntensity(DynamicSettings.IndirectLightingIntensity);
  SetVolumetricScatteringIntensity(DynamicSettings.VolumetricScatteringIntensity);
  SetLightColor(DynamicSettings.LightColor);
  SetTemperature(DynamicSettings.Temperature);
  SetBloomScale(DynamicSettings.BloomScale);
}

// Hides the light when its scaled intensity is practically zero. With a BaseIntensity of 10, an
// Alpha of 0.5 gives 5 and a visible light, while 0 gives 0 and a hidden one. Visibility is set
// only when it changes.
void ULD_DirectionalLightComponent::UpdateIntensityAndVisibility(float Alpha) {
  SetIntensity(Alpha * BaseIntensity);
  const bool bShouldBeVisible = Intensity > 0.0001f;
  if (bShouldBeVisible != IsVisible()) SetVisibility(bShouldBeVisible);
}

void ULD_DirectionalLightComponent::Update(float IntensityAlpha) {
  UpdateIntensityAndVisibility(IntensityAlpha);
  if (bUsesSeparateSceneLight && SceneLight) SceneLight->UpdateIntensityAndVisibility(IntensityAlpha);
}

// Does the work of Update and also steers the light. The rotation is written only if an axis
// differs by more than 0.0001 degrees, which spares transform updates for a light that stands
// still.
void ULD_DirectionalLightComponent::UpdateLight(float Alpha, const FRotator& Rotation) {
  UpdateIntensityAndVisibility(Alpha);
  const FRotator& Current = GetRelativeRotation();
  if (std::abs(Current.Pitch - Rotation.Pitch) > 0.0001 || std::abs(Current.Yaw - Rotation.Yaw) > 0.0001 ||
      std::abs(Current.Roll - Rotation.Roll) > 0.0001) {
    SetRelativeRotation(Rotation);
  }
  if (bDisableShadowsBelowHorizon) {
    // The light shines along its forward vector, so the negated Z says how high its source stands.
    // A pitch of -30 gives Z = -0.5, Up = 0.5 and an altitude of 30 degrees. The clamp keeps
    // rounding errors outside -1 to 1 from turning asin into NaN.
    const double Up = std::clamp(-Rotation.Vector().Z, -1.0, 1.0);
    const float Altitude = static_cast<float>(std::asin(Up)) * 57.295776f;
    // An altitude exactly at the cutoff counts as below it, so shadows are off there.
    const bool bCast = Altitude > ShadowDisableAltitude;
    if (bCast != CastShadows) SetCastShadows(bCast);
  }
  // The twin runs the same steps with its own BaseIntensity and shadow cutoff, so both lights stay
  // aligned while differing in strength.
  if (bUsesSeparateSceneLight && SceneLight) SceneLight->UpdateLight(Alpha, Rotation);
}

// ---- Sky sphere --------------------------------------------------------------------------------

ULD_SkySphereComponent::ULD_SkySphereComponent() {
  SetCastShadow(false);
  SetCollisionEnabled(ECollisionEnabled::NoCollision);
  bAffectDynamicIndirectLighting = false;
  bAffectDistanceFieldLighting = false;
}

// Does nothing without a rotation source, a collection or a collection instance, which leaves the
// previous material values in place. Directions and angles travel as vectors with a fourth
// component of 1.
void ULD_SkySphereComponent::UpdateCelestialParameters(const ULD_CelestialRotationComponent* Rotation,
                                                       const FLinearColor& MoonLightColor) {
  if (!Rotation || !CelestialParameterCollection) return;
  auto* Instance =
      UMaterialParameterCollectionSubsystem::GetParameterCollectionInstance(this, CelestialParameterCollection.Get());
  if (!Instance) return;
  auto Vector = [](const FVector& V) {
    return FLinearColor(static_cast<float>(V.X), static_cast<float>(V.Y), static_cast<float>(V.Z), 1.0f);
  };
  const FRotator Sun = Rotation->GetSunRotationRaw();
  const FRotator Moon = Rotation->GetMoonRotationRaw();
  Instance->SetVectorParameterValue("SunLightDirection", Vector(Sun.Vector()));
  Instance->SetVectorParameterValue("MoonLightDirection", Vector(Moon.Vector()));
  Instance->SetVectorParameterValue("MoonLightColor", MoonLightColor);
  Instance->SetScalarParameterValue("MoonAlpha", Rotation->GetMoonAlpha());
  Instance->SetScalarParameterValue("SunAlpha", Rotation->GetSunAlpha());
  // Negated so that the value grows as the sun climbs: a light pitched at -30 degrees is written
  // as 30. SunAngles below keeps the raw sign and packs roll, pitch and yaw into X, Y and Z.
  Instance->SetScalarParameterValue("SunPitch", static_cast<float>(-Sun.Pitch));
  Instance->SetVectorParameterValue("SunAngles", Vector(FVector(Sun.Roll, Sun.Pitch, Sun.Yaw)));
  Instance->SetVectorParameterValue("MoonAngles", Vector(FVector(Moon.Roll, Moon.Pitch, Moon.Yaw)));
  // The up axis turned half a turn about the forward vector: in effect the negated up axis.
  const FQuat MoonQuat = Moon.Quaternion();
  const FVector Forward = MoonQuat.GetForwardVector();
  const FVector XAxis = FQuat(Forward, 3.14159265358979).RotateVector(MoonQuat.GetUpVector()).GetSafeNormal();
  Instance->SetVectorParameterValue("MoonXAxis", Vector(XAxis));
  Instance->SetScalarParameterValue("CelestialElevationPhase", Rotation->GetCelestialElevationPhase());
}

// ---- Override volume ---------------------------------------------------------------------------

ALD_EnvironmentOverrideVolume::ALD_EnvironmentOverrideVolume() {
  PrimaryActorTick.bCanEverTick = false;
  if (UBrushComponent* Brush = GetBrushComponent()) {
    Brush->SetCollisionProfileName(FName("NoCollision"));
    Brush->SetGenerateOverlapEvents(false);
    Brush->SetMobility(EComponentMobility::Movable);
    // With a NoCollision profile the brush could otherwise go without a physics state; this flag
    // asks for one regardless.
    Brush->bAlwaysCreatePhysicsState = true;
  }
}

void ALD_EnvironmentOverrideVolume::BeginPlay() {
  Super::BeginPlay();
  if (UQD_LightDirectorSubsystem* Subsystem = UQD_LightDirectorSubsystem::Get(this)) Subsystem->AddOverrideVolume(this);
}

void ALD_EnvironmentOverrideVolume::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  // Unregisters before the base class ends play, mirroring BeginPlay, so the subsystem drops the
  // volume while it is still intact. A null subsystem is tolerated in both places.
  if (UQD_LightDirectorSubsystem* Subsystem = UQD_LightDirectorSubsystem::Get(this)) Subsystem->RemoveOverrideVolume(this);
  Super::EndPlay(EndPlayReason);
}
