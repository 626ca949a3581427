/*
 * Keeps a navigation grid alive around an editor actor and, in a second actor, repeats collision
 * queries between two points. A tick that is let through creates the system controller if it is
 * missing, ticks the grid controller of the data asset, recomputes the tiles of actor and focus
 * point, and lets UpdateGrid request grids at its own slower pace. Debug drawing comes last, so it
 * uses the focus tile of the same tick. Grids are requested around the actor itself, while the
 * drawing follows the focus offset. ResetGrid throws the system controller away, and the next tick
 * or RunOnce builds a new one.
 */
#include "KestruneGame/AISystem/KestruneEditorNavSystem.h"

#include "KestruneGame/AISystem/KestruneTraceProfileQueries.h"
#include "Framework/DebugDrawRecorder.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AKestruneEditorNavSystem, KestruneGame) {
  R.Config("Engine");
  QD_PROPERTY(R, ForceTickInGame);
  QD_PROPERTY(R, FocusLocation);
  QD_PROPERTY(R, FocusWorldLocation);
  QD_PROPERTY(R, OctreeSize);
  QD_PROPERTY(R, Activated);
  QD_PROPERTY(R, NavGenerationData);
  QD_PROPERTY(R, NavDebugData);
  QD_PROPERTY(R, GridUpdateInterval);
  QD_PROPERTY(R, DebugTickInterval);
  // Transient, since TickActor and RunOnce create the object whenever it is missing.
  QD_PROPERTY(R, NavGridSystemController, CPF_Transient);
  QD_PROPERTY(R, RandomPointRadius);
  QD_PROPERTY(R, RandomPointActor);
  QD_PROPERTY(R, TestPathResult);
  QD_FUNCTION(R, FindRandomValidPoint);
  QD_FUNCTION(R, ResetGrid);
  QD_FUNCTION(R, ResetIsolatedLocation);
  QD_FUNCTION(R, RunOnce);
}

QD_IMPLEMENT_CLASS(AKestruneTraceTester, KestruneGame) {
  R.Config("Engine");
  QD_PROPERTY(R, CollisionProfile);
  QD_PROPERTY(R, DoOverlapTest);
  QD_PROPERTY(R, DoLineTrace);
  QD_PROPERTY(R, DoSweepTrace);
  QD_PROPERTY(R, ShapeSize);
  QD_PROPERTY(R, TraceProfile);
  QD_PROPERTY(R, TraceProfileDebugData);
}

AKestruneEditorNavSystem::AKestruneEditorNavSystem() {
  PrimaryActorTick.bCanEverTick = true;
  RootSceneComponent = CreateDefaultSubobject<USceneComponent>("Root Component");
  RootComponent = RootSceneComponent.Get();
}

// The system controller comes from NewObject and is held by this actor, so it is reported to the
// collector here to stay alive between ticks.
void AKestruneEditorNavSystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(NavGridSystemController);
}

