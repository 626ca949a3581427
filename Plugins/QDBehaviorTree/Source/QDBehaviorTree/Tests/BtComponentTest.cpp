#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BtRuntimeSubsystem.h"
#include "BtTestTypes.h"
#include "Object/Reflection.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

using namespace BtTest;

namespace {
// Builds a sequence around one running task "Work".
class UBtTestFactory : public UBtDefinitionFactory {
  QD_CLASS(UBtTestFactory, UBtDefinitionFactory)
  UBtDefinition* Build() override {
    ++Builds;
    UBtDefinition* Definition = NewObject<UBtDefinition>();
    Definition->Compile(BtTest::Collection(EBtNodeKind::Sequence, "Root", {BtTest::Task("Work")}));
    return Definition;
  }
  static int32 Builds;
};
int32 UBtTestFactory::Builds = 0;

// Asks for its own definition while building.
class UBtRecursiveFactory : public UBtDefinitionFactory {
  QD_CLASS(UBtRecursiveFactory, UBtDefinitionFactory)
  UBtDefinition* Build() override {
    UBtRuntimeSubsystem::Get()->GetDefinition(StaticClass(), Error);
    return nullptr;
  }
  static FString Error;
};
FString UBtRecursiveFactory::Error;
}  // namespace
QD_IMPLEMENT_CLASS(UBtTestFactory, QDBehaviorTreeTests) {}
QD_IMPLEMENT_CLASS(UBtRecursiveFactory, QDBehaviorTreeTests) {}

class FBtComponentTest : public FBtTest {
 protected:
  void SetUp() override {
    FBtTest::SetUp();
    UBtTestFactory::Builds = 0;
    Actor = Cast<ABtTestActor>(World->SpawnActor<ABtTestActor>());
    ASSERT_NE(Actor, nullptr);
    Brain = Actor->Brain;
  }
  int32 Count(const char* Entry) const {
    int32 N = 0;
    for (const FString& E : Calls()) N += E == Entry;
    return N;
  }
  UBtTestTask* Work() const { return Cast<UBtTestTask>(Brain->GetInstance()->GetNode(1)); }
  ABtTestActor* Actor = nullptr;
  UQD_BtComponent* Brain = nullptr;
};

TEST_F(FBtComponentTest, FreshComponentReportsItsStatus) {
  EXPECT_EQ(Brain->GetDebugInfoString(), "QDBehaviorTree state=0 rate=20 Hz stop sources=0 error=");
  EXPECT_EQ(Brain->GetState(), EBtComponentState::Uninitialized);
  Brain->DefinitionFactory = UBtTestFactory::StaticClass();
  TickFrames(5);
  EXPECT_EQ(Brain->GetInstance(), nullptr);  // nothing until StartLogic
}

TEST_F(FBtComponentTest, TicksTheTreeAtItsRate) {
  Brain->DefinitionFactory = UBtTestFactory::StaticClass();
  Brain->StartLogic();
  TickFrames(1);
  ASSERT_NE(Brain->GetInstance(), nullptr);
  EXPECT_EQ(Brain->GetState(), EBtComponentState::Running);
  TickFrames(1);
  EXPECT_EQ(Count("Enter:Work"), 0);
  TickFrames(1);
  EXPECT_EQ(Count("Enter:Work"), 1);
  TickFrames(3);
  EXPECT_EQ(Count("Tick:Work"), 1);
  EXPECT_NEAR(Work()->LastDelta, 0.05, 1e-6);
  TickFrames(2);
  EXPECT_EQ(Count("Tick:Work"), 1);

  struct FRate {
    double Hertz;
    bool bAccepted;
  };
  for (const FRate& Rate : {FRate{0, false}, FRate{-1, false}, FRate{std::nan(""), false},
                            FRate{std::numeric_limits<double>::infinity(), false}, FRate{1000.5, false},
                            FRate{1000, true}}) {
    EXPECT_EQ(Brain->SetTickRate(Rate.Hertz), Rate.bAccepted) << Rate.Hertz;
  }
  EXPECT_EQ(Brain->GetTickRate(), 1000.0);
}

