#pragma once
// One replicated, saved actor per 10000-unit cell holding the cell's removed foliage instances:
// the server writes the list through the foliage replacement subsystem and every client mirrors
// it through the fast array's callbacks.

#include <unordered_map>

#include "Core/Math/IntVector.h"
#include "Core/Math/Rotator.h"
#include "Framework/StaticMeshComponent.h"
#include "Net/FastArraySerializer.h"
#include "Object/SoftObjectPath.h"
#include "World/Actor.h"

class AQD_FoliagePartitionActor;
struct FQD_ReplacedInstanceList;

struct FQD_ReplacedInstance : FFastArraySerializerItem {
  QD_STRUCT_DERIVED(FQD_ReplacedInstance, FFastArraySerializerItem)

  // Sent with one decimal place.
  FVector Location = FVector::ZeroVector;
  FRotator Rotation = FRotator::ZeroRotator;
  FVector Scale = FVector::OneVector;
  TSoftObjectPtr<UStaticMesh> Mesh;

  FTransform GetTransform() const { return FTransform(Rotation, Location, Scale); }
  bool NetSerialize(FBitArchive& Ar, FNetPackageMap* Map, bool& bOutSuccess);
};

struct FQD_ReplacedInstanceList : FFastArraySerializer {
  QD_STRUCT_DERIVED(FQD_ReplacedInstanceList, FFastArraySerializer)

  TArray<FQD_ReplacedInstance> ReplacedInstanceList;

  void AddInstance(const FTransform& WorldTransform, UStaticMesh* Mesh);
  // Puts the plant back (through the owner's subsystem) and drops the item; nothing when the
  // location is not listed.
  void RestoreAt(const FVector& Location);

  void PostReplicatedAdd(const TArray<int32>& AddedIndices, int32 FinalSize);
  void PostReplicatedChange(const TArray<int32>& ChangedIndices, int32 FinalSize);
  void PreReplicatedRemove(const TArray<int32>& RemovedIndices, int32 FinalSize);
  bool NetDeltaSerialize(FNetDeltaSerializeInfo& Parms) {
    return FastArrayDeltaSerialize<FQD_ReplacedInstance, FQD_ReplacedInstanceList>(ReplacedInstanceList, Parms, *this);
  }

  TWeakObjectPtr<AQD_FoliagePartitionActor> Owner;

 private:
  struct FIntVectorHash {
    size_t operator()(const FIntVector& V) const { return GetTypeHash(V); }
  };
  static FIntVector RoundLocation(const FVector& Location);
  void RebuildIndexIfDirty();

  std::unordered_map<FIntVector, int32, FIntVectorHash> LocationIndex;
  bool bLocationIndexDirty = true;
};

class AQD_FoliagePartitionActor : public AActor {
  QD_CLASS(AQD_FoliagePartitionActor, AActor)

 public:
  AQD_FoliagePartitionActor();
  void PostInitProperties() override;
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  TObjectPtr<USceneComponent> PartitionActorRoot;
  FQD_ReplacedInstanceList ReplacedInstances;
};
