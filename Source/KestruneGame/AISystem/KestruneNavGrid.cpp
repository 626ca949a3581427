/*
 * Creates, analyses and releases the navigation grids of each generation profile. The system
 * controller keeps one grid controller per data asset and ticks it after adding the players'
 * characters. A grid controller requests grids around its characters, queues their tiles by
 * priority and starts analyses up to a capacity. A finished worker's results go into the grid
 * through CopyAllValues, whose delegate frees the slot, lines the grid up for the grid task and
 * dispatches the next tile. Grid tasks run one at a time, and coverage counts as ready only once
 * the published maps hold the tiles. Locks guard the parts, stage timers and flow field data.
 */
#include "KestruneGame/AISystem/KestruneNavGrid.h"

#include <algorithm>
#include <chrono>

#include "Framework/Character.h"
#include "Framework/GameStateBase.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneNavGrid, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_WorldGridController, KestruneGame) {
  QD_PROPERTY(R, NavGenerationData, CPF_Transient);
  QD_PROPERTY(R, Grids, CPF_Transient);
  QD_PROPERTY(R, QueuedTilesPriority, CPF_Transient);
}
QD_IMPLEMENT_CLASS(UKestruneNavGridSystemController, KestruneGame) {
  QD_PROPERTY(R, WorldGridControllers, CPF_Transient);
}

