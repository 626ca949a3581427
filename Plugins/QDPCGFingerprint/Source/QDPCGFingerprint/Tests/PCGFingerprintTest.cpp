// The capture node's records, the CRC byte forms, the placed-resource fingerprint and the
// order-independent summary of a snapshot.

#include <gtest/gtest.h>

#include <algorithm>

#include "Core/Console.h"
#include "Core/Hash.h"
#include "Framework/StaticMeshComponent.h"
#include "Object/Reflection.h"
#include "Object/StrongObjectPtr.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGGraph.h"
#include "QD_PCGCaptureFingerprint.h"
#include "QD_PCGFingerprintSubsystem.h"
#include "QD_PCGResourceFingerprint.h"
#include "Testing/EngineTestFixture.h"
#include "World/SplineComponent.h"
#include "World/World.h"

namespace {
using namespace QD_PCGFingerprint;

// Hashes hand-written bytes with the engine's own CRC, so expected values do not come from the
// stream under test.
uint32 CrcOf(const TArray<uint8>& Bytes) { return FCrc::MemCrc32(Bytes.data(), static_cast<int64>(Bytes.size())); }

// Builds point data with only location and seed set, leaving the other point properties at their
// defaults.
UPCGPointData* MakePoints(const TArray<std::pair<FVector, int32>>& Points) {
  auto* Data = NewObject<UPCGPointData>();
  for (const auto& [Location, Seed] : Points) {
    FPCGPoint& Point = Data->Points.emplace_back();
    Point.Transform.SetLocation(Location);
    Point.Seed = Seed;
  }
  return Data;
}

// Returns null when the name is not there; the pointer is into Data's own array.
const FQD_PCGAttributeFingerprint* FindAttribute(const FQD_PCGDataFingerprint& Data, FName Name) {
  for (const FQD_PCGAttributeFingerprint& Attribute : Data.Attributes) {
    if (Attribute.Name == Name) return &Attribute;
  }
  return nullptr;
}

TEST(PCGFingerprintCrcTest, StringsAndNamesTakeTheArchiveByteForms) {
  // Pairs a text with the exact bytes AddString should feed, little-endian count first.
  struct FCase {
    FString Text;
    TArray<uint8> StringBytes;
  };
  const FCase Cases[] = {
      {"", {0, 0, 0, 0}},
      {"Ab", {3, 0, 0, 0, 'A', 'b', 0}},
      // U+00E9 is one UTF-16 unit; the count is negative and the units end with a zero unit.
      {"\xC3\xA9", {0xFE, 0xFF, 0xFF, 0xFF, 0xE9, 0x00, 0x00, 0x00}},
  };
  for (const FCase& Case : Cases) {
    FCrcStream Stream;
    Stream.AddString(Case.Text);
    EXPECT_EQ(Stream.Get(), CrcOf(Case.StringBytes)) << Case.Text;
  }
  FCrcStream Name;
  Name.AddName("A\xC3\xA9");
  // Two characters give eight bytes, with neither a count before them nor a terminator after.
  EXPECT_EQ(Name.Get(), CrcOf({'A', 0, 0, 0, 0xE9, 0, 0, 0}));
  EXPECT_EQ(FCrcStream().Get(), 0u) << "nothing fed gives 0";
}

TEST(PCGFingerprintDataTest, PropertyCrcsIgnoreOrderAndOrderCrcDoesNot) {
  const TArray<std::pair<FVector, int32>> Forward = {{FVector(1, 2, 3), 5}, {FVector(4, 5, 6), 6}, {FVector(-1, 0, 0), 7}};
  // The same three points back to front, so any difference between A and B comes from input order
  // alone.
  const TArray<std::pair<FVector, int32>> Reversed(Forward.rbegin(), Forward.rend());
  FQD_PCGDataFingerprint A, B;
  // The tags go in as "b", "A" so that the later check can see them sorted. B gets none, which
  // does not touch the attribute CRCs.
  ASSERT_TRUE(FQD_PCGCaptureFingerprintElement::BuildDataFingerprint(MakePoints(Forward), "In", {"b", "A"}, false, A, nullptr));
  ASSERT_TRUE(FQD_PCGCaptureFingerprintElement::BuildDataFingerprint(MakePoints(Reversed), "In", {}, false, B, nullptr));
  ASSERT_EQ(A.Attributes.size(), 7u) << "without metadata only the seven point properties";
  for (size_t I = 0; I < 7; ++I) {
    EXPECT_EQ(A.Attributes[I].Name, B.Attributes[I].Name);
    EXPECT_EQ(A.Attributes[I].Crc, B.Attributes[I].Crc) << A.Attributes[I].Name.ToString();
  }
  EXPECT_NE(A.OrderCrc, B.OrderCrc);
  EXPECT_EQ(A.Tags, (TArray<FString>{"A", "b"})) << "sorted ignoring case";
  EXPECT_EQ(A.NumPoints, 3);
  EXPECT_EQ(A.DataClass, UPCGPointData::StaticClass()->GetName());
  // The smallest and largest value on each axis across the three points: X runs from -1 to 4, Y
  // from 0 to 5 and Z from 0 to 6.
  EXPECT_EQ(A.Bounds, FBox(FVector(-1, 0, 0), FVector(4, 5, 6)));

  // At one position, the lower seed is hashed first.
  FQD_PCGDataFingerprint Tie;
  ASSERT_TRUE(FQD_PCGCaptureFingerprintElement::BuildDataFingerprint(MakePoints({{FVector(0, 0, 0), 7}, {FVector(0, 0, 0), 3}}),
                                                                     "In", {}, false, Tie, nullptr));
  // The seeds arrive as 7, 3 and are expected as 3, 7, each as four little-endian bytes.
  EXPECT_EQ(FindAttribute(Tie, "$Seed")->Crc, CrcOf({3, 0, 0, 0, 7, 0, 0, 0}));

  // Points equal in the six sort keys still hash in one order, whichever order they came in.
  UPCGPointData* Twins = MakePoints({{FVector(0, 0, 0), 1}, {FVector(0, 0, 0), 1}});
  // The red point is first here and second in Swapped. Location and seed are equal, so only the
  // colour can settle the order.
  Twins->Points[0].Color = FLinearColor(1.f, 0.f, 0.f, 1.f);
  UPCGPointData* Swapped = MakePoints({{FVector(0, 0, 0), 1}, {FVector(0, 0, 0), 1}});
  Swapped->Points[1].Color = FLinearColor(1.f, 0.f, 0.f, 1.f);
  FQD_PCGDataFingerprint TA, TB;
  ASSERT_TRUE(FQD_PCGCaptureFingerprintElement::BuildDataFingerprint(Twins, "In", {}, false, TA, nullptr));
  ASSERT_TRUE(FQD_PCGCaptureFingerprintElement::BuildDataFingerprint(Swapped, "In", {}, false, TB, nullptr));
  EXPECT_EQ(FindAttribute(TA, "$Color")->Crc, FindAttribute(TB, "$Color")->Crc);

  FQD_PCGDataFingerprint Empty;
  // Having no points is still point data: the call succeeds, with fixed values where there is
  // nothing to measure.
  ASSERT_TRUE(FQD_PCGCaptureFingerprintElement::BuildDataFingerprint(MakePoints({}), "In", {}, true, Empty, nullptr));
  EXPECT_EQ(Empty.NumPoints, 0);
  EXPECT_FALSE(Empty.Bounds.IsValid);
  // The corners matter even in an invalid box because GetPartitionCrc hashes them.
  EXPECT_EQ(Empty.Bounds.Min, FVector(0, 0, 0));
  EXPECT_EQ(Empty.OrderCrc, 0);
  // Metadata is asked for, but no attribute was created, so nothing follows the point properties.
  ASSERT_EQ(Empty.Attributes.size(), 7u);
  // No points means no bytes, and a stream that was fed nothing gives 0.
  for (const FQD_PCGAttributeFingerprint& Attribute : Empty.Attributes) EXPECT_EQ(Attribute.Crc, 0);

  FQD_PCGDataFingerprint Params;
  // An attribute set is a valid object but holds no points, so it is refused just like the null
  // item below.
  EXPECT_FALSE(FQD_PCGCaptureFingerprintElement::BuildDataFingerprint(NewObject<UPCGParamData>(), "In", {}, true, Params, nullptr));
  EXPECT_FALSE(FQD_PCGCaptureFingerprintElement::BuildDataFingerprint(nullptr, "In", {}, true, Params, nullptr));
}

TEST(PCGFingerprintDataTest, MetadataAttributesAreHashedInSortedOrderWithDefaultsForPointsWithoutEntries) {
  // The points are stored with X = 2 first, so storage order and sorted order differ.
  UPCGPointData* Data = MakePoints({{FVector(2, 0, 0), 0}, {FVector(1, 0, 0), 0}});
  FPCGMetadataAttribute* Height = Data->Metadata->CreateAttribute<float>("Height", 9.f, false, true);
  Data->Metadata->CreateAttribute<FString>("Kind", FString("x"), false, true);
  // Only the point at X = 2 gets an entry. The other one has to fall back on the attributes'
  // defaults.
  Data->Points[0].MetadataEntry = Data->Metadata->AddEntry();
  Height->SetValue<float>(Data->Points[0].MetadataEntry, 4.f);
  FQD_PCGDataFingerprint Out;
  ASSERT_TRUE(FQD_PCGCaptureFingerprintElement::BuildDataFingerprint(Data, "In", {}, true, Out, nullptr));
  // The seven point properties plus Height and Kind, which take the places 7 and 8.
  ASSERT_EQ(Out.Attributes.size(), 9u);
  EXPECT_EQ(Out.Attributes[7].Name, FName("Height"));
  // Sorted by X: the point without an entry (default 9) comes first, then 4.
  const float Values[2] = {9.f, 4.f};
  // Floats are hashed as their raw four bytes, one after the other, with no name or count between
  // them.
  EXPECT_EQ(Out.Attributes[7].Crc, FCrc::MemCrc32(Values, sizeof(Values)));
  EXPECT_EQ(Out.Attributes[8].Name, FName("Kind"));
  // Kind was never set, so both points give the default "x". Each takes the string form: count 2,
  // the letter, a zero.
  EXPECT_EQ(Out.Attributes[8].Crc, CrcOf({2, 0, 0, 0, 'x', 0, 2, 0, 0, 0, 'x', 0}));
}

// Loads a graph with two capture nodes in a row under one label and gives the tests a way to run
// it to the end.
class PCGCaptureNodeTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    // The variable belongs to the console manager; the fixture only borrows the pointer.
    Capture = IConsoleManager::Get().FindConsoleVariable("qd.PCG.Capture");
    ASSERT_NE(Capture, nullptr);
    FString Error;
    // First receives both the points and the attribute set, and Second receives what First passes
    // on. Both use the label "Trees", so their records land in one snapshot.
    Graph.Reset(FPCGGraphLoader::LoadGraphFromText("G_Capture", R"({
      "Nodes": [
        {"Id": "Pts", "Class": "Points", "Points": [{"Location": [1, 2, 3], "Seed": 4}, {"Location": [5, 6, 7]}]},
        {"Id": "Rows", "Class": "AttributeSet", "Attributes": [{"Name": "N", "Type": "Integer32", "Values": [1]}]},
        {"Id": "First", "Class": "QD_PCGCaptureFingerprint", "Settings": {"Label": "Trees"}},
        {"Id": "Second", "Class": "QD_PCGCaptureFingerprint", "Settings": {"Label": "Trees"}}],
      "Edges": ["Pts.Out -> First.In", "Rows.Out -> First.In", "First.Out -> Second.In", "Second.Out -> Output.Out"]})",
                                                   Error));
    ASSERT_TRUE(Graph) << *Error;
  }
  void TearDown() override {
    // The variable outlives the test, so it goes back to 0 here; otherwise later tests would
    // record as well.
    Capture->Set("0");
    Graph.Reset();
    FEngineTestFixture::TearDown();
  }
  void Generate(UPCGComponent* Component) {
    Component->SetGraph(Graph.Get());
    Component->GenerateLocal(true);
    // Generation is only scheduled by the call above. Waiting for its task here means that output
    // and records are ready when this returns.
    ASSERT_TRUE(UPCGSubsystem::GetInstance(World)->GetExecutor().ExecuteBlocking(Component->GetGenerationTaskId()));
  }
  IConsoleVariable* Capture = nullptr;
  // Holds a strong reference, so the graph stays alive between generations.
  TStrongObjectPtr<UPCGGraph> Graph;
};

