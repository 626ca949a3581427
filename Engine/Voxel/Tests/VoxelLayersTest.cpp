// Voxel layers: height stamps in sort-key order with their metadata, holes, cave stamps and the
// volume surface sampler, stamp components feeding the voxel world, latent actions, and the
// voxel sampler node.
#include <gtest/gtest.h>

#include <cmath>

#include "Core/Console.h"
#include "Object/StrongObjectPtr.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGGraph.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/GameThreadWork.h"
#include "Voxel/LatentActionManager.h"
#include "Voxel/PCGVoxelSamplerV2.h"
#include "Voxel/PCGVoxelStampSpawner.h"
#include "Voxel/VoxelSubsystem.h"
#include "Voxel/VoxelWorld.h"
#include "World/World.h"

namespace {

// Makes a flat square stamp centred on (X, Y) that reaches 1000 to each side, with no falloff. The
// caller must still set Layer on the result.
FVoxelRuntimeStamp MakeHeight(double X, double Y, float Height, int32 Priority, EVoxelBlendMode Blend,
                              const UVoxelMetadata* Metadata = nullptr, float Value = 1.f) {
  FVoxelHeightStamp Stamp;
  Stamp.SizeX = Stamp.SizeY = 2000.f;
  Stamp.Falloff = 0.f;
  Stamp.Height = Height;
  Stamp.Priority = Priority;
  Stamp.BlendMode = Blend;
  if (Metadata) Stamp.Metadata.push_back({const_cast<UVoxelMetadata*>(Metadata), Value});
  FVoxelRuntimeStamp Runtime;
  FTransform Transform;
  Transform.SetLocation(FVector(X, Y, 0));
  // EXPECT and not ASSERT, because gtest's fatal checks can't be used in a function that returns a
  // value.
  EXPECT_TRUE(QD::Voxel::MakeRuntimeStamp(FInstancedStruct::Make(Stamp), Transform, "S", Runtime));
  return Runtime;
}

class VoxelWorldLayersTest : public FEngineTestFixture {
 protected:
  AVoxelWorld* SpawnWorld() {
    FActorSpawnParameters Params;
    // Construction is deferred so that the seed and sizes below are in place before FinishSpawning
    // completes the actor.
    Params.bDeferConstruction = true;
    auto* Voxel = World->SpawnActor<AVoxelWorld>(Params);
    // The sampler test passes this same 4 to SampleNoiseHeight to work out the expected terrain,
    // so the two must change together.
    Voxel->Seed = 4;
    Voxel->SeedFunctionName = FName();
    Voxel->ChunkSize = 8;
    Voxel->WorldExtent = 1600.0;
    Voxel->FinishSpawning(FTransform::Identity);
    return Voxel;
  }
  // Ticks until the world reports ready, and gives up with false after 100000 frames so that a
  // stuck state fails the test instead of hanging it.
  bool TickUntilReady(AVoxelWorld* Voxel) {
    for (int32 Frame = 0; Frame < 100000; ++Frame) {
      if (Voxel->IsVoxelWorldReady()) return true;
      // Waiting for work while a state is in progress keeps the loop from burning through its
      // frame limit.
      if (Voxel->IsProcessingNewState()) AwaitGameThreadWork();
      TickFrames(1);
    }
    return false;
  }
};

TEST_F(VoxelWorldLayersTest, HeightStampsApplyInSortKeyOrderAndWriteMetadata) {
  auto* Layer = NewObject<UVoxelHeightLayer>();
  Layer->bUseWorldNoise = false;
  auto* Forest = NewObject<UVoxelFloatMetadata>();
  FVoxelLayers Layers;
  // The layer tables are filled by hand, so the query depends on no spawned voxel world. With
  // noise on, the second point would have a base height and not be the hole the test expects.
  Layers.HeightLayerUsesNoise[Layer] = false;
  // Registered low priority last: the sort puts it first, so the high one wins.
  TArray<FVoxelRuntimeStamp> Stamps = {MakeHeight(0, 0, 500.f, 5, EVoxelBlendMode::Override, Forest, 0.75f),
                                       MakeHeight(0, 0, 100.f, 1, EVoxelBlendMode::Override)};
  for (FVoxelRuntimeStamp& Stamp : Stamps) Stamp.Layer = Layer;
  std::stable_sort(Stamps.begin(), Stamps.end(), QD::Voxel::StampSortLess);
  Layers.StampsByLayer[Layer] = Stamps;
  FVoxelWeakStackLayer Weak;
  Weak.Layer = Layer;
  // Both stamps span -1000 to 1000, so x = 0 lies under both and x = 5000 under neither.
  const FVoxelHeightQueryResult Result =
      Layers.SampleHeights(Weak, {FVector2D(0, 0), FVector2D(5000, 0)}, {FVoxelMetadataRef::Make(Forest)});
  EXPECT_EQ(Result.Heights[0], 500.f);
  EXPECT_TRUE(std::isnan(Result.Heights[1])) << "no base and no stamp: a hole";
  // The first index is the metadata in the order asked for, the second is the point. A point that
  // no stamp reaches reads 0 and not NaN, unlike its height.
  EXPECT_FLOAT_EQ(Result.MetadataValues[0][0], 0.75f);
  EXPECT_FLOAT_EQ(Result.MetadataValues[0][1], 0.f);
  EXPECT_NE(Stamps[0].PropertyHash, Stamps[1].PropertyHash);
}

// Batch queries test only the stamps whose reach holds a point; the heights and metadata must
// be those of every stamp tested at every point, whatever the stamp's rotation or scale.
TEST_F(VoxelWorldLayersTest, BatchQueriesSkipOnlyStampsThatCannotReachThePoint) {
  auto* Layer = NewObject<UVoxelHeightLayer>();
  Layer->bUseWorldNoise = false;
  auto* Wet = NewObject<UVoxelFloatMetadata>();
  struct FCase {
    const char* Name;
    FRotator Rotation;
    FVector Scale;
  };
  // Rotation and scale change which ground points a stamp covers. The last case has a zero x
  // scale, which can't be inverted, yet must still agree between both queries and cover some
  // points.
  const FCase Cases[] = {
      {"plain", FRotator(0, 0, 0), FVector(1, 1, 1)},
      {"yawed and stretched", FRotator(0, 37, 0), FVector(2.5, 0.4, 1)},
      {"tilted", FRotator(50, 20, 30), FVector(1, 1, 1)},
      {"tilted and scaled in z", FRotator(-70, 0, 15), FVector(1.5, 1, 3)},
      {"on its side", FRotator(90, 0, 0), FVector(1, 1, 1)},
      {"flat in x", FRotator(0, 10, 0), FVector(0, 1, 1)},
  };
  for (const FCase& Case : Cases) {
    FVoxelHeightStamp Shape;
    Shape.SizeX = 3000.f;
    Shape.SizeY = 1200.f;
    Shape.Falloff = 0.5f;
    Shape.Height = 400.f;
    Shape.BlendMode = EVoxelBlendMode::Max;
    Shape.Metadata.push_back({Wet, 1.f});
    FVoxelRuntimeStamp Stamp;
    const FTransform Transform(Case.Rotation.Quaternion(), FVector(12345.0, -6789.0, 250.0), Case.Scale);
    ASSERT_TRUE(QD::Voxel::MakeRuntimeStamp(FInstancedStruct::Make(Shape), Transform, "S", Stamp));
    Stamp.Layer = Layer;
    FVoxelLayers Layers;
    Layers.HeightLayerUsesNoise[Layer] = false;
    Layers.StampsByLayer[Layer] = {Stamp};
    FVoxelWeakStackLayer Weak;
    Weak.Layer = Layer;
    TArray<FVector2D> Points;
    // 121 steps a side give 14641 points, reaching 5820 in x and 5340 in y from the stamp's
    // centre. The longest stretched half-size is 1500 * 2.5 = 3750, so the grid holds points both
    // on and off the stamp.
    for (int32 I = -60; I <= 60; ++I) {
      for (int32 J = -60; J <= 60; ++J) Points.push_back(FVector2D(12345.0 + I * 97.0, -6789.0 + J * 89.0));
    }
    const FVoxelHeightQueryResult Batch = Layers.SampleHeights(Weak, Points, {FVoxelMetadataRef::Make(Wet)});
    int32 Covered = 0;
    for (size_t K = 0; K < Points.size(); ++K) {
      // Starts at 0 to match what the batch query reports for a point without a stamp.
      float Value = 0.f;
      const TArray<const UVoxelMetadata*> Order = {Wet};
      // The single-point query is the reference that the batch result is held against.
      const float Height = Layers.SampleHeight(Weak, Points[K].X, Points[K].Y, Order, &Value);
      Covered += std::isnan(Height) ? 0 : 1;
      // NaN never equals NaN, so holes are matched first and heights are compared only where both
      // queries found one. That comparison is exact: skipping stamps may not change even the last
      // bit.
      ASSERT_EQ(std::isnan(Height), std::isnan(Batch.Heights[K])) << Case.Name << " at point " << K;
      if (!std::isnan(Height)) {
        ASSERT_EQ(Height, Batch.Heights[K]) << Case.Name << " at point " << K;
      }
      ASSERT_EQ(Value, Batch.MetadataValues[0][K]) << Case.Name << " at point " << K;
    }
    // Without this, two queries that found nothing but holes would agree and the case would pass
    // without testing anything.
    EXPECT_GT(Covered, 0) << Case.Name << ": the stamp covers some of the points";
  }
}

TEST_F(VoxelWorldLayersTest, CaveStampsCarveTheVolumeAndTheSamplerFindsTheirWalls) {
  auto* Height = NewObject<UVoxelHeightLayer>();
  Height->bUseWorldNoise = false;
  auto* Volume = NewObject<UVoxelVolumeLayer>();
  FVoxelLayers Layers;
  Layers.HeightLayerUsesNoise[Height] = false;
  // The volume layer takes its rock from the height layer: solid below that layer's ground, before
  // any cave is carved.
  Layers.VolumeLayerUsesGround[Volume] = true;
  Layers.VolumeGround[Volume] = Height;
  FVoxelRuntimeStamp Ground = MakeHeight(0, 0, 0.f, 0, EVoxelBlendMode::Override);
  Ground.Layer = Height;
  // Swaps in a far wider shape, since the one from MakeHeight ends at x = 1000 and the check at x
  // = 2000 below needs ground above it.
  Ground.Height = std::make_shared<FVoxelHeightStamp>([] {
    FVoxelHeightStamp Wide;
    Wide.SizeX = Wide.SizeY = 1e6f;
    Wide.Falloff = 0.f;
    return Wide;
  }());
  Layers.StampsByLayer[Height] = {Ground};
  FVoxelVolumeStamp Cave;
  Cave.Radius = 300.f;
  Cave.SurfaceType = "CaveRock";
  FTransform At;
  At.SetLocation(FVector(0, 0, -600));
  FVoxelRuntimeStamp CaveRuntime;
  ASSERT_TRUE(QD::Voxel::MakeRuntimeStamp(FInstancedStruct::Make(Cave), At, "Cave", CaveRuntime));
  CaveRuntime.Layer = Volume;
  Layers.StampsByLayer[Volume] = {CaveRuntime};
  FVoxelWeakStackLayer Weak;
  Weak.Type = EVoxelLayerType::Volume;
  Weak.Layer = Volume;
  FName Surface;
  // Distances are positive in air and negative in rock. The cave is centred at z = -600 with
  // radius 300, so its middle is air, while x = 2000 at the same depth is far outside it.
  EXPECT_GT(Layers.SampleDistance(Weak, FVector(0, 0, -600), &Surface), 0.f) << "air inside the cave";
  EXPECT_EQ(Surface, FName("CaveRock"));
  EXPECT_LT(Layers.SampleDistance(Weak, FVector(2000, 0, -600)), 0.f) << "rock beside it";

  FVoxelVolumeSamplerParameters Params;
  // The cell counts must fit the box: 2 * 100 covers -100 to 100, and 12 * 100 covers -1000 to
  // 200. Two cells have three corners, so there are 3 * 3 = 9 columns, and three crossings in each
  // make the 27 points.
  Params.Bounds = FBox(FVector(-100, -100, -1000), FVector(100, 100, 200));
  Params.CellsX = Params.CellsY = 2;
  Params.CellsZ = 12;
  Params.CellSize = 100.0;
  Params.Looseness = 0.f;
  const FVoxelSurfacePoints Points = Layers.SampleVolumeSurface(Weak, Params);
  // Each column crosses the ground, the cave's ceiling and its floor.
  ASSERT_EQ(Points.Num(), 27);
  // This column is sqrt(100² + 100²) = 141.4 from the cave's axis, where the sphere reaches
  // sqrt(300² - 141.4²) = 264.6 up and down. The floor is therefore at -600 - 264.6 = -864.6; the
  // tolerance allows for the position being found on a 100-unit grid.
  EXPECT_NEAR(Points.Position[0].Z, -864.6, 2.0) << "the floor of the column at (-100, -100)";
  EXPECT_EQ(Points.SurfaceTypes[0][0].first, FName("CaveRock"));
  // Ids have to be repeatable: the same query must name the same points.
  const FVoxelSurfacePoints Again = Layers.SampleVolumeSurface(Weak, Params);
  EXPECT_EQ(Points.Id, Again.Id);
  // 2 * 2 * 2^30 is 2^32 cells, which no longer fits in 32 bits. The refusal shows as an empty
  // result.
  Params.CellsZ = 1 << 30;
  EXPECT_EQ(Layers.SampleVolumeSurface(Weak, Params).Num(), 0) << "a grid past the cell limit is refused";
}

TEST_F(VoxelWorldLayersTest, AStampComponentChangesTheWorldsTerrain) {
  AVoxelWorld* Voxel = SpawnWorld();
  ASSERT_TRUE(TickUntilReady(Voxel));
  // Kept so that the check below can tell a newly built state from the old one, which was ready
  // already.
  const int32 States = Voxel->GetNumCompletedStates();
  auto* Holder = World->SpawnActor<AActor>();
  auto* Component = NewObject<UVoxelStampComponent>(Holder);
  FVoxelHeightStamp Plateau;
  Plateau.SizeX = Plateau.SizeY = 800.f;
  Plateau.Falloff = 0.f;
  Plateau.Height = 900.f;
  Plateau.BlendMode = EVoxelBlendMode::Override;
  // No layer is chosen, so the stamp goes to its default one, which the query further down reads
  // through the default stack and height layer.
  Component->Stamp = FInstancedStruct::Make(Plateau);
  Component->RegisterComponent();
  EXPECT_TRUE(Component->IsStampRegistered());
  ASSERT_TRUE(TickUntilReady(Voxel));
  EXPECT_EQ(Voxel->GetNumCompletedStates(), States + 1) << "registering the stamp started a state";
  float Height = 0.f;
  ASSERT_TRUE(Voxel->GetHeightAt(0.0, 0.0, Height));
  // Override replaces the noise terrain, so the plateau's own height is expected and no noise is
  // added. The origin is inside its span of -400 to 400.
  EXPECT_NEAR(Height, 900.f, 0.01f);

  const std::shared_ptr<const FVoxelLayers> Layers = UVoxelSubsystem::Get(World)->GetLayers();
  FVoxelWeakStackLayer Terrain(FVoxelStackLayer(QD::Voxel::GetDefaultStack(), QD::Voxel::GetDefaultHeightLayer()));
  EXPECT_TRUE(Layers->HasLayer(Terrain));
  // Queries the layers directly, without going through the world actor, and must find the same
  // height. The wait is bounded, so a lost query fails the test after 60 seconds.
  TFuture<FVoxelHeightQueryResult> Query = QD::Voxel::QueryHeightsAsync(Layers, Terrain, {FVector2D(0, 0)}, {});
  ASSERT_TRUE(Query.WaitFor(60.0));
  EXPECT_EQ(Query.Get().Heights[0], 900.f);
  Component->DestroyComponent();
  EXPECT_EQ(UVoxelSubsystem::Get(World)->GetNumRegisteredStamps(), 0);
}

// An action that never reports itself done, so it leaves the manager only by being removed. It
// counts aborts in an integer it does not own, which must outlive it.
class FCountingAction : public FPendingLatentAction {
 public:
  explicit FCountingAction(int32* InAborted) : Aborted(InAborted) {}
  bool UpdateOperation() override { return false; }
  void NotifyActionAborted() override { ++*Aborted; }
  int32* Aborted;
};

TEST_F(VoxelWorldLayersTest, LatentActionsAreFiledPerOwnerAndId) {
  FLatentActionManager* Manager = QD::Voxel::GetLatentActionManager(World);
  ASSERT_NE(Manager, nullptr);
  auto* A = World->SpawnActor<AActor>();
  auto* B = World->SpawnActor<AActor>();
  int32 Aborted = 0;
  // Both actions use id 0, so they can be told apart only by their owner.
  Manager->AddNewAction(A, 0, std::make_unique<FCountingAction>(&Aborted));
  Manager->AddNewAction(B, 0, std::make_unique<FCountingAction>(&Aborted));
  EXPECT_NE(Manager->FindExistingAction(A, 0), nullptr);
  EXPECT_EQ(Manager->FindExistingAction(A, 1), nullptr);
  // Removing by object must leave the other owner's action alone, although the ids are equal.
  Manager->RemoveActionsForObject(A);
  EXPECT_EQ(Manager->GetNumActionsForObject(A), 0);
  EXPECT_EQ(Manager->GetNumActionsForObject(B), 1);
  World->DestroyActor(B);
  // The actions of a destroyed owner are checked after the manager has had frames in which to drop
  // them.
  TickFrames(2);
  EXPECT_EQ(Manager->GetNumActionsForObject(B), 0) << "a destroyed owner's actions go";
}

class VoxelSamplerTest : public VoxelWorldLayersTest {
 protected:
  void SetUp() override {
    VoxelWorldLayersTest::SetUp();
    Voxel = SpawnWorld();
    Volume = World->SpawnActor<APCGVolume>();
    Volume->BoxExtent = FVector(1e6, 1e6, 1e6);
  }
  void TearDown() override {
    // The graph is held by a strong pointer, so it is let go before the base fixture takes the
    // engine down.
    Graph.Reset();
    VoxelWorldLayersTest::TearDown();
  }
  // The sampler's points over the box at the spacing.
  TArray<FPCGPoint> Sample(const FString& Box, float Spacing, float Looseness) {
    // Box is pasted into the node as raw JSON members, so it has to be a "Min" and "Max" pair
    // without braces around it.
    const FString Text = FString::Printf(R"({"Nodes": [
        {"Id": "Box", "Class": "Volume", %s},
        {"Id": "Sample", "Class": "PCGVoxelSamplerV2Settings", "Seed": 3,
         "Settings": {"DistanceBetweenPoints": %g, "Looseness": %g,
                      "Layer": {"Stack": "/Script/QDEngineVoxel.DefaultVoxelStack", "Layer": "/Script/QDEngineVoxel.Terrain"}}}],
      "Edges": ["Box.Out -> Sample.Bounding Shape", "Sample.Out -> Output.Points"]})",
                                         *Box, Spacing, Looseness);
    FString Error;
    // The fixture's strong pointer keeps the graph alive while it executes; each call replaces the
    // graph of the one before.
    Graph.Reset(FPCGGraphLoader::LoadGraphFromText("Sampling", Text, Error));
    EXPECT_TRUE(Graph) << *Error;
    TArray<FPCGPoint> Points;
    if (!Graph) return Points;
    FPCGGraphExecutor& Executor = UPCGSubsystem::GetInstance(World)->GetExecutor();
    FPCGGraphRequest Request;
    Request.Graph = Graph.Get();
    Request.SourceComponent = Volume->GetPCGComponent();
    Request.ComponentSeed = 1;
    // Capturing the local by reference works because ExecuteBlocking waits for the graph before
    // this function returns. Points is assigned and not appended to, so the last point data in the
    // output is the one returned.
    Request.OnComplete = [&Points](const FPCGGraphResult& Result) {
      for (const FPCGTaggedData& Tagged : Result.Output.TaggedData) {
        if (const auto* Data = Cast<UPCGPointData>(Tagged.Data.Get())) Points = Data->Points;
      }
    };
    EXPECT_TRUE(Executor.ExecuteBlocking(Executor.Schedule(std::move(Request))));
    return Points;
  }
  AVoxelWorld* Voxel = nullptr;
  APCGVolume* Volume = nullptr;
  TStrongObjectPtr<UPCGGraph> Graph;
};

