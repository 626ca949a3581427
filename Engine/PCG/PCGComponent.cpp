/*
 * Runs a component's graph, whole or cell by cell, and keeps the output and the placed resources.
 * A plain run goes from GenerateLocal to the subsystem's executor, which Tick drives, and comes
 * back through OnGenerationDone. A partitioned run starts a local component per grid cell instead,
 * and OnLocalComponentDone counts them down until the original can finish. For runtime-managed
 * components the subsystem's scheduler starts the cells near generation sources. CurrentTask,
 * PendingLocalGenerations and bGenerated together decide whether a new run may start.
 */
#include "PCG/PCGComponent.h"

#include <algorithm>
#include <cmath>

#include "Core/Math/PositionSeed.h"
#include "Object/Reflection.h"
#include "PCG/PCGGenSourceComponent.h"
#include "PCG/PCGRuntimeGeneration.h"
#include "World/World.h"

QD_IMPLEMENT_ENUM(EPCGComponentGenerationTrigger, PCG) {
  E.Value("GenerateOnLoad", 0);
  E.Value("GenerateOnDemand", 1);
  E.Value("GenerateAtRuntime", 2);
}

QD_IMPLEMENT_CLASS(UPCGManagedResource, PCG) {}
QD_IMPLEMENT_CLASS(UPCGManagedISMComponent, PCG) {
  QD_PROPERTY(R, Mesh);
  QD_PROPERTY(R, Instances);
}
QD_IMPLEMENT_CLASS(UPCGManagedActors, PCG) { QD_PROPERTY(R, GeneratedActors); }
QD_IMPLEMENT_CLASS(UPCGManagedComponent, PCG) { QD_PROPERTY(R, GeneratedComponent); }
// Run state such as CurrentTask, the pending count and a component's list of cells is not
// reflected here.
QD_IMPLEMENT_CLASS(UPCGComponent, PCG) {
  QD_PROPERTY(R, bActivated, CPF_Edit);
  QD_PROPERTY(R, bGenerated);
  QD_PROPERTY(R, bIsComponentLocal);
  QD_PROPERTY(R, Seed, CPF_Edit);
  QD_PROPERTY(R, GenerationGridSize);
  QD_PROPERTY(R, GenerationTrigger, CPF_Edit);
  QD_PROPERTY(R, bIsPartitioned, CPF_Edit);
  QD_PROPERTY(R, PartitionGridSize, CPF_Edit);
  QD_PROPERTY(R, RuntimeGenerationRadius, CPF_Edit);
  QD_PROPERTY(R, GraphAsset, CPF_Edit);
  QD_PROPERTY(R, Graph, CPF_Edit);
  QD_PROPERTY(R, GeneratedGraphOutput);
  QD_PROPERTY(R, ManagedResources);
}
QD_IMPLEMENT_CLASS(APCGVolume, PCG) {
  QD_PROPERTY(R, PCGComponent);
  QD_PROPERTY(R, BoxExtent, CPF_Edit);
}
QD_IMPLEMENT_CLASS(APCGPartitionActor, PCG) {
  QD_PROPERTY(R, GridCoord);
  QD_PROPERTY(R, PCGGridSize);
  QD_PROPERTY(R, LocalComponents);
}
QD_IMPLEMENT_CLASS(UPCGSubsystem, PCG) {}

// The base class has placed nothing, so it can be forgotten at once.
bool UPCGManagedResource::Release(bool) { return true; }

bool UPCGManagedISMComponent::Release(bool) {
  Instances.clear();
  return true;
}

// Destroys the actors on a soft release too. The pointers are weak, so an actor that is already
// gone or has left its world is passed over.
bool UPCGManagedActors::Release(bool) {
  for (const TWeakObjectPtr<AActor>& Actor : GeneratedActors) {
    if (AActor* Live = Actor.Get(); Live && Live->GetWorld()) Live->GetWorld()->DestroyActor(Live);
  }
  GeneratedActors.clear();
  return true;
}

