// Behaviour-tree nodes holding gameplay: the focus scope gives back only what is still its own;
// the path query reports its path to the node as a gameplay-async event, and a path of one
// point, a cancelled query or a bad start fail.
#include <gtest/gtest.h>

#include "BtDefinition.h"
#include "BtInstance.h"
#include "BtNodeDefinition.h"
#include "CharacterTestTypes.h"
#include "Framework/AIController.h"
#include "Framework/CharacterMovementComponent.h"
#include "KestruneGame/AISystem/BtGameplayRequests.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

// Stays Running once entered, so the tree keeps it active while requests report to it. Enter
// publishes the live node through Current, because the tests have no other handle on the node the
// instance runs; OnEvent adds to Events in order of arrival.
class UBtGameplayTestNode : public UBtTask {
  QD_CLASS(UBtGameplayTestNode, UBtTask)
 public:
  EBtResult Enter() override {
    Current = this;
    return EBtResult::Running;
  }
  void OnEvent(const FBtEvent& Event) override { Events.push_back(Event); }
  static inline UBtGameplayTestNode* Current = nullptr;
  static inline TArray<FBtEvent> Events;
};
class ABtGameplayTestFloor : public AActor {
  QD_CLASS(ABtGameplayTestFloor, AActor)
 public:
  ABtGameplayTestFloor() { RootComponent = Shape = CreateDefaultSubobject<UBoxComponent>("Box"); }
  UBoxComponent* Shape = nullptr;
};
QD_IMPLEMENT_CLASS(UBtGameplayTestNode, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ABtGameplayTestFloor, KestruneGameTests) {}

namespace {

class BtGameplayRequestTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    // No clients are needed: characters, controller and tree are all created in the server world.
    Options.NumClients = 0;
    return Options;
  }
  void SetUp() override {
    FNetTest::SetUp();
    // Both are static and outlive a test. Left alone, the check on Current at the end of SetUp
    // could pass on the previous test's node, and the event counts would start above zero.
    UBtGameplayTestNode::Current = nullptr;
    UBtGameplayTestNode::Events.clear();
    UWorld* World = Net->GetServerWorld();
    // The box reaches 50 to either side of z = -50, so its top lies at z = 0, the height of the
    // path queries' end points.
    World->SpawnActor<ABtGameplayTestFloor>(FVector(0, 0, -50), FRotator::ZeroRotator)->Shape->SetBoxExtent(FVector(3000, 3000, 50));
    Character = World->SpawnActor<ATestCharacter>(FVector(0, 0, 100), FRotator::ZeroRotator);
    Controller = World->SpawnActor<AAIController>();
    Controller->Possess(Character);
    auto* Definition = NewObject<UBtDefinition>(Character);
    ASSERT_TRUE(Definition->Compile(UBtNodeDefinition::MakeNode(UBtGameplayTestNode::StaticClass(), "Node")));
    Instance = NewObject<UBtInstance>(Character);
    ASSERT_TRUE(Instance->Initialize(Definition, NewObject<UBtContext>(Character)));
    ASSERT_TRUE(Instance->Start());
    // One tick of no length is enough for the started tree to enter its single node, which the
    // next check confirms.
    Instance->Tick(0.0);
    ASSERT_NE(UBtGameplayTestNode::Current, nullptr);
  }
  // Ticks the world and the tree until the node has heard Count events (or frames run out).
  void TickForEvents(int32 Count) {
    // Count is the total since SetUp, not the number of new events, so the second query waits for
    // 2. The cap of ten frames ends a wait for an event that does not come, as after the cancelled
    // query.
    for (int32 I = 0; I < 10 && Num(UBtGameplayTestNode::Events) < Count; ++I) {
      Net->Tick();
      Instance->Tick(0.0);
    }
  }

  ATestCharacter* Character = nullptr;
  AAIController* Controller = nullptr;
  UBtInstance* Instance = nullptr;
};

