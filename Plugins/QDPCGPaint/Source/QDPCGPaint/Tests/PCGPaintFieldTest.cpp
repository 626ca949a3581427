// The paint field's runtime reprojection: what refuses to start, static-mesh fields, the
// projection filter's distance and facing tests, a voxel field reprojected onto a small voxel
// world, and the time-out when no such world appears.
#include <gtest/gtest.h>

#include <cmath>

#include "Core/Threading.h"
#include "Object/StrongObjectPtr.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGGraph.h"
#include "QD_PCGPaintField.h"
#include "QD_PCGPaintNodes.h"
#include "Testing/EngineTestFixture.h"
#include "Voxel/VoxelLayers.h"
#include "Voxel/VoxelWorld.h"
#include "World/World.h"

namespace {

constexpr const char* StackPath = "/Script/QDEngineVoxel.DefaultVoxelStack";
constexpr const char* LayerPath = "/Script/QDEngineVoxel.Terrain";

// Replaces the field class's clock with Now, so a test decides how much time passes towards a
// run's time-out, independent of how long its frames really take.
class PCGPaintFieldTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    QD::Voxel::GetDefaultStack();
    AQD_PCGPaintField::Clock() = [this] { return Now; };
  }
  void TearDown() override {
    // The clock is shared by the whole class, and the lambda from SetUp captures this fixture;
    // left in place, it would read a destroyed object in a later test.
    AQD_PCGPaintField::Clock() = [] { return FPlatformTime::Seconds(); };
    // Released before the base tear-down, so no strong pointer still holds the graph by then.
    Kept.Reset();
    FEngineTestFixture::TearDown();
  }
  AQD_PCGPaintField* MakeField(const FVector& Scale = FVector(1, 1, 1), bool bBeginPlay = false) {
    FActorSpawnParameters Params;
    // Construction is deferred so that the properties below are set before FinishSpawning. With
    // bBeginPlay false, the tests start the run themselves.
    Params.bDeferConstruction = true;
    auto* Field = World->SpawnActor<AQD_PCGPaintField>(Params);
    Field->PlacementMode = EQD_PCGPaintPlacementMode::ReprojectOnSpawn;
    Field->bAutoReprojectOnBeginPlay = bBeginPlay;
    Field->bHasSavedPlacements = true;
    Field->RuntimeLayerStack = FSoftObjectPath(StackPath);
    Field->RuntimeLayer = FSoftObjectPath(LayerPath);
    Field->FinishSpawning(FTransform(FQuat::Identity, FVector::ZeroVector, Scale));
    return Field;
  }
  // At is relative to the field. Rotation and LocalNormal keep their defaults, identity and +Z, so
  // facing is measured from straight up.
  static FQD_PCGPaintPlacement Placement(const FVector& At, bool bStaticMesh) {
    FQD_PCGPaintPlacement P;
    P.LocalTransform = FTransform(At);
    P.Mesh = FSoftObjectPath("/Game/Foliage/SM_Shrub.SM_Shrub");
    P.bStaticMeshSurface = bStaticMesh;
    return P;
  }
  // Advances the injected clock with the frames.
  void Tick(int32 Frames, float Delta = 0.1f, double ClockDelta = 0.1) {
    for (int32 I = 0; I < Frames; ++I) {
      // The clock moves before the frame, so that frame already sees the new time.
      Now += ClockDelta;
      TickFrames(1, Delta);
    }
  }
  // Frames until the run ends, the clock standing still (workers take what they take).
  void TickUntilDone(AQD_PCGPaintField* Field) {
    // A clock delta of 0 keeps the time-out from firing, however many frames the work needs. The
    // cap of 100000 frames turns a run that never ends into a failed check rather than a hang.
    for (int32 Frame = 0; Frame < 100000 && Field->IsReprojectionTimerActive(); ++Frame) Tick(1, 0.1f, 0.0);
  }
  double Now = 1000.0;
  TStrongObjectPtr<UPCGGraph> Kept;
};