// A soft release leaves the component on its actor and just forgets it; a hard one destroys it.
// Either way the result is true, so Cleanup drops the record.
bool UPCGManagedComponent::Release(bool bHardRelease) {
  if (UActorComponent* Component = GeneratedComponent.Get(); Component && bHardRelease) Component->DestroyComponent();
  GeneratedComponent.Reset();
  return true;
}

void UPCGComponent::OnRegister() {
  Super::OnRegister();
  // The subsystem's list is for originals, which the scheduler walks; cells are reached through
  // their original. bIsComponentLocal must therefore be set before RegisterComponent is called.
  if (!bIsComponentLocal) {
    if (UPCGSubsystem* Subsystem = UPCGSubsystem::GetInstance(GetWorld())) Subsystem->RegisterComponent(this);
  }
}

void UPCGComponent::OnUnregister() {
  // Harmless for a cell that was never listed: the removal then finds no match and just sweeps out
  // dead entries.
  if (UPCGSubsystem* Subsystem = UPCGSubsystem::GetInstance(GetWorld())) Subsystem->UnregisterComponent(this);
  Super::OnUnregister();
}

void UPCGComponent::BeginPlay() {
  Super::BeginPlay();
  // Without force, a component already marked as generated keeps its result. The other two
  // triggers wait for a caller or the scheduler.
  if (GenerationTrigger == EPCGComponentGenerationTrigger::GenerateOnLoad && bActivated) GenerateLocal(false);
}

void UPCGComponent::EndPlay(const EEndPlayReason::Type Reason) {
  CancelGeneration();
  Super::EndPlay(Reason);
}

// Loads GraphAsset on first need and keeps the result in Graph; a graph that is already set wins
// over the asset path. After a failed load Graph stays null, so the next call tries again.
UPCGGraph* UPCGComponent::GetGraph() const {
  if (!Graph && !GraphAsset.IsNull()) {
    FString Error;
    Graph = FPCGGraphLoader::LoadGraph(GraphAsset.ToString(), Error);
    if (!Graph) UE_LOG(LogTemp, Warning, "PCG component '%s': %s", *GetPathName(), *Error);
  }
  return Graph.Get();
}

// A partitioned original has no task of its own while its cells run, so the pending count has to
// be asked as well.
bool UPCGComponent::IsGenerating() const { return CurrentTask != InvalidPCGTaskId || PendingLocalGenerations > 0; }

// Null for a cell whose original is gone, and for one made by AddGraphInstance, which sets no
// original.
UPCGComponent* UPCGComponent::GetOriginalComponent() const {
  if (!bIsComponentLocal) return const_cast<UPCGComponent*>(this);
  return OriginalComponent.Get();
}

TArray<UPCGComponent*> UPCGComponent::GetLocalComponents() const {
  TArray<UPCGComponent*> Result;
  for (const auto& [Cell, Local] : LocalComponents) {
    if (UPCGComponent* Live = Local.Get()) Result.push_back(Live);
  }
  return Result;
}

UPCGComponent* UPCGComponent::FindOrCreateLocalComponent(const FIntVector& Cell) {
  for (const auto& [Coord, Local] : LocalComponents) {
    if (Coord == Cell) {
      if (UPCGComponent* Live = Local.Get()) return Live;
    }
  }
  UPCGSubsystem* Subsystem = UPCGSubsystem::GetInstance(GetWorld());
  APCGPartitionActor* Actor = Subsystem ? Subsystem->FindOrCreatePartitionActor(PartitionGridSize, Cell) : nullptr;
  UPCGComponent* Local = Actor ? Actor->GetOrAddLocalComponent(this) : nullptr;
  if (!Local) return nullptr;
  // An entry for this cell may remain with a dead pointer. Removing it first keeps one entry per
  // cell, which the lookups by coordinate rely on.
  std::erase_if(LocalComponents, [&](const auto& Entry) { return Entry.first == Cell; });
  LocalComponents.push_back({Cell, Local});
  return Local;
}

