// The interactable foliage component in the instance grid, its custom data, and the settings
// and helpers that go with foliage meshes.

#include <gtest/gtest.h>

#include "Audio/AudioComponent.h"
#include "FoliageTestTypes.h"
#include "Core/FileManager.h"
#include "KestruneGame/Foliage/QD_FoliageReplacementWorldSubsystem.h"
#include "KestruneGame/Foliage/QD_InteractableFoliageActor.h"
#include "World/ActorIterator.h"
#include "World/MapLoader.h"
#include "KestruneGame/Foliage/QD_FoliageStaticMeshActorSettings.h"
#include "KestruneGame/Foliage/QD_StaticMeshActor.h"
#include "KestruneGame/Foliage/QD_StaticMeshActorSettings.h"
#include "KestruneGame/FunctionLibraries/QD_AudioFunctionLibrary.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "Object/UObjectGlobals.h"
#include "QD_GridQuerySubsystem.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {

// Checks that foliage instances and their items in the query grid stay in step. The grid finds an
// instance by its place and returns its index, so each removal or skipped addition that shifts
// indices must also update the items, the physics bodies and the custom data. The tests change a
// component and then query a small box around a known position to see which index comes back.
// Helper functions, versioned settings and a foliage entry from a real map are covered after that.
class FoliageComponentTest : public FEngineTestFixture {
 protected:
  TArray<FQD_GridQueryItem> Query(const FBox& Box) {
    TArray<FQD_GridQueryItem> Results;
    UWorld::GetSubsystem<UQD_GridQuerySubsystem>(World)->QueryByTag(
        Box, Results, UKestruneTags::Get()->TagGridQuery.GridQuery_InstancedFoliage, 0.f, true);
    return Results;
  }
  // As a member it exists before the world is set up and goes after the world is torn down, so the
  // tag holds for the whole test.
  FoliageTest::FScopedFoliageTag Tag;
};

TEST_F(FoliageComponentTest, RemovalMovesTheLastInstanceAndItsGridItemIntoTheSlot) {
  AFoliageTestActor* Actor = FoliageTest::Spawn(World, FVector::ZeroVector, 10);
  UQD_InteractableFoliageStaticMeshComponent* Foliage = Actor->Foliage.Get();
  ASSERT_NE(Foliage->GetGridQueryManager(), nullptr);
  EXPECT_EQ(Foliage->InstanceBodies.size(), 10u);
  // Instances stand 100 units apart along X, so this box holds only the last of the ten, index 9
  // at x = 900.
  const FBox NineBox(FVector(895, -5, -5), FVector(905, 5, 5));
  ASSERT_EQ(Query(NineBox).size(), 1u);

  // Removal fills the gap with the last instance instead of shifting the rest: index 9 moves to 3.
  // Its grid item must then report 3, or a later query would lead to an instance that no longer
  // exists.
  ASSERT_TRUE(Foliage->RemoveInstance(3));
  EXPECT_EQ(Foliage->GetInstanceCount(), 9);
  EXPECT_EQ(FoliageTest::InstanceLocation(Foliage, 3), FVector(900, 0, 0));
  const TArray<FQD_GridQueryItem> Moved = Query(NineBox);
  ASSERT_EQ(Moved.size(), 1u);
  EXPECT_EQ(Moved[0].InstanceIndex, 3);
  // This is where the removed instance stood, at x = 300; its own item must be gone as well.
  EXPECT_TRUE(Query(FBox(FVector(295, -5, -5), FVector(305, 5, 5))).empty());
  EXPECT_EQ(Foliage->InstanceBodies.size(), 9u);
}