void AKestruneEditorNavSystem::TickActor(float DeltaTime, ELevelTick TickType, FActorTickFunction& ThisTickFunction) {
  Super::TickActor(DeltaTime, TickType, ThisTickFunction);
  // Viewport-only ticks pass; the other tick types pass only with ForceTickInGame. The interval
  // counters stand still while ticks are turned away here.
  if (TickType != LEVELTICK_ViewportsOnly && !ForceTickInGame) return;
  UNavGenerationDataAsset* Asset = NavGenerationData.Get();
  if (!IsValid(Asset)) return;
  // The asset holds its editor actors weakly, so entries of destroyed actors are swept out before
  // this actor adds itself, once.
  std::erase_if(Asset->EditorNavSystems, [](const TWeakObjectPtr<AActor>& A) { return !A.IsValid(); });
  if (!Contains(Asset->EditorNavSystems, TWeakObjectPtr<AActor>(this))) Asset->EditorNavSystems.push_back(this);
  if (!IsValid(NavGridSystemController.Get())) NavGridSystemController = NewObject<UKestruneNavGridSystemController>(this);
  UQD_WorldGridController* Controller = NavGridSystemController->GetOrCreateWorldGridController(Asset);
  if (!Controller) return;
  Controller->Tick(DeltaTime);
  const FNavGenerationData& Data = Asset->NavGenerationData;
  const FVector Location = GetActorLocation();
  FocusWorldLocation = Location + FocusLocation;
  // An octree tile is OctreeSize tiles wide: size 4 with 50-unit tiles gives 200 units. Zero or a
  // negative size counts as 1, which keeps the tile width from collapsing.
  FocusLocationOctreeTile = UTileFunctionLibrary::GetTileByWorld(FocusWorldLocation, Data.TileSize * std::max(1, OctreeSize));
  FocusLocationTile = UTileFunctionLibrary::GetTileByWorld(FocusWorldLocation, Data.TileSize);
  FocusLocationGridTile = UTileFunctionLibrary::GetGridTileByWorld(FocusWorldLocation, Data.GridSize, Data.TileSize);
  Tile = UTileFunctionLibrary::GetTileByWorld(Location, Data.TileSize);
  CurrentGridTile = UTileFunctionLibrary::GetGridTileByWorld(Location, Data.GridSize, Data.TileSize);
  UpdateGrid(CurrentGridTile, DeltaTime);
  // The debug views of the grids at the focus point, redrawn every DebugTickInterval.
  if (const UNavDebugData* Debug = NavDebugData.Get(); IsValid(Debug)) {
    if (Debug->RefreshPerformanceTrackersOnTick) NavDebugData->RefreshPerformanceTrackers(Controller);
    TimeSinceDebugDraw += DeltaTime;
    // The counter restarts at zero and drops the surplus: with an interval of 0.05 s and frames of
    // 0.03 s, the views are redrawn every second frame, 0.06 s apart.
    if (TimeSinceDebugDraw >= DebugTickInterval) {
      TimeSinceDebugDraw = 0.0;
      LastDebugShapeCount = Debug->DrawGrids(GetWorld(), *Controller, FocusLocationGridTile, DebugTickInterval);
    }
  }
}

void AKestruneEditorNavSystem::UpdateGrid(const FKestruneTile& GridTile, float DeltaTime) {
  TimeSinceGridRequest += DeltaTime;
  // Time keeps counting while Activated is off, so switching it on after a longer pause requests
  // grids at the next tick. The counter is cleared before the checks below, so an attempt without
  // an asset waits a full interval again.
  if (!(TimeSinceGridRequest > GridUpdateInterval) || !Activated) return;
  TimeSinceGridRequest = 0.0;
  UNavGenerationDataAsset* Asset = NavGenerationData.Get();
  UKestruneNavGridSystemController* System = NavGridSystemController.Get();
  if (!IsValid(Asset) || !IsValid(System)) return;
  UQD_WorldGridController* Controller = System->GetOrCreateWorldGridController(Asset);
  if (!Controller) return;
  // RequestGrid creates a missing grid; QueueGridTile then also queues a grid that already exists,
  // which has it analysed anew. While the tile's analysis is running, the second call changes
  // nothing.
  auto Request = [&](const FKestruneTile& G, int32 Priority) {
    Controller->RequestGrid(Controller->GetGridTileCenter(G), Priority);
    Controller->QueueGridTile(G, Priority);
  };
  Request(GridTile, 0);
  // The actor's own tile is queued again at each interval, its neighbours only after a change of
  // tile. At (2,0,0) the loops run from (1,-1,-1) to (3,1,1) and leave out the centre, already
  // requested with priority 0.
  if (GridTile == LastFocusGridTile) return;
  for (int32 Dz = -1; Dz <= 1; ++Dz) {
    for (int32 Dy = -1; Dy <= 1; ++Dy) {
      for (int32 Dx = -1; Dx <= 1; ++Dx) {
        if (Dx || Dy || Dz) Request(GridTile + FKestruneTile(Dx, Dy, Dz), 1);
      }
    }
  }
  LastFocusGridTile = GridTile;
}

