// Creature brains on a server with a client watching: the behaviour tree holds through world
// start-up and then ticks at its significance's rate, a brain switch waits a frame and for the
// state tree to stop, the state-tree brain's gates and log lines, and the script task's interval.

#include <gtest/gtest.h>

#include "AI/StateTree.h"
#include "BtControls.h"
#include "BtDefinition.h"
#include "BtInstance.h"
#include "BtNodeDefinition.h"
#include "BtRuntimeNode.h"
#include "Framework/BehaviorTree.h"
#include "KestruneGame/AISystem/KestruneAIController.h"
#include "KestruneGame/AISystem/KestruneAIFunctionLibrary.h"
#include "KestruneGame/AISystem/QD_BtCharacterComponent.h"
#include "KestruneGame/AISystem/QD_CreatureCharacter.h"
#include "KestruneGame/AISystem/QD_StateTreeComponent.h"
#include "KestruneGame/AISystem/QD_StateTreeSchema.h"
#include "KestruneGame/AISystem/StateTree/Tasks/QD_StateTreeTaskBlueprintBase.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/KestruneSignificanceComponent.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneTestHelpers.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {
// Ticks of the test tree's one task, by the creature it thinks for.
TMap<const UObject*, int32>& TreeTicks() {
  // Created on first use and kept for the whole process. The keys are plain pointers that do not
  // keep a creature alive, so TearDown empties the map before a later creature can reuse an
  // address and inherit its count.
  static TMap<const UObject*, int32> Ticks;
  return Ticks;
}
}  // namespace

class UBrainTestTask : public UBtTask {
  QD_CLASS(UBrainTestTask, UBtTask)
  EBtResult Tick(double) override {
    // The first tick of a creature creates its entry at zero before adding one. As the task
    // returns Running, it stays the active task, and its count follows how often the tree was
    // ticked.
    ++TreeTicks()[GetContext()->GetOwner()];
    return EBtResult::Running;
  }
};

class UBrainTestTreeFactory : public UBtDefinitionFactory {
  QD_CLASS(UBrainTestTreeFactory, UBtDefinitionFactory)
  UBtDefinition* Build() override {
    // A sequence over one child that does not finish stays on that child, so the tree neither
    // completes nor restarts while the tests count.
    UBtNodeDefinition* Root = UBtNodeDefinition::MakeNode(UBtControl_Sequence::StaticClass(), "Root");
    Root->AddChild(UBtNodeDefinition::MakeNode(UBrainTestTask::StaticClass(), "Think"));
    auto* Definition = NewObject<UBtDefinition>();
    // A tree that does not compile gives null rather than a half-built definition.
    return Definition->Compile(Root) ? Definition : nullptr;
  }
};

// A state-tree task that runs until told otherwise.
class UBrainTestStateTask : public UStateTreeTaskBlueprintBase {
  QD_CLASS(UBrainTestStateTask, UStateTreeTaskBlueprintBase)
};

// Records the script tick's elapsed times.
class UIntervalTestTask : public UQD_StateTreeTaskBlueprintBase {
  QD_CLASS(UIntervalTestTask, UQD_StateTreeTaskBlueprintBase)
  void ReceiveTick(float DeltaTime) override { Ticks.push_back(DeltaTime); }
  // One entry per script tick. A test compares the size before and after a frame to learn whether
  // the script ran in it.
  TArray<float> Ticks;
};

QD_IMPLEMENT_CLASS(UBrainTestTask, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UBrainTestTreeFactory, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UBrainTestStateTask, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UIntervalTestTask, KestruneGameTests) {}

