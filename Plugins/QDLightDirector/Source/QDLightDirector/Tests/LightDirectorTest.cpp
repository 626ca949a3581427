// The light director in a world: the clock reading, override volumes and their weights, the
// scene output of the frame's state, the tracking components and the subsystem's focus weight.

#include <gtest/gtest.h>

#include <cmath>

#include "Core/Console.h"
#include "Framework/StaticMeshComponent.h"
#include "Render/MaterialInterface.h"
#include "Framework/DefaultPawn.h"
#include "LD_CelestialRotationComponent.h"
#include "LD_Preset.h"
#include "LD_SceneComponents.h"
#include "LD_TrackingComponents.h"
#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"
#include "QD_LightDirector.h"
#include "QD_LightDirectorSubsystem.h"
#include "QD_TimeOfDayDataAsset.h"
#include "QD_TimeOfDaySubsystemActor.h"
#include "Render/AtmosphereComponents.h"
#include "Render/PostProcessComponents.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "Voxel/VoxelWorld.h"
#include "World/Scalability.h"
#include "World/World.h"

namespace {

// Sets a console variable for one test.
struct FScopedConsoleValue {
  FScopedConsoleValue(const char* Name, const char* Value) : Variable(IConsoleManager::Get().FindConsoleVariable(Name)) {
    if (Variable) {
      Previous = Variable->GetString();
      Variable->Set(Value);
    }
  }
  ~FScopedConsoleValue() {
    if (Variable) Variable->Set(*Previous);
  }
  IConsoleVariable* Variable;
  FString Previous;
};

// Sets up a director with an empty preset and dynamic preset, tracking a pawn at the origin. No
// clock actor is spawned, so the director works at noon of day 0.
class LightDirectorTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Preset = NewObject<ULD_Preset>(World);
    Dynamic = NewObject<ULD_DynamicPreset>(World);
    Preset->DynamicOverrides = Dynamic;
    Director = World->SpawnActor<AQD_LightDirector>(FVector::ZeroVector, FRotator::ZeroRotator);
    ASSERT_NE(Director, nullptr);
    Director->Preset = Preset;
    // The preset is assigned after the spawn, so its static settings have to be applied by hand.
    Director->ApplyPreset();
    Target = World->SpawnActor<ADefaultPawn>(FVector(0.0, 0.0, 0.0), FRotator::ZeroRotator);
    Director->SetTrackingTarget(Target);
  }

  // The actor name is a parameter because volumes of equal priority are sorted by it. A tag has to
  // be registered with the tags manager before it is requested here; without one the volume has no
  // override preset to pick but still gets a weight.
  ALD_EnvironmentOverrideVolume* SpawnVolume(const char* Name, const FVector& Location, int32 Priority,
                                             const char* Tag = "") {
    FActorSpawnParameters Params;
    Params.Name = FName(Name);
    auto* Volume = Cast<ALD_EnvironmentOverrideVolume>(
        World->SpawnActor(ALD_EnvironmentOverrideVolume::StaticClass(), nullptr, Params));
    Volume->SetActorLocation(Location);
    Volume->Priority = Priority;
    if (*Tag) Volume->EnvironmentTag = FGameplayTag::RequestGameplayTag(FName(Tag));
    return Volume;
  }

  ULD_Preset* Preset = nullptr;
  ULD_DynamicPreset* Dynamic = nullptr;
  AQD_LightDirector* Director = nullptr;
  ADefaultPawn* Target = nullptr;
};

TEST_F(LightDirectorTest, RegistersItselfAndCarriesTheFocusWeight) {
  auto* Subsystem = UQD_LightDirectorSubsystem::Get(World);
  EXPECT_EQ(Subsystem->GetDirector(), Director);
  // The weight is clamped from 2 to 1 and pushed to the director's post process within the same
  // call.
  Subsystem->SetDistantFocusWeight(2.0f);
  EXPECT_EQ(Subsystem->GetDistantFocusWeight(), 1.0f);
  EXPECT_EQ(Director->PostProcess->TargetDistantFocusWeight, 1.0f);
  // NaN counts as 0. That also makes the next step a real change from 0 to 1, and the subsystem
  // pushes the weight only when it changes.
  Subsystem->SetDistantFocusWeight(NAN);
  EXPECT_EQ(Subsystem->GetDistantFocusWeight(), 0.0f);
  Subsystem->SetDistantFocusEnabled(true);
  EXPECT_EQ(Director->PostProcess->TargetDistantFocusWeight, 1.0f);
  Director->Destroy();
  EXPECT_EQ(Subsystem->GetDirector(), nullptr) << "ended play";
}

