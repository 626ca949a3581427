// Players in dialogue scenes over the net driver: the camera blend and the widget on the world
// clock, possession, the end of a scene for every player, choices from participants only,
// stale choices, switching scenes, and the quests' "Triggers.DialogueFinished".

#include <gtest/gtest.h>

#include "Core/Logging.h"
#include "Framework/GameModeBase.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerCameraManager.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Dialogue/QD_DialogueScene.h"
#include "KestruneGame/Dialogue/QD_DialogueSubsystem.h"
#include "KestruneGame/Dialogue/QD_PlayerDialogueComponent.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_CallbackSubsystem.h"
#include "QD_DialogueParticipantInterface.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

// Takes two players through a dialogue scene over the network and follows it on the server, in
// each player's dialogue component and in the client's widget. Entering on the server takes the
// pawn away and starts a camera blend on the client, and the first line and the widget come after
// 1.5 seconds. Choices go from the client's component to the server with the revision they were
// made on. When a player leaves or the scene ends, pawn and camera go back. The fixture supplies a
// widget that records its lines and a callback that collects the finish reports.
class ADialoguePlayerTestParticipant : public AActor, public IQD_DialogueParticipantInterface {
  QD_CLASS(ADialoguePlayerTestParticipant, AActor)
  ADialoguePlayerTestParticipant() {
    bReplicates = true;
    bAlwaysRelevant = true;
  }
  FGameplayTag GetParticipantTag() const override { return Tag; }
  FGameplayTag Tag;
};
QD_IMPLEMENT_CLASS(ADialoguePlayerTestParticipant, KestruneGameTests) { QD_PROPERTY(R, Tag).Replicated(); }

// Shows what it was told: the text of every line pushed into it.
class UDialoguePlayerTestWidget : public UQD_DialogueWidget {
  QD_CLASS(UDialoguePlayerTestWidget, UQD_DialogueWidget)
  void UpdateDialogueLine(const FQD_DialogueLineContext& NewLine) override { Lines.push_back(NewLine.Line.Line.ToString()); }
  // Keeps repeats, so a line that is pushed a second time shows up as a longer list.
  TArray<FString> Lines;
};
QD_IMPLEMENT_CLASS(UDialoguePlayerTestWidget, KestruneGameTests) {}

// Selects the player controller class that carries the dialogue component, which ServerSide and
// ClientSide look up on it.
class ADialoguePlayerTestGameMode : public AGameModeBase {
  QD_CLASS(ADialoguePlayerTestGameMode, AGameModeBase)
  ADialoguePlayerTestGameMode() { PlayerControllerClass = AKestrunePlayerController::StaticClass(); }
};
QD_IMPLEMENT_CLASS(ADialoguePlayerTestGameMode, KestruneGameTests) {}

namespace {

FText Text(const char* S) { return FText::FromString(S); }

class DialoguePlayerNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Elder = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Dialogue.Participant.Elder"));
    // Start -> Offer (one line; "Yes" -> Thanks, "No" -> Quit). Thanks has no way on.
    Package = CreatePackage("/Game/DialogueTests/DA_SceneOffer");
    Dialogue = NewObject<UQD_Dialogue>(Package, FName("DA_SceneOffer"));
    Dialogue->SetFlags(RF_Public | RF_Standalone);
    auto* Start = Add<UQD_DialogueStartNode>("Start");
    Offer = AddContent("Offer", "Will you help?");
    Offer->Choices = {{Text("Yes")}, {Text("No")}};
    auto* Thanks = AddContent("Thanks", "Thank you.");
    auto* Quit = Add<UQD_DialogueQuitNode>("Quit");
    Link(Start, Offer);
    // The two slots lead to different endings. "Yes" goes to Thanks, which runs out of nodes and
    // sends a finish report, while "No" goes to a quit node, which ends the scene without one.
    Link(Offer, Thanks, 0);
    Link(Offer, Quit, 1);
    Dialogue->StartNode = Start;
    Dialogue->CompilationState = EQD_CompilationState::Compiled;

    // The settings are a class default object shared by the whole process, so the old widget class
    // is saved for TearDown. The change comes before the network starts, so the test class is in
    // place when the players are created.
    auto* Settings = const_cast<UQD_DialogueSettings*>(GetDefault<UQD_DialogueSettings>());
    SavedWidget = Settings->DialogueWidget;
    Settings->DialogueWidget = TSoftClassPtr<UQD_DialogueWidget>(UDialoguePlayerTestWidget::StaticClass());

