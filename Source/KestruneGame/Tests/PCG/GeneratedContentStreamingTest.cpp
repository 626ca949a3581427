// Streaming of generated content: the instanced-mesh and impostor records (generate once, then
// capture and restore), the settings applier's collision, level-copy records, and the
// level-instance spawner's copy names and single load per name.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/PCG/KestrunePCGSpawnLevelInstance.h"
#include "KestruneGame/PCG/QD_InstancedMeshStreamingData.h"
#include "KestruneGame/PCG/QD_LevelInstanceStreamingData.h"
#include "KestruneGame/PCG/QD_PCGStreamingSubsystem.h"
#include "Object/StrongObjectPtr.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGGraph.h"
#include "QD_SpatialLoadingSubsystem.h"
#include "QD_SpatialStreamingSettings.h"
#include "Testing/EngineTestFixture.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

namespace {

class GeneratedContentStreamingTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    FString Error;
    Graph.Reset(FPCGGraphLoader::LoadGraphFromText(
        "OnePoint", R"({"Nodes": [{"Id": "P", "Class": "Points", "Points": [{"Location": [0, 0, 0]}]}], "Edges": ["P.Out -> Output.Points"]})",
        Error));
    ASSERT_TRUE(Graph) << *Error;
    Volume = World->SpawnActor<APCGVolume>();
    Volume->GetPCGComponent()->SetGraph(Graph.Get());
    Mesh = NewObject<UInstancedStaticMeshComponent>(Volume);
    Mesh->RegisterComponent();
  }
  void TearDown() override {
    Records.clear();
    Graph.Reset();
    FEngineTestFixture::TearDown();
  }
  template <class T>
  T* MakeRecord() {
    T* Record = NewObject<T>(World);
    Record->BindActor(Volume);
    Record->GeneratedContent = Volume->GetPCGComponent();
    Records.emplace_back(Record);
    return Record;
  }
  void FinishGeneration() {
    for (int32 Frame = 0; Frame < 100000 && Volume->GetPCGComponent()->IsGenerating(); ++Frame) TickFrames(1);
    ASSERT_FALSE(Volume->GetPCGComponent()->IsGenerating());
    // What the graph would have placed.
    Mesh->AddInstances({FTransform(FVector(1, 2, 3)), FTransform(FVector(4, 5, 6))}, false);
  }
  TStrongObjectPtr<UPCGGraph> Graph;
  APCGVolume* Volume = nullptr;
  UInstancedStaticMeshComponent* Mesh = nullptr;
  TArray<TStrongObjectPtr<UObject>> Records;
};

TEST_F(GeneratedContentStreamingTest, AnInstancedMeshRecordGeneratesOnceThenRestoresWhatItCaptured) {
  auto* Record = MakeRecord<UQD_InstancedMeshStreamingData>();
  Record->Stream(nullptr);
  EXPECT_TRUE(Volume->GetPCGComponent()->IsGenerating()) << "the first stream in generates";
  EXPECT_TRUE(Record->IsStreamed());
  // While the component generates, notifications are ignored and the flag stays.
  Record->Unstream(nullptr);
  EXPECT_TRUE(Record->IsStreamed());
  FinishGeneration();
  Record->Unstream(nullptr);
  EXPECT_FALSE(Record->IsStreamed());
  EXPECT_EQ(Mesh->GetInstanceCount(), 0) << "stream out captures and clears";
  Record->Stream(nullptr);
  ASSERT_EQ(Mesh->GetInstanceCount(), 2);
  FTransform Second;
  Mesh->GetInstanceTransform(1, Second);
  EXPECT_EQ(Second.GetLocation(), FVector(4, 5, 6));
  EXPECT_FALSE(Volume->GetPCGComponent()->IsGenerating()) << "generated once only";
}

