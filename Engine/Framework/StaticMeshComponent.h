#pragma once
// Static meshes as data (nothing is drawn headless): the mesh asset and the component showing
// it, both able to carry asset user data.

#include <memory>

#include "Core/Math/Box.h"
#include "Core/Math/BoxSphereBounds.h"
#include "Core/Math/Color.h"
#include "Framework/AssetUserData.h"
#include "Render/MaterialInterface.h"
#include "Physics/BodySetup.h"
#include "World/PrimitiveComponent.h"

// One material slot of a mesh: the material it is drawn with (none: the default) and its name.
struct FStaticMaterial {
  QD_STRUCT(FStaticMaterial)
  TObjectPtr<UMaterialInterface> MaterialInterface;
  FName MaterialSlotName;
};

class UStaticMesh : public UObject, public IInterface_AssetUserData {
  QD_CLASS(UStaticMesh, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  void AddAssetUserData(UAssetUserData* InUserData) override { UserData.Add(InUserData); }
  UAssetUserData* GetAssetUserDataOfClass(const UClass* InUserDataClass) const override { return UserData.Find(InUserDataClass); }
  void RemoveUserDataOfClass(const UClass* InUserDataClass) override { UserData.Remove(InUserDataClass); }
  UBodySetup* GetBodySetup() const { return BodySetup.Get(); }
  // The mesh's body setup, made first when it has none.
  UBodySetup* CreateBodySetup();

  TObjectPtr<UBodySetup> BodySetup;
  const TArray<FStaticMaterial>& GetStaticMaterials() const { return StaticMaterials; }
  TArray<FStaticMaterial> StaticMaterials;
  bool bGenerateMeshDistanceField = false;
  // The mesh's bounds in its own space.
  FBox LocalBounds = FBox(FVector(-50.0), FVector(50.0));
  FBoxSphereBounds GetBounds() const { return FBoxSphereBounds(LocalBounds); }
  FBox GetBoundingBox() const { return LocalBounds; }

 private:
  FAssetUserDataList UserData;
};

// Per-component float slots that materials read.
struct FCustomPrimitiveData {
  QD_STRUCT(FCustomPrimitiveData)
  TArray<float> Data;
};

class UStaticMeshComponent : public UPrimitiveComponent, public IInterface_AssetUserData {
  QD_CLASS(UStaticMeshComponent, UPrimitiveComponent)
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  void AddAssetUserData(UAssetUserData* InUserData) override { UserData.Add(InUserData); }
  UAssetUserData* GetAssetUserDataOfClass(const UClass* InUserDataClass) const override { return UserData.Find(InUserDataClass); }
  void RemoveUserDataOfClass(const UClass* InUserDataClass) override { UserData.Remove(InUserDataClass); }

  // False when the component already shows that mesh.
  virtual bool SetStaticMesh(UStaticMesh* NewMesh) {
    if (StaticMesh.Get() == NewMesh) return false;
    StaticMesh = NewMesh;
    return true;
  }
  UStaticMesh* GetStaticMesh() const { return StaticMesh.Get(); }

  // ---- Custom primitive data: the stored defaults and the run-time values ----
  void SetCustomPrimitiveDataFloat(int32 DataIndex, float Value);
  void SetCustomPrimitiveDataVector4(int32 DataIndex, const FLinearColor& Value);
  void SetDefaultCustomPrimitiveDataFloat(int32 DataIndex, float Value);
  void SetDefaultCustomPrimitiveDataVector4(int32 DataIndex, const FLinearColor& Value);
  const FCustomPrimitiveData& GetCustomPrimitiveData() const { return CustomPrimitiveDataInternal; }
  const FCustomPrimitiveData& GetDefaultCustomPrimitiveData() const { return CustomPrimitiveData; }

  // ---- Render settings (plain data headless) ----
  void SetEvaluateWorldPositionOffset(bool bNewValue) { bEvaluateWorldPositionOffset = bNewValue; }
  // The material of a slot, set over the mesh's own; slots grow on demand (bounded).
  void SetMaterial(int32 ElementIndex, UObject* Material);
  UObject* GetMaterial(int32 ElementIndex) const;
  void SetVisibleInRayTracing(bool bNewValue) { bVisibleInRayTracing = bNewValue; }
  TArray<TObjectPtr<UObject>> OverrideMaterials;
  bool bVisibleInRayTracing = true;
  bool bAffectDynamicIndirectLighting = true;
  float LDMaxDrawDistance = 0.f;
  int32 WorldPositionOffsetDisableDistance = 0;
  bool bSortTriangles = false;
  bool bEvaluateWorldPositionOffset = true;
  bool bAffectDistanceFieldLighting = true;
  // Whether navigation building should look at the component: it may affect navigation, has a
  // mesh and collides.
  virtual bool IsNavigationRelevant() const {
    return CanEverAffectNavigation() && GetStaticMesh() && GetBodyCollisionEnabled() != ECollisionEnabled::NoCollision;
  }

  // The component's own body: its collision settings and scene state.
  FBodyInstance BodyInstance;
  // The body of Index (-1: the component's main body); none for an instance without a body.
  virtual FBodyInstance* GetBodyInstance(FName BoneName = NAME_None, bool bGetWelded = true, int32 Index = -1);
  // The mesh's box moved to the component's transform; invalid without a mesh.
  FBox CalcBounds() const;
  // Stores the current bounds in Bounds.
  void UpdateBounds() { Bounds = CalcBounds(); }
  FBox Bounds;

