// The quest state on a server and its clients, joined by the net driver: the replication actor,
// loading, tracking and progression.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QuestNetFixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Runs quests on a real server with one client and compares the two sides. Most tests build quests
// with Linear, hand them to Start, act through the server's subsystem or its replication actor,
// and tick the net before reading the client. Listeners record delegate calls as strings, so the
// tests can check which events fired and in what order. Server state can be read straight after a
// call, but client state only after the ticks.
TEST_F(QuestNet, AQuestThatIsNotCompiledIsRefusedWithItsName) {
  UQD_QuestAsset* Good = Linear("Good", {"V"});
  UQD_QuestAsset* Warned = Linear("Warned", {"V"});
  // Linear has already compiled the graph, so only the stored state differs from Good. A warning
  // is enough to be refused: the quest has to be Compiled.
  Warned->CompilationState = EQD_CompilationState::Warning;
  Start({Good, Warned});
  EXPECT_TRUE(Log.Contains("Cannot initiate quest [QA_Warned] because its compile state is not valid"));
  EXPECT_EQ(Server->GetQuestAssetByTag(Warned->GetQuestTag()), nullptr);
  EXPECT_EQ(Server->GetQuestAssetByTag(Good->GetQuestTag()), Good);
  // Server and client run in one process and share the asset, so both look-ups return the same
  // pointer.
  EXPECT_EQ(QuestTest::Quests(Client())->GetQuestAssetByTag(Good->GetQuestTag()), Good);
}

TEST_F(QuestNet, TheClientFindsTheActorOnceItReplicatesAndHearsActivations) {
  UQD_QuestAsset* A = Linear("ActA", {"V"});
  UQD_QuestAsset* B = Linear("ActB", {"V"});
  // Does by hand what Start would do, because Start offers no way to set the SpawnLevelActors
  // callback used below.
  Assets = std::make_unique<QuestTest::FScopedQuestAssets>(TArray<UQD_QuestAsset*>{A, B});
  // Each client world, as it is made: nothing has replicated to it yet.
  bool bNoActorAtFirst = false;
  auto* ClientListener = NewObject<UQuestTestListener>();
  // Only a local variable points to the listener while the worlds start up, so rooting keeps the
  // garbage collector from taking it.
  ClientListener->AddToRoot();
  FNetTestOptions Options;
  Options.NumClients = 1;
  Options.SpawnLevelActors = [&](UWorld& World) {
    // The callback runs for the server's world as well, where the check for a missing actor is not
    // wanted.
    if (World.GetNetMode() != NM_Client) return;
    bNoActorAtFirst = QuestTest::Actor(&World) == nullptr;
    // There is no actor to bind yet, so only the subsystem is listened to; it announces the actor
    // when that arrives.
    ClientListener->BindTo(nullptr, QuestTest::Quests(&World));
  };
  Net = std::make_unique<FNetTestFixture>(Options);
  ASSERT_TRUE(Net->Start());
  ASSERT_TRUE(QuestTest::WaitForQuests(*Net));
  EXPECT_TRUE(bNoActorAtFirst);
  EXPECT_THAT(ClientListener->Events, ElementsAre("ActorAvailable"));
  ClientListener->RemoveFromRoot();
  AQD_QuestReplicationActor* ClientActor = QuestTest::Actor(Client());
  EXPECT_EQ(ClientActor, Net->FindReplica(0, QuestTest::Actor(Net->GetServerWorld())));

  // Start was bypassed, so the fixture's members are still null and have to be filled here.
  Server = QuestTest::Quests(Net->GetServerWorld());
  Player = Net->GetServerPlayerController(0)->GetPlayerState<APlayerState>();
  auto* ServerListener = NewObject<UQuestTestListener>();
  ServerListener->BindTo(QuestTest::Actor(Net->GetServerWorld()), Server);
  // Drops ActorAvailable, then listens to the replicated actor itself, so that what follows is
  // what the client hears of the activations.
  ClientListener->Events.clear();
  ClientListener->BindTo(ClientActor, nullptr);

  // Two quests start with nothing tracked: both machines track the first.
  Server->ActivateQuest(A->GetQuestTag(), Player);
  Server->ActivateQuest(B->GetQuestTag(), Player);
  Net->Tick(3);
  EXPECT_THAT(ServerListener->Events, ::testing::Contains("Activated QuestTest.ActA"));
  EXPECT_THAT(ServerListener->Events, ::testing::Contains("Activated QuestTest.ActB"));
  EXPECT_THAT(ClientListener->Events, ::testing::Contains("Activated QuestTest.ActA"));
  EXPECT_THAT(ClientListener->Events, ::testing::Contains("Activated QuestTest.ActB"));
  EXPECT_EQ(Server->GetCurrentlyTrackedQuest(), A->GetQuestTag());
  EXPECT_EQ(QuestTest::Quests(Client())->GetCurrentlyTrackedQuest(), A->GetQuestTag());
  EXPECT_THAT(ClientActor->GetActiveQuests(), ElementsAre(A->GetQuestTag(), B->GetQuestTag()));
  // One verb in each of the two quests.
  EXPECT_EQ(Num(ClientActor->GetActiveObjectives()), 2);
  ClientListener->MarkAsGarbage();
  ServerListener->MarkAsGarbage();
}

