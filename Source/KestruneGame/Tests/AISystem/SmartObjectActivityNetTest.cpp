// Smart objects with activities over the net driver: the server's component makes one context
// per slot and activity (registered late when it had no definition), indexes them by slot and
// answers tag queries hierarchically; a client answers from the replicated contexts. The
// activity task runs the activity's tree on a claim and frees the claim at every end.
#include <gtest/gtest.h>

#include <string>

#include "Object/StrongObjectPtr.h"
#include "AI/GameplayInteraction.h"
#include "BtDefinition.h"
#include "BtInstance.h"
#include "BtNodeDefinition.h"
#include "KestruneGame/AISystem/SmartObjects/QD_BtUseSmartObjectTask.h"
#include "CharacterTestTypes.h"
#include "AI/NavigationSystem.h"
#include "Framework/AIController.h"
#include "Physics/ShapeComponent.h"
#include "KestruneGame/AISystem/SmartObjects/QD_SmartObjectActor.h"
#include "KestruneGame/AISystem/SmartObjects/QD_SmartObjectComponent.h"
#include "KestruneGame/AISystem/SmartObjects/Tasks/QD_ActivityDefinitionContext.h"
#include "KestruneGame/AISystem/SmartObjects/Tasks/QD_UseActivityDefinitionStateTree.h"
#include "Object/DataAssetLoader.h"
#include "World/Level.h"
#include "World/MapLoader.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"
#include "Tags/NativeGameplayTag.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {
// Both tags are nested by their dotted names, so A.B is the parent of A.B.C. The tag queries below
// depend on that relation to tell a parent match from an exact one.
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_SOTest_A_B, "SmartObjectTest.A.B")
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_SOTest_A_B_C, "SmartObjectTest.A.B.C")

// Runs Needed ticks, then ends with Outcome; counts what the run saw.
struct FSOTestTask : TStateTreeTask<FSOTestTask> {
  // Both lookups go by name and type, so a non-null result shows that the running tree really
  // received that piece of context. Returning Running hands the end of the run over to Tick.
  EStateTreeRunStatus EnterState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult&) override {
    ++Entered;
    SawActivityContext = Context.GetContextData<UQD_ActivityContext>(FName("Activity Context")) != nullptr;
    SawClaim = Context.GetContextStruct<FSmartObjectClaimHandle>(FName("SmartObjectClaimedHandle")) != nullptr;
    return EStateTreeRunStatus::Running;
  }
  EStateTreeRunStatus Tick(FStateTreeExecutionContext&, float) override {
    // The count is raised before it is compared. With Needed at 3 the first two ticks return
    // Running and the third returns Outcome; with Needed at 1 the first tick already ends the run.
    return ++Ticks >= Needed ? Outcome : EStateTreeRunStatus::Running;
  }
  void ExitState(FStateTreeExecutionContext&, const FStateTreeTransitionResult&) override { ++Exited; }
  int32 Needed = 3;
  // EnterState does not reset this count, so MakeTree builds a fresh task for each tree instead of
  // sharing one.
  int32 Ticks = 0;
  EStateTreeRunStatus Outcome = EStateTreeRunStatus::Succeeded;
  // These are static because the tests hold no pointer to the task that runs inside the tree. They
  // outlive a single test, so SetUp has to clear them.
  static inline int32 Entered = 0;
  static inline int32 Exited = 0;
  static inline bool SawActivityContext = false;
  static inline bool SawClaim = false;
};

// Counts the script events the task raises on the component.
class UTestSOComponent : public UQD_SmartObjectComponent {
  QD_CLASS(UTestSOComponent, UQD_SmartObjectComponent)
 public:
  // Both overrides only count and do not call the base version. A test compares the counts to see
  // that one activity raises one claim event and one unclaim event.
  void ActivityContextClaimed(UQD_ActivityContext*) override { ++Claimed; }
  void ActivityContextUnclaimed(UQD_ActivityContext*) override { ++Unclaimed; }
  int32 Claimed = 0;
  int32 Unclaimed = 0;
};

class ATestSOBox : public AActor {
  QD_CLASS(ATestSOBox, AActor)
 public:
  // The box is both the root and Shape, so a test can spawn the actor at a position and then size
  // its collision through Shape, with the actor's location as the box's centre.
  ATestSOBox() { RootComponent = Shape = CreateDefaultSubobject<UBoxComponent>("Box"); }
  UBoxComponent* Shape = nullptr;
};

