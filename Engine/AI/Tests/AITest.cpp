// The AI area: gameplay task lifecycle, a path move of the path-following component, and the
// built-in navigation data's queries on a floor with a wall.

#include <gtest/gtest.h>

#include "AI/AITask.h"
#include "AI/NavigationSystem.h"
#include "AI/PathFollowingComponent.h"
#include "Framework/AIController.h"
#include "Framework/BrainComponent.h"
#include "Framework/Character.h"
#include "Framework/CharacterMovementComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/ShapeComponent.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {
// A box actor serving as floor and walls, with the box as its root so that the spawn location is
// the box centre.
class AAITestBox : public AActor {
  QD_CLASS(AAITestBox, AActor)
  AAITestBox() { RootComponent = Shape = CreateDefaultSubobject<UBoxComponent>("Box"); }
  UBoxComponent* Shape = nullptr;
};
// Counts the lifecycle hooks, so a test can tell one activation or end from two. Activate does
// nothing else, which leaves the task active until the test ends it.
class UCountingTask : public UAITask {
  QD_CLASS(UCountingTask, UAITask)
  void Activate() override { ++Activations; }
  void OnDestroy(bool bOwnerFinished) override {
    ++Destroys;
    Super::OnDestroy(bOwnerFinished);
  }
  int32 Activations = 0;
  int32 Destroys = 0;
};
// Adds nothing to the base brain; the message test only needs its OnMessage.
class UAITestBrain : public UBrainComponent {
  QD_CLASS(UAITestBrain, UBrainComponent)
};
}  // namespace
QD_IMPLEMENT_CLASS(AAITestBox, QDAITests) {}
QD_IMPLEMENT_CLASS(UCountingTask, QDAITests) {}
QD_IMPLEMENT_CLASS(UAITestBrain, QDAITests) {}

namespace {

class AITest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    World->BeginPlay();
    // Half extents of 50 around z -50 put the top of the floor at z 0, and the floor spans -3000
    // to 3000 in x and y. The heights and edges used in the tests rely on this.
    Box(FVector(0, 0, -50), FVector(3000, 3000, 50));
  }
  void Box(const FVector& Centre, const FVector& Extent) {
    World->SpawnActor<AAITestBox>(Centre, FRotator::ZeroRotator)->Shape->SetBoxExtent(Extent);
  }
  // Spawns a character and a controller that already possesses it, since the tests address the
  // pair through the controller.
  std::pair<ACharacter*, AAIController*> Pawn(const FVector& Location) {
    auto* Character = World->SpawnActor<ACharacter>(Location, FRotator::ZeroRotator);
    auto* Controller = World->SpawnActor<AAIController>(FVector::ZeroVector, FRotator::ZeroRotator);
    Controller->Possess(Character);
    return {Character, Controller};
  }
};

TEST_F(AITest, ATaskActivatesAndEndsOnceAndMessagesReachTheBrain) {
  auto [Character, Controller] = Pawn(FVector(0, 0, 100));
  auto* Task = NewObject<UCountingTask>();
  Task->InitAITask(Controller, nullptr);
  EXPECT_EQ(Task->GetTaskOwner(), Controller) << "the controller owns a task given no owner";
  EXPECT_EQ(Task->GetPriority(), AITaskPriority::High);
  Task->ReadyForActivation();
  // The repeated call must be ignored, as must the second EndTask below; the counters would show 2
  // otherwise.
  Task->ReadyForActivation();
  EXPECT_EQ(Task->Activations, 1);
  EXPECT_TRUE(Task->IsActive());
  Task->EndTask();
  Task->EndTask();
  EXPECT_EQ(Task->Destroys, 1);
  EXPECT_TRUE(Task->IsFinished());
  // The task was created without an outer, so it has to find this world some other way.
  EXPECT_EQ(Task->GetWorld(), World);

  auto* Brain = NewObject<UAITestBrain>(Controller);
  // The brain is assigned by hand and must be in place before the sends, as messages to a
  // controller are expected to arrive there.
  Controller->BrainComponent = Brain;
  TArray<FAIMessage> Heard;
  Brain->OnMessage.AddLambda([&](const FAIMessage& M) { Heard.push_back(M); });
  FAIMessage::Send(Controller, {FName("MoveFinished"), Task, 4, true});
  // A message to nobody must reach no brain. Its request ID of 5 differs from the first one's 4,
  // so the checks below show which of the two was heard.
  FAIMessage::Send(nullptr, {FName("MoveFinished"), Task, 5, true});
  ASSERT_EQ(Heard.size(), 1u);
  EXPECT_EQ(Heard[0].RequestID, 4);
  EXPECT_EQ(Heard[0].Sender.Get(), Task);
}

