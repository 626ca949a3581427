// The "Quest System" debug window: its buttons act on the server's quest state; a client only
// reads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Framework/PlayerController.h"
#include "ImGui/ImGuiContext.h"
#include "ImGui/ImGuiWidgets.h"
#include "Object/ModuleManager.h"
#include "QuestTestTypes.h"
#include "Testing/EngineTestFixture.h"
#include "VexleyPhotonSettings.h"
#include "VexleyPhotonWindowsModule.h"

namespace {

// Drives the quest debug window through its recorded ImGui widgets and checks the quest state
// behind it. A quest with one verb between start and end is built and made known before the world
// comes up. OpenQuest then opens the window and picks that quest, and Click presses a button by
// its label and ticks until the effect can be read. The standalone test judges the result by the
// replication actor, while the client test looks at which widgets were drawn.
UQD_QuestAsset* DebugQuest() {
  UQD_QuestAsset* Quest = QuestTest::NewQuestAsset("QA_Dbg", QuestTest::Tag("Dbg"));
  FQD_QuestGraphBuilder B(Quest);
  B.SetQuestName(FText::FromString("Debugged"));
  auto* S = B.AddNode<UQD_QuestStartNode>(FName("Start"));
  UQuestTestVerb* Verb = QuestTest::AddVerb(B, "V");
  auto* E = B.AddNode<UQD_QuestEndNode>(FName("End"));
  B.Chain({S, Verb->GetVerbNode(), E});
  B.Compile();
  return Quest;
}

class QuestDebugWindow : public FEngineTestFixture {
 protected:
  QuestDebugWindow() : Quest(DebugQuest()), Assets({Quest}) {}
  // SetUp branches on the same flag, so it has to be set in a constructor; changing it in a test
  // body would come too late.
  ENetMode GetNetMode() const override { return bClient ? NM_Client : NM_Standalone; }
  void SetUp() override {
    // The settings object is shared, so remembered windows are cleared and reopening is turned off
    // before the modules load.
    UVexleyPhotonSettings::Get()->PreviouslyOpenWindows.clear();
    UVexleyPhotonSettings::Get()->bReopenWindows = false;
    for (const char* Name : {"VexleyPhotonCore", "VexleyPhotonCommands", "VexleyPhotonWindows"}) {
      ASSERT_NE(FModuleManager::Get().LoadModule(FName(Name)), nullptr);
    }
    bExpectObjectCountAtBaseline = false;
    FEngineTestFixture::SetUp();
    // No server is connected to replicate the actor to a client world, so it is spawned by hand
    // there.
    if (bClient) World->SpawnActor<AQD_QuestReplicationActor>();
    else World->SpawnActor<APlayerController>();
    TickFrames(2);
    Subsystem = QuestTest::Quests(World);
    ASSERT_TRUE(Subsystem->AreQuestsLoaded());
    ASSERT_NE(QuestTest::Actor(World), nullptr);
  }
  void TearDown() override {
    FEngineTestFixture::TearDown();
    FModuleManager::Get().UnloadAllModules();
    FImGuiModule::Get().Reset();
  }
  FImGuiContextProxy* Proxy() { return FImGuiModule::Get().GetContextProxy(FImGuiModule::GetCurrentWorldContext()); }
  void Click(const FString& Label) {
    FString Seen;
    // Gathers every drawn label, so a failed click reports what could have been clicked.
    for (const FImGuiItemRecord& Item : Proxy()->GetItems()) Seen += Item.Label + " | ";
    ASSERT_TRUE(Proxy()->ClickItem(Label)) << Label << " among " << Seen;
    // The button acts as the click ends; the frame after shows the result.
    TickFrames(5);
  }
  void OpenQuest() {
    FVexleyPhotonWindowsModule* Windows = FVexleyPhotonWindowsModule::Get();
    const FVexleyPhotonWindow* Window = nullptr;
    for (const FVexleyPhotonWindow& W : Windows->GetWindows()) {
      if (W.WindowConfig.WindowName == "Quest") Window = &W;
    }
    ASSERT_NE(Window, nullptr);
    EXPECT_EQ(Window->WindowConfig.WindowLabel.ToString(), "Quest System");
    Windows->OpenWindow(Window->WindowHandle);
    TickFrames(2);
    // The entry's label joins the quest name and the asset name.
    Click("Debugged (QA_Dbg)");
  }
  bool Drawn(const FString& Label) { return Proxy()->FindItem(EImGuiItemKind::Button, Label) != nullptr; }

  bool bClient = false;
  // Must stay declared before Assets: members are initialised in declaration order, and Assets is
  // built from this pointer.
  UQD_QuestAsset* Quest;
  QuestTest::FScopedQuestAssets Assets;
  UQD_QuestStateSubsystem* Subsystem = nullptr;
};

TEST_F(QuestDebugWindow, DecompleteThenActivateRestartsAQuest) {
  OpenQuest();
  // ImGui hides the text after ## and uses it to keep equal labels apart; here it is the quest
  // tag.
  Click("Activate##QuestTest.Dbg");
  AQD_QuestReplicationActor* Actor = QuestTest::Actor(World);
  // Nodes keep the order in which DebugQuest added them: 0 is Start, 1 the verb, 2 End.
  const FQD_QuestObjective V{Quest->GetQuestTag(), Quest->AllNodes[1]->NodeID};
  ASSERT_TRUE(Actor->IsObjectiveActive(V));
  // The verb is the only objective, so completing it carries the quest through End to completed.
  Click("[+]##" + V.Objective.ToString());
  ASSERT_TRUE(Actor->IsQuestCompleted(Quest->GetQuestTag()));

  Click("Decomplete##QuestTest.Dbg");
  // Decompleting clears the objective as well as the quest, which lets the next activation make
  // the verb active again.
  EXPECT_TRUE(Actor->IsQuestPendingActivation(Quest->GetQuestTag()));
  EXPECT_FALSE(Actor->IsObjectiveCompleted(V));
  Click("Activate##QuestTest.Dbg");
  EXPECT_TRUE(Actor->IsQuestActive(Quest->GetQuestTag()));
  EXPECT_TRUE(Actor->IsObjectiveActive(V));

  // Deactivate lets the quest start again from its triggers; Finish completes it.
  Click("Deactivate##QuestTest.Dbg");
  EXPECT_TRUE(Actor->IsQuestPendingActivation(Quest->GetQuestTag()));
  EXPECT_FALSE(Actor->IsObjectiveActive(V));
  Click("Activate##QuestTest.Dbg");
  Click("Finish##QuestTest.Dbg");
  EXPECT_TRUE(Actor->IsQuestCompleted(Quest->GetQuestTag()));
}

class QuestDebugWindowOnClient : public QuestDebugWindow {
 protected:
  QuestDebugWindowOnClient() { bClient = true; }
};

TEST_F(QuestDebugWindowOnClient, ShowsNoButtons) {
  OpenQuest();
  EXPECT_FALSE(Drawn("Activate##QuestTest.Dbg"));
  // Finding this text shows that the quest's details were drawn, so the missing button is not
  // merely the result of an empty window.
  EXPECT_NE(Proxy()->FindItem(EImGuiItemKind::Text, "Triggers:"), nullptr);
}

}  // namespace
