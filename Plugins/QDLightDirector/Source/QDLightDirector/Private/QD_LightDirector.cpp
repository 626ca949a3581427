/*
 * Drives the sun, moon, sky, fog, sky light and post process of a level from one preset and a
 * running time of day. ApplyPreset pushes the settings that do not depend on time, at
 * initialisation and whenever the preset reports a change, while Tick recomputes the rest through
 * UpdateLighting. There TotalTime becomes a celestial rotation, its elevation phase blends the
 * day, dawn-dusk and night states, and weighted override volumes are laid on top before the result
 * reaches the components. ApplyPreset replaces the post process settings wholesale, so
 * UpdateLighting has to follow it. A registered player controller supplies the pawn for the
 * tracking source, which both followers, the post process and the volume test share.
 */
#include "QD_LightDirector.h"

#include <algorithm>
#include <cmath>

#include "Core/String.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/StaticMeshComponent.h"
#include "LD_CelestialRotationComponent.h"
#include "LD_ConsoleVariables.h"
#include "LD_Preset.h"
#include "LD_SceneComponents.h"
#include "LD_TrackingComponents.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_LightDirectorSubsystem.h"
#include "QD_TimeOfDaySubsystem.h"
#include "QD_TimeOfDaySubsystemActor.h"
#include "Render/AtmosphereComponents.h"
#include "Render/MaterialInterface.h"
#include "Render/MaterialParameterCollection.h"
#include "Render/PostProcessComponents.h"
#include "Render/RenderCapabilities.h"
#include "Core/Console.h"
#include "World/Scalability.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AQD_LightDirector, QDLightDirector) {
  R.Config("Engine");
  // Preset and TotalTime are the two inputs open to editing; the entries marked only
  // CPF_BlueprintVisible are results and components exposed for scripts to look at.
  QD_PROPERTY(R, Preset, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, TotalTime, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, ClosestPreset, CPF_BlueprintVisible);
  QD_PROPERTY(R, DebugSunPitch, CPF_BlueprintVisible);
  QD_PROPERTY(R, DebugMoonPitch, CPF_BlueprintVisible);
  QD_PROPERTY(R, DebugSunAlpha, CPF_BlueprintVisible);
  QD_PROPERTY(R, DebugMoonAlpha, CPF_BlueprintVisible);
  QD_PROPERTY(R, DebugIsDay, CPF_BlueprintVisible);
  QD_PROPERTY(R, Root, CPF_BlueprintVisible);
  QD_PROPERTY(R, Sun, CPF_BlueprintVisible);
  QD_PROPERTY(R, Moon, CPF_BlueprintVisible);
  QD_PROPERTY(R, SunSceneLight, CPF_BlueprintVisible);
  QD_PROPERTY(R, MoonSceneLight, CPF_BlueprintVisible);
  QD_PROPERTY(R, SkyAtmosphere, CPF_BlueprintVisible);
  QD_PROPERTY(R, CelestialRotation, CPF_BlueprintVisible);
  QD_PROPERTY(R, SkySphere, CPF_BlueprintVisible);
  QD_PROPERTY(R, PostProcess, CPF_BlueprintVisible);
  QD_PROPERTY(R, SkyLight, CPF_BlueprintVisible);
  QD_PROPERTY(R, TrackingSource, CPF_BlueprintVisible);
  QD_PROPERTY(R, FogFollower, CPF_BlueprintVisible);
  QD_PROPERTY(R, ExponentialHeightFog, CPF_BlueprintVisible);
  QD_PROPERTY(R, CameraFollower, CPF_BlueprintVisible);
  // Bookkeeping of the running actor. CPF_Transient keeps these references out of saved data,
  // since they are rebuilt or bound again at run time.
  QD_PROPERTY(R, CameraFollowMeshes, CPF_Transient);
  QD_PROPERTY(R, CachedTimeOfDaySubsystem, CPF_Transient);
  QD_PROPERTY(R, BoundPreset, CPF_Transient);
  QD_PROPERTY(R, BoundPC, CPF_Transient);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, GetTrackingSource, Callable);
  QD_FUNCTION(R, RegisterPlayerController, Callable, {"InPC"});
  QD_FUNCTION(R, UnregisterPlayerController, Callable, {"InPC"});
  QD_FUNCTION(R, SetTrackingTarget, Callable, {"Pawn"});
  QD_FUNCTION(R, RefreshCameraFollowMeshes, Callable);
  // Registered without the BlueprintCallable flag because it is an event handler, bound in
  // RegisterPlayerController, and not an entry point for scripts.
  QD_FUNCTION(R, HandlePossessedPawnChanged, FUNC_Native,
             {"OldPawn", "NewPawn"});
}

