// The biome stamp spawner: its input checks and their messages, ranking by height and by
// distance from the start, the shortage of candidates, the stamp sizes, and rows written by the
// micro-biome extraction (paths as soft object paths) being placed.
#include "Core/IntroSort.h"
#include "KestruneGame/PCG/QD_BiomeStampSpawner.h"
#include "Object/UObjectGlobals.h"
#include "PCGNodeTestFixture.h"

namespace {

// One micro-biome row's values, written as inline attribute columns.
struct FRow {
  // The defaults form a valid row that uses neither target, so a test sets just the values it is
  // about.
  FString Path = "/Game/Biomes/VM_Forest.VM_Forest";
  int32 Amount = 1;
  bool UseHeight = false;
  // A fraction from 0 to 1 and not a world height: the ranking test gets the highest candidates
  // with 1 and the lowest with 0.
  float Height = 0.5f;
  bool UseDistance = false;
  float Distance = 0.f;
  float Spread = 0.f;
  float SizeXMin = 100.f, SizeXMax = 200.f, SizeYMin = 100.f, SizeYMax = 200.f;
  float Amplitude = 1000.f, FeatureScale = 2000.f;
};

// Nine significant digits are enough to bring any float back from text unchanged.
FString Num(float V) { return FString::Printf("%.9g", V); }

// Turns the rows into the text of an attribute set, one column for each value. PathType changes
// the declared type of the path column while its text stays the same, so one helper serves both
// plain strings and soft object paths.
FString RowsJson(const TArray<FRow>& Rows, const FString& PathType = "String") {
  // Get returns finished JSON for one row, with its own quotes where needed. Every column runs
  // over all rows in the same order, so position N belongs to row N everywhere.
  auto Column = [&](const char* Name, const char* Type, auto Get) {
    FString Values;
    for (const FRow& Row : Rows) Values += (Values.IsEmpty() ? "" : ", ") + Get(Row);
    return FString::Printf(R"({"Name": "%s", "Type": "%s", "Values": [%s]})", Name, Type, *Values);
  };
  auto Bool = [](bool B) { return FString(B ? "true" : "false"); };
  const TArray<FString> Columns = {
      Column("VoxelMetadata", *PathType, [](const FRow& R) { return "\"" + R.Path + "\""; }),
      Column("Amount", "Integer32", [](const FRow& R) { return FString::Printf("%d", R.Amount); }),
      Column("UseTargetWorldHeight", "Boolean", [&](const FRow& R) { return Bool(R.UseHeight); }),
      Column("TargetWorldHeight", "Float", [](const FRow& R) { return Num(R.Height); }),
      Column("UseTargetDistanceFromStart", "Boolean", [&](const FRow& R) { return Bool(R.UseDistance); }),
      Column("TargetDistanceFromStart", "Float", [](const FRow& R) { return Num(R.Distance); }),
      Column("Spread", "Float", [](const FRow& R) { return Num(R.Spread); }),
      Column("SizeXMin", "Float", [](const FRow& R) { return Num(R.SizeXMin); }),
      Column("SizeXMax", "Float", [](const FRow& R) { return Num(R.SizeXMax); }),
      Column("SizeYMin", "Float", [](const FRow& R) { return Num(R.SizeYMin); }),
      Column("SizeYMax", "Float", [](const FRow& R) { return Num(R.SizeYMax); }),
      Column("NoiseAmplitude", "Float", [](const FRow& R) { return Num(R.Amplitude); }),
      Column("NoiseFeatureScale", "Float", [](const FRow& R) { return Num(R.FeatureScale); }),
  };
  FString Joined;
  for (const FString& C : Columns) Joined += (Joined.IsEmpty() ? "" : ", ") + C;
  return FString::Printf(R"("Class": "AttributeSet", "Attributes": [%s])", *Joined);
}

// Runs the spawner in a graph that gets its origins and biome rows as JSON and its start location
// through the graph's input. Refused input gives an empty output and a message, so the tests look
// at both. The log gathers messages over several runs of one test until it is cleared.
class BiomeStampSpawnerTest : public FPCGNodeTestFixture {
 protected:
  FPCGDataCollection Place(const TArray<FVector>& Origins, const FString& Rows, int32 StartSets = 1) {
    return PlaceOn(PointsJson(Origins), Rows, StartSets);
  }
  // Start locations come through the graph's input, so that one connection can carry several.
  FPCGDataCollection PlaceOn(const FString& OriginsNode, const FString& Rows, int32 StartSets = 1) {
    const FString Text = FString::Printf(R"({"Nodes": [{"Id": "O", %s}, {"Id": "B", %s}, {"Id": "N", "Class": "QD_BiomeStampSpawner"}],
      "Edges": ["O.Out -> N.OriginPoints", "B.Out -> N.MicrobiomeData", "Input.Start -> N.StartLocation", "N.OutputPoints -> Output.Out"]})",
                                         *OriginsNode, *Rows);
    FPCGDataCollection Input;
    for (int32 I = 0; I < StartSets; ++I) {
      auto* Start = NewObject<UPCGParamData>();
      Start->Metadata->CreateAttribute<FVector2D>("StartLocation", FVector2D(0.0, 0.0), false, true)
          ->SetValue<FVector2D>(Start->Metadata->AddEntry(), FVector2D(0.0, 0.0));
      // Each round adds a separate set under the same pin label, so 0 or 2 sets reach the node
      // through one edge and test its count check.
      Input.TaggedData.push_back({Start, {}, "Start"});
    }
    return Run(Text, std::move(Input));
  }
  static TArray<FVector> Ring() {
    // Candidates at distances 100 to 1000 from the start, heights rising with distance.
    TArray<FVector> Out;
    // From (100, 0, 10) to (1000, 0, 100). No two candidates share a distance or a height, so a
    // ranking by either has one possible order.
    for (int32 I = 1; I <= 10; ++I) Out.emplace_back(100.0 * I, 0.0, 10.0 * I);
    return Out;
  }
};

