// Moves over the Ruzav grid: a creature of a server world walks to a goal across analysed floor,
// and 40 m across the default map's terrain over linked grid tiles, while a client watches; and
// the follower, component and move task's edge cases around it. Then the behaviour tree's
// move-to task and the state-tree path tasks over the same floor.

#include <gtest/gtest.h>

#include <thread>

#include "KestruneTestHelpers.h"
#include "BtControls.h"
#include "BtDefinition.h"
#include "BtInstance.h"
#include "BtNodeDefinition.h"
#include "BtRuntimeSubsystem.h"
#include "QD_BtComponent.h"
#include "AI/PathFollowingComponent.h"
#include "Framework/BrainComponent.h"
#include "KestruneGame/AISystem/KestruneAIController.h"
#include "KestruneGame/AISystem/KestruneAISubsystem.h"
#include "KestruneGame/AISystem/KestruneAITask_MoveTo.h"
#include "KestruneGame/AISystem/KestruneNavGrid.h"
#include "KestruneGame/AISystem/KestruneNavigationComponent.h"
#include "KestruneGame/AISystem/KestruneNavigationFunctionLibrary.h"
#include "KestruneGame/AISystem/KestrunePathFollower.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/AISystem/QD_BtCharacterComponent.h"
#include "KestruneGame/AISystem/QD_BtMoveToTask.h"
#include "KestruneGame/AISystem/QD_CreatureCharacter.h"
#include "KestruneGame/AISystem/QD_NavigationFunctionLibrary.h"
#include "KestruneGame/AISystem/QD_RequestPathTask.h"
#include "KestruneGame/AISystem/QD_StateTreeComponent.h"
#include "KestruneGame/AISystem/StateTree/Tasks/QD_StateTreeNavigationTasks.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Game/KestruneGameMode.h"
#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"
#include "CharacterTestTypes.h"
#include "Framework/CharacterMovementComponent.h"
#include "Framework/GameModeBase.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/HeightFieldComponent.h"
#include "Physics/ShapeComponent.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "Voxel/VoxelHeightField.h"
#include "World/World.h"

