// Generate PCG and Wait For All PCG Tasks: volumes by tag in registration order, the skipped
// and vanished ones, the boost named after the task, the wait around the player's generation
// source, its garbage collections and its status line.
#include <algorithm>
#include <cmath>
#include <tuple>

#include <gtest/gtest.h>

#include "KestruneTestHelpers.h"
#include "Core/Console.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/GameModeBase.h"
#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "KestruneGame/Game/KestruneGameMode.h"
#include "KestruneGame/Character/QD_DruvelCharacter.h"
#include "KestruneGame/Player/QD_LoadingPawn.h"
#include "KestruneGame/Player/QD_PlayerSpawnComponent.h"
#include "KestruneGame/TaskSystem/QD_GeneratePCG_Task.h"
#include "KestruneGame/TaskSystem/QD_WaitForAllPCGTasks_Task.h"
#include "Object/StrongObjectPtr.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGGraph.h"
#include "QD_PCGGenSourceComponent.h"
#include "QD_SpatialLoadingSubsystem.h"
#include "QD_WorldSeedBlueprintFunctionLibrary.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace {

// Runs tagged volumes through the generation and wait tasks in ticking worlds, and judges the
// outcome by log lines, component flags and the cells marked as generated. In the single-world
// tests a fixture loads a one-point graph, puts it on named volumes, starts a task over their tags
// and ticks until the task reports finished. The network tests build the same volumes by hand in
// each machine's world and let pawns replicated from the server act as sources. The console
// variable pcg.RuntimeGeneration.Enable outlives a single test, so fixtures whose tests switch it
// off switch it on again in TearDown.
class GeneratePCGTaskTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    FString Error;
    Graph.Reset(FPCGGraphLoader::LoadGraphFromText(
        "OnePoint", R"({"Nodes": [{"Id": "P", "Class": "Points", "Points": [{"Location": [0, 0, 0]}]}], "Edges": ["P.Out -> Output.Points"]})",
        Error));
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null graph;
    // the loader's error text goes into the failure message.
    ASSERT_TRUE(Graph) << *Error;
  }
  void TearDown() override {
    // Some tests hold generation by setting this to 0. A failed ASSERT leaves the body before its
    // own reset, so the value is restored here, where it happens on that path too.
    IConsoleManager::Get().FindConsoleVariable("pcg.RuntimeGeneration.Enable")->Set("1", ECVF_SetByCode);
    // The strong pointers are dropped before the base teardown, so the fixture no longer keeps
    // tasks or the graph alive when that runs.
    Tasks.clear();
    Graph.Reset();
    FEngineTestFixture::TearDown();
  }
  // The name matters, since the tests look for it in log lines and in the status list. Trigger
  // decides which path the task takes: on-demand volumes are generated in turn, while runtime
  // volumes bring in the wait for the cells around a player.
  APCGVolume* MakeVolume(const char* Name, FName Tag, EPCGComponentGenerationTrigger Trigger = EPCGComponentGenerationTrigger::GenerateOnDemand) {
    FActorSpawnParameters Params;
    Params.Name = FName(Name);
    auto* Volume = World->SpawnActor<APCGVolume>(Params);
    Volume->Tags.push_back(Tag);
    Volume->BoxExtent = FVector(1000.0, 1000.0, 1000.0);
    UPCGComponent* Component = Volume->GetPCGComponent();
    Component->SetGraph(Graph.Get());
    Component->GenerationTrigger = Trigger;
    // Only a runtime volume is cut into cells, here 1000 units wide and generated within 500 units
    // of a source. The expected cell counts and coordinates in the tests follow from these two
    // numbers.
    if (Trigger == EPCGComponentGenerationTrigger::GenerateAtRuntime) {
      Component->bIsPartitioned = true;
      Component->PartitionGridSize = 1000;
      Component->RuntimeGenerationRadius = 500.0;
    }
    return Volume;
  }
  // The task is stored in Tasks because garbage collections run while the tests tick, and a raw
  // pointer alone would not keep it alive. The returned pointer can be used until TearDown clears
  // the array.
  template <class T>
  T* MakeTask() {
    T* Task = NewObject<T>(World);
    Tasks.emplace_back(Task);
    return Task;
  }
  // Goes through creation and start in the order the task expects, with the tags set before both.
  // No frame passes in here, yet on return the first on-demand volume is already generating, and a
  // task without volumes is already finished.
  UQD_GeneratePCG_Task* StartTask(TArray<FName> Tags) {
    auto* Task = MakeTask<UQD_GeneratePCG_Task>();
    Task->VolumeActorTags = std::move(Tags);
    Task->OnTaskCreated();
    Task->Restart();
    return Task;
  }
  // The first player controller, possessing a pawn that carries the game's generation source.
  APawn* MakePlayer(const FVector& Location, bool bWithPawn = true) {
    auto* Controller = World->SpawnActor<APlayerController>();
    // With bWithPawn false the result is null and the controller stays in the world without a
    // pawn, which is the state of a player whose source has yet to appear.
    if (!bWithPawn) return nullptr;
    auto* Pawn = World->SpawnActor<APawn>();
    auto* Source = NewObject<UQD_PCGGenSourceComponent>(Pawn);
    // An actor's location is that of its root component, so the source has to be the root before
    // SetActorLocation for the move to carry it along.
    Pawn->SetRootComponent(Source);
    Source->RegisterComponent();
    Pawn->SetActorLocation(Location);
    Controller->Possess(Pawn);
    return Pawn;
  }
  // Done is asked before each frame and once more at the end, so a condition that already holds
  // costs no frame and one met in the last frame still counts. It may be called again after
  // returning true, so it must be repeatable. Running out of frames gives false, not a hang.
  bool TickUntil(const std::function<bool()>& Done, int32 MaxFrames = 100000) {
    for (int32 Frame = 0; Frame < MaxFrames && !Done(); ++Frame) TickFrames(1);
    return Done();
  }
  TStrongObjectPtr<UPCGGraph> Graph;
  TArray<TStrongObjectPtr<UQD_Task>> Tasks;
};

