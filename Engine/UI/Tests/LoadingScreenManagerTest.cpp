/*
 * Tests a manager that works once per engine tick: it asks its registered loading processes
 * whether they want the loading screen, shows or hides the widget to match, keeps the reason and
 * announces a change. UTestLoadingProcess answers as a test tells it to and counts how often it is
 * asked. Registering a process or changing its answer has no effect until the next Engine->Tick,
 * so the tests tick before they check. The fixture owns an engine and game instance of its own.
 */
#include <gtest/gtest.h>

#include "Object/Reflection.h"
#include "Object/StrongObjectPtr.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/LoadingScreenManager.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/Ticker.h"

class UTestLoadingProcess : public UObject, public ILoadingProcessInterface {
  QD_CLASS(UTestLoadingProcess, UObject)

  bool ShouldShowLoadingScreen(FString& OutReason) const override {
    ++AskCount;
    // The reason is written only along with a yes. If Reason is empty, the manager puts the
    // object's name in its place.
    if (bWantsLoadingScreen) OutReason = Reason;
    return bWantsLoadingScreen;
  }

  bool bWantsLoadingScreen = false;
  FString Reason;
  // Mutable because the question is asked through a const method.
  mutable int32 AskCount = 0;
};
// Makes the interface known to reflection too, besides the C++ base class.
QD_IMPLEMENT_CLASS(UTestLoadingProcess, UITests) { R.Interface<ULoadingProcessInterface>(); }

namespace {

class LoadingScreenManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine = NewObject<UEngine>();
    // The fixture's plain pointer does not hold the engine against garbage collection, so it is
    // rooted here and unrooted in TearDown.
    Engine->AddToRoot();
    Engine->Init();
    GameInstance = Engine->CreateGameInstance();
    Manager = GameInstance->GetSubsystem<ULoadingScreenManager>();
    ASSERT_NE(Manager, nullptr);
    Manager->OnLoadingScreenVisibilityChangedDelegate().AddLambda(
        [this](bool bVisible) { VisibilityChanges.push_back(bVisible); });
  }
  void TearDown() override {
    // The engine shuts down first, while the processes still exist. Only then are the strong
    // references and the root dropped, so that the final collection can take the objects before
    // the next test.
    Engine->PreExit();
    Processes.clear();
    Engine->RemoveFromRoot();
    Engine->MarkAsGarbage();
    CollectGarbage();
  }
  UTestLoadingProcess* MakeProcess(bool bWants, const char* Reason) {
    UTestLoadingProcess* Process = NewObject<UTestLoadingProcess>();
    Process->bWantsLoadingScreen = bWants;
    Process->Reason = Reason;
    Processes.emplace_back(Process);  // the manager holds processes weakly
    return Process;
  }

  UEngine* Engine = nullptr;
  UGameInstance* GameInstance = nullptr;
  ULoadingScreenManager* Manager = nullptr;
  TArray<bool> VisibilityChanges;
  TArray<TStrongObjectPtr<UTestLoadingProcess>> Processes;
};

}  // namespace

TEST_F(LoadingScreenManagerTest, EachFrameAsksTheProcessesAndRecordsWhetherAndWhy) {
  UTestLoadingProcess* Quiet = MakeProcess(false, "");
  UTestLoadingProcess* Loader = MakeProcess(true, "Streaming the map");
  Manager->RegisterLoadingProcessor(Quiet);
  Manager->RegisterLoadingProcessor(Loader);
  Manager->RegisterLoadingProcessor(Loader);  // once only
  EXPECT_FALSE(Manager->IsShowingLoadingScreen());

  Engine->Tick(0.1f);
  EXPECT_TRUE(Manager->IsShowingLoadingScreen());
  EXPECT_EQ(Manager->GetDebugReasonForShowingOrHidingLoadingScreen(), "Streaming the map");
  // Loader was registered twice but asked once in this frame, so the second registration added
  // nothing.
  EXPECT_EQ(Loader->AskCount, 1);
  Engine->Tick(0.1f);
  // A process that says no is still asked again in every frame; two ticks make two questions.
  EXPECT_EQ(Quiet->AskCount, 2);

  Loader->bWantsLoadingScreen = false;
  Engine->Tick(0.1f);
  EXPECT_FALSE(Manager->IsShowingLoadingScreen());
  EXPECT_EQ(Manager->GetDebugReasonForShowingOrHidingLoadingScreen(), "No loading process needs the loading screen");
  // One event per change, not per frame.
  EXPECT_EQ(VisibilityChanges, (TArray<bool>{true, false}));
}