TEST_F(VoxelSamplerTest, TileSizesGiveTheSamePointsAndLoosenessZeroIsTheGrid) {
  const FString Box = R"("Min": [-1000, -1000, -1e5], "Max": [1000, 1000, 1e5])";
  IConsoleVariable* Tile = IConsoleManager::Get().FindConsoleVariable("ks.Voxel.SamplerV2TileSize");
  TArray<TArray<FPCGPoint>> Runs;
  // The 11 points a side fall into one tile at size 64, one tile per point at size 1, and uneven
  // tiles of 3, 3, 3 and 2 at size 3. A size of 0 has to give the same points too.
  for (const char* Size : {"0", "1", "64", "3"}) {
    Tile->Set(Size);
    Runs.push_back(Sample(Box, 200.f, 1.f));
  }
  // The console variable is global, so without this later tests would run with the last size of
  // the loop.
  Tile->Set("64");
  // From -1000 to 1000 in steps of 200 there are 11 positions, both ends included, and 11 * 11 =
  // 121. Points on the upper edge stay although jitter can push them past the box in x and y.
  ASSERT_EQ(Runs[0].size(), 121u);
  for (const TArray<FPCGPoint>& Run : Runs) {
    ASSERT_EQ(Run.size(), Runs[0].size());
    // Comparing index by index also pins the order: tiles may not change the sequence in which
    // points come out.
    for (size_t I = 0; I < Run.size(); ++I) {
      EXPECT_EQ(Run[I].Transform.GetLocation(), Runs[0][I].Transform.GetLocation());
      EXPECT_EQ(Run[I].Seed, Runs[0][I].Seed);
    }
  }
  const TArray<FPCGPoint> Grid = Sample(Box, 200.f, 0.f);
  for (const FPCGPoint& Point : Grid) {
    const FVector L = Point.Transform.GetLocation();
    // For negative positions fmod gives -0.0, which still compares equal to 0.0.
    EXPECT_EQ(std::fmod(L.X, 200.0), 0.0);
    EXPECT_EQ(std::fmod(L.Y, 200.0), 0.0);
    // Recomputes the height straight from the noise with the world's seed, and expects an exact
    // match.
    EXPECT_EQ(L.Z, QD::Voxel::SampleNoiseHeight(Voxel->Noise, 4, L.X, L.Y)) << "on the terrain";
  }
  // With looseness each point moves by less than half a cell towards positive x and y.
  for (size_t I = 0; I < Grid.size(); ++I) {
    // The same index is the same cell in both runs, so the difference is the jitter alone. Its
    // limit of 100 is half the spacing of 200.
    const FVector D = Runs[0][I].Transform.GetLocation() - Grid[I].Transform.GetLocation();
    EXPECT_GE(D.X, 0.0);
    EXPECT_LT(D.X, 100.0);
    EXPECT_GE(D.Y, 0.0);
  }
}

