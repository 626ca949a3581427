// The console panel's screen layer: focus, modality and closing with the panel.

#include <gtest/gtest.h>

#include "Object/Reflection.h"
#include "QDDeveloperConsole.h"
#include "QD_ConsoleInputLayer.h"
#include "QD_ConsoleSubsystem.h"
#include "Testing/EngineTestFixture.h"
#include "UI/Button.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/PanelWidget.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"

namespace {
// The tests build their layer from this empty subclass because the base class itself cannot be
// made: CreateWidget returns null for it, as the first test checks. It adds no behaviour, so what
// is tested is the base class.
class UConsoleTestInputLayer : public UQD_ConsoleInputLayer {
  QD_CLASS(UConsoleTestInputLayer, UQD_ConsoleInputLayer)
};

// A view with two buttons; the first takes focus.
class UConsoleTestView : public UUserWidget {
  QD_CLASS(UConsoleTestView, UUserWidget)
  UButton* First = nullptr;
  UButton* Second = nullptr;

 protected:
  void BuildWidgetTree() override {
    auto* Box = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("Rows"));
    First = WidgetTree->ConstructWidget<UButton>(UButton::StaticClass(), FName("First"));
    Second = WidgetTree->ConstructWidget<UButton>(UButton::StaticClass(), FName("Second"));
    Box->AddChild(First);
    Box->AddChild(Second);
    WidgetTree->RootWidget = Box;
    // Names First as the widget that takes focus when the layer around this view is activated, so
    // the focus and Tab checks have a known starting point.
    SetDesiredFocusWidget(First);
  }
};
}  // namespace

QD_IMPLEMENT_CLASS(UConsoleTestInputLayer, QDDeveloperConsoleTests) {}
QD_IMPLEMENT_CLASS(UConsoleTestView, QDDeveloperConsoleTests) {}

namespace {

class ConsoleInputLayerTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    FQDDeveloperConsoleModule::SetInteractiveConsoleEnabled(true);
    FString Error;
    Local = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Local, nullptr) << *Error;
    Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
  }
  // Undoes SetUp in reverse: widgets leave the viewport before the player they were created for is
  // removed, the console switch goes back next, and the base fixture is torn down last because the
  // earlier steps still use GameInstance.
  void TearDown() override {
    Viewport->RemoveAllWidgets();
    GameInstance->RemoveLocalPlayer(Local);
    FQDDeveloperConsoleModule::ResetInteractiveConsoleSwitch();
    FEngineTestFixture::TearDown();
  }
  // Puts a layer holding a fresh view on the player's screen. The view is set before activation,
  // since activation moves the focus into it, and the closing layout pass fills the draw list that
  // the tests search.
  UQD_ConsoleInputLayer* OpenLayer(UConsoleTestView*& OutView) {
    auto* Layer = CreateWidget<UQD_ConsoleInputLayer>(Local, UConsoleTestInputLayer::StaticClass());
    OutView = CreateWidget<UConsoleTestView>(Local);
    Layer->SetView(OutView);
    Layer->AddToPlayerScreen(10000);
    Layer->ActivateWidget();
    Viewport->LayoutAndPaint();
    return Layer;
  }
  ULocalPlayer* Local = nullptr;
  UGameViewportSubsystem* Viewport = nullptr;
};

TEST_F(ConsoleInputLayerTest, LayerIsAbstractModalAndFocusesItsView) {
  EXPECT_EQ(CreateWidget(Local, UQD_ConsoleInputLayer::StaticClass()), nullptr) << "only script classes are made";
  auto* Outside = NewWidget<UButton>(GameInstance, FName("Outside"));
  Viewport->AddWidget(Outside);
  UConsoleTestView* View = nullptr;
  UQD_ConsoleInputLayer* Layer = OpenLayer(View);
  EXPECT_TRUE(Layer->bIsModal);
  EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), View->First) << "activation focuses the view";
  // Focus starts on First, so three presses of Tab must give Second, First, Second. Outside is
  // also in the viewport, and would turn up in this sequence if navigation could leave the modal
  // layer.
  for (UButton* Expected : {View->Second, View->First, View->Second}) {
    Viewport->PressKey(EKeys::Tab);
    EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), Expected) << "navigation stays inside the panel";
  }
  EXPECT_NE(Viewport->GetDrawList().FindByName("First"), nullptr) << "the view is drawn inside the layer";
}

TEST_F(ConsoleInputLayerTest, ClosingThePanelTakesItsLayerOffTheScreen) {
  UQD_ConsoleSubsystem* Console = Local->GetSubsystem<UQD_ConsoleSubsystem>();
  ASSERT_NE(Console, nullptr);
  UConsoleTestView* View = nullptr;
  UQD_ConsoleInputLayer* Layer = OpenLayer(View);
  // As opening leaves it.
  Console->InputLayer = Layer;
  // Layer and flag are set by hand so that Close() runs on an open console without a full console
  // view. The checks below then concern just the layer and the small test view.
  Console->bVisible = true;
  Console->Close();
  EXPECT_FALSE(Console->bVisible);
  EXPECT_EQ(Console->InputLayer.Get(), nullptr);
  EXPECT_FALSE(Layer->IsActivated());
  EXPECT_FALSE(Layer->IsInViewport());
  EXPECT_EQ(Layer->GetView(), nullptr);
  EXPECT_FALSE(View->IsConstructed()) << "the view left the screen with its layer";
  EXPECT_EQ(Viewport->LayoutAndPaint().FindByName("First"), nullptr);
}

}  // namespace