TEST_F(QuestNet, TrackQuestAcceptsOnlyAChangeToAnActiveQuestOrNone) {
  UQD_QuestAsset* A = Linear("TrackA", {"V"});
  UQD_QuestAsset* B = Linear("TrackB", {"V"});
  Start({A, B});
  Server->ActivateQuest(A->GetQuestTag(), Player);
  // Activating a quest while none is tracked also tracks it, which the first refusal below relies
  // on.
  ASSERT_EQ(Server->GetCurrentlyTrackedQuest(), A->GetQuestTag());
  auto* Listener = NewObject<UQuestTestListener>();
  Listener->BindTo(nullptr, Server);
  EXPECT_FALSE(Server->TrackQuest(A->GetQuestTag()));  // already tracked
  EXPECT_FALSE(Server->TrackQuest(B->GetQuestTag()));  // not active
  // A refused call must not announce anything, so listeners hear only real changes.
  EXPECT_THAT(Listener->Events, IsEmpty());
  // An invalid tag stands for no quest: it is accepted although it is not active, because it
  // changes what is tracked.
  EXPECT_TRUE(Server->TrackQuest(FGameplayTag()));
  EXPECT_THAT(Listener->Events, ElementsAre("Tracked " + FGameplayTag().ToString()));
  EXPECT_FALSE(Server->GetCurrentlyTrackedQuest().IsValid());
  Listener->MarkAsGarbage();
}

TEST_F(QuestNet, MulticastsAddOnlyWhatIsMissing) {
  UQD_QuestAsset* A = Linear("McA", {"V"});
  Start({A});
  const FGameplayTag Tag = A->GetQuestTag();
  // Ready for turn-in only while active, and once.
  ServerActor->MC_MarkQuestReadyForTurnIn(Tag);
  // The call made before activation is dropped, not remembered: the quest has to be marked again
  // once active.
  EXPECT_FALSE(ServerActor->IsQuestReadyForTurnIn(Tag));
  Server->ActivateQuest(Tag, Player);
  ServerActor->MC_MarkQuestReadyForTurnIn(Tag);
  // The second call finds the tag already listed and must leave a single entry.
  ServerActor->MC_MarkQuestReadyForTurnIn(Tag);
  EXPECT_THAT(ServerActor->GetQuestsReadyForTurnIn(), ElementsAre(Tag));
  Net->Tick(3);
  EXPECT_THAT(QuestTest::Actor(Client())->GetQuestsReadyForTurnIn(), ElementsAre(Tag));

  // An objective already active is not added again, but its events still fire.
  auto* Listener = NewObject<UQuestTestListener>();
  Listener->BindTo(ServerActor, nullptr);
  const FQD_QuestObjective V = Objective(A, "V");
  // V became active with the quest, so this repeats an activation: the list stays at one entry
  // while both events are sent again.
  ServerActor->MC_ActivateObjective(V, FInstancedStruct());
  EXPECT_EQ(Num(ServerActor->GetActiveObjectives()), 1);
  EXPECT_THAT(Listener->Events, ElementsAre("ObjectiveActivated", "Representation"));

  // The aux state stays on the server.
  EXPECT_TRUE(ServerActor->GetQuestObjectiveAuxState(V).IsValid());
  EXPECT_TRUE(QuestTest::Actor(Client())->IsObjectiveActive(V));
  // The client has the objective and its replicated state, so only the aux state is held back.
  EXPECT_FALSE(QuestTest::Actor(Client())->GetQuestObjectiveAuxState(V).IsValid());
  EXPECT_TRUE(QuestTest::Actor(Client())->GetQuestObjectiveState(V).IsValid());

  // Completing a quest ready for turn-in takes it off that list.
  ServerActor->MC_CompleteQuest(Tag, Player);
  EXPECT_THAT(ServerActor->GetQuestsReadyForTurnIn(), IsEmpty());
  Listener->MarkAsGarbage();
}