void UPCGComponent::DestroyLocalComponents() {
  // The live cells are copied out before the list is cleared, since the loop still needs them.
  // With the pending count at zero, a cancel result caused by Cleanup below is not reported back
  // to this component.
  const TArray<UPCGComponent*> Locals = GetLocalComponents();
  LocalComponents.clear();
  PendingLocalGenerations = 0;
  for (UPCGComponent* Local : Locals) {
    Local->Cleanup(true);
    if (auto* Actor = Cast<APCGPartitionActor>(Local->GetOwner())) Actor->RemoveLocalComponent(Local);
    Local->DestroyComponent();
  }
}

void UPCGComponent::GeneratePartitioned() {
  const FBox Bounds = GetGridBounds();
  if (!Bounds.IsValid) return;
  // An infinite radius asks for all cells of the box, so the location passed has no influence on
  // the choice or the order.
  const TArray<FIntVector> Cells =
      UPCGSubsystem::GetCellsInRange(Bounds, PartitionGridSize, Bounds.GetCenter(), std::numeric_limits<double>::infinity());
  if (Cells.empty()) {
    UE_LOG(LogPCG, Warning, "'%s': the box spans more than %lld cells of grid size %u (or none); it is not partitioned",
           *EscapeForLog(GetOwner() ? GetOwner()->GetName() : GetName()), static_cast<long long>(UPCGSubsystem::MaxCellsPerComponent),
           PartitionGridSize);
  }
  TArray<UPCGComponent*> ToGenerate;
  for (const FIntVector& Cell : Cells) {
    if (UPCGComponent* Local = FindOrCreateLocalComponent(Cell)) ToGenerate.push_back(Local);
  }
  OnPCGGraphStartGeneratingExternal.Broadcast(this);
  bPartitionedGenerationCancelled = false;
  // The full count is set before the first cell starts. If it grew cell by cell, a first cell that
  // finishes at once would bring it to zero and end the whole run early.
  PendingLocalGenerations = Num(ToGenerate);
  for (UPCGComponent* Local : ToGenerate) {
    // A reused cell still carries the seed of an earlier run.
    Local->Seed = Seed;
    Local->GenerateLocal(EPCGComponentGenerationTrigger::GenerateOnDemand, true, PartitionGridSize);
    // A cell without a graph or subsystem starts nothing: it is done at once.
    if (!Local->IsGenerating()) OnLocalComponentDone(Local, false);
  }
  // With no cells nobody would report, so the run is closed here and listeners that got the start
  // event also get an end event.
  if (ToGenerate.empty()) OnLocalComponentDone(nullptr, false);
}

// Counts one cell down and ends the run with the last. With 3 cells the count goes 2, 1, 0, and
// the first two calls return early. One cancelled cell marks the whole run as cancelled: the
// others still finish, but the original takes no output and is not marked generated.
void UPCGComponent::OnLocalComponentDone(UPCGComponent* Local, bool bCancelled) {
  (void)Local;
  bPartitionedGenerationCancelled |= bCancelled;
  if (PendingLocalGenerations > 0) --PendingLocalGenerations;
  if (PendingLocalGenerations > 0) return;
  if (bPartitionedGenerationCancelled) {
    OnPCGGraphCancelledExternal.Broadcast(this);
    return;
  }
  // The cells' outputs in the order the cells were made.
  GeneratedGraphOutput = FPCGDataCollection();
  for (UPCGComponent* Cell : GetLocalComponents()) {
    for (const FPCGTaggedData& Tagged : Cell->GetGeneratedGraphOutput().TaggedData) GeneratedGraphOutput.TaggedData.push_back(Tagged);
  }
  bGenerated = true;
  OnPCGGraphGeneratedExternal.Broadcast(this);
}

void UPCGComponent::GenerateLocal(bool bForce) { GenerateLocal(GenerationTrigger, bForce, 0); }

