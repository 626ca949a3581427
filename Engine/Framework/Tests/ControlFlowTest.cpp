/*
 * Checks that a control flow runs its queued steps in order and moves on only when the current
 * step's node is continued. A step meant to finish continues its node at once; a step meant to
 * wait stores the node outside its lambda for the test to continue later. The last test covers the
 * lookup that ties flows to an owner object.
 */
#include <gtest/gtest.h>

#include "Framework/ControlFlow.h"
#include "Framework/ControlFlowStatics.h"
#include "Object/UObjectGlobals.h"

namespace {

TEST(ControlFlowTest, StepsRunInOrderAndAHeldStepWaitsForItsNode) {
  auto Flow = std::make_shared<FControlFlow>("Flow");
  TArray<FString> Ran;
  FControlFlowNodeRef Held;
  Flow->QueueStep("A", [&](FControlFlowNodeRef Node) {
    Ran.push_back("A");
    Node->ContinueFlow();
  });
  Flow->QueueStep("B", [&](FControlFlowNodeRef Node) {
    Ran.push_back("B");
    Node->SetDescription("waiting in B");
    Held = Node;
  });
  Flow->QueueStep("C", [&](FControlFlowNodeRef Node) {
    Ran.push_back("C");
    Node->ContinueFlow();
  });
  // Returns once B keeps its node: A and B have run, C has not.
  Flow->ExecuteFlow();
  EXPECT_EQ(Ran, (TArray<FString>{"A", "B"}));
  EXPECT_TRUE(Flow->IsRunning());
  EXPECT_EQ(Flow->GetCurrentStepDescription(), "waiting in B");
  // C runs inside this call, so no tick is needed.
  Held->ContinueFlow();
  Held->ContinueFlow();  // only the first call counts
  EXPECT_EQ(Ran, (TArray<FString>{"A", "B", "C"}));
  EXPECT_FALSE(Flow->IsRunning());
  EXPECT_EQ(Flow->NumInQueue(), 0);
}

TEST(ControlFlowTest, ResetMakesTheOldRunsNodesInert) {
  auto Flow = std::make_shared<FControlFlow>("Flow");
  FControlFlowNodeRef Held;
  int32 Later = 0;
  Flow->QueueStep("Hold", [&](FControlFlowNodeRef Node) { Held = Node; });
  Flow->QueueStep("Later", [&](FControlFlowNodeRef Node) { ++Later; });
  Flow->ExecuteFlow();
  Flow->Reset();
  // This node belongs to the run that Reset ended, so Later must not start.
  Held->ContinueFlow();
  EXPECT_EQ(Later, 0);
  EXPECT_FALSE(Flow->IsRunning());
}

TEST(ControlFlowTest, FlowsAreFoundByOwnerAndNameAndGoWithTheirOwner) {
  UObject* Owner = NewObject<UObject>();
  UObject* Other = NewObject<UObject>();
  std::shared_ptr<FControlFlow> Flow = FControlFlowStatics::Create(Owner, "GameFlow");
  ASSERT_NE(Flow, nullptr);
  // Names match whatever their case.
  EXPECT_EQ(FControlFlowStatics::Find(Owner, "gameflow"), Flow);
  EXPECT_EQ(FControlFlowStatics::Find(Other, "GameFlow"), nullptr);
  EXPECT_EQ(FControlFlowStatics::Create(nullptr, "GameFlow"), nullptr);
  const int32 Before = FControlFlowStatics::NumFlows();
  Owner->MarkAsGarbage();
  // Flow still holds a reference, so the count falls because the owner is garbage, not because the
  // last pointer went.
  EXPECT_EQ(FControlFlowStatics::NumFlows(), Before - 1);
  Other->MarkAsGarbage();
}

}  // namespace
