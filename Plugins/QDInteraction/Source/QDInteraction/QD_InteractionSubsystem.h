#pragma once
// Makes a chosen set of actors and instanced-mesh instances interactive for traces, and takes
// it back: actors' primitive components are made to block one channel after their collision
// is recorded in a snapshot (put back when the actor leaves the set); instances get pooled
// interactable foliage actors. The trace filter keeps hits on what is interactive now.

#include <set>

#include "Physics/CollisionTypes.h"
#include "QD_InteractableFoliage.h"
#include "World/WorldSubsystem.h"

struct FHitResult;

struct FInteractableCollisionSettings {
  QD_STRUCT(FInteractableCollisionSettings)
  TEnumAsByte<ECollisionChannel> CollisionChannel = ECC_Visibility;
};

struct FSnapshotCollisionConfig {
  FName ProfileName;
  FCollisionResponseContainer Responses;
  ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::NoCollision;
  // 33: no channel.
  ECollisionChannel ObjectType = static_cast<ECollisionChannel>(33);
  bool bGenerateOverlapEvents = false;
};

struct FCollisionSnapshot {
  TWeakObjectPtr<UPrimitiveComponent> Component;
  // Bodies whose collision was changed; -1 is the component's own body.
  std::set<int32> AppliedBodies;
  FSnapshotCollisionConfig Config;
};

struct FCollisionSnapshots {
  TArray<FCollisionSnapshot> Snapshots;
};

class UQD_InteractionSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_InteractionSubsystem, UWorldSubsystem)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

 public:
  void Initialize(FSubsystemCollectionBase& Collection) override;

  void ApplyCollisionToActor(const TArray<AActor*>& InActorsToApplyCollisionTo, const FInteractableCollisionSettings& CollisionSettings);
  void ApplyCollisionToFoliage(TMap<UInstancedStaticMeshComponent*, FMeshInstancedSnapshots>& MeshInstancedSnapshots,
                               const FInteractableCollisionSettings& CollisionSettings);
  void FilterTraceResultByValidSnapshots(TArray<FHitResult>& InOutHitResult) const;
  TArray<AActor*> GetActorsWithEnabledCollision() const;

  const TMap<AActor*, FCollisionSnapshots>& GetActorCollisions() const { return ActorCollisions; }
  const TMap<UInstancedStaticMeshComponent*, FMeshInstancedSnapshots>& GetMeshInstanceCollisions() const {
    return MeshInstanceCollisions;
  }
  UQD_InteractableFoliageActorPool* GetActorPool() const { return ActorPool.Get(); }

  TObjectPtr<UQD_InteractableFoliageActorPool> ActorPool;

 private:
  static void ApplyCollisionToBody(FCollisionSnapshot& Snapshot, ECollisionChannel Channel, int32 BodyIndex);
  static void RestoreSnapshot(const FCollisionSnapshot& Snapshot);

  // Keys are compared by identity only; the snapshots hold the components weakly.
  TMap<AActor*, FCollisionSnapshots> ActorCollisions;
  TMap<UInstancedStaticMeshComponent*, FMeshInstancedSnapshots> MeshInstanceCollisions;
};

// The collision of any primitive, read and written the same way: a shape keeps its own
// responses and object type, a static mesh its body's; other primitives answer by profile.
namespace QD_Interaction {
FCollisionResponseContainer GetResponses(const UPrimitiveComponent* Component);
void SetResponses(UPrimitiveComponent* Component, const FCollisionResponseContainer& Responses);
ECollisionChannel GetObjectType(const UPrimitiveComponent* Component);
void SetObjectType(UPrimitiveComponent* Component, ECollisionChannel Channel);
}  // namespace QD_Interaction
