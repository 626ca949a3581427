/*
 * Drives a level's lighting from the game clock and switches between lighting setups. Ticking and
 * component registration both lead to UpdateEnvironment, which reads the clock, lets the cycle
 * preset blend values into the actor's property structs and Settings, lays exposure on top, pushes
 * the structs into the components and finally feeds the staging material. That order matters,
 * because later steps read or override what earlier ones wrote. Prototype actors have no such
 * chain: one of them is shown and the others are hidden. The static lighting flag is shared by the
 * process, while ApplyLightingMode carries it into one world at a time.
 */
#include "KestruneGame/Environment/QD_EnvironmentActor.h"

#include <algorithm>

#include "Core/String.h"
#include "KestruneGame/Environment/QD_EnvironmentPresets.h"
#include "Object/Reflection.h"
#include "QD_TimeOfDaySubsystem.h"
#include "QD_TimeOfDaySubsystemActor.h"
#include "Render/MaterialInterface.h"
#include "Render/RenderCapabilities.h"
#include "World/ActorIterator.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_SkySphereComponent, KestruneGame) { R.Config("Engine"); }

QD_IMPLEMENT_CLASS(AQD_EnvironmentActor, KestruneGame) {
  R.Config("Engine");
  const EPropertyFlags Visible = CPF_BlueprintVisible;
  QD_PROPERTY(R, CustomizationType, CPF_Edit | Visible);
  QD_PROPERTY(R, CyclePreset, CPF_Edit | Visible);
  // The property structs are transient because they hold blended results, rewritten from the cycle
  // preset as the clock moves; lasting edits belong in the presets.
  QD_PROPERTY(R, DirectionalLightProperties, Visible | CPF_Transient);
  QD_PROPERTY(R, ExponentialHeightFogProperties, Visible | CPF_Transient);
  QD_PROPERTY(R, SkyAtmosphereProperties, Visible | CPF_Transient);
  QD_PROPERTY(R, SkySphereMaterialProperties, Visible | CPF_Transient);
  QD_PROPERTY(R, SkyLightProperties, Visible | CPF_Transient);
  QD_PROPERTY(R, TheatricalStagingProperties, Visible | CPF_Transient);
  QD_PROPERTY(R, DirectionalLightComponent, Visible);
  QD_PROPERTY(R, ExponentialHeightFogComponent, Visible);
  QD_PROPERTY(R, SkyAtmosphereComponent, Visible);
  QD_PROPERTY(R, SkyLightComponent, Visible);
  QD_PROPERTY(R, SkySphereComponent, Visible);
  QD_PROPERTY(R, TimeOfDay, Visible | CPF_Transient);
  QD_PROPERTY(R, TimeOfDayHourly, Visible | CPF_Transient);
  QD_FUNCTION(R, UpdateEnvironment, FUNC_Native | FUNC_BlueprintCallable);
}

QD_IMPLEMENT_CLASS(AQD_PrototypeEnvironmentActor, KestruneGame) {
  R.Config("Engine");
  QD_PROPERTY(R, ActiveEnvironment, CPF_Edit);
  QD_PROPERTY(R, DirectionalLightComponent, CPF_BlueprintVisible);
  QD_PROPERTY(R, ExponentialHeightFogComponent, CPF_BlueprintVisible);
  QD_PROPERTY(R, SkyAtmosphereComponent, CPF_BlueprintVisible);
  QD_PROPERTY(R, SkyLightComponent, CPF_BlueprintVisible);
  QD_FUNCTION(R, SetThisAsOnlyActiveEnvironment,
             FUNC_Native | FUNC_BlueprintCallable);
}

QD_IMPLEMENT_CLASS(AKestruneEnvironmentActor, KestruneGame) {
  R.Config("Engine");
  QD_PROPERTY(R, OnAnyPropertyChangedDelegate, CPF_BlueprintAssignable);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  // Both triggers only forward to virtual hooks that are empty in the base class, so calling them
  // has no effect until a subclass overrides the hook.
  QD_FUNCTION(R, TriggerEnvironmentSettingsUpdated, Callable);
  QD_FUNCTION(R, TriggerEnvironmentSwitched, Callable);
}