TEST_F(FBtComponentTest, StopSourcesAndPauseRestartFromTheRoot) {
  Brain->DefinitionFactory = UBtTestFactory::StaticClass();
  Brain->StartLogic();
  TickFrames(3);
  ASSERT_EQ(Count("Enter:Work"), 1);
  Brain->SetStopCount("Stunned", 2);
  EXPECT_EQ(Work()->Exits, (TArray<EBtExitReason>{EBtExitReason::Shutdown}));
  EXPECT_TRUE(Brain->HasStopReasons());
  TickFrames(6);
  EXPECT_EQ(Count("Enter:Work"), 1);
  Brain->SetStopCount("Stunned", 0);
  TickFrames(3);
  EXPECT_EQ(Count("Enter:Work"), 2);

  Brain->PauseBrain("test");
  EXPECT_EQ(Brain->GetState(), EBtComponentState::Paused);
  TickFrames(3);
  Brain->ResumeBrain("test");
  TickFrames(3);
  EXPECT_EQ(Count("Enter:Work"), 3);
  EXPECT_EQ(UBtTestFactory::Builds, 1);
}

TEST_F(FBtComponentTest, DirectConfigurationCannotBeRebuilt) {
  UBtContext* Context = NewObject<UBtContext>();
  Context->Owner = Actor;
  UBtDefinition* Definition = Compile(Collection(EBtNodeKind::Sequence, "Root", {Task("Work")}));
  UBtContext* Foreign = NewObject<UBtContext>();
  Foreign->Owner = World->SpawnActor<AActor>();
  EXPECT_FALSE(Brain->Configure(Definition, Foreign));
  EXPECT_EQ(Brain->GetLastError(), "Configuration requires authority, this owner and a non-reentrant call.");
  ASSERT_TRUE(Brain->Configure(Definition, Context));
  Brain->StartLogic();
  TickFrames(3);
  EXPECT_EQ(Count("Enter:Work"), 1);
  Brain->RebuildDefinition();
  EXPECT_EQ(Brain->GetLastError(),
            "Cannot rebuild a directly configured definition; configure a new definition or a factory.");
  EXPECT_EQ(Brain->GetState(), EBtComponentState::Faulted);
  EXPECT_EQ(Work()->Exits, (TArray<EBtExitReason>{EBtExitReason::Shutdown}));
}

TEST_F(FBtComponentTest, FactoriesAreCachedAndRebuiltOnInvalidation) {
  UBtRuntimeSubsystem* Subsystem = UBtRuntimeSubsystem::Get();
  ASSERT_NE(Subsystem, nullptr);
  FString Error;
  EXPECT_EQ(Subsystem->GetDefinition(UBtDefinitionFactory::StaticClass(), Error), nullptr);
  EXPECT_EQ(Error, "A concrete definition factory is required.");
  EXPECT_EQ(Subsystem->GetDefinition(UBtRecursiveFactory::StaticClass(), Error), nullptr);
  EXPECT_EQ(UBtRecursiveFactory::Error, "Recursive definition factory invocation.");
  EXPECT_EQ(Error, "Definition factory returned null.");

  ASSERT_TRUE(Brain->ConfigureFactories(UBtTestFactory::StaticClass(), UBtContextFactory::StaticClass()));
  Brain->StartLogic();
  TickFrames(3);
  UBtDefinition* First = Brain->GetInstance()->GetDefinition();
  First->AddToRoot();  // compared after nothing else holds it
  Subsystem->InvalidateDefinitions();
  TickFrames(4);
  ASSERT_NE(Brain->GetInstance(), nullptr);
  EXPECT_NE(Brain->GetInstance()->GetDefinition(), First);
  EXPECT_EQ(UBtTestFactory::Builds, 2);
  EXPECT_EQ(Count("Enter:Work"), 2);
  First->RemoveFromRoot();
}