TEST_F(FoliageComponentTest, AddsSkipRecordedRemovalsWithTheirCustomData) {
  AFoliageTestActor* Actor = FoliageTest::Spawn(World, FVector::ZeroVector, 2);
  UQD_InteractableFoliageStaticMeshComponent* Foliage = Actor->Foliage.Get();
  auto* Replacement = UQD_FoliageReplacementWorldSubsystem::Get(World);
  Replacement->RegisterRemovedInstance(Foliage, 1, 0.f);  // records x = 100
  ASSERT_EQ(Foliage->GetInstanceCount(), 1);
  // Set after the removal, so the one instance left gets a single float of 0, the first value in
  // the array compared below.
  Foliage->SetNumCustomDataFloats(1);

  const TArray<FTransform> Five = {FTransform(FVector(1000, 0, 0)), FTransform(FVector(100, 0, 0)), FTransform(FVector(1100, 0, 0)),
                                   FTransform(FVector(102, 0, 0)),  // snaps to the same plant
                                   FTransform(FVector(1200, 0, 0))};
  // The entries at x = 100 and x = 102 match the recorded removal and are dropped with their
  // values 2 and 4. One old instance and three new ones make 4, holding 0, 1, 3 and 5.
  Foliage->AddInstancesWithCustomData(Five, {1, 2, 3, 4, 5}, false, true);
  ASSERT_EQ(Foliage->GetInstanceCount(), 4);
  EXPECT_EQ(Foliage->PerInstanceSMCustomData, (TArray<float>{0, 1, 3, 5}));
  // Starts at 1 because instance 0 was there before. The grid must hold the index in the component
  // and not the one in the input: x = 1200 was input 4 but is instance 3.
  for (int32 Index = 1; Index <= 3; ++Index) {
    const FVector L = FoliageTest::InstanceLocation(Foliage, Index);
    const TArray<FQD_GridQueryItem> Items = Query(FBox(L - FVector(1.0), L + FVector(1.0)));
    ASSERT_EQ(Items.size(), 1u) << Index;
    EXPECT_EQ(Items[0].InstanceIndex, Index);
  }
}

TEST_F(FoliageComponentTest, CustomDataReadsPastTheInstanceBlockAndEndPlayLeavesNoManager) {
  AFoliageTestActor* Actor = FoliageTest::Spawn(World, FVector::ZeroVector, 2);
  UQD_InteractableFoliageStaticMeshComponent* Foliage = Actor->Foliage.Get();
  Foliage->SetNumCustomDataFloats(12);
  Foliage->SetCustomDataValue(1, 0, 7.f);
  // Values lie in one flat array, 12 to an instance. Instance 0 with index 12 lands on 0 x 12 + 12
  // = 12, which is the first value of instance 1.
  EXPECT_EQ(Foliage->GetCustomDataValue(0, 12), 7.f);  // the index is not checked against the count
  // 1 x 12 + 12 = 24 is the size of the whole array, so this read lies past its end and gives 0.
  EXPECT_EQ(Foliage->GetCustomDataValue(1, 12), 0.f);

  // The id is read while the component still has its manager, as the lookup after the actor is
  // destroyed needs it.
  const int32 ManagerId = Foliage->GetGridQueryManager()->GetManagerID();
  auto* Grid = UWorld::GetSubsystem<UQD_GridQuerySubsystem>(World);
  ASSERT_NE(Grid->GetManager(ManagerId), nullptr);
  Actor->Destroy();
  EXPECT_EQ(Grid->GetManager(ManagerId), nullptr);
  EXPECT_TRUE(Query(FBox(FVector(-50.0), FVector(150.0))).empty());
}

TEST_F(FoliageComponentTest, StaticMeshActorJoinsTheGridOnlyWhenAsked) {
  for (const bool bRegister : {false, true}) {
    FActorSpawnParameters Params;
    // The mesh and the flag have to be set before FinishSpawning, where the actor decides whether
    // to join the grid.
    Params.bDeferConstruction = true;
    auto* Actor = World->SpawnActor<AQD_StaticMeshActor>(Params);
    Actor->GetStaticMeshComponent()->SetStaticMesh(FoliageTest::Mesh());
    Actor->RegisterToGrid = bRegister;
    Actor->FinishSpawning(FTransform(FVector(5000, 0, 0)));
    const TArray<FQD_GridQueryItem> Found = Query(FBox(FVector(4990, -10, -10), FVector(5010, 10, 10)));
    EXPECT_EQ(Found.size(), bRegister ? 1u : 0u);
    Actor->Destroy();
  }
}

TEST(FoliageHelpersTest, RandomYawStableHashAndTriggerParameters) {
  // Pins the yaw that one seed gives, so a change in how it is drawn shows up here.
  EXPECT_EQ(UQD_RandomRotatorComponent::YawFromSeed(0), 76);

  using L = UQD_FoliageReplacementLibrary;
  // Positions are rounded before hashing: 100.04 and 99.96 both become 100.0, while 100.06 becomes
  // 100.1. Small float differences thus keep the same hash. The yaws 10.02 and 9.98 below agree in
  // the same way.
  const uint32 At100 = L::GetStableTransformHash(FTransform(FVector(100.04, 0, 0)));
  EXPECT_EQ(At100, L::GetStableTransformHash(FTransform(FVector(99.96, 0, 0))));
  EXPECT_NE(At100, L::GetStableTransformHash(FTransform(FVector(100.06, 0, 0))));
  EXPECT_EQ(L::GetStableTransformHash(FTransform(FRotator(0, 10.02, 0), FVector(1, 2, 3))),
            L::GetStableTransformHash(FTransform(FRotator(0, 9.98, 0), FVector(1, 2, 3))));

  auto* Audio = NewObject<UAudioComponent>();
  UQD_AudioFunctionLibrary::SetTriggerParameter(Audio, NAME_None);
  UQD_AudioFunctionLibrary::SetTriggerParameter(nullptr, "Hit");
  UQD_AudioFunctionLibrary::SetTriggerParameter(Audio, "Hit");
  // Of the three calls only the last has both a component and a name, so one is recorded; the
  // other two must return without effect.
  EXPECT_EQ(Audio->GetParameterCalls().size(), 1u);
  Audio->MarkAsGarbage();
}

