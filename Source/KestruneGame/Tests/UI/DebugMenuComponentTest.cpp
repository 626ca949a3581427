/*
 * Checks where the debug menu page is created and how its toggles behave, in four settings: a
 * local controller in the default engine world, a dedicated server, a listen server host and a
 * joined client. The first two spawn a small C++ controller that carries the component itself,
 * while the two net fixtures load the game mode from content and use the controller class it
 * names. The rule behind them all is that a page belongs to a local controller and is made closed.
 * The net tests drive the menu with injected keys, so they also cover the path from mapping
 * context through input action to component.
 */
#include <gtest/gtest.h>

#include "KestruneGame/Player/KestrunePlayerController.h"
#include "KestruneGame/UI/DebugMenu/KestruneDebugMenuComponent.h"
#include "KestruneGame/UI/DebugMenu/KestruneUWDebugMenuPage.h"
#include "Object/Reflection.h"
#include "Framework/GameModeBase.h"
#include "Input/EnhancedPlayerInput.h"
#include "Input/InputMappingContext.h"
#include "KestruneGame/Data/KestruneInputComponent.h"
#include "KestruneGame/FunctionLibraries/KestruneActorFunctionLibrary.h"
#include "Object/DataAssetLoader.h"
#include "Object/SoftObjectPath.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/ActorIterator.h"
#include "World/GameInstance.h"
#include "World/World.h"

// Carries the menu as a default subobject, so the component can be tested without loading a
// content class. The page class is set in the constructor because the tests look for the page as
// soon as SpawnActor returns, with no frame in between.
class ADebugMenuTestController : public AKestrunePlayerController {
  QD_CLASS(ADebugMenuTestController, AKestrunePlayerController)
 public:
  ADebugMenuTestController() {
    Menu = CreateDefaultSubobject<UKestruneDebugMenuComponent>("DebugMenu");
    Menu->DebugMenuPageClass = UKestruneUWDebugMenuPage::StaticClass();
  }
  TObjectPtr<UKestruneDebugMenuComponent> Menu;
};
QD_IMPLEMENT_CLASS(ADebugMenuTestController, KestruneGameTests) { QD_PROPERTY(R, Menu, CPF_None); }

class DebugMenuComponentTest : public FEngineTestFixture {};

TEST_F(DebugMenuComponentTest, ALocalControllerGetsAPageAndTheCursorActionToggles) {
  auto* Controller = World->SpawnActor<ADebugMenuTestController>();
  ASSERT_NE(Controller, nullptr);
  UKestruneDebugMenuComponent* Menu = Controller->Menu;
  EXPECT_FALSE(Menu->PrimaryComponentTick.bCanEverTick);
  // A page is expected only for a local controller, so this must hold before the page checks mean
  // anything.
  ASSERT_TRUE(Controller->IsLocalController());
  UKestruneUWDebugMenuPage* Page = Menu->DebugMenuPage;
  ASSERT_NE(Page, nullptr);
  EXPECT_FALSE(Page->IsInViewport()) << "made closed";
  Menu->ToggleDebugMenu();
  EXPECT_TRUE(Page->IsInViewport());

  // Cursor flag and input mode are checked together after each call: if only one changed, the
  // player would have a visible cursor with game-only input, or the reverse.
  Menu->ToggleShowMouseCursor();
  EXPECT_TRUE(Controller->bShowMouseCursor);
  EXPECT_EQ(Controller->GetInputMode().Kind, EInputModeKind::GameAndUI);
  EXPECT_EQ(Controller->GetInputMode().MouseLockMode, EMouseLockMode::DoNotLock);
  Menu->ToggleShowMouseCursor();
  EXPECT_FALSE(Controller->bShowMouseCursor);
  EXPECT_EQ(Controller->GetInputMode().Kind, EInputModeKind::GameOnly);

  // Page was read before the controller is destroyed, so it can still be questioned afterwards. No
  // frame runs between Destroy and the two checks.
  Controller->Destroy();
  EXPECT_FALSE(Page->IsInViewport());
  EXPECT_TRUE(Page->IsGarbage()) << "the page goes with its controller";
}

class DebugMenuComponentServerTest : public FEngineTestFixture {
 protected:
  // The spawn below is the same as in the local test, so the net mode is what accounts for the
  // absent page.
  ENetMode GetNetMode() const override { return NM_DedicatedServer; }
};

TEST_F(DebugMenuComponentServerTest, ADedicatedServerMakesNoPage) {
  auto* Controller = World->SpawnActor<ADebugMenuTestController>();
  ASSERT_NE(Controller, nullptr);
  EXPECT_EQ(Controller->Menu->DebugMenuPage, nullptr);
  Controller->Destroy();
}

// The default game's controller is the content subclass that carries the menu, and the
// default contexts give its actions keys.
class DebugMenuDefaultGameTest : public FNetTest {
 protected:
  // The _C suffix names the class generated from the blueprint, not the asset itself. A failed
  // load gives null, which the test asserts on before it uses the class.
  static UClass* DefaultGameMode() {
    return FSoftClassPath("/Game/Game/BP_KestruneGameMode.BP_KestruneGameMode_C").TryLoadClass();
  }
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    // With no clients, the host of the listen server is the one player. The game instance asked
    // for below is needed to create that local player.
    Options.NumClients = 0;
    Options.ServerNetMode = NM_ListenServer;
    Options.GameModeClass = DefaultGameMode();
    Options.bCreateGameInstances = true;
    return Options;
  }
};