TEST_F(FBtComponentTest, EndPlayRetiresAnInstanceThatOwnsWork) {
  Scripts()["Work"].Cancel = [](UBtTestTask&, EBtExitReason) { return false; };
  Brain->DefinitionFactory = UBtTestFactory::StaticClass();
  Brain->StartLogic();
  TickFrames(3);
  UBtInstance* Instance = Brain->GetInstance();
  Instance->AddToRoot();  // looked at after the subsystem lets it go
  UBtTestTask* Node = Work();
  Actor->Destroy();
  UBtRuntimeSubsystem* Subsystem = UBtRuntimeSubsystem::Get();
  EXPECT_EQ(Subsystem->GetPendingCleanupCount(), 1);
  TickFrames(2);
  EXPECT_EQ(Subsystem->GetPendingCleanupCount(), 1);
  EXPECT_TRUE(Node->AcknowledgeCancellation(Node->SavedToken));
  TickFrames(1);
  EXPECT_EQ(Subsystem->GetPendingCleanupCount(), 0);
  EXPECT_FALSE(Instance->IsInitialized());
  Instance->RemoveFromRoot();
}

TEST_F(FBtComponentTest, TimedOutRetiredInstanceIsStillReleased) {
  Scripts()["Work"].Cancel = [](UBtTestTask&, EBtExitReason) { return false; };
  Brain->DefinitionFactory = UBtTestFactory::StaticClass();
  Brain->StartLogic();
  TickFrames(3);
  UBtInstance* Instance = Brain->GetInstance();
  Instance->AddToRoot();
  Actor->Destroy();
  AdvanceSeconds(5.5);
  EXPECT_EQ(UBtRuntimeSubsystem::Get()->GetPendingCleanupCount(), 0);
  EXPECT_FALSE(Instance->IsInitialized());
  Instance->RemoveFromRoot();
}

// The authority rule with a real client: the replica of the component never configures a tree.
TEST(FBtComponentNetTest, ConfigureIsRefusedInAClientWorld) {
  FNetTestFixture Net({.NumClients = 1});
  ASSERT_TRUE(Net.Start());
  ABtTestActor* Server = Cast<ABtTestActor>(Net.GetServerWorld()->SpawnActor<ABtTestActor>());
  ASSERT_NE(Server, nullptr);
  ABtTestActor* Client = nullptr;
  ASSERT_TRUE(Net.TickUntil([&] { return (Client = Net.FindReplica(0, Server)) != nullptr; }));
  UBtContext* Context = NewObject<UBtContext>();
  Context->Owner = Client;
  UBtDefinition* Definition = NewObject<UBtDefinition>();
  ASSERT_TRUE(Definition->Compile(UBtNodeDefinition::MakeNode(UBtTestTask::StaticClass(), "Work")));
  EXPECT_FALSE(Client->Brain->Configure(Definition, Context));
  EXPECT_EQ(Client->Brain->GetLastError(), "Configuration requires authority, this owner and a non-reentrant call.");
  EXPECT_FALSE(Client->Brain->IsAuthorityOwner());
  EXPECT_TRUE(Server->Brain->IsAuthorityOwner());
}

// The world's frame advances every automatic brain once, in the order they began play; a brain
// left to manual advances and every brain of a paused world wait; a tree that halts a later
// brain's tree in the same frame leaves that tree unticked.
TEST_F(FBtComponentTest, TheWorldsFrameAdvancesItsAutomaticBrainsInOneBatch) {
  ABtTestActor* Second = Cast<ABtTestActor>(World->SpawnActor<ABtTestActor>());
  ABtTestActor* Manual = Cast<ABtTestActor>(World->SpawnActor<ABtTestActor>());
  ASSERT_TRUE(Second && Manual);
  Manual->Brain->bAutomaticTick = false;
  for (ABtTestActor* Each : {Actor, Second, Manual}) {
    Each->Brain->DefinitionFactory = UBtTestFactory::StaticClass();
    ASSERT_TRUE(Each->Brain->SetTickRate(1000.0));
    Each->Brain->StartLogic();
  }
  TickFrames(2);
  EXPECT_EQ(Count("Enter:Work"), 2);  // entered on the first frame, by the two automatic brains
  EXPECT_EQ(Count("Tick:Work"), 2);
  EXPECT_EQ(Manual->Brain->GetInstance(), nullptr);

  World->SetPaused(true);
  TickFrames(3);
  EXPECT_EQ(Count("Tick:Work"), 2);
  World->SetPaused(false);

  // The first brain's tree stops the second brain's tree while it ticks.
  Scripts()["Work"].Tick = [this, Second](UBtTestTask& Node, double) {
    if (Node.GetContext()->GetOwner() == Actor) Second->Brain->SetStopCount("Stunned", 1);
    return EBtResult::Running;
  };
  Calls().clear();
  TickFrames(1);
  EXPECT_EQ(Count("Tick:Work"), 1);
  EXPECT_EQ(Second->Brain->GetState(), EBtComponentState::Stopped);
}