namespace {

// A brain data asset and the character asset that names it, kept alive for the test.
struct FBrainAssets {
  // Fills in both a behaviour-tree factory and a state tree whatever Kind is, so a test can switch
  // the brain later without new assets. Without a controller class, the test spawns the controller
  // itself and decides when it takes possession.
  FBrainAssets(EQD_BrainKind Kind, bool bWithController = true) {
    Behaviour = NewObject<UBehaviourComponentDataAsset>();
    Behaviour->BrainKind = Kind;
    Behaviour->ScriptableBehavior = UBrainTestTreeFactory::StaticClass();
    if (bWithController) Behaviour->AIController = AKestruneAIController::StaticClass();
    Tree = NewObject<UStateTree>();
    Tree->Schema = NewObject<UQD_StateTreeSchema>(Tree);
    // One state with one task that keeps running: the tree stays in Idle until it is stopped, so
    // IsRunning can be checked many frames later.
    Tree->AddTask(Tree->AddState("Idle"), std::make_shared<FStateTreeBlueprintTaskWrapper>(UBrainTestStateTask::StaticClass()));
    EXPECT_TRUE(Tree->Compile());
    Behaviour->BaseStateTree.StateTree = Tree;
    Character = NewObject<UCharacterPrimaryDataAsset>();
    Character->ComponentDataAssets = {Behaviour};
    // The members are raw pointers, which the garbage collector does not follow, so the root set
    // has to hold the objects between ticks.
    for (UObject* O : TArray<UObject*>{Behaviour, Tree, Character}) O->AddToRoot();
  }
  ~FBrainAssets() {
    for (UObject* O : TArray<UObject*>{Behaviour, Tree, Character}) {
      // Undoes the constructor's rooting first, since a rooted object would stay alive, and then
      // gives the object up for collection.
      O->RemoveFromRoot();
      O->MarkAsGarbage();
    }
  }
  UBehaviourComponentDataAsset* Behaviour = nullptr;
  UStateTree* Tree = nullptr;
  UCharacterPrimaryDataAsset* Character = nullptr;
};

AQD_CreatureCharacter* SpawnCreature(UWorld& World, const FBrainAssets& Assets, const FVector& Location,
                                     ESignificanceLevel Significance = ESignificanceLevel::HighSignificance) {
  FActorSpawnParameters Params;
  // Deferring opens a gap between SpawnActor and FinishSpawning. The data asset and the
  // significance level are set in that gap, so they are in place when construction completes and
  // the brain is chosen.
  Params.bDeferConstruction = true;
  auto* Creature = World.SpawnActor<AQD_CreatureCharacter>(Location, FRotator::ZeroRotator, Params);
  Creature->CharacterDataAsset = Assets.Character;
  Creature->GetSignificanceComponent()->SignificanceLevel = Significance;
  Creature->FinishSpawning(FTransform(FRotator::ZeroRotator, Location));
  return Creature;
}

int32 TicksOf(const AActor* Creature) {
  // Looks up with find rather than the index operator, so asking about a creature that has not
  // thought yet gives 0 without adding an entry.
  auto It = TreeTicks().find(Creature);
  return It != TreeTicks().end() ? It->second : 0;
}

class CreatureBrainNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override { return KestruneTest::GameNetOptions(1); }
  void TearDown() override {
    TreeTicks().clear();
    FNetTest::TearDown();
  }
  UWorld* Server() const { return Net->GetServerWorld(); }
};

TEST_F(CreatureBrainNetTest, BrainsHoldThroughStartupThenTickAtTheirSignificanceRate) {
  FBrainAssets Assets(EQD_BrainKind::ScriptableBehaviorTree);
  auto* Barrier = UQD_RestoreBarrierSubsystem::Get(Server());
  ASSERT_NE(Barrier, nullptr);
  // Start-up begins before the first spawn, so the creatures come into a world that is already
  // holding its brains.
  Barrier->BeginStartup();
  const ESignificanceLevel Levels[] = {ESignificanceLevel::HighSignificance, ESignificanceLevel::MediumSignificance,
                                       ESignificanceLevel::LowSignificance};
  // Expected ticks per simulated second, matched by index with Levels: 20 for high, 10 for medium
  // and 2 for low significance.
  const int32 PerSecond[] = {20, 10, 2};
  TArray<AQD_CreatureCharacter*> Creatures;
  for (int32 I = 0; I < 3; ++I) Creatures.push_back(SpawnCreature(*Server(), Assets, FVector(300.0 * I, 0, 100), Levels[I]));
  for (AQD_CreatureCharacter* Creature : Creatures) {
    ASSERT_NE(Cast<AKestruneAIController>(Creature->GetController()), nullptr);
    // Binding is not held back by start-up: right after the spawn the component knows its
    // controller and sits in its brain slot. What waits is the ticking of the tree.
    EXPECT_EQ(Creature->BtCharacterComponent->GetBoundController(), Creature->GetController());
    EXPECT_EQ(Cast<AAIController>(Creature->GetController())->GetBrainComponent(), Creature->BtCharacterComponent.Get());
    EXPECT_FALSE(Creature->StateTreeComponent->bAllowStateTreeExecution);
  }

  // Two simulated seconds, long enough for even the slowest creature to have ticked four times if
  // start-up did not hold it.
  Net->Tick(120);
  for (AQD_CreatureCharacter* Creature : Creatures) EXPECT_EQ(TicksOf(Creature), 0) << "the tree advanced during start-up";

  // Both the restored state and the generated geometry are reported before the barrier is asked to
  // finish, and it has to agree at once.
  Barrier->MarkPersistentStateRestored();
  Barrier->MarkGeneratedGeometryReady();
  ASSERT_TRUE(Barrier->TryFinishStartup());
  Net->Tick(60);  // the tree starts and settles into its rate
  // Counts from a baseline, so the ticks made while the tree settles do not matter. Over the next
  // 60 frames the high creature must gain exactly 20, one tick every third frame on average, and
  // the low one exactly 2.
  TArray<int32> Before;
  for (AQD_CreatureCharacter* Creature : Creatures) Before.push_back(TicksOf(Creature));
  Net->Tick(60);  // one simulated second
  for (int32 I = 0; I < 3; ++I) EXPECT_EQ(TicksOf(Creatures[I]) - Before[I], PerSecond[I]) << "significance " << I;

  // The client sees the creatures but its brains never run.
  for (AQD_CreatureCharacter* Creature : Creatures) {
    auto* Replica = Net->FindReplica(0, Creature);
    ASSERT_NE(Replica, nullptr);
    EXPECT_EQ(Replica->BtCharacterComponent->GetInstance(), nullptr);
    EXPECT_FALSE(Replica->StateTreeComponent->CanRunBrain());
    // An explicit request is refused on the replica too, not just the automatic start.
    EXPECT_FALSE(Replica->BtCharacterComponent->SelectBrain(EQD_BrainKind::LegacyStateTree, nullptr));
  }
}

