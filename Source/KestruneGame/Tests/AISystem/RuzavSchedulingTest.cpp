// Grid scheduling in a world run by the game's game mode: the grid tiles requested around a
// character and their priorities, dispatch within the analysis capacity, the hand-over of
// finished analyses, clears, cancellation, and worlds that make no pools.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "KestruneTestHelpers.h"
#include "Framework/Character.h"
#include "Framework/GameModeBase.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"
#include "KestruneGame/Game/KestruneGameMode.h"
#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/HeightFieldComponent.h"
#include "Physics/ShapeComponent.h"
#include "Object/DataAssetLoader.h"
#include "Voxel/VoxelHeightField.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {
// Drives grid scheduling frame by frame and reads the queue, the running analyses and the
// published maps between the steps. A requested grid tile waits in a queue by priority, goes to an
// analysis worker when a slot is free, is taken over in a later frame and then passes through the
// grid task, which links its parts and numbers their islands. The fixtures differ mainly in the
// number of analysis slots: none freezes the queue, one makes a second request wait. Some tests
// replace the analysis by a small function, while the floor tests run the real one against
// terrain.
class ATraceBoxForFloor : public AActor {
  QD_CLASS(ATraceBoxForFloor, AActor)
  ATraceBoxForFloor() { RootComponent = Shape = CreateDefaultSubobject<UBoxComponent>("Box"); }
  UBoxComponent* Shape = nullptr;
};
}  // namespace
QD_IMPLEMENT_CLASS(ATraceBoxForFloor, KestruneGameTests) {}

namespace {
// Gives the traces of the real analysis some ground to hit. The field starts without heights; a
// test sets them after spawning and before the first request.
class ATerrainForNavigation : public AActor {
  QD_CLASS(ATerrainForNavigation, AActor)
  ATerrainForNavigation() { RootComponent = Field = CreateDefaultSubobject<UHeightFieldComponent>("Field"); }
  UHeightFieldComponent* Field = nullptr;
};

// Gives null when the asset does not load or has another class.
UNavGenerationDataTraceProfiles* DefaultTraceProfileAsset() {
  auto* Profile = Cast<UNavGenerationDataAsset>(
      FDataAssetLoader::LoadAsset("/Game/AISystem/Navigation/DA_NavGeneration_Default.DA_NavGeneration_Default"));
  return Profile ? Profile->NavGenerationData.TraceProfiles.Get() : nullptr;
}
}  // namespace
QD_IMPLEMENT_CLASS(ATerrainForNavigation, KestruneGameTests) {}

