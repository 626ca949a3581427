// The render records: the post-process blend rules, material parameters by name, one collection
// instance per world, and point containment of volumes.

#include <gtest/gtest.h>

#include "Object/UObjectGlobals.h"
#include "Render/MaterialInterface.h"
#include "Render/MaterialParameterCollection.h"
#include "Render/PostProcessComponents.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {

// All rules are checked in one blend at a weight of 0.25, with values chosen so that a wrong rule
// gives a different number.
TEST(PostProcessBlend, EachFieldFollowsItsRule) {
  FPostProcessSettings From, To, Result;
  // Linear, with the flag set when either side overrides.
  From.bOverride_WhiteTemp = true;
  // 5000 + (7000 - 5000) x 0.25 = 5500. Only From has the flag, which is enough.
  From.WhiteTemp = 5000.0f;
  To.WhiteTemp = 7000.0f;
  // To's value for the listed floats, integers and enumerations.
  To.bOverride_AutoExposureMinBrightness = true;
  // From holds the default -10, so a linear blend would give -6.75 instead of 3.
  To.AutoExposureMinBrightness = 3.0f;
  To.bOverride_MotionBlurTargetFPS = true;
  // Likewise, a linear blend from 30 would give 37.5.
  To.MotionBlurTargetFPS = 60;
  // Neither overrides: the flag is cleared, the value kept.
  Result.bOverride_BloomIntensity = true;
  // Differs from the default 0.675, so a kept value can be told from a reset one.
  Result.BloomIntensity = 9.0f;
  // Never touched, whatever the flags.
  To.bOverride_GrainIntensity = true;
  // Result keeps its default 0 and its clear flag, although To overrides.
  To.GrainIntensity = 1.0f;
  To.bOverride_LPVFadeRange = true;
  To.LPVFadeRange = 5.0f;
  // The focal distance moves from the result's value when both are non-zero.
  Result.DepthOfFieldFocalDistance = 100.0f;
  To.bOverride_DepthOfFieldFocalDistance = true;
  // 100 + (300 - 100) x 0.25 = 150. From still holds 0, so starting there would give 75.
  To.DepthOfFieldFocalDistance = 300.0f;
  // The ambient cubemap always takes To's object; other textures only when To sets one.
  UObject* Cube = NewObject<UMaterialInterface>(GetTransientPackage());
  // The override flag is left clear on purpose: this rule takes the object regardless.
  To.AmbientCubemap = Cube;
  Result.FilmGrainTexture = Cube;
  // To's texture stays null, so the object already in Result has to survive.
  To.bOverride_FilmGrainTexture = true;
  To.bOverride_LensFlareTints = true;
  To.LensFlareTints[0] = FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
  // Red goes from 1 toward 0 by a quarter, which gives 0.75.
  Result.LensFlareTints[0] = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);

  LerpPostProcessSettings(Result, From, To, 0.25f);
  EXPECT_TRUE(Result.bOverride_WhiteTemp);
  EXPECT_FLOAT_EQ(Result.WhiteTemp, 5500.0f);
  EXPECT_EQ(Result.AutoExposureMinBrightness, 3.0f);
  EXPECT_EQ(Result.MotionBlurTargetFPS, 60);
  EXPECT_FALSE(Result.bOverride_BloomIntensity);
  EXPECT_EQ(Result.BloomIntensity, 9.0f);
  EXPECT_EQ(Result.GrainIntensity, 0.0f);
  EXPECT_FALSE(Result.bOverride_GrainIntensity);
  EXPECT_EQ(Result.LPVFadeRange, 0.0f);
  EXPECT_FLOAT_EQ(Result.DepthOfFieldFocalDistance, 150.0f);
  EXPECT_FALSE(Result.bOverride_DepthOfFieldFocalDistance) << "an exception leaves the flag as it was";
  EXPECT_EQ(Result.AmbientCubemap.Get(), Cube);
  EXPECT_EQ(Result.FilmGrainTexture.Get(), Cube) << "To overrides without an object: kept";
  EXPECT_FLOAT_EQ(Result.LensFlareTints[0].R, 0.75f);

  const TArray<FName>& Names = GetPostProcessFieldNames();
  EXPECT_EQ(Names.front(), FName("WhiteTemp"));
  // The weighted list is not a table row, yet its name is listed, after the rows.
  EXPECT_EQ(Names.back(), FName("WeightedBlendables"));
}

class RenderRecordsTest : public FEngineTestFixture {};