void UPCGComponent::GenerateLocal(EPCGComponentGenerationTrigger RequestedTrigger, bool bForce, uint32 GridSize) {
  // GetGraph also loads the graph, which makes the direct uses of Graph below valid. A request
  // during a run is dropped, even with bForce.
  if (!bActivated || !GetGraph() || IsGenerating() || (bGenerated && !bForce)) return;
  UPCGSubsystem* Subsystem = UPCGSubsystem::GetInstance(GetWorld());
  if (!Subsystem) return;
  // A runtime component's cells are the scheduler's: generating it asks for nothing more.
  if (!bIsComponentLocal && IsManagedByRuntimeGenSystem() &&
      RequestedTrigger == EPCGComponentGenerationTrigger::GenerateAtRuntime) {
    return;
  }
  // Reached with bForce only. The old actors and components go before the new run places its own,
  // or both sets would stand side by side.
  if (bGenerated) Cleanup(true);
  if (IsPartitioned()) {
    GeneratePartitioned();
    return;
  }
  // Zero means the caller names no grid size, and the present one stays.
  if (GridSize != 0) GenerationGridSize = GridSize;
  OnPCGGraphStartGeneratingExternal.Broadcast(this);
  FPCGGraphRequest Request;
  Request.Graph = Graph.Get();
  Request.SourceComponent = this;
  Request.ComponentSeed = Seed;
  Request.Parameters = GraphParameters;
  Request.TaskName = Graph->GraphName;
  const FBox Bounds = GetGridBounds();
  // Without a valid box the graph still runs, just without a volume as input.
  if (Bounds.IsValid) {
    auto* Volume = NewObject<UPCGVolumeData>(this);
    Volume->Initialize(Bounds);
    Request.Input.TaggedData.push_back({Volume, {}, PCGPinConstants::DefaultInputLabel});
  }
  // The result may arrive after the component is destroyed, so the callback holds it weakly and
  // then does nothing.
  const TWeakObjectPtr<UPCGComponent> WeakThis(this);
  Request.OnComplete = [WeakThis](const FPCGGraphResult& Result) {
    if (UPCGComponent* Component = WeakThis.Get()) Component->OnGenerationDone(Result);
  };
  CurrentTask = Subsystem->GetExecutor().Schedule(std::move(Request));
}

void UPCGComponent::OnGenerationDone(const FPCGGraphResult& Result) {
  // Cleared before any event goes out, so that a listener sees this run as over and may start
  // another.
  CurrentTask = InvalidPCGTaskId;
  UPCGComponent* Original = bIsComponentLocal ? OriginalComponent.Get() : nullptr;
  // Settled before the broadcasts, whose listeners could change the count. Cells of a
  // runtime-managed original never report: the scheduler looks at their state itself.
  const bool bPartOfPartitioned = Original && !Original->IsManagedByRuntimeGenSystem() && Original->PendingLocalGenerations > 0;
  if (Result.bCancelled) {
    OnPCGGraphCancelledExternal.Broadcast(this);
    if (bPartOfPartitioned) Original->OnLocalComponentDone(this, true);
    return;
  }
  GeneratedGraphOutput = Result.Output;
  bGenerated = true;
  OnPCGGraphGeneratedExternal.Broadcast(this);
  // Comes after the output is stored, because the last cell's report makes the original collect
  // the outputs of all its cells.
  if (bPartOfPartitioned) Original->OnLocalComponentDone(this, false);
}

// Stops what is running, releases resources and returns to the ungenerated state, from which an
// unforced GenerateLocal works again.
void UPCGComponent::Cleanup(bool bRemoveComponents) {
  CancelGeneration();
  if (IsPartitioned()) {
    // Cells that were cancelled but have not reported yet now find a count of zero and leave the
    // original alone.
    PendingLocalGenerations = 0;
    for (UPCGComponent* Local : GetLocalComponents()) Local->Cleanup(bRemoveComponents);
  }
  for (auto It = ManagedResources.begin(); It != ManagedResources.end();) {
    // A resource whose Release returns false stays in the list and is tried again at the next
    // cleanup; empty entries are dropped.
    if (!*It || (*It)->Release(bRemoveComponents)) {
      It = ManagedResources.erase(It);
    } else {
      ++It;
    }
  }
  GeneratedGraphOutput = FPCGDataCollection();
  bGenerated = false;
}

