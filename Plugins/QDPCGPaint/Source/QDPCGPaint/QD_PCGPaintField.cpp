/*
 * Replays a field's saved placements as a PCG run watched by a timer. ReprojectAtRuntime checks
 * the settings, resolves the assets, builds a graph and arms the timer; TickReprojection then
 * waits for terrain and starts generation. A run ends in OnRuntimeGenerated when the component
 * reports completion, or in FailReprojection on timeout or a stopped run. The timer handle marks a
 * run as busy, while bReprojecting separates the waiting phase from the generating one.
 */
#include "QD_PCGPaintField.h"

#include <algorithm>
#include <cmath>

#include "Core/Logging.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "PCG/Elements/PCGStaticMeshSpawner.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGGraph.h"
#include "Physics/ShapeComponent.h"
#include "QD_PCGPaintNodes.h"
#include "Voxel/PCGVoxelProjection.h"
#include "Voxel/VoxelLayers.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/World.h"

// Status and RuntimeGraph are transient because they belong to one session, whereas
// SavedPlacements and bHasSavedPlacements persist as the input that a run starts from.
QD_IMPLEMENT_CLASS(AQD_PCGPaintField, QDPCGPaint) {
  R.Config("Engine");
  QD_PROPERTY(R, PCGComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, PaintSurfaces, CPF_Edit);
  QD_PROPERTY(R, VoxelWorld, CPF_Edit);
  QD_PROPERTY(R, BrushRadius, CPF_Edit);
  QD_PROPERTY(R, BrushFalloff, CPF_Edit);
  QD_PROPERTY(R, BrushDepth, CPF_Edit);
  QD_PROPERTY(R, RandomSeed, CPF_Edit);
  QD_PROPERTY(R, KeepPercentage, CPF_Edit);
  QD_PROPERTY(R, OffsetMin, CPF_Edit);
  QD_PROPERTY(R, OffsetMax, CPF_Edit);
  QD_PROPERTY(R, RotationMin, CPF_Edit);
  QD_PROPERTY(R, RotationMax, CPF_Edit);
  QD_PROPERTY(R, ScaleMin, CPF_Edit);
  QD_PROPERTY(R, ScaleMax, CPF_Edit);
  QD_PROPERTY(R, bUniformScale, CPF_Edit);
  QD_PROPERTY(R, bAlignToSurface, CPF_Edit);
  QD_PROPERTY(R, PlacementMode, CPF_Edit);
  QD_PROPERTY(R, bAutoReprojectOnBeginPlay, CPF_Edit);
  QD_PROPERTY(R, RuntimeLayerStack, CPF_Edit);
  QD_PROPERTY(R, RuntimeLayer, CPF_Edit);
  QD_PROPERTY(R, MaxReprojectionDistance, CPF_Edit);
  QD_PROPERTY(R, RuntimeTimeoutSeconds, CPF_Edit);
  QD_PROPERTY(R, bHasSavedPlacements, CPF_Edit);
  QD_PROPERTY(R, SavedPlacements, CPF_Edit);
  QD_PROPERTY(R, SpawnerTemplate, CPF_Edit);
  QD_PROPERTY(R, Status, CPF_Transient | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, FieldBounds, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, PaintGraph);
  QD_PROPERTY(R, GraphSpawnerTemplate);
  QD_PROPERTY(R, RuntimeGraph, CPF_Transient);
  QD_PROPERTY(R, PaintMask);
  QD_PROPERTY(R, PaintDabs);
  QD_FUNCTION(R, ReprojectAtRuntime, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, OnRuntimeGenerated, FUNC_Native, {"GeneratedComponent"});
}

namespace {
// Serves as both the first delay and the interval, so generation begins at the earliest one tick
// after ReprojectAtRuntime returns.
constexpr float TimerSeconds = 0.1f;
// An absolute difference, not a ratio, and also the lower bound for the X scale.
constexpr double ScaleTolerance = 1e-8;

const char* const SaveFirstText =
    "Regenerate and save this field in the editor before runtime reprojection; use positive uniform actor scale.";
const char* const LimitsText = "Runtime distance and timeout must be finite and at least 1.";
// Shared by the layer, template and graph-building failures; for the last of these the loader's
// own message goes to the log.
const char* const SetupText = "Check the Mesh-attribute spawner and, for voxel placements, the runtime stack/layer.";
const char* const TimeoutText = "Runtime reprojection timed out. Check the destination voxel world, stack/layer, and PCG diagnostics.";
const char* const NoTaskText = "PCG could not schedule runtime reprojection. Check that the component is activated.";
const char* const StoppedText = "Runtime reprojection stopped before completion. Check PCG diagnostics.";

// The finite test is needed because infinity would pass the comparison and give a run without a
// deadline or a distance limit.
bool IsLimitValid(float Value) { return std::isfinite(Value) && Value >= 1.f; }
}  // namespace