class ATestSOStation : public AActor {
  QD_CLASS(ATestSOStation, AActor)
 public:
  // The component is the root, so slot offsets are measured from the actor's spawn location. No
  // definition is set here, which leaves the moment of registration to the test.
  ATestSOStation() {
    bReplicates = true;
    // Relevancy must not depend on the distance to a client's view, or replication would vary with
    // where the station is placed.
    bAlwaysRelevant = true;
    SmartObject = CreateDefaultSubobject<UTestSOComponent>("SmartObject");
    SmartObject->SetIsReplicatedByDefault(true);
    SetRootComponent(SmartObject);
  }
  TObjectPtr<UTestSOComponent> SmartObject;
};
}  // namespace

QD_IMPLEMENT_CLASS(UTestSOComponent, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ATestSOBox, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ATestSOStation, KestruneGameTests) { QD_PROPERTY(R, SmartObject); }

namespace {

class SmartObjectActivityNet : public FNetTest {
 protected:
  // One client is enough: the tests that look at the client side ask for index 0 only.
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    return Options;
  }
  // The base sets up first. The statics are then cleared so that a run in an earlier test cannot
  // satisfy this test's checks.
  void SetUp() override {
    FNetTest::SetUp();
    FSOTestTask::Entered = FSOTestTask::Exited = 0;
    FSOTestTask::SawActivityContext = FSOTestTask::SawClaim = false;
  }
  UWorld* Server() const { return Net->GetServerWorld(); }
  // Asks for the server world's subsystem explicitly, since both worlds live in this process and
  // the client's has none.
  USmartObjectSubsystem* Subsystem() const { return USmartObjectSubsystem::GetCurrent(Server()); }

  // Builds a tree of one state with one task, so the task's outcome decides how the whole tree
  // ends. The schema and the task's settings are in place before Compile runs.
  UStateTree* MakeTree(UObject* Outer, int32 Needed, EStateTreeRunStatus Outcome) {
    auto* Tree = NewObject<UStateTree>(Outer);
    Tree->Schema = NewObject<UQD_ActivityStateTreeSchema>(Tree);
    auto Task = std::make_shared<FSOTestTask>();
    Task->Needed = Needed;
    Task->Outcome = Outcome;
    Tree->AddTask(Tree->AddState("Use"), Task);
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a pointer.
    EXPECT_TRUE(Tree->Compile());
    return Tree;
  }
  // Tree may be null. That gives an activity which still gets a context and answers tag queries,
  // but which fails when a task tries to run it.
  UQD_SmartObjectActivityDefinition* MakeActivity(UObject* Outer, FGameplayTag Tag, UStateTree* Tree) {
    auto* Activity = NewObject<UQD_SmartObjectActivityDefinition>(Outer);
    Activity->ActivityTag = Tag;
    Activity->StateTree.StateTree = Tree;
    return Activity;
  }
  // Slot 0: two activities (A.B.C with a tree, A.B without one); slot 1: no activity;
  // slot 2: one activity whose tree runs Needed ticks.
  UQD_SmartObjectDefinition* MakeDefinition(int32 Needed = 3, EStateTreeRunStatus Outcome = EStateTreeRunStatus::Succeeded) {
    // The server's world is the outer here, and the activities have the definition as their outer.
    // An activity can therefore reach its world by walking up the outers, which the first test
    // checks.
    auto* Definition = NewObject<UQD_SmartObjectDefinition>(Server());
    Definition->Slots.resize(3);
    // The order within the slot matters: the task picks the first activity, so the one with a tree
    // has to come before the one without.
    Definition->Slots[0].BehaviorDefinitions.push_back(MakeActivity(Definition, TAG_SOTest_A_B_C, MakeTree(Definition, Needed, Outcome)));
    Definition->Slots[0].BehaviorDefinitions.push_back(MakeActivity(Definition, TAG_SOTest_A_B, nullptr));
    // A plain behavior definition is not an activity, so this slot yields no context. The totals
    // are 2 + 0 + 1 = 3 contexts on 2 distinct slots.
    Definition->Slots[1].BehaviorDefinitions.push_back(NewObject<USmartObjectBehaviorDefinition>(Definition));
    Definition->Slots[2].BehaviorDefinitions.push_back(MakeActivity(Definition, TAG_SOTest_A_B_C, MakeTree(Definition, Needed, Outcome)));
    for (FSmartObjectSlotDefinition& Slot : Definition->Slots) {
      // SlotUser reads the occupant from this data. Without it SlotUser would return null in every
      // case, and the checks that a slot has been vacated would prove nothing.
      Slot.Data.push_back(FInstancedStruct(FGameplayInteractionSlotUserData::StaticStruct()));
    }
    return Definition;
  }
  // Registers right after spawning, because a station without a definition has no valid registered
  // handle and a claim needs one.
  ATestSOStation* SpawnStation(USmartObjectDefinition* Definition) {
    auto* Station = Server()->SpawnActor<ATestSOStation>(FVector(300, 0, 0), FRotator::ZeroRotator);
    Station->SmartObject->RegisterSmartObjectDefinitionToSubsystem(Definition);
    return Station;
  }
  AAIController* SpawnCreature() {
    auto* Pawn = Server()->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
    auto* Controller = Server()->SpawnActor<AAIController>();
    // Possession ties the pawn to the controller; the tests later expect that pawn as the
    // performer and as the slot's user.
    Controller->Possess(Pawn);
    return Controller;
  }
  // A claim and a task on slot Index of Station, activated.
  UQD_UseActivityDefinitionStateTree* StartActivity(ATestSOStation* Station, AAIController* Controller, int32 Index,
                                                    FSmartObjectClaimHandle& OutClaim) {
    // The slot handle is built from the station's registered handle and the slot index, so the
    // station must be registered before this call. The caller keeps its own copy of the claim to
    // inspect after the task has let go of its own.
    OutClaim = Subsystem()->MarkSlotAsClaimed({Station->SmartObject->GetRegisteredHandle(), Index}, ESmartObjectClaimPriority::Normal);
    EXPECT_TRUE(OutClaim.IsValid());
    auto* Task = UQD_UseActivityDefinitionStateTree::UseActivityDefinitionStateTree(
        Controller, OutClaim, UQD_SmartObjectActivityDefinition::StaticClass(), ESmartObjectClaimPriority::Normal);
    // The handlers are bound before activation because a task can end inside ReadyForActivation.
    // The activity without a tree does so, and its outcome would otherwise be missed.
    Task->OnSucceeded.AddLambda([this] { Outcomes.push_back("Succeeded"); });
    Task->OnFailed.AddLambda([this] { Outcomes.push_back("Failed"); });
    Task->OnFinished.AddLambda([this] { Outcomes.push_back("Finished"); });
    Task->ReadyForActivation();
    return Task;
  }
  // Returns null both when the slot lacks the user data and when the data names no actor. A null
  // result therefore means "vacated" only for definitions that carry the data.
  AActor* SlotUser(const FSmartObjectSlotHandle& Slot) {
    AActor* User = nullptr;
    Subsystem()->MutateSlotData(Slot, [&](const FSmartObjectSlotView& View) {
      if (auto* Data = View.GetMutableStateDataPtr<FGameplayInteractionSlotUserData>()) User = Data->UserActor.Get();
    });
    return User;
  }

