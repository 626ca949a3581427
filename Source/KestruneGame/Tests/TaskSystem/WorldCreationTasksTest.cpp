// The world-creation tasks one by one, the shipped voxel task collection, and the terrain
// probe's grid and dump files.
#include <gtest/gtest.h>

#include "QD_ProximitySpawningSubsystem.h"

#include <functional>

#include "Core/Console.h"
#include "Core/FileManager.h"
#include "Core/Hash.h"
#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "Core/Paths.h"
#include "Object/DataAssetLoader.h"
#include "Object/StrongObjectPtr.h"
#include "Object/UObjectGlobals.h"
#include "QD_TasksCollection.h"
#include "KestruneGame/TaskSystem/QD_FinalizeWorldLoad_Task.h"
#include "KestruneGame/TaskSystem/QD_WorldCreationTasks.h"
#include "KestruneGame/TaskSystem/QD_WorldGenerationStage_Task.h"
#include "KestruneGame/TaskSystem/QD_WorldWaitTasks.h"
#include "Testing/EngineTestFixture.h"
#include "KestruneGame/Voxel/QD_VoxelTerrainProbe.h"
#include "KestruneGame/Voxel/QD_VoxelWorldSettings.h"
#include "Voxel/VoxelWorld.h"
#include "World/World.h"

