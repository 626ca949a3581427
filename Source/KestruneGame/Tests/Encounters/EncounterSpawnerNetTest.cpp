// Encounter spawners on a server with two clients: the tier from the distance to the origin on
// the main level, the group bought from the tier's budget, the ground check that waits 5 s and
// gives up after a bounded number of tries, and the group spawned once through character
// spawning and cleared at end of play.

#include <gtest/gtest.h>

#include "KestruneGame/AISystem/QD_CreatureCharacter.h"
#include "KestruneGame/Data/Characters/Identity/QD_EncounterSpawner.h"
#include "KestruneGame/Tests/ActorPopulation/PopulationTestTypes.h"
#include "KestruneGame/Tests/CharacterTestTypes.h"
#include "Object/Reflection.h"
#include "Render/TextRenderComponent.h"
#include "Voxel/VoxelCollisionInvokerComponent.h"
#include "Tags/GameplayTagsManager.h"
#include "World/ActorIterator.h"
#include "World/World.h"

// Spawns encounter spawners on a test server and follows each group from purchase to removal. The
// fixture puts a budget asset with a single tier into the developer settings, and the spawners buy
// from it at begin play. The two spawner subclasses here override the spawn events to record what
// arrives, so a test ticks the network until the completion count moves and then compares the
// creatures in a world with the spawner's own lists. Time is counted in ticks, 60 to the second.
// The settings object outlives a test, so what set-up writes there must be cleared again in
// tear-down.
class ATestEncounterSpawner : public AQD_EncounterSpawner {
  QD_CLASS(ATestEncounterSpawner, AQD_EncounterSpawner)
  void BP_OnCharacterSpawned(AActor* Character, float Difficulty, float VuzareBuff) override {
    Difficulties.push_back(Difficulty);
    Buffs.push_back(VuzareBuff);
  }
  void BP_OnEncounterFullySpawned() override { ++FullySpawned; }
  TArray<float> Difficulties;
  TArray<float> Buffs;
  int32 FullySpawned = 0;
};
QD_IMPLEMENT_CLASS(ATestEncounterSpawner, KestruneGameTests) {}

// Counts completions only, because the point of interest test looks at where the group spawns and
// not at each character's values.
class ATestEncounterPOISpawner : public AQD_EncounterPOISpawner {
  QD_CLASS(ATestEncounterPOISpawner, AQD_EncounterPOISpawner)
  void BP_OnEncounterFullySpawned() override { ++FullySpawned; }
  int32 FullySpawned = 0;
};
QD_IMPLEMENT_CLASS(ATestEncounterPOISpawner, KestruneGameTests) {}