  FLogCapture Log;
  // Records the task's events in the order they fire, so a test can check the sequence as well as
  // the set. A test that starts several tasks must clear it between them.
  TArray<FString> Outcomes;
};

TEST_F(SmartObjectActivityNet, ContextsArePerSlotAndActivityAndTagQueriesMatchDownwards) {
  ASSERT_NE(Cast<UQD_SmartObjectSubsystem>(Subsystem()), nullptr) << "the game's subsystem is the server's";
  EXPECT_EQ(USmartObjectSubsystem::GetCurrent(Net->GetClientWorld(0)), nullptr) << "clients have none";

  // Spawned directly instead of through SpawnStation, so that the unregistered state can be
  // checked before a definition arrives.
  auto* Station = Server()->SpawnActor<ATestSOStation>(FVector(300, 0, 0), FRotator::ZeroRotator);
  EXPECT_FALSE(Station->SmartObject->GetRegisteredHandle().IsValid()) << "without a definition nothing registers";
  EXPECT_TRUE(Station->SmartObject->GetAllActivityContexts().empty());

  UQD_SmartObjectDefinition* Definition = MakeDefinition();
  Station->SmartObject->RegisterSmartObjectDefinitionToSubsystem(Definition);
  ASSERT_TRUE(Station->SmartObject->GetRegisteredHandle().IsValid());
  UQD_SmartObjectComponent* Component = Station->SmartObject;
  ASSERT_EQ(Num(Component->GetAllActivityContexts()), 3);
  EXPECT_EQ(Component->GetTotalSlots(), 2) << "the slot without an activity has no context";

  // A second definition changes nothing.
  Component->RegisterSmartObjectDefinitionToSubsystem(MakeDefinition());
  // The pointer is compared, not just the count: the second definition has the same shape and
  // would also give three contexts.
  EXPECT_EQ(Component->GetBaseDefinition(), Definition);
  EXPECT_EQ(Num(Component->GetAllActivityContexts()), 3);

  const FSmartObjectSlotHandle Slot0(Component->GetRegisteredHandle(), 0);
  auto* First = Cast<UQD_SmartObjectActivityDefinition>(Definition->Slots[0].BehaviorDefinitions[0].Get());
  auto* Second = Cast<UQD_SmartObjectActivityDefinition>(Definition->Slots[0].BehaviorDefinitions[1].Get());
  // The lookup needs both the slot and the activity, since the slot alone would fit either of
  // these two contexts.
  UQD_ActivityContext* FirstContext = Component->GetActivityContext(Slot0, First);
  UQD_ActivityContext* SecondContext = Component->GetActivityContext(Slot0, Second);
  ASSERT_TRUE(FirstContext && SecondContext);
  EXPECT_NE(FirstContext, SecondContext) << "two activities on one slot, two contexts under one key";
  EXPECT_EQ(FirstContext->GetSlotHandle(), Slot0);
  EXPECT_EQ(FirstContext->OwnerActor.Get(), Station);
  EXPECT_EQ(FirstContext->GetActivityState(), EActivityContextState::Ready);
  EXPECT_EQ(FirstContext->GetWorld(), Server());
  EXPECT_EQ(First->GetWorld(), Server()) << "the definition's world is its outer's, not a process-wide one";
  // The activity exists on slot 0, yet asking for it on slot 1 gives null, so the lookup does not
  // fall back to another slot.
  EXPECT_EQ(Component->GetActivityContext({Component->GetRegisteredHandle(), 1}, First), nullptr);

  // Hierarchical tags: A.B finds A.B.C and A.B; A.B.C finds only A.B.C.
  EXPECT_EQ(Num(Component->GetActivityDefinitionsByTag(TAG_SOTest_A_B)), 3);
  // A.B.C matches the first activity of slot 0 and the one on slot 2, which makes 2. A.B also
  // takes in slot 0's second activity, which makes 3.
  EXPECT_EQ(Num(Component->GetActivityDefinitionsByTag(TAG_SOTest_A_B_C)), 2);
  EXPECT_EQ(Num(Component->GetActivityContextsByTag(TAG_SOTest_A_B)), 3);
  const TArray<UQD_ActivityContext*> Deep = Component->GetActivityContextsByTag(TAG_SOTest_A_B_C);
  // This context is tagged with the parent A.B, so a query for the deeper A.B.C must leave it out.
  EXPECT_TRUE(std::find(Deep.begin(), Deep.end(), SecondContext) == Deep.end());
  TArray<UQD_SmartObjectActivityDefinition*> OfSlot;
  EXPECT_TRUE(Component->GetActivityDefinitionsByTagAndSlotHandle(OfSlot, Slot0, FGameplayTagContainer(TAG_SOTest_A_B_C)));
  // Slot 2 has an A.B.C activity too, so a result of only First shows that the slot and the tag
  // both filter.
  EXPECT_EQ(OfSlot, TArray<UQD_SmartObjectActivityDefinition*>{First});
  EXPECT_FALSE(Component->GetActivityDefinitionsByTagAndSlotHandle(OfSlot, {Component->GetRegisteredHandle(), 1},
                                                                   FGameplayTagContainer(TAG_SOTest_A_B)));

  // A state set to itself still broadcasts.
  int32 Broadcasts = 0;
  FirstContext->OnActivityContextStateChange.AddLambda([&](UQD_ActivityContext*, EActivityContextState) { ++Broadcasts; });
  // The context was seen to be Ready above, so this call changes no value and the one broadcast
  // comes from the call itself.
  FirstContext->SetActivityState(EActivityContextState::Ready);
  EXPECT_EQ(Broadcasts, 1);

  // Destroying the station destroys its contexts.
  Station->Destroy();
  // Either sign of teardown is accepted, so the check does not depend on how far the destruction
  // has got.
  EXPECT_TRUE(FirstContext->HasAnyFlags(RF_BeginDestroyed) || !IsValid(FirstContext));
}

