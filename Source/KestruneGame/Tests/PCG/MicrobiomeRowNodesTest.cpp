// The micro-biome row nodes: outputs only on connected pins, derived values, and the children
// and wildcards an entry or child picks out of the linked sets.
#include "PCGNodeTestFixture.h"

namespace {

// Builds small graphs from text in which constant attribute sets stand in for the rows a
// micro-biome node would receive.
class MicrobiomeRowNodesTest : public FPCGNodeTestFixture {
 protected:
  // The separator is left out while the list is still empty, so {7, 2} becomes [7, 2].
  static FString Int32Column(const char* Name, const TArray<int32>& Values) {
    FString List;
    for (int32 V : Values) List += FString::Printf("%s%d", List.IsEmpty() ? "" : ", ", V);
    return FString::Printf(R"({"Name": "%s", "Type": "Integer32", "Values": [%s]})", Name, *List);
  }
  // Gives the inside of a node without braces, so that the caller can put the Id in front of it.
  static FString Set(const FString& Columns) { return FString::Printf(R"("Class": "AttributeSet", "Attributes": [%s])", *Columns); }
  // An entry row with ParentIndex 7 and the given extra columns.
  static FString EntryRow(const FString& Extra = "") {
    return Set(Int32Column("ParentIndex", {7}) +
               R"(, {"Name": "Meshes", "Type": "SoftObjectPath", "Values": ["/Game/M/SM_A.SM_A"]},
                  {"Name": "Resources", "Type": "SoftObjectPath", "Values": [""]},
                  {"Name": "MinDistanceFromSelf", "Type": "Float", "Values": [0.5]},
                  {"Name": "SpatialNoiseScale", "Type": "Float", "Values": [2]})" +
               Extra);
  }
  // The three inputs are wired every time, but an output gets an edge only if it is listed. It
  // ends at an Output pin of the same name, which is how ByPin finds it.
  FPCGDataCollection RunEntry(const FString& Wildcards, const FString& Children, const TArray<FString>& Outputs) {
    FString Edges = R"("E.Out -> N.Entry", "W.Out -> N.Wildcards", "C.Out -> N.Children")";
    // The input edges are already in the list, so each addition starts with a comma.
    for (const FString& Out : Outputs) Edges += FString::Printf(R"(, "N.%s -> Output.%s")", *Out, *Out);
    return Run(FString::Printf(R"({"Nodes": [{"Id": "E", %s}, {"Id": "W", %s}, {"Id": "C", %s}, {"Id": "N", "Class": "QD_GetMicrobiomeEntry"}],
      "Edges": [%s]})",
                               *EntryRow(), *Wildcards, *Children, *Edges));
  }
};

// The entry has ParentIndex 7, so the wildcard with parent 3 and the child with parent 2 must not
// appear in any output.
TEST_F(MicrobiomeRowNodesTest, EntryWildcardsAndChildWildcardsAreSplitByChildIndex) {
  const FString Wildcards = Set(Int32Column("ParentIndex", {7, 7, 7, 7, 3}) + ", " + Int32Column("ChildIndex", {-1, 0, 0, 1, -1}));
  const FString Children = Set(Int32Column("ParentIndex", {7, 2, 7}) + ", " + Int32Column("MaxChildAmount", {1, 2, 3}));
  FPCGDataCollection Out = RunEntry(Wildcards, Children, {"EntryWildcards", "ChildWildcards", "ChildEntries"});
  ASSERT_EQ(ByPin(Out, "EntryWildcards").size(), 1u);
  EXPECT_EQ(Column<int32>(ByPin(Out, "EntryWildcards")[0].Data.Get(), "ChildIndex"), TArray<int32>{-1});
  ASSERT_EQ(ByPin(Out, "ChildWildcards").size(), 1u);
  // Child index -1 marks the entry's own wildcard; the other three with parent 7 stay together in
  // one record.
  EXPECT_EQ(Column<int32>(ByPin(Out, "ChildWildcards")[0].Data.Get(), "ChildIndex"), (TArray<int32>{0, 0, 1}));
  // Two matching children, numbered in their order.
  const TArray<FPCGTaggedData> ChildEntries = ByPin(Out, "ChildEntries");
  ASSERT_EQ(ChildEntries.size(), 2u);
  EXPECT_EQ(Column<int32>(ChildEntries[0].Data.Get(), "StoredIndex"), TArray<int32>{0});
  // StoredIndex counts the matches and not the source rows: the second match is row 2 of the set
  // but gets index 1.
  EXPECT_EQ(Column<int32>(ChildEntries[1].Data.Get(), "StoredIndex"), TArray<int32>{1});
  EXPECT_EQ(Column<int32>(ChildEntries[1].Data.Get(), "MaxChildAmount"), TArray<int32>{3});
}

