// The assembly, resource and tree spawners: weighted shares of the origins, leftovers, the
// placement of assembly copies, mesh picks, and inputs outside the nodes' limits.
#include <algorithm>

#include "KestruneGame/PCG/QD_MicroBiomeReferences.h"
#include "KestruneGame/PCG/QD_PCGAssemblyArraySpawner.h"
#include "KestruneGame/PCG/QD_PCGSpawnResources.h"
#include "Object/UObjectGlobals.h"
#include "PCGNodeTestFixture.h"

namespace {

TArray<FVector> Row(int32 Count, double Spacing = 1000.0) {
  TArray<FVector> Out;
  for (int32 I = 0; I < Count; ++I) Out.emplace_back(Spacing * I, 37.0 * I, 0.0);
  return Out;
}

// The tests build their assets in memory, name them by path in a small JSON graph, run it and read
// the results back by output pin. Because the graph sees an asset only through its path, the
// object must stay alive until the run is over.
class SpawnerNodesTest : public FPCGNodeTestFixture {
 protected:
  void TearDown() override {
    // The strong pointers are let go before the base fixture tears down. As a member, the array
    // would otherwise hold the objects until the fixture's destructor, which runs after TearDown.
    for (auto& Asset : Assets) Asset.Reset();
    FPCGNodeTestFixture::TearDown();
  }
  // An assembly whose base point sits BaseZ above its origin, with one more point and one wildcard.
  FString MakeAssembly(const FString& Name, double BaseZ) {
    auto* Asset = NewObject<UPCGDataAsset>(GetTransientPackage(), FName(Name));
    auto* Points = NewObject<UPCGPointData>(Asset);
    // The first point is the base point. Origins from Row have Z 0, so a copy's Z equals BaseZ and
    // tells which assembly it came from.
    Points->Points.emplace_back().Transform.SetLocation(FVector(0, 0, BaseZ));
    Points->Points.emplace_back().Transform.SetLocation(FVector(10, 0, 0));
    auto* Wildcards = NewObject<UPCGPointData>(Asset);
    Wildcards->Points.emplace_back().Transform.SetLocation(FVector(0, 5, 0));
    // The order matters: the assembly's points come first and its wildcards second. Numbered,
    // further down, also reads item 0 as the assembly's points.
    Asset->Data.TaggedData = {{Points, {"Assembly"}, "Out"}, {Wildcards, {}, "Out"}};
    // Callers get only a path string, which keeps nothing alive, so this array holds the asset for
    // them.
    Assets.emplace_back(Asset);
    return FSoftObjectPath(Asset).ToString();
  }
  FString MakeResource(const FString& Name, const TArray<FString>& Meshes) {
    auto* Asset = NewObject<UResourceSpawnerPrimaryDataAsset>(GetTransientPackage(), FName(Name));
    for (const FString& Mesh : Meshes) Asset->HarvestableMeshes.emplace_back(FSoftObjectPath(Mesh));
    Assets.emplace_back(Asset);
    return FSoftObjectPath(Asset).ToString();
  }
  // Builds the body of an attribute set node from two parallel columns, so that value N of the
  // path column belongs to value N of "Weight". Rows {{A, 3}, {B, 1}} give the two quoted paths
  // and "3, 1". The text has no outer braces because the callers place it after a node's "Id".
  // PathName is a parameter so that a test can give the column a wrong name.
  static FString Weighted(const char* PathName, const TArray<std::pair<FString, double>>& Rows) {
    FString Paths, Weights;
    for (const auto& [Path, Weight] : Rows) {
      Paths += FString::Printf("%s\"%s\"", Paths.IsEmpty() ? "" : ", ", *Path);
      Weights += FString::Printf("%s%g", Weights.IsEmpty() ? "" : ", ", Weight);
    }
    return FString::Printf(R"("Class": "AttributeSet", "Attributes": [{"Name": "%s", "Type": "String", "Values": [%s]},
        {"Name": "Weight", "Type": "Double", "Values": [%s]}])",
                           PathName, *Paths, *Weights);
  }
  // Wires the origins and the weighted rows into one spawner and renames its three outputs to
  // Base, Rest and Wildcards, the pin names the tests look up. The seed goes to the run as a
  // whole, whereas the resource test writes it into the node.
  FPCGDataCollection Assemble(const TArray<FVector>& Origins, const FString& Rows, std::optional<int32> Seed = {}) {
    return Run(FString::Printf(R"({"Nodes": [{"Id": "O", %s}, {"Id": "A", %s}, {"Id": "N", "Class": "Qd_PCGAssemblyArraySpawner"}],
      "Edges": ["O.Out -> N.OriginPoints", "A.Out -> N.AssemblyData", "N.BaseMeshPoints -> Output.Base",
                "N.ResultingAssemblyPoints -> Output.Rest", "N.WildcardPoints -> Output.Wildcards"]})",
                               *PointsJson(Origins), *Rows),
               {}, Seed);
  }
  TArray<TStrongObjectPtr<UObject>> Assets;
};

