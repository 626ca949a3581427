// How the server moves quests through their graphs: flow joins, completion preflights, verbs
// that complete at once, and the start-condition logic with its debug descriptions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QuestNetFixture.h"

using ::testing::ElementsAre;

namespace {

// Start -> V1, V2 -> Join(FlowType) -> After -> End
UQD_QuestAsset* Joined(const FString& Name, EQD_QuestFlowType FlowType) {
  // One name gives both the asset and its tag: Joined("Or", ...) makes asset QA_Or with tag
  // QuestTest.Or. The two tests use different names, so neither the packages nor the tags collide.
  UQD_QuestAsset* Quest = QuestTest::NewQuestAsset("QA_" + Name, QuestTest::Tag(Name));
  FQD_QuestGraphBuilder B(Quest);
  auto* S = B.AddNode<UQD_QuestStartNode>(FName("Start"));
  UQD_CommonGraphNode* V1 = QuestTest::AddVerb(B, "V1")->GetVerbNode();
  UQD_CommonGraphNode* V2 = QuestTest::AddVerb(B, "V2")->GetVerbNode();
  auto* Join = B.AddNode<UQD_QuestFlowNode>(FName("Join"));
  Join->QuestFlowType = FlowType;
  // After needs two events, which leaves a state between started and done: one event shows as 1/2
  // and the quest stays active. With a count of 1 the And test could not look at the partial
  // state.
  UQD_CommonGraphNode* After = QuestTest::AddVerb(B, "After", 2)->GetVerbNode();
  auto* E = B.AddNode<UQD_QuestEndNode>(FName("End"));
  B.Link(S, V1);
  B.Link(S, V2);
  B.Link(V1, Join);
  B.Link(V2, Join);
  B.Chain({Join, After, E});
  // Compiling comes last, once the nodes, links and flow type are in place.
  B.Compile();
  return Quest;
}

TEST_F(QuestNet, AnOrJoinTakesTheFirstBranchAndClosesTheOther) {
  UQD_QuestAsset* Quest = Joined("Or", EQD_QuestFlowType::Or);
  Start({Quest});
  const FGameplayTag Tag = Quest->GetQuestTag();
  Server->ActivateQuest(Tag, Player);
  // The join is reached from V1's node in the quest rather than from the builder, which is gone
  // once Joined returns.
  auto* Flow = Cast<UQD_QuestFlowNode>(VerbOf(Quest, "V1")->GetVerbNode()->GetFirstOutgoingFlowNode());
  // Asked with V1 the join would hold; on its own it does not yet.
  EXPECT_TRUE(Flow->IsSatisfied(Net->GetServerWorld(), Objective(Quest, "V1").Objective));
  EXPECT_FALSE(Flow->CanEnter(Net->GetServerWorld()));

  // The checks below all depend on this step having been accepted, hence ASSERT rather than
  // EXPECT.
  ASSERT_TRUE(Server->CompleteObjective(Tag, Objective(Quest, "V1").Objective, Player, false));
  EXPECT_TRUE(ServerActor->IsObjectiveCompleted(Objective(Quest, "V1")));
  // The branch not taken is closed by force: completed, its world state removed, not advanced.
  EXPECT_TRUE(ServerActor->IsObjectiveCompleted(Objective(Quest, "V2")));
  EXPECT_EQ(VerbOf(Quest, "V2")->RemoveCalls, 1);
  // ElementsAre compares the whole list, so this also shows that V1 and V2 have left the active
  // objectives.
  EXPECT_THAT(ServerActor->GetActiveObjectivesForQuest(Tag), ElementsAre(Objective(Quest, "After")));
  Net->Tick(3);
  EXPECT_THAT(QuestTest::Actor(Client())->GetActiveObjectivesForQuest(Tag), ElementsAre(Objective(Quest, "After")));
}

TEST_F(QuestNet, AnAndJoinWaitsForEveryBranch) {
  UQD_QuestAsset* Quest = Joined("And", EQD_QuestFlowType::And);
  Start({Quest});
  const FGameplayTag Tag = Quest->GetQuestTag();
  Server->ActivateQuest(Tag, Player);
  // Completing by name moves one branch at a time. An emitted event would not do here: both verbs
  // listen to the same category and need one event, so it would finish V1 and V2 together and the
  // wait could not be seen.
  Server->CompleteObjective(Tag, Objective(Quest, "V1").Objective, Player, false);
  EXPECT_FALSE(ServerActor->IsObjectiveActive(Objective(Quest, "After")));
  EXPECT_TRUE(ServerActor->IsObjectiveActive(Objective(Quest, "V2")));
  Server->CompleteObjective(Tag, Objective(Quest, "V2").Objective, Player, false);
  EXPECT_TRUE(ServerActor->IsObjectiveActive(Objective(Quest, "After")));

  // The verb counts events: the representation follows each one, the second completes it.
  QuestTest::Emit(Net->GetServerWorld(), Player);
  // Kept in a local because GetPtr points into the struct. It gives null when the struct holds
  // another type, so that is asserted before Count is read.
  const FInstancedStruct State = ServerActor->GetQuestObjectiveState(Objective(Quest, "After"));
  ASSERT_NE(State.GetPtr<FQD_QuestCountState>(), nullptr);
  EXPECT_EQ(State.GetPtr<FQD_QuestCountState>()->Count, 1);
  // The text is the count over the required count: one event of After's two gives 1/2. The client
  // must reach the same text from its own world's state after the ticks.
  EXPECT_EQ(Quest->GetObjectiveState(Net->GetServerWorld(), Objective(Quest, "After").Objective).ToString(), "1/2");
  Net->Tick(3);
  EXPECT_EQ(Quest->GetObjectiveState(Client(), Objective(Quest, "After").Objective).ToString(), "1/2");
  QuestTest::Emit(Net->GetServerWorld(), Player);
  EXPECT_TRUE(ServerActor->IsQuestCompleted(Tag));
  EXPECT_FALSE(ServerActor->IsQuestActive(Tag));
  // Every verb of the completed quest removed its world state.
  EXPECT_EQ(VerbOf(Quest, "After")->RemoveCalls, 2);
}

TEST_F(QuestNet, APreflightThatFailsLeavesEverythingAsItWas) {
  UQD_QuestAsset* Blocked = Linear("Blocked", {"V"});
  // The end node is the outer, so the action's path name runs through the quest. The log check
  // below needs that path to tell which action refused.
  auto* Refuse = NewObject<UQuestTestAction>(Blocked->GetEndNode(), FName("Refuse"));
  Refuse->bAllowed = false;
  Blocked->GetEndNode()->CompletionActions.push_back(Refuse);
  UQD_QuestAsset* NullStart = Linear("NullStart", {"V"});
  // A null entry among the start actions blocks the start instead of being passed over; the end of
  // the test checks this.
  Cast<UQD_QuestStartNode>(NullStart->StartNode.Get())->StartActions.push_back(nullptr);
  Start({Blocked, NullStart});

  Server->ActivateQuest(Blocked->GetQuestTag(), Player);
  // Cleared so that the message found next must come from this event and not from the activation.
  Log.Clear();
  QuestTest::Emit(Net->GetServerWorld(), Player);
  EXPECT_TRUE(Log.Contains("Quest step blocked by action preflight: " + Refuse->GetPathName()));
  EXPECT_TRUE(ServerActor->IsObjectiveActive(Objective(Blocked, "V")));
  EXPECT_TRUE(ServerActor->IsQuestActive(Blocked->GetQuestTag()));
  // Once the action allows it, the next event completes the quest.
  Refuse->bAllowed = true;
  QuestTest::Emit(Net->GetServerWorld(), Player);
  EXPECT_TRUE(ServerActor->IsQuestCompleted(Blocked->GetQuestTag()));
  // One execution over two attempts: the preflight asks K2_CanExecute first, and the refused
  // attempt ran nothing.
  EXPECT_EQ(Refuse->Executions, 1);
  EXPECT_EQ(Refuse->LastPlayer, Player);

  Server->ActivateQuest(NullStart->GetQuestTag(), Player);
  // None stands for the null action. The log was not cleared, but the earlier message carries a
  // path name and cannot match this one. The quest stays pending and does not become active
  // halfway.
  EXPECT_TRUE(Log.Contains("Quest step blocked by action preflight: None"));
  EXPECT_TRUE(ServerActor->IsQuestPendingActivation(NullStart->GetQuestTag()));
}

TEST_F(QuestNet, AVerbThatCompletesAtOnceFinishesTheQuestWithoutAnnouncingItsStart) {
  UQD_QuestAsset* Quick = Linear("Quick", {"V"});
  // Set before the activation, since K2_ShouldComplete hands this flag back when the verb is
  // asked.
  VerbOf(Quick, "V")->bCompleteAtOnce = true;
  Start({Quick});
  auto* ClientListener = NewObject<UQuestTestListener>();
  // Bound before the activation so that no event is missed. Without a subsystem the listener
  // records no tracking events, which keeps the expected list to the actor's own.
  ClientListener->BindTo(QuestTest::Actor(Client()), nullptr);
  Server->ActivateQuest(Quick->GetQuestTag(), Player);
  EXPECT_TRUE(ServerActor->IsQuestCompleted(Quick->GetQuestTag()));
  Net->Tick(3);
  // The list is exact and in arrival order. It has no "Activated QuestTest.Quick", although the
  // objective's own activation is still announced.
  EXPECT_THAT(ClientListener->Events,
              ElementsAre("ObjectiveActivated", "Representation", "ObjectiveCompleted", "Completed QuestTest.Quick"));
  EXPECT_FALSE(Server->GetCurrentlyTrackedQuest().IsValid());
  ClientListener->MarkAsGarbage();
}

TEST_F(QuestNet, StartConditionsDescribeAndDecideFromTheReplicatedState) {
  UQD_QuestAsset* A = Linear("CondA", {"V"});
  UQD_QuestAsset* Gated = Linear("Gated", {"V"});
  auto* StartNode = Cast<UQD_QuestStartNode>(Gated->StartNode.Get());
  auto* And = NewObject<UQD_QuestStartCondition_And>(StartNode);
  auto* NeedsA = NewObject<UQD_QuestStartCondition_CompletedQuest>(And);
  NeedsA->QuestTag = A->GetQuestTag();
  auto* Or = NewObject<UQD_QuestStartCondition_Or>(And);
  // CondB and CondC exist as tags alone: no quest with them is started, so these two conditions
  // cannot be met in this test.
  for (const char* Name : {"CondB", "CondC"}) {
    auto* Needs = NewObject<UQD_QuestStartCondition_CompletedQuest>(Or);
    Needs->QuestTag = QuestTest::Tag(Name);
    Or->Conditions.push_back(Needs);
  }
  Or->Conditions.push_back(nullptr);
  // Both lists carry a null entry. Nulls leave no line in the description, do not fail the And and
  // do not satisfy the Or.
  And->Conditions = {NeedsA, nullptr, Or};
  StartNode->StartConditions.push_back(And);
  Start({A, Gated});

  // Four dashes are added per level: the And's children get four, the Or's children eight.
  EXPECT_EQ(And->GetDebugConditionContext(Net->GetServerWorld()).ToString(),
            "AND: \n----Requires completed quest: QuestTest.CondA\n----OR: \n--------Requires completed quest: "
            "QuestTest.CondB\n--------Requires completed quest: QuestTest.CondC");
  EXPECT_FALSE(Server->AreStartConditionsMet(Gated->GetQuestTag()));
  Server->ActivateQuest(A->GetQuestTag(), Player);
  Server->CompleteQuest(A->GetQuestTag(), Player);
  EXPECT_FALSE(Server->AreStartConditionsMet(Gated->GetQuestTag()));  // the Or still fails
  // The same condition object now sits in both lists, and the change counts at once, because the
  // conditions are evaluated on each query. And sees CondA completed, and Or passes through its
  // last entry.
  Or->Conditions.push_back(NeedsA);
  EXPECT_TRUE(Server->AreStartConditionsMet(Gated->GetQuestTag()));
  Net->Tick(3);
  // The client decides from its own world, so A's completion has to arrive there first.
  EXPECT_TRUE(And->IsConditionMet(Client()));

  // Empty logic, and the script base's default.
  EXPECT_TRUE(NewObject<UQD_QuestStartCondition_And>()->IsConditionMet(Net->GetServerWorld()));
  // An empty And holds because nothing in it fails; an empty Or does not because nothing in it
  // passes.
  EXPECT_FALSE(NewObject<UQD_QuestStartCondition_Or>()->IsConditionMet(Net->GetServerWorld()));
  EXPECT_FALSE(NewObject<UQD_QuestStartCondition_CompletedQuest>()->IsConditionMet(nullptr));
  auto* Finished = NewObject<UQD_QuestStartTrigger_FinishedQuest>();
  Finished->QuestTag = A->GetQuestTag();
  EXPECT_EQ(Finished->DescribeCallback(nullptr).ToString(), "Finish quest: QuestTest.CondA");
  FQD_QuestTrigger_FinishedQuest Other;
  Other.QuestTag = Gated->GetQuestTag();
  // The trigger waits for CondA and the payload names Gated, so it must not fire.
  EXPECT_FALSE(Finished->ProcessTrigger(nullptr, FInstancedStruct::Make(Other)));
}

}  // namespace
