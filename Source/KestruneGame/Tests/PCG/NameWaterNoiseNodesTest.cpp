// The name, water level and 3-D noise nodes: asset names from paths, the configured water
// height, and fractal noise weighted by its octaves.
#include "Core/Math/PerlinNoise.h"
#include "KestruneGame/PCG/PCGNoise3DSettings.h"
#include "Object/UObjectGlobals.h"
#include "PCGNodeTestFixture.h"

namespace {

// Checks nodes by running them in small graphs; the noise formula is also called directly, without
// a graph.
class NameWaterNoiseNodesTest : public FPCGNodeTestFixture {
 protected:
  // Attribute renames the input column but not the one the node looks for, so any name other than
  // MetadataName makes the lookup fail.
  FPCGDataCollection Name(const FString& Values, const FString& Attribute = "MetadataName", const FString& Settings = "{}") {
    return Run(FString::Printf(R"({"Nodes": [
        {"Id": "R", "Class": "AttributeSet", "Attributes": [{"Name": "%s", "Type": "String", "Values": [%s]}]},
        {"Id": "N", "Class": "QD_GetNameFromSoftObjectPath", "Settings": %s}],
      "Edges": ["R.Out -> N.InputData", "N.OutputData -> Output.Out"]})",
                               *Attribute, *Values, *Settings));
  }
};

TEST_F(NameWaterNoiseNodesTest, NameFromPath) {
  struct FCase {
    const char* Value;
    const char* Name;
  };
  // Text that is no object path is not an error: the node still gives one record, with an empty
  // name.
  for (const FCase& Case : {FCase{"/Game/Props/Rock.Rock", "Rock"}, FCase{"", ""}, FCase{"not a path", ""}}) {
    FPCGDataCollection Out = Name(FString::Printf("\"%s\"", Case.Value));
    ASSERT_EQ(Out.TaggedData.size(), 1u);
    EXPECT_EQ(Column<FString>(Out.TaggedData[0].Data.Get(), "Name"), TArray<FString>{Case.Name}) << Case.Value;
  }
  // A missing attribute: the error is its name, and nothing is written.
  EXPECT_TRUE(Name("\"/Game/A.A\"", "Other").TaggedData.empty());
  EXPECT_TRUE(Log.Contains("[UnknownSource - UnknownTask]: MetadataName"));
}

TEST_F(NameWaterNoiseNodesTest, WaterLevelIsTheConfiguredHeight) {
  // The graph gives the node neither inputs nor settings, so the height has to come from outside
  // the graph.
  FPCGDataCollection Out = Run(R"({"Nodes": [{"Id": "W", "Class": "QD_PCGGetWaterLevelSettings"}], "Edges": ["W.Out -> Output.Out"]})");
  ASSERT_EQ(Out.TaggedData.size(), 1u);
  EXPECT_EQ(Column<float>(Out.TaggedData[0].Data.Get(), "WaterLevel"), TArray<float>{-20000.f});
}

// Octaves and Persistence are changed step by step on one settings object, so each check builds on
// the values set before it.
TEST_F(NameWaterNoiseNodesTest, NoiseOctavesAreWeightedAndNormalised) {
  TStrongObjectPtr<UPCGNoise3DSettings> Settings(NewObject<UPCGNoise3DSettings>());
  const FVector L(123.4, -56.7, 890.1);
  // The default settings divide the location by 100. These coordinates avoid whole multiples of
  // 100, where gradient noise is zero and a wrong scale could go unnoticed.
  const FVector Base = L / 100.0;
  EXPECT_FLOAT_EQ(Settings->Evaluate(L), FPerlinNoise::Noise3D(Base));
  Settings->Octaves = 3;
  // Each octave doubles the frequency and halves the weight. Dividing by 1 + 0.5 + 0.25 = 1.75
  // keeps the range independent of the octave count.
  const float Expected = (FPerlinNoise::Noise3D(Base) + 0.5f * FPerlinNoise::Noise3D(Base * 2.0) + 0.25f * FPerlinNoise::Noise3D(Base * 4.0)) / 1.75f;
  EXPECT_FLOAT_EQ(Settings->Evaluate(L), Expected);
  // With no persistence the weights are 1, 0 and 0 and their sum is 1, so three octaves give the
  // same result as one.
  Settings->Persistence = 0.f;
  EXPECT_FLOAT_EQ(Settings->Evaluate(L), FPerlinNoise::Noise3D(Base));

  // Through the graph: into an attribute, and into the density (negative values kept). Points
  // whose entries belong to the input get entries of their own, keeping their other values.
  const FString Points =
      PointsJson({{12.3, 45.6, 78.9}, {-150.5, 20.25, 3.75}}, R"(, "Attributes": [{"Name": "Kept", "Type": "Integer32", "Values": [4, 5]}])");
  // The first pass writes to a named attribute, the second names none and so writes to the
  // density.
  for (const char* Attribute : {"Noise", ""}) {
    FPCGDataCollection Out = Run(FString::Printf(R"({"Nodes": [{"Id": "P", %s},
        {"Id": "N", "Class": "PCGNoise3DSettings", "Settings": {"OutputAttribute": "%s"}}],
      "Edges": ["P.Out -> N.Points", "N.Points -> Output.Out"]})",
                                                 *Points, Attribute));
    ASSERT_EQ(Out.TaggedData.size(), 1u);
    const auto* Data = Cast<UPCGPointData>(Out.TaggedData[0].Data.Get());
    EXPECT_EQ(Column<int32>(Data, "Kept"), (TArray<int32>{4, 5}));
    for (const FPCGPoint& Point : Data->GetPoints()) {
      EXPECT_NE(Point.MetadataEntry, PCGInvalidEntryKey);
      // Keys from the offset upwards belong to this metadata itself; a lower key would still point
      // at an entry inherited from the input.
      EXPECT_GE(Point.MetadataEntry, Data->Metadata->GetDefaultDomain()->GetItemKeyOffset());
      const float Value = FPerlinNoise::Noise3D(Point.Transform.GetLocation() / 100.0);
      if (*Attribute) {
        EXPECT_FLOAT_EQ(std::get<float>(Data->Metadata->GetConstAttribute("Noise")->GetValueFromItemKey(Point.MetadataEntry)), Value);
        // The density must keep its starting value of 1 when the noise goes to an attribute.
        EXPECT_EQ(Point.Density, 1.f);
      } else {
        EXPECT_FLOAT_EQ(Point.Density, Value);
      }
    }
  }
}

}  // namespace
