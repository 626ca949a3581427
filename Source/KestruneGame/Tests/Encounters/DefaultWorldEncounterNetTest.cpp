// The default world's encounter: the spawner its map places, with the budget the game's
// configuration names, settles on the ground that covers its place, spawns its group at points
// of their own on the ground (not stacked, not in the air or in a hill) near a player where
// clients see it, each lands, and a world save brings back no copy beside the group the next
// begin of play spawns.

#include <algorithm>

#include <gtest/gtest.h>

#include "Core/FileManager.h"
#include "Framework/CharacterMovementComponent.h"
#include "Physics/ShapeComponent.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/AISystem/QD_CreatureCharacter.h"
#include "KestruneGame/ActorPopulation/QD_PopulationSummary.h"
#include "KestruneGame/Data/Characters/Identity/QD_EncounterSpawner.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "KestruneGame/Tests/ActorPopulation/PopulationTestTypes.h"
#include "KestruneGame/Tests/CharacterTestTypes.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "World/ActorIterator.h"
#include "World/MapLoader.h"
#include "World/World.h"

namespace {
using namespace QD_PopulationTest;

TArray<AQD_CreatureCharacter*> Creatures(UWorld* World) {
  TArray<AQD_CreatureCharacter*> Found;
  for (AQD_CreatureCharacter* Creature : TActorRange<AQD_CreatureCharacter>(World)) {
    if (IsValid(Creature) && !Creature->IsActorBeingDestroyed()) Found.push_back(Creature);
  }
  return Found;
}

class DefaultWorldEncounterNetTest : public FPopulationNetTest {
 protected:
  static constexpr double GroundZ = 3000.0;

