// Environment presets over the day and the environment actor that follows the clock.

#include <gtest/gtest.h>

#include <cmath>

#include "KestruneGame/Environment/QD_EnvironmentActor.h"
#include "KestruneGame/Environment/QD_EnvironmentPresets.h"
#include "Object/UObjectGlobals.h"
#include "QD_TimeOfDaySubsystemActor.h"
#include "Render/MaterialInterface.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {

class EnvironmentTest : public FEngineTestFixture {
 protected:
  // One number sets both fog and light, with the light at ten times the fog: 0.1 gives an
  // intensity of 1.
  UQD_EnvironmentPreset* MakePreset(float FogDensity, const FLinearColor& Sky) {
    auto* Preset = NewObject<UQD_EnvironmentPreset>(World);
    Preset->ExponentialHeightFogProperties.FogDensity = FogDensity;
    Preset->DirectionalLightProperties.Intensity = FogDensity * 10.0f;
    Preset->SkySphereMaterialProperties.ColorSky = Sky;
    return Preset;
  }
  // The duration is passed apart from start and end, which lets a test give a span of 6 to 18 a
  // length of 0.
  static FQD_EnvironmentCycleEntry Entry(UQD_EnvironmentPreset* Preset, float Start, float End, float Center,
                                         float Duration) {
    FQD_EnvironmentCycleEntry E;
    E.EntryPreset = Preset;
    E.StartTime = Start;
    E.EndTime = End;
    E.CenterTime = Center;
    E.Duration = Duration;
    return E;
  }
};

TEST_F(EnvironmentTest, CycleEntriesPickTwoPresetsAndAWeight) {
  UQD_EnvironmentPreset* A = MakePreset(0.1f, FLinearColor(1, 0, 0, 1));
  UQD_EnvironmentPreset* B = MakePreset(0.5f, FLinearColor(0, 0, 1, 1));
  auto* Cycle = NewObject<UQD_EnvironmentCyclePreset>(World);
  Cycle->CycleEntries = {Entry(A, 6, 18, 12, 12)};
  UQD_EnvironmentPreset *Current = nullptr, *Other = nullptr;
  float W = -1.0f;
  ASSERT_TRUE(Cycle->FindBlendEntries(12.0f, Current, Other, W));
  EXPECT_EQ(W, 1.0f);
  // The weight falls with the distance from the centre, measured against the duration: at hour 6
  // it is 1 - 6 / 12 = 0.5, and at the centre it is 1.
  ASSERT_TRUE(Cycle->FindBlendEntries(6.0f, Current, Other, W));
  EXPECT_EQ(W, 0.5f);
  EXPECT_EQ(Other, A) << "a single entry is its own neighbour";
  // Hour 20 lies outside 6 to 18 and no other entry covers it, so the lookup reports failure.
  EXPECT_FALSE(Cycle->FindBlendEntries(20.0f, Current, Other, W));

  // B runs past midnight: hour 2 is 26 within 18..30, its centre 24, its neighbour A.
  Cycle->CycleEntries.push_back(Entry(B, 18, 6, 0, 12));
  ASSERT_TRUE(Cycle->FindBlendEntries(2.0f, Current, Other, W));
  EXPECT_EQ(Current, B);
  EXPECT_EQ(Other, A);
  // Hour 26 is 2 away from the centre at 24, which makes 1 - 2 / 12, about 0.833.
  EXPECT_NEAR(W, 1.0f - 2.0f / 12.0f, 1e-6);

  // No length, or peaks on the span's ends, weigh 1 instead of dividing by zero.
  Cycle->CycleEntries = {Entry(A, 6, 18, 12, 0)};
  ASSERT_TRUE(Cycle->FindBlendEntries(9.0f, Current, Other, W));
  EXPECT_EQ(W, 1.0f);
  Cycle->CycleEntries[0].UseCustomPeakHours = true;
  Cycle->CycleEntries[0].PeakStart = 6.0f;
  Cycle->CycleEntries[0].PeakEnd = 18.0f;
  // Hour 6 is both the start of the span and the start of the peak, so the rise between them has
  // length 0. The weight must still be a finite number.
  ASSERT_TRUE(Cycle->FindBlendEntries(6.0f, Current, Other, W));
  EXPECT_TRUE(std::isfinite(W));
}