namespace {
// Read from a steady clock, so differences stay right when the system time is changed; the value
// itself is no time of day.
double SecondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void FWorldFlowFieldData::Reset() {
  std::lock_guard Guard(Lock);
  PartsByGridTile.clear();
  PartIslands.clear();
  IslandParts.clear();
  // Free ids and the counter are reset together with the island maps, so no id from before the
  // reset is left over.
  FreeIslandIds.clear();
  NextIslandId = 0;
  ResultPartsByGridTile.reset();
  ResultPartIslands.reset();
  ResultIslandParts.reset();
}

void FNavGridSharedState::StartStageTimer(FName Name) {
  // A released or destroyed grid starts no more timers and adds no more names to the controller's
  // list.
  if (IsGone()) return;
  std::lock_guard Guard(Lock);
  // Grid first, then controller.
  if (ControllerStageNames && ControllerStageNames->bControllerAlive) {
    std::lock_guard Names(ControllerStageNames->Lock);
    // A name already listed keeps its value; only a new one is entered, as false.
    if (!ControllerStageNames->Names.contains(Name)) ControllerStageNames->Names[Name] = false;
  }
  FNavGridStageTimer& Timer = StageTimers[Name];
  TimersRunning[Name] = true;
  TimersCompleted[Name] = false;
  Timer.StartSeconds = SecondsNow();
}

void FNavGridSharedState::StopStageTimer(FName Name) {
  std::lock_guard Guard(Lock);
  bool bListed = true;
  if (ControllerStageNames && ControllerStageNames->bControllerAlive) {
    // The controller's lock is taken inside the grid's, in the same order as in StartStageTimer;
    // the reverse order in one place could deadlock. With no living controller the stage counts as
    // listed, and its time is still recorded.
    std::lock_guard Names(ControllerStageNames->Lock);
    bListed = ControllerStageNames->Names.contains(Name);
  }
  if (!bListed) return;
  TimersRunning[Name] = false;
  if (auto It = StageTimers.find(Name); It != StageTimers.end()) {
    std::deque<double>& History = It.value().DurationsMs;
    History.push_back((SecondsNow() - It->second.StartSeconds) * 1000.0);
    // Keeps the last 30 durations: the 31st pushes out the oldest.
    if (History.size() > 30) History.pop_front();
  }
  TimersCompleted[Name] = true;
}

// ---- Grid -----------------------------------------------------------------------------------

UKestruneNavGrid::UKestruneNavGrid() { Shared->StageTimers.reserve(5); }

// Workers may hold the shared state longer than the grid lives, so the destructor leaves the mark
// there instead of relying on the grid itself.
UKestruneNavGrid::~UKestruneNavGrid() { MarkGone(); }

// Derived from GridCenter on each call, so a grid has no usable tile before its centre and
// generation data are set.
FKestruneTile UKestruneNavGrid::GetGridTile() const {
  return UTileFunctionLibrary::GetGridTileByWorld(GridCenter, NavGenerationData.GridSize, NavGenerationData.TileSize);
}

void UKestruneNavGrid::StartGridAnalysis(const FNavGenerationData& Data) {
  // The trace-profile asset is not written here: each worker takes its own copy with this
  // profile's collision profile, since other profiles may share the asset.
  NavGenerationData = Data;
  if (!bAnalysisRequested) {
    bAnalysisRequested = true;
    StartStageTimer("Total Time");
    UQD_WorldGridController* Owner = Controller.Get();
    UKestruneRuzavNavigationSubsystem* Subsystem = Owner ? Owner->GetNavigationSubsystem() : nullptr;
    // If the subsystem takes the job, the delegate fires later, from CopyAllValues. Otherwise it
    // fires below, still inside this call, so callers must have their bookkeeping done before they
    // start an analysis.
    if (Subsystem && Subsystem->QueueSurfaceAnalysis(this, Data)) return;
  }
  OnAnalysisFinished.ExecuteIfBound(this);
}

// Takes over a worker's results: the path, border and air tile maps are copied, while parts,
// outside connections and air octree tiles are moved out of the worker. The worker's lock and the
// grid's lock are taken one after the other, never together, so no lock order between them arises.
void UKestruneNavGrid::CopyAllValues(FRuzavSurfaceAnalyzerWorker& Worker) {
  StartStageTimer("CopyAllValues");
  PathTileMap = Worker.PathTileMap;
  BorderTileMap = Worker.BorderTileMap;
  {
    std::lock_guard WorkerGuard(Worker.Lock);
    AirTileMap = Worker.AirTileMap;
  }
  {
    std::lock_guard Guard(Lock);
    for (const std::shared_ptr<FKestruneGridTilePart>& Part : GridTileParts) {
      // Others may still hold the old parts through shared pointers; the flag tells them that
      // these no longer belong to the grid.
      if (Part) Part->bInvalidated = true;
    }
    GridTileParts = std::move(Worker.GridTileParts);
    Worker.GridTileParts.clear();
  }
  OutsideGridConnections = std::move(Worker.OutsideGridConnections);
  {
    std::lock_guard WorkerGuard(Worker.Lock);
    AirOctreeTiles = std::move(Worker.AirOctreeTiles);
  }
  StopStageTimer("CopyAllValues");
  // The flags are set before the delegate runs, because its handler queues this grid for the grid
  // task and may start further analyses in the same call.
  bAnalysisRequested = false;
  bAnalysed = true;
  StopStageTimer("Total Time");
  OnAnalysisFinished.ExecuteIfBound(this);
}

std::optional<FKestruneTile> UKestruneNavGrid::GetClosestValidTile(const FVector& WorldPosition) const {
  TArray<std::shared_ptr<FKestruneGridTilePart>> Parts;
  {
    std::lock_guard Guard(Lock);
    // Copies the shared pointers under the lock and searches without it, so a new analysis can
    // replace the list meanwhile while these parts stay alive.
    Parts = GridTileParts;
  }
  std::optional<FKestruneTile> Best;
  double BestDistance = 0.0;
  for (const std::shared_ptr<FKestruneGridTilePart>& Part : Parts) {
    const std::optional<FKestruneTile> Tile = Part ? Part->GetClosestValidTile(WorldPosition) : std::nullopt;
    if (!Tile) continue;
    const double D = FVector::DistSquared(
        UTileFunctionLibrary::GetWorldByTile(*Tile, NavGenerationData.TileSize, true), WorldPosition);
    // Squared distances are enough for comparing. On a tie the earlier part wins, and without any
    // valid tile the result stays empty.
    if (!Best || D < BestDistance) {
      Best = Tile;
      BestDistance = D;
    }
  }
  return Best;
}

// ---- Controller of one profile --------------------------------------------------------------

void UQD_WorldGridController::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // The grids and the trace profile asset inside the generation data are reported by hand, so the
  // collector keeps them as long as this controller lives.
  for (const auto& [Tile, Grid] : Grids) Collector.AddReferencedObject(Grid);
  Collector.AddReferencedObject(NavGenerationData.TraceProfiles);
}