namespace {
using namespace QD_PopulationTest;

// Skips creatures already marked for destruction, so a count taken soon after a spawner is
// destroyed doesn't include actors on their way out.
int32 CountCreatures(UWorld* World) {
  int32 Count = 0;
  for (AQD_CreatureCharacter* Creature : TActorRange<AQD_CreatureCharacter>(World)) {
    if (IsValid(Creature) && !Creature->IsActorBeingDestroyed()) ++Count;
  }
  return Count;
}

class EncounterSpawnerNetTest : public FPopulationNetTest {
 protected:
  void SetUp() override {
    FPopulationNetTest::SetUp();
    // The settings refer to this asset through a soft pointer, which doesn't keep it alive; the
    // strong pointer in the fixture does.
    Budget.Reset(NewObject<UQD_EncounterBudgetData>(GetTransientPackage(), FName("DA_TestEncounterBudget")));
    const FGameplayTag Gurrow = UGameplayTagsManager::Get().AddNativeGameplayTag("Character.Gurrow");
    // The position in the cost list is the character tier: tier 0 costs 1 and tier 1 costs 2. The
    // difficulty check further down relies on there being just these two tiers.
    Budget->CharacterCosts.push_back({Gurrow, EQD_EncounterCharacterClass::Light, {1, 2}});
    FQD_EncounterTier Tier;
    Tier.TierBudget = 4;
    Tier.VuzareBuff = 0.25f;
    // With one entry, index 0 is the only encounter tier that has a budget. The main level test
    // depends on this to get a tier that buys nothing.
    Budget->EncounterTiers = {Tier};
    // Writes to the class default object, which the whole process shares. This must happen before
    // a test spawns its spawner, since the group is bought at begin play.
    GetMutableDefault<UQD_EncounterDeveloperSettings>()->EncounterBudgetData = TSoftObjectPtr<UQD_EncounterBudgetData>(Budget.Get());
  }
  // Undoes set-up in reverse: the shared setting lets go of the asset first, then the strong
  // pointer, and the base class closes down last.
  void TearDown() override {
    GetMutableDefault<UQD_EncounterDeveloperSettings>()->EncounterBudgetData = nullptr;
    Budget.Reset();
    FPopulationNetTest::TearDown();
  }
  TStrongObjectPtr<UQD_EncounterBudgetData> Budget;
};

// The values fit whole steps of 30000 units, capped at 4: 95000 / 30000 = 3.17 gives 3, 200000 /
// 30000 = 6.67 is cut to 4, and 29999 is still 0. In the last case the sides 18000 and 24000 make
// exactly 30000, so the boundary itself belongs to the higher tier.
TEST(EncounterTier, FollowsTheDistanceFromTheOriginUpToFour) {
  EXPECT_EQ(AQD_EncounterSpawner::ComputeEncounterTier(FVector(95000, 0, 0)), 3u);
  EXPECT_EQ(AQD_EncounterSpawner::ComputeEncounterTier(FVector(0, -200000, 7000)), 4u);
  EXPECT_EQ(AQD_EncounterSpawner::ComputeEncounterTier(FVector(29999, 0, 0)), 0u);
  EXPECT_EQ(AQD_EncounterSpawner::ComputeEncounterTier(FVector(18000, 24000, 0)), 1u) << "horizontal distance 30000";
}

TEST_F(EncounterSpawnerNetTest, ABudgetOfTwoWithOnlyCostOneCharactersPicksNothing) {
  auto* Spawner = Server()->SpawnActor<ATestEncounterSpawner>(FVector(0, 0, 5000), FRotator::ZeroRotator);
  auto* OnlyCheap = NewObject<UQD_EncounterBudgetData>();
  OnlyCheap->CharacterCosts.push_back({Budget->CharacterCosts[0].CharacterType, EQD_EncounterCharacterClass::Light, {1}});
  // Three picks are required, so the first must leave 2 points for the other two. A budget of 2
  // leaves 2 - 2 = 0 for it, less than the cost of 1. With a budget of 3 it may cost 1, and all
  // three fit.
  Spawner->SelectEncounterCharacters(OnlyCheap, 2, {});
  EXPECT_TRUE(Spawner->Descriptor.EncounterCharacters.empty()) << "the first pick leaves room for two more";
  Spawner->SelectEncounterCharacters(OnlyCheap, 3, {});
  EXPECT_EQ(Spawner->Descriptor.EncounterCharacters.size(), 3u);
  // The spawner still holds three characters from the call before. An empty list afterwards shows
  // that a new selection replaces the old group even when it picks nothing, whereas the static
  // function of the budget data appends.
  Spawner->SelectEncounterCharacters(OnlyCheap, 3, {{EQD_EncounterCharacterClass::Light, 0}});
  EXPECT_TRUE(Spawner->Descriptor.EncounterCharacters.empty()) << "a limit of 0 forbids the class";
}

TEST_F(EncounterSpawnerNetTest, MissingGroundRetriesEveryFiveSecondsThenGivesUpWithOneWarning) {
  FLogCapture Log;
  // Without the test floors the ground check has nothing to hit. They must be gone before the
  // spawner exists, because its first check runs at begin play.
  for (ATestFloor* Floor : TActorRange<ATestFloor>(Server())) Floor->Destroy();
  Net->Tick(1);
  auto* Spawner = Server()->SpawnActor<ATestEncounterSpawner>(FVector(500, 500, 100), FRotator::ZeroRotator);
  ASSERT_FALSE(Spawner->Descriptor.EncounterCharacters.empty()) << "the group was bought at begin play";
  // The try made at begin play counts, so the number is 1 before any tick has passed.
  EXPECT_EQ(Spawner->GetGroundRetries(), 1);
  EXPECT_FALSE(Spawner->DebugTextRender->IsVisible());
  Net->Tick(4 * 60);
  EXPECT_EQ(Spawner->GetGroundRetries(), 1) << "not before 5 s";
  // Brings the total to 240 + 62 = 302 ticks, just past the 300 that make 5 s, so exactly one more
  // try has run.
  Net->Tick(60 + 2);
  EXPECT_EQ(Spawner->GetGroundRetries(), 2);
  // Runs for longer than all the remaining tries need. A count that still equals the maximum
  // therefore shows that the retries stopped, and not that time ran out.
  Net->Tick(static_cast<int32>(AQD_EncounterSpawner::MaxGroundRetries * 5 * 60 + 60));
  EXPECT_EQ(Spawner->GetGroundRetries(), AQD_EncounterSpawner::MaxGroundRetries);
  EXPECT_EQ(Log.Count(*FString::Printf("Encounter spawner %s found no ground under its spawn points after %d tries; it spawns nothing.",
                                        *Spawner->GetName(), AQD_EncounterSpawner::MaxGroundRetries)),
            1);
  EXPECT_EQ(CountCreatures(Server()), 0);
}

TEST_F(EncounterSpawnerNetTest, TheGroupSpawnsAtItsPointOnceOnTheServerAndLeavesAtEndOfPlay) {
  auto* Spawner = Server()->SpawnActor<ATestEncounterSpawner>(FVector(800, 800, 100), FRotator::ZeroRotator);
  const int32 Group = Num(Spawner->Descriptor.EncounterCharacters);
  ASSERT_GE(Group, 1);
  // Characters are matched to spawn points one to one, so a spawner with a single point has to
  // repeat it to the size of the group.
  ASSERT_EQ(Num(Spawner->SpawnPoints), Group) << "one spawn point, copied for each character";
  ASSERT_TRUE(Net->TickUntil([&] { return Spawner->FullySpawned > 0; }, 600));
  EXPECT_EQ(Spawner->FullySpawned, 1);
  EXPECT_EQ(CountCreatures(Server()), Group);
  EXPECT_EQ(Num(Spawner->GetSpawnedCharacters()), Group);
  // Completion may be reported only when no spawn request is open; a handle left here would mean
  // the event came too early.
  EXPECT_TRUE(Spawner->GetPendingSpawnHandles().empty());
  for (float Buff : Spawner->Buffs) EXPECT_FLOAT_EQ(Buff, 0.25f);
  for (size_t I = 0; I < Spawner->Difficulties.size(); ++I) {
    // The character tier is 0 or 1, as the cost list has two entries, so the difficulty is 0 x 0.5
    // = 0 or 1 x 0.5 = 0.5.
    EXPECT_TRUE(Spawner->Difficulties[I] == 0.f || Spawner->Difficulties[I] == 0.5f) << "tier x 0.5";
  }
  const AActor* First = Spawner->GetSpawnedCharacters()[0].Get();
  ASSERT_NE(First, nullptr);
  // Compares the horizontal distance only, since the height depends on where the ground was found.
  EXPECT_LT(FVector::Dist2D(First->GetActorLocation(), FVector(800, 800, 0)), 1.0);
  ASSERT_TRUE(Net->TickUntil([&] { return Net->FindReplica(0, First) != nullptr; }, 120)) << "clients see the group";
  EXPECT_EQ(CountCreatures(Net->GetClientWorld(1)), Group) << "and nothing is spawned on a client";

  Spawner->Destroy();
  Net->Tick(2);
  EXPECT_EQ(CountCreatures(Server()), 0) << "end of play takes the group away";
}

TEST_F(EncounterSpawnerNetTest, OnTheMainLevelTheTierComesFromTheDistanceAndPointsFromTheSpatialPoints) {
  // The tier table has one entry: a spawner 95000 units out rates tier 3, which buys nothing.
  FNetTestOptions Options = GetNetOptions();
  Options.MapName = "MainLevelTest";
  // Set-up has already started a network on the default map, so this one takes its place. The map
  // name has to be in the options before the fixture is built, and the assets are registered again
  // once it runs.
  Net = std::make_unique<FNetTestFixture>(Options);
  ASSERT_TRUE(Net->Start());
  Assets.Register();
  auto* Spawner = Server()->SpawnActor<ATestEncounterSpawner>(FVector(95000, 0, 100), FRotator::ZeroRotator);
  EXPECT_EQ(Spawner->EncounterTier, 3u);
  EXPECT_TRUE(Spawner->Descriptor.EncounterCharacters.empty());
  EXPECT_TRUE(Spawner->SpawnPoints.empty()) << "no spatial points within 10 m";
}

TEST_F(EncounterSpawnerNetTest, APointOfInterestSpawnsAtItsStoredPointsAndDebugCyclingRespawnsTheGroup) {
  FActorSpawnParameters Deferred;
  // Holds back construction so that the stored points can be filled in before the spawner reads
  // them in FinishSpawning.
  Deferred.bDeferConstruction = true;
  const FVector At(1000, 2000, 100);
  auto* POI = Server()->SpawnActor<ATestEncounterPOISpawner>(At, FRotator::ZeroRotator, Deferred);
  FQD_EncounterSpawnPoint Point;
  Point.SpawnPointBounds = FBox(FVector(100, 0, 0), FVector(300, 200, 0));
  POI->SpawnPointComponent->StoredSpawnPoints = {Point};
  POI->FinishSpawning(FTransform(At));
  ASSERT_FALSE(POI->SpawnPoints.empty());
  // The box from (100, 0, 0) to (300, 200, 0) has its centre at (200, 100, 0); added to the
  // spawner's place (1000, 2000, 100) this gives (1200, 2100, 100).
  EXPECT_EQ(POI->SpawnPoints[0].GetLocation(), FVector(1200, 2100, 100)) << "the stored point's centre, from the spawner";
  EXPECT_TRUE(POI->VoxelCollisionInvoker->bEnabled);
  EXPECT_GT(POI->VoxelCollisionInvoker->Radius, 0.f);
  // 100 ticks are fewer than the 300 of one retry wait, so the group has to find ground without
  // waiting for a retry.
  ASSERT_TRUE(Net->TickUntil([&] { return POI->FullySpawned == 1; }, 100));
  // Takes the first group away, because the count at the end covers every creature on the server.
  POI->Destroy();
  Net->Tick(1);

  auto* Cycling = Server()->SpawnActor<ATestEncounterSpawner>(At, FRotator::ZeroRotator, Deferred);
  // Set before FinishSpawning, so the debug text and the actor tick are already on when they are
  // checked right after it.
  Cycling->DebugSpawnCycling = true;
  Cycling->FinishSpawning(FTransform(At));
  EXPECT_TRUE(Cycling->DebugTextRender->IsVisible());
  EXPECT_TRUE(Cycling->IsActorTickEnabled());
  ASSERT_TRUE(Net->TickUntil([&] { return Cycling->FullySpawned == 1; }, 100));
  EXPECT_EQ(Cycling->DebugTextRender->Text.ToString(), "Tier: 0 Budget: 4");
  // Each refresh clears the group and buys it again: never more than one group at a time.
  ASSERT_TRUE(Net->TickUntil([&] { return Cycling->FullySpawned >= 3; }, 600));
  EXPECT_EQ(CountCreatures(Server()), Num(Cycling->Descriptor.EncounterCharacters));
}
}  // namespace