TEST_F(QuestNet, FinishingAQuestStartsItsFollowUpBeforeTheClientHearsOfTheCompletion) {
  UQD_QuestAsset* A = Linear("FinA", {"V"});
  UQD_QuestAsset* B = Linear("FinB", {"W"});
  // The start node is the outer of both the trigger and the condition, as they are members owned
  // by it. The trigger starts B when A finishes, and the condition lets B start only once A counts
  // as completed.
  auto* Trigger = NewObject<UQD_QuestStartTrigger_FinishedQuest>(B->StartNode.Get());
  Trigger->QuestTag = A->GetQuestTag();
  Cast<UQD_QuestStartNode>(B->StartNode.Get())->Triggers.push_back(Trigger);
  auto* Condition = NewObject<UQD_QuestStartCondition_CompletedQuest>(B->StartNode.Get());
  Condition->QuestTag = A->GetQuestTag();
  Cast<UQD_QuestStartNode>(B->StartNode.Get())->StartConditions.push_back(Condition);
  // Comes after the start node is filled in, so the quests are complete when the server loads
  // them.
  Start({A, B});
  auto* ClientListener = NewObject<UQuestTestListener>();
  ClientListener->BindTo(QuestTest::Actor(Client()), nullptr);

  Server->ActivateQuest(A->GetQuestTag(), Player);
  QuestTest::Emit(Net->GetServerWorld(), Player);  // completes A's only objective
  EXPECT_TRUE(ServerActor->IsQuestCompleted(A->GetQuestTag()));
  // Nothing has ticked since the event, so A's completion and B's start both happened within that
  // one call.
  EXPECT_TRUE(ServerActor->IsQuestActive(B->GetQuestTag()));
  EXPECT_TRUE(ServerActor->IsObjectiveActive(Objective(B, "W")));
  Net->Tick(3);
  const TArray<FString>& Events = ClientListener->Events;
  const auto ActivatedB = std::find(Events.begin(), Events.end(), "Activated QuestTest.FinB");
  const auto CompletedA = std::find(Events.begin(), Events.end(), "Completed QuestTest.FinA");
  ASSERT_NE(ActivatedB, Events.end());
  // Both must be found before they are compared: a missing completion would be the end iterator,
  // and any found activation would count as earlier than it.
  ASSERT_NE(CompletedA, Events.end());
  // Events are stored in order of arrival, so the lower iterator is the one heard first. The
  // server needed A completed for B's condition, yet the client hears of B first.
  EXPECT_LT(ActivatedB, CompletedA);
  // Finishing cleared tracking on the server; B was activated before that and then tracked.
  EXPECT_EQ(Server->GetCurrentlyTrackedQuest(), B->GetQuestTag());
  ClientListener->MarkAsGarbage();
}

}  // namespace