TEST_F(GeneratePCGTaskTest, WithoutAVolumeTheTaskWarnsAndBeginsNoBoost) {
  // This volume carries a different tag and is there to show that an empty tag list means no
  // volume, not every volume.
  MakeVolume("Other", "OtherTag");
  for (const TArray<FName>& Tags : {TArray<FName>{}, TArray<FName>{"Missing"}}) {
    UQD_GeneratePCG_Task* Task = StartTask(Tags);
    // Checked without ticking: the task has to finish inside its own start.
    EXPECT_TRUE(Task->IsFinished());
  }
  // One warning for each of the two tag lists.
  EXPECT_EQ(Log.Count("UQD_GeneratePCG_Task::Execute: No valid PCG Volumes found with the specified tags."), 2);
  EXPECT_FALSE(Log.ContainsSubstring("PCG generation boost begin"));
}

TEST_F(GeneratePCGTaskTest, VolumesGenerateOneAfterTheOtherWithTheWorldSeedUnderTheTasksBoost) {
  APCGVolume* A = MakeVolume("VolumeA", "Terrain");
  APCGVolume* Off = MakeVolume("VolumeOff", "Terrain");
  // Switched off before the task starts, because the task reads this flag while it collects
  // volumes; afterwards it clears the same flag on the volumes it did register.
  Off->GetPCGComponent()->bActivated = false;
  APCGVolume* B = MakeVolume("VolumeB", "Terrain");
  UQD_GeneratePCG_Task* Task = StartTask({"Terrain"});
  EXPECT_TRUE(Log.ContainsSubstring("Tried to activate PCG Volume 'VolumeOff' with tag 'Terrain', but it's deactivated. Remove it?"));
  // Three volumes carry the tag, but the deactivated one is left out of the record.
  ASSERT_EQ(Task->RegisteredPCGVolumes.size(), 2u);
  EXPECT_TRUE(A->GetPCGComponent()->IsGenerating());
  EXPECT_FALSE(B->GetPCGComponent()->IsGenerating()) << "strictly one at a time";
  EXPECT_FALSE(B->GetPCGComponent()->bActivated) << "registered volumes wait deactivated";
  ASSERT_TRUE(TickUntil([&] { return Task->IsFinished(); }));
  TArray<FString> Finished;
  // The log is walked from the top so that the comparison below covers the order of completion,
  // not just that both lines exist.
  for (const FLogLine& Line : Log.GetLines()) {
    if (Line.Message.StartsWith("Finished generating PCG Volume")) Finished.push_back(Line.Message);
  }
  EXPECT_EQ(Finished, (TArray<FString>{"Finished generating PCG Volume 'VolumeA'.", "Finished generating PCG Volume 'VolumeB'."}));
  EXPECT_EQ(Log.Count("Finished generating PCG Volume 'VolumeA'."), 1);
  EXPECT_FALSE(Off->GetPCGComponent()->bGenerated);
  // The component was never given a seed by the test, so a match shows that the task handed the
  // world seed over.
  EXPECT_EQ(A->GetPCGComponent()->Seed, UQD_WorldSeedBlueprintFunctionLibrary::GetWorldSeed());
  EXPECT_TRUE(Log.ContainsSubstring("PCG generation boost begin: 'Generate PCG'"));
  EXPECT_TRUE(Log.ContainsSubstring("PCG generation boost end: 'Generate PCG'"));
  EXPECT_FALSE(Log.ContainsSubstring("Wait For All PCG Tasks")) << "on-demand volumes only: no wait";
  EXPECT_FALSE(Task->WaitForAllPCGTasks);
  EXPECT_FALSE(Log.ContainsSubstring("Starting Task: Run Garbage Collection")) << "and no garbage collection";
}