TEST_F(EnvironmentTest, FogClampsItsWeightAndLightsExtrapolate) {
  FQD_ExponentialHeightFogProperties Fog, FogFrom, FogTo;
  FogFrom.FogDensity = 0.0f;
  FogTo.FogDensity = 1.0f;
  // A weight of 1.4 is cut to 1 for fog, so the density stops at the target. The light below uses
  // the same weight uncut and goes beyond its target to 1.4.
  Fog.Lerp(FogFrom, FogTo, 1.4f);
  EXPECT_FLOAT_EQ(Fog.FogDensity, 1.0f);
  FQD_DirectionalLightProperties Light, LightFrom, LightTo;
  LightFrom.Intensity = 0.0f;
  LightTo.Intensity = 1.0f;
  Light.Lerp(LightFrom, LightTo, 1.4f);
  EXPECT_FLOAT_EQ(Light.Intensity, 1.4f);
  LightTo.CastShadows = false;
  Light.Lerp(LightFrom, LightTo, 0.5f);
  EXPECT_FALSE(Light.CastShadows) << "a switch takes To's value from 0.5";
  EXPECT_EQ(UQD_EnvironmentFunctionLibrary::GetFogInscatteringColor(nullptr), FLinearColor(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(EnvironmentTest, TheActorTurnsTheSunWithTheDayAndBlendsIntoItsComponents) {
  UQD_EnvironmentPreset* A = MakePreset(0.1f, FLinearColor(1, 0, 0, 1));
  A->PostProcessSettings.bOverride_BloomIntensity = false;
  auto* Cycle = NewObject<UQD_EnvironmentCyclePreset>(World);
  // The only entry covers the whole day and is its own neighbour, so the blended values equal the
  // preset's at any hour.
  Cycle->CycleEntries = {Entry(A, 0, 24, 12, 24)};
  auto* Exposure = NewObject<UQD_EnvironmentExposurePreset>(World);
  FQD_ExposurePresetEntry Late;
  Late.StartTime = 22.0f;
  Late.EndTime = 2.0f;
  Late.AutoExposureBias = 9.0f;
  FQD_ExposurePresetEntry Day;
  Day.StartTime = 6.0f;
  Day.EndTime = 18.0f;
  Day.AutoExposureBias = 2.0f;
  FQD_ExposurePresetEntry Noonish = Day;
  Noonish.StartTime = 12.0f;
  Noonish.EndTime = 20.0f;
  Noonish.AutoExposureBias = 3.0f;
  // The order matters where entries overlap: hours 12 to 18 belong to both Day and Noonish, and
  // the one listed first wins.
  Exposure->ExposureEntries = {Late, Day, Noonish};
  Cycle->ExposurePreset = Exposure;
  auto* Material = NewObject<UMaterialInterface>(World);
  Cycle->SkySphereProperties.SkySphereMaterial = Material;

  auto* Actor = World->SpawnActor<AQD_EnvironmentActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  ASSERT_NE(Actor, nullptr);
  // Starts with the override on and a value of its own, to show that an update clears the flag but
  // leaves the number at 7.
  Actor->Settings.bOverride_BloomIntensity = true;
  Actor->Settings.BloomIntensity = 7.0f;
  Actor->CyclePreset = Cycle;
  // No clock in this world: the time is kept. (An earlier test may have left the clock's asset in
  // memory, and the world then makes its clock at once.)
  if (AQD_TimeOfDaySubsystemActor* Clock = AQD_TimeOfDaySubsystemActor::Get(World)) Clock->Destroy();
  Actor->TimeOfDay = 0.25f;
  Actor->UpdateEnvironment();
  const FRotator Sun = Actor->DirectionalLightComponent->GetComponentRotation();
  EXPECT_NEAR(Sun.Yaw, 90.0, 1e-3);
  EXPECT_NEAR(Sun.Pitch, -60.0, 1e-3);
  EXPECT_FLOAT_EQ(Actor->ExponentialHeightFogComponent->FogDensity, 0.1f);
  EXPECT_FALSE(Actor->Settings.bOverride_BloomIntensity) << "neither preset overrides bloom";
  EXPECT_EQ(Actor->Settings.BloomIntensity, 7.0f);
  // Hour 6: the day entry; 22..2 never matches (no wrap).
  EXPECT_EQ(Actor->Settings.AutoExposureBias, 2.0f);
  // The fraction 14 / 24 is hour 14, which lies in both 6 to 18 and 12 to 20. A bias of 2 rather
  // than 3 shows that Day was taken.
  Actor->TimeOfDay = 14.0f / 24.0f;
  Actor->UpdateEnvironment();
  EXPECT_EQ(Actor->Settings.AutoExposureBias, 2.0f) << "the first of two covering entries";
  auto* Instance = Actor->SkySphereComponent->SkySphereMaterialInstance.Get();
  ASSERT_NE(Instance, nullptr);
  EXPECT_EQ(Instance->GetVectorParameterValue("Color Sky"), FLinearColor(1, 0, 0, 1));
  // The first update made the material instance. The second must write to the same one, which the
  // pointer comparison checks.
  Actor->UpdateEnvironment();
  EXPECT_EQ(Actor->SkySphereComponent->SkySphereMaterialInstance.Get(), Instance) << "kept across frames";
}

TEST_F(EnvironmentTest, TheLightingModeAppliesOnlyWhenItChanges) {
  auto* Actor = World->SpawnActor<AQD_EnvironmentActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  // The mode is read without a world or an actor, so it carries over between tests. The first
  // switch below only has an effect when the mode starts as dynamic.
  ASSERT_FALSE(UQD_EnvironmentFunctionLibrary::IsUsingStaticLighting());
  UQD_EnvironmentFunctionLibrary::SetUseStaticLighting(World);
  EXPECT_FALSE(Actor->bEnabled);
  EXPECT_FALSE(Actor->SkyLightComponent->IsVisible());
  // Turned on by hand as a marker: if the repeated call applied the mode again, it would set this
  // back to false.
  Actor->bEnabled = true;
  UQD_EnvironmentFunctionLibrary::SetUseStaticLighting(World);
  EXPECT_TRUE(Actor->bEnabled) << "a second call applies nothing";
  // Also leaves the mode dynamic for tests that run later in the same process.
  UQD_EnvironmentFunctionLibrary::SetUseDynamicLighting(World);
  EXPECT_TRUE(Actor->SkyLightComponent->IsVisible());
  EXPECT_FALSE(UQD_EnvironmentFunctionLibrary::IsUsingStaticLighting());
}

}  // namespace