// Builds the component tree with defaults that hold until ApplyPreset overwrites many of them. Sun
// and Moon each get a partner scene light, created hidden and linked through SetSceneLight, so
// that the light in the sky and the light on the scene can be separate.
AQD_LightDirector::AQD_LightDirector() {
  PrimaryActorTick.bCanEverTick = true;
  PrimaryActorTick.bStartWithTickEnabled = true;

  Root = CreateDefaultSubobject<USceneComponent>("Root");
  SetRootComponent(Root.Get());

  Sun = CreateDefaultSubobject<ULD_DirectionalLightComponent>("Sun");
  Sun->SetupAttachment(Root.Get());
  Sun->SetAtmosphereSunLight(true);
  // Atmosphere slot 0 belongs to the sun and slot 1 to the moon. UpdateAtmosphereAndSky overrides
  // light directions under these same numbers, so the two places must change together.
  Sun->SetAtmosphereSunLightIndex(0);
  // The four directional lights start with distinct priorities, 0 to 3, which leaves no tie
  // between them where forward shading has to pick a single directional light.
  Sun->SetForwardShadingPriority(0);
  Sun->SetIndirectLightingIntensity(1.0f);
  // The length counts as 150 world units because of the flag set on the next line; without that
  // flag it would be read as a screen-space length.
  Sun->ContactShadowLength = 150.0f;
  Sun->bContactShadowLengthInWS = true;
  Sun->ContactShadowCastingIntensity = 0.0f;
  Sun->ContactShadowNonCastingIntensity = 1.0f;
  Sun->bAllowMegaLights = false;

  Moon = CreateDefaultSubobject<ULD_DirectionalLightComponent>("Moon");
  Moon->SetupAttachment(Root.Get());
  Moon->SetForwardShadingPriority(1);
  Moon->SetAtmosphereSunLightIndex(1);
  Moon->bAllowMegaLights = false;

  SunSceneLight = CreateDefaultSubobject<ULD_DirectionalLightComponent>("SunSceneLight");
  SunSceneLight->SetupAttachment(Root.Get());
  SunSceneLight->SetAtmosphereSunLight(false);
  SunSceneLight->SetForwardShadingPriority(2);
  SunSceneLight->SetVisibility(false);
  SunSceneLight->bAllowMegaLights = false;
  Sun->SetSceneLight(SunSceneLight.Get());

  MoonSceneLight = CreateDefaultSubobject<ULD_DirectionalLightComponent>("MoonSceneLight");
  MoonSceneLight->SetupAttachment(Root.Get());
  MoonSceneLight->SetAtmosphereSunLight(false);
  MoonSceneLight->SetForwardShadingPriority(3);
  MoonSceneLight->SetVisibility(false);
  MoonSceneLight->bAllowMegaLights = false;
  Moon->SetSceneLight(MoonSceneLight.Get());

  SkyAtmosphere = CreateDefaultSubobject<USkyAtmosphereComponent>("SkyAtmosphere");
  SkyAtmosphere->SetupAttachment(Root.Get());
  CelestialRotation = CreateDefaultSubobject<ULD_CelestialRotationComponent>("CelestialRotation");
  SkySphere = CreateDefaultSubobject<ULD_SkySphereComponent>("SkySphere");
  SkySphere->SetupAttachment(Root.Get());
  PostProcess = CreateDefaultSubobject<ULD_TrackingPostProcessComponent>("PostProcess");
  PostProcess->SetupAttachment(Root.Get());
  SkyLight = CreateDefaultSubobject<USkyLightComponent>("Skylight");
  SkyLight->SetupAttachment(Root.Get());
  SkyLight->SetMobility(EComponentMobility::Movable);
  SkyLight->SetRealTimeCapture(true);
  TrackingSource = CreateDefaultSubobject<ULD_TrackingSourceComponent>("TrackingSource");

  // Moves in height only, towards the ground. The fog component hangs below it, so the fog layer
  // rises and sinks with the terrain under the tracked target.
  FogFollower = CreateDefaultSubobject<ULD_TargetFollowerComponent>("FogFollower");
  FogFollower->SetupAttachment(Root.Get());
  FogFollower->FollowXY = false;
  FogFollower->HeightMode = ELD_FollowerHeightMode::SnapToGround;
  FogFollower->InterpSpeed = 3.0f;
  ExponentialHeightFog = CreateDefaultSubobject<UExponentialHeightFogComponent>("ExponentialHeightFog");
  ExponentialHeightFog->SetupAttachment(FogFollower.Get());
  ExponentialHeightFog->SetMobility(EComponentMobility::Movable);
  ExponentialHeightFog->SetVolumetricFog(true);

  CameraFollower = CreateDefaultSubobject<ULD_TargetFollowerComponent>("CameraFollower");
  CameraFollower->SetupAttachment(Root.Get());
  CameraFollower->FollowXY = true;
  // Without this override the follower would use the tracking source's own choice of target.
  // Meshes attached here are meant to stay around the view, so it takes the active camera instead.
  CameraFollower->OverrideTrackingMode = true;
  CameraFollower->TrackingMode = ELD_TrackingMode::ActiveCamera;
  CameraFollower->HeightMode = ELD_FollowerHeightMode::FollowTarget;
  CameraFollower->InterpSpeed = 0.0f;
}

// Covers an actor that is destroyed without EndPlay, which can happen because the subscription is
// made in PostInitializeComponents, before play begins. After a normal EndPlay the handle is
// already reset and nothing is removed here.
AQD_LightDirector::~AQD_LightDirector() {
  if (ScalabilityHandle.IsValid()) Scalability::OnScalabilitySettingsChanged.Remove(ScalabilityHandle);
}

// ---- Lifecycle ---------------------------------------------------------------------------------

