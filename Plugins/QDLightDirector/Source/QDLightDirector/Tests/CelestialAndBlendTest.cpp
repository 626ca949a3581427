// The sun and moon arithmetic, the preset assets' loading rules, and the three state blends.

#include <gtest/gtest.h>

#include <cmath>

#include "LD_CelestialRotationComponent.h"
#include "LD_Preset.h"
#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"

namespace {

// Every call gives a new component with the default settings, so no test sees another's changes.
// Time moves through Update alone, without a world or a tick.
ULD_CelestialRotationComponent* MakeRotation() {
  return NewObject<ULD_CelestialRotationComponent>(GetTransientPackage());
}

// Pitch is negative above the horizon, so -20 is the sun at its highest. With the defaults the sun
// rises at 0.375 and sets at 0.625 of the day, and its altitude follows a parabola between the
// two. Update takes a time in days: 0.5 is noon.
TEST(CelestialRotation, SunFollowsItsParabolaWithTheDefaults) {
  ULD_CelestialRotationComponent* Rotation = MakeRotation();
  struct FCase {
    float T, Pitch, Yaw;
  };
  // Noon, sunrise, sunset and midnight, then 2.5 days, which has to match noon because whole days
  // drop out for the sun. Yaw is 360 times the day fraction, so sunrise gives 0.375 * 360 = 135,
  // and midnight is expected as 360, not 0.
  for (const FCase& Case : {FCase{0.5f, -20.0f, 180.0f}, FCase{0.375f, 0.0f, 135.0f}, FCase{0.625f, 0.0f, 225.0f},
                            FCase{0.0f, 20.0f, 360.0f}, FCase{2.5f, -20.0f, 180.0f}}) {
    Rotation->Update(Case.T);
    EXPECT_NEAR(Rotation->GetSunRotationRaw().Pitch, Case.Pitch, 1e-3) << Case.T;
    EXPECT_NEAR(Rotation->GetSunRotationRaw().Yaw, Case.Yaw, 1e-3) << Case.T;
  }
  Rotation->Update(0.5f);
  EXPECT_FLOAT_EQ(Rotation->GetSunAlpha(), 1.0f);
  EXPECT_EQ(Rotation->GetMoonAlpha(), 0.0f) << "no moon while the sun is up";
  EXPECT_NEAR(Rotation->GetCelestialElevationPhase(), 1.0f, 1e-5);

  // A quarter of the way from sunrise to sunset.
  Rotation->Update(0.4375f);
  // The altitude is 20 * 4 * 0.25 * 0.75 = 15 degrees. As a share of the highest altitude, 15 /
  // 20, that is also the elevation phase of 0.75.
  EXPECT_NEAR(-Rotation->GetSunRotationRaw().Pitch, 15.0, 1e-3);
  EXPECT_NEAR(Rotation->GetCelestialElevationPhase(), 0.75f, 1e-5);
  EXPECT_NEAR(Rotation->GetCelestialCyclePhase(), 0.75f, 1e-5);
  // The cycle phase runs round a ring of length 4, so the sweep over one day guards the wrap: the
  // value has to fall back to 0 before it reaches 4.
  for (float T = 0.0f; T < 1.0f; T += 0.01f) {
    Rotation->Update(T);
    EXPECT_LT(Rotation->GetCelestialCyclePhase(), 4.0f);
    EXPECT_GE(Rotation->GetCelestialCyclePhase(), 0.0f);
  }
  Rotation->Update(0.0f);
  EXPECT_NEAR(Rotation->GetCelestialCyclePhase(), 3.0f, 1e-4) << "midnight";
}

TEST(CelestialRotation, LightsStandHigherAndTheMoonFollowsItsCycle) {
  ULD_CelestialRotationComponent* Rotation = MakeRotation();
  // A rotation above the horizon is lifted by the light offset: 2 degrees up plus the default 15
  // makes 17, hence pitch -17.
  EXPECT_NEAR(Rotation->LimitRotationForLights(FRotator(-2.0, 10.0, 0.0)).Pitch, -17.0, 1e-4);
  EXPECT_EQ(Rotation->LimitRotationForLights(FRotator(5.0, 10.0, 0.0)), FRotator(5.0, 10.0, 0.0)) << "below: as is";
  Rotation->RotationSettings.DirectionalLightOffsetDeg = 1.0f;
  // 1 degree plus an offset of 1 would make 2, which is under the lowest altitude a light may
  // have, so the result is raised to 5.
  EXPECT_NEAR(Rotation->LimitRotationForLights(FRotator(-1.0, 0.0, 0.0)).Pitch, -5.0, 1e-4) << "the minimum";

  // The moon culminates at midnight with a one-day cycle, at every second midnight with two.
  ULD_CelestialRotationComponent* Moon = MakeRotation();
  Moon->Update(0.0f);
  EXPECT_NEAR(Moon->GetMoonRotationRaw().Pitch, -20.0, 1e-3);
  EXPECT_GT(Moon->GetMoonAlpha(), 0.99f) << "the sun is 20 below: the gate is open";
  Moon->RotationSettings.MoonCycleDays = 2;
  // The clock shows midnight again, but a two-day cycle is only half done. The moon therefore
  // needs the whole days in the time: the day fraction alone can't tell 1.0 from 2.0.
  Moon->Update(1.0f);
  EXPECT_NEAR(Moon->GetMoonRotationRaw().Pitch, 20.0, 1e-3) << "half a cycle later: at its lowest";
  Moon->Update(2.0f);
  EXPECT_NEAR(Moon->GetMoonRotationRaw().Pitch, -20.0, 1e-3);
  Moon->RotationSettings.MoonCycleDays = 0;
  Moon->Update(0.0f);
  EXPECT_NEAR(Moon->GetMoonRotationRaw().Pitch, -20.0, 1e-3) << "0 counts as 1";
  Moon->RotationSettings.LockMoonAltitude = true;
  // Unlocked, a one-day cycle would put the moon at its lowest at noon, with pitch 20. The lock
  // keeps the altitude at the top instead.
  Moon->Update(0.5f);
  EXPECT_NEAR(Moon->GetMoonRotationRaw().Pitch, -20.0, 1e-3) << "locked while its cycle is below";

  int32 Index = -1;
  FRotator Light;
  // Back to an unlocked one-day cycle. At midnight the sun is 20 degrees below and the moon 20
  // above, so the light found has to be the moon, index 1.
  Moon->RotationSettings.LockMoonAltitude = false;
  Moon->RotationSettings.MoonCycleDays = 1;
  Moon->Update(0.0f);
  ASSERT_TRUE(Moon->TryGetLightAboveHorizon(Index, Light));
  EXPECT_EQ(Index, 1);
}

TEST(CelestialRotation, ADayOfNoLengthLeavesTheSunBelowWithoutNaN) {
  ULD_CelestialRotationComponent* Rotation = MakeRotation();
  // With no daylight, sunrise and sunset meet at 0.5 and the day's parabola has no width to divide
  // by. Noon is the very point where that could give NaN or infinity.
  Rotation->DayLightFraction = 0.0f;
  Rotation->Update(0.5f);
  EXPECT_TRUE(std::isfinite(Rotation->GetSunRotationRaw().Pitch));
  EXPECT_FALSE(ULD_CelestialRotationComponent::IsAboveHorizon(Rotation->GetSunRotationRaw()));
  EXPECT_TRUE(std::isfinite(Rotation->GetMoonRotationRaw().Pitch));
}

TEST(LightPresets, NewStatesAreNamedAndLoadingClampsIndirectIntensities) {
  auto* Dynamic = NewObject<ULD_DynamicPreset>(GetTransientPackage());
  EXPECT_EQ(Dynamic->Day.Name, FName("Day"));
  EXPECT_EQ(Dynamic->DawnDusk.Name, FName("DawnDusk"));
  EXPECT_EQ(Dynamic->Night.Name, FName("Night"));
  EXPECT_FALSE(Dynamic->Day.FogSettings.bOverride_Density);
  EXPECT_EQ(Dynamic->Day.PostProcessSettings.MinEV100, -10.0f);
  EXPECT_EQ(Dynamic->Day.PostProcessSettings.MaxEV100, 20.0f);

  // The clamp belongs to loading, so the assets are built from text and not filled in by hand. 3.0
  // comes down to 1 and the nested -2.0 goes up to 0, while DynamicOverrides, which the text
  // leaves out, stays null.
  auto* Preset = Cast<ULD_Preset>(FDataAssetLoader::LoadAssetFromText(
      "/Game/Tests/LP_Clamp.LP_Clamp",
      R"({ "Class": "/Script/QDLightDirector.LD_Preset", "Properties": {
        "SunLightSettings": { "IndirectLightingIntensity": 3.0, "SceneLightSettings": { "IndirectLightingIntensity": -2.0 } } } })"));
  ASSERT_NE(Preset, nullptr);
  EXPECT_EQ(Preset->SunLightSettings.IndirectLightingIntensity, 1.0f);
  EXPECT_EQ(Preset->SunLightSettings.SceneLightSettings.IndirectLightingIntensity, 0.0f);
  EXPECT_EQ(Preset->DynamicOverrides.Get(), nullptr);