namespace {

// Settings a test changes, restored afterwards.
struct FScopedNavigationSettings {
  // Copies the values and not the object, because the settings object is shared and is itself what
  // the tests change.
  FScopedNavigationSettings() : Saved(*UKestruneNavigationDeveloperSettings::Get()) {}
  ~FScopedNavigationSettings() {
    UKestruneNavigationDeveloperSettings* S = GetMutableDefault<UKestruneNavigationDeveloperSettings>();
    // The changed object outlives the test. A test that changes another setting has to have it
    // added to FSaved and to this list, or the change leaks into later tests.
    S->SurfaceAnalyzeWorkerStartPoolCount = Saved.SurfaceAnalyzeWorkerStartPoolCount;
    S->WorldGridTaskWorkerStartPoolCount = Saved.WorldGridTaskWorkerStartPoolCount;
    S->EnableRuzavNav = Saved.EnableRuzavNav;
  }
  // Leads to the live settings and not to the saved copy, so writing through S-> takes effect at
  // once.
  UKestruneNavigationDeveloperSettings* operator->() const {
    return GetMutableDefault<UKestruneNavigationDeveloperSettings>();
  }
  struct FSaved {
    explicit FSaved(const UKestruneNavigationDeveloperSettings& S)
        : SurfaceAnalyzeWorkerStartPoolCount(S.SurfaceAnalyzeWorkerStartPoolCount),
          WorldGridTaskWorkerStartPoolCount(S.WorldGridTaskWorkerStartPoolCount),
          EnableRuzavNav(S.EnableRuzavNav) {}
    int32 SurfaceAnalyzeWorkerStartPoolCount;
    int32 WorldGridTaskWorkerStartPoolCount;
    bool EnableRuzavNav;
  } Saved;
};

class RuzavSchedulingTest : public FEngineTestFixture {
 protected:
  // Pool sizes are read when the world starts, so tests set them before SetUp runs.
  virtual void ConfigureSettings(FScopedNavigationSettings&) {}
  void SetUp() override {
    ConfigureSettings(Settings);
    PreviousGameMode = AGameModeBase::GetDefaultGameModeClass();
    AGameModeBase::SetDefaultGameModeClass(AKestruneGameMode::StaticClass());
    FEngineTestFixture::SetUp();
    World->BeginPlay();
    Profile = NewObject<UNavGenerationDataAsset>();
    Profile->AddToRoot();
    Subsystem = UKestruneRuzavNavigationSubsystem::Get(World);
    // A fatal failure here skips the test body but not TearDown, which therefore checks Subsystem
    // for null.
    ASSERT_NE(Subsystem, nullptr);
  }
  void TearDown() override {
    // Workers are cancelled before the profile and the world go away, since an analysis may still
    // be reading them.
    if (Subsystem) Subsystem->CancelAllWork();
    Profile->RemoveFromRoot();
    Profile->MarkAsGarbage();
    FEngineTestFixture::TearDown();
    AGameModeBase::SetDefaultGameModeClass(PreviousGameMode);
  }
  UQD_WorldGridController* Controller() { return UKestruneRuzavNavigation::GetWorldGridController(Profile, World); }
  ACharacter* SpawnCharacterAt(const FVector& Location) {
    auto* Character = World->SpawnActor<ACharacter>(Location, FRotator::ZeroRotator);
    // Standing still: a falling character would request the grid tiles below it.
    Character->GetCharacterMovement()->SetComponentTickEnabled(false);
    // Registering notes the character's grid tile at once; the grids around it are requested in
    // the next frame.
    Controller()->RegisterCharacter(Character);
    return Character;
  }
  // Waits for the workers in flight (they finish on their own; nothing waits for time), then
  // lets the next frame take their results over.
  void FinishWork() {
    // The bound keeps work that goes on queueing more work from looping forever. Several rounds
    // are normal, because a finished analysis can lead to a grid task and a freed slot to the next
    // analysis.
    for (int32 Round = 0; Round < 64; ++Round) {
      bool bAnyWorking = false;
      for (const auto& [Grid, Worker] : Subsystem->SurfaceAnalyzerWorkers) bAnyWorking |= Worker->IsWorking();
      for (const auto& [C, Worker] : Subsystem->GridTaskWorkers) bAnyWorking |= Worker->IsWorking();
      // Idle workers alone are not enough: a finished worker stays in its map until a frame has
      // taken its result, so both maps have to be empty.
      if (!bAnyWorking && Subsystem->SurfaceAnalyzerWorkers.empty() && Subsystem->GridTaskWorkers.empty()) return;
      while (bAnyWorking) {
        // Worked out afresh in each pass, so the loop ends on the first pass that finds no worker
        // busy.
        bAnyWorking = false;
        for (const auto& [Grid, Worker] : Subsystem->SurfaceAnalyzerWorkers) bAnyWorking |= Worker->IsWorking();
        for (const auto& [C, Worker] : Subsystem->GridTaskWorkers) bAnyWorking |= Worker->IsWorking();
        std::this_thread::yield();
      }
      // Results are handed over on the game thread during a frame, not by the worker itself.
      TickFrames(1);
    }
  }