TEST_F(CreatureBrainNetTest, ABrainSwitchWaitsAFrameAndForTheRunningStateTree) {
  FBrainAssets Assets(EQD_BrainKind::LegacyStateTree);
  AQD_CreatureCharacter* Creature = SpawnCreature(*Server(), Assets, FVector(0, 0, 100));
  UQD_BtCharacterComponent* Brain = Creature->BtCharacterComponent;
  UQD_StateTreeComponent* StateTree = Creature->StateTreeComponent;
  Net->Tick(2);
  ASSERT_TRUE(StateTree->IsRunning()) << "the state tree is the selected brain";
  EXPECT_EQ(Brain->GetSelectedBrain(), EQD_BrainKind::LegacyStateTree);

  // The request is accepted at once and already stops and bars the state tree, but the new brain
  // is not in place yet: the selection stays pending until a later frame carries it out.
  ASSERT_TRUE(Brain->SelectBrain(EQD_BrainKind::ScriptableBehaviorTree, UBrainTestTreeFactory::StaticClass()));
  EXPECT_FALSE(StateTree->IsRunning());
  EXPECT_FALSE(StateTree->bAllowStateTreeExecution);
  // Called by hand with no world tick in between. A full second of elapsed time does not complete
  // the switch, which shows that the wait is for a new frame and not for time to pass.
  Brain->Advance(1.0);  // another advance within the frame of the request
  EXPECT_TRUE(Brain->IsSelectionPending()) << "never carried out in the frame of the request";

  // Something started the state tree again: the switch waits for it.
  StateTree->bAllowStateTreeExecution = true;
  StateTree->RunStateTree();
  ASSERT_TRUE(StateTree->IsRunning());
  // Ten frames are more than the one-frame wait needs, so what still holds the switch is the
  // running state tree. The behaviour tree must not have ticked meanwhile, or two brains would
  // drive the creature at once.
  Net->Tick(10);
  EXPECT_TRUE(Brain->IsSelectionPending());
  EXPECT_EQ(TicksOf(Creature), 0);

  StateTree->StopStateTree();
  // With the state tree stopped, a single frame completes the switch, and the controller's brain
  // slot goes to the behaviour-tree component.
  Net->Tick(1);
  EXPECT_FALSE(Brain->IsSelectionPending());
  EXPECT_EQ(Brain->GetSelectedBrain(), EQD_BrainKind::ScriptableBehaviorTree);
  EXPECT_EQ(Cast<AAIController>(Creature->GetController())->GetBrainComponent(), Brain);
  Net->Tick(30);
  EXPECT_GT(TicksOf(Creature), 0) << "the behaviour tree runs after the switch";
  EXPECT_FALSE(StateTree->IsRunning());

  // Back to the state tree while a restore holds the creature: no start until it ends.
  ASSERT_TRUE(Brain->SelectBrain(EQD_BrainKind::LegacyStateTree, nullptr));
  // The restore begins after the request and does not block the selection, which completes within
  // the three frames. It blocks the start of the selected state tree.
  Brain->SetRestoring(true);
  Net->Tick(3);
  EXPECT_FALSE(Brain->IsSelectionPending());
  EXPECT_FALSE(StateTree->IsRunning());
  // Ending the restore starts the state tree within this call; no tick comes between it and the
  // check.
  Brain->SetRestoring(false);
  EXPECT_TRUE(StateTree->IsRunning());
}