TEST_F(SmartObjectActivityNet, AClientAnswersContextQueriesFromTheReplicatedContexts) {
  auto* Bush = Cast<USmartObjectDefinition>(FDataAssetLoader::LoadAsset("/Game/AISystem/SmartObjects/SO_ForageBush.SO_ForageBush"));
  ASSERT_NE(Bush, nullptr);
  auto* Station = Server()->SpawnActor<AQD_SmartObjectActor>(FVector(300, 0, 0), FRotator::ZeroRotator);
  Station->SmartObject->RegisterSmartObjectDefinitionToSubsystem(Bush);
  // The replication wait below compares against a slot count of 1, which holds only if this asset
  // yields a single context.
  ASSERT_EQ(Num(Station->SmartObject->GetAllActivityContexts()), 1);
  UQD_ActivityContext* ServerContext = Station->SmartObject->GetAllActivityContexts()[0];
  const FGameplayTag Forage = FGameplayTag::RequestGameplayTag("Activity.Forage");

  AQD_SmartObjectActor* ClientStation = nullptr;
  ASSERT_TRUE(Net->TickUntil([&] {
    // The replica is looked up again on each pass and tested for null before use. Waiting for the
    // slot count as well covers a client actor that arrives before its contexts.
    ClientStation = Net->FindReplica(0, Station);
    return ClientStation && ClientStation->SmartObject->GetTotalSlots() == 1;
  }));
  UQD_SmartObjectComponent* Client = ClientStation->SmartObject;
  UQD_ActivityContext* ClientContext = Net->FindReplica(0, ServerContext);
  ASSERT_NE(ClientContext, nullptr);
  EXPECT_EQ(Client->GetAllActivityContexts(), TArray<UQD_ActivityContext*>{ClientContext});
  // The key is taken from the server's context, so the slot handle and the definition must compare
  // equal on both sides for the client's index to find its own object.
  EXPECT_EQ(Client->GetActivityContext(ServerContext->GetSlotHandle(), ServerContext->ActivityDefinition.Get()), ClientContext);
  EXPECT_EQ(Client->GetActivityContextsByTag(Forage), TArray<UQD_ActivityContext*>{ClientContext});
  // The owner must resolve to the client's copy of the station. Both worlds share one process, so
  // a pointer to the server's actor could otherwise go unnoticed.
  EXPECT_EQ(ClientContext->OwnerActor.Get(), ClientStation);
  EXPECT_EQ(ClientContext->GetWorld(), Net->GetClientWorld(0));

  // A creature forages: the state reaches the client without a broadcast there.
  int32 ClientBroadcasts = 0;
  // Bound before the activity starts, so a broadcast caused by the first replicated change would
  // be counted.
  ClientContext->OnActivityContextStateChange.AddLambda([&](UQD_ActivityContext*, EActivityContextState) { ++ClientBroadcasts; });
  AAIController* Controller = SpawnCreature();
  FSmartObjectClaimHandle Claim;
  Claim = Subsystem()->MarkSlotAsClaimed(ServerContext->GetSlotHandle(), ESmartObjectClaimPriority::Normal);
  // The activity class filter is null here, unlike in StartActivity, and the task still finds the
  // bush's activity.
  auto* Task = UQD_UseActivityDefinitionStateTree::UseActivityDefinitionStateTree(Controller, Claim, nullptr,
                                                                                 ESmartObjectClaimPriority::Normal);
  Task->ReadyForActivation();
  // No tick has run since activation, so the state and the slot's user must be set during
  // ReadyForActivation itself.
  EXPECT_EQ(ServerContext->GetActivityState(), EActivityContextState::Continue);
  EXPECT_EQ(SlotUser(ServerContext->GetSlotHandle()), Controller->GetPawn());
  ASSERT_TRUE(Net->TickUntil([&] { return ClientContext->GetActivityState() == EActivityContextState::Continue; }));
  // Checked only after the new state has arrived on the client; an earlier zero would say nothing.
  EXPECT_EQ(ClientBroadcasts, 0);
  // The forage takes four seconds, then the slot is free again.
  ASSERT_TRUE(Net->TickUntil([&] { return Task->IsFinished(); }, 400));
  // The server's slot is read as soon as the task finishes, while the client's state needs another
  // wait because it follows by replication.
  EXPECT_EQ(Subsystem()->GetSlotState(ServerContext->GetSlotHandle()), ESmartObjectSlotState::Free);
  EXPECT_EQ(SlotUser(ServerContext->GetSlotHandle()), nullptr);
  ASSERT_TRUE(Net->TickUntil([&] { return ClientContext->GetActivityState() == EActivityContextState::Ready; }));
}

