/*
 * Registers streaming data with the spatial loading subsystem when play begins, for each pairing
 * of a volume's grid names with the partition actors. For each pairing it finds the partition's
 * component that runs the volume's graph, or adds one. It then passes on the cell's transform and
 * a callback. The streaming record itself is created only when that callback runs, and it links
 * the component to the partition actor.
 */
#include "KestruneGame/PCG/QD_PCGStreamingSubsystem.h"

#include "KestruneGame/PCG/QD_InstancedMeshStreamingData.h"
#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "QD_SpatialLoadingSubsystem.h"
#include "QD_SpatialStreamingSettings.h"
#include "World/ActorIterator.h"
#include "World/SceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_PCGStreamingSubsystem, KestruneGame) {}

void UQD_PCGStreamingSubsystem::OnWorldBeginPlay(UWorld& InWorld) {
  Super::OnWorldBeginPlay(InWorld);
  UQD_SpatialLoadingSubsystem* Loading = UQD_SpatialLoadingSubsystem::Get(&InWorld);
  const auto* Settings = GetDefault<UQD_SpatialStreamingSettings>();
  if (!Loading || !Settings) return;
  // Actors are collected before any graph instance is added, so the world is not being iterated
  // while the loops below change it.
  TArray<APCGPartitionActor*> PartitionActors;
  for (APCGPartitionActor* Actor : TActorRange<APCGPartitionActor>(&InWorld)) PartitionActors.push_back(Actor);
  TArray<APCGVolume*> Volumes;
  for (APCGVolume* Volume : TActorRange<APCGVolume>(&InWorld)) Volumes.push_back(Volume);

  for (APCGVolume* Volume : Volumes) {
    UPCGComponent* VolumeComponent = Volume->GetPCGComponent();
    UPCGGraph* Graph = VolumeComponent ? VolumeComponent->GetGraph() : nullptr;
    if (!Graph) continue;
    TArray<FName> GridNames;
    Settings->GetGridNamesForObject(Graph, GridNames);
    for (const FName GridName : GridNames) {
      for (APCGPartitionActor* Partition : PartitionActors) {
        if (!IsValid(Partition)) continue;
        UPCGComponent* Picked = nullptr;
        // The loop does not stop at a match, because every local component must be switched to
        // generation on demand. If several run this graph, the last one is used.
        for (const TObjectPtr<UPCGComponent>& Local : Partition->LocalComponents) {
          if (!Local) continue;
          Local->GenerationTrigger = EPCGComponentGenerationTrigger::GenerateOnDemand;
          if (Local->GetGraph() == Graph) Picked = Local.Get();
        }
        // A cell without the graph gets an instance of it, and its record follows the new
        // component: a record without a component would never show anything.
        if (!IsValid(Picked)) Picked = Partition->AddGraphInstance(Graph, VolumeComponent->Seed);
        if (!IsValid(Picked)) continue;
        const USceneComponent* Root = Partition->GetRootComponent();
        const FTransform At = Root ? Root->GetComponentTransform() : FTransform::Identity;
        // The callback can run long after this function, so it holds weak pointers. It returns
        // null once the partition actor is gone.
        const TWeakObjectPtr<APCGPartitionActor> WeakPartition(Partition);
        const TWeakObjectPtr<UPCGComponent> WeakComponent(Picked);
        const bool bInstances = GridName == FName("PCGStreamGrid");
        Loading->AddStreamingData(GridName, At, [WeakPartition, WeakComponent, bInstances]() -> UQD_StreamingData* {
          APCGPartitionActor* Owner = WeakPartition.Get();
          if (!Owner) return nullptr;
          // PCGStreamGrid gets an instanced mesh record and every other grid name an impostor
          // record. The cast gives both branches one pointer type.
          UQD_InstancedMeshStreamingData* Record =
              bInstances ? NewObject<UQD_InstancedMeshStreamingData>(Owner)
                         : static_cast<UQD_InstancedMeshStreamingData*>(NewObject<UQD_ImpostorStreamingData>(Owner));
          Record->GeneratedContent = WeakComponent;
          Record->BindActor(Owner);
          return Record;
        });
      }
    }
  }
}