QD_IMPLEMENT_CLASS(UQD_EnvironmentFunctionLibrary, KestruneGame) {
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, IsUsingStaticLighting, Callable);
  QD_FUNCTION(R, SetUseStaticLighting, Callable,
             {"WorldContextObject"});
  QD_FUNCTION(R, SetUseDynamicLighting, Callable,
             {"WorldContextObject"});
  QD_FUNCTION(R, GetFogInscatteringColor, Callable,
             {"FogComponent"});
}

UQD_SkySphereComponent::UQD_SkySphereComponent() {
  SetMobility(EComponentMobility::Movable);
  // The sphere encloses the scene, so a shadow from it would darken everything inside; it is kept
  // out of indirect and distance field lighting and out of collision as well.
  SetCastShadow(false);
  bAffectDynamicIndirectLighting = false;
  bAffectDistanceFieldLighting = false;
  SetCollisionEnabled(ECollisionEnabled::NoCollision);
}

AQD_EnvironmentActor::AQD_EnvironmentActor() {
  PrimaryActorTick.bCanEverTick = true;
  PrimaryActorTick.bStartWithTickEnabled = true;
  // An unbound volume applies its post process wherever the camera is, so the actor's placement
  // and extent do not matter.
  bUnbound = true;
  DirectionalLightComponent = CreateDefaultSubobject<UDirectionalLightComponent>("DirectionalLight");
  ExponentialHeightFogComponent = CreateDefaultSubobject<UExponentialHeightFogComponent>("ExponentialHeightFog");
  SkyAtmosphereComponent = CreateDefaultSubobject<USkyAtmosphereComponent>("SkyAtmosphere");
  SkyLightComponent = CreateDefaultSubobject<USkyLightComponent>("SkyLight");
  SkySphereComponent = CreateDefaultSubobject<UQD_SkySphereComponent>("SkySphere");
  // The casts give the braced list a single element type; without them the different component
  // pointers would not form one initializer list.
  for (USceneComponent* Component : {static_cast<USceneComponent*>(DirectionalLightComponent.Get()),
                                     static_cast<USceneComponent*>(ExponentialHeightFogComponent.Get()),
                                     static_cast<USceneComponent*>(SkyAtmosphereComponent.Get()),
                                     static_cast<USceneComponent*>(SkyLightComponent.Get()),
                                     static_cast<USceneComponent*>(SkySphereComponent.Get())}) {
    Component->SetupAttachment(GetRootComponent());
  }
  // UpdateLightsAndSky turns the sun and changes light values at run time, which needs movable
  // components. The sky sphere sets the same mobility in its own constructor.
  DirectionalLightComponent->SetMobility(EComponentMobility::Movable);
  ExponentialHeightFogComponent->SetMobility(EComponentMobility::Movable);
  SkyAtmosphereComponent->SetMobility(EComponentMobility::Movable);
  SkyLightComponent->SetMobility(EComponentMobility::Movable);
}

void AQD_EnvironmentActor::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  UpdateEnvironment();
}

void AQD_EnvironmentActor::PostRegisterAllComponents() {
  // The base call goes first so that the components are registered before values are pushed into
  // them. Updating here gives the level its proper look before the first tick.
  Super::PostRegisterAllComponents();
  UpdateEnvironment();
}

