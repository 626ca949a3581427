#pragma once
// Static meshes as data (nothing is drawn headless): the mesh asset and the component showing
// it, both able to carry asset user data.

#include <memory>

#include "Core/Math/Box.h"
#include "Core/Math/Color.h"
#include "Framework/AssetUserData.h"
#include "Physics/BodySetup.h"
#include "World/PrimitiveComponent.h"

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
  bool bGenerateMeshDistanceField = false;
  // The mesh's bounds in its own space.
  FBox LocalBounds = FBox(FVector(-50.0), FVector(50.0));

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

// Many copies of one mesh; each instance may get its own body (filled in on demand).
class UInstancedStaticMeshComponent : public UStaticMeshComponent {
  QD_CLASS(UInstancedStaticMeshComponent, UStaticMeshComponent)

  virtual int32 AddInstance(const FTransform& InstanceTransform);
  int32 GetInstanceCount() const { return Num(PerInstanceTransforms); }
  // The instance's body for an index in range (none while its entry is empty), the main
  // body for -1.
  FBodyInstance* GetBodyInstance(FName BoneName = NAME_None, bool bGetWelded = true, int32 Index = -1) override;
  // Whether the component would make physics bodies now: registered, with instances.
  bool ShouldCreatePhysicsState() const override;
  // Puts Body into the physics scene as the body of instance InstanceIndex.
  void InitInstanceBody(int32 InstanceIndex, FBodyInstance* Body);

  int32 InstanceStartCullDistance = 0;
  int32 InstanceEndCullDistance = 0;
  TArray<FTransform> PerInstanceTransforms;
  // One entry per instance that has been given a body list slot; entries may be empty.
  TArray<std::unique_ptr<FBodyInstance>> InstanceBodies;

 protected:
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