void AKestruneEditorNavSystem::RunOnce() {
  const UNavGenerationDataAsset* Asset = NavGenerationData.Get();
  if (!IsValid(Asset)) return;
  if (!IsValid(NavGridSystemController.Get())) NavGridSystemController = NewObject<UKestruneNavGridSystemController>(this);
  const FNavGenerationData& Data = Asset->NavGenerationData;
  const FKestruneTile GridTile = UTileFunctionLibrary::GetGridTileByWorld(GetActorLocation(), Data.GridSize, Data.TileSize);
  const bool bWasActivated = Activated;
  Activated = true;
  // UpdateGrid adds the time passed in to its counter, so twice the interval (1.0 s for the
  // default 0.5) gets past the wait at once. Activated is raised just for this call and then put
  // back.
  UpdateGrid(GridTile, 2.f * GridUpdateInterval);
  Activated = bWasActivated;
}

void AKestruneEditorNavSystem::ResetGrid() {
  if (UKestruneNavGridSystemController* System = NavGridSystemController.Get()) {
    // The grids are released while the system controller is still valid; only then is it marked as
    // garbage and the pointer dropped.
    System->Reset();
    System->MarkAsGarbage();
    NavGridSystemController = nullptr;
  }
  // Moves the remembered tile far from the actor's, so the next UpdateGrid sees a change and
  // requests the neighbours again, not just the centre.
  LastFocusGridTile.Z -= 500;
}

void AKestruneEditorNavSystem::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  ResetGrid();
  Super::EndPlay(EndPlayReason);
}

void AKestruneEditorNavSystem::FindRandomValidPoint() {
  const FVector Centre = GetActorLocation();
  const double R = RandomPointRadius;
  // Each axis is drawn on its own, so the point lies in a cube and not a sphere: with a radius of
  // 1000 a corner is about 1732 units away. The grid is not consulted.
  LastRandomPoint = FVector(Centre.X + RandomStream.FRandRange(-R, R), Centre.Y + RandomStream.FRandRange(-R, R),
                            Centre.Z + RandomStream.FRandRange(-R, R));
  if (AActor* Target = RandomPointActor.Get()) Target->SetActorLocation(LastRandomPoint, false);
}

AKestruneTraceTester::AKestruneTraceTester() {
  PrimaryActorTick.bCanEverTick = true;
  StartPosition = CreateDefaultSubobject<USceneComponent>("Start Position");
  RootComponent = StartPosition.Get();
  EndPosition = CreateDefaultSubobject<USceneComponent>("End Position");
  EndPosition->SetupAttachment(StartPosition.Get());
}

void AKestruneTraceTester::TickActor(float DeltaTime, ELevelTick TickType, FActorTickFunction& ThisTickFunction) {
  Super::TickActor(DeltaTime, TickType, ThisTickFunction);
  const USceneComponent* End = EndPosition.Get();
  if (!End) return;
  // The actor's profile name overwrites the one inside TraceProfile on every tick, so edits belong
  // in CollisionProfile.
  TraceProfile.CollisionProfile = CollisionProfile;
  const FVector From = GetActorLocation();
  const FVector To = End->GetComponentLocation();
  const FTraceShapeArgs Shape = RuzavTrace::MakeShapeArgs(TraceProfile, ShapeSize);
  // One query runs per tick: overlap wins over line, and line over sweep. With all three switches
  // off, LastResultCount keeps its last value.
  if (DoOverlapTest) {
    TArray<FOverlapResult> Overlaps;
    RuzavTrace::OverlapWithTraceProfile(GetWorld(), Overlaps, From, TraceProfile, Shape);
    LastResultCount = int32(Overlaps.size());
  } else if (DoLineTrace || DoSweepTrace) {
    TArray<FHitResult> Hits;
    if (DoLineTrace) {
      RuzavTrace::LineTraceWithTraceProfile(GetWorld(), Hits, From, To, TraceProfile);
    } else {
      RuzavTrace::TraceWithTraceProfile(GetWorld(), Hits, From, To, TraceProfile, Shape);
    }
    LastResultCount = int32(Hits.size());
  }
}