void AQD_EnvironmentActor::UpdateEnvironment() {
  // Without a clock actor the last TimeOfDay stays in force and the rest of the update still runs
  // with it. The value is a fraction of the day: 0.75 gives 18 for TimeOfDayHourly.
  if (const AQD_TimeOfDaySubsystemActor* Clock = AQD_TimeOfDaySubsystemActor::Get(this)) {
    TimeOfDay = static_cast<float>(Clock->GetGameTimeOfDay().CurrentTime);
    TimeOfDayHourly = TimeOfDay * 24.0f;
  }
  const UQD_EnvironmentCyclePreset* Cycle = CyclePreset.Get();
  // This fills the property structs and Settings but touches no component. When no entry covers
  // the hour, or one of the two presets is null, it returns early and the values of the previous
  // update remain.
  if (Cycle) Cycle->ApplyToEnvironment(TimeOfDay, this);
  if (Cycle && Cycle->ExposurePreset) {
    // No wrap past midnight: an entry counts only when both ends hold.
    const float Hour = std::clamp(TimeOfDay, 0.0f, 1.0f) * 24.0f;
    // This must follow the blend above, which writes the same Settings and could replace the
    // exposure. The first matching entry wins, so at an hour shared by two entries the earlier one
    // in the array applies. A night from 22 to 6 needs two entries, 22 to 24 and 0 to 6, as a
    // single one would never match.
    for (const FQD_ExposurePresetEntry& E : Cycle->ExposurePreset->ExposureEntries) {
      if (!(E.StartTime <= Hour && Hour <= E.EndTime)) continue;
// Sets a value together with its override flag; post processing ignores a field whose flag is off.
#define QD_EXPOSURE(Field)             \
  Settings.Field = E.Field;            \
  Settings.bOverride_##Field = true;
      QD_EXPOSURE(AutoExposureBias)
      QD_EXPOSURE(AutoExposureMinBrightness)
      QD_EXPOSURE(AutoExposureMaxBrightness)
      QD_EXPOSURE(AutoExposureSpeedUp)
      QD_EXPOSURE(AutoExposureSpeedDown)
      QD_EXPOSURE(AutoExposureLowPercent)
      QD_EXPOSURE(AutoExposureHighPercent)
      QD_EXPOSURE(HistogramLogMin)
      QD_EXPOSURE(HistogramLogMax)
#undef QD_EXPOSURE
      break;
    }
  }
  // Needs the structs already blended for this hour, since it copies them into the components.
  UpdateLightsAndSky();
  if (Cycle) {
    // Ray traced shadows are set explicitly to on or off, not left to a default, so both lights
    // follow the renderer's current capability at each update.
    const uint8 RayTraced =
        RenderCapabilities::IsRayTracingEnabled() ? ECastRayTracedShadow::Enabled : ECastRayTracedShadow::Disabled;
    if (UDirectionalLightComponent* Sun = DirectionalLightComponent.Get()) {
      Sun->CastRaytracedShadow = RayTraced;
      // Makes the preset's contact shadow length count in world units instead of as a share of the
      // screen.
      Sun->bContactShadowLengthInWS = true;
      Sun->ContactShadowLength = Cycle->RayTracingProperties.ContactShadowLength;
      Sun->ContactShadowNonCastingIntensity = 1.0f;
    }
    if (USkyLightComponent* Sky = SkyLightComponent.Get()) Sky->CastRaytracedShadow = RayTraced;
  }
  // Runs without a cycle preset too; it depends only on the staging material held in the
  // properties.
  UpdateTheatricalStaging();
}

