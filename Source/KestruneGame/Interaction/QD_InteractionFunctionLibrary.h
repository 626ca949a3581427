#pragma once
// Turns instance-grid query results into what interaction logic works with: the actors that own
// the found instances, or, for instanced meshes, each mesh component with the sorted, distinct
// instance indices found in it. Long result lists are converted on the parallel-for workers.

#include "Core/CoreMinimal.h"
#include "Object/Object.h"

class AActor;
class UInstancedStaticMeshComponent;
struct FMeshInstancedSnapshots;
struct FQD_GridQueryItem;

class UQD_InteractionFunctionLibrary : public UObject {
  QD_CLASS(UQD_InteractionFunctionLibrary, UObject)

 public:
  // Above this many items the conversion runs on the workers.
  static constexpr int32 ParallelConversionThreshold = 256;
  // Forces the parallel path for any number of items (benchmarks, tests).
  static bool bForceParallelConversion;

  static void ConvertToActorArray(const UObject* WorldObjectContext, TArray<AActor*>& OutActors,
                                  const TArray<FQD_GridQueryItem>& InQueryItems);
  // OutMap is extended, never emptied.
  static void ConvertToInstancedComponentMapAndNormalize(
      const UObject* WorldObjectContext, TMap<UInstancedStaticMeshComponent*, FMeshInstancedSnapshots>& OutMap,
      const TArray<FQD_GridQueryItem>& InGridQueryItems);
  // Drops negative values, then sorts ascending and keeps one of each value.
  static void NormalizeArray(TArray<int32>& OutArray);
};