TEST_F(CreatureBrainNetTest, AControllerDrivenByAnotherRunningBrainHoldsTheTreeUntilItIsFree) {
  FBrainAssets Assets(EQD_BrainKind::ScriptableBehaviorTree, /*bWithController=*/false);
  AQD_CreatureCharacter* Creature = SpawnCreature(*Server(), Assets, FVector(0, 0, 100));
  // The assets name no controller class, so this one is spawned apart from the creature. Its own
  // tree must be running before Possess, or the creature would find the brain slot free.
  auto* Controller = Server()->SpawnActor<AKestruneAIController>(FVector::ZeroVector, FRotator::ZeroRotator);
  Controller->BehaviourTree = NewObject<UBehaviorTree>(Controller);
  Controller->StartTreeLogic();  // the controller's own tree runs in its brain slot
  UBrainComponent* Other = Controller->GetBrainComponent();
  ASSERT_NE(Other, nullptr);
  ASSERT_TRUE(Other->IsRunning());
  Controller->Possess(Creature);
  Net->Tick(30);
  EXPECT_EQ(Controller->GetBrainComponent(), Other) << "the running brain keeps the slot";
  EXPECT_EQ(TicksOf(Creature), 0);
  // The conflict is recorded as a named stop source on the creature's component, so a maintainer
  // can see why the tree is held rather than just that it is.
  EXPECT_EQ(Creature->BtCharacterComponent->StopSources.count(FName("ControllerBrainConflict")), 1u);

  // Possession restarted the controller's tree in place, not in a second component.
  EXPECT_EQ(Cast<UBehaviorTreeComponent>(Other)->GetStartCount(), 2);
  // The order matters: the controller's tree is stopped before the second possession, so its
  // component no longer counts as a running brain when the creature claims the slot.
  Controller->StopTreeLogic();
  Controller->UnPossess();
  Controller->Possess(Creature);  // the next claim finds the slot free
  Net->Tick(30);
  EXPECT_EQ(Controller->GetBrainComponent(), Creature->BtCharacterComponent.Get());
  EXPECT_GT(TicksOf(Creature), 0);

  // Letting go of the controller gives it its previous brain back.
  Controller->UnPossess();
  // Other was stopped by then, which makes no difference: the slot returns to the component that
  // held it before the claim.
  EXPECT_EQ(Controller->GetBrainComponent(), Other);
  EXPECT_EQ(Creature->BtCharacterComponent->GetBoundController(), nullptr);
}

TEST_F(CreatureBrainNetTest, TheStateTreeBrainsGatesAndTheirLogLines) {
  FBrainAssets Assets(EQD_BrainKind::LegacyStateTree, /*bWithController=*/false);
  // The capture has to exist before the spawn, because the first expected line is logged while the
  // creature is being spawned without a controller.
  FLogCapture Log;
  AQD_CreatureCharacter* Creature = SpawnCreature(*Server(), Assets, FVector(0, 0, 100));
  UQD_StateTreeComponent* StateTree = Creature->StateTreeComponent;
  EXPECT_TRUE(Log.Contains("UQD_StateTreeComponent::RunStateTree When trying to run state tree, the AI Controller was not found"));
  EXPECT_FALSE(StateTree->IsRunning());

  auto* Controller = Server()->SpawnActor<AKestruneAIController>(FVector::ZeroVector, FRotator::ZeroRotator);
  Controller->Possess(Creature);
  UKestruneAbilitySystemComponent* Abilities = Creature->GetKestruneAbilitySystemComponent();
  // Adds the tag with a count of 2. The stop source must carry that count and not a mere flag, or
  // removing one of two stacked tags would look like removing both.
  Abilities->AddLooseGameplayTag(QD_Brains::BrainStopTag(), 2);
  EXPECT_EQ(Creature->BtCharacterComponent->StopSources[FName("BrainStopTag")], 2) << "the stack count, exactly";
  EXPECT_FALSE(StateTree->CanRunBrain());
  Abilities->RemoveLooseGameplayTag(QD_Brains::BrainStopTag(), 2);
  // The entry has to be gone, not left behind at zero.
  EXPECT_EQ(Creature->BtCharacterComponent->StopSources.count(FName("BrainStopTag")), 0u);
  // Death closes the gate on its own, with no stop tag present, and revival opens it again.
  Creature->SetIsDead(true);
  EXPECT_FALSE(StateTree->CanRunBrain());
  Creature->SetIsDead(false);
  ASSERT_TRUE(StateTree->CanRunBrain());
  // The gate is asserted open just before this call, so a failed start here would point to the run
  // itself and not to a leftover stop.
  StateTree->RunStateTree();
  EXPECT_TRUE(StateTree->IsRunning());
  EXPECT_EQ(StateTree->GetActiveStateName(), FName("Idle"));

  // Without a tree the run logs its second error.
  StateTree->StopStateTree();
  // The controller is still possessed, so the run gets past the controller check and reaches the
  // one for the missing tree.
  StateTree->SetStateTree(nullptr);
  StateTree->RunStateTree();
  EXPECT_TRUE(Log.Contains("UQD_StateTreeComponent::RunStateTree When trying to run state tree, the StateTreeRef was not found"));
}

