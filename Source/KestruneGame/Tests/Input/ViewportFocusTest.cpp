/*
 * Tests what the game's viewport client does when its window or keyboard focus changes, and what
 * it does each tick. Two controllers with injected key presses show whether keys are released, and
 * the action router's count of applied configurations shows whether the UI input setup was applied
 * again. Losing keyboard focus and deactivating the window are treated as different events: both
 * drop audio focus, but only the second releases keys. The remaining tests cover a world being
 * torn down, the view points passed to the significance manager and the class of the console.
 */
#include <gtest/gtest.h>

#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/SignificanceManager.h"
#include "Input/EnhancedPlayerInput.h"
#include "KestruneGame/Input/KestruneGameViewportClient.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "World/SceneComponent.h"
#include "UI/CommonUIActionRouterBase.h"
#include "UI/Console.h"
#include "UI/GameViewportSubsystem.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"

// A developer console class an engine may be configured with.
class UViewportTestConsole : public UConsole {
  QD_CLASS(UViewportTestConsole, UConsole)
};
QD_IMPLEMENT_CLASS(UViewportTestConsole, KestruneGameTests) {}

// A pawn with a place in the world.
class AViewportTestPawn : public APawn {
  QD_CLASS(AViewportTestPawn, APawn)
 public:
  // The root component is what gives the pawn a transform, so that the spawn location can be read
  // back as a view point.
  AViewportTestPawn() { SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root")); }
};
QD_IMPLEMENT_CLASS(AViewportTestPawn, KestruneGameTests) {}

namespace {

class ViewportFocusTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    FString Error;
    Player = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Player, nullptr) << *Error;
    for (int32 Index = 0; Index < 2; ++Index) {
      Controllers.push_back(World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator));
    }
    Viewport = NewObject<UKestruneGameViewportClient>(GameInstance);
    // The viewport is created and initialised by hand for the fixture's world, so tests can call
    // its focus methods directly without a real window.
    Viewport->Init(World, GameInstance);
    Router = UCommonUIActionRouterBase::Get(Player);
    ASSERT_NE(Router, nullptr);
  }
  void HoldKeys() {
    for (APlayerController* Controller : Controllers) Controller->GetPlayerInput()->InjectInputForKey("W", 1.f);
  }
  // Ranges from 0 to the number of controllers. With two of them, 1 would mean that only some
  // controllers had their keys released.
  int32 CountHeld() const {
    int32 Held = 0;
    for (APlayerController* Controller : Controllers) Held += Controller->GetPlayerInput()->IsPressed("W") ? 1 : 0;
    return Held;
  }

  ULocalPlayer* Player = nullptr;
  TArray<APlayerController*> Controllers;
  UKestruneGameViewportClient* Viewport = nullptr;
  UCommonUIActionRouterBase* Router = nullptr;
};

TEST_F(ViewportFocusTest, OnlyDeactivatingTheWindowLetsGoOfHeldKeys) {
  // This static switch asks for a flush on focus loss. It is turned on so that the game's client
  // has something to disregard, and the engine's client at the end of the test something to obey.
  UGameViewportClient::bShouldFlushPressedKeysOnViewportFocusLost = true;
  HoldKeys();
  Viewport->ReceivedFocus();
  EXPECT_TRUE(Viewport->HasAudioFocus());
  Viewport->LostFocus();
  EXPECT_EQ(CountHeld(), 2) << "a widget taking the keyboard leaves keys held, whatever the input setting says";
  EXPECT_FALSE(Viewport->HasAudioFocus());

  Viewport->Activated();
  Viewport->Deactivated();
  EXPECT_EQ(CountHeld(), 0) << "every valid controller's keys";
  EXPECT_FALSE(Viewport->HasAudioFocus());

  // The engine's own client flushes on a plain focus loss.
  auto* Plain = NewObject<UGameViewportClient>(GameInstance);
  Plain->Init(World, GameInstance);
  // The earlier deactivation released the keys, so they are pressed again; otherwise the count of
  // 0 below would prove nothing.
  HoldKeys();
  Plain->LostFocus();
  EXPECT_EQ(CountHeld(), 0);
}