namespace {
// A plain box obstacle. The shape is the root component, so the spawn location is the box's
// centre, and its size is set after spawning by SpawnBox.
class AMoveTestBox : public AActor {
  QD_CLASS(AMoveTestBox, AActor)
  AMoveTestBox() { RootComponent = Shape = CreateDefaultSubobject<UBoxComponent>("Box"); }
  UBoxComponent* Shape = nullptr;
};
// A brain that keeps the messages it hears.
class UMoveTestBrain : public UBrainComponent {
  QD_CLASS(UMoveTestBrain, UBrainComponent)
  void HandleMessage(const FAIMessage& Message) override { Messages.push_back(Message); }
  // Messages pile up for the life of the creature, as nothing here empties the list. A test that
  // runs several moves through one brain has to expect a growing count, and RunMove, which stops
  // on a non-empty list, would return after a single frame on a second move.
  TArray<FAIMessage> Messages;
};
// A follower that counts what script would hear.
class UCountingFollower : public UKestrunePathFollower {
  QD_CLASS(UCountingFollower, UKestrunePathFollower)
  void ReceiveOnIsBlocked() override { ++BlockedEvents; }
  // The same direction whatever the segment, so a test that first zeroes InputVector can tell from
  // (1, 0, 0) that the follower was ticked.
  FVector ReceiveOnFollowPathSegment(const FPathSegmentData&, float) override { return FVector(1, 0, 0); }
  int32 BlockedEvents = 0;
};
// The default map's seeded height field.
class AMoveTestTerrain : public AActor {
  QD_CLASS(AMoveTestTerrain, AActor)
  AMoveTestTerrain() { RootComponent = Field = CreateDefaultSubobject<UHeightFieldComponent>("Field"); }
  UHeightFieldComponent* Field = nullptr;
};
}  // namespace
QD_IMPLEMENT_CLASS(AMoveTestBox, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(AMoveTestTerrain, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UMoveTestBrain, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UCountingFollower, KestruneGameTests) {}

namespace {

// Extent holds half sizes: a centre at z = -50 with a z extent of 50 puts the top face at z = 0.
void SpawnBox(UWorld& World, const FVector& Centre, const FVector& Extent) {
  World.SpawnActor<AMoveTestBox>(Centre, FRotator::ZeroRotator)->Shape->SetBoxExtent(Extent);
}

// The assets of a creature that navigates, kept alive for the test.
struct FCreatureAssets {
  FCreatureAssets() {
    // A fresh profile rather than the loaded one, so a test can change values such as GridSize
    // without touching the shared default asset.
    Profile = NewObject<UNavGenerationDataAsset>();
    // The analysis queries only through the profile's trace profiles: without them it finds no floor.
    auto* Default = Cast<UNavGenerationDataAsset>(
        FDataAssetLoader::LoadAsset("/Game/AISystem/Navigation/DA_NavGeneration_Default.DA_NavGeneration_Default"));
    if (Default) {
      Profile->NavGenerationData.TraceProfiles = Default->NavGenerationData.TraceProfiles;
    } else {
      // A non-fatal failure, because googletest's fatal assertions return from the function and
      // cannot be used in a constructor. The test goes on, already marked as failed.
      ADD_FAILURE() << "the default navigation profile did not load";
    }
    NavData = NewObject<UNavigationComponentDataAsset>();
    NavData->NavGenerationDataAsset = Profile;
    // AStandingCharacterCountsThreeBlocksThenHearsEach is built on these numbers: five samples
    // half a second apart fill the first window, so the first verdict falls on the fifth sample.
    // Changing the interval or the sample count changes that test's expected sequence.
    NavData->UseBlockDetection = true;
    NavData->BlockDetectionDistance = 5.f;
    NavData->BlockDetectionInterval = 0.5f;
    NavData->BlockDetectionSampleCount = 5;
    DataAsset = NewObject<UCharacterPrimaryDataAsset>();
    DataAsset->ComponentDataAssets = {NavData};
    // This is a plain struct, so its pointers do not keep the objects from being garbage
    // collected; being in the root set does.
    for (UObject* O : TArray<UObject*>{Profile, NavData, DataAsset}) O->AddToRoot();
  }
  // Undoes the constructor's rooting, so the assets of one test do not outlive it. A copy of the
  // struct would release the same objects twice, which is why it is handed around by reference.
  ~FCreatureAssets() {
    for (UObject* O : TArray<UObject*>{Profile, NavData, DataAsset}) {
      O->RemoveFromRoot();
      O->MarkAsGarbage();
    }
  }
  UNavGenerationDataAsset* Profile = nullptr;
  UNavigationComponentDataAsset* NavData = nullptr;
  UCharacterPrimaryDataAsset* DataAsset = nullptr;
};

// Plain pointers to what SpawnCreature made. The struct owns none of it: the actors belong to the
// world they were spawned in, and the components to their actors.
struct FCreature {
  ATestCharacter* Character = nullptr;
  AKestruneAIController* Controller = nullptr;
  UKestruneNavigationComponent* Navigation = nullptr;
  UMoveTestBrain* Brain = nullptr;
};

// Builds a creature by hand in a fixed order: character, navigation component, controller, brain,
// possession. Settings in Assets that the navigation component reads while starting, such as the
// follower class, have to be in place before this call.
FCreature SpawnCreature(UWorld& World, const FCreatureAssets& Assets, const FVector& Location) {
  FCreature C;
  FActorSpawnParameters Params;
  // Construction is deferred so that the data asset can be set between SpawnActor and
  // FinishSpawning; the rest of the spawning then already finds it.
  Params.bDeferConstruction = true;
  C.Character = World.SpawnActor<ATestCharacter>(Location, FRotator::ZeroRotator, Params);
  C.Character->CharacterDataAsset = Assets.DataAsset;
  C.Character->FinishSpawning(FTransform(FRotator::ZeroRotator, Location));
  C.Navigation = NewObject<UKestruneNavigationComponent>(C.Character, FName("Navigation"));
  C.Navigation->RegisterComponent();
  C.Controller = World.SpawnActor<AKestruneAIController>(FVector::ZeroVector, FRotator::ZeroRotator);
  C.Brain = NewObject<UMoveTestBrain>(C.Controller, FName("Brain"));
  C.Brain->RegisterComponent();
  C.Controller->BrainComponent = C.Brain;
  // Possession comes last, when the character has its data asset and navigation component and the
  // controller has its brain, so whatever possession starts finds them in place.
  C.Controller->Possess(C.Character);
  return C;
}

// Lets the analysis workers finish (they end on their own; nothing waits for time), then the
// next frame takes their results over.
void FinishWork(UKestruneRuzavNavigationSubsystem& Subsystem, const std::function<void()>& Tick) {
  // Looks at both kinds of worker, the surface analysers and the grid tasks, and asks them afresh
  // on every pass of the loop below.
  auto AnyWorking = [&] {
    bool bAny = false;
    for (const auto& [Grid, Worker] : Subsystem.SurfaceAnalyzerWorkers) bAny |= Worker->IsWorking();
    for (const auto& [C, Worker] : Subsystem.GridTaskWorkers) bAny |= Worker->IsWorking();
    return bAny;
  };
  while (AnyWorking()) std::this_thread::yield();
  // No frame runs while a worker is busy, so the frame limits in the tests do not depend on how
  // fast the worker threads are. This tick may also start new workers; callers loop to get through
  // those as well.
  Tick();
}

// A listen server with a floor and one client watching.
class NavigationMoveNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options = KestruneTest::GameNetOptions(1);
    Options.bCreateGameInstances = true;  // the AI subsystem gives the default follower
    // The floor's top is flush with the lower face of the grid tiles above it.
    Options.SpawnLevelActors = [](UWorld& W) { SpawnBox(W, FVector(1600, 800, -50), FVector(4000, 4000, 50)); };
    return Options;
  }
  UWorld* Server() const { return Net->GetServerWorld(); }
  // Ticks until the grids around every registered character are analysed.
  void AnalyseAround(UNavGenerationDataAsset* Profile) {
    // A creature has to be spawned first, since the grids to analyse come from registered
    // characters. The assertions in this helper end only the helper: the calling test runs on
    // after a failure here.
    auto* Subsystem = UKestruneRuzavNavigationSubsystem::Get(Server());
    UQD_WorldGridController* Grids = UKestruneRuzavNavigation::GetWorldGridController(Profile, Server());
    ASSERT_NE(Subsystem, nullptr);
    ASSERT_NE(Grids, nullptr);
    for (int32 Frame = 0; Frame < 600; ++Frame) {
      FinishWork(*Subsystem, [&] { Net->Tick(1); });
      // Empty queues alone do not mean finished, because they are just as empty before the first
      // grid tile has been queued. Asking for published, non-empty islands as well keeps the loop
      // from returning on the first frame.
      if (Grids->QueuedTilesPriority.empty() && Grids->AnalysingGrids.empty() && !Grids->bGridTaskRunning &&
          Grids->PartIslands && !Grids->PartIslands->empty()) {
        return;
      }
    }
    FAIL() << "the analysis did not settle";
  }
  // Ticks (finishing analysis work as it comes) until the move has ended.
  void RunMove(const FCreature& C, int32 MaxFrames) {
    // Running out of frames is not reported here. The callers check for exactly one message
    // straight afterwards, and that check fails if the move has not ended.
    auto* Subsystem = UKestruneRuzavNavigationSubsystem::Get(Server());
    for (int32 Frame = 0; Frame < MaxFrames; ++Frame) {
      FinishWork(*Subsystem, [&] { Net->Tick(1); });
      if (!C.Brain->Messages.empty()) return;
    }
  }
};

