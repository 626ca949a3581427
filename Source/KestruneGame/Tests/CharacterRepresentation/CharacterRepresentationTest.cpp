// The character representation: spinner while the pocket level streams in, the captured
// character once it is ready, and one capture of each target per frame once it has a capture.
#include <gtest/gtest.h>

#include "PocketWorlds/PocketCapture.h"
#include "PocketWorlds/PocketLevel.h"
#include "KestruneGame/CharacterRepresentation/QD_CharacterRepresentation.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Render/MaterialInterface.h"
#include "Testing/EngineTestFixture.h"
#include "UI/Image.h"
#include "UI/Texture2D.h"

namespace {
// Replaces the level-ready hook with a recorder. A test can then tell that the widget reported a
// level exactly once, or that it never reported one.
class UTestCharacterRepresentation : public UQD_CharacterRepresentation {
  QD_CLASS(UTestCharacterRepresentation, UQD_CharacterRepresentation)
 public:
  void OnLevelReady(UPocketLevelInstance* LevelInstance) override { ReadyLevels.push_back(LevelInstance); }
  TArray<UPocketLevelInstance*> ReadyLevels;
};

// Counts what it is asked to draw into each target.
class UCountingPocketCapture : public UPocketCapture {
  QD_CLASS(UCountingPocketCapture, UPocketCapture)
 public:
  // The target decides which counter rises: the mask target raises NumAlphaMaskCaptures, and
  // whatever else is passed raises NumDiffuseCaptures. A capture into a wrong target would
  // therefore show up as one diffuse capture too many. Nothing is drawn, so the counts depend only
  // on the calls.
  bool CaptureScene(UTextureRenderTarget2D* InRenderTarget, const TArray<AActor*>&, ESceneCaptureSource,
                    UMaterialInterface*) override {
    (InRenderTarget == GetOrCreateAlphaMaskRenderTarget() ? NumAlphaMaskCaptures : NumDiffuseCaptures) += 1;
    return true;
  }
  int32 NumDiffuseCaptures = 0;
  int32 NumAlphaMaskCaptures = 0;
};
}  // namespace

QD_IMPLEMENT_CLASS(UTestCharacterRepresentation, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UCountingPocketCapture, KestruneGameTests) {}

namespace {
class CharacterRepresentation : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Material = NewObject<UMaterialInterface>(GetTransientPackage());
    Widget = NewObject<UTestCharacterRepresentation>(GetTransientPackage());
    // Must be set before Initialize and ConstructInternal, because the tests expect the image
    // brush to hold this material as soon as set-up is done.
    Widget->CameraRenderMaterial = Material;
    ASSERT_TRUE(Widget->Initialize());
    Widget->ConstructInternal();
    Level = NewObject<UPocketLevelInstance>(GetTransientPackage());
    Capture = NewObject<UCountingPocketCapture>(GetTransientPackage());
    Subject = World->SpawnActor<AActor>(FVector::ZeroVector, FRotator::ZeroRotator);
    Capture->SetCaptureTarget(Subject);
    // The subject is both the capture target and the only masked actor, so the one actor serves
    // the diffuse and the mask capture alike.
    Capture->SetAlphaMaskedActors({Subject});
  }
  void TearDown() override {
    // The widget is destructed while its level and capture still exist; only then are the objects
    // marked as garbage. Subject is not in the list because it was spawned into the fixture's
    // world.
    Widget->DestructInternal();
    for (UObject* Object : std::initializer_list<UObject*>{Widget, Level, Capture, Material}) Object->MarkAsGarbage();
    FEngineTestFixture::TearDown();
  }
  // Returns null while the brush still holds the plain material, since the cast only succeeds once
  // a dynamic instance has taken its place.
  UMaterialInstanceDynamic* ImageMaterial() const {
    return Cast<UMaterialInstanceDynamic>(Widget->RenderImage->GetBrush().ResourceObject.Get());
  }

  UMaterialInterface* Material = nullptr;
  UTestCharacterRepresentation* Widget = nullptr;
  UPocketLevelInstance* Level = nullptr;
  UCountingPocketCapture* Capture = nullptr;
  AActor* Subject = nullptr;
};

TEST_F(CharacterRepresentation, TheCharacterShowsOnceItsPocketLevelIsReadyAndIsCapturedEveryFrame) {
  EXPECT_EQ(Widget->RenderImage->GetBrush().ResourceObject.Get(), Material);
  Widget->InitLevelInstance(Level);
  EXPECT_TRUE(Level->IsStreamingIn());
  EXPECT_EQ(Widget->RenderImage->GetVisibility(), ESlateVisibility::Hidden);
  EXPECT_EQ(Widget->Spinner->GetVisibility(), ESlateVisibility::SelfHitTestInvisible);

  // Without a capture nothing is captured and the material is left alone.
  Widget->TickWidget(1.f / 60.f);
  EXPECT_EQ(Widget->RenderImage->GetBrush().ResourceObject.Get(), Material);

  // Called by hand in place of real streaming, this is the moment the widget swaps the spinner for
  // the image.
  Level->OnLevelShown();
  EXPECT_EQ(Widget->ReadyLevels, TArray<UPocketLevelInstance*>{Level});
  EXPECT_EQ(Widget->RenderImage->GetVisibility(), ESlateVisibility::SelfHitTestInvisible);
  EXPECT_EQ(Widget->Spinner->GetVisibility(), ESlateVisibility::Collapsed);

  Widget->SetPocketCaptureInstance(Capture);
  UMaterialInstanceDynamic* Dynamic = ImageMaterial();
  ASSERT_NE(Dynamic, nullptr);
  EXPECT_EQ(Dynamic->GetParentMaterial(), Material);
  EXPECT_EQ(Dynamic->TextureParameters.at(FName("Diffuse")).Get(), Capture->GetOrCreateDiffuseRenderTarget());
  EXPECT_EQ(Dynamic->TextureParameters.at(FName("AlphaMask")).Get(), Capture->GetOrCreateAlphaMaskRenderTarget());
  // Three ticks must give exactly three captures per target. A fourth would mean that handing over
  // the capture, or the earlier tick without one, had drawn something too.
  for (int32 Frame = 0; Frame < 3; ++Frame) Widget->TickWidget(1.f / 60.f);
  EXPECT_EQ(Capture->NumDiffuseCaptures, 3);
  EXPECT_EQ(Capture->NumAlphaMaskCaptures, 3);
}

TEST_F(CharacterRepresentation, ALevelDestroyedBeforeItIsReadyNeverShowsTheCharacter) {
  Widget->InitLevelInstance(Level);
  Widget->DestroyLevelInstance(Level);
  EXPECT_FALSE(Level->IsStreamingIn());
  // Streaming is started again and finished by hand after the widget has let go of the level. If
  // the widget still listened to it, ReadyLevels would gain an entry and the image would appear.
  Level->StreamIn();
  Level->OnLevelShown();
  EXPECT_TRUE(Widget->ReadyLevels.empty());
  EXPECT_EQ(Widget->Spinner->GetVisibility(), ESlateVisibility::SelfHitTestInvisible);
  EXPECT_EQ(Widget->RenderImage->GetVisibility(), ESlateVisibility::Hidden);
}
}  // namespace