TEST(FoliageSettingsTest, VersionZeroSettingsTakeTheFoliageFrostValues) {
  auto* Mesh = NewObject<UStaticMesh>();
  auto* Foliage = NewObject<UQD_FoliageStaticMeshActorSettings>(Mesh);
  Foliage->FrostTileX = 7.f;
  Foliage->FrostTileY = 8.f;
  Foliage->FrostLocalValue = 0.5f;
  // Attached to the mesh that is also the outer of the settings made below, which is how those
  // settings can reach these values.
  Mesh->AddAssetUserData(Foliage);
  for (const int32 Version : {0, 1}) {
    auto* Settings = NewObject<UQD_StaticMeshActorSettings>(Mesh);
    EXPECT_EQ(Settings->DrawDistance, 60000.f);
    // The version has to be noted before PostLoad, which uses it to decide. Version 0 copies 7 and
    // 0.5 from the foliage settings, and version 1 keeps its own 3 and 1.
    Settings->NoteLoadedVersion(Version);
    Settings->PostLoad();
    EXPECT_EQ(Settings->FrostTileX, Version == 0 ? 7.f : 3.f) << Version;
    EXPECT_EQ(Settings->FrostLocalValue, Version == 0 ? 0.5f : 1.f) << Version;
  }
  Mesh->MarkAsGarbage();
}

}  // namespace

namespace {

class FoliageContentTest : public FEngineTestFixture {};

// Cuts one actor entry out of the map's text and places it alone in the test world, then checks
// that its instances, mesh and grid manager are there.
TEST_F(FoliageContentTest, TheVoxelWorldsShrubsArePlacedWithTheirMesh) {
  // The shrub mesh loaded from content stays for the process, with its body setup.
  bExpectObjectCountAtBaseline = false;
  FoliageTest::FScopedFoliageTag Tag;
  FString Map;
  ASSERT_TRUE(FFileHelper::LoadFileToString(Map, *FMapLoader::GetMapFilename("/Game/Maps/VoxelWorld")));
  // Only the foliage entry: the rest of the map builds a voxel world.
  const size_t Start = Map.find("{\n      \"Class\": \"/Script/KestruneGame.QD_InteractableFoliageActor\"");
  ASSERT_NE(Start, std::string::npos);
  // The entry ends where its braces balance (other actors may follow it).
  size_t End = Start;
  // The first character is the opening brace, which takes the depth to 1. The loop stops on the
  // brace that brings it back to 0, so End points at that brace and the cut below adds 1 to
  // include it.
  for (int32 Depth = 0; End < Map.size(); ++End) {
    if (Map[End] == '{') ++Depth;
    if (Map[End] == '}' && --Depth == 0) break;
  }
  // If the braces never balance, the loop runs to the end of the text and this stops the test
  // before the cut.
  ASSERT_LT(End, Map.size());
  const FString Entry = Map.substr(Start, End - Start + 1);
  // The loader expects a list of actors, so the entry is wrapped in one; the return value of 1 is
  // the number of actors placed.
  ASSERT_EQ(FMapLoader::PlaceActorsFromText(*World, "{\"Actors\": [" + Entry + "]}", "FoliageContent"), 1);
  AQD_InteractableFoliageActor* Shrubs = nullptr;
  for (TActorIterator<AQD_InteractableFoliageActor> It(World); It; ++It) Shrubs = *It;
  ASSERT_NE(Shrubs, nullptr);
  EXPECT_EQ(Shrubs->FoliageComponent->GetInstanceCount(), 400);
  ASSERT_NE(Shrubs->FoliageComponent->GetStaticMesh(), nullptr);
  EXPECT_NE(Shrubs->FoliageComponent->GetGridQueryManager(), nullptr);
}

}  // namespace