TEST_F(LightDirectorTest, TotalTimeFollowsTheClockAndNoonWithoutOne) {
  TickFrames(1);
  // Noon is 12 * 100. TotalTime also starts at 1200, so it is the state name and the day flag,
  // which start empty and false, that show the frame was evaluated.
  EXPECT_EQ(Director->TotalTime, 1200.0f) << "no clock: noon of day 0";
  EXPECT_EQ(Director->ClosestPreset, FName("Day"));
  EXPECT_TRUE(Director->DebugIsDay);
}

// Checks the whole life of a volume's weight: fading in, the order in which overlapping volumes
// apply, and fading out until the entry is gone.
TEST_F(LightDirectorTest, OverrideVolumesFadeInAndOutAndApplyByPriorityThenName) {
  ULD_OverridePreset* Dense = NewObject<ULD_OverridePreset>(World);
  ULD_OverridePreset* Thin = NewObject<ULD_OverridePreset>(World);
  // All three states get the same density, so the result doesn't depend on where the sun stands.
  for (auto [Override, Density] : {std::pair{Dense, 0.9f}, std::pair{Thin, 0.3f}}) {
    for (FLD_DayNightOverride* S : {&Override->Day, &Override->DawnDusk, &Override->Night}) {
      S->FogSettings.bOverride_Density = true;
      S->FogSettings.Density = Density;
    }
  }
  // The tags come first: the map keys below and SpawnVolume both request them by name.
  UGameplayTagsManager::Get().AddNativeGameplayTag("Environment.Dense");
  UGameplayTagsManager::Get().AddNativeGameplayTag("Environment.Thin");
  Dynamic->EnvironmentOverrides[FGameplayTag::RequestGameplayTag("Environment.Dense")] = Dense;
  Dynamic->EnvironmentOverrides[FGameplayTag::RequestGameplayTag("Environment.Thin")] = Thin;

  // The source ticks after the director: one frame first gives the director a location.
  TickFrames(1);
  ALD_EnvironmentOverrideVolume* High = SpawnVolume("HighVolume", FVector::ZeroVector, 5, "Environment.Thin");
  ALD_EnvironmentOverrideVolume* Low = SpawnVolume("LowVolume", FVector::ZeroVector, 1, "Environment.Dense");
  // A blend time of 2 seconds at 60 frames per second moves the weight by 1/120 a frame, so after
  // 119 frames it is still just short of 1.
  High->BlendTime = 2.0f;
  Low->BlendTime = 0.0f;
  TickFrames(119);
  EXPECT_LT(Director->GetOverrideVolumeWeight(High), 1.0f);
  EXPECT_EQ(Director->GetOverrideVolumeWeight(Low), 1.0f) << "no blend time: at once";
  TickFrames(1);
  EXPECT_NEAR(Director->GetOverrideVolumeWeight(High), 1.0f, 1e-5) << "120 frames at 60 per second";
  // The dense volume sets 0.9 first, then the thin one at full weight replaces it with 0.3. The
  // other order would end near 0.9.
  EXPECT_NEAR(Director->ExponentialHeightFog->FogDensity, 0.3f, 1e-5) << "priority 5 applies last";

  // Equal priorities go by name, whatever the case.
  ALD_EnvironmentOverrideVolume* B = SpawnVolume("volume_b", FVector::ZeroVector, 5);
  ALD_EnvironmentOverrideVolume* A = SpawnVolume("Volume_A", FVector::ZeroVector, 5);
  TickFrames(1);
  TArray<ALD_EnvironmentOverrideVolume*> Order;
  for (const auto& [Volume, Weight] : Director->CollectActiveOverrideVolumes()) Order.push_back(Volume);
  // The list goes from lowest to highest priority, so the last volume has the final say. The extra
  // parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(Order, (TArray<ALD_EnvironmentOverrideVolume*>{Low, High, A, B}));

  // Leaving: the weight fades in the same time and the entry goes.
  Target->SetActorLocation(FVector(100000.0, 0.0, 0.0));
  TickFrames(1);  // the source sees the move at the end of this frame
  TickFrames(120);
  EXPECT_LT(Director->GetOverrideVolumeWeight(High), 1e-5f);
  TickFrames(1);  // single-precision steps may leave a crumb for one more frame
  EXPECT_EQ(Director->GetOverrideVolumeWeight(High), 0.0f);
  EXPECT_TRUE(Director->CollectActiveOverrideVolumes().empty());
  // With no volume left, the density is back at the state's default 0.1, so nothing of the
  // overrides stays behind in the fog.
  EXPECT_NEAR(Director->ExponentialHeightFog->FogDensity, 0.1f, 1e-5);
}

