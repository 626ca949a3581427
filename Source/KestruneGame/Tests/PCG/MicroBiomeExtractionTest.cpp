// Micro-biome data and its extraction nodes: one row per micro-biome, asset, child and wildcard
// entry with the parent and child indices counted across every collection of an input, the
// single-value nodes reading row 0, and the failures that end a node's output.
#include <gtest/gtest.h>

#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "Object/DataAssetLoader.h"
#include "Object/StrongObjectPtr.h"
#include "PCG/PCGGraph.h"
#include "PCG/PCGGraphExecutor.h"
#include "Testing/EngineTestFixture.h"

namespace {

// Each test feeds asset paths as string rows into one extraction node and compares the columns
// that come out.
class MicroBiomeExtractionTest : public FEngineTestFixture {
 protected:
  // The order matters twice: an asset is loaded before the ones that refer to it, and the last
  // test picks assets by their position in Assets.
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Load("/Game/PCGTest/VM_Forest.VM_Forest", R"({"Class": "/Script/QDEngineVoxel.VoxelFloatMetadata"})");
    // Three asset entries. The first has one wildcard and two children, the first child with a
    // wildcard of its own; the second is disabled and has no children; the third has one child.
    // That makes three children and two wildcards in all.
    Load("/Game/PCGTest/MB_Forest.MB_Forest", R"({"Class": "/Script/KestruneGame.PCGMicroBiomeDataCollection",
      "Properties": {"MicroBiomeMetaData": "/Game/PCGTest/VM_Forest.VM_Forest", "MicroBiomeAssets": [
        {"AssetType": {"AssetType": "Mesh"}, "WildcardEntries": [{}],
         "ChildEntries": [{"WildcardEntries": [{"Placement": {"MaxWildcardAmount": 4}}]}, {"Placement": {"AssetRatio": 0.25}}]},
        {"Enabled": false},
        {"ChildEntries": [{}]}]}})");
    // Has no MicroBiomeMetaData, for the name node's case without metadata.
    Load("/Game/PCGTest/MB_Lake.MB_Lake",
         R"({"Class": "/Script/KestruneGame.PCGMicroBiomeDataCollection", "Properties": {"IsWaterBiome": true}})");
    Load("/Game/PCGTest/MBC_Test.MBC_Test", R"({"Class": "/Script/KestruneGame.QD_MicroBiomeCollection",
      "Properties": {"MicroBiomes": [{"MicroBiomeDataAsset": "/Game/PCGTest/MB_Forest.MB_Forest", "Amount": 3}]}})");
    // Its one entry names no data asset, which is what makes the biome node fail.
    Load("/Game/PCGTest/MBC_Broken.MBC_Broken",
         R"({"Class": "/Script/KestruneGame.QD_MicroBiomeCollection", "Properties": {"MicroBiomes": [{"Amount": 1}]}})");
    Load("/Game/PCGTest/MBC_Empty.MBC_Empty", R"({"Class": "/Script/KestruneGame.QD_MicroBiomeCollection"})");
  }
  // The strong pointers are members and would otherwise last until the fixture object is
  // destroyed, after the base's teardown has run.
  void TearDown() override {
    Graph.Reset();
    for (auto& Asset : Assets) Asset.Reset();
    FEngineTestFixture::TearDown();
  }
  // The assets stay loaded for the process, as content does; later tests find them.
  void Load(const FString& Path, const FString& Json) {
    FString Error;
    // An earlier test may already have loaded this path, so the existing object is used before a
    // new one is made from the text.
    UObject* Asset = FSoftObjectPath(Path).ResolveObject();
    if (!Asset) Asset = FDataAssetLoader::LoadAssetFromText(Path, Json, &Error);
    // A failed ASSERT returns from Load alone; SetUp carries on with the next asset, and Assets is
    // then one short.
    ASSERT_NE(Asset, nullptr) << *Error;
    Assets.emplace_back(Asset);
  }
  // Runs "Rows" (one string attribute) into the node and returns the records of its output.
  FPCGDataCollection Run(const FString& NodeClass, const FString& Attribute, const FString& Values, const FString& Out = "OutputData",
                         const FString& Settings = "{}") {
    // The arguments are pasted in as JSON: Values needs its own quotes and commas, and an empty
    // Values gives an attribute without rows.
    const FString Text = FString::Printf(R"({"Nodes": [
        {"Id": "Rows", "Class": "AttributeSet", "Attributes": [{"Name": "%s", "Type": "String", "Values": [%s]}]},
        {"Id": "Node", "Class": "%s", "Settings": %s}],
      "Edges": ["Rows.Out -> Node.InputData", "Node.%s -> Output.Out"]})",
                                         *Attribute, *Values, *NodeClass, *Settings, *Out);
    FString Error;
    Graph.Reset(FPCGGraphLoader::LoadGraphFromText("Extraction", Text, Error));
    EXPECT_TRUE(Graph) << *Error;
    FPCGDataCollection Output;
    // An ASSERT cannot be used in a function that returns a value, so a failed load is recorded
    // above and ends here with an empty collection.
    if (!Graph) return Output;
    FPCGGraphRequest Request;
    Request.Graph = Graph.Get();
    // The callback writes to a local by reference, which holds because the blocking call below
    // waits for the request before Output is returned.
    Request.OnComplete = [&Output](const FPCGGraphResult& Result) { Output = Result.Output; };
    EXPECT_TRUE(Executor.ExecuteBlocking(Executor.Schedule(std::move(Request))));
    return Output;
  }
  // Returns one value per row in row order. A missing record, a record of another type and a
  // missing attribute all give an empty array, so a comparison with expected rows fails without a
  // null being read.
  template <typename T>
  static TArray<T> Column(const FPCGDataCollection& Output, FName Attribute, size_t Record = 0) {
    TArray<T> Values;
    const auto* Data = Record < Output.TaggedData.size() ? Cast<UPCGParamData>(Output.TaggedData[Record].Data.Get()) : nullptr;
    const FPCGMetadataAttribute* Column = Data ? Data->Metadata->GetConstAttribute(Attribute) : nullptr;
    if (!Column) return Values;
    // T has to be exactly the type the attribute stores, since std::get does not convert.
    for (int64 Key = 0; Key < Data->Metadata->GetItemCountForChild(); ++Key) Values.push_back(std::get<T>(Column->GetValueFromItemKey(Key)));
    return Values;
  }

  FPCGGraphExecutor Executor;
  TStrongObjectPtr<UPCGGraph> Graph;
  TArray<TStrongObjectPtr<UObject>> Assets;
};