// The batch reads its brains' authority and liveness from what they noted at begin play: a
// change of the owner's role halts the tree and a return restarts it; a destroyed owner and a
// brain collected without ending play leave the batch, and the others keep ticking.
TEST_F(FBtComponentTest, TheBatchFollowsRolesEndOfPlayAndCollection) {
  ABtTestActor* Second = Cast<ABtTestActor>(World->SpawnActor<ABtTestActor>());
  ABtTestActor* Third = Cast<ABtTestActor>(World->SpawnActor<ABtTestActor>());
  ASSERT_TRUE(Second && Third);
  for (ABtTestActor* Each : {Actor, Second, Third}) {
    Each->Brain->DefinitionFactory = UBtTestFactory::StaticClass();
    ASSERT_TRUE(Each->Brain->SetTickRate(1000.0));
    Each->Brain->StartLogic();
  }
  TickFrames(2);
  ASSERT_EQ(Count("Tick:Work"), 3);

  Actor->SetRole(ROLE_SimulatedProxy);
  EXPECT_FALSE(Brain->IsAuthorityOwner());
  Calls().clear();
  TickFrames(2);
  EXPECT_EQ(Count("Tick:Work"), 2 * 2);
  EXPECT_EQ(Brain->GetInstance()->GetState(), EBtInstanceState::Stopped);
  Actor->SetRole(ROLE_Authority);
  Calls().clear();
  TickFrames(2);
  EXPECT_EQ(Count("Enter:Work"), 1);

  Second->Destroy();
  // Third's brain is collected as garbage without its actor ending play.
  UQD_BtComponent* Collected = Third->Brain;
  Third->Brain = nullptr;
  const TWeakObjectPtr<UQD_BtComponent> Weak(Collected);
  Collected->MarkAsGarbage();
  CollectGarbage();
  ASSERT_EQ(Weak.Get(true), nullptr);
  Calls().clear();
  TickFrames(2);
  EXPECT_EQ(Count("Tick:Work"), 2);
  EXPECT_EQ(Brain->GetState(), EBtComponentState::Running);
}

// A brain the batch ticks from its steady record leaves the record on each change the record
// does not show: a resource lock halts the tree and its release restarts it; a new rate and a
// switch to manual advances hold from the next frame.
TEST_F(FBtComponentTest, ASteadyBrainFollowsLocksRatesAndManualAdvances) {
  Brain->DefinitionFactory = UBtTestFactory::StaticClass();
  ASSERT_TRUE(Brain->SetTickRate(1000.0));
  Brain->StartLogic();
  TickFrames(4);
  ASSERT_EQ(Count("Tick:Work"), 3);

  Brain->LockResource(1);
  Calls().clear();
  TickFrames(2);
  EXPECT_EQ(Count("Tick:Work"), 0);
  EXPECT_EQ(Brain->GetInstance()->GetState(), EBtInstanceState::Stopped);
  Brain->ClearResourceLock(1);
  Calls().clear();
  TickFrames(3);
  EXPECT_EQ(Count("Enter:Work"), 1);
  EXPECT_EQ(Count("Tick:Work"), 2);

  // 20 Hz at 60 frames a second: every third frame.
  ASSERT_TRUE(Brain->SetTickRate(20.0));
  Calls().clear();
  TickFrames(6);
  EXPECT_EQ(Count("Tick:Work"), 2);

  Brain->SetAutomaticTick(false);
  Calls().clear();
  TickFrames(6);
  EXPECT_EQ(Count("Tick:Work"), 0);
  EXPECT_EQ(Brain->GetState(), EBtComponentState::Running);
}