TEST_F(SpawnerNodesTest, WeightedCountsRoundHalfToEvenAndStopAtTheOrigins) {
  struct FCase {
    TArray<float> Weights;
    int64 Origins;
    TArray<int32> Counts;
  };
  // A share is weight / total * origins. Weights 3 and 1 over 10 origins give 7.5 and 2.5, which
  // round to the even 8 and 2; 1 and 1 over 5 give 2.5 twice, so 2 and 2 with one origin left. A
  // total of zero yields no counts at all. With 2 and -1 the total is 1, so the first share of 8
  // is cut to the 4 origins and the negative one becomes 0.
  const FCase Cases[] = {{{3, 1}, 10, {8, 2}}, {{1, 1, 1}, 10, {3, 3, 3}}, {{1, 1}, 5, {2, 2}}, {{5, 5, 1}, 4, {2, 2, 0}},
                         {{1, -1}, 4, {}}, {{0}, 3, {}}, {{2, -1}, 4, {4, 0}}};
  for (const FCase& Case : Cases) EXPECT_EQ(QD_PCGWeightedGroups::Counts(Case.Weights, Case.Origins), Case.Counts);
}

TEST_F(SpawnerNodesTest, AssembliesShareTheOriginsByWeight) {
  const FString A = MakeAssembly("AS_A", 1.0), B = MakeAssembly("AS_B", 2.0);
  // Tells the copies apart by their height: key 1.0 collects the copies of A and 2.0 those of B.
  // Rows that name the same assembly twice fall under one key.
  auto CountByBase = [](const FPCGDataCollection& Out) {
    std::map<double, int32> ByZ;
    for (const FVector& L : Locations(ByPin(Out, "Base")[0])) ++ByZ[L.Z];
    return ByZ;
  };
  FPCGDataCollection Out = Assemble(Row(10), Weighted("PCGDataAsset", {{A, 3}, {B, 1}}));
  ASSERT_EQ(ByPin(Out, "Base").size(), 1u);
  EXPECT_EQ(CountByBase(Out), (std::map<double, int32>{{1.0, 8}, {2.0, 2}}));
  // Each assembly has one point besides its base and one wildcard, so ten copies give ten of each.
  EXPECT_EQ(Locations(ByPin(Out, "Rest")[0]).size(), 10u);
  EXPECT_EQ(Locations(ByPin(Out, "Wildcards")[0]).size(), 10u);
  EXPECT_TRUE(ByPin(Out, "Rest")[0].Tags.contains("Assembly"));
  // Three equal weights: 3 each and one leftover; the component's seed changes nothing.
  Out = Assemble(Row(10), Weighted("PCGDataAsset", {{A, 1}, {B, 1}, {A, 1}}), 5);
  // Only the sum is checked: three shares of 3 cover nine origins, and a total of 10 shows that
  // the leftover one received a copy too.
  int32 Total = 0;
  for (const auto& [Z, Count] : CountByBase(Out)) Total += Count;
  EXPECT_EQ(Total, 10);
  // The whole location arrays are compared, so the order of the points must match between seeds 5
  // and 99 as well.
  EXPECT_EQ(Locations(ByPin(Out, "Base")[0]), Locations(ByPin(Assemble(Row(10), Weighted("PCGDataAsset", {{A, 1}, {B, 1}, {A, 1}}), 99), "Base")[0]));
}

