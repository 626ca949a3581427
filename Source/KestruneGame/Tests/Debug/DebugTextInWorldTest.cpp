/*
 * Debug text is queued on a holder actor through the subsystem, drawn during the next frame and
 * then dropped, and these tests follow it along that path. They look at both ends: the entries
 * waiting in DebugTextToDisplay before a tick, and the string shapes kept by the world's debug
 * draw recorder after it. The last test needs no world and checks the values of a debug drawer.
 */
#include <gtest/gtest.h>

#include "Framework/DebugDrawRecorder.h"
#include "Object/Reflection.h"
#include "Framework/HUD.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Debug/QD_DebugDrawFunctionLibrary.h"
#include "KestruneGame/Debug/QD_DebugTextInWorldSubsystem.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"
#include "World/World.h"

class ADebugTextHolder : public AActor {
  QD_CLASS(ADebugTextHolder, AActor)
 public:
  // HolderAt places the actor by SetActorLocation, and an actor needs a root component to carry a
  // location.
  ADebugTextHolder() { SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root")); }
};
QD_IMPLEMENT_CLASS(ADebugTextHolder, KestruneGameTests) {}

class DebugTextInWorldTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Controller = World->SpawnActor<APlayerController>();
    Controller->MyHUD = World->SpawnActor<AHUD>();
    Texts = World->GetSubsystem<UQD_DebugTextInWorldSubsystem>();
    // A fatal failure in SetUp keeps googletest from running the test body, so the tests can use
    // Texts and its actor without checking again.
    ASSERT_NE(Texts, nullptr);
    ASSERT_NE(Texts->GetActor(), nullptr);
  }
  // Returns copies, so a result stays readable after a later frame changes what the recorder
  // holds.
  TArray<FDebugDrawShape> Strings() const {
    TArray<FDebugDrawShape> Out;
    for (const FDebugDrawShape& Shape : UDebugDrawRecorder::Get(World)->GetShapes()) {
      if (Shape.Kind == EDebugDrawKind::String) Out.push_back(Shape);
    }
    return Out;
  }
  AActor* HolderAt(const FVector& Location) {
    AActor* Holder = World->SpawnActor<ADebugTextHolder>();
    Holder->SetActorLocation(Location);
    return Holder;
  }
  APlayerController* Controller = nullptr;
  UQD_DebugTextInWorldSubsystem* Texts = nullptr;
};

TEST_F(DebugTextInWorldTest, LinesStackBottomUpForOneFrameAndFarHoldersShowNothing) {
  AActor* Near = HolderAt(FVector(1000.0, 0.0, 0.0));
  AActor* Far = HolderAt(FVector(2500.0, 0.0, 0.0));
  // Three lines go to the near holder and one to the far one, and nothing is drawn until the tick.
  // Only the three may appear, so the cutoff distance lies between the two holders.
  for (const char* Line : {"first", "second", "third"}) Texts->AddDebugTextOnTopOfActor(Controller, Near, Line, FColor::Red);
  Texts->AddDebugTextOnTopOfActor(Controller, Far, "far", FColor::Red);
  TickFrames(1);
  TArray<FDebugDrawShape> Shown = Strings();
  FVector ViewLocation;
  FRotator ViewRotation;
  Controller->GetPlayerViewPoint(ViewLocation, ViewRotation);
  ASSERT_EQ(Num(Shown), 3) << ViewLocation.ToString() << " " << Shown.back().Text;
  EXPECT_EQ(Shown[0].Text, "third") << "the newest line sits lowest";
  EXPECT_EQ(Shown[2].Text, "first");
  // The gap between the two lowest lines is the yardstick: it must be at least 5 units, and the
  // next gap must equal it.
  const double Spacing = Shown[1].Start.Z - Shown[0].Start.Z;
  EXPECT_GE(Spacing, 5.0);
  EXPECT_NEAR(Shown[2].Start.Z - Shown[1].Start.Z, Spacing, 1e-6);
  // The lowest line stands a tenth of the 1000 unit distance above a holder at height 0, so at
  // 100.
  EXPECT_NEAR(Shown[0].Start.Z, 0.1 * 1000.0, 1e-6);

  // No line is added before this second tick, so anything still shown would be left over from the
  // frame before.
  TickFrames(1);
  EXPECT_TRUE(Strings().empty()) << "lines last one frame";
  Near->Destroy();
  Far->Destroy();
}

TEST_F(DebugTextInWorldTest, TheFirstControllerKeepsAHoldersLines) {
  AActor* Holder = HolderAt(FVector(500.0, 0.0, 0.0));
  APlayerController* Second = World->SpawnActor<APlayerController>();
  // This call creates the holder's entry and with it the entry's controller. The next one adds its
  // text to the same entry but doesn't replace the controller, and the call with a null controller
  // adds nothing, which leaves two texts.
  Texts->AddDebugTextInLocation(Controller, Holder, FVector(500.0, 0.0, 50.0), "one", FColor::Green);
  Texts->AddDebugTextOnTopOfActor(Second, Holder, "two", FColor::Green);
  Texts->AddDebugTextOnTopOfActor(nullptr, Holder, "ignored", FColor::Green);
  auto* Actor = Cast<AQD_DebugTextInWorldSubsystemActor>(Texts->GetActor());
  const FTextInWorldData& Entry = Actor->DebugTextToDisplay.at(TWeakObjectPtr<AActor>(Holder));
  EXPECT_EQ(Entry.PlayerController.Get(), Controller);
  EXPECT_EQ(Num(Entry.ColoredTexts), 2);
  TickFrames(1);
  EXPECT_TRUE(Actor->DebugTextToDisplay.empty());
  Holder->Destroy();
  Second->Destroy();
}

TEST(DebugDrawer, ThicknessIsWholeAndClampedAndAVisualLogDrawerNeedsACategory) {
  struct FCase {
    float In;
    float Expected;
  };
  FQD_DebugDrawer Drawer;
  // Fractions are cut off, not rounded: 2.7 becomes 2. The result is held between 0 and 255, so
  // 300 gives 255 and -4 gives 0.
  for (const FCase& Case : {FCase{2.7f, 2.f}, FCase{300.f, 255.f}, FCase{-4.f, 0.f}, FCase{255.9f, 255.f}}) {
    UQD_DebugDrawFunctionLibrary::SetThickness(Drawer, Case.In);
    EXPECT_EQ(Drawer.Thickness, Case.Expected) << Case.In;
  }
  // An owner is passed in, but with an empty category name the drawer comes back without one; its
  // segment count and duration are still filled in.
  const FQD_DebugDrawer NoCategory =
      UQD_DebugDrawFunctionLibrary::CreateVisualLogDrawer(GetTransientPackage(), FName());
  EXPECT_EQ(NoCategory.VisualLogOwner.Get(), nullptr);
  EXPECT_EQ(NoCategory.SegmentCount, 16);
  EXPECT_EQ(NoCategory.Duration, -1.f);
}