// Returns a reference to one static function, so assigning to it changes the clock for all fields.
// Hence the double call in Clock()(): the first fetches the function, the second reads the time.
std::function<double()>& AQD_PCGPaintField::Clock() {
  static std::function<double()> Seconds = [] { return FPlatformTime::Seconds(); };
  return Seconds;
}

AQD_PCGPaintField::AQD_PCGPaintField() {
  Root = CreateDefaultSubobject<USceneComponent>("Root");
  SetRootComponent(Root.Get());
  FieldBounds = CreateDefaultSubobject<UBoxComponent>("FieldBounds");
  FieldBounds->SetupAttachment(Root.Get());
  FieldBounds->SetBoxExtent(FVector(50.0, 50.0, 50.0));
  FieldBounds->SetHiddenInGame(true);
  PCGComponent = CreateDefaultSubobject<UPCGComponent>("PCG");
  PCGComponent->GenerationTrigger = EPCGComponentGenerationTrigger::GenerateOnDemand;
}

// X stands for the whole scale once this holds: (2, 2, 2) passes, (2, 2, 2.1) fails on Z and (-1,
// -1, -1) fails on the sign. FitBoundsToPlacements relies on it when it divides by X.
bool AQD_PCGPaintField::HasUniformPositiveScale() const {
  const FVector Scale = GetActorScale3D();
  return Scale.X > ScaleTolerance && std::abs(Scale.Y - Scale.X) <= ScaleTolerance && std::abs(Scale.Z - Scale.X) <= ScaleTolerance;
}

// The left operand applies first. A local location of (10, 0, 0) under an unrotated field at (100,
// 0, 0) with scale 2 becomes (120, 0, 0).
FTransform AQD_PCGPaintField::GetPlacementWorldTransform(const FQD_PCGPaintPlacement& Placement) const {
  return Placement.LocalTransform * GetActorTransform();
}

// Rotates without scaling, so the result is as long as LocalNormal and is not necessarily a unit
// vector.
FVector AQD_PCGPaintField::GetPlacementWorldNormal(const FQD_PCGPaintPlacement& Placement) const {
  return GetActorTransform().TransformVectorNoScale(Placement.LocalNormal);
}

bool AQD_PCGPaintField::IsReprojectionTimerActive() const {
  const UWorld* World = GetWorld();
  return World && ReprojectionTimer.IsValid() && World->GetTimerManager().IsTimerActive(ReprojectionTimer);
}

void AQD_PCGPaintField::BeginPlay() {
  Super::BeginPlay();
  if (PlacementMode != EQD_PCGPaintPlacementMode::ReprojectOnSpawn) return;
  // Clears earlier output even when the start is left to a later call, so old instances don't
  // stand in the world meanwhile.
  if (PCGComponent) PCGComponent->Cleanup(true);
  if (bAutoReprojectOnBeginPlay) {
    ReprojectAtRuntime();
  } else {
    Status = "Waiting for the POI to call ReprojectAtRuntime.";
  }
}

void AQD_PCGPaintField::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  // The timer and the delegate both call back into this actor, so both are detached before play
  // ends.
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(ReprojectionTimer);
  if (PCGComponent) PCGComponent->OnPCGGraphGeneratedExternal.RemoveAll(this);
  Super::EndPlay(EndPlayReason);
}