TEST_F(PCGCaptureNodeTest, RecordsOnlyWhileCapturingAndPassesEveryRecordThrough) {
  auto* Volume = World->SpawnActor<APCGVolume>();
  UPCGComponent* Component = Volume->GetPCGComponent();
  // Set explicitly, so the first run does not depend on the variable's default.
  Capture->Set("0");
  Generate(Component);
  const FPCGDataCollection& Output = Component->GetGeneratedGraphOutput();
  ASSERT_EQ(Output.TaggedData.size(), 2u) << "points and the attribute set pass through";
  // A label gets its snapshot with the first record, so with no recording the map has no entry at
  // all.
  EXPECT_TRUE(UQD_PCGFingerprintSubsystem::Get(World)->GetSnapshots().empty());

  Capture->Set("1");
  // The same component generates again. The nodes are not cacheable, so they execute and record
  // this time.
  Generate(Component);
  // A copy of the map; the references taken from it below stay valid for as long as this local
  // does.
  const auto Snapshots = UQD_PCGFingerprintSubsystem::Get(World)->GetSnapshots();
  ASSERT_EQ(Snapshots.size(), 1u);
  const FQD_PCGFingerprintSnapshot& Snapshot = Snapshots.at(FName("Trees"));
  EXPECT_EQ(Snapshot.Label, "Trees");
  EXPECT_EQ(Snapshot.GraphName, Graph->GetName());
  ASSERT_EQ(Snapshot.Partitions.size(), 2u) << "two nodes of one label, one record each";
  const FQD_PCGPartitionFingerprint& First = Snapshot.Partitions[0];
  // A volume is not a partition cell, so the coordinates keep their marker value and the grid size
  // stays 0.
  EXPECT_EQ(First.GridCoord, FIntVector(FQD_PCGPartitionFingerprint::NoCell, FQD_PCGPartitionFingerprint::NoCell,
                                        FQD_PCGPartitionFingerprint::NoCell));
  EXPECT_EQ(First.GridSize, 0);
  ASSERT_EQ(First.Data.size(), 1u) << "the attribute set gets no data fingerprint";
  EXPECT_EQ(First.Data[0].NumPoints, 2);
  // Equal because First hands its input on unchanged: Second sees the same points, and both
  // records carry the same pin and class.
  EXPECT_EQ(GetPartitionCrc(Snapshot.Partitions[0]), GetPartitionCrc(Snapshot.Partitions[1]));
}

