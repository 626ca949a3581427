// The point nodes of rivers and streams and the random pick: the picks and paths they give,
// their pass-through of inputs they cannot use, and their guards against unbounded work.
#include "Core/Math/RandomStream.h"
#include "KestruneGame/PCG/QD_PCGAdjustRiverPoints.h"
#include "KestruneGame/PCG/QD_PCGPointNodes.h"
#include "KestruneGame/PCG/QD_PCGRemoveDuplicates2D.h"
#include "KestruneGame/PCG/QD_PCGSelectRandomPoints.h"
#include "KestruneGame/PCG/QD_StreamPathStepping.h"
#include "KestruneGame/PCG/QD_StreamPathfinding.h"
#include "Object/UObjectGlobals.h"
#include "PCGNodeTestFixture.h"

namespace {

TArray<FVector> AlongX(const TArray<double>& Heights, double Spacing = 100.0) {
  TArray<FVector> Out;
  for (size_t I = 0; I < Heights.size(); ++I) Out.emplace_back(Spacing * static_cast<double>(I), 0.0, Heights[I]);
  return Out;
}

class PointNodesTest : public FPCGNodeTestFixture {
 protected:
  // One node between an inline points node and the graph's output "Out".
  FPCGDataCollection RunNode(const FString& NodeClass, const FString& Settings, const FString& Points, const FString& InPin = "In",
                             const FString& OutPin = "Out", int32 Seed = 42) {
    return Run(FString::Printf(R"({"Nodes": [{"Id": "P", %s},
        {"Id": "N", "Class": "%s", "Seed": %d, "Settings": %s}],
      "Edges": ["P.Out -> N.%s", "N.%s -> Output.Out"]})",
                               *Points, *NodeClass, Seed, *Settings, *InPin, *OutPin));
  }
};

