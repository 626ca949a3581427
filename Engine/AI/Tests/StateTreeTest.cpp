// State trees: runs move between states on completion and on events, a run without its context
// data fails to start, the blueprint task's object lives only while its state is active, and
// the AI controller's focus slots.

#include <gtest/gtest.h>

#include "AI/StateTree.h"
#include "AI/StateTreeTaskBlueprintBase.h"
#include "Framework/AIController.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {
// Ends its state with a fixed result after a number of ticks; records what happened.
struct FScriptedTask : TStateTreeTask<FScriptedTask> {
  // InTicks of 0 completes the task as it enters; 2 lets the second Tick return the result.
  FScriptedTask(TArray<FString>* InLog, int32 InTicks, EStateTreeRunStatus InResult) : Log(InLog), Ticks(InTicks), Result(InResult) {}
  EStateTreeRunStatus EnterState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult&) override {
    Log->push_back("enter " + Context.GetActiveStateName().ToString());
    return Ticks == 0 ? Result : EStateTreeRunStatus::Running;
  }
  EStateTreeRunStatus Tick(FStateTreeExecutionContext&, float) override {
    // Ticked is not reset on entry, so a state entered again goes on from the old count. With
    // Ticks = 2 the first call returns Running, the second and any later one the result.
    return ++Ticked >= Ticks ? Result : EStateTreeRunStatus::Running;
  }
  void ExitState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult&) override { Log->push_back("exit"); }
  // Not owned: the log must exist for as long as the task can be entered or left.
  TArray<FString>* Log;
  int32 Ticks = 0;
  int32 Ticked = 0;
  EStateTreeRunStatus Result;
};

// Finishes with success on its first tick, so one tick of the tree is enough to leave its state.
class UProbeTask : public UStateTreeTaskBlueprintBase {
  QD_CLASS(UProbeTask, UStateTreeTaskBlueprintBase)
  void ReceiveTick(float) override { FinishTask(true); }
};
}  // namespace
QD_IMPLEMENT_CLASS(UProbeTask, QDAITests) {}

