// Budgets, shares, spawn points and conditions of the game's population extensions, on a server
// world with two joined clients.

#include <gtest/gtest.h>

#include "Framework/AssetManager.h"
#include "Framework/Canvas.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/ActorPopulation/QD_BiomeDistributionWorldSubsystem.h"
#include "KestruneGame/ActorPopulation/QD_Biome_ActorBudgetProvider.h"
#include "KestruneGame/ActorPopulation/QD_Location_ActorBudgetProvider.h"
#include "KestruneGame/ActorPopulation/QD_PopulationSettings.h"
#include "KestruneGame/ActorPopulation/QD_PopulationSpawnHandlers.h"
#include "KestruneGame/ActorPopulation/QD_SpawnBlockingVolume.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "KestruneGame/Tests/ActorPopulation/PopulationTestTypes.h"
#include "Object/Reflection.h"
#include "Object/StrongObjectPtr.h"
#include "QD_Location.h"
#include "QD_PlayerStartSubsystem.h"
#include "QD_LocationsWorldSubsystem.h"
#include "QD_ProximitySpawnManager.h"
#include "QD_ProximitySpawningSubsystem.h"
#include "QD_SpatialPointsWorldSubsystem.h"
#include "Voxel/VoxelLayers.h"
#include "World/World.h"