// The volume goes after registration, while VolumeA is still generating, so the task holds a
// record whose actor no longer exists. When its turn comes the lookup logs the message checked
// below and the queue moves on; a task stuck on that record would use up the frames of TickUntil
// and fail the assertion.
TEST_F(GeneratePCGTaskTest, AVolumeDestroyedBeforeItsTurnCountsAsFinished) {
  MakeVolume("VolumeA", "Terrain");
  APCGVolume* Gone = MakeVolume("VolumeGone", "Terrain");
  APCGVolume* C = MakeVolume("VolumeC", "Terrain");
  UQD_GeneratePCG_Task* Task = StartTask({"Terrain"});
  World->DestroyActor(Gone);
  ASSERT_TRUE(TickUntil([&] { return Task->IsFinished(); }));
  EXPECT_TRUE(Log.ContainsSubstring("FQD_PCGVolumeRecord::GetPCGComponent: Volume is not valid."));
  EXPECT_TRUE(C->GetPCGComponent()->bGenerated) << "the volumes after it still generate";
}

// The task is held twice for different reasons, first because the controller has no pawn and then
// because generation is switched off, and is released only by the last step. Checking after a few
// frames at each stage shows which condition was holding it.
TEST_F(GeneratePCGTaskTest, ARuntimeVolumeWaitsForTheCellsAroundThePlayersSource) {
  APCGVolume* Runtime = MakeVolume("RuntimeVolume", "Runtime", EPCGComponentGenerationTrigger::GenerateAtRuntime);
  MakePlayer(FVector(0, 0, 0), false);
  UQD_GeneratePCG_Task* Task = StartTask({"Runtime"});
  TickFrames(5);
  EXPECT_FALSE(Task->IsFinished()) << "a controller without a pawn: its source is still to come";
  ASSERT_TRUE(Task->WaitForAllPCGTasks);
  // Held generation: the cells in range wait, and so does the task.
  IConsoleManager::Get().FindConsoleVariable("pcg.RuntimeGeneration.Enable")->Set("0", ECVF_SetByCode);
  // Built by hand and not with MakePlayer, which would spawn a second controller beside the one
  // that is already waiting.
  auto* Pawn = World->SpawnActor<APawn>();
  auto* Source = NewObject<UQD_PCGGenSourceComponent>(Pawn);
  Pawn->SetRootComponent(Source);
  Source->RegisterComponent();
  for (APlayerController* Controller : TActorRange<APlayerController>(World)) Controller->Possess(Pawn);
  TickFrames(5);
  EXPECT_FALSE(Task->IsFinished());
  IConsoleManager::Get().FindConsoleVariable("pcg.RuntimeGeneration.Enable")->Set("1", ECVF_SetByCode);
  ASSERT_TRUE(TickUntil([&] { return Task->IsFinished(); }));
  int32 Generated = 0;
  // The source at the origin touches cells (-1,-1), (-1,0), (0,-1) and (0,0) at distance 0. The
  // next cells in each direction begin 1000 units away, beyond the radius of 500, so exactly four
  // are generated.
  for (const UPCGComponent* Local : Runtime->GetPCGComponent()->GetLocalComponents()) Generated += Local->bGenerated ? 1 : 0;
  EXPECT_EQ(Generated, 4) << "the four cells around the source at a corner";
  EXPECT_TRUE(Log.ContainsSubstring("Starting Task: Run Garbage Collection")) << "the wait is followed by a garbage collection";
  EXPECT_TRUE(Log.ContainsSubstring("Finished generating PCG Volume 'RuntimeVolume'."));
  EXPECT_TRUE(Log.ContainsSubstring("PCG generation boost end: 'Generate PCG'"));
}