UKestruneRuzavNavigationSubsystem* UQD_WorldGridController::GetNavigationSubsystem() const {
  return UKestruneRuzavNavigationSubsystem::Get(GetWorld());
}

int32 UQD_WorldGridController::GetAnalysisCapacity() const {
  // A negative setting counts as 0. With 0 nothing is dispatched and tiles simply stay queued.
  return std::max(0, UKestruneNavigationDeveloperSettings::Get()->SurfaceAnalyzeWorkerStartPoolCount);
}

FKestruneTile UQD_WorldGridController::GetGridTileOf(const FVector& WorldPosition) const {
  return UTileFunctionLibrary::GetGridTileByWorld(WorldPosition, NavGenerationData.GridSize,
                                                  NavGenerationData.TileSize);
}

FVector UQD_WorldGridController::GetGridTileCenter(const FKestruneTile& GridTile) const {
  return UTileFunctionLibrary::GetWorldByGridTile(GridTile, NavGenerationData.GridSize, NavGenerationData.TileSize,
                                                  true);
}

void UQD_WorldGridController::InitializeController(const FNavGenerationData& Data) {
  NavGenerationData = Data;
  Grids.reserve(50000);
  FlowFieldData = std::make_shared<FWorldFlowFieldData>();
  FlowFieldData->Reset();
  AnalysingGrids.reserve(size_t(GetAnalysisCapacity()));
}

void UQD_WorldGridController::RegisterCharacter(ACharacter* Character) {
  if (!IsValid(Character)) return;
  // Registering a character again only refreshes its stored tile.
  RegisteredCharacters[Character] = GetGridTileOf(Character->GetActorLocation());
}

void UQD_WorldGridController::Tick(float) {
  if (!bGridTaskRunning) StartGridTask();
  // Requests may register grids; walk a copy of the entries.
  TArray<std::pair<ACharacter*, FKestruneTile>> Characters;
  for (const auto& [Weak, Tile] : RegisteredCharacters) {
    if (ACharacter* Character = Weak.Get(); IsValid(Character)) Characters.emplace_back(Character, Tile);
  }
  const FIntVector& Coverage = NavGenerationData.CharacterGridCoverage;
  for (const auto& [Character, StoredTile] : Characters) {
    const FKestruneTile G = GetGridTileOf(Character->GetActorLocation());
    // Skipped only when the character is still in its stored tile and that tile has a grid. After
    // a release the grid is therefore requested again even if the character has not moved.
    if (!(G == StoredTile && Grids.contains(G))) {
      RequestGrid(GetGridTileCenter(G), 0);
      RegisteredCharacters[Character] = G;
    }
    // Walks the whole box around the character: a coverage of (1,1,0) visits 3 x 3 x 1 = 9 tiles.
    // Tiles with a grid are passed over, so a character standing still costs lookups but no
    // requests.
    for (int32 DX = -Coverage.X; DX <= Coverage.X; ++DX) {
      for (int32 DY = -Coverage.Y; DY <= Coverage.Y; ++DY) {
        for (int32 DZ = -Coverage.Z; DZ <= Coverage.Z; ++DZ) {
          const FKestruneTile Tile = G + FKestruneTile(DX, DY, DZ);
          if (Grids.contains(Tile)) continue;
          // The lower bound of 2 keeps the surroundings apart from priority 0, which the
          // character's own tile gets above.
          const int32 Priority = std::clamp(std::abs(DX + 2), 2, std::max(2, Coverage.X + 2));
          RequestGrid(GetGridTileCenter(Tile), Priority);
        }
      }
    }
  }
}

UKestruneNavGrid* UQD_WorldGridController::GetGridByWorld(const FVector& WorldPosition) const {
  auto It = Grids.find(GetGridTileOf(WorldPosition));
  if (It == Grids.end()) return nullptr;
  UKestruneNavGrid* Grid = It->second.Get();
  // A grid marked as garbage may still sit in the map; it is treated like a missing one, which
  // lets RequestGrid replace it.
  return IsValid(Grid) ? Grid : nullptr;
}

std::optional<FKestruneTile> UQD_WorldGridController::GetClosestValidGridTile(const FVector& WorldPosition) const {
  UKestruneNavGrid* Grid = GetGridByWorld(WorldPosition);
  // Only the grid tile around the position itself is tested; neighbouring tiles are not searched.
  if (Grid && Grid->bAnalysed) return GetGridTileOf(WorldPosition);
  return std::nullopt;
}

