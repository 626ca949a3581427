// Partitioned generation into cells of partition actors, and the runtime scheduler: cells in
// range of a generation source, nearest first, within the throttles, "done" around a source,
// and a refresh that drops the cells.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/Console.h"
#include "Object/StrongObjectPtr.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGGenSourceComponent.h"
#include "PCG/PCGGraph.h"
#include "PCG/PCGRuntimeGeneration.h"
#include "Testing/EngineTestFixture.h"
#include "World/ActorIterator.h"

namespace {

// Sets console variables for one test and puts them back.
struct FScopedVariable {
  FScopedVariable(const char* Name, const char* Value) : Variable(IConsoleManager::Get().FindConsoleVariable(Name)) {
    Old = Variable->GetString();
    Variable->Set(Value, ECVF_SetByCode);
  }
  ~FScopedVariable() { Variable->Set(Old.c_str(), ECVF_SetByCode); }
  IConsoleVariable* Variable;
  FString Old;
};

class PCGPartitionTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    FString Error;
    Graph.Reset(FPCGGraphLoader::LoadGraphFromText(
        "OnePoint", R"({"Nodes": [{"Id": "P", "Class": "Points", "Points": [{"Location": [0, 0, 0]}]}], "Edges": ["P.Out -> Output.Points"]})",
        Error));
    ASSERT_TRUE(Graph) << *Error;
  }
  void TearDown() override {
    Graph.Reset();
    FEngineTestFixture::TearDown();
  }
  // A volume over [-Half, Half]² whose graph is cut into cells of CellSize.
  UPCGComponent* MakeVolume(double Half, uint32 CellSize, EPCGComponentGenerationTrigger Trigger) {
    auto* Volume = World->SpawnActor<APCGVolume>();
    Volume->BoxExtent = FVector(Half, Half, 1000.0);
    UPCGComponent* Component = Volume->GetPCGComponent();
    Component->SetGraph(Graph.Get());
    Component->bIsPartitioned = true;
    Component->PartitionGridSize = CellSize;
    Component->GenerationTrigger = Trigger;
    return Component;
  }
  UPCGGenSourceComponent* MakeSource(const FVector& Location) {
    auto* Actor = World->SpawnActor<AActor>();
    auto* Source = NewObject<UPCGGenSourceComponent>(Actor);
    Actor->SetRootComponent(Source);
    Source->RegisterComponent();
    Actor->SetActorLocation(Location);
    return Source;
  }
  int32 CountGeneratedCells(const UPCGComponent* Component) const {
    int32 Count = 0;
    for (const UPCGComponent* Local : Component->GetLocalComponents()) Count += Local->bGenerated ? 1 : 0;
    return Count;
  }
  TStrongObjectPtr<UPCGGraph> Graph;
};

TEST(PCGCellsTest, CellsOfABoxInRangeComeNearestFirst) {
  const FBox Box(FVector(-1000, -1000, -50), FVector(1000, 1000, 50));
  // Four cells of 1000: (-1, -1), (-1, 0), (0, -1), (0, 0); a maximum on a border stays out.
  EXPECT_EQ(UPCGSubsystem::GetCellsInRange(Box, 1000, FVector::ZeroVector, std::numeric_limits<double>::infinity()).size(), 4u);
  const TArray<FIntVector> Near = UPCGSubsystem::GetCellsInRange(Box, 1000, FVector(900, 900, 0), 500.0);
  ASSERT_EQ(Near.size(), 1u);
  EXPECT_EQ(Near[0], FIntVector(0, 0, 0));
  const TArray<FIntVector> Ranked = UPCGSubsystem::GetCellsInRange(Box, 1000, FVector(900, 900, 0), 1500.0);
  ASSERT_EQ(Ranked.size(), 4u);
  EXPECT_EQ(Ranked[0], FIntVector(0, 0, 0));
  EXPECT_EQ(Ranked[3], FIntVector(-1, -1, 0)) << "the far corner comes last";
  struct FCase {
    const char* Name;
    FBox Bounds;
    uint32 Size;
    double Radius;
  };
  const FCase Refused[] = {
      {"no grid", Box, 0, 1e9},
      {"NaN radius", Box, 1000, std::nan("")},
      {"an invalid box", FBox(), 1000, 1e9},
      {"a grid far too fine for its box", FBox(FVector(-1e9, -1e9, 0), FVector(1e9, 1e9, 1)), 1, 1e30},
      // Each side spans 2^32 cells: their product wraps a 64-bit count to zero.
      {"a box at the ends of the coordinates", FBox(FVector(-1e308, -1e308, 0), FVector(1e308, 1e308, 1)), 100, 1e30},
  };
  for (const FCase& Case : Refused) {
    EXPECT_TRUE(UPCGSubsystem::GetCellsInRange(Case.Bounds, Case.Size, FVector::ZeroVector, Case.Radius).empty()) << Case.Name;
  }
  // A NaN location saturates to no cell in range rather than to garbage coordinates.
  EXPECT_TRUE(UPCGSubsystem::GetCellsInRange(Box, 1000, FVector(std::nan(""), 0, 0), 10.0).empty());
}