void AQD_LightDirector::PostInitializeComponents() {
  Super::PostInitializeComponents();
  ULD_TrackingSourceComponent* Source = TrackingSource.Get();
  // The followers and the post process do not look up the tracking source themselves at this
  // point; they are handed the one shared component, so a change of target reaches all of them.
  if (FogFollower) FogFollower->SetTrackingSource(Source);
  if (CameraFollower) CameraFollower->SetTrackingSource(Source);
  if (ULD_TrackingPostProcessComponent* Post = PostProcess.Get()) {
    Post->BindTrackingSource(Source);
    Post->UpdateTargetDistance();
    Post->RestartUpdateTimer();
  }

  // The handle belongs to the preset that was bound last, which may differ from the current Preset
  // because that property can be edited. Removing it from BoundPreset first prevents a second
  // subscription when this method runs again.
  if (ULD_Preset* Bound = BoundPreset.Get()) Bound->OnPresetChanged.Remove(PresetChangedHandle);
  PresetChangedHandle.Reset();
  if (ULD_Preset* Current = Preset.Get()) {
    // The preset can outlive this actor, so the callback holds a weak pointer and does nothing
    // once the actor is gone.
    TWeakObjectPtr<AQD_LightDirector> WeakThis(this);
    PresetChangedHandle = Current->OnPresetChanged.AddLambda([WeakThis] {
      if (AQD_LightDirector* Self = WeakThis.Get()) {
        Self->ApplyPreset();
        Self->UpdateLighting();
      }
    });
  }
  BoundPreset = Preset;

  // The handle doubles as a flag: a repeated call finds it valid and does not subscribe a second
  // time.
  if (!ScalabilityHandle.IsValid()) {
    TWeakObjectPtr<AQD_LightDirector> WeakThis(this);
    ScalabilityHandle = Scalability::OnScalabilitySettingsChanged.AddLambda([WeakThis](const Scalability::FQualityLevels& Levels) {
      if (AQD_LightDirector* Self = WeakThis.Get()) Self->SetLowQualityFromLevel(Levels.GlobalIlluminationQuality);
    });
  }
  // The event reports later changes only, so the present level is fed in once here, ahead of the
  // first UpdateLighting.
  SetLowQualityFromLevel(Scalability::GetQualityLevels().GlobalIlluminationQuality);

  ApplyPreset();
  UpdateLighting();
}

void AQD_LightDirector::BeginPlay() {
  Super::BeginPlay();
  RefreshCameraFollowMeshes();
  UWorld* World = GetWorld();
  // Until this is set, or in a world without the subsystem, Tick leaves TotalTime alone and the
  // lighting stays at the time stored in the property.
  CachedTimeOfDaySubsystem = World ? World->GetSubsystem<UQD_TimeOfDaySubsystem>() : nullptr;
  if (UQD_LightDirectorSubsystem* Subsystem = UQD_LightDirectorSubsystem::Get(this)) Subsystem->RegisterDirector(this);
}

void AQD_LightDirector::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  if (const UQD_TimeOfDaySubsystem* Clock = CachedTimeOfDaySubsystem.Get()) {
    if (const auto* ClockActor = Cast<AQD_TimeOfDaySubsystemActor>(Clock->GetActor()); IsValid(ClockActor)) {
      const FQD_GameTimeOfDay& Time = ClockActor->GetGameTimeOfDay();
      // Days and time of day are added as one number and scaled by 2400 units per day. With
      // DaysPassed 2 and CurrentTime 0.25 the result is 2.25 * 2400 = 5400.
      TotalTime = (static_cast<float>(Time.DaysPassed) + static_cast<float>(Time.CurrentTime)) * 2400.0f;
    }
  }
  // The weights must be advanced first, because UpdateLighting reads them through
  // EvaluateFrameState; the other order would show each volume one frame late.
  UpdateOverrideVolumeWeights(DeltaSeconds);
  UpdateLighting();
}

void AQD_LightDirector::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (ScalabilityHandle.IsValid()) Scalability::OnScalabilitySettingsChanged.Remove(ScalabilityHandle);
  // Resetting the handle tells the destructor that the subscription is gone.
  ScalabilityHandle.Reset();
  if (UQD_LightDirectorSubsystem* Subsystem = UQD_LightDirectorSubsystem::Get(this)) Subsystem->UnregisterDirector(this);
  Super::EndPlay(EndPlayReason);
}

// ---- Player and tracking -----------------------------------------------------------------------

void AQD_LightDirector::RegisterPlayerController(APlayerController* InPC) {
  // A null controller or the one already bound changes nothing, so repeated registration does not
  // add a second handler.
  if (!InPC || InPC == BoundPC.Get()) return;
  // One controller is followed at a time. The previous one must let go, or its pawn changes would
  // keep redirecting the tracking target.
  if (APlayerController* Previous = BoundPC.Get()) Previous->OnPossessedPawnChanged.RemoveAll(this);
  BoundPC = InPC;
  InPC->OnPossessedPawnChanged.AddUObject(this, &AQD_LightDirector::HandlePossessedPawnChanged);
  // The event fires on later changes, so the pawn possessed right now is passed on by hand. A
  // controller without a pawn clears the target.
  SetTrackingTarget(InPC->GetPawn());
}

void AQD_LightDirector::UnregisterPlayerController(APlayerController* InPC) {
  APlayerController* Bound = BoundPC.Get();
  // A controller that is not the bound one is ignored, so a late unregister from an earlier
  // controller cannot clear the target of its successor.
  if (!InPC || InPC != Bound) return;
  Bound->OnPossessedPawnChanged.RemoveAll(this);
  BoundPC = nullptr;
  if (TrackingSource) TrackingSource->ClearTrackingTarget();
}

ULD_TrackingSourceComponent* AQD_LightDirector::GetTrackingSource() const { return TrackingSource.Get(); }

void AQD_LightDirector::HandlePossessedPawnChanged(APawn* OldPawn, APawn* NewPawn) { SetTrackingTarget(NewPawn); }

void AQD_LightDirector::SetTrackingTarget(APawn* Pawn) {
  ULD_TrackingSourceComponent* Source = TrackingSource.Get();
  if (!Source) return;
  // A pawn that is missing or on its way out clears the target, so that the source does not go on
  // tracking a dying actor.
  if (!IsValid(Pawn) || Pawn->IsActorBeingDestroyed()) {
    Source->ClearTrackingTarget();
    return;
  }
  Source->SetTrackingTarget(Pawn);
}