UKestruneNavGrid* UQD_WorldGridController::RequestGrid(const FVector& WorldPosition, int32 Priority) {
  const FKestruneTile G = GetGridTileOf(WorldPosition);
  if (!GetGridByWorld(WorldPosition)) CreateGrid(WorldPosition, Priority);
  // CreateGrid may already have dispatched the tile, and then no queue entry is left to look at.
  // The grid returned below can still be waiting for its analysis, so callers check bAnalysed.
  if (auto It = QueuedTilesPriority.find(G); It != QueuedTilesPriority.end()) {
    const int32 Old = It->second;
    if (Priority != Old && !(Old == 0 && Priority != 0)) It.value() = Priority;
  }
  return GetGridByWorld(WorldPosition);
}

UKestruneNavGrid* UQD_WorldGridController::CreateGrid(const FVector& WorldPosition, int32 Priority) {
  const FKestruneTile G = GetGridTileOf(WorldPosition);
  auto* Grid = NewObject<UKestruneNavGrid>(this);
  // Owner, stage names, centre and data must be in place before the tile is queued, since queueing
  // can start the analysis at once, and that reads them.
  Grid->Controller = this;
  Grid->Shared->ControllerStageNames = TimedStageNames;
  const FVector Centre = GetGridTileCenter(G);
  // Cuts off the fractions towards zero: a centre of -12.5 becomes -12, less than one unit off on
  // each axis.
  Grid->GridCenter = FVector(std::trunc(Centre.X), std::trunc(Centre.Y), std::trunc(Centre.Z));
  Grid->NavGenerationData = NavGenerationData;
  if (!RegisteredCharacters.empty()) {
    // The label comes from a single registered character, although the grid serves every character
    // of this profile.
    if (const auto* Base = Cast<AQD_CharacterBase>(std::prev(RegisteredCharacters.end())->first.Get())) {
      Grid->DebugName = Base->GetCharacterTag().GetTagName().ToString();
    }
  }
  // Registered before queueing: a refused analysis finishes at once and looks the grid up.
  Grids[G] = Grid;
  QueueGridTile(G, Priority);
  return Grid;
}

void UQD_WorldGridController::QueueGridTile(const FKestruneTile& GridTile, int32 Priority) {
  // A tile whose analysis is running is not queued a second time; the request is dropped.
  for (const TWeakObjectPtr<UKestruneNavGrid>& Weak : AnalysingGrids) {
    if (const UKestruneNavGrid* Grid = Weak.Get(); IsValid(Grid) && Grid->GetGridTile() == GridTile) return;
  }
  // A tile queued again leaves the bucket its record points to: recorded at 2 and now queued at 0,
  // it is erased from bucket 2, appended to bucket 0 and recorded at 0. Within a bucket the order
  // of arrival holds.
  if (auto It = QueuedTilesPriority.find(GridTile); It != QueuedTilesPriority.end()) {
    if (auto Bucket = QueuedTilesByPriority.find(It->second); Bucket != QueuedTilesByPriority.end()) {
      std::erase(Bucket->second, GridTile);
      if (Bucket->second.empty()) QueuedTilesByPriority.erase(Bucket);
    }
  }
  TArray<FKestruneTile>& Bucket = QueuedTilesByPriority[Priority];
  if (std::find(Bucket.begin(), Bucket.end(), GridTile) == Bucket.end()) Bucket.push_back(GridTile);
  QueuedTilesPriority[GridTile] = Priority;
  DispatchNextGrid();
}

