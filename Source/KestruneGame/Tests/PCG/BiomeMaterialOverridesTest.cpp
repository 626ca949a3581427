// Biome material overrides: the replacement of each of a mesh's first three slots, the biome
// set's checks, and points passing with empty overrides when no biome is given.
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "Object/UObjectGlobals.h"
#include "PCGNodeTestFixture.h"

namespace {

// Runs the override node in a small graph written as JSON and reads the columns of its output.
// SetUp makes the materials, a four-slot mesh and a biome with two rules, and Keep holds them,
// since the graph refers to them by path alone. Apply turns mesh paths and biome rows into the
// graph's text, with one point for each mesh. Rejected input shows as an empty output together
// with a message in the log.
class BiomeMaterialOverridesTest : public FPCGNodeTestFixture {
 protected:
  void SetUp() override {
    FPCGNodeTestFixture::SetUp();
    auto Material = [this](const char* Name) {
      auto* M = NewObject<UMaterialInterface>(GetTransientPackage(), Name);
      // Held strongly, because a path in the graph's text does not protect an object from garbage
      // collection, and a collected one could not be found by its path.
      Keep.emplace_back(M);
      return M;
    };
    UMaterialInterface* A = Material("M_A");
    UMaterialInterface* B = Material("M_B");
    UMaterialInterface* C = Material("M_C");
    UMaterialInterface* D = Material("M_D");
    auto* Mesh = NewObject<UStaticMesh>(GetTransientPackage(), "SM_Slots");
    // Slot 1 holds a material without a rule and so must stay without an override. The fourth slot
    // lies past the three that the node handles.
    for (UMaterialInterface* Slot : {A, C, A, A}) Mesh->StaticMaterials.push_back({Slot, NAME_None});
    Keep.emplace_back(Mesh);
    MeshPath = FSoftObjectPath(Mesh).ToString();
    auto* Biome = NewObject<UPCGMicroBiomeDataCollection>(GetTransientPackage(), "MB_Overrides");
    Biome->BiomeMaterialOverrides.push_back({TSoftObjectPtr<UMaterialInterface>(FSoftObjectPath(A)), TSoftObjectPtr<UMaterialInterface>(FSoftObjectPath(B))});
    // A second rule for the same material A: the earlier one, A to B, has to win, so D must not
    // appear in any output.
    Biome->BiomeMaterialOverrides.push_back({TSoftObjectPtr<UMaterialInterface>(FSoftObjectPath(A)), TSoftObjectPtr<UMaterialInterface>(FSoftObjectPath(D))});
    Keep.emplace_back(Biome);
    BiomePath = FSoftObjectPath(Biome).ToString();
    BPath = FSoftObjectPath(B);
  }
  void TearDown() override {
    // The strong references are dropped before the base fixture is torn down, so that none of
    // these objects is held past it.
    for (auto& Object : Keep) Object.Reset();
    FPCGNodeTestFixture::TearDown();
  }
  FPCGDataCollection Apply(const FString& BiomeRows, const TArray<FString>& Meshes) {
    FString Values;
    TArray<FVector> Locations;
    for (const FString& Mesh : Meshes) {
      // The comma goes in front of every value but the first. An empty mesh string becomes a pair
      // of quotes, which still counts as a value, so the column keeps one value for each point.
      Values += FString::Printf("%s\"%s\"", Values.IsEmpty() ? "" : ", ", *Mesh);
      // The size is read before the vector grows: the first point lies at X = 0, the second at X =
      // 1.
      Locations.emplace_back(static_cast<double>(Locations.size()), 0, 0);
    }
    const FString Points =
        PointsJson(Locations, FString::Printf(R"(, "Attributes": [{"Name": "Mesh", "Type": "SoftObjectPath", "Values": [%s]}])", *Values));
    // Empty rows drop the whole biome node, with its leading comma. The edge from B below depends
    // on the same test, since an edge to an absent node would make the graph invalid.
    const FString BiomeNode = BiomeRows.IsEmpty() ? FString() : FString::Printf(R"(, {"Id": "B", "Class": "AttributeSet", "Attributes": [
        {"Name": "MicroBiomeData", "Type": "SoftObjectPath", "Values": [%s]}]})",
                                                                                *BiomeRows);
    return Run(FString::Printf(R"({"Nodes": [{"Id": "P", %s}%s, {"Id": "N", "Class": "QD_PCGApplyBiomeMaterialOverrides"}],
      "Edges": ["P.Out -> N.Points"%s, "N.Out -> Output.Out"]})",
                               *Points, *BiomeNode, BiomeRows.IsEmpty() ? "" : R"(, "B.Out -> N.Biome")"));
  }
  TArray<TStrongObjectPtr<UObject>> Keep;
  FString MeshPath, BiomePath;
  FSoftObjectPath BPath;
};

TEST_F(BiomeMaterialOverridesTest, SlotsGetTheFirstReplacementOfTheirMaterial) {
  // The second point has an empty mesh path, so each expected column pairs a real result with an
  // empty one.
  FPCGDataCollection Out = Apply("\"" + BiomePath + "\"", {MeshPath, ""});
  ASSERT_EQ(Out.TaggedData.size(), 1u);
  const UPCGData* Data = Out.TaggedData[0].Data.Get();
  EXPECT_EQ(Column<FSoftObjectPath>(Data, "MaterialOverride0"), (TArray<FSoftObjectPath>{BPath, FSoftObjectPath()}));
  // An empty path means that the mesh keeps its own material; the slot's material C is not copied
  // into the column.
  EXPECT_EQ(Column<FSoftObjectPath>(Data, "MaterialOverride1"), (TArray<FSoftObjectPath>{FSoftObjectPath(), FSoftObjectPath()}));
  EXPECT_EQ(Column<FSoftObjectPath>(Data, "MaterialOverride2"), (TArray<FSoftObjectPath>{BPath, FSoftObjectPath()}));
  EXPECT_EQ(Column<FSoftObjectPath>(Data, "Mesh")[0], FSoftObjectPath(MeshPath)) << "input attributes are kept";
}

TEST_F(BiomeMaterialOverridesTest, BiomeSetChecks) {
  // The same biome twice is refused as well: the number of rows counts, not the number of
  // different paths.
  EXPECT_TRUE(Apply("\"" + BiomePath + "\", \"" + BiomePath + "\"", {MeshPath}).TaggedData.empty());
  // Names compare without case and show the spelling first made ("MicrobiomeData", a pin label).
  const FString Name = FName("MicroBiomeData").ToString();
  EXPECT_TRUE(Log.ContainsSubstring("Expected exactly one biome soft object path in attribute '" + Name + "'."));
  // No biome: the points pass with empty overrides.
  FPCGDataCollection Out = Apply("", {MeshPath});
  ASSERT_EQ(Out.TaggedData.size(), 1u);
  // The column exists even without a biome and holds an empty path, so later nodes can read it in
  // either case.
  EXPECT_EQ(Column<FSoftObjectPath>(Out.TaggedData[0].Data.Get(), "MaterialOverride0"), TArray<FSoftObjectPath>{FSoftObjectPath()});
  // A path that names no data collection.
  EXPECT_TRUE(Apply("\"/Game/Missing/MB_None.MB_None\"", {MeshPath}).TaggedData.empty());
  EXPECT_TRUE(Log.ContainsSubstring("Could not load micro biome data collection '/Game/Missing/MB_None.MB_None'."));
}

}  // namespace
