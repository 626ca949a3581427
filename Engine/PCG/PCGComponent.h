#pragma once
// The procedural component: runs its graph for its actor, with its seed, when it is told to
// (on load, on demand, or at run time by the runtime scheduler), keeps the graph's output and
// the resources it placed (instanced meshes, actors, components), and tells listeners when a
// generation starts, ends or is cancelled. Its world's procedural subsystem owns the executor.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "PCG/PCGGraphExecutor.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"
#include "World/WorldSubsystem.h"

class UPCGComponent;
class UStaticMeshComponent;

enum class EPCGComponentGenerationTrigger : uint8 { GenerateOnLoad, GenerateOnDemand, GenerateAtRuntime };

DECLARE_MULTICAST_DELEGATE_OneParam(FOnPCGGraphEvent, UPCGComponent*);

// Something a generation placed, released by a cleanup.
class UPCGManagedResource : public UObject {
  QD_CLASS(UPCGManagedResource, UObject)
  // Undoes what the resource placed; true when it can be forgotten.
  virtual bool Release(bool bHardRelease);
};

// Instances of one mesh in one instanced component.
class UPCGManagedISMComponent : public UPCGManagedResource {
  QD_CLASS(UPCGManagedISMComponent, UPCGManagedResource)
  bool Release(bool bHardRelease) override;

  FSoftObjectPath Mesh;
  TArray<FTransform> Instances;
};

class UPCGManagedActors : public UPCGManagedResource {
  QD_CLASS(UPCGManagedActors, UPCGManagedResource)
  bool Release(bool bHardRelease) override;

  TArray<TWeakObjectPtr<AActor>> GeneratedActors;
};

class UPCGManagedComponent : public UPCGManagedResource {
  QD_CLASS(UPCGManagedComponent, UPCGManagedResource)
  bool Release(bool bHardRelease) override;

  TWeakObjectPtr<UActorComponent> GeneratedComponent;
};

class UPCGComponent : public UActorComponent {
  QD_CLASS(UPCGComponent, UActorComponent)

  // The grid size of an unpartitioned component.
  static constexpr uint32 UnboundedGridSize = 2147483648u;

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type Reason) override;

  void SetGraph(UPCGGraph* InGraph) { Graph = InGraph; }
  UPCGGraph* GetGraph() const { return Graph.Get(); }
  // Generates now unless already generated (bForce regenerates after a cleanup).
  void GenerateLocal(bool bForce);
  void GenerateLocal(EPCGComponentGenerationTrigger RequestedTrigger, bool bForce, uint32 GridSize = 0);
  void Generate() { GenerateLocal(true); }
  // Releases every managed resource and forgets the output; with bRemoveComponents also the
  // components the generation added.
  void Cleanup(bool bRemoveComponents = true);
  void CancelGeneration();
  bool IsGenerating() const { return CurrentTask != InvalidPCGTaskId; }
  FPCGTaskId GetGenerationTaskId() const { return CurrentTask; }
  // The box the graph works in: the owner's components' bounds, or the explicit one.
  FBox GetGridBounds() const;
  const FPCGDataCollection& GetGeneratedGraphOutput() const { return GeneratedGraphOutput; }

  void AddToManagedResources(UPCGManagedResource* Resource);
  void ForEachManagedResource(const std::function<void(UPCGManagedResource*)>& Visitor) const;
  int32 GetNumManagedResources() const { return Num(ManagedResources); }

  // Graph parameters this component gives its runs (override the graph's defaults).
  void SetGraphParameter(FName Name, FPCGMetadataValue Value);
  const TArray<FPCGGraphParameter>& GetGraphParameters() const { return GraphParameters; }

  bool bActivated = true;
  bool bGenerated = false;
  bool bIsComponentLocal = false;
  int32 Seed = 42;
  EPCGComponentGenerationTrigger GenerationTrigger = EPCGComponentGenerationTrigger::GenerateOnLoad;
  // 0 until a partition gives it one; UnboundedGridSize for an unpartitioned component.
  uint32 GenerationGridSize = 0;
  // Used instead of the owner's bounds when valid.
  FBox ExplicitBounds;

  FOnPCGGraphEvent OnPCGGraphStartGeneratingExternal;
  FOnPCGGraphEvent OnPCGGraphGeneratedExternal;
  FOnPCGGraphEvent OnPCGGraphCancelledExternal;

 private:
  void OnGenerationDone(const FPCGGraphResult& Result);

  TObjectPtr<UPCGGraph> Graph;
  FPCGDataCollection GeneratedGraphOutput;
  TArray<TObjectPtr<UPCGManagedResource>> ManagedResources;
  TArray<FPCGGraphParameter> GraphParameters;
  FPCGTaskId CurrentTask = InvalidPCGTaskId;
};

// An actor that holds a procedural component over a box (a volume placed in a level).
class APCGVolume : public AActor {
  QD_CLASS(APCGVolume, AActor)
  APCGVolume();
  UPCGComponent* GetPCGComponent() const { return PCGComponent.Get(); }
  // The volume's box around its location.
  FBox GetBounds() const;

  TObjectPtr<UPCGComponent> PCGComponent;
  FVector BoxExtent = FVector(5000.0, 5000.0, 5000.0);
};

// One cell of a partitioned graph's grid.
class APCGPartitionActor : public AActor {
  QD_CLASS(APCGPartitionActor, AActor)

  FBox GetCellBounds() const;
  // Adds a local component for the graph in this cell.
  UPCGComponent* AddGraphInstance(UPCGGraph* InGraph, int32 InSeed);

  FIntVector GridCoord = FIntVector(0, 0, 0);
  uint32 PCGGridSize = 25600;
  TArray<TObjectPtr<UPCGComponent>> LocalComponents;
};

// The world's procedural subsystem: the executor, ticked each frame.
class UPCGSubsystem : public UTickableWorldSubsystem {
  QD_CLASS(UPCGSubsystem, UTickableWorldSubsystem)

  static UPCGSubsystem* GetInstance(UWorld* World);
  void Tick(float DeltaTime) override;
  FPCGGraphExecutor& GetExecutor() { return Executor; }

 private:
  FPCGGraphExecutor Executor;
};