TEST_F(NavigationMoveNetTest, ACreatureWalksToItsGoalWhileAClientWatches) {
  FCreatureAssets Assets;
  // Within one grid tile: the grid task links no parts across grid tiles yet.
  FCreature C = SpawnCreature(*Server(), Assets, FVector(200, 800, 100));
  // Checked before anything else because this test's assets name no follower class; without the
  // default one the creature could not walk at all.
  ASSERT_NE(C.Navigation->PathFollower, nullptr) << "the game's default follower";
  AnalyseAround(Assets.Profile);
  Net->Tick(5);
  ATestCharacter* Replica = Net->FindReplica(0, C.Character);
  ASSERT_NE(Replica, nullptr);
  // Taken from the client's copy before the move starts, so the difference at the end is what the
  // client saw of the walk and nothing else.
  const FVector ClientStart = Replica->GetActorLocation();

  const FVector Goal(1400, 800, 0);
  UKestruneAITask_MoveTo* Task = UKestruneAITask_MoveTo::MoveTo(C.Controller, Goal);
  ASSERT_NE(Task, nullptr);
  // No frame has run since MoveTo, so the component must have taken over the request id within the
  // call itself.
  EXPECT_EQ(C.Navigation->RequestId, Task->RequestId);
  RunMove(C, 900);

  // Exactly one message: a move that reported its end twice would fail here too. The state line is
  // printed to show why a move got stuck.
  ASSERT_EQ(C.Brain->Messages.size(), 1u) << C.Navigation->GetStateLine();
  EXPECT_EQ(C.Brain->Messages[0].MessageName, FName("MoveFinished"));
  EXPECT_TRUE(C.Brain->Messages[0].bSuccess);
  EXPECT_EQ(C.Brain->Messages[0].RequestID, Task->RequestId);
  EXPECT_EQ(C.Brain->Messages[0].Sender.Get(), Task);
  EXPECT_EQ(Task->MoveResult, uint8(EPathFollowingResult::Success));
  EXPECT_EQ(C.Navigation->GetStateLine(), "Idling");
  // MoveState is 0 at rest and 3 while a plan is being followed, as the component test below
  // shows.
  EXPECT_EQ(C.Navigation->MoveState, 0);
  EXPECT_EQ(C.Navigation->GoalLocation, Goal);
  const FVector Feet = C.Navigation->GetFeetLocation();
  // Measured in the plane from the feet, so the height of the capsule does not count against the
  // distance.
  EXPECT_LT(FVector::Dist2D(Feet, Goal), 150.0) << Feet.X;
  EXPECT_GE(Task->PlanCount, 1);
  EXPECT_FALSE(C.Navigation->RecentTiles.empty());

  Net->Tick(10);
  // The goal lies 1200 from the start and the server may stop up to 150 short, which leaves at
  // least about 1050 walked. The bound of 1000 leaves the client's copy a little room to lag,
  // after ten more ticks to catch up.
  EXPECT_GT(Replica->GetActorLocation().X - ClientStart.X, 1000.0) << "the client saw it walk";
  EXPECT_TRUE(UKestruneNavigationFunctionLibrary::IsLocationReachable(C.Character, C.Character->GetActorLocation()))
      << "reachable where it stands";
}

TEST_F(NavigationMoveNetTest, AWallAcrossTheWayEndsTheMoveBlockedAndAborted) {
  FCreatureAssets Assets;
  FCreature C = SpawnCreature(*Server(), Assets, FVector(200, 800, 100));
  AnalyseAround(Assets.Profile);
  // Put up after the analysis, so the grid still shows the way open.
  SpawnBox(*Server(), FVector(800, 800, 200), FVector(20, 1000, 200));
  // The wall fills x 780 to 820 and y -200 to 1800, right across the straight way at y = 800 and
  // well past it on both sides, so the creature runs into it rather than past its end.
  UKestruneAITask_MoveTo* Task = UKestruneAITask_MoveTo::MoveTo(C.Controller, FVector(1400, 800, 0));
  ASSERT_NE(Task, nullptr);
  // More frames than for the open walk, since the blocks have to be noticed and counted over
  // several sampling windows before the move gives up.
  RunMove(C, 1200);
  ASSERT_EQ(C.Brain->Messages.size(), 1u) << C.Navigation->GetStateLine();
  EXPECT_FALSE(C.Brain->Messages[0].bSuccess);
  EXPECT_EQ(Task->MoveResult, uint8(EPathFollowingResult::Aborted));
  // Still on the near side of the wall's middle, so the move ended because of the wall and not
  // after slipping through it.
  EXPECT_LT(C.Character->GetActorLocation().X, 800.0);
  EXPECT_FALSE(C.Navigation->StuckTiles.empty()) << "the tile it stuck on was reported";
}

// The default map's terrain: its seeded voxel height field around the origin, on the server
// and the client alike.
FVoxelHeightFieldInputs TerrainInputs() {
  // The one source of the terrain's parameters. The height field and OnTerrain both call it, so
  // the points the tests pick lie on the ground that the worlds are given.
  FVoxelHeightFieldInputs Inputs;
  Inputs.Seed = 1234;
  // Worked out from the struct's own VoxelSize and ChunkSize, so a change to either has to be made
  // before this line.
  Inputs.NumChunks = QD::Voxel::GetNumChunksForExtent(5600.0, Inputs.VoxelSize, Inputs.ChunkSize);
  return Inputs;
}
// Asks the height function itself and not a world, so it can be used before any terrain is
// spawned. The point lies on the ground; spawns add 100 to Z to start above it.
FVector OnTerrain(double X, double Y) { return FVector(X, Y, QD::Voxel::ComputeHeight(TerrainInputs(), X, Y)); }

class NavigationTerrainMoveNetTest : public NavigationMoveNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options = NavigationMoveNetTest::GetNetOptions();
    // Replaces the base class's flat floor instead of adding to it, while the other options of the
    // base stay as they are.
    Options.SpawnLevelActors = [](UWorld& W) {
      // Static, so the heights are worked out once and reused by each world that this function
      // fills, the server's and the client's.
      static const TArray<float> Heights = [] {
        const FVoxelHeightFieldInputs Inputs = TerrainInputs();
        // The cast comes before the multiplication, so the sample count is computed in size_t and
        // not in int32.
        TArray<float> H(size_t(Inputs.GetNumSamples()) * Inputs.GetNumSamples(), 0.f);
        for (int32 Y = 0; Y < Inputs.NumChunks; ++Y) {
          for (int32 X = 0; X < Inputs.NumChunks; ++X) {
            // Each chunk is computed on its own and then copied into its place in the one array
            // that covers the whole field.
            QD::Voxel::CopyChunkIntoField(Inputs, QD::Voxel::ComputeChunk(Inputs, X, Y), H);
          }
        }
        return H;
      }();
      const FVoxelHeightFieldInputs Inputs = TerrainInputs();
      // Spawned at the origin without rotation, so field coordinates and world coordinates agree
      // and OnTerrain needs no offset.
      auto* Terrain = W.SpawnActor<AMoveTestTerrain>(FVector::ZeroVector, FRotator::ZeroRotator);
      Terrain->Field->SetHeights(Inputs.GetNumSamples(), Inputs.GetNumSamples(), Inputs.VoxelSize, Heights);
    };
    return Options;
  }
};

