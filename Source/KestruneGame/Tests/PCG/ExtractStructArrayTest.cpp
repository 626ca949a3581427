// Extract Struct Array: rows of the inner arrays of any reflected asset, with the property types
// that map to attributes, and its refusals.
#include <gtest/gtest.h>

#include "Framework/PrimaryDataAsset.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Object/StrongObjectPtr.h"
#include "PCG/PCGGraph.h"
#include "PCG/PCGGraphExecutor.h"
#include "Testing/EngineTestFixture.h"

struct FTestCaveWildcard {
  QD_STRUCT(FTestCaveWildcard)
  int32 Signed = 5;
  uint32 Unsigned = 0;
  float Weight = 0.f;
  FName Tag;
  TObjectPtr<UObject> Ref;
  FVector Offset;
  TArray<int32> List;
};

struct FTestCaveAsset {
  QD_STRUCT(FTestCaveAsset)
  TArray<FTestCaveWildcard> Wildcards;
  int32 Depth = 0;
};

class UTestCaveCollection : public UPrimaryDataAsset {
  QD_CLASS(UTestCaveCollection, UPrimaryDataAsset)
  TArray<FTestCaveAsset> CaveAssets;
  int32 NotAnArray = 0;
};

QD_IMPLEMENT_STRUCT(FTestCaveWildcard, KestruneGameTests) {
  R.Property("Signed", &FTestCaveWildcard::Signed, CPF_Edit);
  R.Property("Unsigned", &FTestCaveWildcard::Unsigned, CPF_Edit);
  R.Property("Weight", &FTestCaveWildcard::Weight, CPF_Edit);
  R.Property("Tag", &FTestCaveWildcard::Tag, CPF_Edit);
  R.Property("Ref", &FTestCaveWildcard::Ref, CPF_Edit);
  R.Property("Offset", &FTestCaveWildcard::Offset, CPF_Edit);
  R.Property("List", &FTestCaveWildcard::List, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FTestCaveAsset, KestruneGameTests) {
  R.Property("Wildcards", &FTestCaveAsset::Wildcards, CPF_Edit);
  R.Property("Depth", &FTestCaveAsset::Depth, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UTestCaveCollection, KestruneGameTests) {
  R.Property("CaveAssets", &UTestCaveCollection::CaveAssets, CPF_Edit);
  R.Property("NotAnArray", &UTestCaveCollection::NotAnArray, CPF_Edit);
}

namespace {

class ExtractStructArrayTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    const FString Path = "/Game/PCGTest/CA_Caves.CA_Caves";
    if (!FSoftObjectPath(Path).ResolveObject()) {
      FString Error;
      ASSERT_TRUE(FDataAssetLoader::LoadAssetFromText(Path, R"({"Class": "/Script/KestruneGameTests.TestCaveCollection",
        "Properties": {"CaveAssets": [
          {"Wildcards": [{"Unsigned": 4294967295, "Weight": 0.5, "Tag": "Moss", "Offset": {"X": 1, "Y": 2, "Z": 3}}, {}]},
          {},
          {"Wildcards": [{"Weight": 2}]}]}})", &Error))
          << *Error;
    }
  }
  void TearDown() override {
    Graph.Reset();
    FEngineTestFixture::TearDown();
  }
  FPCGDataCollection Run(const FString& Rows, const FString& Settings = "{}") {
    const FString Text = FString::Printf(R"({"Nodes": [
        {"Id": "Rows", "Class": "AttributeSet", "Attributes": [{"Name": "CaveAssetCollection", "Type": "String", "Values": [%s]}]},
        {"Id": "Extract", "Class": "QD_ExtractStructArray", "Settings": %s}],
      "Edges": ["Rows.Out -> Extract.InputData", "Extract.OutputData -> Output.Out"]})",
                                         *Rows, *Settings);
    FString Error;
    Graph.Reset(FPCGGraphLoader::LoadGraphFromText("Caves", Text, Error));
    EXPECT_TRUE(Graph) << *Error;
    FPCGDataCollection Output;
    FPCGGraphRequest Request;
    Request.Graph = Graph.Get();
    Request.OnComplete = [&Output](const FPCGGraphResult& Result) { Output = Result.Output; };
    EXPECT_TRUE(Executor.ExecuteBlocking(Executor.Schedule(std::move(Request))));
    return Output;
  }
  FPCGGraphExecutor Executor;
  TStrongObjectPtr<UPCGGraph> Graph;
};

