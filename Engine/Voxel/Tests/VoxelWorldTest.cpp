// The voxel world's height field: a deterministic noise, states computed in chunks on worker
// threads and held back by "voxel.HoldNewStates", operations on the terrain, and collision.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Core/Console.h"
#include "Physics/CollisionQueries.h"
#include "Physics/HeightFieldComponent.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/GameThreadWork.h"
#include "Voxel/VoxelHeightField.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/MapLoader.h"
#include "World/World.h"

namespace {

// Calls the sampler twice with the same seed for bit equality, then once with the next seed to see
// that the seed matters.
TEST(VoxelHeightFieldTest, NoiseDependsOnlyOnSeedAndPoint) {
  const FVoxelTerrainNoise Noise;
  // With the default wavelength of 51200, the first and last points sit exactly on lattice corners
  // of the first octave, while the middle two cover fractional cells and negative coordinates.
  const double Points[][2] = {{0, 0}, {12345.5, -6789.25}, {-100000, 100000}, {51200, 51200}};
  int32 Differences = 0;
  for (const auto& P : Points) {
    const float A = QD::Voxel::SampleNoiseHeight(Noise, 7, P[0], P[1]);
    EXPECT_EQ(A, QD::Voxel::SampleNoiseHeight(Noise, 7, P[0], P[1]));
    // Each octave halves the amplitude, so the sum stays below twice the first: 4000 + 2000 + 1000
    // + 500 + 250 = 7750. The bound also relies on the base height being 0.
    EXPECT_LE(std::abs(A), Noise.Amplitude * 2.f);
    if (A != QD::Voxel::SampleNoiseHeight(Noise, 8, P[0], P[1])) ++Differences;
  }
  // One point of the four may agree by chance, since two seeds can round to the same height
  // somewhere.
  EXPECT_GE(Differences, 3) << "another seed gives another terrain";
}

// Two chunks of 4 voxels of 100 per side centred on 0 give samples from -400 to 400, so the left
// chunk covers X from -400 to 0 and the right one from 0 to 400.
TEST(VoxelHeightFieldTest, ChunksShareTheirBordersAndOperationsApplyInOrder) {
  FVoxelHeightFieldInputs Inputs;
  Inputs.Seed = 3;
  Inputs.ChunkSize = 4;
  Inputs.NumChunks = 2;
  // The rectangle ends exactly at X = 0, the border column. Its bounds are inclusive, so both
  // chunks must flatten that column or the equality below fails.
  Inputs.Operations.push_back({"Flatten", -1e9, -1e9, 0.0, 1e9, [](double, double, float& H) { H = 100.f; }});
  Inputs.Operations.push_back({"Raise", -1e9, -1e9, 0.0, 1e9, [](double, double, float& H) { H += 5.f; }});
  const FVoxelHeightChunk Left = QD::Voxel::ComputeChunk(Inputs, 0, 0);
  const FVoxelHeightChunk Right = QD::Voxel::ComputeChunk(Inputs, 1, 0);
  // A row holds 5 samples, so index 4 ends a row of the left chunk and index 0 starts one of the
  // right. Both are world X = 0.
  for (int32 Y = 0; Y <= 4; ++Y) EXPECT_EQ(Left.Heights[Y * 5 + 4], Right.Heights[Y * 5 + 0]);
  EXPECT_EQ(Left.Heights[0], 105.f) << "the left half is flattened, then raised";
  EXPECT_NE(Right.Heights[4], 105.f) << "the right half keeps the noise";

  // The four chunks overlap on their borders. The copies write those samples more than once, which
  // is harmless only because neighbours compute equal values there.
  TArray<float> Field(9 * 9, -1.f);
  QD::Voxel::CopyChunkIntoField(Inputs, Left, Field);
  QD::Voxel::CopyChunkIntoField(Inputs, Right, Field);
  QD::Voxel::CopyChunkIntoField(Inputs, QD::Voxel::ComputeChunk(Inputs, 0, 1), Field);
  QD::Voxel::CopyChunkIntoField(Inputs, QD::Voxel::ComputeChunk(Inputs, 1, 1), Field);
  for (int32 Y = 0; Y < 9; ++Y) {
    for (int32 X = 0; X < 9; ++X) {
      EXPECT_EQ(Field[Y * 9 + X], QD::Voxel::ComputeHeight(Inputs, Inputs.GetMinX() + X * 100.0, Inputs.GetMinY() + Y * 100.0));
    }
  }
}

// Chunks computed straight into the field own disjoint samples that together cover it, with the
// values the copied chunks give (less the base height), in any order.
TEST(VoxelHeightFieldTest, ChunksWrittenInPlaceCoverTheFieldOnceWithTheCopiedValues) {
  FVoxelHeightFieldInputs Inputs;
  Inputs.Seed = 5;
  Inputs.ChunkSize = 4;
  Inputs.NumChunks = 3;
  // 3 chunks of 4 voxels give 3 * 4 + 1 = 13 samples a side, 169 in all.
  const int32 Side = Inputs.GetNumSamples();
  TArray<float> Copied(static_cast<size_t>(Side) * Side, 0.f);
  for (int32 Y = 0; Y < 3; ++Y) {
    for (int32 X = 0; X < 3; ++X) QD::Voxel::CopyChunkIntoField(Inputs, QD::Voxel::ComputeChunk(Inputs, X, Y), Copied);
  }
  // Marks samples that no chunk wrote. The default noise stays within 7750 of zero, so even less
  // the base of 50 no real height can equal it.
  const float Unwritten = -12345.f;
  TArray<float> InPlace(Copied.size(), Unwritten);
  TArray<int32> Writes(Copied.size(), 0);
  // Runs backwards to show that the order of chunks does not matter. Chunk 5, for instance, is
  // column 2 of row 1.
  for (int32 Chunk = 8; Chunk >= 0; --Chunk) {
    // A fresh buffer per chunk makes a sample written by two chunks count twice; in one shared
    // buffer the second write would hide the first.
    TArray<float> Alone(Copied.size(), Unwritten);
    QD::Voxel::ComputeChunkIntoField(Inputs, Chunk % 3, Chunk / 3, 50.0, Alone.data());
    for (size_t I = 0; I < Alone.size(); ++I) {
      if (Alone[I] == Unwritten) continue;
      ++Writes[I];
      InPlace[I] = Alone[I];
    }
  }
  for (size_t I = 0; I < Copied.size(); ++I) {
    EXPECT_EQ(Writes[I], 1) << I;
    // The expected value is subtracted in double and rounded to float once, just as the chunk code
    // does it, so exact equality can be asked for.
    EXPECT_EQ(InPlace[I], static_cast<float>(Copied[I] - 50.0)) << I;
  }
}

// The noise written ahead and finished with the operations gives the bits of the whole chunk.
TEST(VoxelHeightFieldTest, NoiseWrittenAheadThenFinishedGivesTheChunksOwnSamples) {
  FVoxelHeightFieldInputs Inputs;
  Inputs.Seed = 9;
  Inputs.ChunkSize = 4;
  Inputs.NumChunks = 3;
  // An off-grid centre puts the samples at 634.5, 734.5 and so on up to 1834.5, so the two paths
  // must also agree on positions that are not round numbers.
  Inputs.CenterX = 1234.5;
  Inputs.Operations.push_back({"Lower", -1e9, -1e9, 0.0, 1e9, [](double X, double, float& H) { H -= 0.001f * float(X); }});
  Inputs.Operations.push_back({"Cap", -300.0, -1e9, 1e9, 1e9, [](double, double, float& H) { H = std::min(H, 1.5f); }});
  const int32 Side = Inputs.GetNumSamples();
  TArray<float> Whole(static_cast<size_t>(Side) * Side, 0.f), Split(Whole.size(), 0.f);
  for (int32 Chunk = 0; Chunk < 9; ++Chunk) {
    QD::Voxel::ComputeChunkIntoField(Inputs, Chunk % 3, Chunk / 3, 75.25, Whole.data());
    // The noise of all nine chunks is in the field before the first is finished, so a finish pass
    // that touched a neighbour's samples would show up as a difference.
    QD::Voxel::ComputeChunkNoiseIntoField(Inputs, Chunk % 3, Chunk / 3, Split.data());
  }
  for (int32 Chunk = 8; Chunk >= 0; --Chunk) QD::Voxel::FinishChunkFromNoise(Inputs, Chunk % 3, Chunk / 3, 75.25, Split.data());
  // Compares exactly, since a state may be built by either path. The assertion stops at the first
  // mismatch instead of reporting every sample.
  for (size_t I = 0; I < Whole.size(); ++I) ASSERT_EQ(Whole[I], Split[I]) << I;

  FVoxelHeightFieldInputs Other = Inputs;
  Other.Operations.clear();
  EXPECT_TRUE(QD::Voxel::HaveSameNoiseSamples(Inputs, Other)) << "operations aside";
  // The unary plus turns each captureless lambda into a plain function pointer, which gives the
  // braced list a single element type. Each entry changes one field that the noise samples depend
  // on.
  for (auto Change : {+[](FVoxelHeightFieldInputs& I) { I.Seed++; }, +[](FVoxelHeightFieldInputs& I) { I.Noise.Octaves++; },
                      +[](FVoxelHeightFieldInputs& I) { I.Noise.Amplitude *= 2.f; }, +[](FVoxelHeightFieldInputs& I) { I.CenterY += 1.0; },
                      +[](FVoxelHeightFieldInputs& I) { I.VoxelSize *= 2.f; }, +[](FVoxelHeightFieldInputs& I) { I.NumChunks++; }}) {
    // Starts from the unchanged inputs each time, so that one changed field alone has to make the
    // comparison fail.
    FVoxelHeightFieldInputs Changed = Inputs;
    Change(Changed);
    EXPECT_FALSE(QD::Voxel::HaveSameNoiseSamples(Inputs, Changed));
  }
}

// Spawns small voxel worlds and drives frames until their states are done. Tests use SetHold to
// keep states from starting, and must spawn and tick through these helpers to get fixed settings
// and a frame count that does not hang on worker speed.
class VoxelWorldTest : public FEngineTestFixture {
 protected:
  void TearDown() override {
    // Runs even when a fatal assertion left the test early, so a hold cannot carry over into the
    // next test.
    SetHold(false);
    FEngineTestFixture::TearDown();
  }
  static void SetHold(bool bHold) { IConsoleManager::Get().FindConsoleVariable("voxel.HoldNewStates")->Set(bHold); }
  AVoxelWorld* SpawnSmallWorld(int32 Seed) {
    FActorSpawnParameters Params;
    // Deferred construction leaves room to set the fields before FinishSpawning, which already
    // starts the first state.
    Params.bDeferConstruction = true;
    auto* Voxel = World->SpawnActor<AVoxelWorld>(Params);
    Voxel->Seed = Seed;
    Voxel->SeedFunctionName = FName();
    Voxel->ChunkSize = 8;
    // The extent is a half side: with voxels of 100 a chunk is 800 wide, and 2 * 1600 / 800 = 4.
    Voxel->WorldExtent = 1600.0;  // 4 x 4 chunks
    Voxel->FinishSpawning(FTransform::Identity);
    return Voxel;
  }
  // Ticks (the worker results arrive through the frame's game-thread queue) until Done holds.
  // While a voxel world computes, a frame waits for one of its chunks first, so the frame count
  // does not depend on how fast a loaded machine's workers are.
  bool TickUntil(const std::function<bool()>& Done, int32 MaxFrames = 100000) {
    for (int32 Frame = 0; Frame < MaxFrames; ++Frame) {
      // Tested before the tick, so a condition that already holds costs no frame.
      if (Done()) return true;
      for (TActorIterator<AVoxelWorld> It(World); It; ++It) {
        if (It->IsProcessingNewState()) {
          AwaitGameThreadWork();
          // Waits once per frame, however many worlds are computing.
          break;
        }
      }
      TickFrames(1);
    }
    // The last frame may have met the condition after the check at the top of the loop.
    return Done();
  }
};

// The collision's range comes from the chunks that wrote the field; it must be the field's own.
void ExpectCollisionRangeOfItsHeights(const AVoxelWorld* Voxel) {
  // A fatal failure here returns from this helper only; the calling test carries on.
  const UHeightFieldComponent* Collision = Voxel->GetCollisionComponent();
  ASSERT_TRUE(Collision && Collision->HasHeights());
  // Dereferencing the two iterators needs a field that is not empty, which the assertion before it
  // makes sure of.
  const auto [Low, High] = std::minmax_element(Collision->GetHeights().begin(), Collision->GetHeights().end());
  EXPECT_EQ(Collision->GetMinHeight(), *Low);
  EXPECT_EQ(Collision->GetMaxHeight(), *High);
}

TEST_F(VoxelWorldTest, StateIsComputedOnWorkersAndGivesHeightsAndCollision) {
  AVoxelWorld* Voxel = SpawnSmallWorld(11);
  // No frame has been ticked yet: finishing the spawn is enough to start a state.
  EXPECT_TRUE(Voxel->IsProcessingNewState());
  EXPECT_FALSE(Voxel->IsVoxelWorldReady());
  ASSERT_TRUE(TickUntil([&] { return Voxel->IsVoxelWorldReady(); }));
  EXPECT_FALSE(Voxel->IsProcessingNewState());
  EXPECT_TRUE(Voxel->IsCollisionReady());
  EXPECT_EQ(Voxel->GetNumCompletedStates(), 1);

  float Height = 0.f;
  // Samples run from -1600 in steps of 100, so this point is sample 19 along X and 11 along Y, and
  // no interpolation between samples enters the comparison.
  ASSERT_TRUE(Voxel->GetHeightAt(300.0, -500.0, Height));
  EXPECT_NEAR(Height, QD::Voxel::SampleNoiseHeight(Voxel->Noise, 11, 300.0, -500.0), 0.01f) << "on a sample";
  EXPECT_FALSE(Voxel->GetHeightAt(5000.0, 0.0, Height)) << "outside the field";

  FHitResult Hit;
  // The point is the middle of a grid cell. The tolerance below leaves room for the trace and the
  // height lookup to interpolate the cell's corners differently.
  ASSERT_TRUE(QD::Physics::LineTraceSingleByChannel(World, Hit, FVector(250, 150, 20000), FVector(250, 150, -20000),
                                                    ECC_Visibility));
  ASSERT_TRUE(Voxel->GetHeightAt(250.0, 150.0, Height));
  EXPECT_NEAR(Hit.ImpactPoint.Z, Height, 30.0) << "the trace meets the surface between samples";
  EXPECT_EQ(Hit.HitObjectHandle, Voxel);
  ExpectCollisionRangeOfItsHeights(Voxel);
}

TEST_F(VoxelWorldTest, HoldNewStatesDefersChangesIntoOneState) {
  // Has to come before the spawn, which would otherwise start a state at once.
  SetHold(true);
  AVoxelWorld* Voxel = SpawnSmallWorld(5);
  TickFrames(20);
  EXPECT_FALSE(Voxel->IsProcessingNewState()) << "no state starts while held";
  EXPECT_EQ(Voxel->GetNumCompletedStates(), 0);
  EXPECT_FALSE(Voxel->IsVoxelWorldReady());
  // The order of the two operations shows in the result: 777 + 3 = 780, while raising first and
  // then flattening would leave 777.
  Voxel->AddHeightOperation({"Plateau", -400, -400, 400, 400, [](double, double, float& H) { H = 777.f; }});
  Voxel->AddHeightOperation({"Raise", -400, -400, 400, 400, [](double, double, float& H) { H += 3.f; }});
  EXPECT_TRUE(Voxel->HasPendingChanges());

  SetHold(false);
  // No frame has run since the hold ended, so a change that is merely waiting must already count
  // as processing.
  EXPECT_TRUE(Voxel->IsProcessingNewState()) << "the state starts at the next tick";
  TickFrames(1);
  ASSERT_TRUE(TickUntil([&] { return Voxel->IsVoxelWorldReady(); }));
  EXPECT_EQ(Voxel->GetNumCompletedStates(), 1) << "both changes in one state";
  float Height = 0.f;
  ASSERT_TRUE(Voxel->GetHeightAt(0.0, 0.0, Height));
  // Lies outside the 400 square of both operations, so only the noise contributes.
  EXPECT_FLOAT_EQ(Height, 780.f);
  // The noise computed ahead while held: every sample is the state's own.
  ASSERT_TRUE(Voxel->GetHeightAt(-700.0, 600.0, Height));
  EXPECT_NEAR(Height, QD::Voxel::SampleNoiseHeight(Voxel->Noise, 5, -700.0, 600.0), 0.01f);
  ExpectCollisionRangeOfItsHeights(Voxel);

  // A change while a state is computed starts another state after it.
  const int32 Plateau = 0;
  ASSERT_TRUE(Voxel->RemoveHeightOperation(Plateau));
  // The second removal fails although "Raise" is still there, so the number names one operation
  // and is not its current place in the list.
  EXPECT_FALSE(Voxel->RemoveHeightOperation(Plateau));
  Voxel->MarkStateChanged();
  EXPECT_FALSE(Voxel->IsVoxelWorldReady());
  ASSERT_TRUE(TickUntil([&] { return Voxel->IsVoxelWorldReady(); }));
  ASSERT_TRUE(Voxel->GetHeightAt(0.0, 0.0, Height));
  // With the plateau gone, the raise acts on the noise itself.
  EXPECT_FLOAT_EQ(Height, QD::Voxel::SampleNoiseHeight(Voxel->Noise, 5, 0.0, 0.0) + 3.f);
}

// The noise computed ahead while held is dropped when the noise settings change before the
// hold ends: the state is that of the settings it starts with.
TEST_F(VoxelWorldTest, ANoiseChangedWhileHeldGivesTheNewNoise) {
  SetHold(true);
  AVoxelWorld* Voxel = SpawnSmallWorld(6);
  // Gives the world frames in which to compute noise from the old settings before they change.
  TickFrames(20);
  Voxel->Noise.Amplitude = 123.f;
  Voxel->Noise.Octaves = 2;
  // The noise fields are written directly, so the world has to be told that its state is out of
  // date.
  Voxel->MarkStateChanged();
  TickFrames(3);
  SetHold(false);
  TickFrames(1);
  ASSERT_TRUE(TickUntil([&] { return Voxel->IsVoxelWorldReady(); }));
  // All three X values and Y = 100 fall on samples, so the heights can be compared with the noise
  // function under the new settings.
  for (const double X : {-800.0, 0.0, 300.0}) {
    float Height = 0.f;
    ASSERT_TRUE(Voxel->GetHeightAt(X, 100.0, Height));
    EXPECT_NEAR(Height, QD::Voxel::SampleNoiseHeight(Voxel->Noise, 6, X, 100.0), 0.01f) << X;
  }
}

TEST_F(VoxelWorldTest, DestroyedRuntimeDropsTheStateInProgress) {
  AVoxelWorld* Voxel = SpawnSmallWorld(9);
  Voxel->DestroyRuntime();
  // Leaves time for chunk jobs already under way to deliver; their results must not complete a
  // state or bring heights back.
  TickFrames(30);
  EXPECT_FALSE(Voxel->IsVoxelWorldReady());
  EXPECT_EQ(Voxel->GetNumCompletedStates(), 0);
  float Height = 0.f;
  EXPECT_FALSE(Voxel->GetHeightAt(0.0, 0.0, Height));

  // The seed changes while no runtime exists, and the new runtime has to pick it up.
  Voxel->Seed = 10;
  Voxel->CreateRuntime();
  ASSERT_TRUE(TickUntil([&] { return Voxel->IsVoxelWorldReady(); }));
  EXPECT_EQ(Voxel->GetRuntimeSeed(), 10);

  TArray<float> Heights;
  bool bDone = false;
  // The callback writes to locals of this test, so the test ticks until it has run before reading
  // them.
  Voxel->QueryHeights({FVector2D(10, 20), FVector2D(-30, 40)}, [&](TArray<float> Result) {
    Heights = std::move(Result);
    bDone = true;
  });
  ASSERT_TRUE(TickUntil([&] { return bDone; }));
  ASSERT_EQ(Heights.size(), 2u);
  // The point lies between samples, yet the match is exact: the query evaluates the noise at the
  // point rather than interpolating the field.
  EXPECT_EQ(Heights[1], QD::Voxel::SampleNoiseHeight(Voxel->Noise, 10, -30, 40));
}

// Sizes that would exhaust memory or stall the start-up refuse the whole map with its reason.
TEST_F(VoxelWorldTest, AMapWithVoxelSizesOutsideTheirRangesIsRefused) {
  // Each case sets one property out of range and expects the error to mention that property by
  // name.
  struct FCase {
    const char* Properties;
    const char* Reason;
  } Cases[] = {{R"("WorldExtent": 1e9)", "WorldExtent"},
               {R"("VoxelSize": 1e-30)", "VoxelSize"},
               {R"("ChunkSize": 1)", "ChunkSize"},
               {R"("ChunkSize": 0)", "ChunkSize"},
               {R"("WorldExtent": -5)", "WorldExtent"}};
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Properties);
    const FString Map = FString::Printf(
        R"({"Actors":[{"Class":"/Script/QDEngineVoxel.VoxelWorld","Name":"Terrain","Properties":{%s}}]})",
        Case.Properties);
    FString Error;
    // A refused map gives -1, whereas an accepted one gives the number of actors placed, as the
    // last check shows.
    EXPECT_EQ(FMapLoader::PlaceActorsFromText(*World, Map, "Test", &Error), -1);
    EXPECT_TRUE(Error.Contains(Case.Reason)) << *Error;
    // An actor may have been spawned before the refusal; if so it must be on its way out. With no
    // actor left the loop has nothing to check.
    for (AVoxelWorld* Voxel : TActorRange<AVoxelWorld>(World)) EXPECT_TRUE(Voxel->IsActorBeingDestroyed());
  }
  // The same map text with values in range loads, so the refusals above come from the values and
  // not from the form of the map.
  FString Error;
  EXPECT_EQ(FMapLoader::PlaceActorsFromText(
                *World,
                R"({"Actors":[{"Class":"/Script/QDEngineVoxel.VoxelWorld","Name":"Fine","Properties":{"VoxelSize":100,"ChunkSize":32,"WorldExtent":12800}}]})",
                "Test", &Error),
            1)
      << *Error;
}

}  // namespace
