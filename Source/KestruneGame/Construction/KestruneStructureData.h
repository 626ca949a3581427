/*
 * Defines nested value types and a stateless set of static queries over them. A structure owns its
 * mesh entries and sockets by value but refers to mesh assets through soft pointers, so copying
 * one copies its arrays and loads no mesh. The filters take required and excluded tags and either
 * return a new array or append to the caller's. The HasSnapSocket functions take a whole
 * structure, replace the output array and report whether anything matched.
 */
#pragma once
// A building piece's structure data: its main mesh, art meshes and mesh sockets chosen by tag,
// and the tagged snap sockets other pieces snap to. Item definitions carry it (the structure
// data fragment); the construction scripts query it through the function library below.

#include "Core/Math/Transform.h"
#include "Core/Text.h"
#include "Framework/StaticMeshComponent.h"
#include "Object/Object.h"
#include "Object/SoftObjectPath.h"
#include "Tags/GameplayTagContainer.h"

// One mesh entry, used for both ArtMeshes and MeshSockets of a structure.
struct FKestruneMesh {
  QD_STRUCT(FKestruneMesh)

  TSoftObjectPtr<UStaticMesh> MeshAsset;
  bool ShowInGame = false;
  FTransform LocalTranform = FTransform::Identity;
  TArray<FText> TagStrings;
  // FilterMeshByTags matches on this container and does not read TagStrings.
  FGameplayTagContainer Tags;
};

struct FKestruneSnapSocket {
  QD_STRUCT(FKestruneSnapSocket)

  FTransform LocalTransform = FTransform::Identity;
  // The location queries read this field and not LocalTransform, so a change to the transform
  // alone does not move their results.
  FVector LocalPosition = FVector::ZeroVector;
  TArray<FText> TagStrings;
  FGameplayTagContainer Tags;
};

struct FKestruneStructureData {
  QD_STRUCT(FKestruneStructureData)

  FName Name;
  bool IsSnapTile = false;
  TSoftObjectPtr<UStaticMesh> MainMesh;
  TArray<FKestruneMesh> ArtMeshes;
  TArray<FKestruneMesh> MeshSockets;
  TArray<FKestruneSnapSocket> SnapSockets;
  TArray<FVector> FloorNeighbourPositions;
  TArray<FVector> WallNeighbourPositions;
  TArray<FText> ObjectTagStrings;
  FGameplayTagContainer ObjectTags;
};

// Tag queries over structure data. Meshes need every required tag; sockets need any one.
class UKestruneStructureDataFunctionLibrary : public UObject {
  QD_CLASS(UKestruneStructureDataFunctionLibrary, UObject)

 public:
  static TArray<FKestruneMesh> FilterMeshByTags(const TArray<FKestruneMesh>& MeshDataArray,
                                                const FGameplayTagContainer& RequiredTags,
                                                const FGameplayTagContainer& ExcludedTags);
  static TArray<FVector> GetSnapSocketsLocations(const TArray<FKestruneSnapSocket>& SnapSocketDataArray);
  // Matches are added after whatever OutSnapSockets already holds, so clear it first for a fresh
  // result. It must not be the input array, because growing that during the scan would invalidate
  // the loop.
  static void GetSocketByTag(const TArray<FKestruneSnapSocket>& SnapSocketDataArray,
                             TArray<FKestruneSnapSocket>& OutSnapSockets, FGameplayTag RequiredTag,
                             const FGameplayTagContainer& ExcludedTags);
  static void GetSocketsByTags(const TArray<FKestruneSnapSocket>& SnapSocketDataArray,
                               TArray<FKestruneSnapSocket>& OutSnapSockets, const FGameplayTagContainer& RequiredTags,
                               const FGameplayTagContainer& ExcludedTags);
  // OutLocations is appended to as well, and holds nothing that tells which socket a location came
  // from.
  static void GetSocketsAsWorldLocation(const FTransform& Origin, const TArray<FKestruneSnapSocket>& SnapSocketDataArray,
                                        TArray<FVector>& OutLocations, const FGameplayTagContainer& RequiredTags,
                                        const FGameplayTagContainer& ExcludedTags);
  // An invalid InTag gives false and an empty output.
  static bool HasSnapSocketWithTag(FKestruneStructureData KestrunestructureData, FGameplayTag InTag,
                                   TArray<FKestruneSnapSocket>& OutSnapSockets);
  static bool HasSnapSocketWithTagExact(FKestruneStructureData KestrunestructureData, FGameplayTag InTag,
                                        TArray<FKestruneSnapSocket>& OutSnapSockets);
  static bool HasSnapSocketWithAny(FKestruneStructureData KestrunestructureData, const FGameplayTagContainer& InTags,
                                   TArray<FKestruneSnapSocket>& OutSnapSockets);
  static bool HasSnapSocketWithAnyExact(FKestruneStructureData KestrunestructureData,
                                        const FGameplayTagContainer& InTags,
                                        TArray<FKestruneSnapSocket>& OutSnapSockets);
};