bool AQD_PCGPaintField::ReprojectAtRuntime() {
  UWorld* World = GetWorld();
  // These refusals leave Status alone. Sending them through FailReprojection would clear the timer
  // of a run already under way and overwrite its message.
  if (!World || !World->IsGameWorld() || PlacementMode != EQD_PCGPaintPlacementMode::ReprojectOnSpawn || IsReprojectionTimerActive() ||
      !PCGComponent || PCGComponent->IsGenerating() || PCGComponent->IsCleaningUp()) {
    return false;
  }
  if (!bHasSavedPlacements || !HasUniformPositiveScale()) {
    FailReprojection(SaveFirstText);
    return false;
  }
  if (!IsLimitValid(MaxReprojectionDistance) || !IsLimitValid(RuntimeTimeoutSeconds)) {
    FailReprojection(LimitsText);
    return false;
  }
  // A single voxel-painted placement makes the whole run wait for terrain. A field with
  // static-mesh placements alone, or with none, needs no stack or layer.
  bNeedsVoxelTerrain = std::any_of(SavedPlacements.begin(), SavedPlacements.end(),
                                   [](const FQD_PCGPaintPlacement& Placement) { return !Placement.bStaticMeshSurface; });
  ResolvedStack = nullptr;
  ResolvedLayer = nullptr;
  if (bNeedsVoxelTerrain) {
    const auto* Stack = Cast<UVoxelLayerStack>(RuntimeLayerStack.TryLoad());
    const auto* Layer = Cast<UVoxelLayer>(RuntimeLayer.TryLoad());
    if (!Stack || !Layer || !Stack->Contains(Layer)) {
      FailReprojection(SetupText);
      return false;
    }
    ResolvedStack = Stack;
    ResolvedLayer = Layer;
  }
  const auto* Template = Cast<UPCGStaticMeshSpawnerSettings>(SpawnerTemplate.TryLoad());
  // The spawner must read the attribute into which the nodes write each placement's mesh; with
  // another one it would not see the saved meshes.
  if (!Template || Template->MeshAttribute != QD_PCGPaint::MeshAttribute) {
    FailReprojection(SetupText);
    return false;
  }
  // Placed after the settings checks, so a bad path or limit does not get as far as this cleanup.
  PCGComponent->Cleanup(true);
  VoxelReprojectedCount = StaticMeshRetainedCount = 0;
  // Counts as success, but no timer is armed and no completion event follows, so a caller must not
  // wait for one.
  if (SavedPlacements.empty()) {
    Status = "No saved placement points.";
    return true;
  }
  if (!BuildRuntimeGraph(Template)) {
    FailReprojection(SetupText);
    return false;
  }
  FitBoundsToPlacements();
  // OnRuntimeGenerated does not unbind itself, so without this a second run would add a second
  // binding.
  PCGComponent->OnPCGGraphGeneratedExternal.RemoveAll(this);
  PCGComponent->OnPCGGraphGeneratedExternal.AddUObject(this, &AQD_PCGPaintField::OnRuntimeGenerated);
  bReprojecting = false;
  // Waiting for terrain and generating share this one start time, and so one timeout.
  ReprojectionStartTime = Clock()();
  Status = bNeedsVoxelTerrain ? "Waiting for destination voxel terrain..." : "Restoring static-mesh placements...";
  World->GetTimerManager().SetTimer(ReprojectionTimer, this, &AQD_PCGPaintField::TickReprojection, TimerSeconds, true, TimerSeconds);
  return true;
}

// Writes the graph as text and loads it: Saved, Wait, Project, Filter, Spawn when terrain is
// needed, otherwise Saved, Filter, Spawn. ResolvedStack and ResolvedLayer must be set in the first
// case, as their paths go into the text.
bool AQD_PCGPaintField::BuildRuntimeGraph(const UPCGStaticMeshSpawnerSettings* Template) {
  FString Nodes = R"({"Id": "Saved", "Class": "QD_PCGPaintSavedPoints"})";
  FString Edges;
  FString Previous = "Saved";
  // Links the new node to the one before it. The first call, with "Wait", adds the edge "Saved.Out
  // -> Wait.In"; the next one then starts from Wait.
  auto Chain = [&](const FString& Id, const FString& Node) {
    Nodes += ", " + Node;
    Edges += FString(Edges.IsEmpty() ? "" : ", ") + "\"" + Previous + ".Out -> " + Id + ".In\"";
    Previous = Id;
  };
  if (bNeedsVoxelTerrain) {
    Chain("Wait", R"({"Id": "Wait", "Class": "PCGWaitForVoxelWorldSettings"})");
    // bUpdateRotation matters to the filter, which takes the point's up axis as the direction of
    // the terrain found. Left off, that axis would still be the painted normal and the angle test
    // would mean nothing.
    Chain("Project", FString::Printf(R"({"Id": "Project", "Class": "PCGVoxelProjectionSettings", "Settings": {
        "Layer": {"Stack": "%s", "Layer": "%s"}, "KillDistance": 1.0, "Tolerance": 1.0, "MaxSteps": 32,
        "bUpdateRotation": true, "bForceDirection": false, "bTrackLayerChanges": false}})",
                                     *ResolvedStack->GetPathName(), *ResolvedLayer->GetPathName()));
  }
  Chain("Filter", R"({"Id": "Filter", "Class": "QD_PCGPaintProjectionFilter"})");
  Chain("Spawn", R"({"Id": "Spawn", "Class": "PCGStaticMeshSpawnerSettings"})");
  const FString Text = "{\"Nodes\": [" + Nodes + "], \"Edges\": [" + Edges + "]}";
  FString Error;
  UPCGGraph* Graph = FPCGGraphLoader::LoadGraphFromText(GetName() + "_Runtime", Text, Error, this);
  if (!Graph || Graph->Nodes.empty()) {
    UE_LOG(LogTemp, Error, "PCG Paint %s: %s", *GetPathName(), *Error);
    return false;
  }
  // The last node is a copy of the template itself.
  UPCGNode* Spawn = Graph->Nodes.back().Get();
  // Depends on Spawn being chained last: a node added after it would have its settings replaced
  // instead.
  Spawn->Settings = DuplicateObject<UPCGStaticMeshSpawnerSettings>(Template, Spawn);
  RuntimeGraph = Graph;
  PCGComponent->SetGraph(Graph);
  return true;
}