TEST_F(CreatureBrainNetTest, StartingDuringStartupWaitsForTheWorldReadyEvent) {
  FBrainAssets Assets(EQD_BrainKind::LegacyStateTree);
  auto* Barrier = UQD_RestoreBarrierSubsystem::Get(Server());
  Barrier->BeginStartup();
  AQD_CreatureCharacter* Creature = SpawnCreature(*Server(), Assets, FVector(0, 0, 100));
  // Both ways of starting are tried while the world is still starting up; neither may get through,
  // and the wish to run must survive until the world is ready.
  Creature->StateTreeComponent->StartLogic();
  Creature->StateTreeComponent->RestartLogic();
  Net->Tick(5);
  EXPECT_FALSE(Creature->StateTreeComponent->IsRunning());
  Barrier->MarkPersistentStateRestored();
  Barrier->MarkGeneratedGeometryReady();
  ASSERT_TRUE(Barrier->TryFinishStartup());
  // Checked with no tick after TryFinishStartup: the start comes from finishing start-up itself,
  // not from a later frame that polls for it.
  EXPECT_TRUE(Creature->StateTreeComponent->IsRunning());
}

// Frames of 0.2 s: the script tick's elapsed times, frame by frame (0 = no script tick).
struct FIntervalCase {
  // Seconds between script ticks. A negative value makes the script run in each frame.
  float Interval;
  // One value per frame; its length also sets how many frames the case runs.
  TArray<float> Expected;
};

TEST(CreatureBrainStateTreeTaskTest, TheScriptTickRunsOnceItsIntervalHasPassed) {
  // With an interval of 0.5, the first frame brings the time left from 0 to -0.2, so the script
  // runs and reports 0.5 + 0.2 = 0.7. The time left restarts at 0.5 and falls to 0.3, 0.1 and
  // -0.1, so the third frame after that runs and reports 0.6. The overshoot is reported but not
  // carried over, hence 0.6 again in the seventh frame.
  const FIntervalCase Cases[] = {
      // Time left starts at 0: the first run reports the interval plus the frame.
      {0.5f, {0.7f, 0.f, 0.f, 0.6f, 0.f, 0.f, 0.6f}},
      {-1.f, {0.2f, 0.2f, 0.2f, 0.2f}},
  };
  for (const FIntervalCase& Case : Cases) {
    UObject* Owner = NewObject<UObject>();
    UStateTree* Tree = NewObject<UStateTree>();
    auto Task = std::make_shared<FStateTreeBlueprintTaskWrapper>(UIntervalTestTask::StaticClass());
    // The wrapper makes the task object from its class, so the interval is set through this
    // callback on the object it is handed. Holding Case by reference is fine because the tree is
    // used within this turn of the loop.
    Task->Configure = [&Case](UStateTreeTaskBlueprintBase& Object) {
      static_cast<UIntervalTestTask&>(Object).TickInterval.Interval = Case.Interval;
    };
    Tree->AddTask(Tree->AddState("Tick"), Task);
    ASSERT_TRUE(Tree->Compile());
    FStateTreeInstanceData Data;
    FStateTreeExecutionContext Context(*Owner, *Tree, Data);
    ASSERT_EQ(Context.Start(nullptr, 7), EStateTreeRunStatus::Running);
    // The running task is reached through the instance data, which holds the state of this
    // execution, and not through Task, which was given to the tree asset.
    auto* Wrapper = static_cast<FStateTreeBlueprintTaskWrapper*>(Data.ActiveTasks[0].get());
    auto* Object = static_cast<UIntervalTestTask*>(Wrapper->Instance.Get());
    TArray<float> Seen;
    for (std::size_t Frame = 0; Frame < Case.Expected.size(); ++Frame) {
      const std::size_t Before = Object->Ticks.size();
      Context.Tick(0.2f);
      // A frame in which the list did not grow is written as 0, so Seen lines up with Expected
      // frame by frame.
      Seen.push_back(Object->Ticks.size() > Before ? Object->Ticks.back() : 0.f);
    }
    ASSERT_EQ(Seen.size(), Case.Expected.size());
    for (std::size_t I = 0; I < Seen.size(); ++I) EXPECT_NEAR(Seen[I], Case.Expected[I], 1e-4) << "interval " << Case.Interval << " frame " << I;
    // The context works on both Tree and Owner, so it is stopped before they are given up.
    Context.Stop();
    Tree->MarkAsGarbage();
    Owner->MarkAsGarbage();
  }
}