TEST_F(NavigationTerrainMoveNetTest, ACreatureCrossesFortyMetresOfTerrainOverLinkedGridTiles) {
  FCreatureAssets Assets;
  const FVector Start = OnTerrain(-1800, 300);
  const FVector Goal = OnTerrain(2200, 300);
  // Guards the test's own premise: were the two points moved closer together, the bounds further
  // down would no longer mean a long walk.
  ASSERT_NEAR(FVector::Dist2D(Start, Goal), 4000.0, 1.0);
  FCreature C = SpawnCreature(*Server(), Assets, Start + FVector(0, 0, 100));
  // Two creatures idling beside the way: each registered character gets the grid tiles around
  // it analysed, so together they cover the whole way.
  for (const double X : {200.0, 2200.0}) SpawnCreature(*Server(), Assets, OnTerrain(X, -500) + FVector(0, 0, 100));
  AnalyseAround(Assets.Profile);
  Net->Tick(5);
  ATestCharacter* Replica = Net->FindReplica(0, C.Character);
  ASSERT_NE(Replica, nullptr);
  const FVector ClientStart = Replica->GetActorLocation();

  UKestruneAITask_MoveTo* Task = UKestruneAITask_MoveTo::MoveTo(C.Controller, Goal);
  ASSERT_NE(Task, nullptr);
  auto* Subsystem = UKestruneRuzavNavigationSubsystem::Get(Server());
  // The largest count seen is kept, because the plan is read frame by frame and the task may hold
  // none, as before its first planning.
  size_t PlanParts = 0;
  TSet<FKestruneTile> GridTilesCrossed;
  // The loop of RunMove written out, as the plan's parts and the current grid tile have to be
  // sampled on each frame while the move runs.
  for (int32 Frame = 0; Frame < 1500 && C.Brain->Messages.empty(); ++Frame) {
    FinishWork(*Subsystem, [&] { Net->Tick(1); });
    if (Task->Plan) PlanParts = std::max(PlanParts, Task->Plan->GridTileParts.size());
    // A set, so standing in one grid tile for many frames counts once.
    GridTilesCrossed.insert(C.Navigation->AgentData.CurrentGridTile);
  }
  ASSERT_EQ(C.Brain->Messages.size(), 1u) << C.Navigation->GetStateLine();
  EXPECT_TRUE(C.Brain->Messages[0].bSuccess);
  EXPECT_EQ(C.Brain->Messages[0].MessageName, FName("MoveFinished"));
  EXPECT_EQ(Task->MoveResult, uint8(EPathFollowingResult::Success));
  EXPECT_EQ(C.Navigation->GetStateLine(), "Idling");
  EXPECT_LT(FVector::Dist2D(C.Navigation->GetFeetLocation(), Goal), 150.0);
  EXPECT_GE(GridTilesCrossed.size(), 5u) << "the way runs over several grid tiles";
  EXPECT_GE(PlanParts, 3u) << "and over their linked parts";
  // Entering each further part but the last re-plans the tile path from there.
  EXPECT_EQ(Task->ReplanCount, int32(PlanParts) - 2);

  Net->Tick(10);
  // Of the 4000 between start and goal the server may leave out 150, so the bound of 3500 leaves
  // about 350 for the client's copy to lag behind.
  EXPECT_GT(Replica->GetActorLocation().X - ClientStart.X, 3500.0) << "the client saw it walk";
}

// One creature on a server world without analysis, for the component's own rules.
class NavigationComponentTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    // The default game mode class is shared by the whole process, so the old one is kept and put
    // back in TearDown. The new one is set before the base SetUp, so that the world made there
    // already gets it.
    PreviousGameMode = AGameModeBase::GetDefaultGameModeClass();
    AGameModeBase::SetDefaultGameModeClass(AKestruneGameMode::StaticClass());
    FEngineTestFixture::SetUp();
    World->BeginPlay();
    Assets = std::make_unique<FCreatureAssets>();
    SpawnBox(*World, FVector(0, 0, -50), FVector(2000, 2000, 50));  // top on grid tile (0, 0, 0)'s lower face
  }
  void TearDown() override {
    // The order matters: analysis workers use the world and the generation data, so they are
    // cancelled first, then the assets are released, and only then does the base fixture take its
    // world down. The subsystem may be missing, hence the check.
    if (auto* Subsystem = UKestruneRuzavNavigationSubsystem::Get(World)) Subsystem->CancelAllWork();
    Assets.reset();
    FEngineTestFixture::TearDown();
    AGameModeBase::SetDefaultGameModeClass(PreviousGameMode);
  }
  // A plan of one part whose tiles run along X from 0 to Last, on the floor.
  static std::shared_ptr<FNavGridPathPlan> LinePlan(int32 Last) {
    // Last is included: LinePlan(3) gives four tiles, X = 0 to 3, with points at x = 50, 150, 250
    // and 350. The tiles have no connections or impact points, so such a plan can be followed but
    // not searched.
    auto Part = std::make_shared<FKestruneGridTilePart>();
    auto Plan = std::make_shared<FNavGridPathPlan>();
    for (int32 X = 0; X <= Last; ++X) {
      FKestrunePathTileData Data;
      Data.Tile = FKestruneTile(X, 0, 0);
      Part->PathTileMap[Data.Tile] = Data;
      Plan->TilePath.TileOrder.push_back(Data.Tile);
      Plan->TilePath.TilesToVectorMap[Data.Tile] = FVector(X * 100.0 + 50.0, 50.0, 0.0);
    }
    Plan->GridTileParts = {Part};
    Plan->GoalTile = FKestruneTile(Last, 0, 0);
    return Plan;
  }
  // Held by pointer so that TearDown can release the assets at a chosen moment, before the base
  // fixture ends.
  std::unique_ptr<FCreatureAssets> Assets;
  UClass* PreviousGameMode = nullptr;
};