TEST_F(BiomeStampSpawnerTest, InvalidRowsAreSkippedWithTheirMessage) {
  FRow Negative;
  Negative.Amount = -1;
  FRow Zero;
  Zero.Amount = 0;
  // The empty path would be an error of its own. Row 1 gives no message, so the Amount of 0 is
  // handled before the path is checked.
  Zero.Path = "";
  FRow BadPath;
  // The path is not empty, but the part after the colon names an object inside the asset, which is
  // refused too.
  BadPath.Path = "/Game/Biomes/VM_Forest.VM_Forest:Sub";
  FRow Unordered;
  // The minimum of 300 lies above the default maximum of 200.
  Unordered.SizeXMin = 300.f;
  // All four rows go in together, which shows that a bad row does not end the loop and that
  // messages use the row's place in the input.
  FPCGDataCollection Out = Place(Ring(), RowsJson({Negative, Zero, BadPath, Unordered}));
  EXPECT_TRUE(Out.TaggedData.empty());
  EXPECT_TRUE(Log.ContainsSubstring(
      "Skipping MicrobiomeData row 0: use a non-negative Amount, height in [0, 1], non-negative distance/spread, positive ordered "
      "size ranges, positive noise feature scale, and finite values."));
  EXPECT_FALSE(Log.ContainsSubstring("row 1")) << "an Amount of 0 is passed over silently";
  EXPECT_TRUE(Log.ContainsSubstring("Skipping MicrobiomeData row 2: VoxelMetadata must be a non-empty asset path."));
  EXPECT_TRUE(Log.ContainsSubstring("Skipping MicrobiomeData row 3: use a non-negative Amount"));
  EXPECT_TRUE(Log.ContainsSubstring("MicrobiomeData contains no valid biomes with a positive Amount."));
}