// The same collection twice, so that any difference between the two halves of a result comes from
// the indices alone.
const char* TwoForests = R"("/Game/PCGTest/MB_Forest.MB_Forest", "/Game/PCGTest/MB_Forest.MB_Forest")";

// Three asset entries taken twice give six rows, the disabled one included.
TEST_F(MicroBiomeExtractionTest, TwoRowsOfOneCollectionGiveItsEntriesTwiceAndIndicesCountAcrossBoth) {
  const FPCGDataCollection Assets = Run("QD_ExtractAssetEntries", "MicroBiomeData", TwoForests);
  ASSERT_EQ(Assets.TaggedData.size(), 1u);
  EXPECT_EQ(Column<bool>(Assets, "Enabled"), (TArray<bool>{true, false, true, true, false, true})) << "every entry is a row";
  EXPECT_EQ(Column<int32>(Assets, "AssetType")[0], 2);
  EXPECT_TRUE(Column<FSoftObjectPath>(Assets, "Meshes")[0].IsNull()) << "an unset mesh collection is the empty path";
  EXPECT_EQ(Column<float>(Assets, "SpatialNoiseScale")[1], 1.f) << "the entry's value, not the attribute's default of 8";

  const FPCGDataCollection Children = Run("QD_ExtractChildEntries", "MicroBiomeData", TwoForests);
  // The first collection gives parents 0, 0 and 2. The second starts after three asset entries, so
  // its children have 3, 3 and 5.
  EXPECT_EQ(Column<int32>(Children, "ParentIndex"), (TArray<int32>{0, 0, 2, 3, 3, 5}))
      << "an asset entry without children still counts";
  EXPECT_EQ(Column<float>(Children, "AssetRatio")[1], 0.25f);

  const FPCGDataCollection Wildcards = Run("QD_ExtractWildcardEntries", "MicroBiomeData", TwoForests);
  EXPECT_EQ(Column<int32>(Wildcards, "ParentIndex"), (TArray<int32>{0, 0, 3, 3}));
  // An entry's own wildcard has child index -1 and the first child's has 0. Unlike ParentIndex,
  // the child index starts again with the second collection.
  EXPECT_EQ(Column<int32>(Wildcards, "ChildIndex"), (TArray<int32>{-1, 0, -1, 0}));
  // The 0 is the default of the bare wildcard entry, the 4 is set on the child's wildcard.
  EXPECT_EQ(Column<int32>(Wildcards, "MaxWildcardAmount"), (TArray<int32>{0, 4, 0, 4}));
  EXPECT_EQ(Column<FRotator>(Wildcards, "RandomRotationMin")[0], FRotator(0.0, -180.0, 0.0));
}