// Sizes the box to hold any point the filter can accept. The distance limit is in world units and
// the box in local ones, hence the division: a limit of 100 at scale 2 gives a margin of 100 / 2 +
// 1 = 51. An empty set leaves the box as it was.
void AQD_PCGPaintField::FitBoundsToPlacements() {
  FBox Box;
  for (const FQD_PCGPaintPlacement& Placement : SavedPlacements) Box += Placement.LocalTransform.GetLocation();
  if (!Box.IsValid || !FieldBounds) return;
  const double Scale = GetActorScale3D().X;
  const double Margin = double(MaxReprojectionDistance) / Scale + 1.0;
  FieldBounds->SetRelativeLocation(Box.GetCenter());
  FieldBounds->SetBoxExtent(Box.GetExtent() + FVector(Margin, Margin, Margin));
}

void AQD_PCGPaintField::TickReprojection() {
  // Tested first so that it ends a stuck wait as well as a stuck generation.
  if (Clock()() - ReprojectionStartTime > RuntimeTimeoutSeconds) {
    FailReprojection(TimeoutText);
    return;
  }
  if (!bReprojecting) {
    if (bNeedsVoxelTerrain) {
      int32 Considered = 0;
      // Every valid voxel world on the resolved stack must be ready: with two of them and one
      // still starting, the tick returns and tries again.
      for (TActorIterator<AVoxelWorld> It(GetWorld()); It; ++It) {
        if (!IsValid(*It) || It->GetLayerStack() != ResolvedStack) continue;
        ++Considered;
        if (!It->HasActorBegunPlay() || !It->IsRuntimeCreated()) return;
      }
      // No match yet is not an error, since the world may appear later; the timeout bounds the
      // wait.
      if (Considered == 0) return;
    }
    // Set before GenerateLocal because OnRuntimeGenerated ignores events while it is false, and
    // would drop a completion that arrives inside the call.
    bReprojecting = true;
    Status = "Reprojecting saved placements...";
    PCGComponent->GenerateLocal(true);
    // Neither running nor generated means that nothing was scheduled; a run that finished within
    // the call shows as generated.
    if (!PCGComponent->IsGenerating() && !PCGComponent->bGenerated) FailReprojection(NoTaskText);
    return;
  }
  // Completion would have cleared this timer, so an idle component on a later tick means the run
  // ended without reporting.
  if (!PCGComponent->IsGenerating() && !PCGComponent->IsCleaningUp()) FailReprojection(StoppedText);
}

void AQD_PCGPaintField::OnRuntimeGenerated(UPCGComponent* GeneratedComponent) {
  // Skips events from another component and from generations that this run did not start.
  if (GeneratedComponent != PCGComponent.Get() || !bReprojecting) return;
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(ReprojectionTimer);
  // With 10 saved points, 6 voxel ones accepted and 3 static-mesh ones, this reads "Prepared 9 of
  // 10"; the missing one was rejected by the filter.
  Status = FString::Printf("Prepared %d of %d points (%d voxel reprojected, %d static-mesh retained). See PCG spawner diagnostics.",
                           VoxelReprojectedCount + StaticMeshRetainedCount, Num(SavedPlacements), VoxelReprojectedCount,
                           StaticMeshRetainedCount);
  bReprojecting = false;
}

void AQD_PCGPaintField::FailReprojection(const FString& Text) {
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(ReprojectionTimer);
  // Must come before the flag is reset. In the waiting phase the flag is false and there is no
  // output of this run to remove.
  if (bReprojecting && PCGComponent) PCGComponent->Cleanup(true);
  bReprojecting = false;
  Status = Text;
  UE_LOG(LogTemp, Error, "PCG Paint %s: %s", *GetPathName(), *Text);
}
