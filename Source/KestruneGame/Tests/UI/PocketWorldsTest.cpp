// Pocket worlds for menu captures: instances kept by tag, stage managers found by tag, the
// render target following the window or a size of its own, and the game's capture.

#include <gtest/gtest.h>

#include "Framework/CameraComponent.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/UI/QD_PocketWorlds.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Render/MaterialInterface.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "UI/GameViewportSubsystem.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/PlatformDevice.h"

// Scripts provide the concrete subsystem; this one stands in for them.
class UTestPocketWorldsSubsystem : public UQD_LocalPlayerUIPocketWorldsSubsystem {
  QD_CLASS(UTestPocketWorldsSubsystem, UQD_LocalPlayerUIPocketWorldsSubsystem)
};
QD_IMPLEMENT_CLASS(UTestPocketWorldsSubsystem, KestruneGameTests) {}

// Names the capture class in its constructor, so that a stage's GetPocketCapture yields the game's
// capture; the capture tests depend on that.
class AStageTestManager : public AQD_PocketLevelStageManager {
  QD_CLASS(AStageTestManager, AQD_PocketLevelStageManager)
  AStageTestManager() { PocketCaptureClass = UQD_PocketCapture::StaticClass(); }
};
QD_IMPLEMENT_CLASS(AStageTestManager, KestruneGameTests) {}

// A plain actor whose root is a mesh, giving the capture material slots to swap. It has no camera,
// which the last test uses as well.
class AStageTestProp : public AActor {
  QD_CLASS(AStageTestProp, AActor)
  AStageTestProp() {
    Mesh = CreateDefaultSubobject<UStaticMeshComponent>(FName("Mesh"));
    SetRootComponent(Mesh);
  }
  UStaticMeshComponent* Mesh = nullptr;
};
QD_IMPLEMENT_CLASS(AStageTestProp, KestruneGameTests) {}

namespace {

class PocketWorldsTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    auto& Tags = UGameplayTagsManager::Get();
    Menu = Tags.AddNativeGameplayTag(FName("UI.PocketLevel.Menu"));
    // The tag names form the hierarchy: this one is a child of Menu, while Other stands beside
    // Menu. The stage lookup test rests on that relation.
    Customize = Tags.AddNativeGameplayTag(FName("UI.PocketLevel.Menu.Customize"));
    Other = Tags.AddNativeGameplayTag(FName("UI.PocketLevel.Other"));
    FString Error;
    Player = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Player, nullptr) << *Error;
    // Asks for the concrete test class, which the world has created as one of its subsystems.
    Pockets = World->GetSubsystem<UTestPocketWorldsSubsystem>();
    ASSERT_NE(Pockets, nullptr);
  }
  // Builds a level description that carries just a name and a tag. The tag is the key under which
  // its instance is kept, so two differently named levels can compete for one entry.
  UQD_PocketLevel* MakeLevel(const char* Name, FGameplayTag Tag) {
    auto* Level = NewObject<UQD_PocketLevel>(World, FName(Name));
    Level->IdentifingGameplayTag = Tag;
    return Level;
  }

  FGameplayTag Menu, Customize, Other;
  ULocalPlayer* Player = nullptr;
  UTestPocketWorldsSubsystem* Pockets = nullptr;
};

TEST_F(PocketWorldsTest, InstancesAreKeptOnePerTagAndStreamOnRequest) {
  // Both levels carry the Menu tag, so the map ends with one entry that points at Second. First is
  // no longer found by tag but remains usable through its pointer, as the streaming calls below
  // show.
  UPocketLevelInstance* First = Pockets->SpawnPocketLevel(Player, MakeLevel("PL_First", Menu), FVector(0.0, 0.0, -5000.0));
  UPocketLevelInstance* Second = Pockets->SpawnPocketLevel(Player, MakeLevel("PL_Second", Menu), FVector(0.0));
  ASSERT_NE(First, nullptr);
  ASSERT_NE(Second, nullptr);
  EXPECT_NE(First, Second);
  EXPECT_EQ(Pockets->SpawnedLevelsMap.size(), 1u);
  EXPECT_EQ(Pockets->GetPocketLevelInstance(Menu), Second) << "the later spawn for a tag replaces the entry";
  EXPECT_EQ(Pockets->GetPocketLevelInstance(Other), nullptr);
  EXPECT_EQ(Pockets->SpawnPocketLevel(Player, nullptr, FVector(0.0)), nullptr);

  // Streaming by tag reaches the instance in the map and leaves First alone, although it has the
  // same tag.
  Pockets->StreamInLevel(Menu);
  EXPECT_TRUE(Second->IsStreamedIn());
  EXPECT_FALSE(First->IsStreamedIn());
  Pockets->StreamOutLevel(Menu);
  Pockets->StreamInLevel(Other);  // no entry: nothing happens
  EXPECT_FALSE(Second->IsStreamedIn());
  // The library functions take the instance itself, so they also reach one that has lost its
  // entry. A null instance is accepted and does nothing.
  UQD_PocketWorldsBlueprintFunctionLibrary::StreamIn(First);
  UQD_PocketWorldsBlueprintFunctionLibrary::StreamIn(nullptr);
  EXPECT_TRUE(First->IsStreamedIn());

  // The lookup has to check that the instance is still valid, as the entry was not removed by the
  // test.
  Second->MarkAsGarbage();
  EXPECT_EQ(Pockets->GetPocketLevelInstance(Menu), nullptr) << "a destroyed instance reads as none";
}