void AQD_EnvironmentActor::UpdateLightsAndSky() {
  const UQD_EnvironmentCyclePreset* Cycle = CyclePreset.Get();
  // With no cycle preset the components keep whatever values they already have.
  if (!Cycle) return;
  // The sun makes one full turn a day. At TimeOfDay 0.25 with a start angle of 30 the yaw is 0.25
  // * 360 + 30 = 120 degrees.
  const double Yaw = TimeOfDay * 360.0f + Cycle->DirectionalLightStartAngle;
  if (UDirectionalLightComponent* Sun = DirectionalLightComponent.Get()) {
    // The altitude is negated because a light shines along its forward axis: an altitude of 60
    // becomes a pitch of -60, pointing down at the ground.
    Sun->SetWorldRotation(FRotator(-Cycle->DirectionalLightAltitude, Yaw, 0.0));
  }
  // The atmosphere's light keeps its own angle; only the sun's yaw carries over.
  const FRotator AtmosphereLight(-SkyAtmosphereProperties.AtmosphereLightOverrideAngle, Yaw, 0.0);
  if (USkyAtmosphereComponent* Atmosphere = SkyAtmosphereComponent.Get()) {
    // The rotation's vector runs along the light's rays; negating it gives the direction back
    // towards the light.
    Atmosphere->OverrideAtmosphereLightDirection(0, -AtmosphereLight.Vector());
  }
  DirectionalLightProperties.ApplyTo(DirectionalLightComponent.Get());
  if (UExponentialHeightFogComponent* Fog = ExponentialHeightFogComponent.Get(); IsValid(Fog)) {
    ExponentialHeightFogProperties.ApplyTo(*Fog);
  }
  if (USkyAtmosphereComponent* Atmosphere = SkyAtmosphereComponent.Get(); IsValid(Atmosphere)) {
    SkyAtmosphereProperties.ApplyTo(*Atmosphere);
  }
  SkyLightProperties.ApplyTo(SkyLightComponent.Get());
  if (UQD_SkySphereComponent* Sphere = SkySphereComponent.Get()) {
    Sphere->SetStaticMesh(Cycle->SkySphereProperties.SkySphereMesh.Get());
    UMaterialInterface* Material = Cycle->SkySphereProperties.SkySphereMaterial.Get();
    if (IsValid(Material)) {
      UMaterialInstanceDynamic* Instance = Sphere->SkySphereMaterialInstance.Get();
      // The dynamic instance is reused while its parent is still the preset's material, otherwise
      // a new one would be created every frame. The component holds it by weak pointer, so it may
      // have gone and has to be checked first.
      if (!IsValid(Instance) || Instance->GetParentMaterial() != Material) {
        Instance = UMaterialInstanceDynamic::Create(Material, Sphere);
        Sphere->SkySphereMaterialInstance = Instance;
      }
      Sphere->SetMaterial(0, Instance);
    }
    // Receives the atmosphere light's rotation, not the sun's, so the sky material and the
    // atmosphere share one light direction. It is called even when the preset has no valid sky
    // material.
    ApplySkySphereMaterialParameters(Sphere, SkySphereMaterialProperties, AtmosphereLight);
  }
}

void AQD_EnvironmentActor::UpdateTheatricalStaging() {
  UMaterialInterface* Staging = TheatricalStagingProperties.TheatricalStagingMaterial.Get();
  if (!Staging) return;
  UMaterialInstanceDynamic* Found = nullptr;
  for (const FWeightedBlendable& Blendable : Settings.WeightedBlendables.Array) {
    auto* Instance = Cast<UMaterialInstanceDynamic>(Blendable.Object.Get());
    // Compares base materials rather than the instances themselves, so an instance added by an
    // earlier update is found again and the array does not grow by one each frame.
    if (IsValid(Instance) && Instance->GetBaseMaterial() == Staging->GetBaseMaterial()) {
      Found = Instance;
      break;
    }
  }
  if (!Found) {
    Found = UMaterialInstanceDynamic::Create(Staging, this);
    if (!Found) return;
    // Added at full weight; the look is then controlled through the material parameters set below.
    Settings.WeightedBlendables.Array.push_back(FWeightedBlendable{1.0f, Found});
  }
  TheatricalStagingProperties.ApplyToMaterial(Found);
}

// ---- Prototype environment ---------------------------------------------------------------------

AQD_PrototypeEnvironmentActor::AQD_PrototypeEnvironmentActor() {
  PrimaryActorTick.bCanEverTick = true;
  // Ticking is possible but starts off, as this actor has nothing to follow over time.
  PrimaryActorTick.bStartWithTickEnabled = false;
  bUnbound = true;
  DirectionalLightComponent = CreateDefaultSubobject<UDirectionalLightComponent>("DirectionalLight");
  ExponentialHeightFogComponent = CreateDefaultSubobject<UExponentialHeightFogComponent>("ExponentialHeightFog");
  SkyAtmosphereComponent = CreateDefaultSubobject<USkyAtmosphereComponent>("SkyAtmosphere");
  SkyLightComponent = CreateDefaultSubobject<USkyLightComponent>("SkyLight");
  for (USceneComponent* Component : {static_cast<USceneComponent*>(DirectionalLightComponent.Get()),
                                     static_cast<USceneComponent*>(ExponentialHeightFogComponent.Get()),
                                     static_cast<USceneComponent*>(SkyAtmosphereComponent.Get()),
                                     static_cast<USceneComponent*>(SkyLightComponent.Get())}) {
    Component->SetupAttachment(GetRootComponent());
  }
}