TEST_F(AITest, APathMoveWalksToTheLastPointAndEndsWithSuccess) {
  auto [Character, Controller] = Pawn(FVector(0, 0, 100));
  auto* Following = NewObject<UPathFollowingComponent>(Controller);
  Following->RegisterComponent();
  Character->GetCharacterMovement()->bUseAccelerationForPaths = true;
  auto Path = std::make_shared<FNavigationPath>();
  // An L of two legs, 800 units in all. Cutting straight to the end or stopping at the corner
  // would miss a point of the path, though only the end position is checked.
  Path->PathPoints = {{FVector(0, 0, 0)}, {FVector(400, 0, 0)}, {FVector(400, 400, 0)}};
  EXPECT_EQ(Following->RequestMove({}, std::make_shared<FNavigationPath>()), FAIRequestID::InvalidRequest)
      << "a path not ready";
  Path->bReady = true;
  TArray<std::pair<int32, EPathFollowingResult>> Finished;
  // Installed before the request so that no result can be missed.
  Following->OnRequestFinished = [&](int32 Id, EPathFollowingResult R) { Finished.push_back({Id, R}); };
  const int32 Id = Following->RequestMove({}, Path);
  EXPECT_GT(Id, 0);
  // Stops at the first result or after 600 frames; a move that never ends then fails the size
  // check instead of hanging the test.
  for (int32 Frame = 0; Frame < 600 && Finished.empty(); ++Frame) TickFrames(1);
  ASSERT_EQ(Finished.size(), 1u);
  EXPECT_EQ(Finished[0], std::make_pair(Id, EPathFollowingResult::Success));
  // Measured in the plane, because the path lies at z 0 while the character's location is above
  // the floor.
  EXPECT_LT(FVector::Dist2D(Character->GetActorLocation(), FVector(400, 400, 0)), 40.0);
  EXPECT_EQ(Following->GetStatus(), EPathFollowingStatus::Idle);

  // An abort for another request changes nothing; for any request it ends the move.
  const int32 Second = Following->RequestMove({}, Path);
  // Second + 1 is an ID the current move does not have, so the move must carry on.
  Following->AbortMove(Second + 1);
  EXPECT_EQ(Following->GetStatus(), EPathFollowingStatus::Moving);
  Following->AbortMove();
  EXPECT_EQ(Finished.back(), std::make_pair(Second, EPathFollowingResult::Aborted));
}

TEST_F(AITest, NavigationDataProjectsFindsRandomPointsAndTestsPathsAroundWalls) {
  // A closed room: walls around x, y in [1000, 1600].
  Box(FVector(1300, 1000, 100), FVector(320, 20, 100));
  Box(FVector(1300, 1600, 100), FVector(320, 20, 100));
  // Each wall reaches 320 either way from 1300, from 980 to 1620, which is exactly the outer faces
  // of the walls crossing it (1000 - 20 and 1600 + 20). The corners are therefore closed and no
  // path can slip through.
  Box(FVector(1000, 1300, 100), FVector(20, 320, 100));
  Box(FVector(1600, 1300, 100), FVector(20, 320, 100));
  auto [Character, Controller] = Pawn(FVector(0, 0, 100));
  UNavigationSystemV1* Nav = UNavigationSystemV1::GetCurrent(World);
  ASSERT_NE(Nav, nullptr);
  FNavAgentProperties Agent;
  ASSERT_TRUE(GetNavAgentPropertiesOf(Controller, Agent)) << "a controller answers for its pawn";
  ANavigationData* Data = Nav->GetNavDataForProps(Agent);
  ASSERT_NE(Data, nullptr);
  EXPECT_EQ(Nav->GetNavDataForProps(Agent), Data) << "one data per agent size";
  EXPECT_EQ(Nav->GetMainNavData(), Data);

  FNavLocation Out;
  // The point is 60 above the floor and the vertical extent is 100, so the floor is within reach
  // and the result lands at z 0.
  EXPECT_TRUE(Nav->ProjectPointToNavigation(FVector(500, 500, 60), Out, FVector(50, 50, 100), Data, nullptr));
  EXPECT_NEAR(Out.Location.Z, 0.0, 0.01);
  // From z 500 the same extent reaches down only to 400.
  EXPECT_FALSE(Nav->ProjectPointToNavigation(FVector(500, 500, 500), Out, FVector(50, 50, 100), Data, nullptr))
      << "too far above";
  // The floor ends at x 3000, far outside the 50 units searched around 9000.
  EXPECT_FALSE(Nav->ProjectPointToNavigation(FVector(9000, 0, 0), Out, FVector(50, 50, 100), Data, nullptr))
      << "off the floor";

  // The points are random, so one draw would prove little. The bound allows 60 units beyond the
  // requested radius of 500.
  for (int32 I = 0; I < 20; ++I) {
    ASSERT_TRUE(Nav->GetRandomReachablePointInRadius(FVector(0, 0, 0), 500.f, Out, Data, nullptr));
    EXPECT_LE(FVector::Dist2D(Out.Location, FVector::ZeroVector), 560.0);
  }
  FPathFindingQuery Query;
  Query.NavData = Data;
  Query.StartLocation = FVector(0, 0, 10);
  // This target lies outside the room, whose outer faces start at 980, so a path over open floor
  // exists.
  Query.EndLocation = FVector(800, 300, 10);
  EXPECT_TRUE(Nav->TestPathSync(Query));
  Query.EndLocation = FVector(1300, 1300, 10);
  EXPECT_FALSE(Nav->TestPathSync(Query)) << "inside the closed room";
  Query.NavData = nullptr;
  EXPECT_FALSE(Nav->TestPathSync(Query));
}

}  // namespace