namespace {

class StateTreeTest : public FEngineTestFixture {};

// Names the same tag on each call, which is what lets the sent event match the transition.
FGameplayTag TestTag() { return UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Test.StateTree.Flee")); }

// Builds a loop between Wander and Rest with a way out through Flee, and drives it one tick at a
// time so that each transition can be checked alone.
TEST_F(StateTreeTest, RunsFollowCompletionAndEventTransitions) {
  TArray<FString> Log;
  UStateTree* Tree = NewObject<UStateTree>();
  const int32 Wander = Tree->AddState("Wander");
  const int32 Rest = Tree->AddState("Rest");
  const int32 Flee = Tree->AddState("Flee");
  Tree->AddTask(Wander, std::make_shared<FScriptedTask>(&Log, 2, EStateTreeRunStatus::Succeeded));
  Tree->AddTask(Rest, std::make_shared<FScriptedTask>(&Log, 1, EStateTreeRunStatus::Failed));
  Tree->AddTask(Flee, std::make_shared<FScriptedTask>(&Log, 0, EStateTreeRunStatus::Succeeded));
  // NextState follows the order in which states were added: Wander leads to Rest without naming
  // it.
  Tree->AddTransition(Wander, {EStateTreeTransitionTrigger::OnStateSucceeded, {}, EStateTreeTransitionType::NextState, NAME_None});
  Tree->AddTransition(Wander, {EStateTreeTransitionTrigger::OnEvent, TestTag(), EStateTreeTransitionType::GotoState, "Flee"});
  Tree->AddTransition(Rest, {EStateTreeTransitionTrigger::OnStateFailed, {}, EStateTreeTransitionType::GotoState, "Wander"});
  // Leads to no state: the run itself ends with Succeeded.
  Tree->AddTransition(Flee, {EStateTreeTransitionTrigger::OnStateCompleted, {}, EStateTreeTransitionType::Succeeded, NAME_None});
  ASSERT_TRUE(Tree->Compile());

  FStateTreeInstanceData Data;
  // The tree stands in as the context's owner, since these tasks ask for no actor.
  FStateTreeExecutionContext Context(*Tree, *Tree, Data);
  EXPECT_EQ(Context.Start(nullptr, 1), EStateTreeRunStatus::Running);
  // Wander's task needs two ticks. This one leaves it running; the next succeeds, and the run is
  // in Rest before that call returns.
  EXPECT_EQ(Context.Tick(0.1f), EStateTreeRunStatus::Running);
  EXPECT_EQ(Context.Tick(0.1f), EStateTreeRunStatus::Running);  // Wander succeeded: Rest
  EXPECT_EQ(Context.GetActiveStateName(), FName("Rest"));
  EXPECT_EQ(Context.Tick(0.1f), EStateTreeRunStatus::Running);  // Rest failed: Wander again
  EXPECT_EQ(Context.GetActiveStateName(), FName("Wander"));
  EXPECT_EQ(Data.LastTransition.TargetState, Wander);
  EXPECT_EQ(Data.LastTransition.SourceState, Rest);

  // An event moves the run before the tasks tick; Flee completes as it enters, and so the tree.
  Context.SendEvent(TestTag());
  // The event takes the run to Flee before Wander's task can tick again. Flee's task takes 0
  // ticks, so entering it, completing it and ending the tree fit in one call.
  EXPECT_EQ(Context.Tick(0.1f), EStateTreeRunStatus::Succeeded);
  // Each state is left before the next is entered, and the last "exit" shows that the end of the
  // run leaves Flee too.
  const TArray<FString> Expected = {"enter Wander", "exit", "enter Rest", "exit", "enter Wander", "exit", "enter Flee", "exit"};
  EXPECT_EQ(Log, Expected);
  EXPECT_EQ(Context.Tick(0.1f), EStateTreeRunStatus::Succeeded) << "a finished run stays finished";
  Tree->MarkAsGarbage();
}

TEST_F(StateTreeTest, ARunWithoutRequiredContextFailsAndScriptTasksLiveWithTheirState) {
  UStateTree* Tree = NewObject<UStateTree>();
  // The schema is what makes context data a requirement: the start fails with the actor alone and
  // succeeds once the controller is set as well.
  Tree->Schema = NewObject<UStateTreeAIComponentSchema>(Tree);
  Tree->AddTask(Tree->AddState("Probe"), std::make_shared<FStateTreeBlueprintTaskWrapper>(UProbeTask::StaticClass()));
  ASSERT_TRUE(Tree->Compile());
  AActor* Owner = World->SpawnActor<AActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  // Shared by both runs, so the second start also shows that a failed one leaves the instance data
  // usable.
  FStateTreeInstanceData Data;
  {
    FStateTreeExecutionContext Context(*Owner, *Tree, Data);
    EXPECT_TRUE(Context.SetContextDataByName("Actor", Owner));
    EXPECT_FALSE(Context.SetContextDataByName("Unknown", Owner));
    EXPECT_EQ(Context.Start(), EStateTreeRunStatus::Failed) << "no AI controller";
  }
  auto* Controller = World->SpawnActor<AAIController>(FVector::ZeroVector, FRotator::ZeroRotator);
  FStateTreeExecutionContext Context(*Owner, *Tree, Data);
  Context.SetContextDataByName("Actor", Owner);
  Context.SetContextDataByName("AIController", Controller);
  ASSERT_EQ(Context.Start(), EStateTreeRunStatus::Running);
  // The cast relies on the tree having a single task, of the wrapper type added above.
  auto* Wrapper = static_cast<FStateTreeBlueprintTaskWrapper*>(Data.ActiveTasks[0].get());
  // Held weakly, so the test does not keep the object alive and can watch it go.
  TWeakObjectPtr<UStateTreeTaskBlueprintBase> Object = Wrapper->Instance.Get();
  ASSERT_TRUE(Object.IsValid());
  EXPECT_EQ(Object->GetOwnerActor(), Owner);
  EXPECT_EQ(Object->GetWorld(), World);
  EXPECT_EQ(Context.Tick(0.1f), EStateTreeRunStatus::Succeeded);
  // The object is looked at one frame after the run succeeded, not straight after Tick.
  TickFrames(1);
  EXPECT_FALSE(Object.IsValid()) << "the object goes with its state";
  Tree->MarkAsGarbage();
}

TEST_F(StateTreeTest, FocusTakesTheHighestSetSlot) {
  auto* Controller = World->SpawnActor<AAIController>(FVector::ZeroVector, FRotator::ZeroRotator);
  AActor* Target = World->SpawnActor<AActor>(FVector(100, 0, 0), FRotator::ZeroRotator);
  Controller->SetFocalPoint(FVector(1, 2, 3), EAIFocusPriority::Move);
  EXPECT_EQ(Controller->GetFocalPoint(), FVector(1, 2, 3));
  // Without a priority the focus goes to the Gameplay slot, as clearing that slot below removes it
  // again.
  Controller->SetFocus(Target);
  EXPECT_EQ(Controller->GetFocusActor(), Target);
  EXPECT_EQ(Controller->GetFocalPoint(), Target->GetActorLocation());
  // Clearing one slot leaves the others alone, so the point (1, 2, 3) set under Move comes through
  // again.
  Controller->ClearFocus(EAIFocusPriority::Gameplay);
  EXPECT_EQ(Controller->GetFocusActor(), nullptr);
  EXPECT_EQ(Controller->GetFocalPoint(), FVector(1, 2, 3));
  Controller->ClearFocus(EAIFocusPriority::Move);
  // With no slot set, the largest double in X marks that there is no focal point.
  EXPECT_EQ(Controller->GetFocalPoint().X, std::numeric_limits<double>::max());
}

}  // namespace