TEST_F(LightDirectorTest, SceneOutputHonoursScalabilityExposureAndTheHorizon) {
  // Low scalability halves the fog and scales the sky light.
  const Scalability::FQualityLevels Before = Scalability::GetQualityLevels();
  Scalability::FQualityLevels Low = Before;
  // Levels below 2 count as low. Setting them has to flip the director's flag at once, as no frame
  // runs before it is read.
  Low.GlobalIlluminationQuality = 1;
  Scalability::SetQualityLevels(Low);
  EXPECT_TRUE(Director->IsLowQualityScalability());
  Director->UpdateLighting();
  EXPECT_NEAR(Director->ExponentialHeightFog->FogDensity, 0.05f, 1e-6);
  EXPECT_NEAR(Director->SkyLight->Intensity, 0.1f, 1e-6);
  Scalability::SetQualityLevels(Before);

  // The exposure override fixes both ends, smaller first.
  UPostProcessComponent* Internal = Director->PostProcess->PostProcessInternal.Get();
  {
    // With the override on and its two limits untouched, both ends of the exposure are -2.
    FScopedConsoleValue Override("ld.OverridePostProcessExposure", "1");
    Director->UpdateLighting();
    EXPECT_EQ(Internal->Settings.AutoExposureMinBrightness, -2.0f);
    EXPECT_EQ(Internal->Settings.AutoExposureMaxBrightness, -2.0f);
    // The limits are given the wrong way round on purpose: a minimum of 3 and a maximum of -5 have
    // to come out as the range -5 to 3.
    FScopedConsoleValue Min("ld.ExposureMinEV100", "3");
    FScopedConsoleValue Max("ld.ExposureMaxEV100", "-5");
    Director->UpdateLighting();
    EXPECT_EQ(Internal->Settings.AutoExposureMinBrightness, -5.0f);
    EXPECT_EQ(Internal->Settings.AutoExposureMaxBrightness, 3.0f);
  }
  // The scope above has restored the console variables, so this update has to write the states'
  // own range again and leave nothing of the override in the settings.
  Director->UpdateLighting();
  EXPECT_EQ(Internal->Settings.AutoExposureMinBrightness, -10.0f) << "the states' values again";

  // Shadows stop below the preset's altitude; a tiny alpha hides the light.
  ULD_DirectionalLightComponent* Sun = Director->Sun.Get();
  // Altitude is the negated pitch: 3 gives -3, under the shadow limit of -2, while the pitch of 1
  // below gives -1 and keeps its shadows.
  Sun->UpdateLight(1.0f, FRotator(3.0, 0.0, 0.0));
  EXPECT_FALSE(Sun->CastShadows) << "altitude -3 is below -2";
  Sun->UpdateLight(1.0f, FRotator(1.0, 0.0, 0.0));
  EXPECT_TRUE(Sun->CastShadows);
  // Dividing by the base intensity makes the light's intensity about 0.00005 whatever the base is.
  // The sun stands 30 degrees up, so its altitude can't be what hides it.
  Sun->UpdateLight(0.00005f / Sun->GetBaseIntensity(), FRotator(-30.0, 0.0, 0.0));
  EXPECT_FALSE(Sun->IsVisible());
}