namespace {

// Checks the pieces of world creation at three levels: the shipped settings and task collection as
// loaded from config and asset, the terrain probe's functions on plain numbers, and single tasks
// in a live test world. The live tests call a task's hooks directly, with OnTaskCreated before
// OnStartTask where both matter, and tick frames while the voxel world works. Console variables
// steer the waits, the voxel hold and the probe and keep their values between tests, so the
// fixture resets them in TearDown.
TEST(VoxelWorldSettingsTest, TheShippedCollectionBuildsAVoxelWorldInTheRequiredOrder) {
  auto* Settings = NewObject<UQD_VoxelWorldSettings>(GetTransientPackage());
  Settings->LoadConfig();
  EXPECT_EQ(Settings->VoxelTaskCollectionId.ToString(), "TasksCollection:TC_VoxelWorld");
  EXPECT_FLOAT_EQ(Settings->WaterLevel, -20000.f);
  Settings->MarkAsGarbage();
  auto* Collection = Cast<UQD_TasksCollection>(FDataAssetLoader::LoadAsset("/Game/Tasks/TC_VoxelWorld.TC_VoxelWorld"));
  ASSERT_NE(Collection, nullptr);
  // INDEX_NONE is -1 and marks a stage not found.
  int32 BeforeFoliage = INDEX_NONE, Finalize = INDEX_NONE, Begin = INDEX_NONE;
  for (size_t Index = 0; Index < Collection->Tasks.size(); ++Index) {
    UQD_Task* Task = Collection->Tasks[Index].Get();
    ASSERT_NE(Task, nullptr) << "every class of the collection exists, entry " << Index;
    if (Cast<UQD_WorldGenerationStageBegin_Task>(Task)) Begin = static_cast<int32>(Index);
    if (Cast<UQD_WorldGenerationStageBeforeFoliage_Task>(Task)) BeforeFoliage = static_cast<int32>(Index);
    if (Cast<UQD_FinalizeWorldLoad_Task>(Task)) Finalize = static_cast<int32>(Index);
  }
  EXPECT_NE(Begin, INDEX_NONE);
  // This also proves that the foliage stage exists: a missing one would stay at -1, which no found
  // index is below. The next check does the same for the finalize task.
  EXPECT_LT(Begin, BeforeFoliage);
  EXPECT_LT(BeforeFoliage, Finalize) << "the holds are released before Finalize World Load";
}

TEST(TerrainProbeGridTest, SamplesSitOnMultiplesOfTheSpacing) {
  struct FCase {
    const char* Name;
    FVector Center;
    double Half;
    float Spacing;
    size_t Count;
    FVector2D First;
  };
  // In the second case X runs from -750 to 1250 and holds the multiples -500, 0, 500 and 1000,
  // while Y holds five from -1000 to 1000, giving 4 x 5 = 20. In the third, Y runs from -95 to 105
  // and holds 0 and 100, with three values in X, giving 6.
  const FCase Cases[] = {
      {"centre on a grid line keeps both borders", FVector(0, 0, 0), 1000, 500, 25, FVector2D(-1000, -1000)},
      {"centre between lines", FVector(250, 0, 0), 1000, 500, 20, FVector2D(-500, -1000)},
      {"explicit (0, 5) centre", FVector(0, 5, 0), 100, 100, 6, FVector2D(-100, 0)},
  };
  for (const FCase& Case : Cases) {
    const TArray<FVector2D> Points =
        QD_TerrainProbe::BuildGridSamplePoints(Case.Center, FVector2D(Case.Half, Case.Half), Case.Spacing);
    ASSERT_EQ(Points.size(), Case.Count) << Case.Name;
    EXPECT_EQ(Points[0], Case.First) << Case.Name;
    EXPECT_LT(Points[0].Y, Points[1].Y) << "Y is the inner loop";
  }
  // Some 200 million lines per axis would be asked for here; the function answers with an empty
  // list and does not try to build them.
  EXPECT_TRUE(QD_TerrainProbe::BuildGridSamplePoints(FVector::ZeroVector, FVector2D(1e9, 1e9), 10.f).empty())
      << "a grid far beyond any probe is refused";
}

TEST(TerrainProbeGridTest, TheHeightCrcIsZlibsCrcOfTheQuantisedHeights) {
  EXPECT_EQ(QD_TerrainProbe::ComputeHeightCrc({}), 0u);
  // 1.25 -> 13 (0D 00 00 00); -0.04 -> 0; crc32 of those 8 bytes.
  const uint8 Bytes[] = {0x0D, 0, 0, 0, 0, 0, 0, 0};
  // Heights are counted in tenths and rounded, 1.25 to 12.5 to 13, and each is hashed as a
  // four-byte integer with the lowest byte first. No heights at all give 0.
  EXPECT_EQ(QD_TerrainProbe::ComputeHeightCrc({1.25f, -0.04f}), FCrc::MemCrc32(Bytes, 8));
}

TEST(TerrainProbeGridTest, MetadataAddsASurfaceCrcAndOnePerMetadataCountingMissingValues) {
  FLogCapture Log;
  QD_TerrainProbe::FProbeRequest Request;
  Request.Label = "meta";
  FVoxelMetadataRef Forest;
  Forest.Name = FName("VM_Forest");
  Request.Metadata = {Forest};
  const TArray<float> Heights = {1.f, 2.f, 3.f};
  // Three heights but only two metadata values, so the third sample counts as missing and must be
  // reported, not read past the end.
  QD_TerrainProbe::ReportProbe(Request, {}, Heights, {{0.5f, 0.25f}});
  const FString First = Log.GetLines().back().Message;
  EXPECT_NE(First.find(", surface CRC "), FString::npos) << First;
  EXPECT_NE(First.find(", VM_Forest CRC "), FString::npos) << First;
  EXPECT_NE(First.find(" (1 missing)"), FString::npos) << "the third sample has no value: " << First;
  // The same inputs give the same line's CRCs; another value another CRC.
  QD_TerrainProbe::ReportProbe(Request, {}, Heights, {{0.5f, 0.25f}});
  // Cuts off everything before the surface CRC, so that only the part with the checksums is
  // compared.
  const auto Crcs = [](const FString& Line) { return Line.substr(Line.find(", surface CRC ")); };
  EXPECT_EQ(Crcs(Log.GetLines().back().Message), Crcs(First));
  // Now every sample has a value and the second one differs, so the missing note must go and the
  // checksums must change.
  QD_TerrainProbe::ReportProbe(Request, {}, Heights, {{0.5f, 0.75f, 1.f}});
  EXPECT_EQ(Log.GetLines().back().Message.find("missing"), FString::npos);
  EXPECT_NE(Crcs(Log.GetLines().back().Message), Crcs(First));
}

class WorldCreationTasksTest : public FEngineTestFixture {
 protected:
  // Everything set here would otherwise carry over into the next test, such as a voxel hold or an
  // enabled probe, and a failed assertion skips any reset in a test body.
  void TearDown() override {
    IConsoleManager::Get().FindConsoleVariable("voxel.HoldNewStates")->Set(false);
    KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_Enabled->Set(0);
    KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_DumpDirectory->Set(FString());
    KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_DumpLabel->Set(FString());
    KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_LayerPath->Set(FString());
    KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_CenterX->Set(0.f);
    KestruneConsoleVariables::CVarks_Tasks_WaitVoxelLandscape_Mode->Set(0);
    Tasks.clear();
    FEngineTestFixture::TearDown();
  }
  // Kept alive across the frames' collections until the test ends.
  template <class T>
  T* MakeTask() {
    T* Task = NewObject<T>(World);
    Tasks.emplace_back(Task);
    return Task;
  }
  TArray<TStrongObjectPtr<UQD_Task>> Tasks;
  AVoxelWorld* SpawnSmallVoxelWorld() {
    FActorSpawnParameters Params;
    // Construction is deferred so that the chunk size and extent are in place before
    // FinishSpawning brings the voxel world up. The small size keeps the number of frames until it
    // is ready low.
    Params.bDeferConstruction = true;
    auto* Voxel = World->SpawnActor<AVoxelWorld>(Params);
    Voxel->ChunkSize = 8;
    Voxel->WorldExtent = 800.0;
    Voxel->SeedFunctionName = FName();
    Voxel->FinishSpawning(FTransform::Identity);
    return Voxel;
  }
  bool TickUntil(const std::function<bool()>& Done, int32 MaxFrames = 100000) {
    for (int32 Frame = 0; Frame < MaxFrames && !Done(); ++Frame) TickFrames(1);
    return Done();
  }
};

// The disabled state belongs to QD_WorldStartup and not to the task, so a second task can lift
// what the first one set.
TEST_F(WorldCreationTasksTest, RenderingAndVoxelTasksWithoutAVoxelWorldFinishAtOnce) {
  auto* Disable = MakeTask<UQD_DisableWorldRendering_Task>();
  Disable->OnStartTask();
  EXPECT_TRUE(Disable->IsFinished());
  EXPECT_TRUE(QD_WorldStartup::IsWorldRenderingDisabled());
  auto* Enable = MakeTask<UQD_EnableWorldRendering_Task>();
  Enable->OnStartTask();
  EXPECT_TRUE(Enable->IsFinished()) << "nothing to wait for";
  EXPECT_FALSE(QD_WorldStartup::IsWorldRenderingDisabled());
  EXPECT_FALSE(Log.ContainsSubstring("voxel landscape"));

  // A voxel world spawned after the task was created is not its business.
  auto* Generate = MakeTask<UQD_GenerateVoxelWorld_Task>();
  // The task settles at creation which voxel world it works on. The spawn below comes between
  // creation and start on purpose, so the start must still report that none was found.
  Generate->OnTaskCreated();
  SpawnSmallVoxelWorld();
  Generate->OnStartTask();
  EXPECT_TRUE(Generate->IsFinished());
  EXPECT_TRUE(Log.Contains("UQD_GenerateVoxelWorld_Task::OnStartTask: No VoxelWorld found in the current world."));
}

TEST_F(WorldCreationTasksTest, StartAISpawningStartsProximitySpawningOnTheAuthority) {
  auto* Spawning = World->GetSubsystem<UQD_ProximitySpawningSubsystem>();
  ASSERT_NE(Spawning, nullptr);
  // Checked first so that the later true can only come from the task.
  EXPECT_FALSE(Spawning->IsSpawningStarted());
  auto* Start = MakeTask<UQD_StartAISpawning_Task>();
  Start->OnStartTask();
  EXPECT_TRUE(Start->IsFinished());
  EXPECT_TRUE(Spawning->IsSpawningStarted());
}

TEST_F(WorldCreationTasksTest, WaitsFollowTheVoxelWorldsState) {
  AVoxelWorld* Voxel = SpawnSmallVoxelWorld();
  // A precondition: had the voxel world already settled, both waits below would finish at once and
  // prove nothing.
  ASSERT_TRUE(Voxel->IsProcessingNewState());
  auto* Enable = MakeTask<UQD_EnableWorldRendering_Task>();
  Enable->OnStartTask();
  EXPECT_FALSE(Enable->IsFinished());
  EXPECT_TRUE(Log.Contains(
      "UQD_EnableWorldRendering_Task::OnStartTask: voxel landscape still processing, waiting before enabling world rendering."));

  // Mode 1 outside any collection waits as mode 0 does.
  KestruneConsoleVariables::CVarks_Tasks_WaitVoxelLandscape_Mode->Set(1);
  auto* Wait = MakeTask<UQD_WaitVoxelLandscape_Task>();
  Wait->OnTaskCreated();
  Wait->OnStartTask();
  EXPECT_FALSE(Wait->IsFinished());
  // Both tasks wait on the same voxel world, so one loop covers them.
  ASSERT_TRUE(TickUntil([&] { return Wait->IsFinished() && Enable->IsFinished(); }));
  EXPECT_TRUE(Log.ContainsSubstring("UQD_EnableWorldRendering_Task::OnStartTask: voxel landscape ready after"));

  // By now the voxel world is ready, which is why the skip message says that none is processing.
  // Mode 2 has to finish the task within its start, with no frame ticked.
  KestruneConsoleVariables::CVarks_Tasks_WaitVoxelLandscape_Mode->Set(2);
  auto* Skipped = MakeTask<UQD_WaitVoxelLandscape_Task>();
  Skipped->OnTaskCreated();
  Skipped->OnStartTask();
  EXPECT_TRUE(Skipped->IsFinished());
  EXPECT_TRUE(Log.Contains(
      "Wait For Voxel Landscape skipped (ks.Tasks.WaitVoxelLandscape.Mode=2); a voxel world is not processing a new state."));
}

TEST_F(WorldCreationTasksTest, TheVoxelHoldLogsOnlyChanges) {
  // Clearing a hold that is not set changes nothing and so must not log.
  UQD_WorldGenerationStage_Task::SetVoxelHoldNewStates(false);
  EXPECT_FALSE(Log.ContainsSubstring("voxel.HoldNewStates"));
  UQD_WorldGenerationStage_Task::SetVoxelHoldNewStates(true);
  // The repeated call finds the hold already set, so the count below stays at one.
  UQD_WorldGenerationStage_Task::SetVoxelHoldNewStates(true);
  EXPECT_EQ(Log.Count("World generation stage: voxel.HoldNewStates set"), 1);
  UQD_WorldGenerationStage_Task::SetVoxelHoldNewStates(false);
  EXPECT_EQ(Log.Count("World generation stage: voxel.HoldNewStates cleared"), 1);
}

// Two probes run with the same settings and differ only in label, so the dump filter alone decides
// which one leaves a file.
TEST_F(WorldCreationTasksTest, TheProbeDumpsOnlyMatchingLabelsAndFallsBackToTheSettingsLayer) {
  SpawnSmallVoxelWorld();
  const FString Layer = "Terrain";  // the settings layer: the default stack's height layer
  const FString Directory = FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), "Probe"));
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_Enabled->Set(1);
  // Moving the centre to 1 makes the grid uneven. With a half extent of 100 and a spacing of 10, X
  // runs from -99 to 101 and holds the 20 multiples from -90 to 100, while Y holds 21 from -100 to
  // 100, which gives the 420 samples expected below.
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_CenterX->Set(1.f);
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_HalfExtentCm->Set(50.f);  // raised to 100
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_SpacingCm->Set(1.f);      // raised to 10
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_DumpDirectory->Set(Directory);
  // Written in another case than the probe's label 'stage End', which must match all the same.
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_DumpLabel->Set(FString("STAGE end"));
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_LayerPath->Set(FString("/Game/NoSuchLayer"));
  QD_TerrainProbe::RunTerrainProbe(World, "stage Begin");
  QD_TerrainProbe::RunTerrainProbe(World, "stage End");
  // Results arrive over later frames. Both reports are awaited, since looking for the absent file
  // before the first probe has reported would prove nothing.
  ASSERT_TRUE(TickUntil([&] {
    return Log.ContainsSubstring("samples written to") && Log.ContainsSubstring("Voxel terrain probe 'stage Begin': 420");
  }));
  EXPECT_TRUE(Log.Contains("Voxel terrain probe 'stage End': layer '/Game/NoSuchLayer' not found, using the settings layer."));
  // The line is in whole metres: 200 cm become 2 m and the 10 cm spacing becomes 0 m.
  EXPECT_TRUE(Log.ContainsSubstring("Voxel terrain probe 'stage Begin': 420 samples, 2 m square at 0 m spacing"));
  EXPECT_FALSE(IFileManager::Get().FileExists(*FPaths::Combine(Directory, "stage Begin_" + Layer + ".txt")));
  FString Text;
  ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *FPaths::Combine(Directory, "stage End_" + Layer + ".txt")));
  // The first sample is the lowest X and lowest Y of the grid, written as position first; X starts
  // at -90 because -100 lies outside the shifted square.
  EXPECT_TRUE(Text.StartsWith("-90 -100 ")) << *Text.Left(20);
  // Extent and spacing are not among the variables TearDown resets, so they are set again here.
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_HalfExtentCm->Set(100000.f);
  KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_SpacingCm->Set(1000.f);
}

}  // namespace
