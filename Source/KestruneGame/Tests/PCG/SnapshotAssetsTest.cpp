// The snapshot assets node on a server and a client joined by the net driver: the cell's save
// version is recorded by the server only, paths swap to snapshots that exist, one row per row.
#include <gtest/gtest.h>

#include "Framework/GameModeBase.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "KestruneGame/PCG/QD_PCGSaveComponent.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Object/StrongObjectPtr.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGGraph.h"
#include "QD_SaveSettings.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

// Makes the server's game state an AKestruneGameState, whose save component the test inspects.
class ASnapshotTestGameMode : public AGameModeBase {
  QD_CLASS(ASnapshotTestGameMode, AGameModeBase)
  ASnapshotTestGameMode() { GameStateClass = AKestruneGameState::StaticClass(); }
};
QD_IMPLEMENT_CLASS(ASnapshotTestGameMode, KestruneGameTests) {}

namespace {

// Runs the graph as if for partition cell (1, 2, 0) of the given world and returns the "Asset"
// paths of its output in row order. Every call spawns a new partition actor with the same
// coordinates, so repeated calls in one world stand for the same cell.
TArray<FSoftObjectPath> RunInCell(UWorld* World, UPCGGraph* Graph) {
  auto* Partition = World->SpawnActor<APCGPartitionActor>();
  Partition->GridCoord = FIntVector(1, 2, 0);
  UPCGComponent* Component = Partition->AddGraphInstance(Graph, 1);
  TArray<FSoftObjectPath> Paths;
  FPCGGraphExecutor Executor;
  FPCGGraphRequest Request;
  Request.Graph = Graph;
  // Links the run to the partition actor, and through it to its cell and world; the request names
  // neither otherwise.
  Request.SourceComponent = Component;
  Request.OnComplete = [&Paths](const FPCGGraphResult& Result) {
    for (const FPCGTaggedData& Record : Result.Output.TaggedData) {
      const auto* Set = Cast<UPCGParamData>(Record.Data.Get());
      // Stays null for a record that is no attribute set or has no "Asset" column; the loop
      // condition then skips that record.
      const FPCGMetadataAttribute* Column = Set ? Set->Metadata->GetConstAttribute("Asset") : nullptr;
      for (int64 Key = 0; Column && Key < Set->Metadata->GetItemCountForChild(); ++Key) {
        Paths.push_back(std::get<FSoftObjectPath>(Column->GetValueFromItemKey(Key)));
      }
    }
  };
  // Blocks until the run is done, so Paths is filled before it is returned and the callback's
  // reference to it stays valid.
  EXPECT_TRUE(Executor.ExecuteBlocking(Executor.Schedule(std::move(Request))));
  return Paths;
}

TEST(SnapshotAssetsTest, TheServerRecordsTheCellAndPathsSwapToSnapshots) {
  FNetTestFixture Net({.NumClients = 1, .GameModeClass = ASnapshotTestGameMode::StaticClass()});
  ASSERT_TRUE(Net.Start());
  UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
  // A copy, because the settings object is changed in place below and the last line puts this list
  // back.
  const TArray<FQD_SaveVersionInfo> Versions = Settings->SaveVersions;
  Settings->SaveVersions = {{1200}, {1234}};
  // The snapshot of RockSet exists (in memory); TreeSet has none.
  TStrongObjectPtr<UObject> Snapshot(FDataAssetLoader::LoadAssetFromText(
      "/Game/Versioning/RockSet/RockSet_CL-1234.RockSet_CL-1234", R"({"Class": "/Script/QDEngineVoxel.VoxelFloatMetadata"})", nullptr));
  // The strong pointer keeps the snapshot object alive through all the runs below.
  ASSERT_TRUE(Snapshot);
  FString Error;
  TStrongObjectPtr<UPCGGraph> Graph(FPCGGraphLoader::LoadGraphFromText("Snapshots", R"({"Nodes": [
      {"Id": "A", "Class": "AttributeSet", "Attributes": [
        {"Name": "Asset", "Type": "SoftObjectPath", "Values": ["/Game/Props/RockSet.RockSet", "/Game/Props/TreeSet.TreeSet"]},
        {"Name": "Weight", "Type": "Float", "Values": [1, 2]}]},
      {"Id": "S", "Class": "QD_GetSnapshotAssets"}], "Edges": ["A.Out -> S.In", "S.Out -> Output.Out"]})",
                                                                          Error));
  ASSERT_TRUE(Graph) << *Error;

  const TArray<FSoftObjectPath> Server = RunInCell(Net.GetServerWorld(), Graph.Get());
  // With version 1234, RockSet becomes RockSet_CL-1234 under Versioning, while TreeSet keeps its
  // own path; the rows stay in order.
  EXPECT_EQ(Server, (TArray<FSoftObjectPath>{FSoftObjectPath("/Game/Versioning/RockSet/RockSet_CL-1234.RockSet_CL-1234"),
                                             FSoftObjectPath("/Game/Props/TreeSet.TreeSet")}));
  UQD_PCGSaveComponent* Save = Net.GetServerWorld()->GetGameState<AKestruneGameState>()->GetPCGSaveComponent();
  // One entry for the cell, although the run handled two rows.
  ASSERT_EQ(Save->PartitionSaveVersions.size(), 1u);
  EXPECT_EQ(Save->PartitionSaveVersions[0].GridCoord, FIntVector(1, 2, 0));
  EXPECT_EQ(Save->PartitionSaveVersions[0].SaveVersionInfo.Version, 1234);
  // The version moved on: the cell keeps its own.
  Settings->SaveVersions = {{1300}};
  // This second run uses a new actor with the same GridCoord, so the recorded 1234 is found again
  // and wins over the current 1300.
  EXPECT_EQ(RunInCell(Net.GetServerWorld(), Graph.Get())[0], FSoftObjectPath("/Game/Versioning/RockSet/RockSet_CL-1234.RockSet_CL-1234"));

  // A client uses the current version and records nothing of its own.
  ASSERT_TRUE(Net.TickUntil([&] {
    // The game state can still be null on the client until it has replicated.
    auto* State = Net.GetClientWorld(0)->GetGameState<AKestruneGameState>();
    return State && State->GetPCGSaveComponent()->PartitionSaveVersions.size() == 1;
  })) << "the server's record reaches the client";
  UQD_PCGSaveComponent* ClientSave = Net.GetClientWorld(0)->GetGameState<AKestruneGameState>()->GetPCGSaveComponent();
  // Emptied once the server's record has arrived, so that the path below cannot come from that
  // record and any entry found afterwards would be the client run's own.
  ClientSave->PartitionSaveVersions.clear();
  EXPECT_EQ(RunInCell(Net.GetClientWorld(0), Graph.Get())[0], FSoftObjectPath("/Game/Props/RockSet.RockSet")) << "version 1300 has no snapshot";
  EXPECT_TRUE(ClientSave->PartitionSaveVersions.empty());
  Settings->SaveVersions = Versions;
}

}  // namespace