TEST_F(BtGameplayRequestTest, TheFocusScopeRestoresWhatItChangedUnlessSomeoneTookItOver) {
  UCharacterMovementComponent* Movement = Character->FindComponentByClass<UCharacterMovementComponent>();
  ASSERT_NE(Movement, nullptr);
  auto* Previous = Net->GetServerWorld()->SpawnActor<ABtGameplayTestFloor>(FVector(500, 0, 0), FRotator::ZeroRotator);
  auto* Target = Net->GetServerWorld()->SpawnActor<ABtGameplayTestFloor>(FVector(0, 500, 0), FRotator::ZeroRotator);
  // Gives the scope something to restore: a focus at the priority it uses, and a movement flag
  // opposite to the one it sets while it holds.
  Controller->SetFocus(Previous, EAIFocusPriority::Gameplay);
  Movement->bOrientRotationToMovement = true;

  auto* Other = Net->GetServerWorld()->SpawnActor<ATestCharacter>(FVector(900, 0, 100), FRotator::ZeroRotator);
  EXPECT_FALSE(NewObject<UBtFocusScope>(Character)->Start(Other, Controller)) << "the controller's pawn only";

  auto* Scope = NewObject<UBtFocusScope>(Character);
  ASSERT_TRUE(Scope->Start(Character, Controller));
  // A scope that already holds refuses a second Start and must keep the state it saved at the
  // first one.
  EXPECT_FALSE(Scope->Start(Character, Controller));
  Scope->SetTarget(Target);
  EXPECT_EQ(Controller->GetFocusActorForPriority(EAIFocusPriority::Gameplay), Target);
  // While the scope holds, the movement component turns the character towards the controller's
  // desired rotation. The direct copy of the controller's yaw and the turning towards the movement
  // direction are off, as they would compete with it.
  EXPECT_FALSE(Character->bUseControllerRotationYaw);
  EXPECT_TRUE(Movement->bUseControllerDesiredRotation);
  EXPECT_FALSE(Movement->bOrientRotationToMovement);
  Scope->Release();
  EXPECT_EQ(Controller->GetFocusActorForPriority(EAIFocusPriority::Gameplay), Previous);
  EXPECT_TRUE(Character->bUseControllerRotationYaw);
  EXPECT_FALSE(Movement->bUseControllerDesiredRotation);
  EXPECT_TRUE(Movement->bOrientRotationToMovement);

  // Another system's focus, set while the scope held its target, stays.
  auto* Second = NewObject<UBtFocusScope>(Character);
  ASSERT_TRUE(Second->Start(Character, Controller));
  Second->SetTarget(Target);
  // Writes to the same priority as Target, so at Release the slot no longer holds what the scope
  // put there; restoring the old focus would wipe out the newer one.
  Controller->SetFocalPoint(FVector(1, 2, 3), EAIFocusPriority::Gameplay);
  Second->Release();
  EXPECT_EQ(Controller->GetFocalPointForPriority(EAIFocusPriority::Gameplay), FVector(1, 2, 3));
}

TEST_F(BtGameplayRequestTest, ThePathQueryReportsItsPathAsAnEventAndFailsAOnePointPath) {
  auto* Query = NewObject<UBtNavigationPathQuery>(Character);
  ASSERT_TRUE(Query->Start(Controller, FVector(0, 0, 0), FVector(800, 0, 0), UBtGameplayTestNode::Current));
  EXPECT_FALSE(Query->Start(Controller, FVector(0, 0, 0), FVector(800, 0, 0), UBtGameplayTestNode::Current)) << "once";
  EXPECT_EQ(Query->GetResult(), EBtResult::Running);
  TickForEvents(1);
  ASSERT_EQ(Num(UBtGameplayTestNode::Events), 1);
  // The event identifies its sender: it matches the query that sent it and not Character, so a
  // node can tell its own request's event from another's.
  EXPECT_TRUE(Query->MatchesEvent(UBtGameplayTestNode::Events[0]));
  EXPECT_FALSE(UBtGameplayAsyncEvents::Matches(UBtGameplayTestNode::Events[0], Character));
  EXPECT_EQ(Query->GetResult(), EBtResult::Success);

  auto* Here = NewObject<UBtNavigationPathQuery>(Character);
  // Start and goal are about 7 units apart. The query still finishes and sends its event, the
  // second in the list, but its result is Failure.
  ASSERT_TRUE(Here->Start(Controller, FVector(0, 0, 0), FVector(5, 5, 0), UBtGameplayTestNode::Current));
  TickForEvents(2);
  EXPECT_EQ(Here->GetResult(), EBtResult::Failure) << "a path of exactly one point";

  auto* Cancelled = NewObject<UBtNavigationPathQuery>(Character);
  ASSERT_TRUE(Cancelled->Start(Controller, FVector(0, 0, 0), FVector(800, 0, 0), UBtGameplayTestNode::Current));
  // Cancelled before any frame has run, so no path has been delivered yet. The result becomes
  // Failure rather than staying at Running.
  Cancelled->Cancel();
  TickForEvents(3);
  EXPECT_EQ(Num(UBtGameplayTestNode::Events), 2) << "a cancelled query never reports";
  EXPECT_EQ(Cancelled->GetResult(), EBtResult::Failure);

  const double NaN = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(NewObject<UBtNavigationPathQuery>(Character)->Start(Controller, FVector(NaN, 0, 0), FVector::ZeroVector, nullptr));
  EXPECT_FALSE(NewObject<UBtNavigationPathQuery>(Character)->Start(Controller, FVector::ZeroVector, FVector(0, NaN, 0), nullptr));
  EXPECT_FALSE(UBtGameplayAsyncEvents::Send(UBtGameplayTestNode::Current, nullptr));
}
}  // namespace