namespace {
using namespace QD_PopulationTest;

// The budget is share times density times the cell's area, rounded up, so a small positive product
// still allows one actor: 0.25 x 40 x 0.09 is 0.9 and gives 1. A share or density of zero stays 0.
TEST(PopulationBudget, BiomeBudgetsRoundUpTheCellsShareOfTheDensity) {
  struct FCase {
    float Share, Density;
    int32 Expected;
  };
  // A 300 m cell is 0.09 km²: 0.5 x 10 gives 0.45, 1 x 100 gives 9 (not 10: the factor is the
  // float product, just below 1e-10).
  for (const FCase& Case : {FCase{0.5f, 10.f, 1}, FCase{1.f, 100.f, 9}, FCase{0.f, 10.f, 0}, FCase{0.25f, 40.f, 1},
                            FCase{1.f, 0.f, 0}}) {
    // The cell size is in centimetres: 30000 is 300 m.
    EXPECT_EQ(UQD_Biome_ActorBudgetProvider::ComputeMaxBudget(30000, Case.Share, Case.Density), Case.Expected)
        << Case.Share << " x " << Case.Density;
  }
}

TEST(PopulationBudget, SamplesCoverTheCellAndWeightsBecomeShares) {
  // 26 positions per axis for a 300 m cell at 0.04 of its width, both edges included.
  const TArray<FVector2D> Positions =
      UQD_BiomeDistributionWorldSubsystem::MakeSamplePositions(FVector2D(15000, 15000), FVector2D(15000, 15000), 1200.f);
  // The cell is 30000 wide and the spacing 1200, which makes 25 steps and therefore 26 positions
  // on each axis.
  ASSERT_EQ(Positions.size(), 26u * 26u);
  EXPECT_EQ(Positions.front(), FVector2D(0, 0));
  EXPECT_EQ(Positions.back(), FVector2D(30000, 30000));
  // A half extent of 1e9 at spacing 1 would need about two billion positions on each axis. The
  // refusal is an empty array, which callers must be ready to receive.
  EXPECT_TRUE(UQD_BiomeDistributionWorldSubsystem::MakeSamplePositions(FVector2D(0, 0), FVector2D(1e9, 1e9), 1.f).empty())
      << "a request of billions of samples is refused";
  // A spacing of zero gives no usable step count and is refused in the same way.
  EXPECT_TRUE(UQD_BiomeDistributionWorldSubsystem::MakeSamplePositions(FVector2D(0, 0), FVector2D(100, 100), 0.f).empty());

  auto* A = NewObject<UVoxelFloatMetadata>();
  auto* B = NewObject<UVoxelFloatMetadata>();
  // Weights are summed over all samples before they are divided by the total. A gets 1 + 3 = 4; B
  // gets 4, as 0.00005 is below the threshold; each is then half of 8. Turning each sample into
  // shares first would give 0.6 and 0.4 instead.
  const FQD_BiomeDistributionResult Shares = UQD_BiomeDistributionWorldSubsystem::EvaluateSamples(
      {FQD_BiomeSample{{{A, 1.f}, {B, 4.f}}}, FQD_BiomeSample{{{A, 3.f}, {B, 0.00005f}}}});
  ASSERT_EQ(Shares.BiomeDistribution.size(), 2u);
  EXPECT_FLOAT_EQ(Shares.BiomeDistribution.at(A), 0.5f);
  EXPECT_FLOAT_EQ(Shares.BiomeDistribution.at(B), 0.5f);
  // No weight is left to divide by here, so the result has to be an empty map rather than shares
  // computed from a zero total.
  const FQD_BiomeDistributionResult Faint = UQD_BiomeDistributionWorldSubsystem::EvaluateSamples(
      {FQD_BiomeSample{{{A, 0.00009f}, {B, std::numeric_limits<float>::quiet_NaN()}}}});
  EXPECT_TRUE(Faint.BiomeDistribution.empty()) << "weights below 1e-4 and NaN count nothing";
}

class PopulationBudgetNetTest : public FPopulationNetTest {};

TEST_F(PopulationBudgetNetTest, TheBiomeProviderBudgetsEachMatchingPopulatorAndAnswersEmptyWithoutItsType) {
  // Half meadow, half a biome no collection describes: only the meadow's Gurrow entry, at
  // 100 / km² x 0.5 x 0.09 km² = 4.5, so 5; the other archetype's entry has another actor type.
  FQD_BiomeDistributionResult Distribution;
  Distribution.BiomeDistribution[Assets.Metadata.Get()] = 0.5f;
  Distribution.BiomeDistribution[NewObject<UVoxelFloatMetadata>()] = 0.5f;
  FQD_CellBudgetList List;
  UQD_Biome_ActorBudgetProvider::ComputeBiomeCellBudgetList(Assets.Type.Get(), Distribution, List);
  // The unknown biome and the entry of the other actor type leave no empty entries behind.
  ASSERT_EQ(List.Entries.size(), 1u);
  const FQD_CellBudgetListEntry& Entry = List.Entries.begin()->second;
  EXPECT_EQ(Entry.MaxBudget, 5);
  // The computation fills in only the maximum; the remaining budget stays at zero.
  EXPECT_EQ(Entry.RemainingBudget, 0);
  // The entry refers to the class default object of the archetype, so comparing pointers is
  // enough.
  EXPECT_EQ(Entry.ActorArchetypeSettings.Get(), GetDefault<UTestGurrowArchetype>());
  const auto* Payload = Entry.Payload.GetPtr<FQD_Biome_ActorBudgetPayload>();
  ASSERT_NE(Payload, nullptr);
  EXPECT_EQ(Payload->MicroBiomeDataCollection.Get(), Assets.Biome.Get());

  // A cached cell answers before the request returns; once the type is gone, with no entries.
  auto* Distributions = UQD_BiomeDistributionWorldSubsystem::Get(Server());
  // Stored under the cell requested below, so the provider finds it without any sampling.
  Distributions->StoreDistributionResult(Distribution, FIntPoint(0, 0), nullptr);
  auto* Provider = NewObject<UQD_Biome_ActorBudgetProvider>(Server());
  int32 Answers = 0;
  // A start value that no answer here produces, so a callback that never ran cannot pass for an
  // empty answer.
  size_t Entries = 99;
  // Captured by reference: the same callback checks different cells, so this must be set before
  // each request for another cell.
  FIntPoint Asked(0, 0);
  auto Count = [&](FIntPoint Cell, FGameplayTag Tag, const FQD_CellBudgetList& Answered) {
    ++Answers;
    Entries = Answered.Entries.size();
    EXPECT_EQ(Tag, KestruneGameplayTags::TAG_ActorBudgetSource_Biome);
    EXPECT_EQ(Cell, Asked);
  };
  Provider->RequestBudget(FIntPoint(0, 0), Assets.Type.Get(), Count);
  // No frame has been ticked yet, so the callback ran inside RequestBudget.
  EXPECT_EQ(Answers, 1);
  EXPECT_EQ(Entries, 1u);
  auto* Gone = NewObject<UQD_ActorTypeSettings>();
  Gone->Tag = Assets.Type->Tag;
  Provider->RequestBudget(FIntPoint(0, 0), Gone, Count);
  Gone->MarkAsGarbage();
  EXPECT_EQ(Answers, 2);

  // A cell that is not cached: sampling finds no voxel world here and answers empty, later.
  Answers = 0;
  Asked = FIntPoint(5, 5);
  Provider->RequestBudget(FIntPoint(5, 5), Assets.Type.Get(), Count);
  // Nothing is cached for this cell, so the request must return before it answers.
  EXPECT_EQ(Answers, 0);
  // The sampling runs on a worker: the answer arrives on a later frame, whenever that worker ends.
  EXPECT_TRUE(Net->TickUntilBackgroundDone([&] { return Answers > 0; }));
  // Exactly one answer: a failed sampling still reports back, and does so only once.
  EXPECT_EQ(Answers, 1);
  EXPECT_EQ(Entries, 0u) << "no distribution, no budget";
}

// The cache drops the least recently used cell once it is full, and a request counts as a use. The
// test fills it, floods it with other cells, then fills it again to see which cell gives way.
TEST_F(PopulationBudgetNetTest, TheBiomeCacheKeepsTheCellsAskedForLastUpToItsCap) {
  auto* Distributions = UQD_BiomeDistributionWorldSubsystem::Get(Server());
  const int32 Cap = UQD_BiomeDistributionWorldSubsystem::MaxCachedCells;
  for (int32 I = 0; I < Cap; ++I) Distributions->StoreDistributionResult({}, FIntPoint(I, 0), nullptr);
  // Asking for cell 0 again makes cell 1 the oldest.
  int32 Hits = 0;
  FQD_BiomeDistributionRequest Request;
  // The centre of cell (0, 0), given that cells are 30000 wide.
  Request.Center = FVector2D(15000, 15000);
  Distributions->RequestBiomeDistribution(Request, [&](const FQD_BiomeDistributionResult&) { ++Hits; });
  EXPECT_EQ(Hits, 1);
  // Ten times the cap in another row pushes out all of row 0, including the cell that was just
  // requested.
  for (int32 I = 0; I < 10 * Cap; ++I) Distributions->StoreDistributionResult({}, FIntPoint(I, 7), nullptr);
  EXPECT_EQ(Distributions->GetNumCachedResults(), Cap) << "a walk of thousands of cells keeps the cap";
  // Row 0 is stored again from 0 upwards, so cell 0 is the oldest until the request below
  // refreshes it.
  for (int32 I = 0; I < Cap; ++I) Distributions->StoreDistributionResult({}, FIntPoint(I, 0), nullptr);
  Distributions->RequestBiomeDistribution(Request, [&](const FQD_BiomeDistributionResult&) { ++Hits; });
  // One cell more than the cap: room has to be made, and cell 1 is now the oldest.
  Distributions->StoreDistributionResult({}, FIntPoint(-1, -1), nullptr);
  EXPECT_NE(Distributions->FindCachedResult(FIntPoint(0, 0)), nullptr) << "the cell just asked for stays";
  EXPECT_EQ(Distributions->FindCachedResult(FIntPoint(1, 0)), nullptr) << "the least recently used one left";
}

TEST_F(PopulationBudgetNetTest, TheDebugDisplayShowsTheCachedDistributionOfTheViewersCell) {
  auto* Distributions = UQD_BiomeDistributionWorldSubsystem::Get(Server());
  auto* Canvas = NewObject<UCanvas>();
  // The cell index is rounded down, not towards zero: X 45000 / 30000 = 1.5 gives 1, while Y -100
  // / 30000 lies just below zero and gives -1.
  Distributions->DisplayDebug(Canvas, FVector(45000, -100, 0));
  EXPECT_EQ(Canvas->DisplayDebugManager.GetTexts(),
            (TArray<FString>{"--- Biome Distribution for Cell (1, -1) ---", "No cached biome distribution result for this cell."}));
  FQD_BiomeDistributionResult Result;
  Result.BiomeDistribution[Assets.Metadata.Get()] = 0.25f;
  Distributions->StoreDistributionResult(Result, FIntPoint(1, -1), nullptr);
  // A new canvas, so that the lines of the first call are not part of the comparison.
  auto* Second = NewObject<UCanvas>();
  Distributions->DisplayDebug(Second, FVector(45000, -100, 0));
  EXPECT_EQ(Second->DisplayDebugManager.GetTexts(),
            (TArray<FString>{"--- Biome Distribution for Cell (1, -1) ---",
                             FString::Printf("  %s: 25.00%%", *Assets.Metadata->GetName())}));
}

// The resolver keeps a spatial point only if it lies in the requested cell and carries the biome's
// tags. Of the three points below, one fails each condition and one meets both.
TEST_F(PopulationBudgetNetTest, TheBiomeResolverOffersTheCellsPointsOfTheBiomesTags) {
  auto* Points = UQD_SpatialPointsWorldSubsystem::Get(Server());
  const FVector Extent(50, 50, 50);
  // Builds the box symmetrically around At, because the resolver offers the centre of the box as
  // the spawn location.
  auto Add = [&](const FVector& At, const FGameplayTagContainer& Tags) { Points->AddSpatialPoint(FBox(At - Extent, At + Extent), Tags); };
  Add(FVector(1000, 1000, 0), Assets.Biome->BiomeTags);
  Add(FVector(3000, 1000, 0), FGameplayTagContainer());       // no biome tags
  Add(FVector(40000, 1000, 0), Assets.Biome->BiomeTags);      // the next cell

  FQD_CellBudgetList List;
  FQD_BiomeDistributionResult Distribution;
  Distribution.BiomeDistribution[Assets.Metadata.Get()] = 1.f;
  UQD_Biome_ActorBudgetProvider::ComputeBiomeCellBudgetList(Assets.Type.Get(), Distribution, List);
  FQD_SpawnPointRequest Request;
  Request.Cell = FIntPoint(0, 0);
  Request.ProviderTag = KestruneGameplayTags::TAG_ActorBudgetSource_Biome;
  Request.Budget = std::make_shared<FQD_CellBudget>();
  // The list is filed under the request's provider tag; the resolver takes its archetypes and
  // their payloads from there.
  Request.Budget->Lists[Request.ProviderTag] = List;
  TArray<FQD_ArchetypeSpawnPoints> Results;
  Request.OnResolved = [&](FIntPoint, FGameplayTag, const TArray<FQD_ArchetypeSpawnPoints>& Answer) { Results = Answer; };
  NewObject<UQD_Biome_SpawnPointResolver>(Server())->ResolveSpawnPoints(Request);
  // Checked without ticking, so the resolver calls OnResolved before it returns.
  ASSERT_EQ(Results.size(), 1u);
  ASSERT_EQ(Results[0].SpawnTransforms.size(), 1u);
  EXPECT_EQ(Results[0].SpawnTransforms[0].GetLocation(), FVector(1000, 1000, 0));
}

// A location's count is drawn from its populator's range with a seed made from the cell and the
// location's position, so that asking again cannot change a budget. The second half resolves spawn
// points from the same budget.
TEST_F(PopulationBudgetNetTest, LocationBudgetsCountTheLocationsInsideTheCellAlikeEveryTime) {
  auto* Locations = UQD_LocationsWorldSubsystem::GetForWorld(Server());
  ASSERT_NE(Locations, nullptr);
  // Creates a location asset 10 m square with a Gurrow populator using the given range. The second
  // populator belongs to another archetype and must not add to the counts below.
  auto MakeAsset = [&](int32 Lower, int32 Upper) {
    auto* Asset = NewObject<UQD_LocationPrimaryDataAsset>(GetTransientPackage());
    Asset->LevelBounds = FBox(FVector(-500, -500, -100), FVector(500, 500, 300));
    auto* Fragment = NewObject<UQD_PopulationDensity_LocationFragment>(Asset);
    Fragment->PopulationSettings = NewObject<UQD_POIActorPopulationSettings>(Fragment);
    FQD_POIPopulatorEntry Entry;
    Entry.ArchetypeSettings = UTestGurrowArchetype::StaticClass();
    // Both ends are meant as possible counts: 1 and 6 allow 1 to 6, and 3 and 3 allow only 3.
    Entry.CountRange = FInt32Range(Lower, Upper);
    Fragment->PopulationSettings->Populators.push_back(Entry);
    FQD_POIPopulatorEntry Other;
    Other.ArchetypeSettings = UTestOtherArchetype::StaticClass();
    Fragment->PopulationSettings->Populators.push_back(Other);
    Asset->Fragments.push_back(Fragment);
    return Asset;
  };
  UQD_Location* Fixed = Locations->CreateLocation(MakeAsset(3, 3), FTransform(FVector(5000, 5000, 0)));
  UQD_Location* Drawn = Locations->CreateLocation(MakeAsset(1, 6), FTransform(FVector(20000, 20000, 0)));
  Locations->CreateLocation(MakeAsset(2, 2), FTransform(FVector(30000, 10000, 0)));  // on the line X = 300 m
  ASSERT_NE(Fixed, nullptr);
  ASSERT_NE(Drawn, nullptr);

  auto* Provider = NewObject<UQD_Location_ActorBudgetProvider>(Server());
  // Sums the budgets by location. It returns a local map filled by the callback, which works only
  // because this provider answers before RequestBudget returns.
  auto Budget = [&](FIntPoint Cell) {
    TMap<UQD_Location*, int32> Counts;
    Provider->RequestBudget(Cell, Assets.Type.Get(), [&](FIntPoint, FGameplayTag Tag, const FQD_CellBudgetList& List) {
      EXPECT_EQ(Tag, KestruneGameplayTags::TAG_ActorBudgetSource_Location);
      for (const auto& [Handle, Entry] : List.Entries) {
        // A missing key starts at zero, so several entries of one location add up.
        Counts[Entry.Payload.GetPtr<FQD_Location_BudgetSourcePayload>()->Location.Get()] += Entry.MaxBudget;
      }
    });
    return Counts;
  };
  const TMap<UQD_Location*, int32> First = Budget(FIntPoint(0, 0));
  ASSERT_EQ(First.size(), 2u) << "the location on the boundary belongs to neither cell";
  EXPECT_EQ(First.at(Fixed), 3) << "equal bounds draw nothing";
  const int32 Count = First.at(Drawn);
  EXPECT_GE(Count, 1);
  EXPECT_LE(Count, 6);
  // Repeats the draw with the provider's own seed function. The fraction is below 1, so times 6
  // and cut to an integer it gives 0 to 5, and adding 1 gives 1 to 6; a fraction of 0.5 gives 4.
  const FRandomStream Stream(static_cast<int32>(
      UQD_Location_ActorBudgetProvider::MakeCountSeed(FIntPoint(0, 0), Drawn->GetWorldPosition())));
  EXPECT_EQ(Count, 1 + static_cast<int32>(Stream.GetFraction() * 6.0));
  EXPECT_EQ(Budget(FIntPoint(0, 0)), First) << "the same cell and location give the same counts";
  // This also shows that the location on the line is not counted from the other side.
  EXPECT_TRUE(Budget(FIntPoint(1, 0)).empty());

  // Spawn points: every spatial point within the location's bounds, once per matching populator.
  auto* Points = UQD_SpatialPointsWorldSubsystem::Get(Server());
  // The fixed location covers 4500 to 5500 on X and Y, so this point with its centre at 5150 is
  // inside; the next one, centred at 9050, is outside both locations.
  Points->AddSpatialPoint(FBox(FVector(5100, 5100, 0), FVector(5200, 5200, 100)), FGameplayTagContainer());
  Points->AddSpatialPoint(FBox(FVector(9000, 9000, 0), FVector(9100, 9100, 100)), FGameplayTagContainer());
  FQD_SpawnPointRequest Request;
  Request.Cell = FIntPoint(0, 0);
  Request.ProviderTag = KestruneGameplayTags::TAG_ActorBudgetSource_Location;
  Request.ActorTypeSettings = Assets.Type.Get();
  Request.Budget = std::make_shared<FQD_CellBudget>();
  Provider->RequestBudget(FIntPoint(0, 0), Assets.Type.Get(),
                          [&](FIntPoint, FGameplayTag Tag, const FQD_CellBudgetList& List) { Request.Budget->Lists[Tag] = List; });
  TArray<FQD_ArchetypeSpawnPoints> Results;
  Request.OnResolved = [&](FIntPoint, FGameplayTag, const TArray<FQD_ArchetypeSpawnPoints>& Answer) { Results = Answer; };
  NewObject<UQD_Location_SpawnPointResolver>(Server())->ResolveSpawnPoints(Request);
  // Counts over all archetypes, so a point offered a second time for the other populator would
  // show up as 2.
  int32 AtFixed = 0;
  for (const FQD_ArchetypeSpawnPoints& Result : Results) {
    for (const FTransform& Transform : Result.SpawnTransforms) {
      if (Transform.GetLocation() == FVector(5150, 5150, 50)) ++AtFixed;
    }
  }
  EXPECT_EQ(AtFixed, 1) << "the point inside the fixed location, for its one Gurrow populator";
}

TEST_F(PopulationBudgetNetTest, ConditionsVetoNearPlayersBlockedPlacesAndScaleWithPlayersInTheCell) {
  PlacePawn(0, FVector(1000, 1000, 0));
  PlacePawn(1, FVector(2000, 1000, 0));
  // The conditions reach the world through this object, so it is created inside the server's
  // spawning subsystem.
  auto* Manager = NewObject<UQD_ProximitySpawnManager>(Server()->GetSubsystem<UQD_ProximitySpawningSubsystem>());
  FQD_SpawnConditionEvaluationContext Context;
  Context.ActorController = Manager;
  // Writes the location into the shared Context before evaluating, so changes to
  // Context.ActorController affect all later calls.
  auto Allowed = [&](const UQD_SpawnCondition* Condition, const FVector& At) {
    Context.SpawnLocation = At;
    return Condition->EvaluateCondition(Context);
  };
  const auto* Players = GetDefault<UQD_SpawnCondition_MinDistanceFromPlayers>();
  // The second player is the nearer one: 4000 - 2000 = 2000. The minimum itself is still refused.
  EXPECT_FALSE(Allowed(Players, FVector(4000, 1000, 0))) << "exactly 2000 away is too near";
  EXPECT_TRUE(Allowed(Players, FVector(4000.5, 1000, 0)));
  // The first player stands 1999 away, so each player counts, not just one of them.
  EXPECT_FALSE(Allowed(Players, FVector(1000, -999, 0)));
  const auto* FromStart = GetDefault<UQD_MinDistanceFromStart_SpawnCondition>();
  if (const UQD_PlayerStartSubsystem* Starts = UQD_PlayerStartSubsystem::Get(Server())) {
    const FVector Start = Starts->GetStartPointLocationOutsideOfCave();
    // The limit is inclusive here, unlike the player condition above: exactly 1000 passes and 999
    // does not.
    EXPECT_TRUE(Allowed(FromStart, Start + FVector(1000, 0, 0))) << "exactly the distance from the start is far enough";
    EXPECT_FALSE(Allowed(FromStart, Start + FVector(0, 999, 0)));
  }
  Context.ActorController = nullptr;
  EXPECT_TRUE(Allowed(FromStart, FVector(0, 0, 0))) << "without a world to ask, the start keeps no distance";
  // Put back, because the volume checks below need the world again.
  Context.ActorController = Manager;

  // A volume registered twice blocks until one unregister takes both entries away.
  auto* Volume = Server()->SpawnActor<AQD_SpawnBlockingVolume>(FVector(8000, 8000, 0), FRotator::ZeroRotator);
  auto* Blocking = UQD_SpawnBlockingVolumeWorldSubsystem::Get(Server());
  const auto* NotBlocked = GetDefault<UQD_SpawnCondition_IsNotInBlockingVolume>();
  Blocking->RegisterSpawnBlockingVolume(Volume);
  EXPECT_EQ(Blocking->SpawnBlockingVolumes.size(), 2u) << "begin play registered it once already";
  // 50 units from the volume's centre is inside it; the 200 units of the next check are outside.
  EXPECT_FALSE(Allowed(NotBlocked, FVector(8050, 8000, 0)));
  EXPECT_TRUE(Allowed(NotBlocked, FVector(8200, 8000, 0)));
  Blocking->UnregisterSpawnBlockingVolume(Volume);
  EXPECT_TRUE(Allowed(NotBlocked, FVector(8050, 8000, 0)));

  // Two players in the cell at 0.5 each double the budget.
  FQD_BudgetScaleContext Scale;
  Scale.PlayersInCell = 2;
  const float Factor = GetDefault<UQD_PlayersInCell_BudgetScaler>()->EvaluateScale(Scale);
  EXPECT_FLOAT_EQ(Factor, 2.f);
  // The factor multiplies the base budget: 3 x 2 = 6.
  EXPECT_EQ(QD_DynamicSpawning::ComputeDesiredBudget(3, Factor), 6);

  FLogCapture Log;
  auto* Simple = NewObject<UQD_SimpleActor_ActorSpawnHandler>(Server());
  FQD_ActorSpawnRequest SpawnRequest;
  bool bReported = false;
  SpawnRequest.OnSpawned = [&](AActor*) { bReported = true; };
  // ActorClassToSpawn is not set yet, which is why the message names the class None.
  Simple->HandleSpawnRequest(SpawnRequest);
  EXPECT_TRUE(Log.Contains("UQD_SimpleActor_ActorSpawnHandler::OnRequestSpawnActor: Failed to spawn actor of class None."));
  EXPECT_FALSE(bReported) << "a failed spawn is not reported";
  Simple->ActorClassToSpawn = AQD_SpawnBlockingVolume::StaticClass();
  SpawnRequest.SpawnLocation = FVector(100, 200, 300);
  AActor* Spawned = nullptr;
  // Replaces the callback of the failed attempt, so the new actor can be examined.
  SpawnRequest.OnSpawned = [&](AActor* Actor) { Spawned = Actor; };
  Simple->HandleSpawnRequest(SpawnRequest);
  ASSERT_NE(Spawned, nullptr);
  EXPECT_FALSE(Spawned->HasFinishedSpawning()) << "the spawn manager finishes construction";
  // The identity transform does not move the actor, as the next check shows: the location was
  // already fixed by the spawn request.
  Spawned->FinishSpawning(FTransform::Identity, true);
  EXPECT_EQ(Spawned->GetActorLocation(), FVector(100, 200, 300));
}
}  // namespace
