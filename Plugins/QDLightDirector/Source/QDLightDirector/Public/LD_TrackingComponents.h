#pragma once
// The components that follow the player for the light director: the tracking source decides
// where the player is and samples the ground height under it; a target follower carries its
// attached children with that point; the tracking post process drives depth of field from the
// distance between the camera and the tracked actor.

#include "Core/Math/Vector.h"
#include "LD_PresetTypes.h"
#include "Object/Delegates.h"
#include "Voxel/VoxelLayers.h"
#include "World/ActorComponent.h"
#include "World/SceneComponent.h"
#include "World/TimerManager.h"

class AActor;
class APawn;
class APlayerController;
class UPostProcessComponent;

DECLARE_MULTICAST_DELEGATE(FLD_OnTrackingTargetChanged);

class ULD_TrackingSourceComponent : public UActorComponent {
  QD_CLASS(ULD_TrackingSourceComponent, UActorComponent)

  ULD_TrackingSourceComponent();
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

  void SetTrackingTarget(AActor* NewTarget);
  void ClearTrackingTarget();
  AActor* GetTrackedActor() const;
  bool HasExplicitTarget() const { return TrackingTarget.IsValid(); }
  bool TryGetTrackedLocation(FVector& OutLocation) const;
  bool TryGetActiveCameraLocation(FVector& OutLocation) const;
  bool TryGetVolumeQueryLocation(FVector& OutLocation) const;
  // The location for a mode; the output is written only on success.
  bool TryGetLocationForMode(ELD_TrackingMode Mode, FVector& OutLocation) const;
  AActor* GetTrackingTarget() const { return TrackingTarget.Get(); }

  void FindGroundHeightSource();
  void QueryGroundHeight();

  ELD_TrackingMode TrackingMode = ELD_TrackingMode::TargetActor;
  bool OverrideVolumeQueryMode = true;
  ELD_TrackingMode VolumeQueryMode = ELD_TrackingMode::ActiveCamera;
  bool OverrideGroundQueryMode = false;
  ELD_TrackingMode GroundQueryMode = ELD_TrackingMode::ActiveCamera;
  TObjectPtr<UMaterialParameterCollection> GroundHeightMPC;
  FName GroundHeightParameterName = FName("GroundHeight");
  float GroundQueryInterval = 0.25f;

  FLD_OnTrackingTargetChanged OnTrackingTargetChanged;
  FVoxelStackLayer HeightLayer;
  bool bHeightLayerBound = false;
  bool bWarnedNoHeightLayer = false;
  FVector TrackedLocation = FVector::ZeroVector;
  bool bHasTrackedLocation = false;
  FVector GroundQueryLocation = FVector::ZeroVector;
  double LastGroundHeight = 0.0;
  bool bHasGroundHeight = false;
  float GroundQueryTimer = 0.0f;
  bool bGroundQueryPending = false;

 private:
  TWeakObjectPtr<AActor> TrackingTarget;
};

struct FLD_FollowerChildHeightCap {
  QD_STRUCT(FLD_FollowerChildHeightCap)
  TWeakObjectPtr<USceneComponent> Child;
  float MaxHeightZ = 100000.0f;
};

class ULD_TargetFollowerComponent : public USceneComponent {
  QD_CLASS(ULD_TargetFollowerComponent, USceneComponent)

  ULD_TargetFollowerComponent();
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

  void SetHeightClampZ(float InHeightClampZ) { HeightClampZ = InHeightClampZ; }
  void SetHeightOffset(float NewHeightOffset);
  // Ticks after the source.
  void SetTrackingSource(ULD_TrackingSourceComponent* InSource);
  ULD_TrackingSourceComponent* GetTrackingSource() const { return TrackingSource.Get(); }

  bool FollowXY = true;
  bool OverrideTrackingMode = false;
  ELD_TrackingMode TrackingMode = ELD_TrackingMode::ActiveCamera;
  ELD_FollowerHeightMode HeightMode = ELD_FollowerHeightMode::FollowTarget;
  float HeightOffset = 0.0f;
  float HeightClampZ = -2000.0f;
  float InterpSpeed = 3.0f;
  TArray<FLD_FollowerChildHeightCap> ChildHeightCaps;

 private:
  TWeakObjectPtr<ULD_TrackingSourceComponent> TrackingSource;
};

class ULD_TrackingPostProcessComponent : public USceneComponent {
  QD_CLASS(ULD_TrackingPostProcessComponent, USceneComponent)

  ULD_TrackingPostProcessComponent();
  void BeginPlay() override;
  void EndPlay(EEndPlayReason::Type EndPlayReason) override;
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

  void UpdateTargetDistance();
  // Refreshes the target distance every UpdateIntervalSeconds.
  void RestartUpdateTimer();
  void ApplyDepthOfField();
  // Clamped to [0, 1]; a non-finite weight gives 0.
  void SetTargetDistantFocusWeight(float Weight);
  // Drops the subscription to the previous source, then follows InSource's target changes.
  void BindTrackingSource(ULD_TrackingSourceComponent* InSource);

  TObjectPtr<UPostProcessComponent> PostProcessInternal;
  float DistanceToTarget = 0.0f;
  float TargetDistanceToTarget = 0.0f;
  TWeakObjectPtr<ULD_TrackingSourceComponent> TrackingSource;
  float TargetDistantFocusWeight = 0.0f;
  float CurrentDistantFocusWeight = 0.0f;
  FLD_PostProcessDepthOfFieldSettings DepthOfFieldSettings;

 private:
  FTimerHandle UpdateTimerHandle;
  FDelegateHandle TargetChangedHandle;
};

namespace LightDirector {
// The world's first player controller: a local one when there is one.
APlayerController* GetFirstPlayerController(const UWorld* World);
APawn* GetFirstPlayerPawn(const UWorld* World);
}  // namespace LightDirector
