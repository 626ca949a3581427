// The cold profile: the multiplier along depth, the baked curve and its fallback, and what
// reaches the material parameter collection.

#include <gtest/gtest.h>

#include "Object/UObjectGlobals.h"
#include "QD_EnvironmentColdProfile.h"
#include "Render/MaterialParameterCollection.h"
#include "Testing/EngineTestFixture.h"
#include "UI/Texture2D.h"

namespace {

// Each test starts from a configured profile without samples: a range from 0 down to -10000 and a
// multiplier of 3, so the plain line gives 2 at -5000.
class ColdProfileTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Profile = NewObject<UQD_EnvironmentColdProfile>(World);
    Profile->TopZ = 0.0;
    Profile->BottomZ = -10000.0;
    Profile->BottomColdMultiplier = 3.0f;
    Collection = NewObject<UMaterialParameterCollection>(World);
    Collection->VectorParameters = {{FName("ColdHeightParams")}, {FName("ColdEnvironmentParams")}};
  }
  // Samples of the curve v = t² baked for a texture.
  void Bake(int32 Count) {
    // Both pointers get the same new texture, so after Bake only the sample count can make the
    // samples invalid.
    Profile->HeightCurveTexture = NewObject<UTexture2D>(World);
    Profile->BakedTexture = Profile->HeightCurveTexture;
    Profile->BakedSamples.clear();
    // Sample 255 is exactly 1, so a full bake ends at the same multiplier as the line.
    for (int32 K = 0; K < Count; ++K) Profile->BakedSamples.push_back(static_cast<float>(K * K) / (255.0f * 255.0f));
  }
  FLinearColor Read(const char* Name) { return UKismetMaterialLibrary::GetVectorParameterValue(World, Collection, FName(Name)); }
  float At(double Z) const { return Profile->GetHeightColdMultiplierAtLocation(FVector(0.0, 0.0, Z)); }

  UQD_EnvironmentColdProfile* Profile = nullptr;
  UMaterialParameterCollection* Collection = nullptr;
};

TEST_F(ColdProfileTest, MultiplierFollowsTheLineWithoutSamples) {
  // The list covers above the range, both ends, the middle, below the range and a height that is
  // not a number, which must give 1.
  for (const auto& [Z, Expected] : {std::pair{100.0, 1.0f}, std::pair{0.0, 1.0f}, std::pair{-5000.0, 2.0f},
                                    std::pair{-10000.0, 3.0f}, std::pair{-20000.0, 3.0f}, std::pair{double(NAN), 1.0f}}) {
    EXPECT_FLOAT_EQ(At(Z), Expected) << Z;
  }
  EXPECT_FLOAT_EQ(Profile->GetColdAtLocation(FVector(0.0, 0.0, -5000.0), 4.0f), 8.0f);
  EXPECT_FLOAT_EQ(Profile->GetColdAtLocation(FVector(0.0, 0.0, -5000.0), 0.0f), 0.0f);
}

TEST_F(ColdProfileTest, UnconfiguredProfilesNeverChangeTheCold) {
  struct FCase {
    double Top, Bottom;
    float Multiplier;
  };
  // Each case breaks one condition: a multiplier of 1, one below 1, equal heights, swapped
  // heights, an infinite top and a multiplier that is not a number.
  for (const FCase& Case : {FCase{0.0, -10000.0, 1.0f}, FCase{0.0, -10000.0, 0.5f}, FCase{0.0, 0.0, 3.0f},
                            FCase{0.0, 100.0, 3.0f}, FCase{INFINITY, 0.0, 3.0f}, FCase{0.0, -10000.0, NAN}}) {
    Profile->TopZ = Case.Top;
    Profile->BottomZ = Case.Bottom;
    Profile->BottomColdMultiplier = Case.Multiplier;
    // Far below the range the full multiplier would apply, so a condition that slipped through
    // would show clearly.
    EXPECT_FLOAT_EQ(At(-20000.0), 1.0f) << Case.Top << " " << Case.Bottom << " " << Case.Multiplier;
  }
  // The loop's last case is still set, so the profile pushed here is unconfigured.
  Profile->UpdateMaterialParameters(World, Collection, 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(Read("ColdHeightParams"), FLinearColor(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(ColdProfileTest, BakedSamplesShapeTheRiseOnlyWhenValid) {
  Bake(256);
  // t = 0.5: between samples 127 and 128 of t².
  const float Mid = At(-5000.0);
  // Samples 127 and 128 are about 0.2480 and 0.2520 and average 0.25, which gives 1.5 where the
  // straight line would give 2.
  EXPECT_NEAR(Mid, 2.0f * 0.25f + 1.0f, 1e-3f);
  EXPECT_FLOAT_EQ(At(-10000.0), 3.0f);
  Profile->UpdateMaterialParameters(World, Collection, 5.0f, 6.0f, 7.0f);
  EXPECT_EQ(Read("ColdHeightParams"), FLinearColor(0.0f, -10000.0f, 3.0f, 1.0f));
  EXPECT_EQ(Read("ColdEnvironmentParams"), FLinearColor(5.0f, 6.0f, 7.0f, 0.0f));

  // One sample too few and one too many: both must be refused as a whole, and the flag sent to
  // materials must drop to 0 along with the result on the CPU.
  for (int32 Count : {255, 257}) {
    Bake(Count);
    EXPECT_FLOAT_EQ(At(-5000.0), 2.0f) << Count << " samples fall back to the line";
    Profile->UpdateMaterialParameters(World, Collection, 5.0f, 6.0f, 7.0f);
    EXPECT_EQ(Read("ColdHeightParams"), FLinearColor(0.0f, -10000.0f, 3.0f, 0.0f)) << Count;
  }
  Bake(256);
  // The count is right this time, so only the texture comparison can reject the samples.
  Profile->BakedTexture = NewObject<UTexture2D>(World);  // baked for another texture
  EXPECT_FLOAT_EQ(At(-5000.0), 2.0f);
  Profile->UpdateMaterialParameters(World, Collection, 5.0f, 6.0f, 7.0f);
  EXPECT_EQ(Read("ColdHeightParams").A, 0.0f);
}

TEST_F(ColdProfileTest, ACollectionWithoutBothVectorsIsLeftAlone) {
  // With one vector missing, the one that exists must keep its zeros instead of receiving half an
  // update.
  Collection->VectorParameters = {{FName("ColdHeightParams")}};
  Profile->UpdateMaterialParameters(World, Collection, 5.0f, 6.0f, 7.0f);
  EXPECT_EQ(Read("ColdHeightParams"), FLinearColor(0.0f, 0.0f, 0.0f, 0.0f));
  // A null collection has no result to compare; the call just has to return without touching it.
  Profile->UpdateMaterialParameters(World, nullptr, 5.0f, 6.0f, 7.0f);
}

}  // namespace