TEST_F(GeneratePCGTaskTest, WithoutAnyPlayerControllerTheWaitReportsDone) {
  MakeVolume("RuntimeVolume", "Runtime", EPCGComponentGenerationTrigger::GenerateAtRuntime);
  UQD_GeneratePCG_Task* Task = StartTask({"Runtime"});
  // The limit of 5 frames is what gives this test its meaning: the same volume with a controller
  // but no pawn is still waiting after 5 frames, while with no controller at all there is nobody
  // to wait for.
  ASSERT_TRUE(TickUntil([&] { return Task->IsFinished(); }, 5)) << "a dedicated host nobody joined";
}

TEST_F(GeneratePCGTaskTest, TheWaitCollectsGarbageAtMostEveryFiveSecondsWhileMemoryIsShort) {
  // No generation task takes part in this test, so the component is set active here directly.
  MakeVolume("RuntimeVolume", "Runtime", EPCGComponentGenerationTrigger::GenerateAtRuntime)->GetPCGComponent()->bActivated = true;
  MakePlayer(FVector(0, 0, 0));
  // With generation off the cells around the player stay queued, so the wait cannot end and the
  // loop below sees only its periodic work.
  IConsoleManager::Get().FindConsoleVariable("pcg.RuntimeGeneration.Enable")->Set("0", ECVF_SetByCode);
  auto* Wait = MakeTask<UQD_WaitForAllPCGTasks_Task>();
  double Now = 100.0;
  // The task reads the test's own time, which makes the five-second interval depend on the loop
  // below and not on how long a frame really takes.
  Wait->Clock = [&Now] { return Now; };
  Wait->ReadMemoryStats = [] {
    FPlatformMemoryStats Stats;
    // Shifting by 20 turns megabytes into bytes, so the status line must show 2000 MB used and
    // 1000 MB free again.
    Stats.UsedPhysical = 2000ull << 20;
    Stats.AvailablePhysical = 1000ull << 20;  // under the 4096 MB minimum
    return Stats;
  };
  Wait->Restart();
  // Thirteen frames run with the clock at 100 to 112. Collections fall at 100, 105 and 110, and
  // the next would be due at 115, hence three.
  for (int32 Second = 0; Second <= 12; ++Second) {
    TickFrames(1);
    Now += 1.0;
  }
  EXPECT_FALSE(Wait->IsFinished()) << "no timeout";
  EXPECT_EQ(Wait->GetGarbageCollectionCount(), 3) << "at 0, 5 and 10 seconds";
  EXPECT_TRUE(Log.ContainsSubstring(
      "Wait For All PCG Tasks: used 2000 MB (limit 0), 1000 MB free (minimum 4096), collecting garbage (1 in this wait)."));
  // The held cells belong to no generating component, so the status line has to name the queued
  // tiles as the reason for waiting.
  EXPECT_TRUE(Log.ContainsSubstring("no PCG component generating; the runtime generation scheduler still has tiles queued"));
}