TEST_F(SmartObjectActivityNet, TheTaskRunsTheTreeOnItsClaimAndFreesTheClaimWhenItSucceeds) {
  ATestSOStation* Station = SpawnStation(MakeDefinition(3));
  AAIController* Controller = SpawnCreature();
  FSmartObjectClaimHandle Claim;
  UQD_UseActivityDefinitionStateTree* Task = StartActivity(Station, Controller, 2, Claim);
  ASSERT_TRUE(Task->IsActive());
  // The context is taken while the task is active and kept in a local, because the checks after
  // the end still need it.
  UQD_ActivityContext* Context = Task->ActivityContext.Get();
  ASSERT_NE(Context, nullptr);
  EXPECT_EQ(Context->GetTaskOwner(), Task);
  EXPECT_EQ(Context->TaskPerformer.Get(), Controller->GetPawn());
  EXPECT_EQ(Station->SmartObject->Claimed, 1);
  // Nothing has ticked yet, so the tree's state was entered during activation.
  EXPECT_TRUE(FSOTestTask::SawActivityContext && FSOTestTask::SawClaim) << "the tree is given the activity and the claim";
  EXPECT_EQ(SlotUser(Claim.SlotHandle), Controller->GetPawn());

  // The tree needs three ticks; the limit of 20 leaves room but still fails the test if the task
  // hangs.
  ASSERT_TRUE(Net->TickUntil([&] { return Task->IsFinished(); }, 20));
  // The specific outcome comes before the general Finished. The extra parentheses keep the commas
  // inside the braces from splitting the macro's arguments.
  EXPECT_EQ(Outcomes, (TArray<FString>{"Succeeded", "Finished"}));
  // The task's own handle is cleared, while the local Claim still names the slot. That copy is
  // what makes the following checks on the slot possible.
  EXPECT_FALSE(Task->ClaimedHandle.IsValid());
  EXPECT_FALSE(Subsystem()->IsClaimedSmartObjectValid(Claim));
  EXPECT_EQ(Subsystem()->GetSlotState(Claim.SlotHandle), ESmartObjectSlotState::Free);
  EXPECT_EQ(SlotUser(Claim.SlotHandle), nullptr);
  EXPECT_EQ(Context->GetActivityState(), EActivityContextState::Ready);
  EXPECT_EQ(Context->GetTaskOwner(), nullptr);
  EXPECT_EQ(Station->SmartObject->Unclaimed, 1);
}