TEST_F(LightDirectorTest, TheSceneLightTakesOverWhenTheSunIsSplit) {
  // With a separate scene light, the sun keeps its intensity but gives up its shadows and lighting
  // channels, and SunSceneLight lights the scene instead.
  Preset->SunLightSettings.UseSeparateSceneLight = true;
  Preset->SunLightSettings.SceneLightSettings.Intensity = 7.0f;
  Director->ApplyPreset();
  Director->UpdateLighting();
  EXPECT_TRUE(Director->Sun->bUsesSeparateSceneLight);
  EXPECT_FALSE(Director->Sun->CastShadows);
  EXPECT_EQ(Director->Sun->LightingChannels, (FLightingChannels{false, false, false}));
  EXPECT_TRUE(Director->SunSceneLight->IsVisible());
  // It is noon and the sun's alpha is 1, so 7 and 20 come through unscaled.
  EXPECT_FLOAT_EQ(Director->SunSceneLight->Intensity, 7.0f);
  EXPECT_FLOAT_EQ(Director->Sun->Intensity, 20.0f);
}

TEST_F(LightDirectorTest, FollowersSnapToTheGroundAndCapTheirChildren) {
  ULD_TargetFollowerComponent* Fog = Director->FogFollower.Get();
  ULD_TrackingSourceComponent* Source = Director->TrackingSource.Get();
  // There is no voxel world to sample, so the test writes the ground height into the source
  // itself.
  Source->LastGroundHeight = 120.0;
  Source->bHasGroundHeight = true;
  // An interpolation speed of 0 makes the follower jump to its goal, so one frame is enough: 120 +
  // 50 = 170.
  Fog->InterpSpeed = 0.0f;
  Fog->SetHeightOffset(50.0f);
  TickFrames(1);
  EXPECT_NEAR(Fog->GetComponentLocation().Z, 170.0, 1e-6);
  // -3000 + 50 would be -2950, which is below the follower's HeightClampZ of -2000.
  Source->LastGroundHeight = -3000.0;
  TickFrames(1);
  EXPECT_NEAR(Fog->GetComponentLocation().Z, -2000.0, 1e-6) << "the clamp";
  Fog->SetHeightOffset(25000.0f);
  EXPECT_EQ(Fog->HeightOffset, 10000.0f);

  // A capped child never rises above its height.
  ULD_TargetFollowerComponent* Camera = Director->CameraFollower.Get();
  auto* Child = NewObject<USceneComponent>(Director);
  Child->SetupAttachment(Camera);
  Child->RegisterComponent();
  Camera->ChildHeightCaps.push_back({Child, 500.0f});
  // Without its own mode the follower uses the source's, which is the target actor, so moving the
  // pawn moves the follower.
  Camera->OverrideTrackingMode = false;
  Target->SetActorLocation(FVector(0.0, 0.0, 800.0));
  TickFrames(2);
  // The follower stands at 800 and the child's cap is 500, so the child is pushed down by 300
  // relative to its parent.
  EXPECT_NEAR(Child->GetRelativeLocation().Z, -300.0, 1e-6);
  Target->SetActorLocation(FVector(0.0, 0.0, 200.0));
  TickFrames(2);
  // At 200 the parent is below the cap, so the earlier push has to be undone; the cap never lifts
  // a child.
  EXPECT_NEAR(Child->GetRelativeLocation().Z, 0.0, 1e-6);
}

TEST_F(LightDirectorTest, DepthOfFieldFromTheTargetDistance) {
  ULD_TrackingPostProcessComponent* Post = Director->PostProcess.Get();
  FLD_PostProcessDepthOfFieldSettings& D = Post->DepthOfFieldSettings;
  D.MinFocalDepth = 100.0f;
  D.MaxFocalDepth = 1100.0f;
  D.MinSensorWidth = 20.0f;
  D.MaxSensorWidth = 40.0f;
  D.DistantFocusSensorWidth = 50.0f;
  // The distance and the current weight are written directly and no frame runs, so
  // ApplyDepthOfField works on exactly these numbers.
  Post->DistanceToTarget = 600.0f;
  Post->CurrentDistantFocusWeight = 0.0f;
  Post->ApplyDepthOfField();
  // A reference, so the later checks see what each new call writes.
  const FPostProcessSettings& S = Post->PostProcessInternal->Settings;
  // 600 lies halfway between 100 and 1100, so the sensor width is halfway between 20 and 40.
  EXPECT_FLOAT_EQ(S.DepthOfFieldSensorWidth, 30.0f);
  EXPECT_FLOAT_EQ(S.DepthOfFieldFocalDistance, 600.0f);
  Post->CurrentDistantFocusWeight = 1.0f;
  Post->ApplyDepthOfField();
  // At full distant focus the target's distance no longer counts: the sensor takes its distant
  // width and the focus goes out to 100000.
  EXPECT_FLOAT_EQ(S.DepthOfFieldSensorWidth, 50.0f);
  EXPECT_FLOAT_EQ(S.DepthOfFieldFocalDistance, 100000.0f);
  {
    FScopedConsoleValue Off("ld.DisableDOF", "1");
    Post->ApplyDepthOfField();
    // Clearing the override flags is what turns the effect off, because settings without their
    // flag aren't applied.
    EXPECT_FALSE(S.bOverride_DepthOfFieldFocalDistance);
    EXPECT_FALSE(S.bOverride_DepthOfFieldSensorWidth);
  }
}