TEST_F(SpawnerNodesTest, AssemblyInputsOutsideTheLimitsEndWithoutOutput) {
  const FString A = MakeAssembly("AS_C", 1.0);
  // This asset exists and resolves, but its data holds no items, so it gets past the loading check
  // and fails on the two it needs.
  auto* Broken = NewObject<UPCGDataAsset>(GetTransientPackage(), "AS_Broken");
  Assets.emplace_back(Broken);
  struct FCase {
    FString Rows;
    const char* Message;
  };
  // Each case breaks one condition. In the second, a good assembly follows the one that is not
  // loaded, which shows that a usable later row does not rescue the run.
  const FCase Cases[] = {
      {Weighted("PCGDataAsset", {{A, 0}}), "AssemblyData has no entry with a positive total weight."},
      {Weighted("PCGDataAsset", {{"/Game/Missing/AS_None.AS_None", 1}, {A, 1}}), "The first assembly '/Game/Missing/AS_None.AS_None' is not loaded."},
      {Weighted("PCGDataAsset", {{FSoftObjectPath(Broken).ToString(), 1}}), "needs two point data items."},
      {Weighted("Other", {{A, 1}}), "AssemblyData row 0 needs a 'PCGDataAsset' path and a double 'Weight'."},
  };
  for (const FCase& Case : Cases) {
    // Without clearing, a message logged by an earlier case could satisfy this one's check.
    Log.Clear();
    EXPECT_TRUE(Assemble(Row(4), Case.Rows).TaggedData.empty()) << Case.Message;
    EXPECT_TRUE(Log.ContainsSubstring(Case.Message)) << Case.Message;
  }
}

TEST_F(SpawnerNodesTest, AssemblyCopiesFollowTheirOrigin) {
  const FQuat Yaw90(FRotator(0, 90, 0));
  const FQuat Roll90(FRotator(0, 0, 90));
  struct FCase {
    const char* Name;
    FQuat OriginRotation;
    FVector RelativeScale;
    FVector Location, Scale;
  };
  // The relative point sits 100 along X with a roll of 90; the origin at (1000, 0, 0), scale 2:
  // the offset turns with the origin and is not scaled by it.
  const FCase Cases[] = {
      {"a zero scale takes the origin's", Yaw90, FVector(0, 0, 0), FVector(1000, 100, 0), FVector(2, 2, 2)},
      {"within 0.0001 counts as zero", Yaw90, FVector(0.0001, -0.00005, 0), FVector(1000, 100, 0), FVector(2, 2, 2)},
      {"a small scale is kept", Yaw90, FVector(0.0002, 1, 3), FVector(1000, 100, 0), FVector(0.0004, 2, 6)},
      {"a unit scale keeps the origin's", Yaw90, FVector(1, 1, 1), FVector(1000, 100, 0), FVector(2, 2, 2)},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    FPCGPoint Relative;
    // A yaw of 90 turns the offset (100, 0, 0) into (0, 100, 0), which added to the origin gives
    // (1000, 100, 0); scaled by 2 it would have ended at Y 200. Scales multiply per axis, so
    // (0.0002, 1, 3) becomes (0.0004, 2, 6), while a scale that counts as zero is replaced by the
    // origin's 2.
    Relative.Transform = FTransform(Roll90, FVector(100, 0, 0), Case.RelativeScale);
    Relative.Density = 0.25f;
    const FTransform Origin(Case.OriginRotation, FVector(1000, 0, 0), FVector(2, 2, 2));
    const FPCGPoint Placed = QD_PCGAssemblyArraySpawner::Combine(Relative, Origin);
    EXPECT_TRUE(Placed.Transform.GetLocation().Equals(Case.Location, 1e-6)) << Placed.Transform.GetLocation().ToString();
    EXPECT_TRUE(Placed.Transform.GetScale3D().Equals(Case.Scale, 1e-9)) << Placed.Transform.GetScale3D().ToString();
    // In a quaternion product the right-hand rotation applies first, so the point's roll comes
    // before the origin's turn.
    EXPECT_TRUE(Placed.Transform.GetRotation().Equals(Case.OriginRotation * Roll90, 1e-9));
    EXPECT_EQ(Placed.Density, 0.25f);
  }
  // The point's roll first, then the origin's yaw: X stays X under the roll, then turns to Y.
  FPCGPoint Rolled;
  Rolled.Transform = FTransform(Roll90);
  const FQuat Turned = QD_PCGAssemblyArraySpawner::Combine(Rolled, FTransform(Yaw90)).Transform.GetRotation();
  // The reverse order would fail here: the yaw would take X to Y, and the roll would then tip Y
  // onto the Z axis.
  EXPECT_TRUE(Turned.RotateVector(FVector(1, 0, 0)).Equals(FVector(0, 1, 0), 1e-6));
}