  // ---- Physics state: the component's bodies in the physics scene ----
  void OnRegister() override;
  void OnUnregister() override;
  // Registered, not being destroyed and with collision on.
  virtual bool ShouldCreatePhysicsState() const;
  bool IsPhysicsStateCreated() const { return bPhysicsStateCreated; }
  // Puts the bodies in the scene when the component should have them (bAllowDeferral lets the
  // scene add them later; here they are added at once).
  void CreatePhysicsState(bool bAllowDeferral = false);
  void DestroyPhysicsState();
  // Switches the main body's hit notifications.
  void SetNotifyRigidBodyCollision(bool bNewNotifyRigidBodyCollision) {
    BodyInstance.bNotifyRigidBodyCollision = bNewNotifyRigidBodyCollision;
  }

 protected:
  virtual void OnCreatePhysicsState();
  virtual void OnDestroyPhysicsState();
  FCustomPrimitiveData CustomPrimitiveData;
  FCustomPrimitiveData CustomPrimitiveDataInternal;
  bool bPhysicsStateCreated = false;

 private:
  TObjectPtr<UStaticMesh> StaticMesh;
  FAssetUserDataList UserData;
};

// Many copies of one mesh; each instance may get its own body (filled in on demand). Instance
// transforms are kept in component space; each instance may carry NumCustomDataFloats floats of
// custom data (PerInstanceSMCustomData, one block per instance).
class UInstancedStaticMeshComponent : public UStaticMeshComponent {
  QD_CLASS(UInstancedStaticMeshComponent, UStaticMeshComponent)

  // The new instance's index (-1 when the add was refused).
  int32 AddInstance(const FTransform& InstanceTransform, bool bWorldSpace = false);
  // Adds in order; the new indices when asked for (else an empty list).
  TArray<int32> AddInstances(const TArray<FTransform>& InstanceTransforms, bool bShouldReturnIndices,
                             bool bWorldSpace = false);
  // Adds with custom data: NumCustomDataFloats floats per transform, in order (a list of any
  // other length is ignored).
  TArray<int32> AddInstancesWithCustomData(const TArray<FTransform>& InstanceTransforms, const TArray<float>& CustomData,
                                           bool bShouldReturnIndices, bool bWorldSpace = false);
  // Moves the last instance into the slot (its custom data and body entry too); false for an
  // index out of range.
  virtual bool RemoveInstance(int32 InstanceIndex);
  bool GetInstanceTransform(int32 InstanceIndex, FTransform& OutInstanceTransform, bool bWorldSpace = false) const;
  int32 GetInstanceCount() const { return Num(PerInstanceTransforms); }
  bool IsValidInstance(int32 InstanceIndex) const { return IsValidIndex(PerInstanceTransforms, InstanceIndex); }

  // ---- Per-instance custom data ----
  // Grows or shrinks every instance's block, keeping the leading floats.
  void SetNumCustomDataFloats(int32 InNumCustomDataFloats);
  int32 GetNumCustomDataFloats() const { return NumCustomDataFloats; }
  bool SetCustomDataValue(int32 InstanceIndex, int32 CustomDataIndex, float CustomDataValue,
                          bool bMarkRenderStateDirty = false);
  // Replaces the whole array and the count at once (rows already laid out by the caller); no
  // render mark.
  void SetPerInstanceCustomData(int32 InNumCustomDataFloats, TArray<float> InData);
  void MarkRenderStateDirty() { ++RenderStateDirtyCount; }

  // The body of an index in range (none while its entry is empty), the main body for -1.
  FBodyInstance* GetBodyInstance(FName BoneName = NAME_None, bool bGetWelded = true, int32 Index = -1) override;
  // Whether the component would make physics bodies now: registered, with instances.
  bool ShouldCreatePhysicsState() const override;
  // Puts Body into the physics scene as the body of instance InstanceIndex.
  void InitInstanceBody(int32 InstanceIndex, FBodyInstance* Body);

  int32 InstanceStartCullDistance = 0;
  int32 InstanceEndCullDistance = 0;
  TArray<FTransform> PerInstanceTransforms;
  int32 NumCustomDataFloats = 0;
  TArray<float> PerInstanceSMCustomData;
  // One entry per instance that has been given a body list slot; entries may be empty.
  TArray<std::unique_ptr<FBodyInstance>> InstanceBodies;
  int32 RenderStateDirtyCount = 0;

 protected:
  // The one path every add takes; subclasses filter or index what comes in. CustomData holds
  // NumCustomDataFloats floats per transform, or is null.
  virtual TArray<int32> AddInstancesInternal(const TArray<FTransform>& InstanceTransforms, bool bShouldReturnIndices,
                                             bool bWorldSpace, const TArray<float>* CustomData);
  void OnDestroyPhysicsState() override;
};

// Instances kept in a culling tree that is rebuilt when instances change.
class UHierarchicalInstancedStaticMeshComponent : public UInstancedStaticMeshComponent {
  QD_CLASS(UHierarchicalInstancedStaticMeshComponent, UInstancedStaticMeshComponent)
  // Rebuilds the tree when it is out of date (or always when forced).
  void BuildTreeIfOutdated(bool Async, bool ForceUpdate);
  bool IsTreeFullyBuilt() const { return !bIsOutOfDate; }
  bool bIsOutOfDate = false;
  int32 TreeBuildCount = 0;
  bool bLastBuildAsync = false;
};

// The kind foliage painting makes: a hierarchical instanced mesh that foliage tools own.
class UFoliageInstancedStaticMeshComponent : public UHierarchicalInstancedStaticMeshComponent {
  QD_CLASS(UFoliageInstancedStaticMeshComponent, UHierarchicalInstancedStaticMeshComponent)
};