TEST(CreatureBrainStateTreeTaskTest, AnEventWithoutATagOrComponentIsNotSent) {
  FLogCapture Log;
  // This task was never started by a tree, so it has no component to send to. The tag is checked
  // first: the empty tag gives the tag error, and a valid one gets as far as the component lookup
  // and fails there.
  auto* Task = NewObject<UIntervalTestTask>();
  Task->SendEventWithTag_Safe(FGameplayTag());
  EXPECT_TRUE(Log.ContainsSubstring("UQD_StateTreeTaskBlueprintBase::SendEvent_Safe: sending the event in the task"));
  EXPECT_TRUE(Log.ContainsSubstring("failed since the EventTag was invalid"));
  Task->SendEventWithTag_Safe(QD_Brains::BrainStopTag());
  EXPECT_TRUE(Log.ContainsSubstring("failed since the fetching of the StateTreeComponent failed"));
  Task->MarkAsGarbage();
}

TEST(CreatureBrainLibraryTest, ClosestMapValuesOpenAreasAndTransitionStateNames) {
  struct FCase {
    TArray<std::pair<int32, float>> Entries;
    int32 Target;
    float Expected;
  };
  // The entries are a list so that their order is part of the case. For target 4, keys 2 and 6 are
  // both 2 away, and swapping them changes the answer from 20 to 60. For target 90, key 100 is 10
  // away and key -5 is 95 away, so 2 wins. An empty map gives 0.
  const FCase Cases[] = {
      {{}, 3, 0.f},
      {{{2, 20.f}, {6, 60.f}}, 6, 60.f},
      {{{2, 20.f}, {6, 60.f}}, 4, 20.f},  // a tie: the first key in map order
      {{{6, 60.f}, {2, 20.f}}, 4, 60.f},
      {{{-5, 1.f}, {100, 2.f}}, 90, 2.f},
  };
  for (const FCase& Case : Cases) {
    TMap<int32, float> Map;
    for (const auto& [Key, Value] : Case.Entries) Map.emplace(Key, Value);
    EXPECT_EQ(UKestruneAIFunctionLibrary::GetClosestValueFromMap(Map, Case.Target), Case.Expected) << Case.Target;
  }
  EXPECT_FALSE(UKestruneAIFunctionLibrary::IsConsideredOpenArea(4));
  EXPECT_TRUE(UKestruneAIFunctionLibrary::IsConsideredOpenArea(5));

  UStateTree* Tree = NewObject<UStateTree>();
  Tree->AddState("Wander");
  Tree->AddState("Rest");
  FStateTreeTransitionResult Transition;
  EXPECT_EQ(UQD_StateTreeFunctionLibrary::GetStateName(Transition), NAME_None) << "no source tree";
  Transition.SourceStateTree = Tree;
  // State indices follow the order of AddState, so 1 is Rest, and 2 is one past the last state and
  // must give no name instead of reading beyond the list.
  Transition.TargetState = 1;
  EXPECT_EQ(UQD_StateTreeFunctionLibrary::GetStateName(Transition), FName("Rest"));
  Transition.TargetState = 2;
  EXPECT_EQ(UQD_StateTreeFunctionLibrary::GetStateName(Transition), NAME_None) << "no such state";
  Tree->MarkAsGarbage();
}

}  // namespace