TEST_F(PocketWorldsTest, AParentTagFindsTheStageTaggedWithItsChild) {
  Pockets->SpawnPocketLevel(Player, MakeLevel("PL_Menu", Menu), FVector(0.0));
  // Spawned first and with another tag, so a lookup that simply returned the first manager would
  // fail.
  auto* Unrelated = World->SpawnActor<AStageTestManager>();
  Unrelated->IdentifyingGameplayTag = Other;
  auto* Stage = World->SpawnActor<AStageTestManager>();
  Stage->IdentifyingGameplayTag = Customize;
  // The stage is tagged Customize but found through Menu, its parent. The reverse check fails to
  // find it even though the tags are equal, because no instance was spawned for Customize.
  EXPECT_EQ(Pockets->GetStageManager(Menu), Stage);
  EXPECT_EQ(Pockets->GetStageManager(Customize), nullptr) << "only tags with an instance are looked up";
  EXPECT_EQ(Pockets->GetStageManager(Other), nullptr);
}

TEST_F(PocketWorldsTest, TheStageKeepsTheRenderTargetTheWindowsSizeUntilGivenOneOfItsOwn) {
  auto* Stage = World->SpawnActor<AStageTestManager>();
  UCameraComponent* Camera = Stage->CameraComponent.Get();
  ASSERT_NE(Camera, nullptr);
  EXPECT_EQ(Stage->GetRootComponent(), Stage->RootSceneComponent.Get());
  EXPECT_EQ(Camera->GetAttachParent(), Stage->RootSceneComponent.Get());
  EXPECT_EQ(Stage->ActorSpawnPointComponent->GetAttachParent(), Stage->RootSceneComponent.Get());
  // The camera stands 600 units in front of the root and 150 above it, turned round to face it and
  // tilted 10 degrees down.
  EXPECT_EQ(Camera->GetRelativeLocation(), FVector(600.0, 0.0, 150.0));
  EXPECT_NEAR(Camera->GetRelativeRotation().Pitch, -10.0, 1e-6);
  // A yaw of 180 and one of -180 are the same direction, so the sign is dropped before comparing.
  EXPECT_NEAR(std::abs(Camera->GetRelativeRotation().Yaw), 180.0, 1e-6);
  EXPECT_FALSE(Camera->bConstrainAspectRatio);

  UPocketCapture* Capture = Stage->GetPocketCapture();
  ASSERT_NE(Capture, nullptr);
  EXPECT_TRUE(Capture->IsA(UQD_PocketCapture::StaticClass()));
  EXPECT_EQ(Capture->GetCaptureTarget(), Stage);
  EXPECT_EQ(Capture->GetRenderTargetSize(), QD::Device::GetSystemResolution()) << "begins at the system resolution";

  auto* Viewport = UGameViewportSubsystem::Get(World);
  ASSERT_NE(Viewport, nullptr);
  // The stage picks up the new size on its tick, and the camera's aspect ratio follows: 800 / 400
  // = 2.
  Viewport->SetViewportSize(FIntPoint(800, 400));
  TickFrames(1);
  EXPECT_EQ(Capture->GetRenderTargetSize(), FIntPoint(800, 400));
  EXPECT_FLOAT_EQ(Camera->AspectRatio, 2.f);

  // A size given by hand ends the link to the window. The window then changes to 1024 by 512,
  // which would give a ratio of 2 if it were still followed; 300 / 300 = 1 shows that it is not.
  Stage->SetRenderTargetSize(FIntPoint(300, 300));
  TickFrames(1);
  Viewport->SetViewportSize(FIntPoint(1024, 512));
  TickFrames(1);
  EXPECT_EQ(Capture->GetRenderTargetSize(), FIntPoint(300, 300)) << "no longer follows the window";
  EXPECT_FLOAT_EQ(Camera->AspectRatio, 1.f);
}