  // As a member, it is built before SetUp and destroyed after TearDown, so the settings change
  // back only once the world is gone.
  FScopedNavigationSettings Settings;
  UClass* PreviousGameMode = nullptr;
  UNavGenerationDataAsset* Profile = nullptr;
  UKestruneRuzavNavigationSubsystem* Subsystem = nullptr;
};

// No analysis slot: every requested grid tile stays queued where the tests can see it.
class RuzavQueueTest : public RuzavSchedulingTest {
 protected:
  void ConfigureSettings(FScopedNavigationSettings& S) override { S->SurfaceAnalyzeWorkerStartPoolCount = 0; }
};

TEST_F(RuzavQueueTest, ACharacterRequestsItsCoverageByDistanceAlongX) {
  UQD_WorldGridController* Grids = Controller();
  ASSERT_NE(Grids, nullptr);
  EXPECT_EQ(Grids, Controller()) << "one controller per profile";
  ACharacter* Character = SpawnCharacterAt(FVector(100, 100, 100));
  EXPECT_EQ(Grids->RegisteredCharacters[Character], FKestruneTile(0, 0, 0));
  TickFrames(1);
  ASSERT_EQ(Grids->Grids.size(), 27u);
  ASSERT_EQ(Grids->QueuedTilesPriority.size(), 27u);
  for (const auto& [Tile, Priority] : Grids->QueuedTilesPriority) {
    // The X offset decides: (1, 0, 0) gets 3, while (-1, 0, 0) and (0, 1, 1) both get 2. The
    // character's own grid tile gets 0.
    const int32 Expected = Tile == FKestruneTile(0, 0, 0) ? 0 : (Tile.X == 1 ? 3 : 2);
    EXPECT_EQ(Priority, Expected) << Tile.X << "," << Tile.Y << "," << Tile.Z;
  }
  // Priority 0 is never weakened; any other priority follows the newest request.
  Grids->RequestGrid(Grids->GetGridTileCenter({0, 0, 0}), 2);
  Grids->RequestGrid(Grids->GetGridTileCenter({1, 0, 0}), 2);
  EXPECT_EQ(Grids->QueuedTilesPriority[FKestruneTile(0, 0, 0)], 0);
  EXPECT_EQ(Grids->QueuedTilesPriority[FKestruneTile(1, 0, 0)], 2);
  EXPECT_TRUE(Grids->AnalysingGrids.empty());

  // A new grid tile requests only what it lacks; its own comes first.
  Character->SetActorLocation(FVector(1700, 100, 100));
  TickFrames(1);
  // The coverage now spans X 0 to 2. Only the nine grid tiles at X 2 are new: 27 + 9 = 36.
  EXPECT_EQ(Grids->Grids.size(), 36u);
  EXPECT_EQ(Grids->RegisteredCharacters[Character], FKestruneTile(1, 0, 0));
  EXPECT_EQ(Grids->QueuedTilesPriority[FKestruneTile(1, 0, 0)], 0) << "the character's own grid tile is most urgent";
  EXPECT_EQ(Grids->QueuedTilesPriority[FKestruneTile(2, 0, 0)], 3);
}

TEST_F(RuzavQueueTest, ARemovedTileLeavesItsPartAndQueuesItsGridTileFirst) {
  UQD_WorldGridController* Grids = Controller();
  // Tiles 19 to 21 all lie in grid tile 1 along X, which spans tiles 16 to 31.
  const FKestruneTile A(20, 0, 0), B(21, 0, 0), C(19, 0, 0);
  auto Part = std::make_shared<FKestruneGridTilePart>();
  auto Link = [&](const FKestruneTile& From, const FKestruneTile& To) {
    Part->PathTileMap[From].Tile = From;
    Part->PathTileMap[From].Connections[To].push_back(FKestrunePathConnection());
  };
  Link(A, B);
  Link(B, A);
  Link(C, A);  // one way: A does not list C
  Part->BorderTileMap[A] = FKestruneBorderTile();
  auto Neighbour = std::make_shared<FKestruneGridTilePart>();
  // A is listed twice, so a removal that stopped at the first match would leave one behind.
  Part->WalkLinks[FWeakPartRef(Neighbour)] = {A, B, A};
  auto Published = std::make_shared<FWorldFlowFieldData::FPartsByGridTile>();
  (*Published)[FKestruneTile(1, 0, 0)].push_back(Part);
  Grids->PartsByGridTile = Published;

  Grids->RemoveBlockedTile(A);
  EXPECT_FALSE(Part->PathTileMap.contains(A));
  EXPECT_FALSE(Part->PathTileMap[B].Connections.contains(A));
  EXPECT_TRUE(Part->PathTileMap[C].Connections.contains(A)) << "a one-way link A does not list stays";
  EXPECT_FALSE(Part->BorderTileMap.contains(A));
  EXPECT_EQ(Part->WalkLinks[FWeakPartRef(Neighbour)], TArray<FKestruneTile>{B});
  // The part has lost a tile for good, so its grid tile is queued at the top priority to be
  // analysed again.
  ASSERT_TRUE(Grids->QueuedTilesPriority.contains(FKestruneTile(1, 0, 0)));
  EXPECT_EQ(Grids->QueuedTilesPriority[FKestruneTile(1, 0, 0)], 0);

  // The two containers hold the same queue arranged in two ways and have to be emptied together.
  Grids->QueuedTilesPriority.clear();
  Grids->QueuedTilesByPriority.clear();
  Grids->RemoveBlockedTile(A);
  EXPECT_TRUE(Grids->QueuedTilesPriority.empty()) << "a tile no part holds is ignored";
}

TEST_F(RuzavSchedulingTest, DisabledNavigationFinishesEveryGridAtOnceWithoutData) {
  // Switched off before the first request, so that no grid tile gets as far as a worker.
  Subsystem->bEnableRuzavNav = false;
  UQD_WorldGridController* Grids = Controller();
  SpawnCharacterAt(FVector::ZeroVector);
  TickFrames(1);
  EXPECT_EQ(Grids->Grids.size(), 27u);
  EXPECT_TRUE(Grids->QueuedTilesPriority.empty());
  EXPECT_TRUE(Grids->AnalysingGrids.empty());
  for (const auto& [Tile, Grid] : Grids->Grids) {
    // The grids exist but stay unanalysed, so code that reads them has to expect a null
    // PathTileMap.
    EXPECT_FALSE(Grid->bAnalysed);
    EXPECT_EQ(Grid->PathTileMap, nullptr);
  }
  EXPECT_FALSE(Grids->bGridTaskRunning) << "no grid task runs while navigation is off";
}

TEST_F(RuzavSchedulingTest, FinishedAnalysesAreTakenOverAndNumberedIntoWorldIslands) {
  std::atomic<int32> Analyses = 0;
  // Stands in for the real analysis and runs on a worker thread. It writes to its own worker only,
  // and the shared counter is atomic.
  Subsystem->AnalysisFunction = [&Analyses](FRuzavSurfaceAnalyzerWorker& Worker) {
    ++Analyses;
    auto Map = std::make_shared<FPathTileMap>();
    FKestrunePathTileData& Data = (*Map)[Worker.GridTile];
    Data.Tile = Worker.GridTile;
    Data.TileSize = Worker.GenerationData.TileSize;
    Worker.PathTileMap = Map;
    auto Part = std::make_shared<FKestruneGridTilePart>();
    Part->GridTile = Worker.GridTile;
    // The part holds its own copy of the tiles, separate from the map handed over for the grid.
    Part->PathTileMap = *Map;
    Worker.GridTileParts.push_back(Part);
  };
  UQD_WorldGridController* Grids = Controller();
  // Zero coverage leaves the character's own grid tile alone. It is set on the controller's data,
  // because the controller has already been made from the profile.
  Grids->NavGenerationData.CharacterGridCoverage = FIntVector(0, 0, 0);
  SpawnCharacterAt(FVector::ZeroVector);
  TickFrames(1);
  FinishWork();
  UKestruneNavGrid* Grid = Grids->GetGridByWorld(FVector::ZeroVector);
  ASSERT_NE(Grid, nullptr);
  EXPECT_TRUE(Grid->bAnalysed);
  EXPECT_FALSE(Grid->bAnalysisRequested);
  ASSERT_NE(Grid->PathTileMap, nullptr);
  EXPECT_TRUE(Grid->PathTileMap->contains(FKestruneTile(0, 0, 0)));
  ASSERT_EQ(Grid->GridTileParts.size(), 1u);
  ASSERT_NE(Grids->PartIslands, nullptr);
  EXPECT_EQ(Grids->PartIslands->at(FWeakPartRef(Grid->GridTileParts[0])), 0);
  EXPECT_EQ(Analyses.load(), 1) << "a grid is analysed once however often it is requested";

  // Queued again, it is analysed again; the old parts are invalidated and leave their island.
  const std::shared_ptr<FKestruneGridTilePart> Old = Grid->GridTileParts[0];
  // Queued directly, because a plain request does not analyse a finished grid a second time.
  Grids->QueueGridTile({0, 0, 0}, 0);
  FinishWork();
  EXPECT_EQ(Analyses.load(), 2);
  EXPECT_TRUE(Old->bInvalidated);
  EXPECT_EQ(Grids->PartIslands->count(FWeakPartRef(Old)), 0u);
  // The new part gets number 1 and does not take over number 0 from the part it replaces.
  EXPECT_EQ(Grids->PartIslands->at(FWeakPartRef(Grid->GridTileParts[0])), 1);
  EXPECT_EQ(Subsystem->GetSurfaceAnalyzerWorkersWorking(), 0);
}

TEST_F(RuzavSchedulingTest, TheGenerateSwitchHoldsFinishedWorkInFlight) {
  UQD_WorldGridController* Grids = Controller();
  Grids->NavGenerationData.CharacterGridCoverage = FIntVector(0, 0, 0);
  SpawnCharacterAt(FVector::ZeroVector);
  // A static switch that affects every world, so it has to be true again before the test ends.
  UKestruneRuzavNavigation::Generate() = false;
  TickFrames(1);
  ASSERT_EQ(Subsystem->SurfaceAnalyzerWorkers.size(), 1u);
  while (Subsystem->SurfaceAnalyzerWorkers.begin()->second->IsWorking()) std::this_thread::yield();
  // The worker is already idle here. It stays in the map through two frames because the switch,
  // and not the analysis, holds back the hand-over.
  TickFrames(2);
  EXPECT_EQ(Subsystem->SurfaceAnalyzerWorkers.size(), 1u);
  EXPECT_FALSE(Grids->GetGridByWorld(FVector::ZeroVector)->bAnalysed);
  UKestruneRuzavNavigation::Generate() = true;
  TickFrames(1);
  EXPECT_TRUE(Subsystem->SurfaceAnalyzerWorkers.empty());
  EXPECT_TRUE(Grids->GetGridByWorld(FVector::ZeroVector)->bAnalysed);
}

// One analysis slot, and analyses that run until they are cancelled.
class RuzavCancelTest : public RuzavSchedulingTest {
 protected:
  void ConfigureSettings(FScopedNavigationSettings& S) override { S->SurfaceAnalyzeWorkerStartPoolCount = 1; }
  void SetUp() override {
    RuzavSchedulingTest::SetUp();
    // Keeps the slot occupied until the worker is told to stop, so the tests do not depend on how
    // long an analysis takes.
    Subsystem->AnalysisFunction = [this](FRuzavSurfaceAnalyzerWorker& Worker) {
      ++Started;
      while (Worker.ShouldKeepRunning()) std::this_thread::yield();
      ++Stopped;
    };
  }
  // Counted on worker threads and read by the test, hence atomic. The members outlive the workers,
  // since TearDown cancels all work before the fixture is destroyed.
  std::atomic<int32> Started = 0;
  std::atomic<int32> Stopped = 0;
};

TEST_F(RuzavCancelTest, AClearFreesTheSlotsOfReleasedGrids) {
  UQD_WorldGridController* Grids = Controller();
  Grids->NavGenerationData.CharacterGridCoverage = FIntVector(0, 0, 0);
  Grids->RequestGrid(FVector::ZeroVector, 0);
  // 5000 lies in grid tile 3 along X, so this is a second grid. Requests are dispatched at once,
  // without a frame in between.
  Grids->RequestGrid(FVector(5000, 0, 0), 1);
  ASSERT_EQ(Grids->AnalysingGrids.size(), 1u);
  EXPECT_EQ(Grids->QueuedTilesPriority.size(), 1u) << "the second waits for the only slot";
  // The running analysis stops only when it next looks at its flag, but its slot has to count as
  // free straight away for the request below.
  Grids->Clear();
  EXPECT_TRUE(Grids->AnalysingGrids.empty());
  Grids->RequestGrid(FVector(-5000, 0, 0), 0);
  EXPECT_EQ(Grids->AnalysingGrids.size(), 1u) << "the released grid's slot is free again";
}

TEST_F(RuzavCancelTest, EndingTheWorldWaitsForEveryWorkerToStop) {
  Controller()->RequestGrid(FVector::ZeroVector, 0);
  Controller()->RequestGrid(FVector(5000, 0, 0), 0);
  while (Started.load() == 0) std::this_thread::yield();
  EXPECT_EQ(Subsystem->GetSurfaceAnalyzerWorkersAlive(), 1) << "the second waits for the only slot";
  // Has to block until the running analysis has returned. Stopped is read right afterwards without
  // any wait, so an early return would show as 0.
  World->DestroyWorld(true);
  // The subsystem goes with its world; null keeps TearDown from calling it.
  Subsystem = nullptr;
  EXPECT_EQ(Stopped.load(), 1);
  // The second request was still queued and must not start while the world ends.
  EXPECT_EQ(Started.load(), 1);
}

// Two analysis slots, for the page's counts.
class RuzavPageTest : public RuzavCancelTest {
 protected:
  void ConfigureSettings(FScopedNavigationSettings& S) override { S->SurfaceAnalyzeWorkerStartPoolCount = 2; }
  static TArray<FString> Lines(const FTitleWithParagraph& Block) {
    TArray<FString> Out;
    for (const FText& Line : Block.Paragraphs) Out.push_back(Line.ToString());
    return Out;
  }
};

TEST_F(RuzavPageTest, ThePageShowsSwitchesCountsAndOneSectionPerProfile) {
  UKestruneRuzavNavigation* Navigation = UKestruneRuzavNavigation::Get(World);
  ASSERT_NE(Navigation, nullptr);
  UQD_WorldGridController* Grids = Controller();
  // The three positions fall into grid tiles 0, 3 and 6 along X. Two take the slots and one stays
  // queued, yet all three count as active grids on the page.
  for (double X : {0.0, 5000.0, 10000.0}) Grids->RequestGrid(FVector(X, 0, 0), 1);
  FDebugData Page = Navigation->GetDebugData();
  EXPECT_EQ(Page.Headline.ToString(), "Ruzav Navigation");
  ASSERT_EQ(Page.TitlesWithParagraphs.size(), 2u);
  TArray<FString> Status = Lines(Page.TitlesWithParagraphs[0]);
  ASSERT_EQ(Status.size(), 5u);
  // The working count moves as the pool starts the workers.
  EXPECT_TRUE(Status[2] == "SurfaceAnalyzerWorker Working: 0" || Status[2] == "SurfaceAnalyzerWorker Working: 1" ||
              Status[2] == "SurfaceAnalyzerWorker Working: 2")
      << Status[2];
  // The line that depends on thread timing is taken out, so that the remaining four can be
  // compared exactly.
  Status.erase(Status.begin() + 2);
  EXPECT_EQ(Status, (TArray<FString>{"ENABLE DRAW DEBUG Not Enabled", "SurfaceAnalyzerWorker Alive: 2",
                                     "WorldGridTaskWorker Alive: 0", "WorldGridTaskWorker Working: 0"}));
  EXPECT_EQ(Page.TitlesWithParagraphs[1].Title.ToString(), "Nav_SmallCharacter");
  EXPECT_EQ(Lines(Page.TitlesWithParagraphs[1]), (TArray<FString>{"Active Grids: 3", "Queued Grids: 1"}));
  TArray<FString> Buttons;
  for (const FDebugButtonData& Button : Page.DebugButtons) Buttons.push_back(Button.ButtonName.ToString());
  EXPECT_EQ(Buttons, (TArray<FString>{"Draw Navigation State", "Force All Movement As Blocked", "Allowed To Move",
                                      "Teleport", "Generate"}));
  EXPECT_FALSE(Page.DebugButtons[0].bValue);
  EXPECT_TRUE(Page.DebugButtons[2].bValue);

  // The buttons are addressed by their position in the list checked above. Teleport comes first
  // here to show that it leaves the movement switch alone.
  Navigation->OnDebugButtonClicked(Page.DebugButtons[3]);  // Teleport
  EXPECT_TRUE(UKestruneRuzavNavigation::AllowedToMove().load());
  Navigation->OnDebugButtonClicked(Page.DebugButtons[1]);  // Force All Movement As Blocked
  EXPECT_FALSE(UKestruneRuzavNavigation::AllowedToMove().load());
  // A toggle carries the wanted state in bValue, so a changed copy is sent back.
  FDebugButtonData Draw = Page.DebugButtons[0];
  Draw.bValue = true;
  Navigation->OnDebugButtonClicked(Draw);
  EXPECT_TRUE(UKestruneRuzavNavigation::DrawNavigationState().load());
  // Static switches again: both go back to the state that other tests start from.
  UKestruneRuzavNavigation::AllowedToMove() = true;
  UKestruneRuzavNavigation::DrawNavigationState() = false;
  EXPECT_FALSE(Navigation->GetDebugData().DebugButtons[1].bIsToggle) << "the force button is a plain button";
}

// The built-in analysis of a floor around a character, with one analysis thread or several.
class RuzavFloorTest : public RuzavSchedulingTest, public ::testing::WithParamInterface<int32> {
 protected:
  void ConfigureSettings(FScopedNavigationSettings& S) override { S->SurfaceAnalyzeWorkerStartPoolCount = GetParam(); }
  // What an analysis found: its tiles, their points and links, its parts.
  static uint32 Digest(const std::shared_ptr<const FPathTileMap>& Map,
                       const TArray<std::shared_ptr<FKestruneGridTilePart>>& Parts) {
    // Combining hashes depends on the order, so two results match only if their tiles, links and
    // parts also come in the same order.
    uint32 Hash = 0;
    if (Map) {
      for (const auto& [PathTile, Data] : *Map) {
        Hash = HashCombine(Hash, GetTypeHash(PathTile));
        Hash = HashCombine(Hash, uint32(Data.IslandId + 1));
        // Heights count to a hundredth of a unit: 12.34 enters as 1234.
        for (const FVector& Point : Data.ImpactPointLocations) Hash = HashCombine(Hash, uint32(std::lround(Point.Z * 100.0)));
        for (const auto& [Next, Links] : Data.Connections) Hash = HashCombine(Hash, GetTypeHash(Next));
      }
    }
    for (const auto& Part : Parts) {
      Hash = HashCombine(Hash, uint32(Part->IslandId));
      Hash = HashCombine(Hash, uint32(Part->AirTileMap.size()));
      for (const auto& [PartTile, Data] : Part->PathTileMap) Hash = HashCombine(Hash, GetTypeHash(PartTile));
    }
    return Hash;
  }
};

TEST_P(RuzavFloorTest, TheGridTilesAroundACharacterOnTheTerrainBecomeLinkedWalkableParts) {
  // The seeded voxel height field at its default resolution, around the character.
  FVoxelHeightFieldInputs Inputs;
  // A fixed seed gives the same terrain in each run.
  Inputs.Seed = 1234;
  Inputs.NumChunks = QD::Voxel::GetNumChunksForExtent(2400.0, Inputs.VoxelSize, Inputs.ChunkSize);
  // The field is square. Widening before the multiplication keeps a large sample count from
  // overflowing 32 bits.
  TArray<float> Heights(size_t(Inputs.GetNumSamples()) * Inputs.GetNumSamples(), 0.f);
  for (int32 Y = 0; Y < Inputs.NumChunks; ++Y) {
    for (int32 X = 0; X < Inputs.NumChunks; ++X) {
      // Chunks are computed one by one and written into the one shared array of heights.
      QD::Voxel::CopyChunkIntoField(Inputs, QD::Voxel::ComputeChunk(Inputs, X, Y), Heights);
    }
  }
  auto* Terrain = World->SpawnActor<ATerrainForNavigation>(FVector::ZeroVector, FRotator::ZeroRotator);
  Terrain->Field->SetHeights(Inputs.GetNumSamples(), Inputs.GetNumSamples(), Inputs.VoxelSize, Heights);
  // The profile has to be complete before Controller() is first called, because the controller is
  // created from the profile's data.
  Profile->NavGenerationData.TraceProfiles = DefaultTraceProfileAsset();
  // Grid tiles of 4 tiles keep the test short; the analysis is the same at any size.
  Profile->NavGenerationData.GridSize = 4;
  UQD_WorldGridController* Grids = Controller();
  // The height comes from the same function as the terrain, so Feet lies on the ground, and the
  // character is spawned 60 above it.
  const FVector Feet(200, 200, QD::Voxel::ComputeHeight(Inputs, 200, 200));
  SpawnCharacterAt(Feet + FVector(0, 0, 60));
  for (int32 Frame = 0; Frame < 400; ++Frame) {
    TickFrames(1);
    FinishWork();
    // Work moves from the queue to a worker, then to the list of analysed grids and into the grid
    // task. One empty stage proves nothing, so all four have to be idle together.
    if (Grids->QueuedTilesPriority.empty() && Grids->AnalysingGrids.empty() && !Grids->bGridTaskRunning &&
        Grids->AnalysedGridQueue.empty()) {
      break;
    }
  }
  ASSERT_EQ(Grids->Grids.size(), 27u);
  // Four tiles of 100 make grid tiles 400 wide here.
  const FKestruneTile Own = UTileFunctionLibrary::GetGridTileByWorld(Feet, 4, 100);
  int32 WalkableParts = 0;
  int32 LinkedParts = 0;
  for (const auto& [Tile, Grid] : Grids->Grids) {
    EXPECT_TRUE(Grid->bAnalysed) << Tile.X << "," << Tile.Y << "," << Tile.Z;
    for (const auto& Part : Grid->GridTileParts) {
      EXPECT_GE(Part->WorldIslandId.load(), 0) << "every part has its world island";
      // A part may hold no path tiles at all; it still needs an island number but does not count
      // as walkable.
      if (Part->PathTileMap.empty()) continue;
      ++WalkableParts;
      // The lock is held while the published links are read, since the part is shared with the
      // grid task's threads.
      std::lock_guard Guard(Part->Lock);
      if (!Part->PublishedWalkLinks.empty()) ++LinkedParts;
    }
  }
  // Coverage of 3 x 3 columns gives nine, if each column has walkable ground at some height.
  EXPECT_GE(WalkableParts, 9) << "the terrain crosses every column of grid tiles";
  EXPECT_GE(LinkedParts, 9) << "and its parts walk into their neighbours'";
  // The character stands on walkable ground of its own grid tile.
  UKestruneNavGrid* Mine = Grids->Grids[Own].Get();
  ASSERT_NE(Mine, nullptr);
  ASSERT_NE(Mine->PathTileMap, nullptr);
  const FKestruneTile FeetTile = UTileFunctionLibrary::GetTileByWorld(Feet, 100);
  bool bStands = false;
  // The ground height can fall just across a layer border, so the tiles directly above and below
  // are accepted too.
  for (int32 DZ = -1; DZ <= 1; ++DZ) {
    const auto It = Mine->PathTileMap->find(FeetTile + FKestruneTile(0, 0, DZ));
    bStands |= It != Mine->PathTileMap->end() && !It->second.Connections.empty();
  }
  EXPECT_TRUE(bStands);
  // The same analysis run alone on this thread gives the same results: they depend on the
  // geometry and the profile only, not on the threads or the order the grids ran in.
  for (const auto& [Tile, Grid] : Grids->Grids) {
    // Filled by hand with what a scheduled worker would carry, including the same steps per slice,
    // so that the thread is the one thing that differs.
    FRuzavSurfaceAnalyzerWorker Alone(std::make_shared<FRuzavWorkerCounters>());
    Alone.bKeepRunning = true;
    Alone.GenerationData = Grids->NavGenerationData;
    Alone.StepsPerSlice = Alone.GenerationData.TileIterationsPerGameFrame;
    Alone.GridTile = Tile;
    Alone.GridCenter = Grid->GridCenter;
    Alone.bHasTraceProfiles = true;
    // The analysis works on a copy made for the collision profile and not on the asset itself.
    Alone.TraceProfiles = Profile->NavGenerationData.TraceProfiles->MakeAnalysisCopy(
        Grids->NavGenerationData.CollisionProfile);
    Alone.NavigationWorld = World;
    RuzavSurfaceAnalysis::Analyse(Alone);
    EXPECT_EQ(Digest(Grid->PathTileMap, Grid->GridTileParts), Digest(Alone.PathTileMap, Alone.GridTileParts))
        << Tile.X << "," << Tile.Y << "," << Tile.Z;
  }
}

// The start-up's wait for the grid: a character's coverage is ready only once each of its grid
// tiles is analysed and linked, and a place elsewhere is not.
TEST_P(RuzavFloorTest, ACharactersCoverageIsReadyOnceItsGridTilesArePublished) {
  const int32 N = 25;
  auto* Terrain = World->SpawnActor<ATerrainForNavigation>(FVector::ZeroVector, FRotator::ZeroRotator);
  // Flat ground at height 0: 25 samples spaced 100 apart cover 2400 units each way.
  Terrain->Field->SetHeights(N, N, 100.f, TArray<float>(size_t(N) * N, 0.f));
  Profile->NavGenerationData.TraceProfiles = DefaultTraceProfileAsset();
  Profile->NavGenerationData.GridSize = 4;
  UQD_WorldGridController* Grids = Controller();
  const FVector Feet(150, 150, 0);
  SpawnCharacterAt(Feet + FVector(0, 0, 60));
  // Registering the character is not enough, as no frame has run and nothing is published yet.
  EXPECT_FALSE(Grids->IsCoverageReady(Feet));
  // The frame limit ends the loop if the coverage never becomes ready, and the check below then
  // fails.
  for (int32 Frame = 0; Frame < 400 && !Grids->IsCoverageReady(Feet); ++Frame) {
    TickFrames(1);
    FinishWork();
  }
  EXPECT_TRUE(Grids->IsCoverageReady(Feet));
  EXPECT_EQ(Grids->PinPublishedMaps().PartsByGridTile->size(), 27u) << "ready with the whole coverage published";
  // X 1350 lies in grid tile 3, whose coverage spans 2 to 4, while the published grid tiles span
  // -1 to 1.
  EXPECT_FALSE(Grids->IsCoverageReady(Feet + FVector(1200, 0, 0)));
}

// Runs each floor test with one analysis slot and again with four, so results that depend on the
// order of the work would show.
INSTANTIATE_TEST_SUITE_P(Threads, RuzavFloorTest, ::testing::Values(1, 4));

// A listen server and a client: only the server has pools and a grid.
class RuzavNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    return KestruneTest::GameNetOptions();
  }
};

