#pragma once
// AQD_PCGPaintField: static-mesh placements painted onto terrain inside a box. In
// ReprojectOnSpawn mode the field rebuilds its placements at run time: voxel-painted ones are
// projected onto the terrain as this world generated it and kept only when they land within
// MaxReprojectionDistance of where they were painted and face the same way (within 60°);
// static-mesh ones are restored as saved. A small graph does the work on the field's own
// component once the destination voxel world is ready; Status says how it went.

#include <functional>

#include "Object/SoftObjectPath.h"
#include "QD_PCGPaintTypes.h"
#include "World/Actor.h"
#include "World/TimerManager.h"

class UBoxComponent;
class UPCGComponent;
class UPCGGraph;
class UPCGStaticMeshSpawnerSettings;
class UVoxelLayer;
class UVoxelLayerStack;

class AQD_PCGPaintField : public AActor {
  QD_CLASS(AQD_PCGPaintField, AActor)
  AQD_PCGPaintField();

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // Starts a runtime reprojection: true when it started (or found nothing to place).
  bool ReprojectAtRuntime();
  void OnRuntimeGenerated(UPCGComponent* GeneratedComponent);
  // Scripts supply the collection painted from; the game's code never asks.
  FQD_PCGPaintResources GetPaintResources() const { return FQD_PCGPaintResources(); }

  // The actor's scale is positive and uniform.
  bool HasUniformPositiveScale() const;
  // A placement in the world: the placement's transform, then the field's.
  FTransform GetPlacementWorldTransform(const FQD_PCGPaintPlacement& Placement) const;
  FVector GetPlacementWorldNormal(const FQD_PCGPaintPlacement& Placement) const;
  bool IsReprojecting() const { return bReprojecting; }
  bool IsReprojectionTimerActive() const;

  TObjectPtr<UPCGComponent> PCGComponent;
  EQD_PCGPaintSurfaces PaintSurfaces = EQD_PCGPaintSurfaces::VoxelOnly;
  FSoftObjectPath VoxelWorld;
  float BrushRadius = 300.f;
  float BrushFalloff = 0.25f;
  float BrushDepth = 100.f;
  int32 RandomSeed = 1337;
  float KeepPercentage = 1.f;
  FVector OffsetMin = FVector(-25.0, -25.0, 0.0);
  FVector OffsetMax = FVector(25.0, 25.0, 0.0);
  FRotator RotationMin = FRotator(-3.0, 0.0, -3.0);
  FRotator RotationMax = FRotator(3.0, 360.0, 3.0);
  FVector ScaleMin = FVector(1.0, 1.0, 1.0);
  FVector ScaleMax = FVector(1.0, 1.0, 1.0);
  bool bUniformScale = true;
  bool bAlignToSurface = false;
  EQD_PCGPaintPlacementMode PlacementMode = EQD_PCGPaintPlacementMode::SavedPlacement;
  bool bAutoReprojectOnBeginPlay = true;
  FSoftObjectPath RuntimeLayerStack = FSoftObjectPath("/Game/Voxel/VLS_DefaultStack.VLS_DefaultStack");
  FSoftObjectPath RuntimeLayer = FSoftObjectPath("/Game/Voxel/Layers/VVL_Caves.VVL_Caves");
  float MaxReprojectionDistance = 100.f;
  float RuntimeTimeoutSeconds = 120.f;
  bool bHasSavedPlacements = false;
  TArray<FQD_PCGPaintPlacement> SavedPlacements;
  FSoftObjectPath SpawnerTemplate = FSoftObjectPath("/Game/PCG/NodeTemplates/Spawner_Resources.Spawner_Resources");
  FString Status = "Choose a collection type and collection, then click Paint.";
  TObjectPtr<UBoxComponent> FieldBounds;
  TObjectPtr<UPCGGraph> PaintGraph;
  FSoftObjectPath GraphSpawnerTemplate;
  TObjectPtr<UPCGGraph> RuntimeGraph;
  FQD_PCGPaintMask PaintMask;
  TArray<FQD_PCGPaintDab> PaintDabs;

  // Results of the last run, written by the projection filter.
  int32 VoxelReprojectedCount = 0;
  int32 StaticMeshRetainedCount = 0;

  // Seconds of the platform clock; tests inject their own.
  static std::function<double()>& Clock();

 private:
  void TickReprojection();
  void FailReprojection(const FString& Text);
  bool BuildRuntimeGraph(const UPCGStaticMeshSpawnerSettings* Template);
  void FitBoundsToPlacements();

  TObjectPtr<USceneComponent> Root;
  FTimerHandle ReprojectionTimer;
  double ReprojectionStartTime = 0.0;
  bool bReprojecting = false;
  bool bNeedsVoxelTerrain = false;
  // The stack the destination voxel world must use, as resolved by the last start.
  const UVoxelLayerStack* ResolvedStack = nullptr;
  const UVoxelLayer* ResolvedLayer = nullptr;
};