  void SetUp() override {
    FPopulationNetTest::SetUp();
    // The game's own configuration, whatever an earlier test set.
    GetMutableDefault<UQD_EncounterDeveloperSettings>()->LoadConfig();
    UQD_SaveSettings::Get()->LoadConfig();
    UQD_SaveSettings::Get()->RebuildHandlerCache();
    LowerTheGround();
  }
  void TearDown() override {
    UQD_SaveSubsystem::Get()->SetOutermostSaveObject(nullptr);
    FPopulationNetTest::TearDown();
  }
  // The generated terrain covers the place the map gives the spawner, 30 m under its surface.
  void LowerTheGround() {
    for (ATestFloor* Floor : TActorRange<ATestFloor>(Server())) Floor->SetActorLocation(FVector(0.0, 0.0, GroundZ));
  }
  // The spawner entry of the default world's map, placed in the server's world.
  AQD_EncounterSpawner* PlaceTheMapsSpawner() {
    FString Map;
    EXPECT_TRUE(FFileHelper::LoadFileToString(Map, *FMapLoader::GetMapFilename("/Game/Maps/VoxelWorld")));
    const size_t Named = Map.find("\"Name\": \"EncounterSpawner_SmallCamp\"");
    if (Named == std::string::npos) return nullptr;
    const size_t Start = Map.rfind('{', Named);
    size_t End = Start;
    for (int32 Depth = 0; End < Map.size(); ++End) {
      if (Map[End] == '{') ++Depth;
      if (Map[End] == '}' && --Depth == 0) break;
    }
    const FString Entry = Map.substr(Start, End - Start + 1);
    EXPECT_EQ(FMapLoader::PlaceActorsFromText(*Server(), "{\"Actors\": [" + Entry + "]}", "VoxelWorld"), 1);
    for (AQD_EncounterSpawner* Spawner : TActorRange<AQD_EncounterSpawner>(Server())) return Spawner;
    return nullptr;
  }
  bool GroupSpawned(const AQD_EncounterSpawner* Spawner) const {
    return !Spawner->Descriptor.EncounterCharacters.empty() && Spawner->GetPendingSpawnHandles().empty() &&
           Num(Spawner->GetSpawnedCharacters()) == Num(Spawner->Descriptor.EncounterCharacters);
  }
};

TEST_F(DefaultWorldEncounterNetTest, TheMapsSpawnerFindsTheGroundAndItsGroupIsSeenNearThePlayerAndNotSavedTwice) {
  // The terrain rises by 2 m under one of the spawner's points (its first, 2.5 m east): that
  // character spawns on the rise, not inside it.
  const FVector Rise(4250.0, -2500.0, GroundZ);
  auto* Block = Server()->SpawnActor<ATestBlock>(Rise + FVector(0.0, 0.0, 100.0), FRotator::ZeroRotator);
  Block->Box->SetBoxExtent(FVector(100.0, 100.0, 100.0));
  AQD_EncounterSpawner* Spawner = PlaceTheMapsSpawner();
  ASSERT_NE(Spawner, nullptr) << "the default world places an encounter spawner";
  const FVector Placed = Spawner->GetActorLocation();
  EXPECT_LT(FVector::Dist2D(Placed, FVector(2000, -1500, 0)), 5000.0) << "near the camp";
  EXPECT_NEAR(Placed.Z, GroundZ, 1.0) << "settled on the surface, not left inside the terrain";
  PlacePawn(0, Placed + FVector(1500.0, 0.0, 100.0));
  PlacePawn(1, FVector(-400000.0, 0.0, GroundZ));  // a second player far away sees nothing of it

  ASSERT_TRUE(Net->TickUntil([&] { return GroupSpawned(Spawner); }, 300)) << "the configured budget buys a group";
  ASSERT_FALSE(Spawner->SpawnPoints.empty());
  EXPECT_LT(FVector::Dist2D(Spawner->SpawnPoints[0].GetLocation(), Rise), 1.0) << "the map's first point";
  const int32 Group = Num(Spawner->Descriptor.EncounterCharacters);
  EXPECT_GE(Group, 2);
  const TArray<AQD_CreatureCharacter*> Spawned = Creatures(Server());
  ASSERT_EQ(Num(Spawned), Group);
  for (int32 Index = 0; Index < Group; ++Index) {
    const FVector At = Spawned[Index]->GetActorLocation();
    EXPECT_LT(FVector::Dist2D(At, Placed), 400.0) << "at the spawner's points";
    for (int32 Other = 0; Other < Index; ++Other) {
      EXPECT_GT(FVector::Dist2D(At, Spawned[Other]->GetActorLocation()), 2.0 * Spawned[Index]->GetCapsuleComponent()->CapsuleRadius)
          << "creatures " << Other << " and " << Index << " share a place";
    }
    const double Ground = FVector::Dist2D(At, Rise) < 100.0 ? GroundZ + 200.0 : GroundZ;
    EXPECT_NEAR(At.Z - Spawned[Index]->GetCapsuleComponent()->CapsuleHalfHeight, Ground, 30.0) << "creature " << Index << " not on its ground";
  }
  // Each lands where it spawned.
  EXPECT_TRUE(Net->TickUntil([&] {
    return std::all_of(Spawned.begin(), Spawned.end(), [](const AQD_CreatureCharacter* Creature) {
      return IsValid(Creature) && Creature->GetCharacterMovement()->MovementMode == MOVE_Walking;
    });
  }, 120)) << "a creature of the group is still falling";
  // One dropped onto another's head lands too, on it or beside it.
  AQD_CreatureCharacter* Top = Spawned[1];
  const UCapsuleComponent* Capsule = Spawned[0]->GetCapsuleComponent();
  Top->SetActorLocation(Spawned[0]->GetActorLocation() + FVector(0.0, 0.0, 2.0 * Capsule->CapsuleHalfHeight + 20.0));
  Top->GetCharacterMovement()->SetMovementMode(MOVE_Falling);
  EXPECT_TRUE(Net->TickUntil([&] { return Top->GetCharacterMovement()->MovementMode == MOVE_Walking; }, 120))
      << "a creature standing on another stays falling";
  const AQD_CreatureCharacter* First = Creatures(Server())[0];
  ASSERT_TRUE(Net->TickUntil([&] { return Net->FindReplica(0, First) != nullptr; }, 120)) << "the near player sees it";
  const FQD_PopulationCounts Counts = QD_PopulationSummary::Count(Server());
  EXPECT_EQ(Counts.EncounterSpawners, 1);
  EXPECT_EQ(Counts.EncounterAlive, Group);
  EXPECT_NEAR(Counts.EncounterNearestToPlayer, 1250.0, 100.0) << "the point 2.5 m towards the player";

  // The world save, with the game's own save settings, keeps no encounter character.
  auto* WorldSave = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
  WorldSave->Initialize(Server(), "W1", nullptr, FString());
  UQD_SaveSubsystem::Get()->SetOutermostSaveObject(WorldSave);
  WorldSave->Save();
  ASSERT_TRUE(Net->TickUntilBackgroundDone([&] {
    return WorldSave->GetLastSaveFuture().IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0;
  }));
  ASSERT_TRUE(WorldSave->DidSaveSucceed()) << *WorldSave->GetOperationError();
  UQD_SaveSubsystem::Get()->SetOutermostSaveObject(nullptr);

  Net->Stop();
  Net = std::make_unique<FNetTestFixture>(GetNetOptions());
  ASSERT_TRUE(Net->Start());
  Assets.Register();
  LowerTheGround();
  auto* Loaded = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
  Loaded->Initialize(Server(), "W1", nullptr, FString());
  Loaded->Load();
  ASSERT_TRUE(Net->TickUntil([&] { return Loaded->DidLoadSucceed(); }, 60)) << *Loaded->GetLoadError();
  EXPECT_TRUE(Creatures(Server()).empty()) << "the save brings no character of the group back";
  AQD_EncounterSpawner* Again = PlaceTheMapsSpawner();
  ASSERT_NE(Again, nullptr);
  PlacePawn(0, Again->GetActorLocation() + FVector(1500.0, 0.0, 100.0));
  ASSERT_TRUE(Net->TickUntil([&] { return GroupSpawned(Again); }, 300));
  Net->Tick(30);
  EXPECT_EQ(Num(Creatures(Server())), Num(Again->Descriptor.EncounterCharacters)) << "one group, not two";
}
}  // namespace