TEST_F(PCGPartitionTest, APartitionedComponentGeneratesEveryCellThenReportsOnce) {
  UPCGComponent* Component = MakeVolume(1000.0, 1000, EPCGComponentGenerationTrigger::GenerateOnDemand);
  int32 Generated = 0;
  Component->OnPCGGraphGeneratedExternal.AddLambda([&](UPCGComponent*) { ++Generated; });
  Component->GenerateLocal(true);
  EXPECT_TRUE(Component->IsGenerating());
  // The cells run together: their workers read the graph's inline data while the game thread
  // makes the other cells' objects.
  ASSERT_EQ(Component->GetLocalComponents().size(), 4u);
  for (const UPCGComponent* Local : Component->GetLocalComponents()) EXPECT_TRUE(Local->IsGenerating());
  for (int32 Frame = 0; Frame < 100000 && Generated == 0; ++Frame) TickFrames(1);
  EXPECT_EQ(Generated, 1);
  EXPECT_FALSE(Component->IsGenerating());
  ASSERT_EQ(Component->GetLocalComponents().size(), 4u);
  EXPECT_EQ(Component->GetGeneratedGraphOutput().TaggedData.size(), 4u) << "one output per cell, in cell order";
  for (const UPCGComponent* Local : Component->GetLocalComponents()) {
    EXPECT_EQ(Local->GetOriginalComponent(), Component);
    EXPECT_LE(Local->GetGridBounds().Max.Z, 1000.0) << "a cell's column is cut to the volume";
  }
  int32 Actors = 0;
  for (APCGPartitionActor* Actor : TActorRange<APCGPartitionActor>(World)) Actors += Actor ? 1 : 0;
  EXPECT_EQ(Actors, 4);
  // Generating again reuses the cells' actors.
  Component->GenerateLocal(true);
  for (int32 Frame = 0; Frame < 100000 && Generated == 1; ++Frame) TickFrames(1);
  EXPECT_EQ(Generated, 2);
  Actors = 0;
  for (APCGPartitionActor* Actor : TActorRange<APCGPartitionActor>(World)) Actors += Actor ? 1 : 0;
  EXPECT_EQ(Actors, 4);
}

TEST_F(PCGPartitionTest, TheSchedulerGeneratesCellsAroundSourcesWithinTheThrottles) {
  FScopedVariable Max("pcg.RuntimeGeneration.NumGeneratingComponents", "1");
  UPCGComponent* Component = MakeVolume(2000.0, 1000, EPCGComponentGenerationTrigger::GenerateAtRuntime);
  Component->RuntimeGenerationRadius = 500.0;
  UPCGSubsystem* Subsystem = UPCGSubsystem::GetInstance(World);
  EXPECT_TRUE(Subsystem->IsRuntimeGenerationDoneAround(nullptr)) << "no source: nothing to wait for";
  TickFrames(3);
  EXPECT_TRUE(Component->GetLocalComponents().empty()) << "no source, no cell";
  // A source at a cell's corner has the four cells around the corner in range.
  UPCGGenSourceComponent* Source = MakeSource(FVector(0, 0, 0));
  EXPECT_FALSE(Subsystem->IsRuntimeGenerationDoneAround(Source));
  {
    FScopedVariable Off("pcg.RuntimeGeneration.Enable", "0");
    TickFrames(3);
    EXPECT_EQ(CountGeneratedCells(Component), 0) << "held: nothing generates";
  }
  for (int32 Frame = 0; Frame < 100000 && !Subsystem->IsRuntimeGenerationDoneAround(Source); ++Frame) {
    Subsystem->TickRuntimeScheduler();
    EXPECT_LE(Subsystem->GetNumRuntimeGenerating(), 1);
    TickFrames(1);
  }
  EXPECT_TRUE(Subsystem->IsRuntimeGenerationDoneAround(Source));
  EXPECT_EQ(CountGeneratedCells(Component), 4) << "only the cells in range";
  EXPECT_FALSE(Component->bGenerated) << "the runtime component itself never generates";
  // A refresh drops the cells; the scheduler makes them again.
  Subsystem->RefreshRuntimeGenComponent(Component);
  EXPECT_TRUE(Component->GetLocalComponents().empty());
  EXPECT_FALSE(Subsystem->IsRuntimeGenerationDoneAround(Source));
  for (int32 Frame = 0; Frame < 100000 && !Subsystem->IsRuntimeGenerationDoneAround(Source); ++Frame) TickFrames(1);
  EXPECT_EQ(CountGeneratedCells(Component), 4);
  // A deactivated component is not waited for.
  Component->bActivated = false;
  Subsystem->RefreshRuntimeGenComponent(Component);
  EXPECT_TRUE(Subsystem->IsRuntimeGenerationDoneAround(Source));
}

}  // namespace