void UQD_WorldGridController::DispatchNextGrid() {
  // A refused analysis finishes at once and asks for the next grid: that request is served by
  // this loop instead of growing the stack by one call chain per queued grid.
  if (bDispatching) {
    bDispatchAgain = true;
    return;
  }
  bDispatching = true;
  do {
    bDispatchAgain = false;
    // Released or destroyed grids give their slots back.
    std::erase_if(AnalysingGrids, [](const TWeakObjectPtr<UKestruneNavGrid>& Weak) { return !IsValid(Weak.Get()); });
    // Leaves the loop instead of returning, so bDispatching is cleared below; left set, it would
    // turn away all later dispatches.
    if (int32(AnalysingGrids.size()) >= GetAnalysisCapacity()) break;
    UKestruneNavGrid* Chosen = nullptr;
    for (auto Bucket = QueuedTilesByPriority.begin(); Bucket != QueuedTilesByPriority.end() && !Chosen; ++Bucket) {
      for (auto Tile = Bucket->second.begin(); Tile != Bucket->second.end(); ++Tile) {
        UKestruneNavGrid* Grid = GetGridByWorld(GetGridTileCenter(*Tile));
        // A tile without a valid grid is passed over and stays queued.
        if (!Grid) continue;
        Chosen = Grid;
        // The record goes first: erasing the tile from its bucket invalidates the iterator that
        // the key is read through.
        QueuedTilesPriority.erase(*Tile);
        Bucket->second.erase(Tile);
        if (Bucket->second.empty()) QueuedTilesByPriority.erase(Bucket);
        break;
      }
    }
    if (!Chosen) break;
    // The slot is taken and the delegate bound before the start, because a refused analysis calls
    // OnGridAnalysisFinished from inside StartGridAnalysis, which has to find both.
    AnalysingGrids.push_back(Chosen);
    Chosen->OnAnalysisFinished.BindUObject(this, &UQD_WorldGridController::OnGridAnalysisFinished);
    Chosen->StartGridAnalysis(NavGenerationData);
  } while (bDispatchAgain);
  bDispatching = false;
}

bool UQD_WorldGridController::IsCoverageReady(const FVector& WorldPosition) const {
  // Asks the published maps, not Grids: a grid that exists or is still being analysed does not
  // count yet. The pinned pointer keeps one consistent snapshot for the whole loop.
  const std::shared_ptr<const FWorldFlowFieldData::FPartsByGridTile> Published = PinPublishedMaps().PartsByGridTile;
  if (!Published) return false;
  const FKestruneTile G = GetGridTileOf(WorldPosition);
  const FIntVector& Coverage = NavGenerationData.CharacterGridCoverage;
  for (int32 DX = -Coverage.X; DX <= Coverage.X; ++DX) {
    for (int32 DY = -Coverage.Y; DY <= Coverage.Y; ++DY) {
      for (int32 DZ = -Coverage.Z; DZ <= Coverage.Z; ++DZ) {
        // One missing tile is enough for a no; a coverage of (1,1,1) needs all 27 tiles. A tile
        // published with no parts does count.
        if (!Published->contains(G + FKestruneTile(DX, DY, DZ))) return false;
      }
    }
  }
  return true;
}

void UQD_WorldGridController::OnGridAnalysisFinished(UKestruneNavGrid* Grid) {
  // Frees the slot first, so the dispatch at the end sees the room. That dispatch runs even for an
  // invalid grid, otherwise the queue could stall.
  std::erase_if(AnalysingGrids, [Grid](const TWeakObjectPtr<UKestruneNavGrid>& Weak) { return Weak.Get() == Grid; });
  if (IsValid(Grid)) {
    Grid->OnAnalysisFinished.Unbind();
    AnalysedGridQueue.push_back(Grid);
    if (!bGridTaskRunning) StartGridTask();
  }
  DispatchNextGrid();
}

void UQD_WorldGridController::StartGridTask() {
  UKestruneRuzavNavigationSubsystem* Subsystem = GetNavigationSubsystem();
  // One grid task runs at a time. While the navigation is disabled or a task is running, the
  // analysed grids stay in line, and Tick tries again.
  if (AnalysedGridQueue.empty() || bGridTaskRunning || !Subsystem || !Subsystem->IsRuzavNavEnabled()) return;
  UKestruneNavGrid* Grid = AnalysedGridQueue.front().Get();
  AnalysedGridQueue.erase(AnalysedGridQueue.begin());
  // A grid released while waiting is dropped; the next one gets its turn at a later call.
  if (!IsValid(Grid)) return;
  bGridTaskRunning = Subsystem->QueueGridTask(this, Grid);
}

