// Voxel diagnostics and script libraries: the stamp tie report, the camera freeze and the voxel
// query library.
#include <gtest/gtest.h>

#include "Core/Console.h"
#include "Framework/Pawn.h"
#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "KestruneGame/Voxel/QD_VoxelCameraFreezeSubsystem.h"
#include "KestruneGame/Voxel/QD_VoxelQueryFunctionLibrary.h"
#include "KestruneGame/Voxel/QD_VoxelStampTieReport.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGComponent.h"
#include "Testing/EngineTestFixture.h"
#include "Voxel/LatentActionManager.h"
#include "Voxel/VoxelStamps.h"
#include "World/World.h"

namespace {

class VoxelDiagnosticsTest : public FEngineTestFixture {
 protected:
  void TearDown() override {
    // Console variables are global and outlive the test, so their values are put back here. gtest
    // runs TearDown even after a failed assertion, which keeps one test's settings out of the
    // next.
    KestruneConsoleVariables::CVarks_Voxel_StampTies_Mode->Set(0);
    KestruneConsoleVariables::CVarks_Voxel_StampTies_IgnoreHash->Set(0);
    KestruneConsoleVariables::CVarks_Voxel_StampTies_MaxLogged->Set(40);
    FEngineTestFixture::TearDown();
  }
  // Builds a registered height stamp on an actor of its own. The component becomes the root before
  // the actor is moved, since an actor's location is that of its root. It is registered last, with
  // the stamp data already filled in.
  UVoxelStampComponent* AddStamp(const FVector& Location, int32 Seed) {
    auto* Holder = World->SpawnActor<AActor>();
    auto* Component = NewObject<UVoxelStampComponent>(Holder);
    Holder->SetRootComponent(Component);
    Holder->SetActorLocation(Location);
    FVoxelHeightStamp Stamp;
    // The size is the full width, centred on the location: at X=100 the stamp covers -400 to 600.
    Stamp.SizeX = Stamp.SizeY = 1000.f;
    Stamp.Seed = Seed;
    Component->Stamp = FInstancedStruct::Make(Stamp);
    Component->RegisterComponent();
    return Component;
  }
};

TEST_F(VoxelDiagnosticsTest, IdenticalOverlappingStampsAreOneTieGroup) {
  KestruneConsoleVariables::CVarks_Voxel_StampTies_Mode->Set(1);
  AddStamp(FVector(100, 0, 0), 1);
  AddStamp(FVector(100, 0, 0), 1);
  // This one differs from the first two only in location and stays out of their group, so the
  // report counts 3 stamps but only 2 tied.
  AddStamp(FVector(5000, 0, 0), 1);
  QD_StampTies::ReportStampTies(World, "a");
  EXPECT_TRUE(Log.Contains("Voxel stamp ties 'a': 3 stamps, 1 tie groups holding 2 stamps, 1 overlapping tied pairs."));
  EXPECT_TRUE(Log.ContainsSubstring("Voxel stamp ties 'a': overlapping pair 1 at X=100.000 Y=0.000 Z=0.000"));

  Log.Clear();
  AddStamp(FVector(100, 0, 0), 2);  // another hash at the same key otherwise
  QD_StampTies::ReportStampTies(World, "b");
  EXPECT_TRUE(Log.Contains("Voxel stamp ties 'b': 4 stamps, 1 tie groups holding 2 stamps, 1 overlapping tied pairs."));
  // With the hash left out, the stamp of seed 2 joins the group. Three stamps overlapping one
  // another make 3 * 2 / 2 = 3 pairs.
  KestruneConsoleVariables::CVarks_Voxel_StampTies_IgnoreHash->Set(1);
  QD_StampTies::ReportStampTies(World, "c");
  EXPECT_TRUE(
      Log.Contains("Voxel stamp ties 'c': 4 stamps, 1 tie groups holding 3 stamps, 3 overlapping tied pairs (hash ignored)."));

  // The hash is still ignored here, so the five new stamps join the three already at this place,
  // which gives the group of 8.
  for (int32 I = 0; I < 5; ++I) AddStamp(FVector(100, 0, 0), 1);
  Log.Clear();
  QD_StampTies::ReportStampTies(World, "d");
  EXPECT_TRUE(Log.ContainsSubstring("group 1, 8 stamps")) << "8 stamps with one key";
  EXPECT_TRUE(Log.ContainsSubstring(", ...")) << "more than six names are cut";
  KestruneConsoleVariables::CVarks_Voxel_StampTies_MaxLogged->Set(0);
  Log.Clear();
  QD_StampTies::ReportStampTies(World, "e");
  EXPECT_EQ(Log.GetLines().size(), 1u) << "only the summary";
  // Mode 0 turns the report off altogether, so even the summary line is missing.
  KestruneConsoleVariables::CVarks_Voxel_StampTies_Mode->Set(0);
  Log.Clear();
  QD_StampTies::ReportStampTies(World, "f");
  EXPECT_TRUE(Log.GetLines().empty());
}

// One record per stamp reference: the caller's name, the stamp's type, layer, priority, blend
// mode, location, its component, and boxes in world space; nothing for a reference that names
// no registered stamp.
TEST_F(VoxelDiagnosticsTest, AStampRecordDescribesTheStampItsReferenceNames) {
  UVoxelStampComponent* Component = AddStamp(FVector(100, 200, 0), 1);
  TArray<QD_StampTies::FStampRecord> Records;
  // INDEX_NONE refers to the component's own stamp. An index of 0 or more asks for an instance,
  // which a plain stamp component does not have, as the "Instance" case below shows.
  QD_StampTies::BuildVoxelStampRecord("First", {Component, INDEX_NONE}, Records);
  ASSERT_EQ(Records.size(), 1u);
  const QD_StampTies::FStampRecord& Record = Records[0];
  EXPECT_EQ(Record.Name, "First");
  EXPECT_EQ(Record.StampType, "VoxelHeightStamp");
  EXPECT_NE(Record.Layer, nullptr) << "the height stamps' default layer";
  EXPECT_EQ(Record.Priority, 0);
  EXPECT_EQ(Record.BlendMode, static_cast<int32>(EVoxelBlendMode::Max));
  EXPECT_EQ(Record.Location, FVector(100, 200, 0));
  EXPECT_EQ(Record.Object, Component);
  ASSERT_EQ(Record.WorldBounds.size(), 1u);
  // Half of the 1000 size on each side of (100, 200) gives X from -400 to 600 and Y from -300 to
  // 700. This stamp adds no height, so both Z values are 0.
  EXPECT_EQ(Record.WorldBounds[0].Min, FVector(-400, -300, 0));
  EXPECT_EQ(Record.WorldBounds[0].Max, FVector(600, 700, 0));

  // An empty reference, an instance of a plain stamp component, an unregistered component.
  auto* Unregistered = NewObject<UVoxelStampComponent>(World->SpawnActor<AActor>());
  QD_StampTies::BuildVoxelStampRecord("Empty", {}, Records);
  QD_StampTies::BuildVoxelStampRecord("Instance", {Component, 0}, Records);
  QD_StampTies::BuildVoxelStampRecord("Unregistered", {Unregistered, INDEX_NONE}, Records);
  // The builder appends to the array, so a count still at one shows that none of the three
  // references added a record.
  EXPECT_EQ(Records.size(), 1u);
}

TEST(VoxelStampTiesTest, TouchingBoxesOverlapAtTheSmallestIntersectionCentre) {
  QD_StampTies::FStampRecord A, B;
  // Three pairs of boxes touch: A's first with B's first at x=10, A's first with B's second at
  // x=0, and A's second with B's second at x=-10. Each shared face has its centre at y=5, z=5, and
  // the smallest x decides, giving (-10, 5, 5).
  A.WorldBounds = {FBox(FVector(0, 0, 0), FVector(10, 10, 10)), FBox(FVector(-20, 0, 0), FVector(-10, 10, 10))};
  B.WorldBounds = {FBox(FVector(10, 0, 0), FVector(20, 10, 10)), FBox(FVector(-10, 0, 0), FVector(0, 10, 10))};
  FVector Center;
  ASSERT_TRUE(QD_StampTies::FindOverlapPoint(A, B, Center));
  EXPECT_EQ(Center, FVector(-10, 5, 5)) << "the smallest x of the touching faces";
  // With A's second box removed, A ends at x=10 and B begins at x=11. The gap of 1 is enough for
  // no overlap.
  B.WorldBounds = {FBox(FVector(11, 0, 0), FVector(20, 10, 10))};
  A.WorldBounds.pop_back();
  EXPECT_FALSE(QD_StampTies::FindOverlapPoint(A, B, Center));
}

TEST_F(VoxelDiagnosticsTest, TheCameraIsReleasedAfterItsNextUpdateAndAtTeardown) {
  auto* Freeze = World->GetSubsystem<UQD_VoxelCameraFreezeSubsystem>();
  ASSERT_NE(Freeze, nullptr);
  IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable("voxel.FreezeCamera");
  Freeze->FreezeVoxelCamera(true);
  // Asking again while frozen does nothing more, so the request is logged once.
  Freeze->FreezeVoxelCamera(true);
  EXPECT_EQ(Log.Count("Voxel camera frozen: requested."), 1);
  EXPECT_TRUE(Variable->GetBool());
  // A release only becomes pending here and takes effect in a later Tick. Freezing again before
  // that withdraws it, so the camera stays frozen and no second freeze is logged.
  Freeze->FreezeVoxelCamera(false);
  Freeze->FreezeVoxelCamera(true);  // before any camera update: the release is cancelled
  Freeze->Tick(0.f);
  EXPECT_TRUE(Freeze->IsVoxelCameraFrozen());
  EXPECT_EQ(Log.Count("Voxel camera frozen: requested."), 1);
  Freeze->FreezeVoxelCamera(false);
  Freeze->Tick(0.f);  // no player controller: released at once
  EXPECT_TRUE(Log.Contains("Voxel camera released: released, camera back on the player's view."));
  EXPECT_FALSE(Variable->GetBool());

  Freeze->FreezeVoxelCamera(true);
  // Freezing again first makes the teardown release a camera that is really held. World is then
  // cleared so that nothing later uses the destroyed world, while the variable can still be read
  // because it belongs to the console manager.
  World->DestroyWorld();
  World = nullptr;
  EXPECT_TRUE(Log.Contains("Voxel camera released: world teardown."));
  EXPECT_FALSE(Variable->GetBool());
}

TEST_F(VoxelDiagnosticsTest, BiomeLocationsAndQueryResults) {
  auto* Volume = World->SpawnActor<APCGVolume>();
  Volume->Tags.push_back("StepTerrain");
  auto* Stamps = NewObject<UVoxelInstancedStampComponent>(Volume);
  Stamps->Template = FInstancedStruct::Make(FVoxelHeightStamp());
  // The search for "forest" ignores case and matches anywhere in the name, so it finds the first
  // two and not "Forst".
  const FString Names[] = {"Forest_A", "DeepForest", "Forst"};
  TArray<UVoxelFloatMetadata*> Metadata;
  for (int32 I = 0; I < 3; ++I) {
    Metadata.push_back(NewObject<UVoxelFloatMetadata>(GetTransientPackage(), FName(Names[I])));
    FVoxelStampInstance Instance;
    // The instances stand at X = 1000, 2000 and 3000, so each returned location tells which
    // metadata matched. The one at 3000 must be missing from the result.
    Instance.Transform.SetLocation(FVector(1000.0 * (I + 1), 0, 0));
    Instance.Metadata.push_back({Metadata.back(), 1.f});
    Stamps->Instances.push_back(Instance);
  }
  // Registered only after the template and all three instances are in place.
  Stamps->RegisterComponent();
  auto* Pawn = World->SpawnActor<APawn>();
  EXPECT_EQ(UQD_VoxelQueryFunctionLibrary::GetBiomeLocations(Pawn, "forest"),
            (TArray<FVector>{FVector(1000, 0, 0), FVector(2000, 0, 0)}));

  FVoxelQueryResult Result;
  EXPECT_EQ(UQD_VoxelQueryFunctionLibrary::GetMetadataFromQueryResult(Result), nullptr);
  Result.MetadataToValue[Metadata[0]].Float = 0.3f;
  // Two entries tie at 0.7, and the one added first is expected to win.
  Result.MetadataToValue[Metadata[1]].Float = 0.7f;
  Result.MetadataToValue[Metadata[2]].Float = 0.7f;
  EXPECT_EQ(UQD_VoxelQueryFunctionLibrary::GetMetadataFromQueryResult(Result), Metadata[1]) << "the first of the largest";
  EXPECT_EQ(UQD_VoxelQueryFunctionLibrary::GetFloatFromQueryResult(Result, Metadata[0]), 0.3f);
  EXPECT_EQ(UQD_VoxelQueryFunctionLibrary::GetFloatFromQueryResult(Result, NewObject<UVoxelFloatMetadata>()), 0.f)
      << "a metadata the result does not hold reads 0";

  // A query filed under the pawn's root; cancelling another component touches nothing.
  UActorComponent* Queried = Stamps;
  // No frame is ticked between starting the query and cancelling it, so it stays pending until the
  // matching cancel call removes it.
  ASSERT_TRUE(QD::Voxel::StartLatentQuery(Queried, FVoxelStackLayer(QD::Voxel::GetDefaultStack(), QD::Voxel::GetDefaultHeightLayer()),
                                          FVector2D(0, 0), {}, [](const FVoxelQueryResult&) {}));
  EXPECT_TRUE(UQD_VoxelQueryFunctionLibrary::HasPendingComponentQuery(Queried));
  UQD_VoxelQueryFunctionLibrary::CancelComponentQuerySafe(Volume->GetPCGComponent());
  EXPECT_TRUE(UQD_VoxelQueryFunctionLibrary::HasPendingComponentQuery(Queried));
  UQD_VoxelQueryFunctionLibrary::CancelComponentQuerySafe(Queried);
  EXPECT_FALSE(UQD_VoxelQueryFunctionLibrary::HasPendingComponentQuery(Queried));
  for (UVoxelFloatMetadata* Entry : Metadata) Entry->MarkAsGarbage();
}

}  // namespace