TEST_F(RuzavNetTest, OnlyTheServerWorldMakesPoolsAndGrids) {
  auto* Server = UKestruneRuzavNavigationSubsystem::Get(Net->GetServerWorld());
  // The client has the subsystem too, but without pools and with navigation off.
  auto* Client = UKestruneRuzavNavigationSubsystem::Get(Net->GetClientWorld(0));
  ASSERT_NE(Server, nullptr);
  ASSERT_NE(Client, nullptr);
  EXPECT_TRUE(Server->HasPools());
  EXPECT_TRUE(Server->IsRuzavNavEnabled());
  EXPECT_FALSE(Client->HasPools());
  EXPECT_FALSE(Client->IsRuzavNavEnabled());
  auto* Profile = NewObject<UNavGenerationDataAsset>(GetTransientPackage());
  EXPECT_NE(UKestruneRuzavNavigation::GetWorldGridController(Profile, Net->GetServerWorld()), nullptr);
  // Code that may run on a client has to expect a null controller here.
  EXPECT_EQ(UKestruneRuzavNavigation::GetWorldGridController(Profile, Net->GetClientWorld(0)), nullptr);
  Profile->MarkAsGarbage();
}

// A player's character gets the grid around it as a creature's does, and leaves the grid's
// characters once it is gone.
TEST_F(RuzavNetTest, EachPlayersCharacterGetsTheGridAroundIt) {
  auto* Profile = NewObject<UNavGenerationDataAsset>(GetTransientPackage());
  // Made before the character appears, so there is a grid for it to be registered with.
  UQD_WorldGridController* Controller = UKestruneRuzavNavigation::GetWorldGridController(Profile, Net->GetServerWorld());
  ASSERT_NE(Controller, nullptr);
  APlayerController* Player = Net->GetServerPlayerController(0);
  ASSERT_NE(Player, nullptr);
  auto* Character = Net->GetServerWorld()->SpawnActor<ACharacter>(FVector(2500, -700, 300), FRotator::ZeroRotator);
  ASSERT_NE(Character, nullptr);
  // The test does not register the character itself; possession and the two frames after it have
  // to do so.
  Player->Possess(Character);
  Net->Tick(2);
  EXPECT_TRUE(Controller->RegisteredCharacters.contains(Character));
  // The position (2500, -700, 300) gives grid tile (1, -1, 0) with grid tiles of 1600.
  EXPECT_TRUE(Controller->Grids.contains(Controller->GetGridTileOf(Character->GetActorLocation())))
      << "its grid tile is requested";
  Player->UnPossess();
  Character->Destroy();
  Net->Tick(2);
  // Looks for entries whose character is no longer valid instead of looking up Character, which
  // has been destroyed by now.
  EXPECT_FALSE(std::any_of(Controller->RegisteredCharacters.begin(), Controller->RegisteredCharacters.end(),
                           [](const auto& Entry) { return !Entry.first.IsValid(); }))
      << "a character that is gone leaves";
  Profile->MarkAsGarbage();
}

}  // namespace