// The first run wires a single output and must give a single record, although the row has values
// for other pins too.
TEST_F(MicrobiomeRowNodesTest, OnlyConnectedPinsAreWritten) {
  FPCGDataCollection Out = RunEntry(Set(Int32Column("ParentIndex", {7}) + ", " + Int32Column("ChildIndex", {-1})),
                                    Set(Int32Column("ParentIndex", {7})), {"HasMeshes"});
  ASSERT_EQ(Out.TaggedData.size(), 1u);
  EXPECT_EQ(Column<bool>(Out.TaggedData[0].Data.Get(), "HasMeshes"), TArray<bool>{true});
  // Derived values, and a single-attribute copy of a wired attribute.
  Out = RunEntry(Set(Int32Column("ParentIndex", {1}) + ", " + Int32Column("ChildIndex", {1})), Set(Int32Column("ParentIndex", {1})),
                 {"HasResources", "SelfBoundsMax", "SpatialNoiseTransform", "Meshes", "HasAssemblies"});
  // The Resources attribute exists but holds no path, which gives false. That differs from
  // Assemblies, where the attribute itself is missing.
  EXPECT_EQ(Column<bool>(ByPin(Out, "HasResources")[0].Data.Get(), "HasResources"), TArray<bool>{false});
  // The row's MinDistanceFromSelf is 0.5, and the bound comes out larger, at 0.65.
  EXPECT_EQ(Column<double>(ByPin(Out, "SelfBoundsMax")[0].Data.Get(), "SelfBoundsMax"), TArray<double>{0.65});
  const FTransform Noise = Column<FTransform>(ByPin(Out, "SpatialNoiseTransform")[0].Data.Get(), "SpatialNoiseTransform")[0];
  // The scale is the row's SpatialNoiseScale of 2 on all three axes.
  EXPECT_EQ(Noise.GetScale3D(), FVector(2, 2, 2));
  EXPECT_FALSE(Noise.GetRotation().Equals(FQuat::Identity));
  const UPCGData* Meshes = ByPin(Out, "Meshes")[0].Data.Get();
  TArray<FName> Names;
  TArray<EPCGMetadataTypes> Types;
  Meshes->ConstMetadata()->GetAttributes(Names, Types);
  // The entry row has five attributes, and the copy must carry just the one the pin is named
  // after.
  EXPECT_EQ(Names, TArray<FName>{"Meshes"});
  // No "Assemblies" on the row: reported, that pin stays empty.
  EXPECT_TRUE(ByPin(Out, "HasAssemblies").empty());
  EXPECT_TRUE(Log.ContainsSubstring("Input has no attribute 'Assemblies' of the expected type"));
}

// A child's StoredIndex is matched against the wildcards' ChildIndex: with index 1, the last two
// of the rows 0, 1 and 1 are picked.
TEST_F(MicrobiomeRowNodesTest, AChildPicksItsOwnWildcards) {
  FPCGDataCollection Out = Run(FString::Printf(R"({"Nodes": [{"Id": "C", %s}, {"Id": "W", %s}, {"Id": "N", "Class": "QD_GetMicrobiomeChild"}],
      "Edges": ["C.Out -> N.Child", "W.Out -> N.ChildWildcards", "N.Wildcards -> Output.Wildcards", "N.MaxChildAmountIsZero -> Output.Zero"]})",
                                               *Set(Int32Column("StoredIndex", {1}) + ", " + Int32Column("MaxChildAmount", {0})),
                                               *Set(Int32Column("ChildIndex", {0, 1, 1}))));
  // The matches arrive as two records, unlike the entry node's ChildWildcards, which keeps its
  // rows in one.
  EXPECT_EQ(ByPin(Out, "Wildcards").size(), 2u);
  EXPECT_EQ(Column<bool>(ByPin(Out, "Zero")[0].Data.Get(), "MaxChildAmountIsZero"), TArray<bool>{true});
  // A row set without rows is refused as a whole.
  Out = Run(R"({"Nodes": [{"Id": "W", "Class": "AttributeSet", "Attributes": [{"Name": "ChildIndex", "Type": "Integer32"}]},
      {"Id": "N", "Class": "QD_GetMicrobiomeWildcard"}], "Edges": ["W.Out -> N.Wildcard", "N.ChildIndex -> Output.Out"]})");
  EXPECT_TRUE(Out.TaggedData.empty());
  EXPECT_TRUE(Log.ContainsSubstring("Wildcard is not an attribute set with at least one entry"));
}

}  // namespace