// Passes the cancel on to the cells, then to its own task. CurrentTask is not reset here:
// OnGenerationDone does that, so IsGenerating stays true until the result comes in.
void UPCGComponent::CancelGeneration() {
  if (PendingLocalGenerations > 0) {
    for (UPCGComponent* Local : GetLocalComponents()) Local->CancelGeneration();
  }
  if (CurrentTask == InvalidPCGTaskId) return;
  if (UPCGSubsystem* Subsystem = UPCGSubsystem::GetInstance(GetWorld())) Subsystem->GetExecutor().Cancel(CurrentTask);
}

// The explicit box comes first because a cell's box is cut to its original's volume, while its
// partition actor knows just the whole cell. Any other owner gives an invalid box, with which a
// partitioned run does not start.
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

// Replaces the value of a known name, so that each name has one entry.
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
  // BoxExtent is half the size: an extent of 5000 around 0 spans -5000 to 5000. The actor's
  // rotation and scale play no part.
  return FBox(Center - BoxExtent, Center + BoxExtent);
}

FBox APCGPartitionActor::GetCellBounds() const {
  const double Size = static_cast<double>(PCGGridSize);
  // Cells start at a multiple of the size, so with size 25600 the coordinate -1 covers -25600 to
  // 0.
  const FVector Min(GridCoord.X * Size, GridCoord.Y * Size, GridCoord.Z * Size);
  return FBox(Min, Min + FVector(Size, Size, Size));
}

// Gives the one cell component that belongs to Original on this actor, making it if needed.
// Several originals can share the actor, each with its own component.
UPCGComponent* APCGPartitionActor::GetOrAddLocalComponent(UPCGComponent* Original) {
  if (!Original) return nullptr;
  for (const TObjectPtr<UPCGComponent>& Local : LocalComponents) {
    if (Local && Local->OriginalComponent.Get() == Original && IsValid(Local.Get())) return Local.Get();
  }
  auto* Component = NewObject<UPCGComponent>(this);
  Component->SetGraph(Original->GetGraph());
  Component->Seed = Original->Seed;
  Component->bIsComponentLocal = true;
  Component->OriginalComponent = Original;
  // Keeps BeginPlay from starting the cell by itself; the original or the scheduler starts it.
  Component->GenerationTrigger = EPCGComponentGenerationTrigger::GenerateOnDemand;
  Component->GenerationGridSize = PCGGridSize;
  Component->SetGraphParametersFrom(*Original);
  // The cell's column within the original's box: a cell's graph never works outside the volume.
  const double Size = static_cast<double>(PCGGridSize);
  const FVector Min(GridCoord.X * Size, GridCoord.Y * Size, -1e300);
  // For cell 0 of size 25600 and a volume from -5000 to 5000, X runs from 0 to 5000, and the
  // height is the volume's.
  const FBox Overlap = FBox(Min, FVector(Min.X + Size, Min.Y + Size, 1e300)).Overlap(Original->GetGridBounds());
  Component->ExplicitBounds = Overlap.IsValid ? Overlap : GetCellBounds();
  // Registration comes after the fields are set, since OnRegister reads bIsComponentLocal.
  Component->RegisterComponent();
  LocalComponents.push_back(Component);
  return Component;
}

void APCGPartitionActor::RemoveLocalComponent(UPCGComponent* Local) {
  std::erase_if(LocalComponents, [Local](const TObjectPtr<UPCGComponent>& Entry) { return !Entry || Entry.Get() == Local; });
}

// Adds a new component on each call, without looking for an existing one. It has no original, so
// its runs report to no partitioned component, and it works in the whole cell.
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