    FNetTestOptions Options;
    Options.NumClients = 2;
    Options.GameModeClass = ADialoguePlayerTestGameMode::StaticClass();
    Options.bCreateGameInstances = true;
    Net = std::make_unique<FNetTestFixture>(Options);
    ASSERT_TRUE(Net->Start());
    Server = Net->GetServerWorld();
    NPC = Server->SpawnActor<ADialoguePlayerTestParticipant>();
    NPC->Tag = Elder;
    for (int32 I = 0; I < 2; ++I) {
      auto* Pawn = Server->SpawnActor<APawn>();
      Pawn->SetReplicates(true);
      // Possession is decided on the server. Pawns keeps each pawn so that a test can check that a
      // player gets the same one back.
      ServerPC(I)->Possess(Pawn);
      Pawns.push_back(Pawn);
    }
    Net->Tick(3);
    if (auto* Bus = UQD_CallbackSubsystem::Get(Server)) {
      // Listens in the server's world. The payload is lent for the call only, so it is copied into
      // Emitted. The callback captures the fixture, which outlives that world because TearDown
      // resets Net first.
      Bus->RegisterNativeCallback(KestruneGameplayTags::TAG_Triggers_DialogueFinished, FTriggerPayload_DialogueFinished::StaticStruct(),
                                  FQD_NativeCallbackDelegate::CreateLambda([this](UWorld*, const FInstancedStruct& Payload) {
                                    if (const auto* Finished = Payload.GetPtr<FTriggerPayload_DialogueFinished>()) {
                                      Emitted.push_back(*Finished);
                                    }
                                  }));
    }
  }
  void TearDown() override {
    Net.reset();
    // Without this the test widget would stay set for whatever runs later in the same process.
    const_cast<UQD_DialogueSettings*>(GetDefault<UQD_DialogueSettings>())->DialogueWidget = SavedWidget;
    Dialogue->ClearFlags(RF_Standalone);
    Dialogue->MarkAsGarbage();
    Package->MarkAsGarbage();
  }
  template <class T>
  T* Add(const char* Name) {
    auto* Node = NewObject<T>(Dialogue, FName(Name));
    Dialogue->AllNodes.push_back(Node);
    return Node;
  }
  UQD_DialogueContentNode* AddContent(const char* Name, const char* Line) {
    auto* Node = Add<UQD_DialogueContentNode>(Name);
    Node->Speaker = Elder;
    Node->Lines.push_back({Text(Line), {}, {}});
    return Node;
  }
  static void Link(UQD_CommonGraphNode* From, UQD_CommonGraphNode* To, int32 Slot = 0) {
    if (Num(From->OutgoingNodes) <= Slot) From->OutgoingNodes.resize(Slot + 1);
    From->OutgoingNodes[Slot].OutgoingNodes.push_back(To);
    To->IngoingNodes.push_back(From);
  }
  APlayerController* ServerPC(int32 I) const { return Net->GetServerPlayerController(I); }
  APlayerController* ClientPC(int32 I) const { return Net->GetClientPlayerController(I); }
  UQD_PlayerDialogueComponent* ServerSide(int32 I) const { return ServerPC(I)->FindComponentByClass<UQD_PlayerDialogueComponent>(); }
  UQD_PlayerDialogueComponent* ClientSide(int32 I) const { return ClientPC(I)->FindComponentByClass<UQD_PlayerDialogueComponent>(); }
  // Only creates the scene: no player is in it until EnterDialogueScene is called. A refused
  // creation comes back as null.
  AQD_DialogueScene* CreateScene() {
    auto* Subsystem = Server->GetSubsystem<UQD_DialogueSubsystem>();
    return Cast<AQD_DialogueScene>(Subsystem->CreateDialogueInstance(Dialogue, AQD_DialogueScene::StaticClass(), ServerPC(0), {NPC}));
  }
  void TickSeconds(double Seconds) {
    // Waits on the server's world clock, since the blend is timed in seconds and not in ticks. The
    // small tolerance below stops rounding from costing one more tick.
    const double Until = Server->GetTimeSeconds() + Seconds;
    ASSERT_TRUE(Net->TickUntil([&] { return Server->GetTimeSeconds() >= Until - 1e-6; }, 2000));
  }
  // Entered by player 0 (and player 1 as a spectator when asked) and past the camera blend.
  AQD_DialogueScene* SceneAtOffer(bool bWithSpectator = false) {
    AQD_DialogueScene* Scene = CreateScene();
    EXPECT_NE(Scene, nullptr);
    Scene->EnterDialogueScene(ServerPC(0), true);
    // The flag tells the roles apart: with true a player may choose, with false the player only
    // watches.
    if (bWithSpectator) Scene->EnterDialogueScene(ServerPC(1), false);
    // This is 0.1 seconds past the 1.5 second blend, so the scene has left its start node and is
    // speaking the offer.
    TickSeconds(1.6);
    EXPECT_EQ(Scene->GetCurrentNode(), Offer);
    return Scene;
  }
  // What the client's widget was told last.
  FString ClientLine(int32 I) const {
    // There is no widget during the blend or outside a scene. The placeholder then makes a
    // comparison fail with a readable text where following a null pointer would crash.
    auto* Widget = Cast<UDialoguePlayerTestWidget>(ClientSide(I)->GetDialogueWidget());
    return Widget && !Widget->Lines.empty() ? Widget->Lines.back() : FString("<no widget>");
  }

  FLogCapture Log;
  FGameplayTag Elder;
  UPackage* Package = nullptr;
  UQD_Dialogue* Dialogue = nullptr;
  UQD_DialogueContentNode* Offer = nullptr;
  TSoftClassPtr<UQD_DialogueWidget> SavedWidget;
  std::unique_ptr<FNetTestFixture> Net;
  UWorld* Server = nullptr;
  ADialoguePlayerTestParticipant* NPC = nullptr;
  TArray<APawn*> Pawns;
  TArray<FTriggerPayload_DialogueFinished> Emitted;
};