TEST_F(NavigationComponentTest, StartsAreMatchedByRequestIdAndRecentTilesStayFew) {
  FCreature C = SpawnCreature(*World, *Assets, FVector(50, 50, 100));
  UKestruneNavigationComponent* N = C.Navigation;
  auto* Task = NewObject<UKestruneAITask_MoveTo>(N);
  N->SetMoveTask(Task);
  // The running request is 7. The calls below offer 8, which does not match, and then 0, which is
  // accepted whatever the running id is.
  N->RequestId = 7;
  N->FollowPlan(LinePlan(3), 8);
  EXPECT_EQ(N->MoveState, 0) << "another non-zero id is ignored";
  N->FollowPlan(LinePlan(3), 0);
  EXPECT_EQ(N->MoveState, 3) << "id 0 is accepted";
  EXPECT_EQ(N->GetStateLine(), "Moving");
  // Now no request is running. MoveState is put back to 0 so that the 3 left by the accepted plan
  // cannot hide the result, and even the formerly matching id 7 is then refused.
  N->RequestId = -1;
  N->MoveState = 0;
  N->FollowPlan(LinePlan(3), 7);
  EXPECT_EQ(N->MoveState, 0) << "no running request";

  // The newest tile goes to the front and fifteen are kept: after adding 0 to 19 the list runs
  // from 19 down to 5, and 0 to 4 have dropped off the end.
  for (int32 I = 0; I < 20; ++I) N->AddRecentTile(FKestruneTile(I, 0, 0));
  ASSERT_EQ(N->RecentTiles.size(), 15u);
  EXPECT_EQ(N->RecentTiles.front(), FKestruneTile(19, 0, 0));
  EXPECT_EQ(N->RecentTiles.back(), FKestruneTile(5, 0, 0));
  // The one start: a second run changes nothing.
  UKestrunePathFollower* Follower = N->PathFollower.Get();
  N->InitializeNavigation();
  EXPECT_EQ(N->PathFollower.Get(), Follower);
}

TEST_F(NavigationComponentTest, WithMovingNotAllowedTheFollowerRestsButAgentDataIsFresh) {
  // Set before the creature is spawned, because the navigation component makes its follower while
  // it starts; the cast further down checks that it took this class.
  Assets->NavData->PathFollower = UCountingFollower::StaticClass();
  FCreature C = SpawnCreature(*World, *Assets, FVector(50, 50, 100));
  // With the movement component not ticking, nothing moves the character or uses up its pending
  // input, so that input can still be read after the frame.
  C.Character->GetCharacterMovement()->SetComponentTickEnabled(false);
  UKestruneNavigationComponent* N = C.Navigation;
  N->SetMoveTask(NewObject<UKestruneAITask_MoveTo>(N));
  N->RequestId = 0;
  auto Plan = LinePlan(9);  // the move task holds its plan; the follower only watches it
  N->FollowPlan(Plan, 0);
  auto* Follower = Cast<UCountingFollower>(N->PathFollower.Get());
  ASSERT_NE(Follower, nullptr);
  // Cleared so that a later non-zero value can come only from a tick of the follower.
  Follower->InputVector = FVector::ZeroVector;
  // AllowedToMove gives a reference to a switch that outlasts this test. It is set back right
  // after the single frame, before the checks, so that later tests do not inherit it.
  UKestruneRuzavNavigation::AllowedToMove() = false;
  C.Character->SetActorLocation(FVector(350, 50, 100));
  // Empties the input gathered so far; otherwise the zero check below could fail on leftovers from
  // before the switch.
  C.Character->ConsumeMovementInputVector();
  TickFrames(1);
  UKestruneRuzavNavigation::AllowedToMove() = true;
  EXPECT_EQ(Follower->InputVector, FVector::ZeroVector) << "not ticked";
  EXPECT_EQ(C.Character->GetPendingMovementInputVector(), FVector::ZeroVector);
  // Tiles are 100 wide, so x = 350 falls in tile 3. The character was moved there while moving was
  // off, so the 3 can only come from a refresh in that frame.
  EXPECT_EQ(N->AgentData.CurrentTile.X, 3) << "refreshed all the same";
  TickFrames(1);
  EXPECT_EQ(Follower->InputVector, FVector(1, 0, 0));
  EXPECT_EQ(C.Character->GetPendingMovementInputVector(), FVector(1, 0, 0));
}

TEST_F(NavigationComponentTest, AStandingCharacterCountsThreeBlocksThenHearsEach) {
  Assets->NavData->PathFollower = UCountingFollower::StaticClass();
  FCreature C = SpawnCreature(*World, *Assets, FVector(50, 50, 100));
  UKestruneNavigationComponent* N = C.Navigation;
  N->SetMoveTask(NewObject<UKestruneAITask_MoveTo>(N));
  N->RequestId = 0;
  auto* Follower = Cast<UCountingFollower>(N->PathFollower.Get());
  ASSERT_NE(Follower, nullptr);
  auto Plan = LinePlan(9);
  N->FollowPlan(Plan, 0);
  N->MoveState = 0;  // only this test ticks the follower
  FAgentMovementData Still;
  Still.CurrentLocation = FVector(-500, 50, 0);  // far from every target
  TArray<std::pair<int32, int32>> Seen;          // (blocked count, events) after each evaluation
  // Nine samples with a window of five give verdicts on samples 5 to 9, the five pairs expected
  // below. The 0.51 s step is just over the 0.5 s interval, so each tick takes one sample.
  for (int32 Sample = 1; Sample <= 9; ++Sample) {
    AdvanceSeconds(0.51);
    // The tick is handed a zero delta: the time between samples comes from the clock that
    // AdvanceSeconds moves on.
    Follower->Tick(Still, 0.f);
    if (Sample >= 5) Seen.push_back({Follower->BlockedCount, Follower->BlockedEvents});
  }
  // The first three verdicts raise the count without an event. From the fourth on, the count stays
  // at 3 and each verdict raises one event, so samples 8 and 9 give the events 1 and 2.
  EXPECT_EQ(Seen, (TArray<std::pair<int32, int32>>{{1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}}));
  // While the tile path is pending the follower keeps its last input.
  Follower->InputVector = FVector(0, 1, 0);
  Plan->bTilePathPending = true;
  // The input was set to (0, 1, 0), which this follower does not produce itself; a tick that went
  // on to steer would have turned it into (1, 0, 0).
  Follower->Tick(Still, 0.f);
  EXPECT_EQ(Follower->InputVector, FVector(0, 1, 0));
}