void UPCGSubsystem::Tick(float) {
  // The scheduler goes first, so that cells it starts are already queued when the executor runs in
  // the same tick.
  TickRuntimeScheduler();
  Executor.Execute();
}

void UPCGSubsystem::Deinitialize() {
  Components.clear();
  Sources.clear();
  // The partition actors are forgotten here, not destroyed.
  PartitionActors.clear();
  Super::Deinitialize();
}

void UPCGSubsystem::RegisterComponent(UPCGComponent* Component) {
  if (!Component) return;
  for (const auto& Entry : Components) {
    if (Entry.Get() == Component) return;
  }
  // Registering doubles as the sweep for entries whose component has died, which keeps the list
  // from growing with them.
  std::erase_if(Components, [](const auto& Entry) { return !Entry.Get(); });
  Components.push_back(Component);
}

void UPCGSubsystem::UnregisterComponent(UPCGComponent* Component) {
  std::erase_if(Components, [Component](const auto& Entry) { return !Entry.Get() || Entry.Get() == Component; });
}

void UPCGSubsystem::RegisterGenerationSource(UPCGGenSourceComponent* Source) {
  if (!Source) return;
  for (const auto& Entry : Sources) {
    if (Entry.Get() == Source) return;
  }
  std::erase_if(Sources, [](const auto& Entry) { return !Entry.Get(); });
  Sources.push_back(Source);
}

void UPCGSubsystem::UnregisterGenerationSource(UPCGGenSourceComponent* Source) {
  std::erase_if(Sources, [Source](const auto& Entry) { return !Entry.Get() || Entry.Get() == Source; });
}

TArray<UPCGGenSourceComponent*> UPCGSubsystem::GetGenerationSources() const {
  TArray<UPCGGenSourceComponent*> Result;
  for (const auto& Entry : Sources) {
    if (UPCGGenSourceComponent* Source = Entry.Get(); Source && IsValid(Source)) Result.push_back(Source);
  }
  return Result;
}

namespace {
// A cell coordinate of a world coordinate; saturating, NaN as 0.
int32 CellOf(double Value, double Size) { return FPositionSeed::SaturatingTrunc(std::floor(Value / Size)); }

double DistanceSquaredToBox(const FVector& P, const FVector& Min, const FVector& Max) {
  // Per axis this is 0 inside the box, else the gap to the nearer side: for a box from 0 to 10, a
  // point at 13 gives max(-13, 0, 3) = 3. The squared sum is compared with a squared radius, so no
  // root is needed.
  const double DX = std::max({Min.X - P.X, 0.0, P.X - Max.X});
  const double DY = std::max({Min.Y - P.Y, 0.0, P.Y - Max.Y});
  const double DZ = std::max({Min.Z - P.Z, 0.0, P.Z - Max.Z});
  return DX * DX + DY * DY + DZ * DZ;
}

// Runtime cells ignore height: a source generates the whole column of its cells.
bool IsRuntimeCandidate(const UPCGComponent* Component) {
  // GetGraph may load an asset, so it is asked after the plain flag checks.
  return Component && IsValid(Component) && Component->bActivated && Component->IsManagedByRuntimeGenSystem() &&
         Component->GetGraph() && Component->IsRegistered();
}
}  // namespace