std::shared_ptr<FKestruneGridTilePart> UQD_WorldGridController::FindGridTilePartOfTile(const FKestruneTile& Tile) const {
  // The local copy of the pointer keeps the map alive during the search, even if a newer one is
  // published.
  const std::shared_ptr<const FWorldFlowFieldData::FPartsByGridTile> Published = PartsByGridTile;
  if (!Published) return nullptr;
  const FKestruneTile G = GetGridTileOf(UTileFunctionLibrary::GetWorldByTile(Tile, NavGenerationData.TileSize, true));
  auto Parts = Published->find(G);
  if (Parts == Published->end()) return nullptr;
  for (const std::shared_ptr<FKestruneGridTilePart>& Part : Parts->second) {
    if (Part && Part->HasTile(Tile)) return Part;
  }
  return nullptr;
}

void UQD_WorldGridController::RemoveBlockedTile(const FKestruneTile& Tile) {
  // The part loses the tile at once, and the whole grid tile is queued with priority 0 so that a
  // new analysis rebuilds its parts. A tile that belongs to no published part changes nothing and
  // queues nothing.
  std::weak_ptr<FKestruneGridTilePart> Weak = FindGridTilePartOfTile(Tile);
  std::shared_ptr<FKestruneGridTilePart> Part = Weak.lock();
  if (!Part) return;
  Part->RemoveTileFromPart(Tile);
  // Lets go of the part before queueing, which can start an analysis, so this call does not keep
  // it alive any longer.
  Part.reset();
  QueueGridTile(GetGridTileOf(UTileFunctionLibrary::GetWorldByTile(Tile, NavGenerationData.TileSize, true)), 0);
}

void UQD_WorldGridController::NoteTimedStage(FName Name) {
  std::lock_guard Guard(TimedStageNames->Lock);
  if (!TimedStageNames->Names.contains(Name)) TimedStageNames->Names[Name] = false;
}

// The name list is shared with the grids' states, which can outlive the controller; with the flag
// down their timers leave the list alone.
UQD_WorldGridController::~UQD_WorldGridController() { TimedStageNames->bControllerAlive = false; }

void UQD_WorldGridController::ReleaseGrids() {
  for (auto& [Tile, Ptr] : Grids) {
    UKestruneNavGrid* Grid = Ptr.Get();
    if (!IsValid(Grid)) continue;
    // Unbound first, so an analysis that ends later no longer reports to this controller.
    Grid->OnAnalysisFinished.Unbind();
    {
      std::lock_guard Guard(Grid->Lock);
      Grid->GridTileParts.clear();
    }
    Grid->MarkGone();
    Grid->MarkAsGarbage();
  }
  Grids.clear();
  RegisteredCharacters.clear();
  QueuedTilesByPriority.clear();
  QueuedTilesPriority.clear();
  // The released grids' analysis slots are free again.
  std::erase_if(AnalysingGrids, [](const TWeakObjectPtr<UKestruneNavGrid>& Weak) { return !IsValid(Weak.Get()); });
  AnalysedGridQueue.clear();
}

void UQD_WorldGridController::Clear() { ReleaseGrids(); }

// Builds nothing itself. The registered characters are gone too, so new grids appear only when
// characters register again or a grid is requested. The new flow field object leaves the old one
// to whoever still holds it.
void UQD_WorldGridController::ClearAndRegenerate(const FNavGenerationData& Data) {
  ReleaseGrids();
  FlowFieldData = std::make_shared<FWorldFlowFieldData>();
  NavGenerationData = Data;
}

// ---- System controller ----------------------------------------------------------------------

void UKestruneNavGridSystemController::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (const auto& [Asset, Controller] : WorldGridControllers) {
    // Both the asset used as key and its controller are reported, as the map needs the two alive.
    Collector.AddReferencedObject(Asset);
    Collector.AddReferencedObject(Controller);
  }
  for (const auto& [Character, Asset] : CharacterToNavGenerationDataAsset) Collector.AddReferencedObject(Asset);
}

void UKestruneNavGridSystemController::Tick(float DeltaTime) {
  // Works on a copy of the list, so a controller added while the others tick cannot disturb the
  // loop. Players are registered before the ticks, so their tiles are requested in the same frame.
  TArray<UQD_WorldGridController*> Controllers;
  for (const auto& [Asset, Controller] : WorldGridControllers) {
    if (IsValid(Controller.Get())) Controllers.push_back(Controller.Get());
  }
  RegisterPlayerCharacters(Controllers);
  for (UQD_WorldGridController* Controller : Controllers) Controller->Tick(DeltaTime);
}

