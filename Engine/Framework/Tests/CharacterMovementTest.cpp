// Character movement on the collision queries: landing, walking, walls, steps, ledges, flying,
// and the server's check of a client's moves.

#include <gtest/gtest.h>

#include <cmath>

#include "Framework/Character.h"
#include "Framework/CharacterMovementComponent.h"
#include "Framework/PlayerController.h"
#include "Net/NetDriver.h"
#include "Object/Reflection.h"
#include "Physics/CollisionQueries.h"
#include "Physics/ShapeComponent.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {

class AMoveTestFloor : public AActor {
  QD_CLASS(AMoveTestFloor, AActor)
  AMoveTestFloor() {
    Plane = CreateDefaultSubobject<UPlaneComponent>("Plane");
    SetRootComponent(Plane);
  }
  UPlaneComponent* Plane = nullptr;
};

class AMoveTestBlock : public AActor {
  QD_CLASS(AMoveTestBlock, AActor)
  AMoveTestBlock() {
    Box = CreateDefaultSubobject<UBoxComponent>("Box");
    Box->SetCollisionObjectType(ECC_WorldStatic);
    SetRootComponent(Box);
  }
  UBoxComponent* Box = nullptr;
};

class AMoveTestCharacter : public ACharacter {
  QD_CLASS(AMoveTestCharacter, ACharacter)
  void Landed(const FHitResult& Hit) override { ++Landings; }
  int32 Landings = 0;
};

}  // namespace

QD_IMPLEMENT_CLASS(AMoveTestFloor, QDFrameworkTests) {}
QD_IMPLEMENT_CLASS(AMoveTestBlock, QDFrameworkTests) {}
QD_IMPLEMENT_CLASS(AMoveTestCharacter, QDFrameworkTests) {}

namespace {

class CharacterMovementTest : public FEngineTestFixture {
 protected:
  AMoveTestCharacter* SpawnCharacter(const FVector& Location) {
    return World->SpawnActor<AMoveTestCharacter>(Location, FRotator::ZeroRotator);
  }
  AMoveTestBlock* SpawnBlock(const FVector& Center, const FVector& Extent) {
    AMoveTestBlock* Block = World->SpawnActor<AMoveTestBlock>(Center, FRotator::ZeroRotator);
    Block->Box->SetBoxExtent(Extent);
    return Block;
  }
  // Frames with the same movement input every frame.
  void Walk(ACharacter* Character, const FVector& Input, int32 Frames) {
    for (int32 F = 0; F < Frames; ++F) {
      Character->AddMovementInput(Input);
      TickFrames(1);
    }
  }
  // The capsule's bottom (half height 88).
  static double Feet(const ACharacter* Character) { return Character->GetActorLocation().Z - 88.0; }
};

TEST_F(CharacterMovementTest, FallsLandsWalksAndBrakesOnAFloor) {
  World->SpawnActor<AMoveTestFloor>(FVector::ZeroVector, FRotator::ZeroRotator);
  AMoveTestCharacter* Character = SpawnCharacter(FVector(0, 0, 300));
  UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
  ASSERT_NE(Movement, nullptr);
  TickFrames(2);
  EXPECT_TRUE(Movement->IsFalling()) << "nothing below within a step";
  TickFrames(60);
  EXPECT_TRUE(Movement->IsMovingOnGround());
  EXPECT_EQ(Character->Landings, 1);
  EXPECT_NEAR(Feet(Character), 2.15, 0.3) << "the capsule rests just above its floor";

  Walk(Character, FVector(1, 0, 0), 120);
  EXPECT_NEAR(Movement->Velocity.X, Movement->MaxWalkSpeed, 1.0);
  EXPECT_GT(Character->GetActorLocation().X, 900.0);
  EXPECT_NEAR(Feet(Character), 2.15, 0.3);
  TickFrames(60);
  EXPECT_EQ(Movement->Velocity, FVector::ZeroVector) << "braking stops the character";
  EXPECT_TRUE(Movement->IsMovingOnGround());
}

TEST_F(CharacterMovementTest, WallsStopAndStepsAreClimbed) {
  World->SpawnActor<AMoveTestFloor>(FVector::ZeroVector, FRotator::ZeroRotator);
  SpawnBlock(FVector(400, 0, 100), FVector(50, 500, 100));  // a wall, face at x = 350
  AMoveTestCharacter* Character = SpawnCharacter(FVector(0, 0, 90.2));
  Walk(Character, FVector(1, 0, 0), 120);
  EXPECT_LT(Character->GetActorLocation().X, 350.0 - 34.0 + 0.01);
  EXPECT_GT(Character->GetActorLocation().X, 350.0 - 34.0 - 1.0);
  // Pushing into the wall at an angle slides along it.
  const double Y = Character->GetActorLocation().Y;
  Walk(Character, FVector(1, 1, 0).GetSafeNormal(), 30);
  EXPECT_GT(Character->GetActorLocation().Y, Y + 100.0);
  EXPECT_LT(Character->GetActorLocation().X, 350.0 - 34.0 + 0.01);

  AMoveTestCharacter* Stepper = SpawnCharacter(FVector(0, 2000, 90.2));
  SpawnBlock(FVector(300, 2000, 10), FVector(50, 200, 10));  // a 20-unit step
  Walk(Stepper, FVector(1, 0, 0), 40);
  EXPECT_GT(Stepper->GetActorLocation().X, 260.0);
  EXPECT_NEAR(Feet(Stepper), 22.15, 0.5) << "on top of the step";
}

TEST_F(CharacterMovementTest, WalkingOffALedgeFallsAndFlyingIgnoresGravity) {
  SpawnBlock(FVector(0, 0, -50), FVector(200, 200, 50));  // a platform, top at z = 0
  World->SpawnActor<AMoveTestFloor>(FVector(0, 0, -500), FRotator::ZeroRotator);
  AMoveTestCharacter* Character = SpawnCharacter(FVector(0, 0, 90.2));
  TickFrames(2);
  ASSERT_TRUE(Character->GetCharacterMovement()->IsMovingOnGround());
  Walk(Character, FVector(1, 0, 0), 40);
  EXPECT_TRUE(Character->GetCharacterMovement()->IsFalling() || Feet(Character) < -400.0);
  TickFrames(120);
  EXPECT_NEAR(Feet(Character), -500.0 + 2.15, 0.5);
  EXPECT_EQ(Character->Landings, 1);

  AMoveTestCharacter* Flyer = SpawnCharacter(FVector(3000, 0, 1000));
  Flyer->GetCharacterMovement()->SetMovementMode(MOVE_Flying);
  Walk(Flyer, FVector(0, 0, 1), 30);
  EXPECT_GT(Flyer->GetActorLocation().Z, 1100.0);
  TickFrames(60);
  EXPECT_GT(Flyer->GetActorLocation().Z, 1100.0) << "no gravity while flying";
}

// A capsule whose rounded bottom ends up a little inside a box's edge or corner (too steep to
// stand on) works itself out, slides off and lands below instead of hanging there falling for ever.
TEST_F(CharacterMovementTest, ACapsuleCaughtOnABoxEdgeOrCornerSlidesOff) {
  SpawnBlock(FVector(0, 0, -50), FVector(200, 200, 50));  // top at z = 0, edges at x, y = 200
  World->SpawnActor<AMoveTestFloor>(FVector(0, 0, -500), FRotator::ZeroRotator);
  struct FCase {
    const char* Name;
    FVector Axis;  // where the capsule's axis meets the box's top plane
  };
  // 27 units from the edge or corner to the axis: past walkable for a radius of 34.
  const FCase Cases[] = {{"edge", FVector(227, 0, 0)}, {"corner", FVector(219.09, 219.09, 0)}};
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The bottom hemisphere's centre 33.5 units from the edge: half a unit inside it.
    const double Centre = std::sqrt(33.5 * 33.5 - 27.0 * 27.0);
    AMoveTestCharacter* Character = SpawnCharacter(Case.Axis + FVector(0, 0, Centre + 88.0 - 34.0));
    TickFrames(180);
    EXPECT_FALSE(Character->GetCharacterMovement()->IsFalling());
    EXPECT_NEAR(Feet(Character), -500.0 + 2.15, 0.5);
    EXPECT_EQ(Character->Landings, 1);
    Character->Destroy();
  }
}

