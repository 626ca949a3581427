#include <gtest/gtest.h>

#include "KestruneGame/Player/KestrunePlayerController.h"
#include "KestruneGame/UI/DebugMenu/KestruneDebugMenuComponent.h"
#include "KestruneGame/UI/DebugMenu/KestruneUWDebugMenuPage.h"
#include "Object/Reflection.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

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
  ASSERT_TRUE(Controller->IsLocalController());
  UKestruneUWDebugMenuPage* Page = Menu->DebugMenuPage;
  ASSERT_NE(Page, nullptr);
  EXPECT_FALSE(Page->IsInViewport()) << "made closed";
  Menu->ToggleDebugMenu();
  EXPECT_TRUE(Page->IsInViewport());

  Menu->ToggleShowMouseCursor();
  EXPECT_TRUE(Controller->bShowMouseCursor);
  EXPECT_EQ(Controller->GetInputMode().Kind, EInputModeKind::GameAndUI);
  EXPECT_EQ(Controller->GetInputMode().MouseLockMode, EMouseLockMode::DoNotLock);
  Menu->ToggleShowMouseCursor();
  EXPECT_FALSE(Controller->bShowMouseCursor);
  EXPECT_EQ(Controller->GetInputMode().Kind, EInputModeKind::GameOnly);

  Controller->Destroy();
  EXPECT_FALSE(Page->IsInViewport());
  EXPECT_TRUE(Page->IsGarbage()) << "the page goes with its controller";
}

class DebugMenuComponentServerTest : public FEngineTestFixture {
 protected:
  ENetMode GetNetMode() const override { return NM_DedicatedServer; }
};

TEST_F(DebugMenuComponentServerTest, ADedicatedServerMakesNoPage) {
  auto* Controller = World->SpawnActor<ADebugMenuTestController>();
  ASSERT_NE(Controller, nullptr);
  EXPECT_EQ(Controller->Menu->DebugMenuPage, nullptr);
  Controller->Destroy();
}