TEST_F(MicroBiomeExtractionTest, BiomeRowsAndTheirResolveFailure) {
  const FPCGDataCollection Biomes = Run("QD_ExtractBiomeEntries", "MicroBiomes", R"("/Game/PCGTest/MBC_Test.MBC_Test")");
  EXPECT_EQ(Column<int32>(Biomes, "Amount"), TArray<int32>{3});
  // The collection does not name the metadata itself; the node reaches it through the entry's data
  // asset, MB_Forest.
  EXPECT_EQ(Column<FSoftObjectPath>(Biomes, "VoxelMetadata")[0].ToString(), "/Game/PCGTest/VM_Forest.VM_Forest");
  EXPECT_EQ(Column<float>(Biomes, "TargetDistanceFromStart")[0], 300000.f);

  const FPCGDataCollection Empty = Run("QD_ExtractBiomeEntries", "MicroBiomes", R"("/Game/PCGTest/MBC_Empty.MBC_Empty")");
  // Column also returns an empty array when there is no record, so the record count has to be
  // checked first.
  ASSERT_EQ(Empty.TaggedData.size(), 1u) << "an empty collection still gives its attribute set";
  EXPECT_TRUE(Column<int32>(Empty, "Amount").empty());

  const FPCGDataCollection Broken =
      Run("QD_ExtractBiomeEntries", "MicroBiomes", R"("/Game/PCGTest/MBC_Broken.MBC_Broken", "/Game/PCGTest/MBC_Test.MBC_Test")");
  EXPECT_TRUE(Log.Contains("Failed to resolve MicroBiomeDataAsset for MicroBiome "));
  EXPECT_TRUE(Broken.TaggedData.empty()) << "the failed input leaves no record, and later inputs give nothing";
}

TEST_F(MicroBiomeExtractionTest, SingleValueNodesReadRowZeroAndStopOnAFailure) {
  // The two rows differ in metadata and in the water flag, so the result tells which one was read.
  const FString Rows = R"("/Game/PCGTest/MB_Forest.MB_Forest", "/Game/PCGTest/MB_Lake.MB_Lake")";
  const FPCGDataCollection Name = Run("QD_ExtractBiomeMetadataName", "Microbiome_List", Rows);
  EXPECT_EQ(Column<FString>(Name, "MicrobiomeMetadataName"), TArray<FString>{"VM_Forest"});
  const FPCGDataCollection Lake = Run("QD_ExtractBiomeMetadataName", "Microbiome_List", R"("/Game/PCGTest/MB_Lake.MB_Lake")");
  EXPECT_EQ(Column<FString>(Lake, "MicrobiomeMetadataName"), TArray<FString>{""}) << "no metadata: the empty string";
  const FPCGDataCollection Water = Run("QD_ExtractIsWaterBiome", "Microbiome_List", R"("/Game/PCGTest/MB_Lake.MB_Lake")",
                                       "IsWaterBiome");
  EXPECT_EQ(Column<bool>(Water, "IsWaterBiome"), TArray<bool>{true});

  // The input's column is called Microbiome_List, so asking for Biome_Path finds no attribute.
  const FPCGDataCollection Missing = Run("QD_ExtractIsWaterBiome", "Microbiome_List", Rows, "IsWaterBiome",
                                         R"({"AttributeName": "Biome_Path"})");
  EXPECT_TRUE(Missing.TaggedData.empty());
  EXPECT_TRUE(Log.Contains("[UnknownSource - UnknownTask]: Biome_Path")) << "the error is the attribute's name";
  const FPCGDataCollection NoRows = Run("QD_ExtractIsWaterBiome", "Microbiome_List", "", "IsWaterBiome");
  EXPECT_TRUE(NoRows.TaggedData.empty());
  EXPECT_TRUE(Log.Contains("[UnknownSource - UnknownTask]: ")) << "no row 0: the load error with an empty text";
}

// The positions follow the Load calls in SetUp: 1 is MB_Forest and 3 is MBC_Test. A new asset
// loaded before them would shift both.
TEST_F(MicroBiomeExtractionTest, AssetsNameThemselvesAndKeepTheirDefaults) {
  EXPECT_EQ(Cast<UQD_MicroBiomeCollection>(Assets[3].Get())->GetPrimaryAssetId().ToString(), "MicroBiomeCollection:MBC_Test");
  EXPECT_EQ(Cast<UPCGMicroBiomeDataCollection>(Assets[1].Get())->GetPrimaryAssetId().ToString(), "MicroBiome:MB_Forest");
  // The extraction tests leave most properties out of their JSON and so depend on defaults such as
  // these.
  const FPCGChildEntry Child;
  EXPECT_EQ(Child.Filtering.MaxChildAmount, 0);
  EXPECT_EQ(Child.Placement.AssetRatio, 0.5f);
  EXPECT_EQ(FPCGWildcardEntry().Placement.MaxWildcardAmount, 0);
  EXPECT_EQ(UPCGMicroBiomeDataCollection::StaticClass()->GetDefaultObject<UPCGMicroBiomeDataCollection>()->BiomeColor,
            FColor(255, 255, 255, 255));
}

}  // namespace