TEST_F(GeneratedContentStreamingTest, AnImpostorRecordDoesTheReverse) {
  auto* Record = MakeRecord<UQD_ImpostorStreamingData>();
  Record->Unstream(nullptr);
  EXPECT_TRUE(Volume->GetPCGComponent()->IsGenerating()) << "the first stream out generates";
  Record->Stream(nullptr);
  EXPECT_TRUE(Record->IsStreamed()) << "an impostor's flag follows even while generating";
  FinishGeneration();
  Record->Stream(nullptr);
  EXPECT_EQ(Mesh->GetInstanceCount(), 0) << "stream in captures and clears";
  Record->Unstream(nullptr);
  EXPECT_EQ(Mesh->GetInstanceCount(), 2) << "stream out restores";
  EXPECT_FALSE(Record->IsStreamed());
}

TEST_F(GeneratedContentStreamingTest, TheSettingsApplierGivesCollisionOnceGenerationEnds) {
  auto* Record = MakeRecord<UQD_SettingsApplier>();
  Volume->GetPCGComponent()->GenerateLocal(true);
  Record->Stream(nullptr);
  EXPECT_NE(Mesh->GetCollisionProfileName(), FName("BlockAll")) << "not before the generation ends";
  FinishGeneration();
  EXPECT_EQ(Mesh->GetCollisionProfileName(), FName("BlockAll"));
  EXPECT_EQ(Mesh->GetCollisionEnabled(), ECollisionEnabled::QueryOnly);
  Record->Unstream(nullptr);
  EXPECT_EQ(Mesh->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
}

TEST(LevelInstanceNamesTest, CopyNamesTruncateTowardZeroAndSaturate) {
  const FSoftObjectPath Level("/Game/Maps/Locations/OldCamp.OldCamp");
  struct FCase {
    FVector Location;
    const char* Name;
  };
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  const FCase Cases[] = {
      {FVector(100.9, 200.2, -3.7), "OldCamp_100_200_-3"},
      {FVector(100.1, 200.8, -3.2), "OldCamp_100_200_-3"},
      {FVector(NaN, 1e300, -1e300), "OldCamp_0_2147483647_-2147483648"},
  };
  for (const FCase& Case : Cases) EXPECT_EQ(KestrunePCGSpawnLevelInstance::MakeCopyName(Level, Case.Location), Case.Name);
}

TEST_F(GeneratedContentStreamingTest, TheSpawnerLoadsOneCopyPerNameAndItsRecordReloadsIt) {
  FString Error;
  TStrongObjectPtr<UPCGGraph> Spawn(FPCGGraphLoader::LoadGraphFromText("Spawn", R"({"Nodes": [
      {"Id": "P", "Class": "Points", "Points": [{"Location": [100.9, 200.2, -3.7]}, {"Location": [100.1, 200.8, -3.2]}]},
      {"Id": "Copies", "Class": "KestrunePCGSpawnLevelInstance", "Settings": {"Level": "/Game/Maps/Locations/OldCamp.OldCamp"}}],
    "Edges": ["P.Out -> Copies.In"]})", Error));
  ASSERT_TRUE(Spawn) << *Error;
  UPCGComponent* Component = Volume->GetPCGComponent();
  Component->SetGraph(Spawn.Get());
  ASSERT_TRUE(UQD_SpatialLoadingSubsystem::Get(World));
  FPCGGraphExecutor& Executor = UPCGSubsystem::GetInstance(World)->GetExecutor();
  {
    // Without a source component there is no owner to file copies for: done, placing nothing.
    FPCGGraphRequest Request;
    Request.Graph = Spawn.Get();
    ASSERT_TRUE(Executor.ExecuteBlocking(Executor.Schedule(std::move(Request))));
    EXPECT_TRUE(World->GetStreamingLevels().empty());
  }
  // Two executions of the graph for the component, without a cleanup between them.
  for (int32 Run = 0; Run < 2; ++Run) {
    FPCGGraphRequest Request;
    Request.Graph = Spawn.Get();
    Request.SourceComponent = Component;
    ASSERT_TRUE(Executor.ExecuteBlocking(Executor.Schedule(std::move(Request))));
  }
  EXPECT_FALSE(Log.ContainsSubstring("already exists")) << "the second execution loads nothing";
  UQD_PCGManagedLevelInstances* Managed = nullptr;
  Component->ForEachManagedResource([&](UPCGManagedResource* R) {
    if (auto* Levels = Cast<UQD_PCGManagedLevelInstances>(R)) Managed = Levels;
  });
  ASSERT_TRUE(Managed);
  ASSERT_EQ(Managed->Levels.size(), 1u) << "two points, one name, one copy";
  EXPECT_EQ(Managed->Levels.begin()->first, FName("OldCamp_100_200_-3"));
  ULevelStreamingDynamic* Copy = Managed->Levels.begin()->second.Get();
  // A record streamed out and in unloads and reloads the same copy.
  TStrongObjectPtr<UQD_LevelInstanceStreamingData> Record(NewObject<UQD_LevelInstanceStreamingData>(World));
  Record->Level = Copy;
  Record->Unstream(nullptr);
  EXPECT_FALSE(Copy->ShouldBeLoaded());
  Record->Stream(nullptr);
  EXPECT_TRUE(Copy->ShouldBeLoaded());
  EXPECT_EQ(Record->Level.Get(), Copy);
  World->UpdateLevelStreaming();
  EXPECT_TRUE(Record->IsStreamed());
  Record->OnRemoved(nullptr);
  EXPECT_FALSE(Record->IsStreamed());
}