TEST_F(ExtractStructArrayTest, InnerElementsBecomeRowsWithTheTypesThatMapToAttributes) {
  const FPCGDataCollection Output =
      Run(R"("/Game/PCGTest/CA_Caves.CA_Caves", "", "NotAPath", "/Game/PCGTest/CA_Caves.CA_Caves")");
  ASSERT_EQ(Output.TaggedData.size(), 2u) << "two rows naming one asset give two sets";
  EXPECT_TRUE(Log.ContainsSubstring("Invalid asset path 'NotAPath' in attribute 'CaveAssetCollection'."));
  EXPECT_FALSE(Log.ContainsSubstring("Invalid asset path ''")) << "an empty text is skipped silently";
  const UPCGMetadata* Metadata = Cast<UPCGParamData>(Output.TaggedData[0].Data.Get())->Metadata.Get();
  TArray<FName> Names;
  TArray<EPCGMetadataTypes> Types;
  Metadata->GetAttributes(Names, Types);
  EXPECT_EQ(Names, (TArray<FName>{"ParentIndex", "ArrayIndex", "Unsigned", "Weight", "Tag", "Ref", "Offset"}))
      << "int32 and arrays give no attribute";
  ASSERT_EQ(Metadata->GetItemCountForChild(), 3) << "an outer element with no inner ones gives no row";
  auto Value = [&](FName Name, int64 Row) { return Metadata->GetConstAttribute(Name)->GetValueFromItemKey(Row); };
  EXPECT_EQ(std::get<int32>(Value("Unsigned", 0)), -1) << "the same 32 bits";
  EXPECT_EQ(std::get<int32>(Value("ParentIndex", 2)), 2);
  EXPECT_EQ(std::get<int32>(Value("ArrayIndex", 1)), 1);
  EXPECT_EQ(std::get<FVector>(Value("Offset", 0)), FVector(1, 2, 3));
  EXPECT_TRUE(std::get<FSoftObjectPath>(Value("Ref", 0)).IsNull()) << "an unset reference is the empty path";
  EXPECT_EQ(GetTypeHash(std::get<FName>(Value("Tag", 0))), GetTypeHash(FName("Moss")));
}

TEST_F(ExtractStructArrayTest, WrongNamesAndMissingSettingsEndWithTheirErrors) {
  EXPECT_TRUE(Run(R"("/Game/PCGTest/CA_Caves.CA_Caves")", R"({"StructArrayPropertyName": "Nope"})").TaggedData.empty());
  EXPECT_TRUE(Log.ContainsSubstring("Could not find array property 'Nope' on object 'CA_Caves'."));
  EXPECT_TRUE(Run(R"("/Game/PCGTest/CA_Caves.CA_Caves")", R"({"StructArrayPropertyName": "NotAnArray"})").TaggedData.empty());
  EXPECT_TRUE(Log.ContainsSubstring("Property 'NotAnArray' on 'CA_Caves' is not an array of structs."));
  EXPECT_TRUE(Run(R"("/Game/PCGTest/CA_Caves.CA_Caves")", R"({"ArrayPropertyName": "Depth"})").TaggedData.empty());
  EXPECT_TRUE(Log.ContainsSubstring("Array 'Depth' is not an array of structs."));
  EXPECT_TRUE(Run(R"("/Game/PCGTest/CA_Caves.CA_Caves")", R"({"AssetAttributeName": "None"})").TaggedData.empty());
  EXPECT_EQ(Log.Count("[UnknownSource - UnknownTask]: Asset Attribute Name has not been specified."), 2)
      << "once in preparation, once in the execution";
  EXPECT_TRUE(Run(R"("/Game/PCGTest/CA_Nowhere.CA_Nowhere")").TaggedData.empty());
  EXPECT_TRUE(Log.ContainsSubstring("Could not load asset '/Game/PCGTest/CA_Nowhere.CA_Nowhere'."));
}

}  // namespace