TEST_F(LightDirectorTest, TrackingSourceLooksForATaggedVoxelWorldAndWarnsOnce) {
  ULD_TrackingSourceComponent* Source = Director->TrackingSource.Get();
  // The interval is shorter than a frame of 1/60 second, so the five frames retry the search
  // several times, yet the warning is logged once.
  Source->GroundQueryInterval = 0.01f;
  TickFrames(5);
  EXPECT_EQ(Log.Count("TrackingSource: no valid voxel height layer found, retrying"), 1);
  EXPECT_FALSE(Source->bHeightLayerBound);
  int32 Fired = 0;
  Source->OnTrackingTargetChanged.AddLambda([&] { ++Fired; });
  Source->SetTrackingTarget(Target);
  EXPECT_EQ(Fired, 0) << "the same target";
  Source->ClearTrackingTarget();
  // The second clear finds no target left, so the count stays at 1: listeners hear about changes,
  // not about calls.
  Source->ClearTrackingTarget();
  EXPECT_EQ(Fired, 1);
}

// Checks that the mesh components match the preset's list by index: they are reused where
// possible, and the surplus is destroyed.
TEST_F(LightDirectorTest, CameraFollowMeshesFollowThePresetsEntries) {
  auto* Mesh = NewObject<UStaticMesh>(World, UStaticMesh::StaticClass(), FName("SM_Dome"));
  auto* Material = NewObject<UMaterialInterface>(World);
  FLD_CameraFollowMeshEntry Shown;
  Shown.Mesh = Mesh;
  Shown.Material = Material;
  Shown.UseMaxHeightZ = true;
  FLD_CameraFollowMeshEntry Hidden;
  Hidden.Mesh = Mesh;
  Preset->CameraFollowerSettings.Meshes = {Hidden, Shown, Shown};
  Director->RefreshCameraFollowMeshes();
  ASSERT_EQ(Director->CameraFollowMeshes.size(), 3u);
  UStaticMeshComponent* First = Director->CameraFollowMeshes[0].Get();
  UStaticMeshComponent* Removed = Director->CameraFollowMeshes[2].Get();
  EXPECT_FALSE(First->IsVisible()) << "a mesh without a material stays hidden";
  // The component takes the mesh's name. Comparing the plain part leaves out the number that tells
  // apart several components of the same mesh.
  EXPECT_EQ(First->GetFName().GetPlainNameString(), "SM_Dome");
  EXPECT_TRUE(Director->CameraFollowMeshes[1]->IsVisible());
  EXPECT_EQ(Director->CameraFollowMeshes[1]->GetMaterial(0), Material);
  // Only the two entries with UseMaxHeightZ get a cap; the hidden one has none.
  EXPECT_EQ(Director->CameraFollower->ChildHeightCaps.size(), 2u);

  // With a shorter list the first component is kept and the others are destroyed. The caps are
  // rebuilt as well, so none is left for a child that is gone.
  Preset->CameraFollowerSettings.Meshes = {Hidden};
  Director->RefreshCameraFollowMeshes();
  ASSERT_EQ(Director->CameraFollowMeshes.size(), 1u);
  EXPECT_EQ(Director->CameraFollowMeshes[0].Get(), First);
  EXPECT_TRUE(Removed->IsBeingDestroyed());
  EXPECT_TRUE(Director->CameraFollower->ChildHeightCaps.empty());
}

}  // namespace
