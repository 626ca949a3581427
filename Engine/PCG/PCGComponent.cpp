#include "PCG/PCGComponent.h"

#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UPCGManagedResource, PCG) {}
QD_IMPLEMENT_CLASS(UPCGManagedISMComponent, PCG) {
  R.Property("Mesh", &UPCGManagedISMComponent::Mesh);
  R.Property("Instances", &UPCGManagedISMComponent::Instances);
}
QD_IMPLEMENT_CLASS(UPCGManagedActors, PCG) { R.Property("GeneratedActors", &UPCGManagedActors::GeneratedActors); }
QD_IMPLEMENT_CLASS(UPCGManagedComponent, PCG) { R.Property("GeneratedComponent", &UPCGManagedComponent::GeneratedComponent); }
QD_IMPLEMENT_CLASS(UPCGComponent, PCG) {
  R.Property("bActivated", &UPCGComponent::bActivated, CPF_Edit);
  R.Property("bGenerated", &UPCGComponent::bGenerated);
  R.Property("bIsComponentLocal", &UPCGComponent::bIsComponentLocal);
  R.Property("Seed", &UPCGComponent::Seed, CPF_Edit);
  R.Property("GenerationGridSize", &UPCGComponent::GenerationGridSize);
  R.Property("Graph", &UPCGComponent::Graph, CPF_Edit);
  R.Property("GeneratedGraphOutput", &UPCGComponent::GeneratedGraphOutput);
  R.Property("ManagedResources", &UPCGComponent::ManagedResources);
}
QD_IMPLEMENT_CLASS(APCGVolume, PCG) {
  R.Property("PCGComponent", &APCGVolume::PCGComponent);
  R.Property("BoxExtent", &APCGVolume::BoxExtent, CPF_Edit);
}
QD_IMPLEMENT_CLASS(APCGPartitionActor, PCG) {
  R.Property("GridCoord", &APCGPartitionActor::GridCoord);
  R.Property("PCGGridSize", &APCGPartitionActor::PCGGridSize);
  R.Property("LocalComponents", &APCGPartitionActor::LocalComponents);
}
QD_IMPLEMENT_CLASS(UPCGSubsystem, PCG) {}

bool UPCGManagedResource::Release(bool) { return true; }

bool UPCGManagedISMComponent::Release(bool) {
  Instances.clear();
  return true;
}

bool UPCGManagedActors::Release(bool) {
  for (const TWeakObjectPtr<AActor>& Actor : GeneratedActors) {
    if (AActor* Live = Actor.Get(); Live && Live->GetWorld()) Live->GetWorld()->DestroyActor(Live);
  }
  GeneratedActors.clear();
  return true;
}

bool UPCGManagedComponent::Release(bool bHardRelease) {
  if (UActorComponent* Component = GeneratedComponent.Get(); Component && bHardRelease) Component->DestroyComponent();
  GeneratedComponent.Reset();
  return true;
}

void UPCGComponent::BeginPlay() {
  Super::BeginPlay();
  if (GenerationTrigger == EPCGComponentGenerationTrigger::GenerateOnLoad && bActivated) GenerateLocal(false);
}

void UPCGComponent::EndPlay(const EEndPlayReason::Type Reason) {
  CancelGeneration();
  Super::EndPlay(Reason);
}

void UPCGComponent::GenerateLocal(bool bForce) { GenerateLocal(GenerationTrigger, bForce, 0); }

void UPCGComponent::GenerateLocal(EPCGComponentGenerationTrigger, bool bForce, uint32 GridSize) {
  if (!bActivated || !Graph || IsGenerating() || (bGenerated && !bForce)) return;
  UPCGSubsystem* Subsystem = UPCGSubsystem::GetInstance(GetWorld());
  if (!Subsystem) return;
  if (bGenerated) Cleanup(true);
  if (GridSize != 0) GenerationGridSize = GridSize;
  OnPCGGraphStartGeneratingExternal.Broadcast(this);
  FPCGGraphRequest Request;
  Request.Graph = Graph.Get();
  Request.SourceComponent = this;
  Request.ComponentSeed = Seed;
  Request.Parameters = GraphParameters;
  Request.TaskName = Graph->GraphName;
  const FBox Bounds = GetGridBounds();
  if (Bounds.IsValid) {
    auto* Volume = NewObject<UPCGVolumeData>(this);
    Volume->Initialize(Bounds);
    Request.Input.TaggedData.push_back({Volume, {}, PCGPinConstants::DefaultInputLabel});
  }
  const TWeakObjectPtr<UPCGComponent> WeakThis(this);
  Request.OnComplete = [WeakThis](const FPCGGraphResult& Result) {
    if (UPCGComponent* Component = WeakThis.Get()) Component->OnGenerationDone(Result);
  };
  CurrentTask = Subsystem->GetExecutor().Schedule(std::move(Request));
}

