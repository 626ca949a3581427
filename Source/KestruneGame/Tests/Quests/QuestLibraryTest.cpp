// The quest function library's objective bundles, and the script utilities.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KestruneGame/Quests/QD_QuestFunctionLibrary.h"
#include "QuestNetFixture.h"
#include "Script/ScriptBindRegistry.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using EDisplay = EQD_QuestObjectiveEntryDisplayType;

// Checks how the function library sorts a quest's objectives into bundles for display, and how a
// script utility reports a value's struct type. The first test changes quests on the server, ticks
// the net so that the state replicates, and reads the bundles in the client's world; each change
// needs that tick before the next read. An objective that leads to a join is grouped with the
// others feeding it, and the group moves from active to completed as a whole. The second test
// needs no world and calls a bound function through the script registry.
TEST_F(QuestNet, BundlesGroupObjectivesByTheirJoinWithLockedOnesLast) {
  // Start -> A, B; A, B, C -> And -> End. C is never activated.
  UQD_QuestAsset* Quest = QuestTest::NewQuestAsset("QA_Bundles", QuestTest::Tag("Bundles"));
  FQD_QuestGraphBuilder B(Quest);
  auto* S = B.AddNode<UQD_QuestStartNode>(FName("Start"));
  UQD_CommonGraphNode* NodeA = QuestTest::AddVerb(B, "A")->GetVerbNode();
  UQD_CommonGraphNode* NodeB = QuestTest::AddVerb(B, "B")->GetVerbNode();
  UQD_CommonGraphNode* NodeC = QuestTest::AddVerb(B, "C")->GetVerbNode();
  auto* Join = B.AddNode<UQD_QuestFlowNode>(FName("Join"));
  auto* E = B.AddNode<UQD_QuestEndNode>(FName("End"));
  B.Link(S, NodeA);
  B.Link(S, NodeB);
  // C is linked to the join but has no predecessor, so activating the quest leaves it locked while
  // it still counts as a branch.
  for (UQD_CommonGraphNode* N : {NodeA, NodeB, NodeC}) B.Link(N, Join);
  B.Link(Join, E);
  ASSERT_EQ(B.Compile(), EQD_CompilationState::Compiled);
  UQD_QuestAsset* Loose = Linear("Loose", {"V"});
  Start({Quest, Loose});
  const FGameplayTag Tag = Quest->GetQuestTag();
  Server->ActivateQuest(Tag, Player);
  Server->ActivateQuest(Loose->GetQuestTag(), Player);
  Server->CompleteObjective(Tag, NodeA->NodeID, Player, false);
  Net->Tick(3);

  // Read on the client, from the replicated state.
  UWorld* World = Client();
  TArray<FQD_ActiveObjectiveBundle> Active = UQD_QuestFunctionLibrary::GetActiveObjectivesBundleFromQuest(World, Quest);
  // All three verbs lead to the same join, so they share one bundle although their states differ.
  ASSERT_EQ(Num(Active), 1);
  EXPECT_TRUE(Active[0].bUsesFlow);
  EXPECT_EQ(Active[0].FlowType, EQD_QuestFlowType::And);
  EXPECT_THAT(Active[0].ObjectiveBundle,
              ElementsAre(FQD_ActiveObjectiveBundleEntry{EDisplay::Completed, NodeA->NodeID},
                          FQD_ActiveObjectiveBundleEntry{EDisplay::Active, NodeB->NodeID},
                          FQD_ActiveObjectiveBundleEntry{EDisplay::Locked, NodeC->NodeID}));
  // A feeds a join still open: it is not in the completed bundle yet.
  EXPECT_THAT(UQD_QuestFunctionLibrary::GetCompletedObjectivesBundleFromQuest(World, Quest), IsEmpty());

  // A quest without joins: one loose bundle.
  TArray<FQD_ActiveObjectiveBundle> LooseBundles = UQD_QuestFunctionLibrary::GetActiveObjectivesBundleFromQuest(World, Loose);
  ASSERT_EQ(Num(LooseBundles), 1);
  EXPECT_FALSE(LooseBundles[0].bUsesFlow);
  EXPECT_THAT(LooseBundles[0].ObjectiveBundle,
              ElementsAre(FQD_ActiveObjectiveBundleEntry{EDisplay::Active, Objective(Loose, "V").Objective}));

  // Once every branch is done the join leaves the active bundles for the completed one.
  Server->CompleteObjective(Tag, NodeB->NodeID, Player, true);
  // C can be completed without ever having been active. The And needs all three branches, so this
  // is the call that closes it.
  Server->CompleteObjective(Tag, NodeC->NodeID, Player, true);
  Net->Tick(3);
  EXPECT_THAT(UQD_QuestFunctionLibrary::GetActiveObjectivesBundleFromQuest(World, Quest), IsEmpty());
  TArray<FQD_ActiveObjectiveBundle> Completed = UQD_QuestFunctionLibrary::GetCompletedObjectivesBundleFromQuest(World, Quest);
  ASSERT_EQ(Num(Completed), 1);
  EXPECT_THAT(Completed[0].ObjectiveBundle,
              ElementsAre(FQD_ActiveObjectiveBundleEntry{EDisplay::Completed, NodeA->NodeID},
                          FQD_ActiveObjectiveBundleEntry{EDisplay::Completed, NodeB->NodeID},
                          FQD_ActiveObjectiveBundleEntry{EDisplay::Completed, NodeC->NodeID}));

  // A missing quest or world gives an empty list, so callers need no check of their own before
  // asking.
  EXPECT_THAT(UQD_QuestFunctionLibrary::GetActiveObjectivesBundleFromQuest(World, nullptr), IsEmpty());
  EXPECT_THAT(UQD_QuestFunctionLibrary::GetActiveObjectivesBundleFromQuest(nullptr, Quest), IsEmpty());
  EXPECT_THAT(UQD_QuestAssetScriptMixinLibrary::GetStartActions(nullptr), IsEmpty());
}

TEST(QuestScriptUtilities, GetScriptClassNamesTheStructOfAValueAndRefusesOthers) {
  FScriptBindRegistry& Registry = FScriptBindRegistry::Get();
  Registry.CallBinds();
  const FScriptBoundFunction* Function = Registry.FindGlobalFunction("", FName("GetScriptClass"));
  ASSERT_NE(Function, nullptr);
  // In AngelScript ?&in accepts any type and hands over a type id with the address, so the
  // signature cannot keep out an int; the function has to refuse it when called.
  EXPECT_EQ(Function->Declaration, "UScriptStruct GetScriptClass(const ?&in Struct)");

  int32 Number = 3;
  // Starts out non-null, so that finding null after the refused call proves the result was
  // overwritten.
  UScriptStruct* Result = FGameplayTag::StaticStruct();
  // The value goes in as an address with its type id beside it; the two lists have to match in
  // order and length.
  FScriptGeneric IntCall(nullptr, {&Number}, {QD::Script::TypeId_Int32}, &Result);
  const FScriptCallResult IntResult = Registry.Call(Function, IntCall);
  EXPECT_TRUE(IntResult.bException);
  EXPECT_EQ(IntResult.Exception, "Not a valid USTRUCT");
  EXPECT_EQ(Result, nullptr);

  FGameplayTag Tag;
  // The same call with a struct's type id, which the registry supplies, gives back that struct's
  // type.
  FScriptGeneric TagCall(nullptr, {&Tag}, {Registry.TypeIdOf<FGameplayTag>()}, &Result);
  EXPECT_FALSE(Registry.Call(Function, TagCall).bException);
  EXPECT_EQ(Result, FGameplayTag::StaticStruct());
}

}  // namespace