TEST_F(RenderRecordsTest, MaterialsAndCollectionsIgnoreNamesTheyDoNotDeclare) {
  auto* Material = NewObject<UMaterialInterface>(GetTransientPackage());
  // An entry in the defaults is what declares a scalar parameter; "Unknown" gets none, so setting
  // it below is ignored.
  Material->ScalarParameterDefaults[FName("Coverage")] = 0.5f;
  auto* Instance = UMaterialInstanceDynamic::Create(Material, World);
  ASSERT_NE(Instance, nullptr);
  EXPECT_EQ(Instance->GetOuter(), World);
  EXPECT_EQ(Instance->GetBaseMaterial(), Material);
  EXPECT_EQ(Instance->GetScalarParameterValue("Coverage"), 0.5f) << "the default until set";
  Instance->SetScalarParameterValue("Coverage", 0.8f);
  Instance->SetScalarParameterValue("Unknown", 1.0f);
  EXPECT_EQ(Instance->GetScalarParameterValue("Coverage"), 0.8f);
  EXPECT_FALSE(Instance->ScalarParameters.contains(FName("Unknown")));
  EXPECT_EQ(UMaterialInstanceDynamic::Create(nullptr, World), nullptr);

  auto* Collection = NewObject<UMaterialParameterCollection>(GetTransientPackage());
  // Declares the parameter with 7 as its default, which each world's instance starts from.
  Collection->ScalarParameters.push_back({FName("GroundHeight"), 7.0f});
  EXPECT_EQ(UKismetMaterialLibrary::GetScalarParameterValue(World, Collection, "GroundHeight"), 7.0f);
  UKismetMaterialLibrary::SetScalarParameterValue(World, Collection, "GroundHeight", 120.0f);
  UKismetMaterialLibrary::SetScalarParameterValue(World, Collection, "Nothing", 5.0f);
  EXPECT_EQ(UKismetMaterialLibrary::GetScalarParameterValue(World, Collection, "GroundHeight"), 120.0f);
  // An undeclared name reads as 0, even after the attempt to set it to 5.
  EXPECT_EQ(UKismetMaterialLibrary::GetScalarParameterValue(World, Collection, "Nothing"), 0.0f);
  EXPECT_EQ(UMaterialParameterCollectionSubsystem::GetParameterCollectionInstance(World, Collection),
            UMaterialParameterCollectionSubsystem::GetParameterCollectionInstance(World, Collection))
      << "one instance per world";

  // Created after the first world's value became 120, so reading 7 shows that the new instance
  // starts from the collection's default and not from another world's value.
  UWorld* Other = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, nullptr, "OtherRenderWorld");
  EXPECT_EQ(UKismetMaterialLibrary::GetScalarParameterValue(Other, Collection, "GroundHeight"), 7.0f)
      << "another world has its own values";
  Other->DestroyWorld();
}

TEST_F(RenderRecordsTest, VolumesContainPointsOfTheirBoxAndPostProcessVolumesRegister) {
  // The checks below fit a box reaching 100 units from its centre, so along X it spans 900 to
  // 1100.
  auto* Volume = World->SpawnActor<APostProcessVolume>(FVector(1000.0, 0.0, 0.0), FRotator::ZeroRotator);
  ASSERT_NE(Volume, nullptr);
  EXPECT_TRUE(Volume->EncompassesPoint(FVector(1050.0, 0.0, 0.0)));
  EXPECT_TRUE(Volume->EncompassesPoint(FVector(1100.0, 100.0, -100.0))) << "the boundary counts";
  EXPECT_FALSE(Volume->EncompassesPoint(FVector(1150.0, 0.0, 0.0)));
  // The point lies 50 units beyond the face at 1100, and a radius of 60 covers that gap.
  EXPECT_TRUE(Volume->EncompassesPoint(FVector(1150.0, 0.0, 0.0), 60.0f));
  const auto& Volumes = URenderSceneSubsystem::Get(World)->GetPostProcessVolumes();
  // An assertion and not an expectation, because the next line indexes the first element.
  ASSERT_EQ(Volumes.size(), 1u);
  EXPECT_EQ(Volumes[0].Get(), Volume);
  // Destroying the actor has to unregister it at once, as the list is read with no world tick
  // between.
  Volume->Destroy();
  EXPECT_TRUE(URenderSceneSubsystem::Get(World)->GetPostProcessVolumes().empty());
}

}  // namespace
