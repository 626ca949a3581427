// The budget side of a spawn manager: which cells it asks for, how many records it creates from
// spawn points, record handles, and area queries.

#include "Core/Console.h"
#include "Framework/PlayerController.h"
#include "SpawningTestFixture.h"

namespace {

class SpawnManagerTest : public SpawningTest {
 protected:
  // Runs one console line and discards its output. The value lasts until the fixture's TearDown,
  // so cases within a test must set it again themselves.
  static void Set(const char* Line) {
    FOutputDeviceCapture Output;
    IConsoleManager::Get().ProcessUserConsoleInput(Line, Output, nullptr);
  }
  // Ten candidate points inside cell (0, 0), far from any player.
  static TArray<FVector> TenPoints() {
    TArray<FVector> Points;
    // X runs from 1000 to 1900. The nearest point is about 18,450 units from the pawn at (15000,
    // 15000), beyond the fixture's spawn distance of 10000.
    for (int32 I = 0; I < 10; ++I) Points.push_back(FVector(1000.0 + I * 100.0, 2000.0, 0.0));
    return Points;
  }
};

TEST_F(SpawnManagerTest, SamplesTheBlockAroundEachPlayerOnceAndSkipsResolvingCells) {
  const struct {
    const char* Radius;
    int32 Cells;
  } Cases[] = {{"0", 1}, {"-3", 1}, {"1", 9}};
  // A radius r covers (2r + 1) squared cells, so 1 gives 9. A negative radius counts as 0 and
  // gives the player's own cell.
  for (const auto& Case : Cases) {
    Set((FString("QD.ProximitySpawnManager.CellSampleRadius ") + Case.Radius).c_str());
    // Holding back the main provider's answer keeps the cells in Resolving, the state the second
    // update must meet.
    GSpawningTest.bDeferMainProvider = true;
    UQD_ProximitySpawnManager* Manager = MakeManager();
    UpdateManager(Manager);
    EXPECT_EQ(GSpawningTest.MainProviderCalls, Case.Cells) << "radius " << Case.Radius;
    ASSERT_NE(Manager->FindCellSpawnState(FIntPoint(0, 0)), nullptr);
    EXPECT_EQ(Manager->FindCellSpawnState(FIntPoint(0, 0))->ResolutionState, EQD_BudgetResolutionState::Resolving);
    // A second update while the cells resolve asks for nothing again.
    UpdateManager(Manager);
    EXPECT_EQ(Num(GSpawningTest.DeferredAnswers), Case.Cells);
    // The second provider has already answered inside the request, so these answers complete each
    // cell.
    for (auto& Answer : GSpawningTest.DeferredAnswers) Answer();
    EXPECT_EQ(Manager->FindCellSpawnState(FIntPoint(0, 0))->ResolutionState, EQD_BudgetResolutionState::Resolved);
    Manager->RemoveFromRoot();
    Manager->MarkAsGarbage();
    // A resolved budget is served from the cache. Left in place, it would keep the next case from
    // calling the provider for the same cells.
    Budgets()->ActorTypeBudgetCaches.clear();
    GSpawningTest = FSpawningTestConfig();
  }
  // Two players in neighbouring cells share the cells of their blocks.
  Set("QD.ProximitySpawnManager.CellSampleRadius 1");
  // This pawn stands in cell (1, 0). The two blocks cover X from -1 to 1 and from 0 to 2, so
  // together they are 4 * 3 = 12 cells rather than 18.
  PlacePawn(1, FVector(45000, 15000, 0));
  UQD_ProximitySpawnManager* Manager = MakeManager();
  UpdateManager(Manager);
  EXPECT_EQ(GSpawningTest.MainProviderCalls, 12);
  Manager->RemoveFromRoot();
}

TEST_F(SpawnManagerTest, SpawnAttemptsAreCappedAndFillTheDeficit) {
  Set("QD.ProximitySpawnManager.CellSampleRadius 0");
  GSpawningTest.Points = TenPoints();
  GSpawningTest.Entries = {{UTestWolfArchetype::StaticClass(), 4}};
  const struct {
    const char* Cap;
    int32 Records;
  } Cases[] = {{"0", 0}, {"2", 2}, {"-1", 4}};
  // Ten points are offered for a budget of 4. A cap of 0 allows no attempt, 2 stops early, and -1
  // lifts the cap so that the budget is the limit.
  for (const auto& Case : Cases) {
    Set((FString("QD.ProximitySpawnManager.MaxSpawnAttemptsPerCell ") + Case.Cap).c_str());
    UQD_ProximitySpawnManager* Manager = MakeManager();
    UpdateManager(Manager);
    EXPECT_EQ(Manager->GetNumActorRecords(), Case.Records) << "cap " << Case.Cap;
    Manager->RemoveFromRoot();
    Manager->MarkAsGarbage();
  }
  // A failing condition rejects every point; both kinds are asked only until one fails.
  auto* Wolf = GetMutableDefault<UTestWolfArchetype>();
  // These are classes, set on the shared default object. Since the failing one is first, a pass
  // count of 0 shows that checking stops at the first failure, unlike in a condition collection.
  Wolf->SpawnConditions = {UTestFailCondition::StaticClass(), UTestPassCondition::StaticClass()};
  UQD_ProximitySpawnManager* Rejecting = MakeManager();
  UpdateManager(Rejecting);
  EXPECT_EQ(Rejecting->GetNumActorRecords(), 0);
  EXPECT_GT(GSpawningTest.FailConditionCalls, 0);
  EXPECT_EQ(GSpawningTest.PassConditionCalls, 0);
  // A class that is no condition rejects the point too.
  Wolf->SpawnConditions = {UTestHalfScaler::StaticClass()};
  UpdateManager(Rejecting);
  EXPECT_EQ(Rejecting->GetNumActorRecords(), 0);
  // The default object outlives the test, so a condition left here would reject the wolves of
  // later tests.
  Wolf->SpawnConditions.clear();
  Rejecting->RemoveFromRoot();
}

TEST_F(SpawnManagerTest, RecordsAreNamedBoundedAndChargedToTheirEntry) {
  Set("QD.ProximitySpawnManager.CellSampleRadius 0");
  GSpawningTest.Points = TenPoints();
  GSpawningTest.Entries = {{UTestWolfArchetype::StaticClass(), 3}};
  UQD_ProximitySpawnManager* Manager = MakeManager();
  UpdateManager(Manager);
  ASSERT_EQ(Manager->GetNumActorRecords(), 3);
  const FQD_CellSpawnState* State = Manager->FindCellSpawnState(FIntPoint(0, 0));
  // This reads 3 once all three records exist, so it is not the number still to be created.
  EXPECT_EQ(State->Budget->GetRemainingBudget(), 3);
  // Compared before and after a second update, because the first one had to ask for points.
  const int32 ResolverCalls = GSpawningTest.ResolverCalls;
  UpdateManager(Manager);
  EXPECT_EQ(GSpawningTest.ResolverCalls, ResolverCalls) << "a full budget asks for no points";

  for (const auto& [Handle, Record] : Manager->GetAllActorRecords()) {
    EXPECT_EQ(Record.ActorName, fmt::format("ActorType.Creature_{}", Handle.Value));
    // The bounds are a box reaching 100 units each way from the home location, available although
    // no actor exists yet.
    EXPECT_EQ(Record.LastKnownBounds.GetExtent(), FVector(100, 100, 100));
    EXPECT_EQ(Record.LastKnownBounds.GetCenter(), Record.HomeLocation);
    EXPECT_EQ(Record.BudgetEntryHandle.CellCoordinates, FIntPoint(0, 0));
    EXPECT_FALSE(Record.SpawnedActor.IsValid()) << "records are created without actors";
  }

  // A box touching a record's bounds finds it, whatever the heights.
  const FQD_ActorRecordHandle First = Handles(Manager)[0];
  FQD_ActorRecord Record;
  ASSERT_TRUE(Manager->GetActorRecord(First, Record));
  const FVector Max = Record.LastKnownBounds.Max;
  TArray<FQD_ActorRecordHandle> Found;
  // The box shares only the corner (Max.X, Max.Y) with the record and lies thousands of units
  // above it. Finding the record shows that borders count as touching and that Z is ignored.
  Manager->QueryActorsWithinBounds(FBox(FVector(Max.X, Max.Y, 5000), FVector(Max.X + 10, Max.Y + 10, 6000)), Found);
  EXPECT_NE(std::find(Found.begin(), Found.end(), First), Found.end());
  Found.clear();
  // One unit past the corner is a miss. The check looks for this handle alone, since points 100
  // apart with extents of 100 overlap and a neighbour may be found.
  Manager->QueryActorsWithinBounds(FBox(FVector(Max.X + 1, Max.Y + 1, 0), FVector(Max.X + 10, Max.Y + 10, 0)), Found);
  EXPECT_EQ(std::find(Found.begin(), Found.end(), First), Found.end());
  EXPECT_FALSE(Manager->GetActorRecord(FQD_ActorRecordHandle(12345), Record));
  Manager->RemoveFromRoot();
}

TEST_F(SpawnManagerTest, AHandleThatRepeatsAnExistingOneIsDrawnAgain) {
  Set("QD.ProximitySpawnManager.CellSampleRadius 0");
  GSpawningTest.Points = TenPoints();
  GSpawningTest.Entries = {{UTestWolfArchetype::StaticClass(), 1}};
  UQD_ProximitySpawnManager* Manager = MakeManager();
  FGuid::SeedNewGuidGenerator(77);
  UpdateManager(Manager);
  ASSERT_EQ(Manager->GetNumActorRecords(), 1);
  // The same seed draws the same first handle again for the next record.
  GSpawningTest.Entries = {{UTestWolfArchetype::StaticClass(), 1}, {UTestBearArchetype::StaticClass(), 1}};
  // Otherwise the cached budget with the wolf alone would be served and the bear entry would never
  // be seen.
  Budgets()->ActorTypeBudgetCaches.clear();
  UQD_ProximitySpawnManager* Other = MakeManager();
  // Seeded after the manager is made, so that nothing drawn while making it shifts the sequence.
  // Both managers may hold the same handle, as each keeps its own records.
  FGuid::SeedNewGuidGenerator(77);
  UpdateManager(Other);
  const FQD_ActorRecordHandle Repeated = Handles(Manager)[0];
  EXPECT_EQ(Handles(Other)[0], Repeated) << "the seed repeats the draw";
  ASSERT_EQ(Other->GetNumActorRecords(), 2) << "the repeated handle did not replace the first record";
  EXPECT_NE(Handles(Other)[1], Repeated);
  Manager->RemoveFromRoot();
  Other->RemoveFromRoot();
}

}  // namespace