void UKestruneNavGridSystemController::RegisterPlayerCharacters(const TArray<UQD_WorldGridController*>& Controllers) {
  // Creatures walk where the players are: every profile's grid follows each player's character
  // as it follows each creature, so a player's new grid tiles are analysed before a creature
  // needs them. Characters that are gone leave the maps.
  const UWorld* World = GetWorld();
  const AGameStateBase* GameState = World ? World->GetGameState() : nullptr;
  for (UQD_WorldGridController* Controller : Controllers) {
    // Runs before the game state check, so dead entries leave even when there is no game state.
    // erase returns the next entry, which keeps the walk valid.
    for (auto It = Controller->RegisteredCharacters.begin(); It != Controller->RegisteredCharacters.end();) {
      It = It->first.IsValid() ? std::next(It) : Controller->RegisteredCharacters.erase(It);
    }
  }
  if (!GameState) return;
  for (const TObjectPtr<APlayerState>& State : GameState->PlayerArray) {
    const APlayerController* Player = State ? State->GetPlayerController() : nullptr;
    ACharacter* Character = Player ? Player->GetPawn<ACharacter>() : nullptr;
    if (!IsValid(Character)) continue;
    for (UQD_WorldGridController* Controller : Controllers) {
      // Characters already known are left alone, so Tick can compare their stored tile with the
      // current one.
      if (!Controller->RegisteredCharacters.contains(Character)) Controller->RegisterCharacter(Character);
    }
  }
}

UQD_WorldGridController* UKestruneNavGridSystemController::GetOrCreateWorldGridController(
    UNavGenerationDataAsset* Asset) {
  if (!IsValid(Asset)) return nullptr;
  // The reference points into the map, so a new controller lands directly in the asset's slot. The
  // asset's data is read only on creation; an existing controller comes back as it is.
  TObjectPtr<UQD_WorldGridController>& Controller = WorldGridControllers[Asset];
  if (!IsValid(Controller.Get())) {
    Controller = NewObject<UQD_WorldGridController>(this);
    Controller->InitializeController(Asset->NavGenerationData);
  }
  return Controller.Get();
}

UNavGenerationDataAsset* UKestruneNavGridSystemController::GetNavGenerationDataAssetForCharacter(
    const ACharacter* Character) const {
  // The map's keys are weak pointers to non-const characters; the cast serves the lookup only, and
  // the character is not changed.
  auto It = CharacterToNavGenerationDataAsset.find(TWeakObjectPtr<ACharacter>(const_cast<ACharacter*>(Character)));
  return It == CharacterToNavGenerationDataAsset.end() ? nullptr : It->second.Get();
}

void UKestruneNavGridSystemController::RegisterCharacterAsset(ACharacter* Character, UNavGenerationDataAsset* Asset) {
  if (!IsValid(Character)) return;
  // Only remembers the profile; the character is not registered with a grid controller here. A
  // null asset is stored too and later reads like no entry.
  CharacterToNavGenerationDataAsset[Character] = Asset;
}

bool UKestruneNavGridSystemController::IsRegisteredCoverageReady() const {
  for (const auto& [Asset, Controller] : WorldGridControllers) {
    const UQD_WorldGridController* Grids = Controller.Get();
    if (!IsValid(Grids)) continue;
    for (const auto& [Weak, Tile] : Grids->RegisteredCharacters) {
      const ACharacter* Character = Weak.Get();
      // Characters that are gone do not hold back the answer, and with none registered the result
      // is true.
      if (IsValid(Character) && !Grids->IsCoverageReady(Character->GetActorLocation())) return false;
    }
  }
  return true;
}

void UKestruneNavGridSystemController::Reset() {
  for (auto& [Asset, Controller] : WorldGridControllers) {
    if (!IsValid(Controller.Get())) continue;
    // Clear needs the controller while it is still valid, so marking comes second. The characters'
    // profile assignments are kept, and controllers return through GetOrCreateWorldGridController.
    Controller->Clear();
    Controller->MarkAsGarbage();
  }
  WorldGridControllers.clear();
}