// The volumes are on-demand ones that nobody started: the formatter lists whatever it is given, as
// the owner's name with the graph's name in brackets, and does not look at the generating state.
// Nine entries are the smallest number that needs the suffix, 9 - 8 = 1.
TEST_F(GeneratePCGTaskTest, TheStatusLineListsEightComponentsThenTheRest) {
  TArray<const UPCGComponent*> Generating;
  for (int32 Index = 0; Index < 9; ++Index) {
    APCGVolume* Volume = MakeVolume(FString::Printf("V%d", Index).c_str(), "Listed");
    Generating.push_back(Volume->GetPCGComponent());
  }
  const FString List = UQD_WaitForAllPCGTasks_Task::FormatGeneratingList(Generating);
  EXPECT_EQ(List, "V0 (OnePoint), V1 (OnePoint), V2 (OnePoint), V3 (OnePoint), V4 (OnePoint), V5 (OnePoint), V6 (OnePoint), "
                  "V7 (OnePoint), +1 more");
  // A list within the limit must come without the suffix and without a trailing comma.
  Generating.resize(1);
  EXPECT_EQ(UQD_WaitForAllPCGTasks_Task::FormatGeneratingList(Generating), "V0 (OnePoint)");
}

// The game's player holds the loading pawn while the world starts up: on the server and on a
// joined client, the wait of a runtime volume ends only once the cells around that pawn (not
// around the world's origin, where its unattached source component sits) are generated.
class LoadingPawnGenerationTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    return KestruneTest::GameNetOptions();
  }
  // The test holds generation through the same console variable, so it is released here even if an
  // assertion ends the body early.
  void TearDown() override {
    IConsoleManager::Get().FindConsoleVariable("pcg.RuntimeGeneration.Enable")->Set("1", ECVF_SetByCode);
    FNetTest::TearDown();
  }
};