// Lists the cells of the box within Radius of Location, nearest first. An invalid box, a zero grid
// size, or a negative or NaN radius gives none.
TArray<FIntVector> UPCGSubsystem::GetCellsInRange(const FBox& Bounds, uint32 GridSize, const FVector& Location, double Radius) {
  TArray<FIntVector> Cells;
  if (!Bounds.IsValid || GridSize == 0 || std::isnan(Radius) || Radius < 0.0) return Cells;
  // An infinite radius needs no location; a finite one cannot be measured from an infinite or NaN
  // position.
  if (!std::isinf(Radius) && (!std::isfinite(Location.X) || !std::isfinite(Location.Y))) return Cells;
  const double Size = static_cast<double>(GridSize);
  // The cells the box touches; a box's maximum on a cell border is not in the next cell.
  // The grid is two-dimensional: a cell is a whole column (Z is always 0).
  const FIntVector Lo(CellOf(Bounds.Min.X, Size), CellOf(Bounds.Min.Y, Size), 0);
  // With size 100, a box from 0 to 200 gives cells 0 and 1: the value just below 200 falls in cell
  // 1.
  const FIntVector Hi(CellOf(std::nextafter(Bounds.Max.X, -INFINITY), Size), CellOf(std::nextafter(Bounds.Max.Y, -INFINITY), Size), 0);
  // A box too large for its grid is refused rather than walked cell by cell. Each side is
  // bounded before the product, which then cannot overflow (a side spans up to 2^32 cells).
  if (Hi.X < Lo.X || Hi.Y < Lo.Y || Hi.Z < Lo.Z) return Cells;
  const uint64 Cap = static_cast<uint64>(MaxCellsPerComponent);
  // Widened to 64 bits before subtracting, as the difference of two extreme 32-bit coordinates
  // does not fit in 32.
  const uint64 SideX = static_cast<uint64>(int64(Hi.X) - Lo.X) + 1, SideY = static_cast<uint64>(int64(Hi.Y) - Lo.Y) + 1;
  if (SideX > Cap || SideY > Cap || SideX * SideY > Cap) return Cells;
  TArray<std::pair<double, FIntVector>> Ranked;
  const double RadiusSquared = Radius * Radius;
  for (int32 X = Lo.X; X <= Hi.X; ++X) {
    for (int32 Y = Lo.Y; Y <= Hi.Y; ++Y) {
      for (int32 Z = Lo.Z; Z <= Hi.Z; ++Z) {
        // The huge height range makes the Z distance 0 for ordinary positions, so a source high
        // above a cell still reaches it.
        const FVector Min(X * Size, Y * Size, -1e300);
        const FVector Max(Min.X + Size, Min.Y + Size, 1e300);
        const double D = DistanceSquaredToBox(Location, Min, Max);
        if (std::isinf(Radius) || D <= RadiusSquared) Ranked.push_back({std::isinf(Radius) ? 0.0 : D, FIntVector(X, Y, Z)});
      }
    }
  }
  // Nearest first lets the scheduler spend a limited number of starts on the closest cells. Ties,
  // and all cells under an infinite radius, keep their X, then Y order.
  std::stable_sort(Ranked.begin(), Ranked.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  for (const auto& [D, Cell] : Ranked) Cells.push_back(Cell);
  return Cells;
}

APCGPartitionActor* UPCGSubsystem::FindOrCreatePartitionActor(uint32 GridSize, const FIntVector& Cell) {
  UWorld* World = GetWorld();
  if (!World || GridSize == 0) return nullptr;
  // The cast through uint32 keeps a negative coordinate to 32 bits. Different cells can still mix
  // to the same key, hence the comparison of size and coordinate on a hit.
  const uint64 Key = (uint64(GridSize) * 0x9E3779B97F4A7C15ull) ^ (uint64(uint32(Cell.X)) << 42) ^ (uint64(uint32(Cell.Y)) << 21) ^
                     uint64(uint32(Cell.Z));
  if (auto It = PartitionActors.find(Key); It != PartitionActors.end()) {
    APCGPartitionActor* Actor = It->second.Get();
    if (Actor && IsValid(Actor) && Actor->PCGGridSize == GridSize && Actor->GridCoord == Cell) return Actor;
  }
  FActorSpawnParameters Params;
  Params.Name = FName(FString::Printf("PCGPartitionActor_%u_%d_%d_%d", GridSize, Cell.X, Cell.Y, Cell.Z));
  Params.NameMode = ESpawnActorNameMode::Requested;
  // Construction waits until FinishSpawning, so the size and coordinate are in place by then.
  Params.bDeferConstruction = true;
  auto* Actor = World->SpawnActor<APCGPartitionActor>(Params);
  if (!Actor) return nullptr;
  Actor->PCGGridSize = GridSize;
  Actor->GridCoord = Cell;
  const double Size = static_cast<double>(GridSize);
  // Placed at the middle of the column: size 25600 and X = 1 give 38400. The cell's box is worked
  // out from GridCoord, not from this location.
  Actor->FinishSpawning(FTransform(FVector((Cell.X + 0.5) * Size, (Cell.Y + 0.5) * Size, 0.0)));
  PartitionActors.insert_or_assign(Key, Actor);
  return Actor;
}

int32 UPCGSubsystem::GetNumRuntimeGenerating() const {
  int32 Count = 0;
  for (const auto& Entry : Components) {
    const UPCGComponent* Component = Entry.Get();
    if (!Component || !Component->IsManagedByRuntimeGenSystem()) continue;
    for (const UPCGComponent* Local : Component->GetLocalComponents()) Count += Local->IsGenerating() ? 1 : 0;
  }
  return Count;
}

// Starts missing cells around each live source until the limit is reached. Cells left over are
// found again on a later tick, as nothing is queued here.
void UPCGSubsystem::TickRuntimeScheduler() {
  if (!PCGRuntimeGeneration::IsEnabled()) return;
  const TArray<UPCGGenSourceComponent*> Live = GetGenerationSources();
  if (Live.empty()) return;
  int32 Generating = GetNumRuntimeGenerating();
  // Creating and starting cells can run code that registers or unregisters components, so the loop
  // walks a copy and checks each entry afresh.
  const TArray<TWeakObjectPtr<UPCGComponent>> Snapshot = Components;
  for (UPCGGenSourceComponent* Source : Live) {
    for (const auto& Entry : Snapshot) {
      UPCGComponent* Component = Entry.Get();
      if (!IsRuntimeCandidate(Component)) continue;
      const TArray<FIntVector> Cells = GetCellsInRange(Component->GetGridBounds(), Component->PartitionGridSize,
                                                       Source->GetGenerationSourcePosition(), Component->RuntimeGenerationRadius);
      for (const FIntVector& Cell : Cells) {
        // The limit is shared by all sources and components, so reaching it ends the whole pass.
        if (!PCGRuntimeGeneration::CanStartGenerating(Generating)) return;
        UPCGComponent* Local = Component->FindOrCreateLocalComponent(Cell);
        if (!Local || Local->bGenerated || Local->IsGenerating()) continue;
        Local->Seed = Component->Seed;
        Local->GenerateLocal(EPCGComponentGenerationTrigger::GenerateOnDemand, true, Component->PartitionGridSize);
        // A cell that did not start, for example for want of a graph, uses up none of the limit.
        if (Local->IsGenerating()) ++Generating;
      }
    }
  }
}

// True when each cell in the source's range is generated and idle. A null source, or one with no
// cells in range, has nothing to wait for and also gives true.
bool UPCGSubsystem::IsRuntimeGenerationDoneAround(const UPCGGenSourceComponent* Source) const {
  if (!Source) return true;
  for (const auto& Entry : Components) {
    UPCGComponent* Component = Entry.Get();
    if (!IsRuntimeCandidate(Component)) continue;
    const TArray<FIntVector> Cells = GetCellsInRange(Component->GetGridBounds(), Component->PartitionGridSize,
                                                     Source->GetGenerationSourcePosition(), Component->RuntimeGenerationRadius);
    for (const FIntVector& Cell : Cells) {
      const UPCGComponent* Found = nullptr;
      for (const auto& [Coord, Local] : Component->LocalComponents) {
        if (Coord == Cell) Found = Local.Get();
      }
      if (!Found || !Found->bGenerated || Found->IsGenerating()) return false;
    }
  }
  return true;
}

// Throws the cells away without starting new ones; the scheduler makes them again while a source
// is in range.
void UPCGSubsystem::RefreshRuntimeGenComponent(UPCGComponent* Component) {
  if (Component && Component->IsManagedByRuntimeGenSystem()) Component->DestroyLocalComponents();
}