TEST_F(SpawnerNodesTest, AssemblyPointsCarryTheirAttributesAndWildcardsTheirIndex) {
  // Two assemblies whose points are numbered in a "Part" attribute; the second one's differ.
  auto Numbered = [this](const FString& Name, int32 First) {
    const FString Path = MakeAssembly(Name, First);
    auto* Asset = Cast<UPCGDataAsset>(FSoftObjectPath(Path).ResolveObject());
    auto* Points = Cast<UPCGPointData>(Asset->Data.TaggedData[0].Data.Get());
    // The default of -1 is none of the expected numbers, so a copy that lost its value would show
    // up in the comparison.
    FPCGMetadataAttribute* Part = Points->Metadata->CreateAttribute<int32>("Part", -1, false, false);
    for (int32 I = 0; I < Num(Points->Points); ++I) {
      // A point needs a metadata entry of its own before a value can be stored for it. With First
      // 10, the base point gets 10 and the other point 11.
      Points->Points[static_cast<size_t>(I)].MetadataEntry = Points->Metadata->AddEntry();
      Part->SetValue<int32>(Points->Points[static_cast<size_t>(I)].MetadataEntry, First + I);
    }
    return Path;
  };
  const FString A = Numbered("AS_PartsA", 10), B = Numbered("AS_PartsB", 20);
  const FPCGDataCollection Out = Assemble(Row(4), Weighted("PCGDataAsset", {{A, 1}, {B, 1}}));
  ASSERT_EQ(ByPin(Out, "Base").size(), 1u);
  TArray<int32> Bases = Column<int32>(ByPin(Out, "Base")[0].Data.Get(), "Part");
  TArray<int32> Rest = Column<int32>(ByPin(Out, "Rest")[0].Data.Get(), "Part");
  // Sorted because the test checks how often each part occurs, not which origin got which
  // assembly. Four origins at equal weights make two copies of each.
  std::sort(Bases.begin(), Bases.end());
  std::sort(Rest.begin(), Rest.end());
  EXPECT_EQ(Bases, (TArray<int32>{10, 10, 20, 20}));
  EXPECT_EQ(Rest, (TArray<int32>{11, 11, 21, 21}));
  // One wildcard a copy, each naming its index in the assembly's wildcards.
  const auto* Wildcards = Cast<UPCGPointData>(ByPin(Out, "Wildcards")[0].Data.Get());
  ASSERT_EQ(Num(Wildcards->GetPoints()), 4);
  for (const FPCGPoint& Point : Wildcards->GetPoints()) EXPECT_EQ(Point.MetadataEntry, 0);
  // The metadata counts four items, one for each copy, although all four points carry entry 0.
  EXPECT_EQ(Wildcards->ConstMetadata()->GetItemCountForChild(), 4);
}