TEST_F(LoadingPawnGenerationTest, EachMachinesWaitEndsOnceTheCellsAroundThePlayersLoadingPawnAreGenerated) {
  FString Error;
  TStrongObjectPtr<UPCGGraph> Graph(FPCGGraphLoader::LoadGraphFromText(
      "OnePoint", R"({"Nodes": [{"Id": "P", "Class": "Points", "Points": [{"Location": [0, 0, 0]}]}], "Edges": ["P.Out -> Output.Points"]})",
      Error));
  ASSERT_TRUE(Graph) << *Error;
  // Index 0 is the server and index 1 the client; Volumes, Tasks and the traces below use the same
  // order.
  UWorld* Worlds[] = {Net->GetServerWorld(), Net->GetClientWorld(0)};
  APCGVolume* Volumes[2] = {};
  for (int32 W = 0; W < 2; ++W) {
    FActorSpawnParameters Params;
    Params.Name = FName("RuntimeVolume");
    // Each world gets a volume of its own under the same name, so each machine generates its cells
    // locally and its task finds only the volume of its own world.
    Volumes[W] = Worlds[W]->SpawnActor<APCGVolume>(Params);
    Volumes[W]->Tags.push_back("Runtime");
    // The extent reaches 4000 units to each side, which leaves room for the pawn at 2500 and all
    // its neighbouring cells.
    Volumes[W]->BoxExtent = FVector(4000.0, 4000.0, 1000.0);
    UPCGComponent* Component = Volumes[W]->GetPCGComponent();
    Component->SetGraph(Graph.Get());
    Component->GenerationTrigger = EPCGComponentGenerationTrigger::GenerateAtRuntime;
    Component->bIsPartitioned = true;
    Component->PartitionGridSize = 1000;
    Component->RuntimeGenerationRadius = 500.0;
  }
  // Held before the pawn and the tasks exist, so neither machine can generate the cells before the
  // unfinished state has been checked.
  IConsoleManager::Get().FindConsoleVariable("pcg.RuntimeGeneration.Enable")->Set("0", ECVF_SetByCode);

  APlayerController* Player = Net->GetServerPlayerController(0);
  auto* GameMode = Net->GetServerWorld()->GetAuthGameMode<AGameModeBase>();
  ASSERT_TRUE(GameMode);
  auto* Pawn = Cast<AQD_LoadingPawn>(GameMode->SpawnDefaultPawnFor(Player, nullptr));
  ASSERT_TRUE(Pawn) << "the game's default pawn is the loading pawn";
  // The middle of cell 2 on both axes, which spans 2000 to 3000, and well away from the origin so
  // that a source left there would produce different cells.
  Pawn->SetActorLocation(FVector(2500.0, 2500.0, 100.0));
  Player->Possess(Pawn);
  APlayerController* ClientPlayer = Net->GetClientPlayerController(0);
  // The client's task must not start before its controller has the pawn at the right place, as it
  // would then be waiting for a pawn and not for cells.
  ASSERT_TRUE(Net->TickUntil([&] {
    const APawn* Replica = ClientPlayer->GetPawn();
    return Replica && Replica->GetActorLocation().Equals(FVector(2500.0, 2500.0, 100.0));
  }));

  TArray<TStrongObjectPtr<UQD_GeneratePCG_Task>> Tasks;
  for (UWorld* World : Worlds) {
    // The world is the outer object of the task, which ties each task to its own machine's volumes
    // and player.
    Tasks.emplace_back(NewObject<UQD_GeneratePCG_Task>(World));
    Tasks.back()->VolumeActorTags = {"Runtime"};
    Tasks.back()->OnTaskCreated();
    Tasks.back()->Restart();
  }
  Net->Tick(5);
  for (const auto& Task : Tasks) EXPECT_FALSE(Task->IsFinished()) << "held: the cells around the pawn are still to come";
  IConsoleManager::Get().FindConsoleVariable("pcg.RuntimeGeneration.Enable")->Set("1", ECVF_SetByCode);
  ASSERT_TRUE(Net->TickUntil([&] { return Tasks[0]->IsFinished() && Tasks[1]->IsFinished(); }, 2000));

  // The pawn's cell and the four within 500 units of it, on each machine.
  const TArray<FIntVector> Expected = {{1, 2, 0}, {2, 1, 0}, {2, 2, 0}, {2, 3, 0}, {3, 2, 0}};
  for (int32 W = 0; W < 2; ++W) {
    SCOPED_TRACE(W);
    TArray<FIntVector> Generated;
    for (const UPCGComponent* Local : Volumes[W]->GetPCGComponent()->GetLocalComponents()) {
      // Only components owned by a partition actor stand for a cell, and the cast passes over any
      // other.
      const auto* Cell = Cast<APCGPartitionActor>(Local->GetOwner());
      if (Cell && Local->bGenerated) Generated.push_back(Cell->GridCoord);
    }
    // The order in which cells finish is not part of the check, so both lists are compared by X,
    // then Y. Z can be left out because the expected cells all have Z 0.
    std::sort(Generated.begin(), Generated.end(),
              [](const FIntVector& A, const FIntVector& B) { return std::tie(A.X, A.Y) < std::tie(B.X, B.Y); });
    // From 2500 the edges of cell 2 lie exactly 500 away, so the four side neighbours count as
    // within the radius. The diagonal cells begin at a corner about 707 units away and must stay
    // ungenerated.
    EXPECT_EQ(Generated, Expected);
  }
  Tasks.clear();
  Graph.Reset();
}