TEST_F(NavigationComponentTest, ATileMarkedStuckFiveTimesLeavesItsPartAndAnOldStuckTeleports) {
  FCreature C = SpawnCreature(*World, *Assets, FVector(50, 50, 100));
  UKestruneNavigationComponent* N = C.Navigation;
  UQD_WorldGridController* Grids = N->GetWorldGridController();
  ASSERT_NE(Grids, nullptr);
  auto* Subsystem = UKestruneRuzavNavigationSubsystem::Get(World);
  // The same condition as in AnalyseAround, here for a world without a network. The islands must
  // be present and non-empty, as the queues are also empty before any work has begun.
  auto Settled = [&] {
    return Grids->PartIslands && !Grids->PartIslands->empty() && Grids->AnalysingGrids.empty() &&
           Grids->QueuedTilesPriority.empty() && !Grids->bGridTaskRunning;
  };
  for (int32 Frame = 0; Frame < 600 && !Settled(); ++Frame) FinishWork(*Subsystem, [&] { TickFrames(1); });
  ASSERT_TRUE(Settled());
  // A tile away from the creature, which stands on (0, 0, 0), so that losing it does not take the
  // ground from under the character.
  const FKestruneTile Stuck(8, 8, 0);
  ASSERT_NE(Grids->FindGridTilePartOfTile(Stuck), nullptr);
  for (int32 I = 0; I < 4; ++I) N->MarkTileAsStuck(Stuck, false);
  // Four marks are counted and kept; the next one reaches five, drops the entry, takes the tile
  // out of its part and asks for a new analysis of the grid tile.
  EXPECT_EQ(N->StuckTiles[Stuck].Count, 4);
  EXPECT_NE(Grids->FindGridTilePartOfTile(Stuck), nullptr) << "four marks keep it";
  N->MarkTileAsStuck(Stuck, false);
  EXPECT_FALSE(N->StuckTiles.contains(Stuck)) << "the fifth mark removes it";
  EXPECT_EQ(Grids->FindGridTilePartOfTile(Stuck), nullptr);
  // Its grid tile is queued first, or already taken up by a free analysis slot.
  const FKestruneTile GridTile(0, 0, 0);
  const auto Queued = Grids->QueuedTilesPriority.find(GridTile);
  // A queued grid tile can leave the queue as soon as an analysis slot is free, so either place
  // counts. In the queue its priority must be 0, ahead of larger numbers.
  const bool bAnalysing = Contains(Grids->AnalysingGrids, TWeakObjectPtr<UKestruneNavGrid>(Grids->Grids[GridTile].Get()));
  EXPECT_TRUE(bAnalysing || (Queued != Grids->QueuedTilesPriority.end() && Queued->second == 0));
  EXPECT_NEAR(C.Character->GetActorLocation().X, 50.0, 1.0) << "marks close together: no teleport";

  // Marks spread over more than the threshold: the character goes back to a recent tile.
  C.Character->GetCharacterMovement()->SetComponentTickEnabled(false);
  // With movement ticking off, the character neither falls nor walks during the six seconds below,
  // so a change of place can only be the teleport. x = 1250 lies in tile 12, the one being marked.
  C.Character->SetActorLocation(FVector(1250, 50, 300));
  N->AddRecentTile(FKestruneTile(2, 0, 0));
  N->MarkTileAsStuck(FKestruneTile(12, 0, 0), false);
  // Again five marks in total, but now the first is six seconds older than the rest. The marks on
  // the earlier tile came without a pause and left the character where it was.
  AdvanceSeconds(6.0);
  for (int32 I = 0; I < 4; ++I) N->MarkTileAsStuck(FKestruneTile(12, 0, 0), false);
  EXPECT_TRUE(N->RecentTiles.empty()) << "used up";
  // The middle of the recent tile 2 is at x = 250. The height check that follows shows that the
  // character was also brought down from z = 300 towards the floor.
  EXPECT_NEAR(C.Character->GetActorLocation().X, 250.0, 60.0);
  EXPECT_LT(C.Character->GetActorLocation().Z, 200.0);
}

TEST_F(NavigationComponentTest, MoveTaskFailuresEndOnceWithTheirStateLine) {
  FCreature C = SpawnCreature(*World, *Assets, FVector(50, 50, 100));
  // Cancelled within 0.2 s: it never plans.
  UKestruneAITask_MoveTo* Early = UKestruneAITask_MoveTo::MoveTo(C.Controller, FVector(500, 50, 0));
  ASSERT_NE(Early, nullptr);
  AdvanceSeconds(0.1);
  // Ended at 0.1 s, before the first planning is due. The 0.3 s that follow run past that moment,
  // so a timer left behind would show up in PlanCount.
  Early->EndTask();
  AdvanceSeconds(0.3);
  EXPECT_EQ(Early->PlanCount, 0);

  // A goal actor being destroyed.
  auto* Target = World->SpawnActor<AMoveTestBox>(FVector(900, 50, 50), FRotator::ZeroRotator);
  UKestruneAITask_MoveTo* Chase = UKestruneAITask_MoveTo::MoveTo(C.Controller, FVector::ZeroVector, Target);
  // Destroyed before the task's first planning, so the task finds its goal gone when it comes to
  // set it. The zero vector passed with the actor is not taken as a goal instead.
  Target->Destroy();
  AdvanceSeconds(0.3);
  EXPECT_EQ(Chase->MoveResult, uint8(EPathFollowingResult::Aborted));
  EXPECT_EQ(C.Navigation->GetStateLine(), "MoveToTask: Could not set goal... no move request goal");
  // This is the first message the brain has heard, so the task cancelled above ended without
  // sending one.
  ASSERT_EQ(C.Brain->Messages.size(), 1u);
  EXPECT_FALSE(C.Brain->Messages[0].bSuccess);

  // A character the Ruzav navigation has no profile for.
  auto* System = UKestruneRuzavNavigation::Get(World)->NavGridSystemController.Get();
  // Takes away the link from characters to their profiles. The creature and its component stay as
  // they are, so the failure comes from the missing profile alone.
  System->CharacterToNavGenerationDataAsset.clear();
  UKestruneAITask_MoveTo* NoProfile = UKestruneAITask_MoveTo::MoveTo(C.Controller, FVector(500, 50, 0));
  AdvanceSeconds(0.3);
  EXPECT_EQ(NoProfile->MoveResult, uint8(EPathFollowingResult::Invalid));
  EXPECT_EQ(C.Navigation->GetStateLine(), "MoveToTask: NavGenerationDataAsset is nullptr");
  EXPECT_EQ(C.Brain->Messages.size(), 2u) << "each move ends once";
  EXPECT_FALSE(UKestruneNavigationFunctionLibrary::IsLocationReachable(C.Character, FVector(500, 50, 0)));

  // No navigation data asset at all.
  Assets->DataAsset->ComponentDataAssets.clear();
  FCreature Bare = SpawnCreature(*World, *Assets, FVector(-500, 50, 100));
  EXPECT_EQ(Bare.Navigation->GetStateLine(), "Has no NavigationComponentDataAsset in its CharacterPrimaryDataAsset");
  EXPECT_EQ(Bare.Navigation->PathFollower, nullptr);
}