void AQD_PrototypeEnvironmentActor::PostInitializeComponents() {
  Super::PostInitializeComponents();
  // If several placed actors carry the flag, the first to get here clears it on the others it
  // finds, and those then skip this call. If none carries it, visibility stays as it was set up.
  if (ActiveEnvironment) SetThisAsOnlyActiveEnvironment();
}

void AQD_PrototypeEnvironmentActor::SetThisAsOnlyActiveEnvironment() {
  UWorld* World = GetWorld();
  if (!World) return;
  // Visits this actor as well, so one loop both shows the chosen environment and hides the others,
  // leaving a single flag set among the valid actors visited.
  for (TActorIterator<AQD_PrototypeEnvironmentActor> It(World); It; ++It) {
    AQD_PrototypeEnvironmentActor* Actor = *It;
    if (!IsValid(Actor)) continue;
    const bool bActive = Actor == this;
    Actor->ActiveEnvironment = bActive;
    for (USceneComponent* Component : {static_cast<USceneComponent*>(Actor->DirectionalLightComponent.Get()),
                                       static_cast<USceneComponent*>(Actor->ExponentialHeightFogComponent.Get()),
                                       static_cast<USceneComponent*>(Actor->SkyAtmosphereComponent.Get()),
                                       static_cast<USceneComponent*>(Actor->SkyLightComponent.Get())}) {
      if (Component) Component->SetVisibility(bActive, true);
    }
    // Hiding components does not stop a volume's post process, so that is switched separately.
    Actor->bEnabled = bActive;
  }
}

// ---- Lighting mode -----------------------------------------------------------------------------

namespace {
// One switch for every world of the process.
bool bUseStaticLighting = false;
}  // namespace

bool UQD_EnvironmentFunctionLibrary::IsUsingStaticLighting() { return bUseStaticLighting; }

void UQD_EnvironmentFunctionLibrary::SetUseStaticLighting(UObject* WorldContextObject) {
  if (bUseStaticLighting) return;
  // The flag has to change before ApplyLightingMode runs, because that method reads the mode from
  // it. With a null context or no world, only the flag changes.
  bUseStaticLighting = true;
  if (UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr) ApplyLightingMode(World);
}

void UQD_EnvironmentFunctionLibrary::SetUseDynamicLighting(UObject* WorldContextObject) {
  // The mirror of SetUseStaticLighting: a call while dynamic lighting is already on returns
  // without walking the actors or levels.
  if (!bUseStaticLighting) return;
  bUseStaticLighting = false;
  if (UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr) ApplyLightingMode(World);
}

void UQD_EnvironmentFunctionLibrary::ApplyLightingMode(UWorld* World) {
  if (!World) return;
  const bool bStatic = bUseStaticLighting;
  for (TActorIterator<AQD_EnvironmentActor> It(World); It; ++It) {
    AQD_EnvironmentActor* Actor = *It;
    if (!IsValid(Actor) || Actor->IsActorBeingDestroyed()) continue;
    TArray<USceneComponent*> Components;
    Actor->GetComponents(Components);
    // Passing true carries the visibility on to child components. Together with bEnabled below,
    // this removes both the lights and the post process of the actor in static mode and restores
    // them in dynamic mode.
    for (USceneComponent* Component : Components) Component->SetVisibility(!bStatic, true);
    Actor->bEnabled = !bStatic;
  }
  for (ULevelStreaming* Streaming : World->GetStreamingLevels()) {
    if (!IsValid(Streaming)) continue;
    // The baked level is recognised by its package name alone, in any letter case. Only the first
    // match is switched, so a second level with such a name would be left as it is.
    if (!Streaming->GetWorldAssetPackageName().Contains("StaticLight", ESearchCase::IgnoreCase)) continue;
    // Blocking makes the level arrive or leave in one go, instead of streaming over several frames
    // with the actors' lighting already switched.
    Streaming->bShouldBlockOnLoad = true;
    Streaming->bShouldBlockOnUnload = true;
    Streaming->SetShouldBeLoaded(bStatic);
    Streaming->SetShouldBeVisible(bStatic);
    break;
  }
}

FLinearColor UQD_EnvironmentFunctionLibrary::GetFogInscatteringColor(UExponentialHeightFogComponent* FogComponent) {
  return FogComponent ? FogComponent->FogInscatteringLuminance : FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
}