void UPCGComponent::OnGenerationDone(const FPCGGraphResult& Result) {
  CurrentTask = InvalidPCGTaskId;
  if (Result.bCancelled) {
    OnPCGGraphCancelledExternal.Broadcast(this);
    return;
  }
  GeneratedGraphOutput = Result.Output;
  bGenerated = true;
  OnPCGGraphGeneratedExternal.Broadcast(this);
}

void UPCGComponent::Cleanup(bool bRemoveComponents) {
  CancelGeneration();
  for (auto It = ManagedResources.begin(); It != ManagedResources.end();) {
    if (!*It || (*It)->Release(bRemoveComponents)) {
      It = ManagedResources.erase(It);
    } else {
      ++It;
    }
  }
  GeneratedGraphOutput = FPCGDataCollection();
  bGenerated = false;
}

void UPCGComponent::CancelGeneration() {
  if (!IsGenerating()) return;
  if (UPCGSubsystem* Subsystem = UPCGSubsystem::GetInstance(GetWorld())) Subsystem->GetExecutor().Cancel(CurrentTask);
}

FBox UPCGComponent::GetGridBounds() const {
  if (ExplicitBounds.IsValid) return ExplicitBounds;
  if (const auto* Volume = Cast<APCGVolume>(GetOwner())) return Volume->GetBounds();
  if (const auto* Partition = Cast<APCGPartitionActor>(GetOwner())) return Partition->GetCellBounds();
  return FBox();
}

void UPCGComponent::AddToManagedResources(UPCGManagedResource* Resource) {
  if (Resource) ManagedResources.push_back(Resource);
}

void UPCGComponent::ForEachManagedResource(const std::function<void(UPCGManagedResource*)>& Visitor) const {
  for (const TObjectPtr<UPCGManagedResource>& Resource : ManagedResources) {
    if (Resource) Visitor(Resource.Get());
  }
}

void UPCGComponent::SetGraphParameter(FName Name, FPCGMetadataValue Value) {
  for (FPCGGraphParameter& Parameter : GraphParameters) {
    if (Parameter.Name == Name) {
      Parameter.Value = std::move(Value);
      return;
    }
  }
  GraphParameters.push_back({Name, std::move(Value)});
}

APCGVolume::APCGVolume() { PCGComponent = CreateDefaultSubobject<UPCGComponent>("PCGComponent"); }

FBox APCGVolume::GetBounds() const {
  const FVector Center = GetActorLocation();
  return FBox(Center - BoxExtent, Center + BoxExtent);
}

FBox APCGPartitionActor::GetCellBounds() const {
  const double Size = static_cast<double>(PCGGridSize);
  const FVector Min(GridCoord.X * Size, GridCoord.Y * Size, GridCoord.Z * Size);
  return FBox(Min, Min + FVector(Size, Size, Size));
}

UPCGComponent* APCGPartitionActor::AddGraphInstance(UPCGGraph* InGraph, int32 InSeed) {
  auto* Component = NewObject<UPCGComponent>(this);
  Component->SetGraph(InGraph);
  Component->Seed = InSeed;
  Component->bIsComponentLocal = true;
  Component->GenerationGridSize = PCGGridSize;
  Component->ExplicitBounds = GetCellBounds();
  Component->RegisterComponent();
  LocalComponents.push_back(Component);
  return Component;
}

UPCGSubsystem* UPCGSubsystem::GetInstance(UWorld* World) { return World ? World->GetSubsystem<UPCGSubsystem>() : nullptr; }

void UPCGSubsystem::Tick(float) { Executor.Execute(); }