void AQD_LightDirector::RefreshCameraFollowMeshes() {
  if (!GetWorld()) return;
  std::erase_if(CameraFollowMeshes, [](const TObjectPtr<UStaticMeshComponent>& Mesh) {
    return !IsValid(Mesh.Get()) || Mesh->IsBeingDestroyed();
  });
  // Strays of an earlier run: transient instance meshes under the camera follower we no longer list.
  TArray<UStaticMeshComponent*> Meshes;
  // Fills a separate array, so destroying components inside the loop does not disturb the
  // iteration.
  GetComponents(Meshes);
  for (UStaticMeshComponent* Mesh : Meshes) {
    const bool bListed = std::find(CameraFollowMeshes.begin(), CameraFollowMeshes.end(), Mesh) != CameraFollowMeshes.end();
    // A mesh has to pass all of these tests to be destroyed. One attached elsewhere, or made as a
    // default subobject, stays.
    if (!bListed && Mesh->HasAnyFlags(RF_Transient) && Mesh->CreationMethod == EComponentCreationMethod::Instance &&
        Mesh->GetAttachParent() == CameraFollower.Get() && Mesh->GetOwner() == this) {
      Mesh->DestroyComponent();
    }
  }

  // The static empty array gives the reference below something lasting to bind to when there is no
  // valid preset, and lets the other branch refer to the preset's array without a copy.
  static const TArray<FLD_CameraFollowMeshEntry> NoEntries;
  const TArray<FLD_CameraFollowMeshEntry>& Entries =
      IsValid(Preset.Get()) ? Preset->CameraFollowerSettings.Meshes : NoEntries;
  // Shrinks from the back so that the remaining meshes keep their index. With 3 meshes and 1
  // entry, meshes 2 and 1 are destroyed and mesh 0 is reused.
  while (CameraFollowMeshes.size() > Entries.size()) {
    if (UStaticMeshComponent* Last = CameraFollowMeshes.back().Get()) Last->DestroyComponent();
    CameraFollowMeshes.pop_back();
  }
  while (CameraFollowMeshes.size() < Entries.size()) {
    // RF_Transient keeps the mesh out of saved data. Together with the Instance creation method
    // and the attachment to CameraFollower, it is also what the sweep above uses to recognise a
    // stray, so these marks must stay in step with that test.
    auto* Mesh = NewObject<UStaticMeshComponent>(this, UStaticMeshComponent::StaticClass(), NAME_None, RF_Transient);
    Mesh->CreationMethod = EComponentCreationMethod::Instance;
    Mesh->SetupAttachment(CameraFollower.Get());
    Mesh->SetMobility(EComponentMobility::Movable);
    Mesh->SetCastShadow(false);
    Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Mesh->SetGenerateOverlapEvents(false);
    Mesh->bAffectDynamicIndirectLighting = false;
    Mesh->bAffectDistanceFieldLighting = false;
    Mesh->RegisterComponent();
    AddInstanceComponent(Mesh);
    CameraFollowMeshes.push_back(Mesh);
  }

  TArray<FLD_FollowerChildHeightCap> Caps;
  for (size_t I = 0; I < Entries.size(); ++I) {
    UStaticMeshComponent* Mesh = CameraFollowMeshes[I].Get();
    const FLD_CameraFollowMeshEntry& Entry = Entries[I];
    const FString Wanted = Entry.Mesh ? Entry.Mesh->GetName() : FString("CameraFollowMesh");
    // Compares without the number suffix that MakeUniqueObjectName may add. A mesh called Dome_3
    // for the asset Dome already matches and is not renamed again at each refresh.
    if (Mesh->GetFName().GetPlainNameString() != Wanted) {
      Mesh->Rename(*MakeUniqueObjectName(this, UStaticMeshComponent::StaticClass(), FName(*Wanted)).ToString());
    }
    Mesh->SetVisibleInRayTracing(Entry.VisibleInRayTracing);
    Mesh->SetStaticMesh(Entry.Mesh.Get());
    // Both a mesh and a material are required. An entry lacking either keeps its slot, so the
    // indices still line up, but its component is hidden.
    const bool bShown = Entry.Mesh && Entry.Material;
    if (bShown) Mesh->SetMaterial(0, Entry.Material.Get());
    Mesh->SetRelativeScale3D(Entry.Scale);
    Mesh->SetVisibility(bShown);
    const FVector Relative = Mesh->GetRelativeLocation();
    // Clears a height offset left on a reused mesh, while X and Y stay as they are.
    Mesh->SetRelativeLocation(FVector(Relative.X, Relative.Y, 0.0));
    if (Entry.UseMaxHeightZ) Caps.push_back(FLD_FollowerChildHeightCap{Mesh, Entry.MaxHeightZ});
  }
  // The caps are rebuilt from nothing and replace the old list, so meshes destroyed above and
  // entries that dropped their cap do not linger in it. An empty list is assigned as well.
  if (CameraFollower) CameraFollower->ChildHeightCaps = std::move(Caps);
}

// ---- Static settings ---------------------------------------------------------------------------