TEST_F(PocketWorldsTest, TheGameCaptureDrawsThroughTheStageCameraAndPutsMaterialsBack) {
  auto* Stage = World->SpawnActor<AStageTestManager>();
  auto* Capture = Cast<UQD_PocketCapture>(Stage->GetPocketCapture());
  ASSERT_NE(Capture, nullptr);
  // A marker value: finding it on the component later shows that the capture handed over its own
  // settings.
  Capture->PostProcessSettings.bOverride_BloomIntensity = true;
  auto* Prop = World->SpawnActor<AStageTestProp>();
  auto* Own = NewObject<UMaterialInterface>(World, FName("M_Own"));
  auto* Silhouette = NewObject<UMaterialInterface>(World, FName("M_Silhouette"));
  Prop->Mesh->SetMaterial(0, Own);
  // The second slot is left empty on purpose. Putting materials back must restore the null as
  // well, or the silhouette would remain there.
  Prop->Mesh->SetMaterial(1, nullptr);
  UTextureRenderTarget2D* Target = Capture->GetOrCreateDiffuseRenderTarget();

  // A capture without a target, or without actors to show, is refused. The count of 1 after the
  // next call shows that neither refusal drew anything.
  EXPECT_FALSE(Capture->CaptureScene(nullptr, {Prop}, SCS_FinalColorLDR, nullptr));
  EXPECT_FALSE(Capture->CaptureScene(Target, {}, SCS_FinalColorLDR, nullptr));

  // The last argument stands in for the actors' own materials during the capture only; the slots
  // are compared again afterwards.
  ASSERT_TRUE(Capture->CaptureScene(Target, {Prop}, SCS_SceneColorHDR, Silhouette));
  USceneCaptureComponent2D* Component = Capture->GetCaptureComponent();
  EXPECT_EQ(Component->GetCaptureCount(), 1);
  // The show-only list holds just the prop, so the rest of the world stays out of the picture.
  ASSERT_EQ(Component->ShowOnlyActors.size(), 1u);
  EXPECT_EQ(Component->ShowOnlyActors[0].Get(), Prop);
  EXPECT_EQ(Component->TextureTarget.Get(), Target);
  EXPECT_TRUE(Component->PostProcessSettings.bOverride_BloomIntensity) << "the capture's own post-process";
  // The view comes from the stage's camera, because the stage is the capture target.
  EXPECT_EQ(Component->View.Location, Stage->CameraComponent->GetComponentLocation());
  EXPECT_TRUE(Component->bAlwaysPersistRenderingState);
  EXPECT_FALSE(Component->bUseRayTracingIfEnabled);
  for (const char* Flag : {"PostProcessing", "AntiAliasing", "MotionBlur", "TemporalAA", "DepthOfField"}) {
    EXPECT_TRUE(Component->ShowFlags.GetSingleFlag(FName(Flag))) << Flag;
  }
  EXPECT_EQ(Component->CaptureSource, SCS_SceneColorHDR);
  EXPECT_EQ(Component->ProfilingEventName, "Pocket Capture");
  EXPECT_EQ(Prop->Mesh->GetMaterial(0), Own) << "materials back after the capture";
  EXPECT_EQ(Prop->Mesh->GetMaterial(1), nullptr);

  // Pointed at an actor without a camera: refused, and every slot keeps its own material.
  Capture->SetCaptureTarget(Prop);
  // The capture target is now the prop, which has no camera to draw through. The refusal must not
  // leave the silhouette in a slot, and the component's count stays at 1.
  EXPECT_FALSE(Capture->CaptureScene(Target, {Prop}, SCS_FinalColorLDR, Silhouette));
  EXPECT_EQ(Prop->Mesh->GetMaterial(0), Own);
  EXPECT_EQ(Prop->Mesh->GetMaterial(1), nullptr);
  EXPECT_EQ(Component->GetCaptureCount(), 1);
}

}  // namespace