TEST_F(DialoguePlayerNetTest, TheFirstLineAndTheWidgetComeAfterTheBlendAndThePawnReturnsAtTheEnd) {
  AQD_DialogueScene* Scene = CreateScene();
  ASSERT_NE(Scene, nullptr);
  // Taken before entering, so the later wait counts from the entry, whatever time the checks in
  // between have used.
  const double Entered = Server->GetTimeSeconds();
  Scene->EnterDialogueScene(ServerPC(0), true);
  EXPECT_EQ(ServerPC(0)->GetPawn(), nullptr) << "the server takes the pawn out of control at once";
  TickSeconds(0.2);

  auto* Replica = Net->FindReplica(0, Scene);
  ASSERT_NE(Replica, nullptr);
  EXPECT_EQ(ClientSide(0)->GetDialogueScene(), Replica);
  EXPECT_TRUE(ClientSide(0)->IsDialogueParticipant());
  EXPECT_EQ(ClientSide(0)->GetBoundController(), ClientPC(0));
  APlayerCameraManager* Camera = ClientPC(0)->PlayerCameraManager.Get();
  ASSERT_NE(Camera, nullptr);
  // The view target changes at once and only the blend takes time, so both can be checked 0.2
  // seconds in.
  EXPECT_EQ(Camera->GetViewTarget(), Replica);
  EXPECT_FLOAT_EQ(Camera->GetBlendParams().BlendTime, 1.5f);
  EXPECT_EQ(Camera->GetBlendParams().BlendFunction, VTBlend_EaseInOut);
  EXPECT_FLOAT_EQ(Camera->GetBlendParams().BlendExp, 2.f);
  EXPECT_TRUE(Camera->GetBlendParams().bLockOutgoing);
  // While this is on, the controller picks its own view target when possession changes, which
  // would pull the camera away from the scene.
  EXPECT_FALSE(ClientPC(0)->bAutoManageActiveCameraTarget);
  EXPECT_EQ(ClientSide(0)->GetDialogueWidget(), nullptr) << "no widget while the camera blends";
  EXPECT_EQ(ClientSide(1)->GetDialogueScene(), nullptr) << "the other player is not in the scene";

  // Waits for what is left until 1.4 seconds after the entry, about 1.2 at this point. The further
  // 0.3 leads to about 1.7, so the checks fall on both sides of the 1.5 second mark.
  TickSeconds(Entered + 1.4 - Server->GetTimeSeconds());
  EXPECT_NE(Scene->GetCurrentNode(), Offer) << "no line before 1.5 s";
  EXPECT_EQ(ClientSide(0)->GetDialogueWidget(), nullptr);
  TickSeconds(0.3);
  EXPECT_EQ(Scene->GetCurrentNode(), Offer);
  EXPECT_EQ(ClientLine(0), "Will you help?");

  ClientSide(0)->AdvanceDialogue(0, Replica ? Cast<AQD_DialogueScene>(Replica)->GetState().Revision : 0);
  Net->Tick(4);
  EXPECT_EQ(ClientLine(0), "Thank you.");
  EXPECT_TRUE(Emitted.empty());

  // Thanks has no output, so this advance ends the dialogue by running out of nodes.
  ClientSide(0)->AdvanceDialogue(0, Cast<AQD_DialogueScene>(Replica)->GetState().Revision);
  Net->Tick(4);
  EXPECT_TRUE(Scene->HasEnded());
  ASSERT_EQ(Emitted.size(), 1u) << "running out of nodes reports once";
  EXPECT_EQ(Emitted[0].Dialogue.Get(), Dialogue);
  EXPECT_EQ(Emitted[0].PlayerContext.Get(), ServerPC(0)->GetPlayerState<APlayerState>());
  // What the entry took away has to be back by now: the pawn, the automatic view target, and a
  // component without scene or widget.
  EXPECT_EQ(ServerPC(0)->GetPawn(), Pawns[0]) << "repossessed at the finish";
  EXPECT_EQ(ClientSide(0)->GetDialogueScene(), nullptr);
  EXPECT_EQ(ClientSide(0)->GetDialogueWidget(), nullptr);
  EXPECT_TRUE(ClientPC(0)->bAutoManageActiveCameraTarget);
}

