#pragma once
// The instanced foliage gameplay interacts with: its instances sit in the instance grid (one
// item per instance, index = instance index), it registers with the foliage replacement
// subsystem, refuses to add back instances recorded as removed, and keeps its grid items in
// step with removals. Per-instance bodies are made on demand: each instance has an entry in the
// body list, empty until the instance is first needed.

#include "Framework/StaticMeshComponent.h"

#include "QD_GridQueryManager.h"

// Applies the mesh's authoring settings whenever the component registers, initialises or
// begins play.
class UQD_FoliageInstancedStaticMeshComponentBase : public UFoliageInstancedStaticMeshComponent {
  QD_CLASS(UQD_FoliageInstancedStaticMeshComponentBase, UFoliageInstancedStaticMeshComponent)
 public:
  void OnRegister() override;
  void InitializeComponent() override;
  void BeginPlay() override;

 private:
  void ApplyMeshSettings();
};

class UQD_InteractableFoliageStaticMeshComponent : public UQD_FoliageInstancedStaticMeshComponentBase {
  QD_CLASS(UQD_InteractableFoliageStaticMeshComponent, UQD_FoliageInstancedStaticMeshComponentBase)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

 public:
  static constexpr int32 RequiredCustomDataFloats = 12;

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  bool RemoveInstance(int32 InstanceIndex) override;

  // The float at InstanceIndex x floats-per-instance + CustomDataIndex, 0 outside the data.
  float GetCustomDataValue(int32 InstanceIndex, int32 CustomDataIndex) const;
  int32 GetNumCustomDataFloats() const { return NumCustomDataFloats; }
  // The world box of an instance as the grid holds it.
  FBox GetInstanceGridBounds(const FTransform& InstanceWorldTransform) const;
  UQD_GridQueryManager* GetGridQueryManager() const { return GridQueryManager.Get(); }

  TObjectPtr<UQD_GridQueryManager> GridQueryManager;

 protected:
  TArray<int32> AddInstancesInternal(const TArray<FTransform>& InstanceTransforms, bool bShouldReturnIndices,
                                     bool bWorldSpace, const TArray<float>* CustomData) override;

 private:
  void EnsureCustomDataFloats(int32 Count);
  void OnTransformUpdated(USceneComponent* Component, EUpdateTransformFlags Flags, ETeleportType Teleport);

  FBoxSphereBounds CachedMeshBounds;
  bool bRegisteredForReplacement = false;
  FDelegateHandle TransformUpdatedHandle;
};