TEST(NavigationQueries, TheEngineQueriesKeepTheirInputWithoutAController) {
  // Starts with values that none of the calls use, so the comparisons below show that the input
  // was written to Out although the query failed.
  FVector Out(1, 2, 3);
  EXPECT_FALSE(UQD_NavigationFunctionLibrary::GetRandomReachablePointInRadius(nullptr, FVector(4, 5, 6), Out, 100.f,
                                                                              nullptr));
  EXPECT_EQ(Out, FVector(4, 5, 6));
  EXPECT_FALSE(UQD_NavigationFunctionLibrary::ProjectPointToNavigation(nullptr, FVector(7, 8, 9), Out, nullptr,
                                                                       FVector(10, 10, 10)));
  EXPECT_EQ(Out, FVector(7, 8, 9));
  EXPECT_FALSE(UQD_NavigationFunctionLibrary::TestPathToLocationSynchronously(nullptr, FVector::ZeroVector,
                                                                              FVector(100, 0, 0), nullptr, nullptr));
}

}  // namespace

// ---- The behaviour-tree move-to task and the state-tree path tasks, over the same grid ----

namespace {
// Where the test tree walks to, and what its move-to task wrote.
FVector GBtMoveGoal = FVector::ZeroVector;
// -1 stands for not written yet. RunTreeMove waits while the value is negative, so a result code
// has to be zero or above to end its loop.
int32 GBtMoveResult = -1;
}  // namespace

class UMoveResultTestSlot : public UBtIntSlot {
  QD_CLASS(UMoveResultTestSlot, UBtIntSlot)
  bool EvaluateWrite(const FBtProviderContext&, int32 const& Value) override {
    GBtMoveResult = Value;
    return true;
  }
};
// Walks to GBtMoveGoal once (the sequence then waits a long while).
class UMoveTestTreeFactory : public UBtDefinitionFactory {
  QD_CLASS(UMoveTestTreeFactory, UBtDefinitionFactory)
  UBtDefinition* Build() override {
    // The goal is read once, while the tree is built, and becomes a constant in it. A later change
    // of GBtMoveGoal therefore needs a new build, which RunTreeMove brings about by invalidating
    // the definitions.
    UBtNodeDefinition* Root = UBtNodeDefinition::MakeNode(UBtControl_Sequence::StaticClass(), "Root");
    Root->AddChild(UBtNodeDefinition::MakeNode(UQD_BtMoveToTask::StaticClass(), "MoveTo")
                       ->With("Destination", UBtVectorProvider::Constant(GBtMoveGoal))
                       ->With("AcceptableRadius", UBtFloatProvider::Constant(100.0))
                       ->With("MoveResult", NewObject<UMoveResultTestSlot>()));
    // The wait is far longer than the test runs, so after a successful move the sequence does not
    // finish and begin the walk again.
    Root->AddChild(UBtNodeDefinition::MakeNode(UBtControl_Wait::StaticClass(), "Rest")
                       ->With("Duration", UBtDurationProvider::Constant(FBtDuration{1000.0})));
    auto* Definition = NewObject<UBtDefinition>();
    // A tree that does not compile gives null instead of a half-built definition.
    return Definition->Compile(Root) ? Definition : nullptr;
  }
};
QD_IMPLEMENT_CLASS(UMoveResultTestSlot, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UMoveTestTreeFactory, KestruneGameTests) {}