// Every end frees the claim and reports failure.
TEST_F(SmartObjectActivityNet, EveryOtherEndFailsAndFreesTheClaim) {
  struct FCase {
    const char* Name;
    int32 Slot;
    // A null End means the task must fail by itself during activation, so there is nothing to
    // trigger afterwards.
    std::function<void(UQD_UseActivityDefinitionStateTree*, AAIController*, const FSmartObjectClaimHandle&)> End;
    EGameplayInteractionAbortReason Reason;
    // The default is far more than the ticks any case runs, so the tree cannot end before End does
    // its work. The failing tree sets 3 instead and fails on the third of its ten ticks.
    int32 Ticks = 1000;
  };
  const TArray<FCase> Cases = {
      {"a definition without a tree", 0, nullptr, EGameplayInteractionAbortReason::Unset},
      {"an invalidated slot", 2,
       [this](auto*, auto*, const FSmartObjectClaimHandle& Claim) { Subsystem()->SetSlotEnabled(Claim.SlotHandle, false); },
       EGameplayInteractionAbortReason::InternalAbort},
      {"a script's abort", 2, [](auto* Task, auto*, auto&) { Task->RequestAbort(); }, EGameplayInteractionAbortReason::ExternalAbort},
      {"the controller destroyed", 2, [this](auto*, AAIController* Controller, auto&) {
         Controller->Destroy();
         // Runs frames after the destruction so that the teardown has taken effect before the loop
         // checks that the task is gone.
         Net->Tick(2);
       }, EGameplayInteractionAbortReason::Unset},
      {"the tree failing", 2, [this](auto*, auto*, auto&) { Net->Tick(10); }, EGameplayInteractionAbortReason::Unset, 3},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The fixture lives through all the cases, so the previous case's events would otherwise mix
    // with this one's.
    Outcomes.clear();
    // The task takes the slot's first activity: "without a tree" keeps only slot 0's tree-less one.
    UQD_SmartObjectDefinition* Definition = MakeDefinition(Case.Ticks, EStateTreeRunStatus::Failed);
    if (!Case.End) Definition->Slots[0].BehaviorDefinitions.erase(Definition->Slots[0].BehaviorDefinitions.begin());
    ATestSOStation* Station = SpawnStation(Definition);
    AAIController* Controller = SpawnCreature();
    FSmartObjectClaimHandle Claim;
    // Held for the checks (a raw pointer dangled once a destroyed controller's task was collected).
    const TStrongObjectPtr<UQD_UseActivityDefinitionStateTree> Task(StartActivity(Station, Controller, Case.Slot, Claim));
    // Only cases with an End can assert an active task; the one without a tree has already
    // finished here.
    if (Case.End) {
      ASSERT_TRUE(Task->IsActive());
      Case.End(Task.Get(), Controller, Claim);
    }
    // A destroyed controller's task goes with it; every other task stays to be read.
    const bool bTaskGone = !Task;
    // Compares in both directions: the task must be gone in the controller case and must still
    // exist in the others.
    EXPECT_EQ(bTaskGone, std::string(Case.Name) == "the controller destroyed");
    if (Task) EXPECT_TRUE(Task->IsFinished());
    EXPECT_EQ(Outcomes, (TArray<FString>{"Failed", "Finished"}));
    EXPECT_FALSE(Subsystem()->IsClaimedSmartObjectValid(Claim));
    // Tests for "not claimed" rather than Free, because one case disables its slot and is not held
    // to the Free state.
    EXPECT_NE(Subsystem()->GetSlotState(Claim.SlotHandle), ESmartObjectSlotState::Claimed);
    EXPECT_EQ(SlotUser(Claim.SlotHandle), nullptr);
    // The controller case has no task left to read, so the Unset in its table row is not compared.
    if (Task) EXPECT_EQ(Task->AbortContext.Reason, Case.Reason);
    Station->Destroy();
  }
  // The log spans the whole loop, so one check after it is enough for the message about the
  // activity without a tree.
  EXPECT_TRUE(Log.ContainsSubstring("doesn't point to a valid StateTree asset."));
}