TEST_F(DialoguePlayerNetTest, AQuitNodeReportsNothingAndASpectatorCannotChoose) {
  AQD_DialogueScene* Scene = SceneAtOffer(/*bWithSpectator=*/true);
  auto* Replica = Cast<AQD_DialogueScene>(Net->FindReplica(1, Scene));
  ASSERT_NE(Replica, nullptr);
  EXPECT_FALSE(ClientSide(1)->IsDialogueParticipant());
  EXPECT_EQ(ClientLine(1), "Will you help?") << "a spectator sees the lines";

  // The choice and the revision are both valid, so the spectator's role is the only thing that can
  // stop this.
  ClientSide(1)->AdvanceDialogue(1, Replica->GetState().Revision);
  // Even a forged call from the spectator's client moves nothing.
  ClientSide(1)->Server_AdvanceDialogue(Replica, 1, Replica->GetState().Revision);
  Net->Tick(4);
  EXPECT_EQ(Scene->GetCurrentNode(), Offer);
  EXPECT_FALSE(Scene->HasEnded());

  // The very choice refused to the spectator is accepted from the participant and ends the scene
  // for both players.
  ClientSide(0)->AdvanceDialogue(1, Scene->GetState().Revision);
  Net->Tick(4);
  EXPECT_TRUE(Scene->HasEnded());
  EXPECT_TRUE(Emitted.empty()) << "a quit node reports nothing";
  for (int32 I = 0; I < 2; ++I) {
    EXPECT_EQ(ServerSide(I)->GetDialogueScene(), nullptr) << I;
    EXPECT_EQ(ClientSide(I)->GetDialogueScene(), nullptr) << I;
    EXPECT_EQ(ServerPC(I)->GetPawn(), Pawns[I]) << I;
  }
}

TEST_F(DialoguePlayerNetTest, InterruptingEndsTheSceneForAParticipantAndOnlyLeavesForASpectator) {
  AQD_DialogueScene* Scene = SceneAtOffer(/*bWithSpectator=*/true);
  // The same call means different things by role: a spectator only leaves, while a participant
  // aborts the dialogue for everyone in the scene.
  ClientSide(1)->InterruptDialogue();
  Net->Tick(4);
  EXPECT_EQ(ClientSide(1)->GetDialogueScene(), nullptr) << "the spectator left";
  EXPECT_EQ(ServerPC(1)->GetPawn(), Pawns[1]);
  EXPECT_FALSE(Scene->HasEnded()) << "the dialogue goes on for the participant";
  EXPECT_NE(ClientSide(0)->GetDialogueScene(), nullptr);

  // The spectator comes back so that the participant's interrupt can be seen to end the scene for
  // both. This also shows that a player who left may enter again.
  Scene->EnterDialogueScene(ServerPC(1), false);
  Net->Tick(4);
  ClientSide(0)->InterruptDialogue();
  Net->Tick(4);
  EXPECT_TRUE(Scene->HasEnded());
  EXPECT_TRUE(Emitted.empty()) << "an abort reports nothing";
  for (int32 I = 0; I < 2; ++I) {
    EXPECT_EQ(ClientSide(I)->GetDialogueScene(), nullptr) << I;
    EXPECT_EQ(ClientSide(I)->GetDialogueWidget(), nullptr) << I;
    EXPECT_EQ(ServerPC(I)->GetPawn(), Pawns[I]) << I;
  }
}