TEST_F(PointNodesTest, SelectRandomPointsKeepsTheMinimumDistanceAndInverts) {
  const FString Points = PointsJson({{0, 0, 0}, {0.5, 0, 0}, {2, 0, 0}, {4, 0, 0}});
  for (const int32 Seed : {1, 42, 977}) {
    FPCGDataCollection Out = RunNode("QD_PCGSelectRandomPoints", R"({"TargetPointAmount": 3})", Points, "In", "Out", Seed);
    ASSERT_EQ(Out.TaggedData.size(), 1u);
    TArray<FVector> Picked = Locations(Out.TaggedData[0]);
    std::sort(Picked.begin(), Picked.end(), [](const FVector& A, const FVector& B) { return A.X < B.X; });
    EXPECT_EQ(Picked, (TArray<FVector>{{0, 0, 0}, {2, 0, 0}, {4, 0, 0}})) << "seed " << Seed;
  }
  // Points exactly the minimum apart are both picked; inverted, nothing is left.
  const FString Spaced = PointsJson({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  EXPECT_EQ(Locations(RunNode("QD_PCGSelectRandomPoints", R"({"TargetPointAmount": 3})", Spaced).TaggedData[0]).size(), 3u);
  EXPECT_TRUE(
      Locations(RunNode("QD_PCGSelectRandomPoints", R"({"TargetPointAmount": 3, "InvertSelection": true})", Spaced).TaggedData[0])
          .empty());
}

TEST_F(PointNodesTest, SelectRandomPointsPassesInputsItCannotServe) {
  const FString Points = PointsJson({{0, 0, 0}, {0.5, 0, 0}, {2, 0, 0}});
  // More than the input holds: passed through, with the verbose line.
  FPCGDataCollection Out = RunNode("QD_PCGSelectRandomPoints", R"({"TargetPointAmount": 4})", Points);
  ASSERT_EQ(Out.TaggedData.size(), 1u);
  EXPECT_EQ(Locations(Out.TaggedData[0]).size(), 3u);
  EXPECT_TRUE(Log.ContainsSubstring("Skipped - Target point number higher than original"));
  // Three points but only two far enough apart: passed through.
  Out = RunNode("QD_PCGSelectRandomPoints", R"({"TargetPointAmount": 3, "MinimumAllowedDistance": 1})", Points);
  EXPECT_EQ(Locations(Out.TaggedData[0]).size(), 3u);
  EXPECT_TRUE(Log.ContainsSubstring("Skipped - Target point amount not reached"));
  // Zero: no output at all.
  EXPECT_TRUE(RunNode("QD_PCGSelectRandomPoints", R"({"TargetPointAmount": 0})", Points).TaggedData.empty());
  EXPECT_TRUE(Log.ContainsSubstring("Skipped - Target point number is zero"));
}

TEST_F(PointNodesTest, AnInputRecordWithoutDataIsReportedAndLeftOut) {
  TStrongObjectPtr<UPCGPointData> Points(NewObject<UPCGPointData>(GetTransientPackage()));
  FPCGContext Context;
  Context.InputData.TaggedData.emplace_back();
  Context.InputData.TaggedData.emplace_back().Data = Points.Get();
  const TArray<FPCGTaggedData> Inputs = QD_PCGPointNodes::SpatialInputs(&Context, "QD_SelectRandomPoints");
  ASSERT_EQ(Inputs.size(), 1u);
  EXPECT_EQ(Inputs[0].Data.Get(), Points.Get());
  EXPECT_TRUE(Log.ContainsSubstring("Invalid input data"));
}

TEST_F(PointNodesTest, SelectRandomPointsOrderFollowsTheSeed) {
  TArray<FVector> Grid;
  for (int32 I = 0; I < 40; ++I) Grid.emplace_back(100.0 * I, 37.0 * (I % 7), 0.0);
  auto Pick = [&](int32 Seed) {
    return Locations(RunNode("QD_PCGSelectRandomPoints", R"({"TargetPointAmount": 5})", PointsJson(Grid), "In", "Out", Seed).TaggedData[0]);
  };
  EXPECT_EQ(Pick(3), Pick(3));
  EXPECT_NE(Pick(3), Pick(2000000000));
  // A location too large for an integer saturates instead of being undefined.
  EXPECT_EQ(QD_PCGSelectRandomPoints::SortKey(0, FVector(1e300, 0, 0)), QD_PCGSelectRandomPoints::SortKey(0, FVector(1e301, 0, 0)));
  EXPECT_EQ(QD_PCGSelectRandomPoints::SortKey(7, FVector(std::nan(""), 0, 0)), QD_PCGSelectRandomPoints::SortKey(7, FVector(0, 0, 0)));
}

TEST_F(PointNodesTest, RiversJoinAtTheFirstPointWithinTheThreshold) {
  // River 1 runs along y = 0 and reaches river 2 (along x = 4000) at its fifth point.
  TArray<FPCGPoint> Points;
  TArray<double> Rivers;
  for (int32 I = 0; I < 8; ++I) {
    Points.emplace_back().Transform.SetLocation(FVector(1000.0 * I, 0.0, 100.0 - I));
    Rivers.push_back(1.0);
  }
  for (int32 I = 0; I < 4; ++I) {
    Points.emplace_back().Transform.SetLocation(FVector(5000.0, 3000.0 - 1000.0 * I, 500.0));
    Rivers.push_back(2.0);
  }
  QD_PCGRemoveDuplicates2D::JoinRivers(Points, Rivers, 1000.f);
  // Point 4 (x = 4000) is within 1000 per axis of river 2's points (5000, 1000) and (5000, 0);
  // it takes the first one's transform, the points before it are lifted by the height
  // difference, and the rest of river 1 goes.
  ASSERT_EQ(Points.size(), 5u + 4u);
  EXPECT_EQ(Points[4].Transform.GetLocation(), FVector(5000.0, 1000.0, 500.0));
  EXPECT_DOUBLE_EQ(Points[0].Transform.GetLocation().Z, 100.0 + (500.0 - 96.0));
  EXPECT_EQ(Points[5].Transform.GetLocation(), FVector(5000.0, 3000.0, 500.0));
}

TEST_F(PointNodesTest, RiversMeetAtTheThresholdButNotBeyond) {
  struct FCase {
    double Gap;
    size_t Kept;
  };
  for (const FCase& Case : {FCase{1000.0, 2u + 1u}, FCase{1000.5, 3u + 1u}}) {
    TArray<FPCGPoint> Points(4);
    Points[0].Transform.SetLocation(FVector(-3000.0, 0, 0));
    Points[1].Transform.SetLocation(FVector(0.0, 0, 0));
    Points[2].Transform.SetLocation(FVector(3000.0, 0, 0));
    Points[3].Transform.SetLocation(FVector(Case.Gap, 0, 0));
    QD_PCGRemoveDuplicates2D::JoinRivers(Points, {1, 1, 1, 2}, 1000.f);
    EXPECT_EQ(Points.size(), Case.Kept) << Case.Gap;
  }
}

TEST_F(PointNodesTest, RiverNumbersWithoutRiversChangeNothing) {
  // Fractional, zero, negative and huge indices: none is a processed river next to the other
  // points, and the huge one costs one pass, not a billion.
  TArray<FPCGPoint> Points(4);
  for (int32 I = 0; I < 4; ++I) Points[static_cast<size_t>(I)].Transform.SetLocation(FVector(10.0 * I, 0, 0));
  const TArray<FPCGPoint> Before = Points;
  QD_PCGRemoveDuplicates2D::JoinRivers(Points, {1.5, 0.0, -2.0, 1.5}, 1000.f);
  EXPECT_EQ(Points.size(), Before.size());
  QD_PCGRemoveDuplicates2D::JoinRivers(Points, {1e9, 1e9, 1e9, 1e9}, 1000.f);
  EXPECT_EQ(Points.size(), Before.size());

  // Through the graph: "RiverIndex" as an attribute of the points, and no attribute at all.
  const FString WithRivers = PointsJson({{0, 0, 0}, {5000, 0, 0}, {5100, 0, 0}},
                                        R"(, "Attributes": [{"Name": "RiverIndex", "Type": "Double", "Values": [1, 1, 2]}])");
  FPCGDataCollection Out = RunNode("QD_PCGRemoveDuplicates2D", "{}", WithRivers);
  ASSERT_EQ(Out.TaggedData.size(), 1u);
  EXPECT_EQ(Locations(Out.TaggedData[0]), (TArray<FVector>{{0, 0, 0}, {5100, 0, 0}, {5100, 0, 0}}));
  Out = RunNode("QD_PCGRemoveDuplicates2D", "{}", PointsJson({{0, 0, 0}, {10, 0, 0}}));
  EXPECT_EQ(Locations(Out.TaggedData[0]).size(), 2u);
}

TEST_F(PointNodesTest, RiverPointsRunDownhill) {
  struct FCase {
    TArray<double> In, Out;
  };
  const FCase Cases[] = {
      {{10, 12, 14, 5}, {10, 7.5, 5}},
      {{10, 8, 9, 7}, {10, 8, 7}},
      {{10, 12, 14}, {10, 12}},
      {{10, 9, 8}, {10, 9, 8}},
      {{3}, {3}},
      {{}, {}},
  };
  for (const FCase& Case : Cases) {
    TArray<FPCGPoint> Points;
    for (const FVector& L : AlongX(Case.In)) Points.emplace_back().Transform.SetLocation(L);
    TArray<double> Got;
    for (const FPCGPoint& P : QD_PCGAdjustRiverPoints::AdjustRiver(Points)) Got.push_back(P.Transform.GetLocation().Z);
    EXPECT_EQ(Got, Case.Out);
  }
  // A rebuilt point has no metadata entry; through the graph its attribute reads the default.
  FPCGDataCollection Out = RunNode("QD_PCGAdjustRiverPoints", "{}",
                                   PointsJson(AlongX({10, 12, 14, 5}), R"(, "Attributes": [{"Name": "W", "Type": "Float", "Values": [1, 2, 3, 4]}])"));
  ASSERT_EQ(Out.TaggedData.size(), 1u);
  EXPECT_EQ(Column<float>(Out.TaggedData[0].Data.Get(), "W"), (TArray<float>{1, 0, 4}));
}

TEST_F(PointNodesTest, PathfindingGoesDownhillAndBridgesLongJumps) {
  FPCGPoint Start;
  Start.Transform.SetLocation(FVector(0, 0, 100));
  auto Candidates = [](const TArray<FVector>& Locations) {
    TArray<FPCGPoint> Out;
    for (const FVector& L : Locations) Out.emplace_back().Transform.SetLocation(L);
    return Out;
  };
  // The lowest in reach first.
  TArray<FPCGPoint> Path = QD_StreamPathfinding::FindPath(Start, Candidates({{100, 0, 90}, {200, 0, 80}, {300, 0, 70}}), 3000.f, 2.f);
  ASSERT_EQ(Path.size(), 1u);
  EXPECT_EQ(Path[0].Transform.GetLocation().Z, 70.0);
  // Lower only 5000 away: two copies of the start at 1/3 and 2/3, then the point.
  Path = QD_StreamPathfinding::FindPath(Start, Candidates({{5000, 0, 40}}), 3000.f, 2.f);
  ASSERT_EQ(Path.size(), 3u);
  EXPECT_NEAR(Path[0].Transform.GetLocation().X, 5000.0 / 3.0, 1e-3);
  EXPECT_NEAR(Path[1].Transform.GetLocation().X, 10000.0 / 3.0, 1e-3);
  EXPECT_NEAR(Path[1].Transform.GetLocation().Z, 100.0 - 60.0 * 2.0 / 3.0, 1e-3);
  EXPECT_EQ(Path[2].Transform.GetLocation(), FVector(5000, 0, 40));
  // A start below every candidate, or one with no height at all, gives no path.
  EXPECT_TRUE(QD_StreamPathfinding::FindPath(Start, Candidates({{10, 0, 200}}), 3000.f, 2.f).empty());
  Start.Transform.SetLocation(FVector(0, 0, std::nan("")));
  EXPECT_TRUE(QD_StreamPathfinding::FindPath(Start, Candidates({{10, 0, 50}}), 3000.f, 2.f).empty());
}

TEST_F(PointNodesTest, PathfindingMatchesAPlainScanOverAField) {
  // The cell index must give the plain scan's choice: the lowest in reach, first among equals.
  TArray<FPCGPoint> Field;
  const FRandomStream Stream(11);
  for (int32 I = 0; I < 400; ++I) {
    Field.emplace_back().Transform.SetLocation(
        FVector(Stream.FRandRange(0.0, 20000.0), Stream.FRandRange(0.0, 20000.0), std::floor(Stream.FRandRange(0.0, 50.0))));
  }
  FPCGPoint Start;
  Start.Transform.SetLocation(FVector(10000, 10000, 60));
  const TArray<FPCGPoint> Path = QD_StreamPathfinding::FindPath(Start, Field, 3000.f, 2.f);
  ASSERT_FALSE(Path.empty());
  // Replay the path with the plain scan.
  FVector P = Start.Transform.GetLocation();
  size_t Step = 0;
  while (true) {
    auto Lowest = [&](float Radius) {
      int32 Best = INDEX_NONE;
      for (size_t I = 0; I < Field.size(); ++I) {
        const FVector L = Field[I].Transform.GetLocation();
        if (!(static_cast<float>(FVector::DistSquared2D(P, L)) < Radius * Radius) || !(L.Z < P.Z)) continue;
        if (Best == INDEX_NONE || L.Z < Field[static_cast<size_t>(Best)].Transform.GetLocation().Z) Best = static_cast<int32>(I);
      }
      return Best;
    };
    int32 Next = Lowest(3000.f);
    if (Next == INDEX_NONE) Next = Lowest(6000.f);
    if (Next == INDEX_NONE) break;
    const FVector L = Field[static_cast<size_t>(Next)].Transform.GetLocation();
    while (Step < Path.size() && Path[Step].Transform.GetLocation() != L) ++Step;
    ASSERT_LT(Step, Path.size()) << "the path misses " << *L.ToString();
    P = L;
  }
  EXPECT_EQ(Step + 1, Path.size());
}

TEST_F(PointNodesTest, PathfindingRefusesANonPositiveSearchDistance) {
  const FString Text = FString::Printf(R"({"Nodes": [{"Id": "C", %s}, {"Id": "S", %s},
      {"Id": "N", "Class": "QD_StreamPathfinding", "Settings": {"SearchDistance": 0}}],
    "Edges": ["C.Out -> N.PathfindingPoints", "S.Out -> N.StartPoint", "N.ResultingPoints -> Output.Out"]})",
                                       *PointsJson({{10, 0, 5}}), *PointsJson({{0, 0, 10}}));
  EXPECT_TRUE(Run(Text).TaggedData.empty());
  EXPECT_TRUE(Log.ContainsSubstring("SearchDistance must be above zero."));
}

