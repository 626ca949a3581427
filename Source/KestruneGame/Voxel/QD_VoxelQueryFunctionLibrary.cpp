/*
 * Lets scripts cancel or test voxel queries, read their results and find biome stamps, through
 * static functions that keep no state of their own. The component calls go through the world's
 * latent action manager, where pending actions are looked up by owner, so a null or worldless
 * owner counts as having none. GetBiomeLocations walks from a pawn's world to a tagged PCG volume
 * and on to the stamps of its first instanced stamp component. The two result readers look only at
 * the result's metadata map.
 */
#include "KestruneGame/Voxel/QD_VoxelQueryFunctionLibrary.h"

#include "Framework/Pawn.h"
#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "Voxel/LatentActionManager.h"
#include "Voxel/VoxelStamps.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_VoxelQueryFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  const EFunctionFlags Pure = Callable | FUNC_BlueprintPure;
  QD_FUNCTION(R, CancelComponentQuerySafe, Callable, {"QueryOwner"});
  QD_FUNCTION(R, HasPendingComponentQuery, Pure, {"QueryOwner"});
  QD_FUNCTION(R, GetBiomeLocations, Callable, {"Pawn", "BiomeName"});
  QD_FUNCTION(R, GetFloatFromQueryResult, Pure,
             {"QueryResult", "VoxelMetadata"});
  QD_FUNCTION(R, GetMetadataFromQueryResult, Pure, {"QueryResult"});
}

void UQD_VoxelQueryFunctionLibrary::CancelComponentQuerySafe(UActorComponent* QueryOwner) {
  if (!QueryOwner || !QueryOwner->GetWorld()) return;
  FLatentActionManager* Manager = QD::Voxel::GetLatentActionManager(QueryOwner->GetWorld());
  FPendingLatentAction* Action = Manager ? Manager->FindExistingAction(QueryOwner, QD::Voxel::QueryActionId) : nullptr;
  // Another latent action alone is not enough: without one under QueryActionId the function leaves
  // the component's actions as they are.
  if (!Action) return;
  // The action is told of the abort while the manager still holds it; after the removal the
  // pointer must not be used.
  Action->NotifyActionAborted();
  Manager->RemoveActionsForObject(QueryOwner);
}

bool UQD_VoxelQueryFunctionLibrary::HasPendingComponentQuery(UActorComponent* QueryOwner) {
  if (!QueryOwner || !QueryOwner->GetWorld()) return false;
  const FLatentActionManager* Manager = QD::Voxel::GetLatentActionManager(QueryOwner->GetWorld());
  // Counts the owner's latent actions whatever their id, while CancelComponentQuerySafe looks for
  // QueryActionId first.
  return Manager && Manager->GetNumActionsForObject(QueryOwner) > 0;
}

TArray<FVector> UQD_VoxelQueryFunctionLibrary::GetBiomeLocations(APawn* Pawn, const FString& BiomeName) {
  TArray<FVector> Locations;
  UWorld* World = Pawn ? Pawn->GetWorld() : nullptr;
  if (!World) return Locations;
  APCGVolume* Volume = nullptr;
  for (TActorIterator<APCGVolume> It(World); It && !Volume; ++It) {
    if (std::find(It->Tags.begin(), It->Tags.end(), FName("StepTerrain")) != It->Tags.end()) Volume = *It;
  }
  if (!Volume || Volume->IsActorBeingDestroyed()) return Locations;
  TArray<UVoxelInstancedStampComponent*> Components;
  Volume->GetComponents(Components);
  if (Components.empty()) return Locations;
  const UVoxelInstancedStampComponent* Stamps = Components[0];
  for (int32 Index = 0; Index < Num(Stamps->Instances); ++Index) {
    FInstancedStruct Stamp;
    FTransform Transform;
    if (!Stamps->GetInstanceStamp(Index, Stamp, Transform)) continue;
    for (const FVoxelStampMetadataValue& Entry : Stamp.GetPtr<FVoxelStamp>()->Metadata) {
      // An entry without metadata is searched as "None", so a BiomeName such as "no" matches it.
      const FString Name = Entry.Metadata ? Entry.Metadata->GetName() : FString("None");
      if (Name.Contains(BiomeName, ESearchCase::IgnoreCase)) Locations.push_back(Transform.GetLocation());
    }
  }
  return Locations;
}

float UQD_VoxelQueryFunctionLibrary::GetFloatFromQueryResult(const FVoxelQueryResult& QueryResult, UVoxelMetadata* VoxelMetadata) {
  // A result without the metadata reads as 0 rather than as whatever a blind lookup finds.
  auto It = QueryResult.MetadataToValue.find(TObjectPtr<UVoxelMetadata>(VoxelMetadata));
  return It == QueryResult.MetadataToValue.end() ? 0.f : It->second.GetFloat();
}

UVoxelMetadata* UQD_VoxelQueryFunctionLibrary::GetMetadataFromQueryResult(const FVoxelQueryResult& QueryResult) {
  UVoxelMetadata* Best = nullptr;
  // Starting at 0 with a strict comparison leaves out zero and negative values: -2 and 0 give
  // null, 0.3 and 0.7 give the metadata of 0.7.
  float BestValue = 0.f;
  for (const auto& [Metadata, Value] : QueryResult.MetadataToValue) {
    if (Value.GetFloat() > BestValue) {
      BestValue = Value.GetFloat();
      Best = Metadata.Get();
    }
  }
  return Best;
}