TEST_F(PCGCaptureNodeTest, APartitionCellGivesItsCoordinatesAndTheSummaryIgnoresFinishingOrder) {
  Capture->Set("1");
  // X = 2 runs before X = -1, so the finishing order is the reverse of the sorted one.
  for (int32 X : {2, -1}) {
    auto* Cell = World->SpawnActor<APCGPartitionActor>();
    Cell->GridCoord = FIntVector(X, 0, 1);
    Cell->PCGGridSize = 25600;
    Generate(Cell->AddGraphInstance(Graph.Get(), 3));
  }
  FQD_PCGFingerprintSnapshot Snapshot = UQD_PCGFingerprintSubsystem::Get(World)->GetSnapshots().at(FName("Trees"));
  // Two cells, each running both capture nodes, give four records.
  ASSERT_EQ(Snapshot.Partitions.size(), 4u);
  // Storage keeps the finishing order; sorting happens only when a CRC, a summary or JSON is made.
  EXPECT_EQ(Snapshot.Partitions[0].GridCoord, FIntVector(2, 0, 1));
  EXPECT_EQ(Snapshot.Partitions[0].GridSize, 25600);
  const uint32 Crc = GetSnapshotCrc(Snapshot);
  // Reverses the local copy only. The subsystem's own records stay as they were.
  std::reverse(Snapshot.Partitions.begin(), Snapshot.Partitions.end());
  EXPECT_EQ(GetSnapshotCrc(Snapshot), Crc);
  // The pointer leads into the local Snapshot, which is still alive here.
  EXPECT_EQ(SortPartitions(Snapshot)[0]->GridCoord.X, -1);
  TMap<FName, FQD_PCGFingerprintSnapshot> One;
  One.emplace(FName("Trees"), Snapshot);
  // The expected CRC is the one taken before the reversal, so this checks the summary's order as
  // well as its wording.
  EXPECT_EQ(DescribeSnapshots(One), (TArray<FString>{FString::Printf("Fingerprint 'Trees': 4 partitions, CRC %08X", Crc)}));
  const FString Json = SnapshotToJson(Snapshot);
  // The cell is written as plain signed numbers, not as null, because these records have a grid
  // cell.
  EXPECT_NE(Json.find("\"GridCoord\": [-1, 0, 1]"), std::string::npos) << Json;
}

