#pragma once
// AQD_LightDirector: lights a level on every machine from the replicated clock. Each frame it
// turns the clock into sun and moon rotations, blends the preset's day/night states with the
// override volumes around the tracked location, and writes the result into its lights, sky,
// fog, post process and material parameter collections. Nothing here replicates.

#include "LD_PresetTypes.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "World/Actor.h"

class ALD_EnvironmentOverrideVolume;
class APawn;
class APlayerController;
class UExponentialHeightFogComponent;
class ULD_CelestialRotationComponent;
class ULD_DirectionalLightComponent;
class ULD_Preset;
class ULD_SkySphereComponent;
class ULD_TargetFollowerComponent;
class ULD_TrackingPostProcessComponent;
class ULD_TrackingSourceComponent;
class UQD_TimeOfDaySubsystem;
class USkyAtmosphereComponent;
class USkyLightComponent;
class UStaticMeshComponent;

class AQD_LightDirector : public AActor {
  QD_CLASS(AQD_LightDirector, AActor)

  AQD_LightDirector();
  ~AQD_LightDirector() override;

  void PostInitializeComponents() override;
  void BeginPlay() override;
  void Tick(float DeltaSeconds) override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  ULD_TrackingSourceComponent* GetTrackingSource() const;
  void RegisterPlayerController(APlayerController* InPC);
  void UnregisterPlayerController(APlayerController* InPC);
  void SetTrackingTarget(APawn* Pawn);
  void RefreshCameraFollowMeshes();
  void HandlePossessedPawnChanged(APawn* OldPawn, APawn* NewPawn);

  // The static settings of the preset, once and on every change.
  void ApplyPreset();
  // Every frame: rotation, dynamic state, lights, sky.
  void UpdateLighting();
  void UpdateOverrideVolumeWeights(float DeltaSeconds);
  // The volumes with a weight above 0, by priority, then by name (case-insensitive).
  TArray<std::pair<ALD_EnvironmentOverrideVolume*, float>> CollectActiveOverrideVolumes() const;
  FLD_DayNightOverride EvaluateDayNightOverride(const FLD_DayNightOverride& Day, const FLD_DayNightOverride& DawnDusk,
                                                const FLD_DayNightOverride& Night, bool bBlendAll) const;
  // The state of this frame: the preset's states by the sun, then the volumes' on top.
  FLD_DayNightOverride EvaluateFrameState() const;
  void ApplyDynamicOverrides();
  void UpdateAtmosphereAndSky();
  float GetOverrideVolumeWeight(const ALD_EnvironmentOverrideVolume* Volume) const;
  bool IsLowQualityScalability() const { return bLowQualityScalability; }

  TObjectPtr<ULD_Preset> Preset;
  float TotalTime = 1200.0f;
  FName ClosestPreset;
  float DebugSunPitch = 0.0f;
  float DebugMoonPitch = 0.0f;
  float DebugSunAlpha = 0.0f;
  float DebugMoonAlpha = 0.0f;
  bool DebugIsDay = false;

  TObjectPtr<USceneComponent> Root;
  TObjectPtr<ULD_DirectionalLightComponent> Sun;
  TObjectPtr<ULD_DirectionalLightComponent> Moon;
  TObjectPtr<ULD_DirectionalLightComponent> SunSceneLight;
  TObjectPtr<ULD_DirectionalLightComponent> MoonSceneLight;
  TObjectPtr<USkyAtmosphereComponent> SkyAtmosphere;
  TObjectPtr<ULD_CelestialRotationComponent> CelestialRotation;
  TObjectPtr<ULD_SkySphereComponent> SkySphere;
  TObjectPtr<ULD_TrackingPostProcessComponent> PostProcess;
  TObjectPtr<USkyLightComponent> SkyLight;
  TObjectPtr<ULD_TrackingSourceComponent> TrackingSource;
  TObjectPtr<ULD_TargetFollowerComponent> FogFollower;
  TObjectPtr<UExponentialHeightFogComponent> ExponentialHeightFog;
  TObjectPtr<ULD_TargetFollowerComponent> CameraFollower;

  TArray<TObjectPtr<UStaticMeshComponent>> CameraFollowMeshes;
  TWeakObjectPtr<UQD_TimeOfDaySubsystem> CachedTimeOfDaySubsystem;
  TObjectPtr<ULD_Preset> BoundPreset;
  TWeakObjectPtr<APlayerController> BoundPC;

 private:
  void SetLowQualityFromLevel(int32 GlobalIlluminationQuality) { bLowQualityScalability = GlobalIlluminationQuality < 2; }

  FDelegateHandle PresetChangedHandle;
  FDelegateHandle ScalabilityHandle;
  bool bLowQualityScalability = false;
  TMap<TWeakObjectPtr<ALD_EnvironmentOverrideVolume>, float> OverrideVolumeWeights;
};
