// The nodes that read micro-biome weights on points: the dominance filter and the spawn point
// collector, over micro-biome collections the asset manager holds loaded.
#include "Framework/AssetManager.h"
#include "KestruneGame/Components/QD_EncounterSpawnPointComponent.h"
#include "KestruneGame/PCG/QD_WorldMapBlueprintFunctionLibrary.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGComponent.h"
#include "PCGNodeTestFixture.h"
#include "QD_SpatialPointsWorldSubsystem.h"
#include "Tags/GameplayTagsManager.h"

namespace {

class BiomeWeightNodesTest : public FPCGNodeTestFixture {
 protected:
  void SetUp() override {
    FPCGNodeTestFixture::SetUp();
    // VM_A and VM_B are loaded micro-biomes; VM_C has metadata but no loaded collection.
    for (const char* Name : {"A", "B", "C"}) {
      Keep(FString::Printf("/Game/WeightTest/VM_%s.VM_%s", Name, Name), R"({"Class": "/Script/QDEngineVoxel.VoxelFloatMetadata"})");
    }
    for (const char* Name : {"A", "B"}) {
      const FString Path = FString::Printf("/Game/WeightTest/MB_%s.MB_%s", Name, Name);
      auto* Collection = Cast<UPCGMicroBiomeDataCollection>(Keep(
          Path, FString::Printf(R"({"Class": "/Script/KestruneGame.PCGMicroBiomeDataCollection",
            "Properties": {"MicroBiomeMetaData": "/Game/WeightTest/VM_%s.VM_%s"}})",
                                Name, Name)));
      ASSERT_NE(Collection, nullptr);
      Collection->BiomeTags = FGameplayTagContainer(UGameplayTagsManager::Get().AddNativeGameplayTag(FName(FString("Biome.Data.Test") + Name)));
      UAssetManager::Get().AddDynamicAsset(Collection->GetPrimaryAssetId(), FSoftObjectPath(Path));
    }
  }
  void TearDown() override {
    for (auto& Asset : Assets) Asset.Reset();
    FPCGNodeTestFixture::TearDown();
  }
  UObject* Keep(const FString& Path, const FString& Json) {
    UObject* Asset = FSoftObjectPath(Path).ResolveObject();
    if (!Asset) Asset = FDataAssetLoader::LoadAssetFromText(Path, Json, nullptr);
    Assets.emplace_back(Asset);
    return Asset;
  }
  // Points with float weight columns, e.g. {"VM_A", {0.6, 0.5}}.
  static FString WeightedPoints(const TArray<std::pair<FString, TArray<float>>>& Columns, size_t Count) {
    TArray<FVector> Locations;
    for (size_t I = 0; I < Count; ++I) Locations.emplace_back(100.0 * static_cast<double>(I), 0, 0);
    FString Attributes;
    for (const auto& [Name, Values] : Columns) {
      FString List;
      for (float V : Values) List += FString::Printf("%s%.9g", List.IsEmpty() ? "" : ", ", V);
      Attributes += FString::Printf(R"(%s{"Name": "%s", "Type": "Float", "Values": [%s]})", Attributes.IsEmpty() ? "" : ", ", *Name, *List);
    }
    return PointsJson(Locations, FString::Printf(R"(, "Attributes": [%s])", *Attributes));
  }
  FPCGDataCollection Filter(const FString& Points, const FString& Name = "VM_A") {
    return Run(FString::Printf(R"({"Nodes": [{"Id": "P", %s},
        {"Id": "M", "Class": "AttributeSet", "Attributes": [{"Name": "MicrobiomeMetadataName", "Type": "String", "Values": ["%s"]}]},
        {"Id": "F", "Class": "QD_MicrobiomeMetadataValueFilter"}],
      "Edges": ["P.Out -> F.Points", "M.Out -> F.Metadata", "F.OutputPoints -> Output.Out"]})",
                               *Points, *Name));
  }
  TArray<TStrongObjectPtr<UObject>> Assets;
};

TEST_F(BiomeWeightNodesTest, TheLookupListsOnlyLoadedCollections) {
  TArray<FString> Names;
  for (UPCGMicroBiomeDataCollection* Collection : UQD_WorldMapBlueprintFunctionLibrary::GetMicroBiomeCollections()) {
    Names.push_back(Collection->GetName());
  }
  EXPECT_NE(std::find(Names.begin(), Names.end(), "MB_A"), Names.end());
  EXPECT_NE(std::find(Names.begin(), Names.end(), "MB_B"), Names.end());
  UAssetManager::Get().AddDynamicAsset(FPrimaryAssetId(FPrimaryAssetType("MicroBiome"), "MB_NotLoaded"),
                                       FSoftObjectPath("/Game/WeightTest/MB_NotLoaded.MB_NotLoaded"));
  EXPECT_EQ(UQD_WorldMapBlueprintFunctionLibrary::GetMicroBiomeCollections().size(), Names.size()) << "nothing is loaded";
}