TEST_F(GeneratedContentStreamingTest, TheStreamingSubsystemIsNeverMadeButItsBeginPlayFilesEveryCell) {
  EXPECT_EQ(World->GetSubsystem<UQD_PCGStreamingSubsystem>(), nullptr) << "its creation check refuses every world";
  UQD_SpatialLoadingSubsystem* Loading = UQD_SpatialLoadingSubsystem::Get(World);
  ASSERT_NE(Loading, nullptr);
  UQD_SpatialStreamingSettings* Settings = GetMutableDefault<UQD_SpatialStreamingSettings>();
  const TArray<FQD_ObjectGridSettings> Saved = Settings->ObjectGrids;
  Settings->ObjectGrids = {{FSoftObjectPath(Graph.Get()), {FName("Default")}}};
  // A partition actor's graph instances keep the graph alive past the world (the platform's
  // partition actors, not this subsystem: the same happens without its begin play).
  bExpectObjectCountAtBaseline = false;
  // One cell already holds the graph, the other gets an instance of it.
  auto* Holding = World->SpawnActor<APCGPartitionActor>();
  UPCGComponent* Held = Holding->AddGraphInstance(Graph.Get(), 7);
  auto* Empty = World->SpawnActor<APCGPartitionActor>();
  const int32 Before = Loading->GetNumStreamingData();

  TStrongObjectPtr<UQD_PCGStreamingSubsystem> Subsystem(NewObject<UQD_PCGStreamingSubsystem>(World));
  Subsystem->OnWorldBeginPlay(*World);
  Settings->ObjectGrids = Saved;
  EXPECT_EQ(Loading->GetNumStreamingData(), Before + 2);
  ASSERT_EQ(Num(Empty->LocalComponents), 1);
  EXPECT_EQ(Empty->LocalComponents[0]->GetGraph(), Graph.Get());
  EXPECT_EQ(Held->GenerationTrigger, EPCGComponentGenerationTrigger::GenerateOnDemand);
  int32 Impostors = 0;
  for (UQD_ImpostorStreamingData* Record : TObjectRange<UQD_ImpostorStreamingData>(false)) {
    if (Record->GetOuter() == Holding) EXPECT_EQ(Record->GeneratedContent.Get(), Held);
    Impostors += Record->GetOuter() == Holding || Record->GetOuter() == Empty;
  }
  EXPECT_EQ(Impostors, 2) << "a grid other than \"PCGStreamGrid\" takes impostor records";
}

}  // namespace