void AQD_LightDirector::ApplyPreset() {
  ULD_Preset* P = Preset.Get();
  if (!IsValid(P)) {
    // Even without a preset the refresh must run, as it removes the meshes that an earlier preset
    // created.
    RefreshCameraFollowMeshes();
    return;
  }
  if (Sun) Sun->ApplySettings(P->SunLightSettings);
  if (Moon) Moon->ApplySettings(P->MoonLightSettings);
  if (CelestialRotation) {
    CelestialRotation->RotationSettings = P->CelestialRotationSettings;
    CelestialRotation->DayLightFraction = P->WorldSettings.DayLightFraction;
  }
  if (ExponentialHeightFog) {
    if (!ExponentialHeightFog->bEnableVolumetricFog) ExponentialHeightFog->SetVolumetricFog(true);
    ExponentialHeightFog->SetInscatteringColorCubemap(P->ExponentialHeightFogSettings.InscatteringColorCubemap.Get());
  }
  if (TrackingSource) {
    // Restarts the timer along with the new interval. The interval is held at 0.01 or more, so a
    // preset value of 0 or below cannot ask for a zero or negative wait.
    TrackingSource->GroundQueryTimer = 0.0f;
    TrackingSource->GroundQueryInterval = std::max(P->ExponentialHeightFogSettings.HeightQueryInterval, 0.01f);
  }
  if (FogFollower) {
    FogFollower->SetHeightOffset(P->ExponentialHeightFogSettings.HeightOffset);
    FogFollower->SetHeightClampZ(P->ExponentialHeightFogSettings.HeightClampZ);
  }
  if (CameraFollower) {
    const FLD_CameraFollowerSettings& C = P->CameraFollowerSettings;
    CameraFollower->InterpSpeed = C.InterpSpeed;
    CameraFollower->HeightMode = C.HeightMode;
    CameraFollower->SetHeightClampZ(C.HeightClampZ);
    CameraFollower->SetHeightOffset(C.HeightOffset);
  }
  if (TrackingSource) {
    TrackingSource->OverrideGroundQueryMode = P->GroundTrackingSettings.OverrideGroundQueryMode;
    TrackingSource->GroundQueryMode = P->GroundTrackingSettings.GroundQueryMode;
    TrackingSource->GroundHeightMPC = P->GroundTrackingSettings.GroundHeightMPC;
    TrackingSource->GroundHeightParameterName = P->GroundTrackingSettings.GroundHeightParameterName;
    TrackingSource->OverrideVolumeQueryMode = P->VolumeTrackingSettings.OverrideVolumeQueryMode;
    TrackingSource->VolumeQueryMode = P->VolumeTrackingSettings.VolumeQueryMode;
  }
  RefreshCameraFollowMeshes();
  if (USkyAtmosphereComponent* Sky = SkyAtmosphere.Get()) {
    Sky->AerialPerspectiveStartDepth = P->SkyAtmosphereSettings.AerialPerspectiveStartDepth;
    Sky->AerialPespectiveViewDistanceScale = P->SkyAtmosphereSettings.AerialPerspectiveViewDistanceScale;
    Sky->AtmosphereHeight = P->SkyAtmosphereSettings.AtmosphereHeight;
    Sky->MultiScatteringFactor = P->SkyAtmosphereSettings.MultiScatteringFactor;
    Sky->MarkRenderStateDirty();
  }
  if (ULD_SkySphereComponent* Sphere = SkySphere.Get()) {
    const FLD_SkySettings& S = P->SkySettings;
    Sphere->SetRelativeScale3D(S.SkySphereScale);
    if (UMaterialInterface* SkyMaterial = S.SkyMaterial.Get(); IsValid(SkyMaterial)) {
      auto* Current = Cast<UMaterialInstanceDynamic>(Sphere->GetMaterial(0));
      // Keeps the existing dynamic instance, with the parameters already written to it, while its
      // parent is still the wanted material. A new one is created only for a missing or differing
      // parent.
      if (!IsValid(Current) || Current->GetParentMaterial() != SkyMaterial) {
        Sphere->SetMaterial(0, UMaterialInstanceDynamic::Create(SkyMaterial, Sphere));
      }
    }
    Sphere->CelestialParameterCollection = S.MaterialParameterCollection;
    Sphere->SetStaticMesh(S.SkySphereMesh.Get());
  }
  if (USkyLightComponent* Light = SkyLight.Get()) {
    const FLD_SkylightSettings& S = P->SkyLightSettings;
    // A cubemap and real-time capture exclude each other here: with a cubemap the capture is
    // switched off and the cubemap becomes the source, without one the light captures the scene.
    Light->SetRealTimeCapture(!S.CubeMap);
    Light->SetSourceType(S.CubeMap ? ESkyLightSourceType::SLS_SpecifiedCubemap : ESkyLightSourceType::SLS_CapturedScene);
    if (S.CubeMap) Light->SetCubemap(S.CubeMap.Get());
    Light->OcclusionMaxDistance = S.OcclusionMaxDistance;
    Light->OcclusionCombineMode = S.OcclusionCombineMode;
    Light->SetOcclusionContrast(S.Contrast);
    Light->SetOcclusionExponent(S.OcclusionExponent);
    Light->SetMinOcclusion(S.MinOcclusion);
    Light->SetOcclusionTint(S.OcclusionTint);
    // The lower hemisphere is part of the captured lighting, so a change needs a new capture. The
    // comparison avoids asking for one when the preset is applied again with the same values.
    if (Light->bLowerHemisphereIsBlack != S.bLowerHemisphereIsBlack || !(Light->LowerHemisphereColor == S.LowerHemisphereColor)) {
      Light->bLowerHemisphereIsBlack = S.bLowerHemisphereIsBlack;
      Light->LowerHemisphereColor = S.LowerHemisphereColor;
      Light->SetCaptureIsDirty();
    }
    Light->MarkRenderStateDirty();
  }
  ULD_DynamicPreset* Dynamic = P->DynamicOverrides.Get();
  ULD_TrackingPostProcessComponent* Post = PostProcess.Get();
  UPostProcessComponent* Internal = Post ? Post->PostProcessInternal.Get() : nullptr;
  if (IsValid(Dynamic) && Internal) {
    // Overwrites the whole struct, including the blendables and the exposure values written by the
    // last frame. That is why the material instance is built again below.
    Internal->Settings = Dynamic->PostProcessSettings;
    Post->DepthOfFieldSettings = Dynamic->PostProcessSettingsDepthOfFieldSettings;
    UMaterialInterface* Material = Dynamic->PostProcessMaterialSettings.PostProcessMaterial.Get();
    if (!Material) {
      // Drops blendables that came along with the copied settings, so no material remains when the
      // preset names none.
      Internal->Settings.WeightedBlendables.Array.clear();
    } else if (UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Material, Internal)) {
      // The blendable holds a dynamic instance at full weight instead of the material itself,
      // because ApplyDynamicOverrides writes blended parameters into it.
      Internal->Settings.WeightedBlendables.Array = {FWeightedBlendable{1.0f, Instance}};
      Internal->MarkRenderStateDirty();
    }
  }
}