TEST_F(DebugMenuDefaultGameTest, TheHostOpensTheDebugMenuAndFreesTheCursorWithItsKeys) {
  UClass* GameMode = DefaultGameMode();
  ASSERT_NE(GameMode, nullptr);
  // The controller class is read from the class default object, so no game mode has to be spawned
  // to learn it.
  UClass* ControllerClass = GameMode->GetDefaultObject<AGameModeBase>()->PlayerControllerClass.Get();
  ASSERT_NE(ControllerClass, nullptr);
  ASSERT_TRUE(ControllerClass->IsChildOf(AKestrunePlayerController::StaticClass()));
  UWorld* Server = Net->GetServerWorld();
  // Compares the exact class, so a server that came up with some other game mode fails here and
  // not later with a confusing menu error.
  ASSERT_EQ(Server->GetAuthGameMode<AGameModeBase>()->GetClass(), GameMode);
  FString Error;
  // The local player is created before the controller is spawned, and the controller must then
  // prove to be local.
  ASSERT_NE(Server->GetGameInstance()->CreateLocalPlayer(0, Error), nullptr) << *Error;
  auto* Host = Cast<AKestrunePlayerController>(Server->SpawnActor(ControllerClass));
  ASSERT_NE(Host, nullptr);
  ASSERT_TRUE(Host->IsLocalController());
  auto* Menu = Host->FindComponentByClass<UKestruneDebugMenuComponent>();
  ASSERT_NE(Menu, nullptr);
  ASSERT_NE(Menu->InputActionToggleDebugMenu, nullptr);
  UKestruneUWDebugMenuPage* Page = Menu->DebugMenuPage;
  ASSERT_NE(Page, nullptr);

  const auto* DebugKeys = Cast<UInputMappingContext>(FDataAssetLoader::LoadAsset("/Game/Input/IMC_Debug.IMC_Debug"));
  ASSERT_NE(DebugKeys, nullptr);
  EXPECT_TRUE(Host->GetPlayerInput()->HasMappingContext(DebugKeys)) << "every player starts with the debug keys";
  EXPECT_TRUE(Cast<UKestruneInputComponent>(UKestruneActorFunctionLibrary::GetEnhancedInputComponent(Host)))
      << "the controller's input component is the game's class";
  // A key stays down from the 1.0 injection until the 0.0 one. HeldFrames ticks run in between and
  // one more lets the release be seen, so a press with 3 held frames takes 4 ticks.
  auto Press = [&](const char* Key, int32 HeldFrames) {
    Host->GetPlayerInput()->InjectInputForKey(Key, 1.f);
    Net->Tick(HeldFrames);
    Host->GetPlayerInput()->InjectInputForKey(Key, 0.f);
    Net->Tick(1);
  };
  Press("F1", 3);
  EXPECT_TRUE(Page->IsInViewport()) << "held for three frames, the key opens the menu once";
  Press("F1", 1);
  EXPECT_FALSE(Page->IsInViewport());
  Press("F2", 1);
  EXPECT_TRUE(Host->bShowMouseCursor);
  Host->Destroy();
}

class DebugMenuJoinedPlayerTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    Options.GameModeClass = FSoftClassPath("/Game/Game/BP_KestruneGameMode.BP_KestruneGameMode_C").TryLoadClass();
    Options.bCreateGameInstances = true;
    return Options;
  }
};

TEST_F(DebugMenuJoinedPlayerTest, AJoinedPlayerOpensTheMenuOnTheirOwnMachineOnly) {
  APlayerController* Client = Net->GetClientPlayerController(0);
  ASSERT_NE(Client, nullptr);
  ASSERT_TRUE(Client->IsLocalController());
  auto* ClientMenu = Client->FindComponentByClass<UKestruneDebugMenuComponent>();
  ASSERT_NE(ClientMenu, nullptr) << "the client made its controller from the content class";
  ASSERT_NE(ClientMenu->DebugMenuPage, nullptr);
  // Looks through every actor for the component, so the check needs no knowledge of which
  // controller class the server spawned.
  for (FActorIterator It(Net->GetServerWorld()); It; ++It) {
    if (auto* Menu = It->FindComponentByClass<UKestruneDebugMenuComponent>()) {
      EXPECT_EQ(Menu->DebugMenuPage, nullptr) << "the server's copy of a remote player's controller has no page";
    }
  }
  // One tick with the key down and one with it up make a single press, which takes the client's
  // page from closed to open.
  Client->GetPlayerInput()->InjectInputForKey("F1", 1.f);
  Net->Tick(1);
  Client->GetPlayerInput()->InjectInputForKey("F1", 0.f);
  Net->Tick(1);
  EXPECT_TRUE(ClientMenu->DebugMenuPage->IsInViewport());
}
