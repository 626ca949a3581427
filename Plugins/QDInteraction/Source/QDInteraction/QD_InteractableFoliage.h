#pragma once
// Interactable stand-ins for instanced-mesh instances: an invisible, query-only copy of an
// instance's mesh that blocks visibility and remembers its component and instance. Actors are
// pooled per mesh; idle ones stand at the origin with collision off, so they block nothing.
// FMeshInstancedSnapshots records which instances of one component have an actor.

#include "Framework/StaticMeshComponent.h"
#include "World/Actor.h"

DECLARE_LOG_CATEGORY_EXTERN(LogInteractableFoliageActorPool, Log, All)

class UQD_InteractableFoliageActorPool;

class AQD_InteractableFoliage : public AActor {
  QD_CLASS(AQD_InteractableFoliage, AActor)
 public:
  AQD_InteractableFoliage();
  void BeginPlay() override;
  void GetComponentAndIndex(UInstancedStaticMeshComponent*& OutComponent, int32& OutIndex) const;
  UStaticMesh* GetMesh() const;

  TObjectPtr<UStaticMeshComponent> MeshComponent;
  TObjectPtr<UInstancedStaticMeshComponent> InstancedStaticMeshComponent;
  int32 Index = -1;
};

struct FPooledFoliageActors {
  QD_STRUCT(FPooledFoliageActors)
  TArray<TObjectPtr<AQD_InteractableFoliage>> Actors;
};

class UQD_InteractableFoliageActorPool : public UObject {
  QD_CLASS(UQD_InteractableFoliageActorPool, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

 public:
  UQD_InteractableFoliageActorPool();
  AQD_InteractableFoliage* AcquireActor(UInstancedStaticMeshComponent* Component, int32 InstanceIndex,
                                        const FTransform& WorldTransform);
  void ReleaseActor(AQD_InteractableFoliage* Actor);
  void ShowPoolState() const;
  FString DescribePoolState() const;

  TMap<UStaticMesh*, FPooledFoliageActors> Pool;
  int32 SpawnedCount = 0;

 private:
  static void SetUp(AQD_InteractableFoliage* Actor, UInstancedStaticMeshComponent* Component, int32 InstanceIndex,
                    const FTransform& WorldTransform);
};

struct FMeshInstancedSnapshots {
  QD_STRUCT(FMeshInstancedSnapshots)
  TArray<int32> Indices;
  TMap<int32, TObjectPtr<AQD_InteractableFoliage>> InteractableFoliage;

  void SanitizeIndices(int32 InstanceCount);
  void KeepIndicesIn(const FMeshInstancedSnapshots& Other, UQD_InteractableFoliageActorPool* ActorPool);
  void MergeIndices(const FMeshInstancedSnapshots& Other);
  void EnsureActors(UInstancedStaticMeshComponent* Component, UQD_InteractableFoliageActorPool* ActorPool);
  bool ReleaseIndex(int32 InstanceIndex, UQD_InteractableFoliageActorPool* ActorPool);
  void ReleaseAll(UQD_InteractableFoliageActorPool* ActorPool);
};

struct FInstancedMeshInteractableData {
  QD_STRUCT(FInstancedMeshInteractableData)
  TObjectPtr<AActor> Actor;
  FMeshInstancedSnapshots MeshInstancedSnapshots;
};