// ---- Every frame -------------------------------------------------------------------------------

void AQD_LightDirector::UpdateLighting() {
  if (!IsValid(Preset.Get()) || !CelestialRotation) return;
  // The factor is 1/2400 and undoes the scaling in Tick, so the component receives days: 5400
  // becomes about 2.25.
  CelestialRotation->Update(TotalTime * 0.00041666668f);
  // Has to come after the rotation update, since the blend between day and night reads the
  // elevation phase of the rotation component.
  ApplyDynamicOverrides();
  if (Sun) Sun->UpdateLight(CelestialRotation->GetSunAlpha(), CelestialRotation->GetSunRotationForLights());
  if (Moon) Moon->UpdateLight(CelestialRotation->GetMoonAlpha(), CelestialRotation->GetMoonRotationForLights());
  // Light that shines downwards has a negative pitch, so the sign is flipped to read as height
  // above the horizon: a raw pitch of -30 shows as 30.
  DebugSunPitch = static_cast<float>(-CelestialRotation->GetSunRotationRaw().Pitch);
  DebugMoonPitch = static_cast<float>(-CelestialRotation->GetMoonRotationRaw().Pitch);
  DebugSunAlpha = CelestialRotation->GetSunAlpha();
  DebugMoonAlpha = CelestialRotation->GetMoonAlpha();
  DebugIsDay = ULD_CelestialRotationComponent::IsAboveHorizon(CelestialRotation->GetSunRotationRaw());
  // Runs after the lights have been updated because it reads the moon's light colour.
  UpdateAtmosphereAndSky();
}

namespace {
// Hardware ray tracing: the renderer can trace and Lumen is told to use it.
bool IsHardwareRayTracingActive() {
  // The variable is looked up once and the pointer kept, while its value is read on each call, so
  // toggling it takes effect in the next frame.
  static IConsoleVariable* const Lumen = IConsoleManager::Get().FindConsoleVariable("r.Lumen.HardwareRayTracing");
  return RenderCapabilities::IsRayTracingEnabled() && Lumen && Lumen->GetInt() != 0;
}
}  // namespace

FLD_DayNightOverride AQD_LightDirector::EvaluateDayNightOverride(const FLD_DayNightOverride& Day,
                                                                 const FLD_DayNightOverride& DawnDusk,
                                                                 const FLD_DayNightOverride& Night, bool bBlendAll) const {
  const float Phase = CelestialRotation ? CelestialRotation->GetCelestialElevationPhase() : 0.0f;
  // Dawn-dusk is the starting point. The sign of the phase picks day or night and its size is the
  // blend weight: 0.25 blends a quarter of the way to Day, -1 goes to Night with full weight, and
  // 0 gives Day a weight of zero.
  FLD_DayNightOverride Result = DawnDusk;
  const FLD_DayNightOverride& Target = Phase >= 0.0f ? Day : Night;
  if (bBlendAll) {
    Result.BlendAll(Target, std::abs(Phase));
  } else {
    Result.BlendEither(Target, std::abs(Phase));
  }
  return Result;
}

FLD_DayNightOverride AQD_LightDirector::EvaluateFrameState() const {
  const ULD_Preset* P = Preset.Get();
  const ULD_DynamicPreset* Dynamic = IsValid(P) ? P->DynamicOverrides.Get() : nullptr;
  // ApplyDynamicOverrides gives up on a state whose Name is none, and so leaves the components as
  // they are.
  if (!IsValid(Dynamic)) return FLD_DayNightOverride();
  // The base state uses BlendAll, while the states of override volumes further down use
  // BlendEither; the flag at the end of the call makes that choice.
  FLD_DayNightOverride Base = EvaluateDayNightOverride(Dynamic->Day, Dynamic->DawnDusk, Dynamic->Night, true);
  // The volumes arrive in rising priority and are applied one over the other, so the highest
  // priority has the last word.
  for (const auto& [Volume, Weight] : CollectActiveOverrideVolumes()) {
    auto It = Dynamic->EnvironmentOverrides.find(Volume->EnvironmentTag);
    // The tag links a volume to the preset. A volume whose tag has no entry in this preset
    // contributes nothing, whatever its weight.
    if (It == Dynamic->EnvironmentOverrides.end()) continue;
    const ULD_OverridePreset* Override = It->second.Get();
    if (!IsValid(Override)) continue;
    Base.ApplyOverrides(EvaluateDayNightOverride(Override->Day, Override->DawnDusk, Override->Night, false), Weight);
  }
  return Base;
}