TEST_F(PCGPaintFieldTest, ARunRefusesToStartWithTheFieldsReason) {
  AQD_PCGPaintField* Saved = MakeField();
  Saved->PlacementMode = EQD_PCGPaintPlacementMode::SavedPlacement;
  EXPECT_FALSE(Saved->ReprojectAtRuntime());
  EXPECT_FALSE(Saved->PCGComponent->GetGraph()) << "the component is left alone";

  struct FCase {
    const char* Name;
    FVector Scale;
    float Distance;
    const char* Status;
  };
  // Each case breaks one condition. NaN has its own case because every ordered comparison with it
  // is false, so a bare "less than 1" test would accept it.
  const FCase Cases[] = {
      {"non-uniform scale", FVector(2, 2, 1), 100.f,
       "Regenerate and save this field in the editor before runtime reprojection; use positive uniform actor scale."},
      {"distance below 1", FVector(1, 1, 1), 0.5f, "Runtime distance and timeout must be finite and at least 1."},
      {"NaN distance", FVector(1, 1, 1), std::nanf(""), "Runtime distance and timeout must be finite and at least 1."},
  };
  for (const FCase& Case : Cases) {
    AQD_PCGPaintField* Field = MakeField(Case.Scale);
    Field->MaxReprojectionDistance = Case.Distance;
    Field->SavedPlacements = {Placement(FVector(0, 0, 0), true)};
    EXPECT_FALSE(Field->ReprojectAtRuntime()) << Case.Name;
    EXPECT_EQ(Field->Status, Case.Status) << Case.Name;
    EXPECT_TRUE(Log.Contains(FString::Printf("PCG Paint %s: %s", *Field->GetPathName(), Case.Status))) << Case.Name;
  }
  // One error for each case above; the refusal in SavedPlacement mode adds none.
  EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Error), 3);

  AQD_PCGPaintField* Empty = MakeField();
  // An empty placement list is no refusal: the call succeeds and the status says there was nothing
  // to do.
  EXPECT_TRUE(Empty->ReprojectAtRuntime());
  EXPECT_EQ(Empty->Status, "No saved placement points.");
}

TEST_F(PCGPaintFieldTest, StaticMeshPlacementsAreRestoredWithoutVoxelNodes) {
  AQD_PCGPaintField* Field = MakeField();
  Field->SavedPlacements = {Placement(FVector(10, 0, 0), true), Placement(FVector(-10, 0, 0), true)};
  ASSERT_TRUE(Field->ReprojectAtRuntime());
  // The refused second call must also leave the first run's status as it was, which the next check
  // relies on.
  EXPECT_FALSE(Field->ReprojectAtRuntime()) << "one run at a time";
  EXPECT_EQ(Field->Status, "Restoring static-mesh placements...");
  ASSERT_TRUE(Field->RuntimeGraph);
  EXPECT_EQ(Field->RuntimeGraph->GetNodes().size(), 3u) << "saved points, filter, spawner";
  TickUntilDone(Field);
  EXPECT_EQ(Field->Status, "Prepared 2 of 2 points (0 voxel reprojected, 2 static-mesh retained). See PCG spawner diagnostics.");
  EXPECT_FALSE(Field->IsReprojectionTimerActive());
}

