/*
 * Converts grid query hits into owning actors, or into a map from instanced mesh component to the
 * instance indices hit. The map is built in two phases: hits are gathered under a lock, on workers
 * for long lists, and then each index list is sorted and stripped of duplicates. The second phase
 * also makes the result independent of the order in which workers appended.
 */
#include "KestruneGame/Interaction/QD_InteractionFunctionLibrary.h"

#include <algorithm>

#include "Core/ParallelFor.h"
#include "Core/Threading.h"
#include "Framework/StaticMeshComponent.h"
#include "Object/Reflection.h"
#include "QD_GridQuerySubsystem.h"
#include "QD_InteractableFoliage.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_InteractionFunctionLibrary, KestruneGame) {
  QD_FUNCTION(R, NormalizeArray, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable, {"OutArray"});
}

bool UQD_InteractionFunctionLibrary::bForceParallelConversion = false;

void UQD_InteractionFunctionLibrary::ConvertToActorArray(const UObject* WorldObjectContext, TArray<AActor*>& OutActors,
                                                         const TArray<FQD_GridQueryItem>& InQueryItems) {
  OutActors = UQD_GridQuerySubsystem::ConvertResultsToActors(WorldObjectContext, InQueryItems);
}

void UQD_InteractionFunctionLibrary::ConvertToInstancedComponentMapAndNormalize(
    const UObject* WorldObjectContext, TMap<UInstancedStaticMeshComponent*, FMeshInstancedSnapshots>& OutMap,
    const TArray<FQD_GridQueryItem>& InGridQueryItems) {
  const int32 NumItems = Num(InGridQueryItems);
  OutMap.reserve(OutMap.size() + static_cast<size_t>(NumItems));
  if (!IsValid(WorldObjectContext)) return;
  UWorld* World = WorldObjectContext->GetWorld();
  const UQD_GridQuerySubsystem* Grid = World ? World->GetSubsystem<UQD_GridQuerySubsystem>() : nullptr;
  if (!Grid) return;

  UClass* const MeshClass = UInstancedStaticMeshComponent::StaticClass();
  // A new entry reserves room for the hits of its manager, not for the component's whole
  // instance count: a component of 100,000 instances would otherwise cost 400 KB per hit.
  TMap<int32, int32> HitsPerManager;
  // A new key starts at zero. The counts are complete before any conversion starts and are only
  // read from then on.
  for (const FQD_GridQueryItem& Item : InGridQueryItems) ++HitsPerManager[Item.ManagerID];
  FCriticalSection MapLock;
  auto ConvertItem = [&](int32 Index) {
    const FQD_GridQueryItem& Item = InGridQueryItems[Index];
    const UClass* ItemClass = Item.ClassType.Get();
    if (!ItemClass || !ItemClass->IsChildOf(MeshClass)) return;
    const UQD_GridQueryManager* Manager = Grid->GetManager(Item.ManagerID);
    if (!Manager) return;
    auto* Component = Cast<UInstancedStaticMeshComponent>(Manager->GetOwner());
    if (!IsValid(Component)) return;
    // The checks above run in parallel, but the map and its index arrays are shared, so adding an
    // entry and appending to it both stay under the lock.
    FScopeLock Lock(&MapLock);
    auto [It, bAdded] = OutMap.try_emplace(Component);
    if (bAdded) {
      const int32 Hits = HitsPerManager.at(Item.ManagerID);
      // 300 hits on a component with 40 instances reserve 40 places. This is only a capacity hint,
      // and the array can still grow past it.
      It.value().Indices.reserve(static_cast<size_t>(std::min(Hits, Component->GetInstanceCount())));
    }
    It.value().Indices.push_back(Item.InstanceIndex);
  };
  // Exactly 256 items still run on the calling thread; 257 go to the workers.
  if (NumItems > ParallelConversionThreshold || bForceParallelConversion) {
    ParallelFor(NumItems, ConvertItem);
  } else {
    for (int32 Index = 0; Index < NumItems; ++Index) ConvertItem(Index);
  }
  // Entries that were in the map before the call are normalised again too.
  for (auto It = OutMap.begin(); It != OutMap.end(); ++It) NormalizeArray(It.value().Indices);
}

void UQD_InteractionFunctionLibrary::NormalizeArray(TArray<int32>& OutArray) {
  // Going backwards, the element moved in from the end has already been checked, so none is
  // skipped. In [4, -1, 7, -2] the -2 is popped, then 7 replaces -1, leaving [4, 7].
  for (int32 Index = Num(OutArray) - 1; Index >= 0; --Index) {
    if (OutArray[Index] >= 0) continue;
    OutArray[Index] = OutArray.back();
    OutArray.pop_back();
  }
  if (Num(OutArray) <= 1) return;
  std::sort(OutArray.begin(), OutArray.end());
  // std::unique removes only adjacent duplicates, so the sort has to come first.
  OutArray.erase(std::unique(OutArray.begin(), OutArray.end()), OutArray.end());
}
