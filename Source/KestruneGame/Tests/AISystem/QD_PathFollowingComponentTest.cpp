// The game's path-segment step: ground-only path moves, braking at the path's end, direct moves
// and the script's last word on every request.

#include <gtest/gtest.h>

#include "Framework/Character.h"
#include "Framework/CharacterMovementComponent.h"
#include "KestruneGame/AISystem/QD_PathFollowingComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {
// Drives path following one step at a time and reads back the move request that each step leaves
// behind. The probe forwards to the segment step and the segment choice, and its override of the
// post-process hook can zero the input just before it is requested. The fixture puts the probe on
// a character whose movement component does not tick, so a request stays as it was until the test
// has read it.
class UStepProbe : public UQD_PathFollowingComponent {
  QD_CLASS(UStepProbe, UQD_PathFollowingComponent)
  void Step(float DeltaTime) { FollowPathSegment(DeltaTime); }
  void SetSegment(int32 Start) { SetMoveSegment(Start); }
  void ReceivePostProcessMoveInput(FVector& InMoveInput) override {
    if (bZeroIt) InMoveInput = FVector::ZeroVector;
  }
  bool bZeroIt = false;
};
}  // namespace
QD_IMPLEMENT_CLASS(UStepProbe, KestruneGameTests) {}

namespace {

class PathSegmentStepTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Character = World->SpawnActor<ACharacter>(FVector(0, 0, 100), FRotator::ZeroRotator);
    // With the movement component's own tick off, the character stays at Feet and the distances in
    // the cases remain exact.
    Character->GetCharacterMovement()->SetComponentTickEnabled(false);
    Step = NewObject<UStepProbe>(Character);
    Step->SetMovementComponent(Character->GetCharacterMovement());
    Feet = Step->GetCurrentNavLocation();
  }
  // Follows the points from the feet; the segment starts at Segment.
  void Follow(const TArray<FVector>& Points, int32 Segment) {
    auto Path = std::make_shared<FNavigationPath>();
    Path->bReady = true;
    for (const FVector& P : Points) Path->PathPoints.push_back({P});
    Step->RequestMove({}, Path);
    // Comes after RequestMove, so that the segment the test asks for is the one in force when it
    // steps.
    Step->SetSegment(Segment);
  }
  ACharacter* Character = nullptr;
  UStepProbe* Step = nullptr;
  FVector Feet;
};

TEST_F(PathSegmentStepTest, PathMovesSteerAlongTheGroundAndBrakeAtTheEnd) {
  Character->GetCharacterMovement()->bUseAccelerationForPaths = true;
  Step->CachedBrakingDistance = 200.f;
  struct FCase {
    const char* Name;
    FVector Target;  // from the feet
    bool bStopOnFinish;
    double Length;
    bool bDecelerating;
  };
  // Straight above, the horizontal part of 0.00001 is too short to give a direction, so the input
  // is zero. For (1, 0, 10) the height is dropped before normalising: the length is 1, not the 0.1
  // that would be left of a unit vector in 3D. When stopping at the end, the input is distance
  // over braking distance, at most 1: 100 / 200 gives 0.5, and 200 / 200 gives 1 without counting
  // as decelerating.
  const FCase Cases[] = {
      {"straight above", FVector(0.00001, 0, 300), false, 0.0, false},
      {"one ahead, ten up", FVector(1, 0, 10), false, 1.0, false},
      {"half the braking distance", FVector(100, 0, 0), true, 0.5, true},
      {"at the braking distance", FVector(200, 0, 0), true, 1.0, false},
      {"farther", FVector(500, 0, 0), true, 1.0, false},
  };
  for (const FCase& C : Cases) {
    Step->bStopMovementOnFinish = C.bStopOnFinish;
    Follow({Feet, Feet + C.Target}, 0);
    Step->Step(1.f / 60.f);
    EXPECT_NEAR(Step->GetCurrentMoveInput().Size(), C.Length, 1e-6) << C.Name;
    EXPECT_EQ(Step->GetCurrentMoveInput().Z, 0.0) << C.Name;
    EXPECT_EQ(Step->IsDecelerating(), C.bDecelerating) << C.Name;
    EXPECT_TRUE(Step->LastMoveRequest.bPathMove) << C.Name;
  }
  // The hook runs after the steering is worked out, so even a target 500 away ends as a zero
  // request.
  Step->bZeroIt = true;
  Follow({Feet, Feet + FVector(500, 0, 0)}, 0);
  Step->Step(1.f / 60.f);
  EXPECT_EQ(Step->LastMoveRequest.Value, FVector::ZeroVector) << "the script zeroed it";
}

TEST_F(PathSegmentStepTest, DirectMovesForceMaxSpeedBeforeTheLastSegmentOnly) {
  Character->GetCharacterMovement()->bUseAccelerationForPaths = false;
  // Four points make three segments, 0 to 2. Segments 0 and 1 force maximum speed, while the last
  // one leaves room to slow down.
  const TArray<FVector> Points{Feet, Feet + FVector(100, 0, 0), Feet + FVector(200, 0, 0), Feet + FVector(300, 0, 0)};
  for (int32 Segment = 0; Segment < 3; ++Segment) {
    Follow(Points, Segment);
    Step->Step(0.5f);
    EXPECT_EQ(Step->LastMoveRequest.bForceMaxSpeed, Segment < 2) << Segment;
    EXPECT_FALSE(Step->LastMoveRequest.bPathMove);
  }
  // The count is compared because the last request keeps its old values and would look the same if
  // the step had requested again.
  const int32 Requests = Step->LastMoveRequest.Count;
  Step->Step(0.f);
  EXPECT_EQ(Step->LastMoveRequest.Count, Requests) << "a zero frame time requests nothing";
  Step->bZeroIt = true;
  Step->Step(0.5f);
  EXPECT_EQ(Step->LastMoveRequest.Value, FVector::ZeroVector);
}

}  // namespace