TEST_F(LoadingScreenManagerTest, AProcessWithoutAReasonIsNamedAndGoneProcessesAreDropped) {
  UTestLoadingProcess* Loader = MakeProcess(true, "");
  Manager->RegisterLoadingProcessor(Loader);
  Engine->Tick(0.1f);
  EXPECT_EQ(Manager->GetDebugReasonForShowingOrHidingLoadingScreen(), Loader->GetName() + " needs the loading screen");

  // The fixture still holds the object, so the pointer can be passed on below, but an object
  // marked as garbage already counts as gone for the manager's weak reference.
  Loader->MarkAsGarbage();
  Engine->Tick(0.1f);
  EXPECT_FALSE(Manager->IsShowingLoadingScreen());
  EXPECT_FALSE(Manager->IsLoadingProcessorRegistered(Loader));
}

TEST_F(LoadingScreenManagerTest, UnregisteredProcessesAreNoLongerAsked) {
  UTestLoadingProcess* Loader = MakeProcess(true, "busy");
  Manager->RegisterLoadingProcessor(Loader);
  Engine->Tick(0.1f);
  Manager->UnregisterLoadingProcessor(Loader);
  Engine->Tick(0.1f);
  // The single question comes from the tick before the process was unregistered.
  EXPECT_EQ(Loader->AskCount, 1);
  EXPECT_FALSE(Manager->IsShowingLoadingScreen());
}

TEST_F(LoadingScreenManagerTest, EveryGameInstanceKeepsItsOwnState) {
  // Counted before the second game instance exists, so that the tickers its subsystems add are the
  // only difference when the count is compared at the end.
  const int32 TickersBefore = FTSTicker::GetCoreTicker().GetNumTickers();
  UGameInstance* Other = Engine->CreateGameInstance();
  ULoadingScreenManager* OtherManager = Other->GetSubsystem<ULoadingScreenManager>();
  ASSERT_NE(OtherManager, nullptr);
  ASSERT_NE(OtherManager, Manager);
  Manager->RegisterLoadingProcessor(MakeProcess(true, "server busy"));
  Engine->Tick(0.1f);
  EXPECT_TRUE(Manager->IsShowingLoadingScreen());
  // The process was registered with the first manager only, and the same tick drives both.
  EXPECT_FALSE(OtherManager->IsShowingLoadingScreen());

  // A shut-down manager (and the rest of that game instance's UI) polls no more.
  Engine->DestroyGameInstance(Other);
  EXPECT_EQ(FTSTicker::GetCoreTicker().GetNumTickers(), TickersBefore);
}

TEST_F(LoadingScreenManagerTest, TheLoadingScreenWidgetCoversTheViewportWithTheReason) {
  UTestLoadingProcess* Loader = MakeProcess(true, "Streaming the map");
  Manager->RegisterLoadingProcessor(Loader);
  Engine->Tick(0.1f);
  UUserWidget* Widget = Manager->GetLoadingScreenWidget();
  ASSERT_NE(Widget, nullptr);
  auto* Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
  EXPECT_TRUE(Viewport->IsWidgetAdded(Widget));
  // The widget was added during the previous tick, so another frame runs before the draw list is
  // read.
  Engine->Tick(0.1f);
  const FWidgetDrawList& List = Viewport->GetDrawList();
  ASSERT_NE(List.FindByName(FName("LoadingText")), nullptr);
  EXPECT_EQ(List.FindByName(FName("LoadingReason"))->Text, "Streaming the map");
  // The backdrop fills the whole viewport, which is 1280 by 720 here.
  EXPECT_EQ(List.FindByName(FName("LoadingBackdrop"))->Geometry.Size, FVector2D(1280, 720));

  Loader->bWantsLoadingScreen = false;
  Engine->Tick(0.1f);
  EXPECT_EQ(Manager->GetLoadingScreenWidget(), nullptr);
  // The manager has let go of the widget, so the pointer is used only to ask the viewport about
  // it.
  EXPECT_FALSE(Viewport->IsWidgetAdded(Widget));
}