TEST_F(BiomeWeightNodesTest, TheFilterKeepsPointsWhereItsBiomeDominates) {
  // Point 0: own 0.6 over 0.4 kept; 1: 0.5 and 0.5 rejected; 2: 0.3 over a C (not loaded) of 0.9
  // kept; 3: 0.0 rejected.
  FPCGDataCollection Out = Filter(WeightedPoints({{"VM_A", {0.6f, 0.5f, 0.3f, 0.f}}, {"VM_B", {0.4f, 0.5f, 0.f, 0.f}},
                                                  {"VM_C", {0.f, 0.f, 0.9f, 0.f}}},
                                                 4));
  ASSERT_EQ(Out.TaggedData.size(), 1u);
  EXPECT_EQ(Locations(Out.TaggedData[0]), (TArray<FVector>{{0, 0, 0}, {200, 0, 0}}));
  // Alone: 0.3 kept, 0.0 rejected.
  Out = Filter(WeightedPoints({{"VM_A", {0.3f, 0.f}}}, 2));
  EXPECT_EQ(Locations(Out.TaggedData[0]), (TArray<FVector>{{0, 0, 0}}));
  // Points without the attribute: an empty output, no error.
  Out = Filter(WeightedPoints({{"VM_B", {0.3f}}}, 1));
  ASSERT_EQ(Out.TaggedData.size(), 1u);
  EXPECT_TRUE(Locations(Out.TaggedData[0]).empty());
  // An empty name is refused.
  EXPECT_TRUE(Filter(WeightedPoints({{"VM_A", {0.3f}}}, 1), "").TaggedData.empty());
  EXPECT_TRUE(Log.ContainsSubstring("Failed to read a biome name from attribute 'MicrobiomeMetadataName'."));
}

TEST_F(BiomeWeightNodesTest, SpawnPointsAreRegisteredOnceAcrossRegeneration) {
  const FString Text = FString::Printf(R"({"Nodes": [{"Id": "P", %s}, {"Id": "C", "Class": "QD_PCGSpawnPointCollector",
      "Settings": {"VuzareMetadataAsset": "/Game/WeightTest/VM_C.VM_C"}}], "Edges": ["P.Out -> C.Points"]})",
                                       *WeightedPoints({{"VM_A", {0.2f, 0.5f, 0.f, -1.f}}, {"VM_B", {0.7f, 0.5f, 0.f, -1.f}},
                                                        {"VM_C", {0.f, 0.01f, 0.f, 0.f}}},
                                                       4));
  FString Error;
  TStrongObjectPtr<UPCGGraph> Collector(FPCGGraphLoader::LoadGraphFromText("Collector", Text, Error));
  ASSERT_TRUE(Collector) << *Error;
  auto* Volume = World->SpawnActor<APCGVolume>();
  UPCGComponent* Component = Volume->GetPCGComponent();
  Component->SetGraph(Collector.Get());
  auto* Points = UQD_SpatialPointsWorldSubsystem::Get(World);
  const FGameplayTag A = FGameplayTag::RequestGameplayTag("Biome.Data.TestA"), B = FGameplayTag::RequestGameplayTag("Biome.Data.TestB");
  for (int32 Round = 0; Round < 2; ++Round) {
    Component->GenerateLocal(true);
    ASSERT_TRUE(UPCGSubsystem::GetInstance(World)->GetExecutor().ExecuteBlocking(Component->GetGenerationTaskId()));
    // 0.2 / 0.7 gives B; 0.5 / 0.5 the later-listed B (with Vuzare); all 0 still B; all
    // negative nothing.
    ASSERT_EQ(Points->GetNumSpatialPoints(), 3) << "round " << Round;
    const TArray<int32> Handles = Points->QueryOverlapping(FBox(FVector(-1e6, -1e6, -1e6), FVector(1e6, 1e6, 1e6)));
    ASSERT_EQ(Handles.size(), 3u);
    const FQD_SpatialPoint* First = Points->FindSpatialPoint(Handles[0]);
    EXPECT_TRUE(First->Tags.HasTagExact(B));
    EXPECT_FALSE(First->Tags.HasTagExact(A));
    EXPECT_EQ(First->Bounds, FBox(FVector(-1, -1, -1), FVector(1, 1, 1)));
    EXPECT_TRUE(Points->FindSpatialPoint(Handles[1])->Tags.HasTagExact(FGameplayTag::RequestGameplayTag("Vuzare")));
  }
  Component->Cleanup(true);
  EXPECT_EQ(Points->GetNumSpatialPoints(), 0);
}

TEST_F(BiomeWeightNodesTest, EncounterModeFillsTheComponent) {
  auto* Owner = World->SpawnActor<AActor>();
  auto* Encounter = NewObject<UQD_EncounterSpawnPointComponent>(Owner, "Encounter");
  Encounter->StoredSpawnPoints.resize(5);
  const FString Text = FString::Printf(R"({"Nodes": [{"Id": "P", %s}, {"Id": "C", "Class": "QD_PCGSpawnPointCollector",
      "Settings": {"EncounterSpawner": true, "EncounterSpawnComponent": "%s"}}], "Edges": ["P.Out -> C.Points"]})",
                                       *PointsJson({{10, 20, 30}, {40, 50, 60}}), *FSoftObjectPath(Encounter).ToString());
  Run(Text);
  ASSERT_EQ(Encounter->StoredSpawnPoints.size(), 2u);
  EXPECT_EQ(Encounter->StoredSpawnPoints[1].SpawnPointBounds, FBox(FVector(39, 49, 59), FVector(41, 51, 61)));
  // Without a procedural component nothing is registered, and the node still ends.
  Run(FString::Printf(R"({"Nodes": [{"Id": "P", %s}, {"Id": "C", "Class": "QD_PCGSpawnPointCollector"}], "Edges": ["P.Out -> C.Points"]})",
                      *WeightedPoints({{"VM_A", {1.f}}}, 1)));
  EXPECT_EQ(UQD_SpatialPointsWorldSubsystem::Get(World)->GetNumSpatialPoints(), 0);
  EXPECT_TRUE(Log.ContainsSubstring("nothing was registered"));
}

}  // namespace