TEST_F(BiomeStampSpawnerTest, StartLocationMustBeExactlyOneSet) {
  EXPECT_TRUE(Place(Ring(), RowsJson({FRow()}), 2).TaggedData.empty());
  EXPECT_TRUE(Log.ContainsSubstring("Provide exactly one StartLocation parameter dataset."));
  // The next run expects the same message, which the entry left by the first run would otherwise
  // satisfy.
  Log.Clear();
  EXPECT_TRUE(Place(Ring(), RowsJson({FRow()}), 0).TaggedData.empty());
  EXPECT_TRUE(Log.ContainsSubstring("Provide exactly one StartLocation parameter dataset."));
  // An attribute of another type is a read error naming it and the row.
  EXPECT_TRUE(Place(Ring(), R"("Class": "AttributeSet", "Attributes": [{"Name": "VoxelMetadata", "Type": "String", "Values": ["/Game/A.A"]},
      {"Name": "Amount", "Type": "Float", "Values": [1]}])")
                  .TaggedData.empty());
  // The Amount of 1 is declared as Float, and the node does not convert it to the Integer32 it
  // expects.
  EXPECT_TRUE(Log.ContainsSubstring("Unable to read MicrobiomeData attribute 'Amount' at row 0. Check that it exists and has the expected type."));
}

TEST_F(BiomeStampSpawnerTest, TheSecondEntryFindsNoPointsLeft) {
  FRow First;
  // Two more than the ten candidates: the first biome takes all ten and still reports a shortage,
  // which leaves none of the two points the second biome asks for.
  First.Amount = 12;
  FRow Second;
  Second.Path = "/Game/Biomes/VM_Lake.VM_Lake";
  Second.Amount = 2;
  FPCGDataCollection Out = Place(Ring(), RowsJson({First, Second}));
  // A shortage is no failure of the node: the points that were placed still go out.
  ASSERT_EQ(Out.TaggedData.size(), 1u);
  EXPECT_EQ(Locations(Out.TaggedData[0]).size(), 10u);
  // The message names the asset, not its whole path.
  EXPECT_TRUE(Log.ContainsSubstring("Not enough suitable points were found for biome VM_Forest."));
  EXPECT_TRUE(Log.ContainsSubstring("Not enough suitable points were found for biome VM_Lake."));
}

TEST_F(BiomeStampSpawnerTest, TargetsRankTheCandidates) {
  struct FCase {
    const char* Name;
    FRow Row;
    TArray<double> ExpectedX;
  };
  FRow Highest;
  Highest.UseHeight = true;
  Highest.Height = 1.f;
  Highest.Amount = 3;
  // Copies the height flag and the Amount of 3 as well, so the target alone differs.
  FRow Lowest = Highest;
  Lowest.Height = 0.f;
  FRow Ring500;
  Ring500.UseDistance = true;
  Ring500.Distance = 500.f;
  Ring500.Amount = 1;
  // The expected values are in order of rank, best first. For the ring, the candidate at X = 500
  // is exactly 500 from the start at the origin and wins the single place.
  const FCase Cases[] = {{"height 1", Highest, {1000, 900, 800}}, {"height 0", Lowest, {100, 200, 300}}, {"ring 500", Ring500, {500}}};
  for (const FCase& Case : Cases) {
    FPCGDataCollection Out = Place(Ring(), RowsJson({Case.Row}));
    ASSERT_EQ(Out.TaggedData.size(), 1u) << Case.Name;
    TArray<double> X;
    // X alone identifies a candidate of Ring, and the comparison below includes the order.
    for (const FVector& L : Locations(Out.TaggedData[0])) X.push_back(L.X);
    EXPECT_EQ(X, Case.ExpectedX) << Case.Name;
  }
}