void AQD_LightDirector::ApplyDynamicOverrides() {
  FLD_DayNightOverride B = EvaluateFrameState();
  const ULD_Preset* P = Preset.Get();
  // Changes the local copy of the frame state, so the factors do not pile up from frame to frame.
  if (bLowQualityScalability && IsValid(P)) {
    B.FogSettings.Density *= P->ScalibalitySettings.FogMultiplier;
    B.SkyLightSetting.IntensityScale *= P->ScalibalitySettings.SkyLightMultiplier;
  }
  if (B.Name.IsNone() || !IsValid(P)) return;
  // Multiplies on top of the low quality factor. An intensity of 2 with a SkyLightMultiplier of
  // 0.5 and an HWRTOffIntensityMultiplier of 1.5 ends at 1.5.
  if (!IsHardwareRayTracingActive()) B.SkyLightSetting.IntensityScale *= P->SkyLightSettings.HWRTOffIntensityMultiplier;
  if (LightDirector::ShouldOverrideExposure()) {
    const float A = LightDirector::GetExposureMinEV100();
    const float C = LightDirector::GetExposureMaxEV100();
    // The two console values may be given in either order: 12 and 4 still yield a minimum of 4 and
    // a maximum of 12.
    B.PostProcessSettings.MinEV100 = std::min(A, C);
    B.PostProcessSettings.MaxEV100 = std::max(A, C);
  }
  UPostProcessComponent* Internal = PostProcess ? PostProcess->PostProcessInternal.Get() : nullptr;
  if (Internal) {
    FPostProcessSettings& S = Internal->Settings;
    // A post process value counts only while its bOverride flag is set, and ApplyPreset may have
    // copied settings with these flags off, so they are raised again here.
    S.bOverride_AutoExposureMinBrightness = true;
    S.bOverride_AutoExposureMaxBrightness = true;
    S.bOverride_WhiteTemp = true;
    S.bOverride_AutoExposureBias = true;
    S.AutoExposureMinBrightness = B.PostProcessSettings.MinEV100;
    S.AutoExposureMaxBrightness = B.PostProcessSettings.MaxEV100;
    S.WhiteTemp = B.PostProcessSettings.Temperature;
    S.AutoExposureBias = B.PostProcessSettings.ExposureCompensation;
  }
  if (USkyAtmosphereComponent* Sky = SkyAtmosphere.Get()) {
    const FLD_SkyAtmosphereDynamicSettings& A = B.SkyAtmosphereSettings;
    if (!Sky->IsVisible()) Sky->SetVisibility(true);
    Sky->RayleighScattering = A.RayleighScattering;
    Sky->RayleighScatteringScale = A.RayleighScatteringScale;
    Sky->GroundAlbedo = A.GroundAlbedo.ToFColorSRGB();
    Sky->BottomRadius = A.GroundRadius;
    Sky->MieScatteringScale = A.MieScatteringScale;
    Sky->MieAbsorptionScale = A.MieAbsorptionScale;
    Sky->OtherAbsorptionScale = A.AbsorptionScale;
    Sky->OtherAbsorption = A.Absorption;
    Sky->SkyLuminanceFactor = A.SkyLuminanceFactor;
    Sky->SkyAndAerialPerspectiveLuminanceFactor = A.SkyAndAerialPerspectiveLuminanceFactor;
    Sky->HeightFogContribution = A.HeightFogContribution;
    Sky->MarkRenderStateDirty();
  }
  if (USkyLightComponent* Light = SkyLight.Get()) {
    Light->SetIntensity(B.SkyLightSetting.IntensityScale);
    Light->SetIndirectLightingIntensity(B.SkyLightSetting.IndirectLightIntensity);
    Light->SetVolumetricScatteringIntensity(B.SkyLightSetting.VolumetricScatteringIntensity);
    Light->SetLightColor(B.SkyLightSetting.LightColor);
    Light->MarkRenderStateDirty();
  }
  if (UExponentialHeightFogComponent* Fog = ExponentialHeightFog.Get()) {
    const FLD_ExponentialFogDynamicSettings& F = B.FogSettings;
    Fog->SetFogDensity(F.Density);
    Fog->SetFogHeightFalloff(F.HeightFalloff);
    Fog->SetFogMaxOpacity(F.FogMaxOpacity);
    Fog->SetFogInscatteringColor(F.FogInscatteringColor);
    Fog->SetStartDistance(F.StartDistance);
    Fog->SetFogCutoffDistance(F.CutOffDistance);
    Fog->SetVolumetricFogScatteringDistribution(F.VolumetricScatteringDistribution);
    Fog->SetVolumetricFogAlbedo(F.VolumetricAlbedo.ToFColorSRGB());
    Fog->SetVolumetricFogEmissive(F.VolumetricEmissiveColor);
    Fog->SetVolumetricFogExtinctionScale(F.VolumetricExtinctionScale);
    Fog->SetVolumetricFogDistance(F.VolumetricViewDistance);
    Fog->MarkRenderStateDirty();
  }
  const ULD_DynamicPreset* Dynamic = P->DynamicOverrides.Get();
  if (Internal && Dynamic) {
    const UMaterialInterface* Wanted = Dynamic->PostProcessMaterialSettings.PostProcessMaterial.Get();
    for (const FWeightedBlendable& Blendable : Internal->Settings.WeightedBlendables.Array) {
      auto* Instance = Cast<UMaterialInstanceDynamic>(Blendable.Object.Get());
      // Looks for the instance that ApplyPreset created, recognised by its parent material.
      // Blendables that are no dynamic instance or have another parent are passed over, and the
      // search ends at the first match.
      if (!IsValid(Instance) || (Wanted && Instance->GetParentMaterial() != Wanted)) continue;
      B.PostProcessMaterialSettings.ParameterEntries.ApplyToMaterialInstance(Instance);
      break;
    }
  }
  for (const FLD_CollectionParameterDynamicSettings& Entry : B.MaterialParameterCollections) {
    if (!Entry.Collection || !GetWorld()) continue;
    Entry.ParameterEntries.ApplyToCollectionInstance(
        UMaterialParameterCollectionSubsystem::GetParameterCollectionInstance(this, Entry.Collection.Get()));
  }
  // Reached only after a full pass; the early return above leaves the name of the last state that
  // was applied.
  ClosestPreset = B.Name;
}