TEST_F(SmartObjectActivityNet, TheFactoryRefusesAMissingControllerOrClaim) {
  ATestSOStation* Station = SpawnStation(MakeDefinition());
  // A real claim is made first, so the missing controller is the only reason for the first
  // refusal. The second call swaps this round, with a real controller and a default handle.
  const FSmartObjectClaimHandle Claim =
      Subsystem()->MarkSlotAsClaimed({Station->SmartObject->GetRegisteredHandle(), 2}, ESmartObjectClaimPriority::Normal);
  EXPECT_EQ(UQD_UseActivityDefinitionStateTree::UseActivityDefinitionStateTree(nullptr, Claim, nullptr, ESmartObjectClaimPriority::Normal),
            nullptr);
  EXPECT_TRUE(Log.Contains("AI Controller required to use smart object."));
  EXPECT_EQ(UQD_UseActivityDefinitionStateTree::UseActivityDefinitionStateTree(SpawnCreature(), FSmartObjectClaimHandle(), nullptr,
                                                                              ESmartObjectClaimPriority::Normal),
            nullptr);
  EXPECT_TRUE(Log.Contains("Valid claimed handle required to use smart object."));
}

// The Gurrow's forage step: the nearest free bush within reach is claimed and used, then freed.
TEST_F(SmartObjectActivityNet, ACreatureForagesAtTheBushNearIt) {
  auto* Bush = Cast<USmartObjectDefinition>(FDataAssetLoader::LoadAsset("/Game/AISystem/SmartObjects/SO_ForageBush.SO_ForageBush"));
  ASSERT_NE(Bush, nullptr);
  // The far bush uses the same asset and is registered and free, so only its distance sets it
  // apart from the near one.
  auto* Far = Server()->SpawnActor<AQD_SmartObjectActor>(FVector(5000, 0, 0), FRotator::ZeroRotator);
  Far->SmartObject->RegisterSmartObjectDefinitionToSubsystem(Bush);
  // Placed as the default world's map places its bush: registered by its begin play.
  ASSERT_EQ(FMapLoader::PlaceActorsFromText(*Server(), R"({"Actors": [{
      "Class": "/Script/KestruneGame.QD_SmartObjectActor", "Name": "ForageBush_Near", "Transform": { "Location": [400, 0, 0] },
      "Properties": { "SmartObject": { "Properties": { "DefinitionRef": {
        "SmartObjectDefinition": "/Game/AISystem/SmartObjects/SO_ForageBush.SO_ForageBush" } } } } }]})", "Test"),
            1);
  // Placement returns only a count, so the actor is found again by its name within the persistent
  // level.
  auto* Near = Cast<AQD_SmartObjectActor>(StaticFindObjectFast(nullptr, Server()->PersistentLevel.Get(), FName("ForageBush_Near")));
  ASSERT_NE(Near, nullptr);
  // This test makes no registration call for the near bush, so the context shows that the
  // definition from the map text was enough.
  ASSERT_EQ(Num(Near->SmartObject->GetAllActivityContexts()), 1);
  AAIController* Controller = SpawnCreature();
  APawn* Creature = Controller->GetPawn();

  auto* Definition = NewObject<UBtDefinition>(Creature);
  // The task is the only node, so the instance's result is the task's own result.
  ASSERT_TRUE(Definition->Compile(UBtNodeDefinition::MakeNode(UQD_BtUseSmartObjectTask::StaticClass(), "ForageNearby")));
  auto* Instance = NewObject<UBtInstance>(Creature);
  auto* BtContext = NewObject<UBtContext>(Creature);
  BtContext->Owner = Creature;
  ASSERT_TRUE(Instance->Initialize(Definition, BtContext));
  ASSERT_TRUE(Instance->Start());
  // A tick of zero length is enough to find, claim and start the bush. The checks that follow
  // therefore see the activity at its beginning.
  ASSERT_EQ(Instance->Tick(0.0), EBtResult::Running);
  UQD_ActivityContext* Context = Near->SmartObject->GetAllActivityContexts()[0];
  EXPECT_EQ(Context->GetActivityState(), EActivityContextState::Continue);
  EXPECT_EQ(Context->TaskPerformer.Get(), Creature);
  EXPECT_EQ(Subsystem()->GetSlotState(Context->GetSlotHandle()), ESmartObjectSlotState::Claimed);
  EXPECT_EQ(Far->SmartObject->GetAllActivityContexts()[0]->GetActivityState(), EActivityContextState::Ready);

  EBtResult Result = EBtResult::Running;
  // 400 frames of 1/60 second are about 6.7 seconds, enough for a forage of four seconds, or 240
  // frames. The world ticks before the instance, so the node can see an activity that ended in the
  // same frame. If time runs out, Result stays Running and the last check fails.
  for (int32 Frame = 0; Frame < 400 && Result == EBtResult::Running; ++Frame) {
    Net->Tick();
    Result = Instance->Tick(1.0 / 60.0);
  }
  EXPECT_EQ(Context->GetActivityState(), EActivityContextState::Ready);
  EXPECT_EQ(Subsystem()->GetSlotState(Context->GetSlotHandle()), ESmartObjectSlotState::Free);
  EXPECT_EQ(Result, EBtResult::Success);
}
// Reachability: the first entrance of the context's slot on the navigation data; none valid
// means unreachable; a context whose definition is gone keeps the default (reachable) answer.
TEST_F(SmartObjectActivityNet, AContextIsReachableThroughAValidEntranceOfItsSlot) {
  // The centre is 50 below zero with a half height of 50, so the floor's top lies at z = 0. It
  // reaches 3000 to each side and so lies under both slots and their entrances.
  Server()->SpawnActor<ATestSOBox>(FVector(0, 0, -50), FRotator::ZeroRotator)->Shape->SetBoxExtent(FVector(3000, 3000, 50));
  // Called for its effect, as the result is not used. The floor is spawned first so that there is
  // ground to navigate on.
  UNavigationSystemV1::GetCurrent(Server())->GetDefaultNavDataInstance();
  auto* Definition = NewObject<UQD_SmartObjectDefinition>(Server());
  Definition->Slots.resize(2);
  for (FSmartObjectSlotDefinition& Slot : Definition->Slots) {
    UQD_SmartObjectActivityDefinition* Activity = MakeActivity(Definition, TAG_SOTest_A_B, nullptr);
    Activity->SmartObjectSlotValidationFilter = USmartObjectSlotValidationFilter::StaticClass();
    Slot.BehaviorDefinitions.push_back(Activity);
    FSmartObjectSlotEntranceAnnotation Entrance;
    // The offset is relative to the slot. With the station at x = 300 the entrance lies at 300 -
    // 150 = 150.
    Entrance.Offset = FVector(-150, 0, 0);
    Slot.Data.push_back(FInstancedStruct::Make(Entrance));
  }
  // Moves only slot 1, which puts its entrance at (150, 1000) and leaves slot 0's at (150, 0). The
  // distance lets the test block one without touching the other.
  Definition->Slots[1].Offset = FVector(0, 1000, 0);
  ATestSOStation* Station = SpawnStation(Definition);
  const TArray<UQD_ActivityContext*> Contexts = Station->SmartObject->GetAllActivityContexts();
  ASSERT_EQ(Num(Contexts), 2);

  const FSmartObjectSlotEntranceLocationResult Reached = Contexts[1]->CanBeReached();
  EXPECT_TRUE(Reached.bIsValid);
  EXPECT_EQ(Reached.EntranceHandle.SlotHandle, Contexts[1]->GetSlotHandle()) << "its own slot's entrance, not the first slot's";
  // The tolerance of one unit allows for a small shift when the entrance is placed on the
  // navigation data.
  EXPECT_NEAR(Reached.Location.X, 150.0, 1.0);
  EXPECT_NEAR(Reached.Location.Y, 1000.0, 1.0);

  // A wall on the entrance of slot 1: unreachable.
  Server()->SpawnActor<ATestSOBox>(FVector(150, 1000, 100), FRotator::ZeroRotator)->Shape->SetBoxExtent(FVector(40, 40, 100));
  // The wall covers x from 110 to 190 and y from 960 to 1040, so it encloses slot 1's entrance.
  // Slot 0's entrance is 960 units away from it and must stay reachable. No tick runs in between,
  // so the query itself has to notice the wall.
  EXPECT_FALSE(Contexts[1]->CanBeReached().bIsValid);
  EXPECT_TRUE(Contexts[0]->CanBeReached().bIsValid);

  // The wall still stands, so a valid answer from here on can only be the default and not a found
  // entrance.
  Contexts[1]->ActivityDefinition = nullptr;
  const FSmartObjectSlotEntranceLocationResult Default = Contexts[1]->CanBeReached();
  EXPECT_TRUE(Default.bIsValid);
  // An index of INDEX_NONE tells the default answer apart from a real entrance, so callers must
  // not read bIsValid alone as having a location to go to.
  EXPECT_EQ(Default.EntranceHandle.SlotHandle.SlotIndex, INDEX_NONE);
}
}  // namespace