TEST_F(PCGPaintFieldTest, TheFilterKeepsPointsNearTheirPaintingAndFacingItsWay) {
  AQD_PCGPaintField* Field = MakeField();
  // A voxel placement, so the filter adds no static-mesh point of its own and the output holds
  // projected points only.
  Field->SavedPlacements = {Placement(FVector(0, 0, 0), false)};
  // Projected points: 100 and 101 units off, pitched 59° and 61° from the painted normal.
  const FString Text = FString::Printf(R"({"Nodes": [
      {"Id": "P", "Class": "Points", "Points": [
        {"Location": [100, 0, 0]}, {"Location": [101, 0, 0]}, {"Location": [0, 0, 0], "Rotation": %s},
        {"Location": [0, 0, 0], "Rotation": %s}, {"Location": [0, 0, 0]}],
       "Attributes": [{"Name": "PaintPlacementIndex", "Type": "Integer32", "Values": [0, 0, 0, 0, 7]}]},
      {"Id": "Filter", "Class": "QD_PCGPaintProjectionFilter"}],
    "Edges": ["P.Out -> Filter.In", "Filter.Out -> Output.Kept"]})",
                                       "[59, 0, 0]", "[61, 0, 0]");
  FString Error;
  // Held by a strong pointer because the graph must outlive the many frames ticked below.
  Kept.Reset(FPCGGraphLoader::LoadGraphFromText("Filter", Text, Error));
  ASSERT_TRUE(Kept) << *Error;
  UPCGComponent* Component = Field->PCGComponent;
  Component->SetGraph(Kept.Get());
  // Generates directly instead of through ReprojectAtRuntime, so the filter is tested without the
  // sampling and projection steps.
  Component->GenerateLocal(true);
  for (int32 Frame = 0; Frame < 100000 && Component->IsGenerating(); ++Frame) TickFrames(1);
  ASSERT_EQ(Component->GetGeneratedGraphOutput().TaggedData.size(), 1u);
  const auto* Points = Cast<UPCGPointData>(Component->GetGeneratedGraphOutput().TaggedData[0].Data.Get());
  ASSERT_TRUE(Points);
  // Four of the five points name placement 0, and index 7 has no placement. Two survivors from one
  // placement show that the filter doesn't merge points sharing an index.
  ASSERT_EQ(Points->Points.size(), 2u) << "100 units and 59° stay; 101 units, 61° and an unknown index go";
  EXPECT_EQ(Points->Points[0].Transform.GetLocation(), FVector(100, 0, 0)) << "the projected location is kept";
  // This point came in pitched by 59°, so an identity rotation proves that the painted one
  // replaced it.
  EXPECT_TRUE(Points->Points[1].Transform.GetRotation().Equals(FQuat::Identity)) << "with the painted rotation";
  // Counts accepted points, not placements: 2 here with a single saved placement.
  EXPECT_EQ(Field->VoxelReprojectedCount, 2);
  EXPECT_EQ(Field->StaticMeshRetainedCount, 0);
}

TEST_F(PCGPaintFieldTest, VoxelPlacementsAreReprojectedOntoTheGeneratedTerrain) {
  FActorSpawnParameters Params;
  Params.bDeferConstruction = true;
  auto* Voxel = World->SpawnActor<AVoxelWorld>(Params);
  Voxel->ChunkSize = 8;
  Voxel->WorldExtent = 800.0;
  Voxel->SeedFunctionName = FName();
  // Without noise the surface lies at BaseHeight, so the first placement sits on it and must be
  // kept.
  Voxel->Noise.Amplitude = 0.f;
  Voxel->FinishSpawning(FTransform::Identity);
  AQD_PCGPaintField* Field = MakeField();
  // Painted at the flat terrain's height, and one in the air far above it.
  Field->SavedPlacements = {Placement(FVector(0, 0, Voxel->Noise.BaseHeight), false), Placement(FVector(200, 0, 5000), false),
                            Placement(FVector(0, 100, 0), true)};
  ASSERT_TRUE(Field->ReprojectAtRuntime());
  EXPECT_EQ(Field->Status, "Waiting for destination voxel terrain...");
  TickUntilDone(Field);
  // The placement at height 5000 is dropped, leaving 1 voxel and 1 static-mesh point out of 3.
  EXPECT_EQ(Field->Status, "Prepared 2 of 3 points (1 voxel reprojected, 1 static-mesh retained). See PCG spawner diagnostics.");
}

TEST_F(PCGPaintFieldTest, WithoutAMatchingVoxelWorldTheRunTimesOut) {
  AQD_PCGPaintField* Field = MakeField();
  // It has to be a voxel placement: a field with only static-mesh ones finishes without any voxel
  // world.
  Field->SavedPlacements = {Placement(FVector(0, 0, 0), false)};
  ASSERT_TRUE(Field->ReprojectAtRuntime());
  // 1195 frames of 0.1 s make 119.5 s, and the 10 more below make 120.5 s. The half second on
  // either side of 120 absorbs rounding in the summed clock.
  Tick(1195);
  EXPECT_TRUE(Field->IsReprojectionTimerActive()) << "still waiting before 120 s";
  Tick(10);
  EXPECT_FALSE(Field->IsReprojectionTimerActive());
  EXPECT_EQ(Field->Status, "Runtime reprojection timed out. Check the destination voxel world, stack/layer, and PCG diagnostics.");
}

}  // namespace