void AQD_LightDirector::UpdateAtmosphereAndSky() {
  const ULD_Preset* P = Preset.Get();
  if (!IsValid(P) || !CelestialRotation) return;
  if (USkyAtmosphereComponent* Sky = SkyAtmosphere.Get()) {
    if (P->SunLightSettings.AtmosphereSunLight) {
      // The forward vector of the raw rotation is negated, the same flip as for the debug pitch.
      // The override is sent only if the preset lets this light act on the atmosphere.
      Sky->OverrideAtmosphereLightDirection(0, -CelestialRotation->GetSunRotationRaw().Vector());
    }
    if (P->MoonLightSettings.AtmosphereSunLight) {
      Sky->OverrideAtmosphereLightDirection(1, -CelestialRotation->GetMoonRotationRaw().Vector());
    }
  }
  // With a separate scene light the moon's colour is taken from that light, otherwise from Moon
  // itself. If the chosen component is missing, the sky sphere gets white.
  const bool bMoonSplit = P->MoonLightSettings.AtmosphereSunLight && P->MoonLightSettings.UseSeparateSceneLight;
  const ULD_DirectionalLightComponent* MoonInUse = bMoonSplit ? MoonSceneLight.Get() : Moon.Get();
  const FLinearColor MoonColor = MoonInUse ? MoonInUse->GetLightColor() : FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
  if (SkySphere) SkySphere->UpdateCelestialParameters(CelestialRotation.Get(), MoonColor);
}

// ---- Override volumes --------------------------------------------------------------------------

void AQD_LightDirector::UpdateOverrideVolumeWeights(float DeltaSeconds) {
  FVector Location;
  bool bHasLocation = false;
  if (const ULD_TrackingSourceComponent* Source = TrackingSource.Get()) {
    // The mode chosen for volumes is tried first; if it is not enabled or finds no location, the
    // ordinary tracked location is used. If both fail, no volume counts as entered and all of them
    // fade out.
    bHasLocation = (Source->OverrideVolumeQueryMode && Source->TryGetLocationForMode(Source->VolumeQueryMode, Location)) ||
                   Source->TryGetTrackedLocation(Location);
  }
  TArray<ALD_EnvironmentOverrideVolume*> Inside;
  if (const UQD_LightDirectorSubsystem* Subsystem = UQD_LightDirectorSubsystem::Get(this); Subsystem && bHasLocation) {
    for (const TWeakObjectPtr<ALD_EnvironmentOverrideVolume>& Weak : Subsystem->GetOverrideVolumes()) {
      ALD_EnvironmentOverrideVolume* Volume = Weak.Get();
      if (IsValid(Volume) && Volume->EncompassesPoint(Location, 0.0f)) Inside.push_back(Volume);
    }
  }
  // Fades out the volumes that were left. The loop header has no increment because erase already
  // returns the next entry; advancing as well would skip one.
  for (auto It = OverrideVolumeWeights.begin(); It != OverrideVolumeWeights.end();) {
    const ALD_EnvironmentOverrideVolume* Volume = It->first.Get();
    if (!Volume) {
      It = OverrideVolumeWeights.erase(It);
      continue;
    }
    if (std::find(Inside.begin(), Inside.end(), Volume) == Inside.end()) {
      // The weight falls linearly over BlendTime seconds. With a BlendTime of 2 and a step of 0.5
      // s it loses 0.25 per call. The floor of 0.0001 avoids a division by zero and makes a
      // BlendTime of 0 practically instant.
      const float Weight = std::max(It->second - DeltaSeconds / std::max(Volume->BlendTime, 0.0001f), 0.0f);
      if (Weight <= 0.0f) {
        It = OverrideVolumeWeights.erase(It);
        continue;
      }
      It.value() = Weight;
    }
    ++It;
  }
  for (ALD_EnvironmentOverrideVolume* Volume : Inside) {
    // A volume entered for the first time gets its entry here, starting at 0, and rises at the
    // same rate as it would fall, up to 1. Leaving halfway therefore fades back from the weight
    // reached so far.
    float& Weight = OverrideVolumeWeights[Volume];
    Weight = std::min(Weight + DeltaSeconds / std::max(Volume->BlendTime, 0.0001f), 1.0f);
  }
}

float AQD_LightDirector::GetOverrideVolumeWeight(const ALD_EnvironmentOverrideVolume* Volume) const {
  for (const auto& [Weak, Weight] : OverrideVolumeWeights) {
    if (Weak.Get() == Volume) return Weight;
  }
  // No entry means the volume was not entered or has faded out completely.
  return 0.0f;
}

TArray<std::pair<ALD_EnvironmentOverrideVolume*, float>> AQD_LightDirector::CollectActiveOverrideVolumes() const {
  TArray<std::pair<ALD_EnvironmentOverrideVolume*, float>> Active;
  for (const auto& [Weak, Weight] : OverrideVolumeWeights) {
    if (ALD_EnvironmentOverrideVolume* Volume = Weak.Get(); Volume && Weight > 0.0f) Active.emplace_back(Volume, Weight);
  }
  // Sorts by rising priority because EvaluateFrameState applies the list in order. Equal
  // priorities fall back to the name, so the result does not depend on the order in which volumes
  // were entered.
  std::stable_sort(Active.begin(), Active.end(), [](const auto& A, const auto& B) {
    if (A.first->Priority != B.first->Priority) return A.first->Priority < B.first->Priority;
    const FName NameA = A.first->GetFName();
    const FName NameB = B.first->GetFName();
    const int32 Text = QD::Ascii::Compare(NameA.GetPlainNameString(), NameB.GetPlainNameString());
    if (Text != 0) return Text < 0;
    // The number suffix is compared as a number: Volume_2 comes before Volume_10, which a plain
    // text comparison would turn round.
    return NameA.GetNumber() < NameB.GetNumber();
  });
  return Active;
}