TEST_F(SpawnerNodesTest, ResourcesGetMeshesAndTheLastOriginMayStayEmpty) {
  const FString Rock = MakeResource("RS_Rock", {"/Game/M/SM_Rock.SM_Rock"});
  const FString Ore = MakeResource("RS_Ore", {"/Game/M/SM_Ore1.SM_Ore1", "/Game/M/SM_Ore2.SM_Ore2"});
  const FString Empty = MakeResource("RS_Empty", {});
  // The seed is part of the node's own JSON here. There are five origins for two resources of
  // equal weight, so each share is 2.5.
  auto Spawn = [&](const FString& Rows, int32 Seed) {
    return Run(FString::Printf(R"({"Nodes": [{"Id": "O", %s}, {"Id": "R", %s}, {"Id": "N", "Class": "QD_PCGSpawnResources", "Seed": %d}],
      "Edges": ["O.Out -> N.OriginPoints", "R.Out -> N.ResourceData", "N.OutputPoints -> Output.Out"]})",
                               *PointsJson(Row(5)), *Rows, Seed));
  };
  FPCGDataCollection Out = Spawn(Weighted("Resource", {{Rock, 1}, {Ore, 1}}), 1);
  ASSERT_EQ(Out.TaggedData.size(), 1u);
  // Both shares round to the even 2, so four origins are used in order and the fifth, at (4000,
  // 148, 0), gets nothing.
  EXPECT_EQ(Locations(Out.TaggedData[0]), (TArray<FVector>(Row(4))));
  TArray<FSoftObjectPath> Meshes = Column<FSoftObjectPath>(Out.TaggedData[0].Data.Get(), "Mesh");
  // Rock has a single mesh, so its count equals its share. Ore picks between two meshes, so the
  // count of either one would depend on the seed.
  EXPECT_EQ(std::count(Meshes.begin(), Meshes.end(), FSoftObjectPath("/Game/M/SM_Rock.SM_Rock")), 2);
  // The same seed gives the same picks; another seed moves the assignments, never the points.
  EXPECT_EQ(Column<FSoftObjectPath>(Spawn(Weighted("Resource", {{Rock, 1}, {Ore, 1}}), 1).TaggedData[0].Data.Get(), "Mesh"), Meshes);
  EXPECT_EQ(Locations(Spawn(Weighted("Resource", {{Rock, 1}, {Ore, 1}}), 2).TaggedData[0]), (TArray<FVector>(Row(4))));
  // A resource without meshes is reported and places nothing.
  Out = Spawn(Weighted("Resource", {{Empty, 1}, {Rock, 1}}), 1);
  // The empty resource still uses up its share of two origins; Rock keeps its own two and does not
  // take over the others.
  EXPECT_EQ(Locations(Out.TaggedData[0]).size(), 2u);
  EXPECT_TRUE(Log.ContainsSubstring(Empty));
}

TEST_F(SpawnerNodesTest, TreesCopyResourcePointsOntoEveryTrunk) {
  // ResourcePoints is the name of both an input pin and an output pin of this node, so the two
  // edges that mention it are different connections.
  FPCGDataCollection Out = Run(FString::Printf(R"({"Nodes": [{"Id": "T", %s}, {"Id": "R", %s}, {"Id": "N", "Class": "QD_PCGTreeSpawner"}],
      "Edges": ["T.Out -> N.TrunkPoints", "R.Out -> N.ResourcePoints", "N.ResourcePoints -> Output.Out"]})",
                                               *PointsJson({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}),
                                               *PointsJson({{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}})));
  ASSERT_EQ(Out.TaggedData.size(), 1u);
  const TArray<FVector> L = Locations(Out.TaggedData[0]);
  // Three trunks times four resource points. The copies are grouped by trunk, so an index is trunk
  // * 4 + point: L[5] is trunk 1 with point 1, and L[11] is trunk 2 with point 3.
  ASSERT_EQ(L.size(), 12u);
  EXPECT_EQ(L[0], FVector(0, 0, 1));
  EXPECT_EQ(L[5], FVector(100, 0, 2));
  EXPECT_EQ(L[11], FVector(200, 0, 4));
}

}  // namespace