TEST_F(ViewportFocusTest, RegainingFocusReappliesTheActiveUIInputConfiguration) {
  // One controller of the one local player, so each focus applies the configuration once.
  Controllers.back()->Destroy();
  // The pointer goes together with the destroyed controller, so nothing that walks the list
  // touches it.
  Controllers.pop_back();
  Viewport->ReceivedFocus();
  EXPECT_EQ(Router->GetAppliedConfigCount(), 0) << "a router without an active configuration is left alone";

  FUIInputConfig Config;
  Config.InputMode = ECommonInputMode::All;
  Config.MouseVisibilityMode = EQD_MouseVisibilityMode::Show;
  Router->SetActiveUIInputConfig(Config);
  // The same configuration a second time still counts, which takes the total to 2. The checks
  // below build on that number: 3 after Activated, 4 after ReceivedFocus.
  Router->SetActiveUIInputConfig(Config);
  EXPECT_EQ(Router->GetAppliedConfigCount(), 2) << "the game's router applies every configuration it is given";
  // Cleared by hand, so that only a fresh application of the Show mode can set it again.
  Controllers[0]->bShowMouseCursor = false;
  Viewport->Activated();
  EXPECT_EQ(Router->GetAppliedConfigCount(), 3);
  EXPECT_TRUE(Controllers[0]->bShowMouseCursor);
  Viewport->ReceivedFocus();
  EXPECT_EQ(Router->GetAppliedConfigCount(), 4);
}

TEST_F(ViewportFocusTest, DuringTearDownOnlyTheAudioFocusFollows) {
  FUIInputConfig Config;
  Router->SetActiveUIInputConfig(Config);
  HoldKeys();
  // With the flag set, Deactivated must leave both keys held and Activated must leave the count at
  // the 1 from the call above. Audio focus still goes off and on.
  World->bIsTearingDown = true;
  Viewport->Deactivated();
  EXPECT_EQ(CountHeld(), 2);
  EXPECT_FALSE(Viewport->HasAudioFocus());
  Viewport->Activated();
  EXPECT_EQ(Router->GetAppliedConfigCount(), 1);
  EXPECT_TRUE(Viewport->HasAudioFocus());
  // Put back so that the fixture's own clean-up meets the world in its ordinary state.
  World->bIsTearingDown = false;
}

TEST_F(ViewportFocusTest, EveryControllersViewPointReachesTheSignificanceManager) {
  auto* Pawn = World->SpawnActor<AViewportTestPawn>(FVector(100, 0, 0), FRotator::ZeroRotator);
  Controllers[0]->Possess(Pawn);
  // This controller has no pawn, so its view comes from its own place at the origin and its
  // control rotation. The yaw of 90 tells it apart from the first view.
  Controllers[1]->SetControlRotation(FRotator(0, 90, 0));
  USignificanceManager* Significance = USignificanceManager::Get(World);
  ASSERT_NE(Significance, nullptr);
  TArray<FVector> Seen;
  TArray<double> Yaws;
  auto* Watched = NewObject<UObject>(World);
  // Called once for each view point, which makes the recorded arrays a list of the views passed
  // on. It captures locals by reference, so it has to be unregistered before the test returns.
  Significance->RegisterObject(Watched, "Test", [&](USignificanceManager::FManagedObjectInfo*, const FTransform& View) {
    Seen.push_back(View.GetLocation());
    Yaws.push_back(View.GetRotation().Rotator().Yaw);
    return 1.f;
  });
  Viewport->Tick(0.f);
  const TArray<FVector> Expected = {FVector(100, 0, 0), FVector::ZeroVector};
  EXPECT_EQ(Seen, Expected) << "in the world's controller order";
  ASSERT_EQ(Yaws.size(), 2u);
  EXPECT_NEAR(Yaws[1], 90.0, 1e-6);
  EXPECT_EQ(Viewport->GetCachedLocalPlayerController(), Controllers[0]);
  Significance->UnregisterObject(Watched);
  Controllers[0]->UnPossess();
  Pawn->Destroy();
}

TEST_F(ViewportFocusTest, TheViewportConsoleIsAlwaysThePlainOne) {
  Viewport->ConsoleClass = UViewportTestConsole::StaticClass();
  Viewport->SetupInitialLocalPlayer();
  const UConsole* Console = UGameViewportSubsystem::Get(GameInstance)->GetViewportConsole();
  ASSERT_NE(Console, nullptr);
  // The test console derives from UConsole, so the classes are compared for equality; a cast would
  // accept either one.
  EXPECT_EQ(Console->GetClass(), UConsole::StaticClass());
  EXPECT_EQ(Viewport->ConsoleClass.Get(), UViewportTestConsole::StaticClass()) << "the configured class comes back";
}

}  // namespace