// Each player's Druvel takes over from their loading pawn: the loading pawn goes on every
// machine, each player keeps exactly one source, and a Druvel walking far away has its cells
// generated on the server and on both clients.
class DruvelGenerationTest : public FNetTest {
 protected:
  // Two clients, so that each machine also sees a player that is not its own.
  FNetTestOptions GetNetOptions() const override { return KestruneTest::GameNetOptions(2); }
};

TEST_F(DruvelGenerationTest, EachPlayersDruvelTakesOverTheirSourceAndItsCellsFollowItOnEveryMachine) {
  FString Error;
  TStrongObjectPtr<UPCGGraph> Graph(FPCGGraphLoader::LoadGraphFromText(
      "OnePoint", R"({"Nodes": [{"Id": "P", "Class": "Points", "Points": [{"Location": [0, 0, 0]}]}], "Edges": ["P.Out -> Output.Points"]})",
      Error));
  ASSERT_TRUE(Graph) << *Error;
  UWorld* Worlds[] = {Net->GetServerWorld(), Net->GetClientWorld(0), Net->GetClientWorld(1)};
  APCGVolume* Volumes[3] = {};
  for (int32 W = 0; W < 3; ++W) {
    FActorSpawnParameters Params;
    Params.Name = FName("RuntimeVolume");
    Volumes[W] = Worlds[W]->SpawnActor<APCGVolume>(Params);
    // Large enough to contain the far place at 8500 used near the end. The volumes carry no tag
    // because no task looks them up here; the subsystem is asked directly.
    Volumes[W]->BoxExtent = FVector(10000.0, 10000.0, 1000.0);
    UPCGComponent* Component = Volumes[W]->GetPCGComponent();
    Component->SetGraph(Graph.Get());
    Component->GenerationTrigger = EPCGComponentGenerationTrigger::GenerateAtRuntime;
    Component->bIsPartitioned = true;
    Component->PartitionGridSize = 1000;
    Component->RuntimeGenerationRadius = 500.0;
  }

  auto* GameMode = Net->GetServerWorld()->GetAuthGameMode<AGameModeBase>();
  ASSERT_TRUE(GameMode);
  TArray<AQD_LoadingPawn*> LoadingPawns;
  for (int32 P = 0; P < 2; ++P) {
    APlayerController* Player = Net->GetServerPlayerController(P);
    auto* Pawn = Cast<AQD_LoadingPawn>(GameMode->SpawnDefaultPawnFor(Player, nullptr));
    ASSERT_TRUE(Pawn);
    // The players stand at X 1500 and 3500, so each Druvel can be matched to its own loading pawn
    // by position.
    Pawn->SetActorLocation(FVector(1500.0 + 2000.0 * P, 1500.0, 100.0));
    Player->Possess(Pawn);
    LoadingPawns.push_back(Pawn);
  }
  // Each client must first have received the other player's loading pawn. Without this, its
  // absence later could mean that it never arrived and not that it was removed.
  ASSERT_TRUE(Net->TickUntil([&] { return Net->FindReplica(0, LoadingPawns[1]) && Net->FindReplica(1, LoadingPawns[0]); }));

  // Each client asks for its own player's Druvel, as the world start does.
  TArray<AQD_DruvelCharacter*> Druvels;
  for (int32 P = 0; P < 2; ++P) {
    // The request is made on the client, while the result is awaited on the server's controller,
    // whose pawn changes once the server has done the spawn.
    Net->GetClientPlayerController(P)->FindComponentByClass<UQD_PlayerSpawnComponent>()->SpawnPlayerCharacter();
    APlayerController* Player = Net->GetServerPlayerController(P);
    ASSERT_TRUE(Net->TickUntil([&] { return Cast<AQD_DruvelCharacter>(Player->GetPawn()) != nullptr; })) << P;
    Druvels.push_back(Cast<AQD_DruvelCharacter>(Player->GetPawn()));
    EXPECT_NEAR(Druvels.back()->GetActorLocation().X, 1500.0 + 2000.0 * P, 1e-3) << "where the loading pawn stood";
  }
  const auto LoadingPawnsIn = [](UWorld* World) {
    int32 Count = 0;
    // An actor already marked for destruction may still turn up in the iteration and is not
    // counted.
    for (TActorIterator<AQD_LoadingPawn> It(World); It; ++It) Count += It->IsActorBeingDestroyed() ? 0 : 1;
    return Count;
  };
  ASSERT_TRUE(Net->TickUntil([&] {
    for (int32 C = 0; C < 2; ++C) {
      if (LoadingPawnsIn(Worlds[C + 1]) != 0) return false;
      for (AQD_DruvelCharacter* Druvel : Druvels) {
        if (!Net->FindReplica(C, Druvel)) return false;
      }
    }
    return true;
  })) << "the Druvels reach both clients and the loading pawns leave them";
  EXPECT_EQ(LoadingPawnsIn(Worlds[0]), 0) << "the server keeps no loading pawn behind";

  // One source per player on every machine, each the player's Druvel.
  for (int32 W = 0; W < 3; ++W) {
    SCOPED_TRACE(W);
    TArray<const AActor*> Owners;
    for (const UPCGGenSourceComponent* Source : UPCGSubsystem::GetInstance(Worlds[W])->GetGenerationSources()) {
      Owners.push_back(Source->GetOwner());
    }
    TArray<const AActor*> Expected;
    // The server holds the Druvels themselves and each client its replicas, so the expected owners
    // are looked up per machine; client index is W - 1.
    for (AQD_DruvelCharacter* Druvel : Druvels) Expected.push_back(W == 0 ? Druvel : Net->FindReplica(W - 1, Druvel));
    // The order of sources is open, so both pointer lists are sorted before the comparison. A
    // source left over from a loading pawn would make Owners longer and fail it.
    std::sort(Owners.begin(), Owners.end());
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Owners, Expected);
  }

  const UQD_SpatialLoadingSubsystem* Streaming = UQD_SpatialLoadingSubsystem::Get(Worlds[0]);
  ASSERT_NE(Streaming, nullptr);
  EXPECT_EQ(Streaming->GetNumStreamingSources(), 2) << "and one streaming source per player";

  // The first player's Druvel walks far away; its cells there are generated on every machine.
  const FVector Far(8500.0, 8500.0, 100.0);
  // Moved on the server alone; the clients learn of the new place through replication.
  Druvels[0]->SetActorLocation(Far);
  // Position is checked before generation. A client whose replica has not moved yet could
  // otherwise report that everything is done around the old place.
  const auto DoneAround = [&](int32 W) {
    AQD_DruvelCharacter* Druvel = W == 0 ? Druvels[0] : Net->FindReplica(W - 1, Druvels[0]);
    // It may fall (there is no floor); the cells are columns, so only where it stands counts.
    return Druvel && std::hypot(Druvel->GetActorLocation().X - Far.X, Druvel->GetActorLocation().Y - Far.Y) < 1.0 &&
           UPCGSubsystem::GetInstance(Worlds[W])->IsRuntimeGenerationDoneAround(Druvel->PCGGenerationSource.Get());
  };
  ASSERT_TRUE(Net->TickUntil([&] { return DoneAround(0) && DoneAround(1) && DoneAround(2); }, 2000));
  for (int32 W = 0; W < 3; ++W) {
    SCOPED_TRACE(W);
    bool bFarCell = false;
    for (const UPCGComponent* Local : Volumes[W]->GetPCGComponent()->GetLocalComponents()) {
      const auto* Cell = Cast<APCGPartitionActor>(Local->GetOwner());
      // 8500 divided by the cell size of 1000 falls in cell 8 on both axes.
      if (Cell && Local->bGenerated && Cell->GridCoord == FIntVector(8, 8, 0)) bFarCell = true;
    }
    EXPECT_TRUE(bFarCell) << "the cell under the Druvel's new place";
  }
  Graph.Reset();
}

}  // namespace