TEST_F(CharacterMovementTest, JumpAndLaunchLeaveTheGround) {
  World->SpawnActor<AMoveTestFloor>(FVector::ZeroVector, FRotator::ZeroRotator);
  AMoveTestCharacter* Character = SpawnCharacter(FVector(0, 0, 90.2));
  TickFrames(2);
  Character->Jump();
  TickFrames(10);
  EXPECT_TRUE(Character->GetCharacterMovement()->IsFalling());
  EXPECT_GT(Feet(Character), 20.0);
  TickFrames(90);
  EXPECT_TRUE(Character->GetCharacterMovement()->IsMovingOnGround());
  Character->LaunchCharacter(FVector(0, 0, 500), false, true);
  TickFrames(1);
  EXPECT_TRUE(Character->GetCharacterMovement()->IsFalling());
}

TEST_F(CharacterMovementTest, NavigationMovesTurningAndTheModeHooks) {
  World->SpawnActor<AMoveTestFloor>(FVector::ZeroVector, FRotator::ZeroRotator);
  AMoveTestCharacter* Character = SpawnCharacter(FVector(0, 0, 90.2));
  UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
  TickFrames(2);
  // A direct move takes its velocity at once, capped at the mode's speed.
  for (int32 F = 0; F < 30; ++F) {
    Movement->RequestDirectMove(FVector(0, 5000, 0), false);
    TickFrames(1);
  }
  EXPECT_NEAR(Movement->Velocity.Y, 600.0, 1e-3);
  EXPECT_NEAR(Character->GetActorLocation().Y, 300.0, 15.0);
  EXPECT_TRUE(Movement->IsMovingOnGround());

  // Turning towards the input, at most RotationRate a second.
  Movement->bOrientRotationToMovement = true;
  Movement->RotationRate = FRotator(0, 90, 0);
  Walk(Character, FVector(-1, 0, 0), 30);
  EXPECT_NEAR(Character->GetActorRotation().Yaw, 45.0, 1.0) << "half a second at 90 degrees a second";

  // A custom mode moves only as a derived class makes it; swimming keeps a swimmer afloat.
  const FVector Before = Character->GetActorLocation();
  Movement->SetMovementMode(MOVE_Custom, 2);
  Walk(Character, FVector(1, 0, 0), 10);
  EXPECT_TRUE(Character->GetActorLocation().Equals(Before, 1e-6));
  Character->SetActorLocation(FVector(0, 0, 500));
  Movement->Velocity = FVector::ZeroVector;
  Movement->SetMovementMode(MOVE_Swimming);
  Movement->Buoyancy = 1.f;
  TickFrames(30);
  EXPECT_NEAR(Character->GetActorLocation().Z, 500.0, 1e-3);
  EXPECT_FLOAT_EQ(Movement->GetMaxSpeed(), Movement->MaxSwimSpeed);
}

class CharacterMovementNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 2;
    Options.SpawnLevelActors = [](UWorld& W) { W.SpawnActor<AMoveTestFloor>(FVector::ZeroVector, FRotator::ZeroRotator); };
    return Options;
  }
};

TEST_F(CharacterMovementNetTest, AClientsMovesReachTheServerAndOtherClientsFollow) {
  UWorld* Server = Net->GetServerWorld();
  auto* Character = Server->SpawnActor<AMoveTestCharacter>(FVector(0, 0, 90.2), FRotator::ZeroRotator);
  Net->GetServerPlayerController(0)->Possess(Character);
  ASSERT_TRUE(Net->TickUntil([&] { return Net->FindReplica(0, Character) && Net->FindReplica(1, Character); }));
  AMoveTestCharacter* Owned = Net->FindReplica(0, Character);
  AMoveTestCharacter* Watched = Net->FindReplica(1, Character);
  ASSERT_EQ(Owned->GetLocalRole(), ROLE_AutonomousProxy);
  ASSERT_EQ(Watched->GetLocalRole(), ROLE_SimulatedProxy);
  Net->Tick(5);

  for (int32 F = 0; F < 60; ++F) {
    Owned->AddMovementInput(FVector(0, 1, 0));
    Net->Tick(1);
  }
  Net->Tick(10);
  EXPECT_GT(Character->GetActorLocation().Y, 300.0) << "the server moved the character by the client's moves";
  EXPECT_NEAR(Character->GetActorLocation().Y, Owned->GetActorLocation().Y, 2.0);
  EXPECT_NEAR(Watched->GetActorLocation().Y, Character->GetActorLocation().Y, 1.0);
  EXPECT_NEAR(Watched->GetActorLocation().Z, Character->GetActorLocation().Z, 1.0);
}

TEST_F(CharacterMovementNetTest, TheServerCorrectsAClientThatClaimsToBeElsewhere) {
  UWorld* Server = Net->GetServerWorld();
  auto* Character = Server->SpawnActor<AMoveTestCharacter>(FVector(0, 0, 90.2), FRotator::ZeroRotator);
  Net->GetServerPlayerController(0)->Possess(Character);
  ASSERT_TRUE(Net->TickUntil([&] { return Net->FindReplica(0, Character) != nullptr; }));
  AMoveTestCharacter* Owned = Net->FindReplica(0, Character);
  Net->Tick(5);
  // The client puts itself 500 units away; its next moves are checked and corrected.
  Owned->SetActorLocation(FVector(500, 0, 90.2));
  Net->Tick(5);
  EXPECT_NEAR(Owned->GetActorLocation().X, Character->GetActorLocation().X, 1.0);
  EXPECT_LT(Character->GetActorLocation().X, 10.0) << "the server never takes the client's position";

  // A client's claimed move time is bounded: one move of 10 s moves no further than the limit.
  const FVector Before = Character->GetActorLocation();
  Owned->ServerMove(FVector(2048, 0, 0), 10.f, Owned->GetActorLocation(), MOVE_Walking);
  Net->Tick(2);
  EXPECT_LT(Character->GetActorLocation().X - Before.X, 600.0 * 0.125 + 1.0);

  // Many moves a frame claim more time than passes on the server: over a second of 32 moves
  // a frame the character covers no more than its top speed allows in that second and the
  // allowance ahead.
  const UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
  const double Start = Character->GetActorLocation().X;
  for (int32 Frame = 0; Frame < 60; ++Frame) {
    for (int32 Move = 0; Move < 32; ++Move) {
      Owned->ServerMove(FVector(2048, 0, 0), 0.125f, Owned->GetActorLocation(), MOVE_Walking);
    }
    Net->Tick(1);
  }
  const double Limit = Movement->GetMaxSpeed() * (60.0 / 60.0 + Movement->MaxServerMoveTimeAhead + 3.0 / 60.0);
  EXPECT_GT(Character->GetActorLocation().X - Start, 100.0) << "the moves are still made";
  EXPECT_LT(Character->GetActorLocation().X - Start, Limit);
}

}  // namespace