TEST_F(DialoguePlayerNetTest, AStaleChoiceIsRefusedAndTheWidgetShowsTheCurrentLineAgain) {
  AQD_DialogueScene* Scene = SceneAtOffer();
  auto* Widget = Cast<UDialoguePlayerTestWidget>(ClientSide(0)->GetDialogueWidget());
  ASSERT_NE(Widget, nullptr);
  // The refreshed line reads the same as the one already shown, so only a longer list can prove
  // that it was pushed again.
  const size_t Before = Widget->Lines.size();
  // One step behind, as if the player had chosen while looking at an earlier line.
  ClientSide(0)->AdvanceDialogue(0, Scene->GetState().Revision - 1);
  Net->Tick(4);
  EXPECT_EQ(Scene->GetCurrentNode(), Offer);
  ASSERT_EQ(Widget->Lines.size(), Before + 1) << "Client_RefreshDialogue pushed the line again";
  EXPECT_EQ(Widget->Lines.back(), "Will you help?");
}

TEST_F(DialoguePlayerNetTest, EnteringASecondSceneFirstLeavesTheFirstOnBothMachines) {
  AQD_DialogueScene* First = SceneAtOffer();
  AQD_DialogueScene* Second = CreateScene();
  ASSERT_NE(Second, nullptr);
  // Nothing leaves the first scene beforehand, so entering has to do it. The pawn must still be
  // out of control afterwards, because the player goes straight from one scene into the other.
  Second->EnterDialogueScene(ServerPC(0), true);
  Net->Tick(4);
  EXPECT_EQ(ServerSide(0)->GetDialogueScene(), Second);
  EXPECT_EQ(ClientSide(0)->GetDialogueScene(), Net->FindReplica(0, Second));
  EXPECT_EQ(ClientSide(0)->GetDialogueWidget(), nullptr) << "the new scene blends first";
  EXPECT_EQ(ServerPC(0)->GetPawn(), nullptr);

  // Events of the scene left behind no longer reach the player.
  First->AbortDialogue();
  Net->Tick(4);
  // If the component were still bound to the first scene, the abort would clear its scene and give
  // the pawn back. Both have to stay as the second scene left them.
  EXPECT_EQ(ClientSide(0)->GetDialogueScene(), Net->FindReplica(0, Second));
  EXPECT_EQ(ServerPC(0)->GetPawn(), nullptr);
}

TEST_F(DialoguePlayerNetTest, WithoutAWidgetClassTheSceneStillRunsWithCameraAndPossession) {
  // Cleared on this client's component after the network is up, so the other player and the shared
  // settings keep their widget class.
  ClientSide(0)->DialogueWidgetClass = nullptr;
  AQD_DialogueScene* Scene = SceneAtOffer();
  EXPECT_EQ(ClientSide(0)->GetDialogueWidget(), nullptr);
  // Enabled means that the scene has reached the point where a widget is due, not that one exists.
  EXPECT_TRUE(ClientSide(0)->IsDialogueWidgetEnabled());
  EXPECT_FALSE(ClientPC(0)->bAutoManageActiveCameraTarget);
  EXPECT_EQ(ServerPC(0)->GetPawn(), nullptr);
  ClientSide(0)->AdvanceDialogue(0, Cast<AQD_DialogueScene>(Net->FindReplica(0, Scene))->GetState().Revision);
  Net->Tick(4);
  // Compared by name, because the fixture keeps no pointer to this node.
  EXPECT_EQ(Scene->GetCurrentNode()->GetName(), "Thanks");
}

TEST_F(DialoguePlayerNetTest, ADestroyedSceneOnTheClientIsLoggedAndIgnored) {
  Log.Clear();
  // Called directly with null, which is how a reference to a scene that no longer exists on the
  // client arrives. The component has to log it and stay without a scene.
  ClientSide(0)->Client_EnterDialogueScene(nullptr, true);
  EXPECT_TRUE(Log.Contains(
      "Invalid dialogue scene in: UQD_PlayerDialogueComponent::Client_EnterDialogueScene_Implementation"));
  EXPECT_EQ(ClientSide(0)->GetDialogueScene(), nullptr);
}

}  // namespace