// ---- Placed resources ----

class AFingerprintSplineActor : public AActor {
  // Adds nothing to AActor but a class path of its own, by which the tests can pick out its line.
  QD_CLASS(AFingerprintSplineActor, AActor)
};

class PCGResourceFingerprintTest : public FEngineTestFixture {
 protected:
  // Spawns a new volume for every call, so components do not share managed resources.
  UPCGComponent* NewComponent() { return World->SpawnActor<APCGVolume>()->GetPCGComponent(); }
  UPCGManagedISMComponent* AddInstances(UPCGComponent* Component, const FString& Mesh, const TArray<FVector>& Locations) {
    auto* ISM = NewObject<UPCGManagedISMComponent>(Component);
    ISM->Mesh = FSoftObjectPath(Mesh);
    // Only the location is given, so rotation is the identity and scale is 1, seen in the lines as
    // 0|0|0|10000 and 1000|1000|1000.
    for (const FVector& Location : Locations) ISM->Instances.push_back(FTransform(Location));
    Component->AddToManagedResources(ISM);
    return ISM;
  }
};

TEST_F(PCGResourceFingerprintTest, InstanceOrderDoesNotMatterAndLocationsQuantiseToCentimetreHundredths) {
  UPCGComponent* A = NewComponent();
  UPCGComponent* B = NewComponent();
  AddInstances(A, "/Game/M/SM_Rock.SM_Rock", {FVector(1.001, 0, 0), FVector(5, 6, 7)});
  // Differs from A in two ways at once: the instances are swapped, and 1.004 stands in for 1.001.
  // Scaled and rounded, 100.4 and 100.1 both become 100.
  AddInstances(B, "/Game/M/SM_Rock.SM_Rock", {FVector(5, 6, 7), FVector(1.004, 0, 0)});
  FQD_PCGResourceFingerprint FA, FB;
  TArray<FString> LA, LB;
  ASSERT_TRUE(BuildResourceFingerprint(A, FA, &LA));
  ASSERT_TRUE(BuildResourceFingerprint(B, FB, &LB));
  EXPECT_EQ(FA.Crc, FB.Crc) << "1.001 and 1.004 both give 100";
  EXPECT_EQ(LA, LB);
  ASSERT_EQ(LA.size(), 2u);
  // This instance comes first because the mesh name is the same and 100 is below 500.
  EXPECT_EQ(LA[0], "/Game/M/SM_Rock.SM_Rock|100|0|0|0|0|0|10000|1000|1000|1000");
  EXPECT_EQ(FA.NumInstances, 2);
  // Two instances of one managed component count as a single resource.
  EXPECT_EQ(FA.NumResources, 1);

  UPCGComponent* C = NewComponent();
  AddInstances(C, "/Game/M/SM_Rock.SM_Rock", {FVector(1.006, 0, 0), FVector(5, 6, 7)});
  FQD_PCGResourceFingerprint FC;
  ASSERT_TRUE(BuildResourceFingerprint(C, FC));
  // 1.006 scales to 100.6, which rounds up. One changed number in one entry is enough to change
  // the CRC.
  EXPECT_NE(FC.Crc, FA.Crc) << "1.006 gives 101";
}