TEST_F(BiomeStampSpawnerTest, ThePrecomputedSortMatchesScoringAtEveryComparison) {
  // A band around the target ranks its candidates by the fixed fraction; the rest by distance.
  TArray<FPCGPoint> Candidates;
  // X runs from 0 to 3887 and so covers places before, inside and beyond the band around 1500. Z
  // repeats the values 0 to 12 around the target height of 6, which mixes both targets in the
  // scores.
  for (int32 I = 0; I < 300; ++I) Candidates.emplace_back().Transform.SetLocation(FVector(13.0 * I, 7.0 * (I % 11), 3.0 * (I % 5)));
  QD_BiomeStampSpawner::FScoreInputs Inputs;
  Inputs.bUseDistance = true;
  Inputs.TargetDistance = 1500.f;
  Inputs.Spread = 400.f;
  Inputs.bUseHeight = true;
  Inputs.TargetZ = 6.f;
  Inputs.WorldSeed = 77;
  // Both sorts start from the same order, which matters where scores are equal.
  TArray<FPCGPoint> Fast = Candidates;
  QD_BiomeStampSpawner::SortByScore(Fast, Inputs);
  TArray<FPCGPoint> Slow = Candidates;
  // The reference uses the same algorithm, not std::sort: an intro sort is not stable, and another
  // one could order equal scores differently. The greater score comes first.
  QD::IntroSort(Slow, [&](const FPCGPoint& A, const FPCGPoint& B) {
    return QD_BiomeStampSpawner::Score(Inputs, A.Transform.GetLocation()) > QD_BiomeStampSpawner::Score(Inputs, B.Transform.GetLocation());
  });
  for (size_t I = 0; I < Fast.size(); ++I) ASSERT_EQ(Fast[I].Transform.GetLocation(), Slow[I].Transform.GetLocation()) << I;
  // Inside the band the fraction depends on location and world seed only.
  const FVector L(1.0, 2.0, 3.0);
  EXPECT_EQ(QD_BiomeStampSpawner::BandFraction(L, 77), QD_BiomeStampSpawner::BandFraction(L, 77));
  // The seed changes the fraction, so another world can prefer other candidates inside the same
  // band.
  EXPECT_NE(QD_BiomeStampSpawner::BandFraction(L, 77), QD_BiomeStampSpawner::BandFraction(L, 78));
}

TEST_F(BiomeStampSpawnerTest, ExtractedRowsArePlacedWithTheirStampValues) {
  // The extraction writes the path as a soft object path attribute.
  FRow Row;
  Row.Amount = 4;
  // Between 100.7 and 100.9, rounding would give 101; the 100 expected below shows that the size
  // is rounded down, even below the row's minimum.
  Row.SizeXMin = 100.7f;
  Row.SizeXMax = 100.9f;
  // A negative amplitude is valid input and has to arrive at the points unchanged.
  Row.Amplitude = -3.f;
  auto PlaceOnce = [&] { return Place(Ring(), RowsJson({Row}, "SoftObjectPath")); };
  FPCGDataCollection Out = PlaceOnce();
  ASSERT_EQ(Out.TaggedData.size(), 1u);
  const UPCGData* Data = Out.TaggedData[0].Data.Get();
  // The path enters as VoxelMetadata and leaves as MicrobiomeMetadata, once for each of the four
  // points.
  EXPECT_EQ(Column<FSoftObjectPath>(Data, "MicrobiomeMetadata"), TArray<FSoftObjectPath>(4, FSoftObjectPath(Row.Path)));
  EXPECT_EQ(Column<float>(Data, "SizeX"), TArray<float>(4, 100.f));
  // SizeY is drawn from the default range of 100 to 200, so its exact value is left open. Rounding
  // down cannot go below 100 here, because the minimum is a whole number.
  for (float Y : Column<float>(Data, "SizeY")) {
    EXPECT_GE(Y, 100.f);
    EXPECT_LE(Y, 200.f);
    EXPECT_EQ(Y, std::floor(Y));
  }
  EXPECT_EQ(Column<float>(Data, "NoiseAmplitude"), TArray<float>(4, -3.f));
  // Same inputs, same seeds: the same points in the same order.
  EXPECT_EQ(Locations(Out.TaggedData[0]), Locations(PlaceOnce().TaggedData[0]));
  // No origins, and origins that are not point data.
  EXPECT_TRUE(Place({}, RowsJson({Row})).TaggedData.empty());
  EXPECT_TRUE(Log.ContainsSubstring("OriginPoints contains no points to place biomes on."));
  // A volume is spatial data but holds no points, so it is refused with another message than an
  // empty point set.
  EXPECT_TRUE(PlaceOn(R"("Class": "Volume", "Min": [0, 0, 0], "Max": [1, 1, 1])", RowsJson({Row})).TaggedData.empty());
  EXPECT_TRUE(Log.ContainsSubstring("OriginPoints must contain non-null point data."));
}

}  // namespace