  auto* Loaded = Cast<ULD_DynamicPreset>(FDataAssetLoader::LoadAssetFromText(
      "/Game/Tests/DP_Clamp.DP_Clamp",
      R"({ "Class": "/Script/QDLightDirector.LD_DynamicPreset", "Properties": {
        "Night": { "SkyLightSetting": { "IndirectLightIntensity": -1.0 } } } })"));
  ASSERT_NE(Loaded, nullptr);
  EXPECT_EQ(Loaded->Night.SkyLightSetting.IndirectLightIntensity, 0.0f);
}

// A state with nothing but its name set. The name lets a test see which side of a blend won.
FLD_DayNightOverride State(const char* Name) {
  FLD_DayNightOverride S;
  S.Name = FName(Name);
  return S;
}

TEST(DayNightBlend, TheThreeBlendsRespectTheirFlags) {
  // BlendAll: every value, flags unchanged, volumetric albedo through hue.
  FLD_DayNightOverride R = State("DawnDusk");
  FLD_DayNightOverride T = State("Night");
  R.FogSettings.VolumetricAlbedo = FLinearColor(1.0f, 0.0f, 0.0f, 1.0f);
  T.FogSettings.VolumetricAlbedo = FLinearColor(0.0f, 0.0f, 1.0f, 1.0f);
  T.FogSettings.bOverride_Density = true;
  T.FogSettings.Density = 0.5f;
  // 0.6 is past one half, so the name switches to the target's. The density goes from its default
  // 0.1 to 0.34, and T's flag has no say in that.
  R.BlendAll(T, 0.6f);
  EXPECT_NEAR(R.FogSettings.Density, 0.1f + 0.4f * 0.6f, 1e-5);
  EXPECT_FALSE(R.FogSettings.bOverride_Density) << "BlendAll keeps the flags";
  EXPECT_EQ(R.Name, FName("Night"));
  FLD_DayNightOverride Magenta = State("A");
  FLD_DayNightOverride Blue = State("B");
  Magenta.FogSettings.VolumetricAlbedo = FLinearColor(1.0f, 0.0f, 0.0f, 1.0f);
  Blue.FogSettings.VolumetricAlbedo = FLinearColor(0.0f, 0.0f, 1.0f, 1.0f);
  // Red and blue meet at magenta on the shorter way round the hue circle, so halfway is the full
  // (1, 0, 1). Mixing the channels directly would give the darker (0.5, 0, 0.5).
  Magenta.BlendAll(Blue, 0.5f);
  EXPECT_NEAR(Magenta.FogSettings.VolumetricAlbedo.R, 1.0f, 1e-3);
  EXPECT_NEAR(Magenta.FogSettings.VolumetricAlbedo.G, 0.0f, 1e-3);
  EXPECT_NEAR(Magenta.FogSettings.VolumetricAlbedo.B, 1.0f, 1e-3);
  EXPECT_EQ(Magenta.Name, FName("A")) << "a weight of 0.5 keeps the name";

  // BlendEither: a flag on either side blends and sets it.
  FLD_DayNightOverride E = State("Day");
  FLD_DayNightOverride Other = State("X");
  Other.SkyLightSetting.bOverride_IntensityScale = true;
  Other.SkyLightSetting.IntensityScale = 3.0f;
  Other.FogSettings.HeightFalloff = 9.0f;
  // One flag, on Other's side, is enough: the default scale 1 and 3 meet at 2. The falloff has no
  // flag on either side, so Other's 9 is ignored; blending it would give 4.6.
  E.BlendEither(Other, 0.5f);
  EXPECT_FLOAT_EQ(E.SkyLightSetting.IntensityScale, 2.0f);
  EXPECT_TRUE(E.SkyLightSetting.bOverride_IntensityScale);
  EXPECT_FLOAT_EQ(E.FogSettings.HeightFalloff, 0.2f) << "neither overrides";

  // ApplyOverrides: only O's flags; entries only where the base lists the name.
  FLD_DayNightOverride Base = State("Day");
  Base.PostProcessMaterialSettings.ParameterEntries.ScalarParameterEntries.push_back({FName("Tint"), 1.0f, false});
  FLD_DayNightOverride O = State("Cave");
  O.FogSettings.Density = 5.0f;
  O.PostProcessMaterialSettings.ParameterEntries.ScalarParameterEntries.push_back({FName("Tint"), 3.0f, true});
  O.PostProcessMaterialSettings.ParameterEntries.VectorParameterEntries.push_back(
      {FName("Missing"), FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), true});
  // At weight 1 the flagged entry replaces the base's value outright, 1 becoming 3, yet the base
  // entry keeps its own false flag. The vector entry is dropped, as the base lists no such name.
  Base.ApplyOverrides(O, 1.0f);
  EXPECT_FLOAT_EQ(Base.FogSettings.Density, 0.1f) << "O does not override the density";
  EXPECT_FLOAT_EQ(Base.PostProcessMaterialSettings.ParameterEntries.ScalarParameterEntries[0].Value, 3.0f);
  EXPECT_FALSE(Base.PostProcessMaterialSettings.ParameterEntries.ScalarParameterEntries[0].bOverride);
  EXPECT_TRUE(Base.PostProcessMaterialSettings.ParameterEntries.VectorParameterEntries.empty());
  EXPECT_EQ(Base.Name, FName("Cave"));
}

}  // namespace