TEST_F(PCGResourceFingerprintTest, EachResourceKindCountsOnceAndEmptyOrMissingPartsAddNothing) {
  FQD_PCGResourceFingerprint Out;
  EXPECT_FALSE(BuildResourceFingerprint(nullptr, Out));
  UPCGComponent* Empty = NewComponent();
  ASSERT_TRUE(BuildResourceFingerprint(Empty, Out));
  EXPECT_EQ(Out.NumResources, 0);
  // No entries means nothing was hashed, and that differs from a null component only in the return
  // value.
  EXPECT_EQ(Out.Crc, 0);

  UPCGComponent* Component = NewComponent();
  AddInstances(Component, "", {});  // no instances: one resource, nothing else
  // The empty path leaves the mesh null, so the instance takes its name from the instanced
  // component's class.
  AddInstances(Component, "", {FVector(0, 0, 0)});
  auto* Gone = NewObject<UPCGManagedActors>(Component);
  // The list has an item but no actor behind it: the resource counts, the actor does not.
  Gone->GeneratedActors.push_back(nullptr);
  Component->AddToManagedResources(Gone);
  auto* Actors = NewObject<UPCGManagedActors>(Component);
  auto* Actor = World->SpawnActor<AFingerprintSplineActor>();
  auto* Root = NewObject<USceneComponent>(Actor);
  Actor->SetRootComponent(Root);
  Root->RegisterComponent();
  for (int32 I = 0; I < 2; ++I) {
    auto* Spline = NewObject<USplineComponent>(Actor);
    Spline->SetupAttachment(Root);
    Spline->RegisterComponent();
    // One point per spline, at X = 0 and X = 1, so that the two can be told apart after rounding
    // as 0 and 100.
    Spline->AddPoint({FVector(I, 0, 0)});
  }
  Actors->GeneratedActors.push_back(Actor);
  Component->AddToManagedResources(Actors);
  TArray<FString> Lines;
  ASSERT_TRUE(BuildResourceFingerprint(Component, Out, &Lines));
  // Two instanced components and two actor lists, including the one with no instances and the one
  // with no live actor.
  EXPECT_EQ(Out.NumResources, 4);
  EXPECT_EQ(Out.NumInstances, 1);
  EXPECT_EQ(Out.NumActors, 1);
  EXPECT_EQ(Out.NumSplinePoints, 2);
  // One instance, one actor and two spline points.
  ASSERT_EQ(Lines.size(), 4u);
  const FString ActorClass = AFingerprintSplineActor::StaticClass()->GetPathName();
  // Both splines have the same class and a single point with index 0, hence the same name.
  const FString SplineKey = ActorClass + "#" + USplineComponent::StaticClass()->GetName() + "/0";
  const auto At = [&Lines](const FString& Prefix) {
    // Finds the first matching line, or the end when there is none. The '|' in the prefix closes
    // the name, so the actor's prefix does not match its "#" spline lines.
    return std::find_if(Lines.begin(), Lines.end(), [&Prefix](const FString& Line) { return Line.StartsWith(Prefix, ESearchCase::CaseSensitive); });
  };
  const auto ActorLine = At(ActorClass + "|");
  // Stops the test here if the line is missing, before the iterator is used.
  ASSERT_NE(ActorLine, Lines.end());
  // Both splines' points share one key and are told apart by their transforms.
  ASSERT_LT(ActorLine + 2, Lines.end());
  // The spline lines follow the actor's directly, because a name sorts just before longer names
  // that begin with it.
  EXPECT_EQ(*(ActorLine + 1), SplineKey + "|0|0|0|0|0|0|10000|1000|1000|1000");
  EXPECT_EQ(*(ActorLine + 2), SplineKey + "|100|0|0|0|0|0|10000|1000|1000|1000");
  EXPECT_NE(At(UInstancedStaticMeshComponent::StaticClass()->GetPathName() + "|"), Lines.end())
      << "a mesh-less instance is named by the component class";
}
}  // namespace

// Registers the test actor's class; it has no properties to list.
QD_IMPLEMENT_CLASS(AFingerprintSplineActor, QDPCGFingerprintTests) {}