TEST_F(VoxelSamplerTest, EmptyAndOversizedGridsAreReported) {
  // No multiple of 100 lies between 10 and 90, so the x range has no grid index and the node logs
  // an error instead of sampling.
  EXPECT_TRUE(Sample(R"("Min": [10, -1000, -1e5], "Max": [90, 1000, 1e5])", 100.f, 1.f).empty());
  EXPECT_TRUE(Log.ContainsSubstring("Invalid distance between points: 100"));
  // Within the 32-bit index check, yet 10^10 points.
  EXPECT_TRUE(Sample(R"("Min": [-50000, -50000, -1e5], "Max": [50000, 50000, 1e5])", 1.f, 1.f).empty());
  // At spacing 1, -50000 to 50000 holds 100001 points a side, and 100001 squared is the count in
  // the message. The limit of 16777216 is MaxGridPoints, 2^24.
  EXPECT_TRUE(Log.ContainsSubstring("Voxel Sampler V2: the grid holds 10000200001 points, more than 16777216."));
  // Heights outside the box's z range drop the point.
  EXPECT_TRUE(Sample(R"("Min": [-1000, -1000, 1e5], "Max": [1000, 1000, 2e5])", 200.f, 1.f).empty());
}

TEST_F(VoxelSamplerTest, TheStampSpawnerPlacesAStampAtEveryPoint) {
  const FString Text = R"({"Nodes": [
      {"Id": "At", "Class": "Points", "Points": [{"Location": [0, 0, 300]}, {"Location": [900, 0, 300]}]},
      {"Id": "Stamps", "Class": "PCGVoxelStampSpawnerSettings"}],
    "Edges": ["At.Out -> Stamps.In", "Stamps.Out -> Output.Points"]})";
  FString Error;
  Graph.Reset(FPCGGraphLoader::LoadGraphFromText("Stamps", Text, Error));
  ASSERT_TRUE(Graph) << *Error;
  // Index 1 relies on "Stamps" being the second node in the text above. The stamp is set on the
  // loaded settings, which must happen before the graph is scheduled.
  auto* Settings = Cast<UPCGVoxelStampSpawnerSettings>(Graph->Nodes[1]->Settings.Get());
  FVoxelHeightStamp Plateau;
  Plateau.SizeX = Plateau.SizeY = 400.f;
  Plateau.Falloff = 0.f;
  Plateau.BlendMode = EVoxelBlendMode::Override;
  Settings->Stamp = FInstancedStruct::Make(Plateau);
  FPCGGraphExecutor& Executor = UPCGSubsystem::GetInstance(World)->GetExecutor();
  FPCGGraphRequest Request;
  Request.Graph = Graph.Get();
  Request.SourceComponent = Volume->GetPCGComponent();
  EXPECT_TRUE(Executor.ExecuteBlocking(Executor.Schedule(std::move(Request))));
  // Each instance counts as a stamp of its own, although one component holds both.
  EXPECT_EQ(UVoxelSubsystem::Get(World)->GetNumRegisteredStamps(), 2);
  // The layers are fetched after the run so that they include the new stamps.
  const std::shared_ptr<const FVoxelLayers> Layers = UVoxelSubsystem::Get(World)->GetLayers();
  FVoxelWeakStackLayer Terrain(FVoxelStackLayer(QD::Voxel::GetDefaultStack(), QD::Voxel::GetDefaultHeightLayer()));
  // The second stamp covers x from 700 to 1100. The expected 300 is its point's z, which shows
  // that the instance took the point's transform.
  EXPECT_EQ(Layers->SampleHeights(Terrain, {FVector2D(900, 0)}, {}).Heights[0], 300.f);
  Volume->GetPCGComponent()->Cleanup(true);
  EXPECT_EQ(UVoxelSubsystem::Get(World)->GetNumRegisteredStamps(), 0) << "the cleanup releases the stamps";
}

}  // namespace