TEST_F(PointNodesTest, PathSteppingMakesTerracesWithAFootPerStep) {
  auto Stream = [](const TArray<double>& Z) {
    TArray<FPCGPoint> Out;
    for (const FVector& L : AlongX(Z)) Out.emplace_back().Transform.SetLocation(L);
    return Out;
  };
  TStrongObjectPtr<UQD_StreamPathStepping> Settings(NewObject<UQD_StreamPathStepping>());
  // Less than the first step height overall: only flattened towards the mouth.
  TArray<FPCGPoint> Out = QD_StreamPathStepping::StepPath(Stream({200, 100, 0}), *Settings, 1);
  ASSERT_EQ(Out.size(), 3u);
  EXPECT_EQ(Out[0].Transform.GetLocation().Z, 200.0);
  EXPECT_NEAR(Out[1].Transform.GetLocation().Z, 30.0, 1e-4);
  EXPECT_EQ(Out[2].Transform.GetLocation().Z, 0.0);
  // Two drops of 2000: one foot below each step, the same heights for the same seed.
  const TArray<FPCGPoint> Steep = Stream({4000, 3900, 2000, 1900, 0});
  Out = QD_StreamPathStepping::StepPath(Steep, *Settings, 5);
  EXPECT_EQ(Out.size(), Steep.size() + 2);
  const TArray<FPCGPoint> Again = QD_StreamPathStepping::StepPath(Steep, *Settings, 5);
  for (size_t I = 0; I < Out.size(); ++I) EXPECT_EQ(Out[I].Transform.GetLocation(), Again[I].Transform.GetLocation());
  // A maximum below the minimum keeps every step after the first at the minimum's whole part:
  // the second departure of 300.5 is a step only at 300, not at 300.7.
  Settings->StepHeightMin = 300.7f;
  Settings->StepHeightMax = 10.f;
  EXPECT_EQ(QD_StreamPathStepping::StepPath(Stream({3000, 1300.5, 1000, 0, 0}), *Settings, 5).size(), 5u + 2u);
  // A negative first step height starts a step at the mouth, which has no point below it.
  Settings->StepHeightMin = -5.f;
  EXPECT_NO_FATAL_FAILURE(QD_StreamPathStepping::StepPath(Stream({30, 20, 10}), *Settings, 5));
}

}  // namespace
