#pragma once
// Pushes the settings a static mesh carries onto the components that show it, and answers
// questions about the mesh's collision setup.

#include "Object/Object.h"

class UPhysicalMaterial;
class UStaticMesh;
class UStaticMeshComponent;
struct FBodyInstance;

class UQD_StaticMeshFunctionLibrary : public UObject {
  QD_CLASS(UQD_StaticMeshFunctionLibrary, UObject)

  // Collision profile (optionally), render settings and custom primitive data from the mesh's
  // settings assets. Game worlds get run-time data, editor worlds the stored defaults.
  static void ApplyStaticMeshActorSettings(UStaticMesh* StaticMesh, UStaticMeshComponent* StaticMeshComponent,
                                           bool ApplyCollisionProfile);
  static void CopyBodyInstanceToComponent(UStaticMeshComponent* TargetMeshComponent,
                                          const FBodyInstance& SourceBodyInstance);
  // True for a mesh without settings: focus is allowed unless a mesh says otherwise.
  static bool GetAllowInteractionFocus(const UStaticMesh* StaticMesh);
  static UPhysicalMaterial* GetAssetPhysicalMaterial(const UStaticMesh* Mesh);
  static bool GetBodyInstance(const UStaticMesh* StaticMesh, FBodyInstance& OutBodyInstance);
  static FName GetCollisionProfileName(const UStaticMesh* StaticMesh);
  static bool GetGenerateMeshDistanceField(const UStaticMesh* StaticMesh);
  static bool IsUsingCustomCollisionProfile(const UStaticMesh* StaticMesh);
  // Native only: whether the mesh carries either settings asset (or a subclass of one).
  static bool HasStaticMeshActorSettings(const UStaticMesh* StaticMesh);
  // The senescence a foliage mesh without its own value gets: a value in [0, 1) that depends
  // only on the mesh's name, so every machine and run agrees.
  static float SenescenceFromName(FName MeshName);
};