namespace {

// Runs the test tree on the creature's own behaviour-tree brain until its move-to task wrote.
void RunTreeMove(FNetTestFixture& Net, const FCreature& C, const FVector& Goal) {
  // Goal and result go through globals because the component is given the factory's class and not
  // an object that could carry them. Both are set before the tree is configured, as the goal is
  // read during the build.
  GBtMoveGoal = Goal;
  GBtMoveResult = -1;
  // Without this a second run could get the definition built for the previous goal.
  if (UBtRuntimeSubsystem* Runtime = UBtRuntimeSubsystem::Get()) Runtime->InvalidateDefinitions();
  auto* Brain = NewObject<UQD_BtComponent>(C.Character);
  Brain->RegisterComponent();
  ASSERT_TRUE(Brain->ConfigureFactories(UMoveTestTreeFactory::StaticClass(), UBtContextFactory::StaticClass()));
  Brain->StartLogic();
  auto* Subsystem = UKestruneRuzavNavigationSubsystem::Get(Net.GetServerWorld());
  // If the task does not write within these frames the result stays at -1, which matches no
  // expected code, so the caller's comparison fails.
  for (int32 Frame = 0; Frame < 1200 && GBtMoveResult < 0; ++Frame) FinishWork(*Subsystem, [&] { Net.Tick(1); });
  // Stops the tree before returning, as the next call puts a new brain on the same character and
  // two running trees would both steer it.
  Brain->StopLogic("done");
}

TEST_F(NavigationMoveNetTest, TheTreesMoveToTaskWalksTwentyMetresOverTheGridAndFailsForAGoalOffIt) {
  FCreatureAssets Assets;
  // 32 tiles of 100 make a grid tile 3200 wide, so x = 200 and x = 2200 both fall in the one from
  // 0 to 3200. It has to be set before the creature is spawned and the analysis starts.
  Assets.Profile->NavGenerationData.GridSize = 32;  // the way lies in one grid tile
  FCreature C = SpawnCreature(*Server(), Assets, FVector(200, 800, 100));
  AnalyseAround(Assets.Profile);
  const FVector Goal(2200, 800, 0);
  RunTreeMove(*Net, C, Goal);
  EXPECT_EQ(GBtMoveResult, int32(EPathFollowingResult::Success));
  EXPECT_LT(FVector::Dist2D(C.Character->GetActorLocation(), Goal), 150.0) << C.Character->GetActorLocation().X;
  ATestCharacter* Replica = Net->FindReplica(0, C.Character);
  ASSERT_NE(Replica, nullptr);
  // The client's copy gets 50 more than the server's character, as it may trail behind; no extra
  // ticks are run here.
  EXPECT_LT(FVector::Dist2D(Replica->GetActorLocation(), Goal), 200.0) << "the client saw it arrive";

  // Far off the analysed floor there is no plan: the move cannot start and the task fails.
  RunTreeMove(*Net, C, FVector(40000, 800, 0));
  // The floor ends at x = 5600, far short of 40000. RunTreeMove reset the result to -1, so this
  // value comes from the second run and not from the successful first.
  EXPECT_EQ(GBtMoveResult, int32(EPathFollowingResult::Invalid));
}

TEST_F(NavigationMoveNetTest, APathOfOnePointFailsAndFoundPointsAreTakenOnce) {
  FCreatureAssets Assets;
  Assets.Profile->NavGenerationData.GridSize = 32;
  FCreature C = SpawnCreature(*Server(), Assets, FVector(200, 800, 100));
  AnalyseAround(Assets.Profile);
  auto* Brain = NewObject<UQD_StateTreeComponent>(C.Character, FName("StateTreeBrain"));
  Brain->RegisterComponent();
  FStateTreeInstanceData Data;
  UStateTree* Tree = NewObject<UStateTree>(C.Character);
  // The context works on Data and Tree, which are declared before it and so outlive it.
  FStateTreeExecutionContext Context(*C.Character, *Tree, Data);
  // Enters a task directly without a running tree, so the test decides itself when each task is
  // entered, ticked and left.
  auto Enter = [&](FStateTreeTaskBase& Task) { return Task.EnterState(Context, FStateTreeTransitionResult()); };

  // Moving the found points before any find: nothing stored.
  FStateTree_QD_RuzavMoveTo Move;
  Move.InstanceData.AIController = C.Controller;
  EXPECT_EQ(Enter(Move), EStateTreeRunStatus::Failed);

  // A destination where the creature stands gives a path of one point, which leads nowhere.
  FStateTree_QD_RuzavFindPath Near;
  Near.InstanceData.AIController = C.Controller;
  Near.InstanceData.Destination = C.Character->GetActorLocation();
  // Entering only starts the find. Its outcome comes from the tick, so a failure is not visible
  // yet.
  ASSERT_EQ(Enter(Near), EStateTreeRunStatus::Running);
  EXPECT_EQ(Near.Tick(Context, 0.f), EStateTreeRunStatus::Failed);
  Near.ExitState(Context, FStateTreeTransitionResult());

  FStateTree_QD_RuzavFindPath Far;
  Far.InstanceData.AIController = C.Controller;
  Far.InstanceData.Destination = FVector(2200, 800, 0);
  ASSERT_EQ(Enter(Far), EStateTreeRunStatus::Running);
  EXPECT_EQ(Far.Tick(Context, 0.f), EStateTreeRunStatus::Succeeded);
  Far.ExitState(Context, FStateTreeTransitionResult());
  // Entering the move takes the stored points out. The second entry finds none and fails, just as
  // the one before any find did.
  EXPECT_EQ(Enter(Move), EStateTreeRunStatus::Succeeded) << "the points become the followed path";
  EXPECT_EQ(Enter(Move), EStateTreeRunStatus::Failed) << "the first move took them";

  Context.Stop();
}

}  // namespace

namespace {
TEST_F(NavigationMoveNetTest, TheGurrowOfTheDefaultWorldWandersOverTheGrid) {
  auto* Gurrow = Cast<UCharacterPrimaryDataAsset>(FDataAssetLoader::LoadAsset("/Game/Characters/Gurrow/Gurrow.Gurrow"));
  ASSERT_NE(Gurrow, nullptr);
  auto* Behaviour = Gurrow->GetComponentDataAssetByType<UBehaviourComponentDataAsset>();
  auto* Navigation = Gurrow->GetComponentDataAssetByType<UNavigationComponentDataAsset>();
  ASSERT_NE(Behaviour, nullptr);
  ASSERT_NE(Navigation, nullptr);
  EXPECT_EQ(Behaviour->BrainKind, EQD_BrainKind::ScriptableBehaviorTree);
  // The test spawns this class by name further down, so it first makes sure that the asset asks
  // for the same one.
  ASSERT_EQ(Gurrow->Character.Get(), AQD_CreatureCharacter::StaticClass());

  const FVector Start(1600, 800, 100);
  FActorSpawnParameters Params;
  Params.bDeferConstruction = true;
  auto* Creature = Server()->SpawnActor<AQD_CreatureCharacter>(Start, FRotator::ZeroRotator, Params);
  // Set while the spawn is still deferred, because finishing it reads the asset: the controller
  // checked below is not created by the test, unlike in SpawnCreature.
  Creature->CharacterDataAsset = Gurrow;
  Creature->FinishSpawning(FTransform(FRotator::ZeroRotator, Start));
  ASSERT_NE(Cast<AKestruneAIController>(Creature->GetController()), nullptr) << "its data asset names the controller";
  // Uses the asset's own profile, as the grids are looked up by profile and another one would lead
  // to a different controller.
  AnalyseAround(Navigation->NavGenerationDataAsset);

  auto* Subsystem = UKestruneRuzavNavigationSubsystem::Get(Server());
  double Farthest = 0.0;
  for (int32 Frame = 0; Frame < 600 && Farthest < 300.0; ++Frame) {
    FinishWork(*Subsystem, [&] { Net->Tick(1); });
    // Keeps the greatest distance from the start, since a wandering creature may turn back. The
    // loop ends as soon as 300 is reached.
    Farthest = std::max(Farthest, FVector::Dist2D(Creature->GetActorLocation(), Start));
  }
  EXPECT_GE(Farthest, 300.0) << "it walks off towards a wander point";
  EXPECT_NE(Creature->BtCharacterComponent->GetInstance(), nullptr);
}
}  // namespace
