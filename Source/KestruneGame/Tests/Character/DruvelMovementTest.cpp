// The game's movement components: landing classes, friction by speed, branch walking, the
// Druvel's wishes and their server calls, input contexts, speeds and permissions, ziplines and
// parachutes.

#include <gtest/gtest.h>

#include <cfloat>

#include "AI/NavigationSystem.h"
#include "CharacterTestTypes.h"
#include "Framework/CurveFloat.h"
#include "Framework/PlayerController.h"
#include "Input/EnhancedInputSubsystems.h"
#include "Input/InputMappingContext.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/Components/DruvelMovementComponentDataAsset.h"
#include "KestruneGame/Character/Components/QD_DidodDruvelCharacterMovementComponent.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

namespace {

// Drives the Druvel's movement component through a character that floors, blocks, ropes and
// parachutes act on, first in one world and then between a server and two clients. The rope
// movement class feeds ropes from a queue, and the character that uses it records landing classes,
// so tests can script a ride and read a landing after the fact. Tests set state on the component,
// advance frames, then read velocity, mode and location back; the expected numbers rest on 60
// frames a second. The network tests compare the server's character with its replicas.
class UTestRopeMovement : public UQD_DidodDruvelCharacterMovementComponent {
  QD_CLASS(UTestRopeMovement, UQD_DidodDruvelCharacterMovementComponent)
  bool TryGetNextZipline() override {
    // An empty queue reports that no rope follows, and the ride then ends in a fall.
    if (NextRopes.empty()) return false;
    ZiplineStart = NextRopes.front().first;
    ZiplineEnd = NextRopes.front().second;
    NextRopes.erase(NextRopes.begin());
    return true;
  }
  // Pairs of start and end, taken from the front, so ropes are ridden in the order listed.
  TArray<std::pair<FVector, FVector>> NextRopes;
};

// A Druvel that notes the landing class each landing reports.
class ADruvelMoveTester : public AQD_CharacterBase {
  QD_CLASS(ADruvelMoveTester, AQD_CharacterBase)
  ADruvelMoveTester() : AQD_CharacterBase(UTestRopeMovement::StaticClass()) {}
  void Landed(const FHitResult& Hit) override {
    // The class is noted while the landing is being reported, because afterwards the component
    // reads NoLanding again.
    Landings.push_back(Movement()->GetCurrentLandingMode());
    AQD_CharacterBase::Landed(Hit);
  }
  // The constructor asks for a UTestRopeMovement component, so the cast succeeds and callers use
  // the result unchecked.
  UTestRopeMovement* Movement() const { return Cast<UTestRopeMovement>(GetCharacterMovement()); }
  TArray<ELandingMode> Landings;
};

class UTestRopeListener : public UObject {
  QD_CLASS(UTestRopeListener, UObject)
  void OnRopeChange() { ++Changes; }
  int32 Changes = 0;
};

}  // namespace

QD_IMPLEMENT_CLASS(UTestRopeMovement, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ADruvelMoveTester, KestruneGameTests) {}
// OnRopeChange is registered with reflection here and is later bound to the component's rope
// change event with AddDynamic.
QD_IMPLEMENT_CLASS(UTestRopeListener, KestruneGameTests) { QD_FUNCTION(R, OnRopeChange); }

namespace {

using enum ECustomMovementMode;

// A reflected function's parameter block, filled and read by parameter name.
struct FScriptCall {
  // Name must be a reflected function of the target, since the function found is used straight
  // away to size and initialise the block.
  FScriptCall(UObject* InTarget, const char* Name) : Target(InTarget), Function(InTarget->FindFunction(Name)) {
    Block.resize(static_cast<std::size_t>(Function->GetParmsSize()) + 16);
    Function->InitializeParms(Block.data());
  }
  // Ends the lifetime of the parameters that InitializeParms began, so values such as hit results
  // are released with the call.
  ~FScriptCall() { Function->DestroyParms(Block.data()); }
  template <typename T>
  T& Param(const char* Name) {
    // The block is raw bytes, so T must be the parameter's real type and the name must match. The
    // reference points into Block and stays good while the block is not resized.
    return *Function->FindPropertyByName(FName(Name))->ContainerPtrToValuePtr<T>(Block.data());
  }
  // The function works on this same block, so out-parameters and "ReturnValue" can be read through
  // Param once this returns.
  void Call() { Target->ProcessEvent(Function, Block.data()); }
  UObject* Target;
  UFunction* Function;
  TArray<uint8> Block;
};

class DruvelMovementTest : public FEngineTestFixture {
 protected:
  ADruvelMoveTester* Spawn(const FVector& Location) {
    return World->SpawnActor<ADruvelMoveTester>(Location, FRotator::ZeroRotator);
  }
  ADruvelMoveTester* SpawnOnFloor() {
    World->SpawnActor<ATestFloor>(FVector::ZeroVector, FRotator::ZeroRotator);
    ADruvelMoveTester* Character = Spawn(FVector(0, 0, 90.2));
    // Two frames let the movement settle on the floor, so tests begin with a grounded character.
    TickFrames(2);
    return Character;
  }
};

TEST_F(DruvelMovementTest, AFallIsClassedByItsTimeFromTheMomentItMovesDown) {
  World->SpawnActor<ATestFloor>(FVector::ZeroVector, FRotator::ZeroRotator);
  // 1.5 s of fall at gravity 980 x 1.25 is about 1380 cm.
  ADruvelMoveTester* Character = Spawn(FVector(0, 0, 90.2 + 1375.0));
  UTestRopeMovement* Movement = Character->Movement();
  TickFrames(1);
  ASSERT_TRUE(Movement->IsFalling());
  // The clock starts after the first tick, slightly later than the fall itself; the two-frame
  // tolerance on FastSince leaves room for that.
  const double Start = World->GetTimeSeconds();
  double FastSince = -1.0;
  // The 3 s limit turns a fall that does not end into a failed check instead of an endless loop. A
  // drop of 1375 cm takes sqrt(2 * 1375 / 1225), about 1.5 s.
  while (Movement->IsFalling() && World->GetTimeSeconds() - Start < 3.0) {
    TickFrames(1);
    // The negative start value marks "not seen yet", so the first fast frame is kept and later
    // ones do not overwrite it.
    if (FastSince < 0.0 && Movement->GetIsFallingFast()) FastSince = World->GetTimeSeconds() - Start;
  }
  // Asserted rather than expected, because the next line indexes the array.
  ASSERT_EQ(Character->Landings.size(), 1u);
  EXPECT_EQ(Character->Landings[0], ELandingMode::HardLanding);
  EXPECT_NEAR(FastSince, 1.3, 2.0 / 60.0);
  EXPECT_EQ(Movement->CurrentLandingMode, ELandingMode::NoLanding) << "the landing's mode change resets it";

  // A jump: no fall is timed while rising.
  TickFrames(5);
  Character->Jump();
  TickFrames(5);
  ASSERT_TRUE(Movement->IsFalling());
  ASSERT_GT(Movement->Velocity.Z, 0.0);
  // FLT_MAX stands for "no fall is being timed"; a real world time replaces it once the character
  // moves down.
  EXPECT_EQ(Movement->GetStartedFallingTimeStamp(), FLT_MAX);
  EXPECT_EQ(Movement->CurrentLandingMode, ELandingMode::NoLanding);
  while (Movement->Velocity.Z > 0.0) TickFrames(1);
  EXPECT_NEAR(Movement->GetStartedFallingTimeStamp(), World->GetTimeSeconds(), 1.0 / 60.0 + 1e-3) << "timed from the apex";

  // A forced critical landing holds until the fall ends, then clears.
  Movement->ForceCriticalLandingModeUntilLanded();
  EXPECT_EQ(Movement->GetCurrentLandingMode(), ELandingMode::CriticalLanding);
  // The forced class also makes the fall count as fast, although hardly any time has passed since
  // the apex.
  EXPECT_TRUE(Movement->GetIsFallingFast());
  while (Movement->IsFalling()) TickFrames(1);
  // By its time alone this short fall would not be critical, so the recorded class shows that
  // forcing overrides the timing.
  EXPECT_EQ(Character->Landings.back(), ELandingMode::CriticalLanding);
  EXPECT_EQ(Movement->GetCurrentLandingMode(), ELandingMode::NoLanding);
}

TEST_F(DruvelMovementTest, FrictionAndBrakingFadeWithSpeedAndBranchWalkingRestoresTheBase) {
  ADruvelMoveTester* Character = SpawnOnFloor();
  UTestRopeMovement* Movement = Character->Movement();
  // Called without a StartBranchWalking first, to show which angle is restored before any restart:
  // 0 degrees, whose cosine gives a WalkableFloorZ of 1.
  Movement->EndBranchWalking();
  EXPECT_FLOAT_EQ(Movement->GetWalkableFloorAngle(), 0.f) << "no restart yet: the base angle is 0";
  EXPECT_FLOAT_EQ(Movement->WalkableFloorZ, 1.f);

  Movement->GroundFriction = 8.f;
  Movement->SetWalkableFloorAngle(50.f);
  // The restart takes the current floor angle as the base that EndBranchWalking returns to, so the
  // 50 degrees must be set before it.
  Movement->OnOwnerRestart();
  Movement->StartBranchWalking(20.f);
  // WalkableFloorZ is the cosine of the angle: 20 degrees gives about 0.94, so steeper floors than
  // that stop being walkable on a branch.
  EXPECT_NEAR(Movement->WalkableFloorZ, std::cos(FMath::DegreesToRadians(20.0)), 1e-5);
  EXPECT_FALSE(Movement->bCanWalkOffLedges);
  Movement->EndBranchWalking();
  EXPECT_FLOAT_EQ(Movement->GetWalkableFloorAngle(), 50.f);
  EXPECT_TRUE(Movement->bCanWalkOffLedges);

  // Without a curve the friction is the base one and braking the engine's.
  Movement->Velocity = FVector(1400, 0, 0);
  EXPECT_FLOAT_EQ(Movement->GetGroundFrictionForSpeed(), 8.f);
  // The speed is already high here, which shows that it is the curve and not the speed alone that
  // weakens braking.
  EXPECT_FLOAT_EQ(Movement->GetMaxBrakingDeceleration(), Movement->BrakingDecelerationWalking);
  auto* Curve = NewObject<UCurveFloat>();
  // The curve is read at speed divided by the threshold and falls in a straight line from 1 at
  // ratio 1 to 0 at ratio 2.
  Curve->AddKey(1.f, 1.f);
  Curve->AddKey(2.f, 0.f);
  Movement->HighVelocityNormalizedWalkingControl = Curve;
  struct FCase {
    double Speed;
    float Control;
  };
  // With the threshold at 700, a speed of 1050 is ratio 1.5 and control 0.5. Friction is then 0.1
  // + 7.9 * 0.5 = 4.05 and braking is halved. At 1400 friction bottoms out at 0.1, while braking
  // reaches 0.
  for (const FCase& Case : {FCase{700.0, 1.f}, FCase{1050.0, 0.5f}, FCase{1400.0, 0.f}}) {
    Movement->Velocity = FVector(Case.Speed, 0, 0);
    EXPECT_FLOAT_EQ(Movement->GetHighVelocityWalkingControl(), Case.Control) << Case.Speed;
    EXPECT_FLOAT_EQ(Movement->GetGroundFrictionForSpeed(), 0.1f + (8.f - 0.1f) * Case.Control) << Case.Speed;
    EXPECT_FLOAT_EQ(Movement->GetMaxBrakingDeceleration(), Movement->BrakingDecelerationWalking * Case.Control);
  }
  Movement->HighVelocityThreshold = 0.f;
  // The velocity is still 1400, which gave a control of 0 a moment ago, so the 1 comes from the
  // threshold.
  EXPECT_FLOAT_EQ(Movement->GetHighVelocityWalkingControl(), 1.f) << "a threshold of 0 turns the curve off";
}

TEST_F(DruvelMovementTest, WishesChooseSpeedAndAccelerationAndModesAllowJumps) {
  ADruvelMoveTester* Character = SpawnOnFloor();
  UTestRopeMovement* Movement = Character->Movement();
  EXPECT_FLOAT_EQ(Movement->GravityScale, 1.25f);
  Movement->SetMaxFlightSpeed(900.f);
  Movement->SetMaxSprintSpeedAndAcceleration(800.f, 3000.f);
  // Both wishes are set at once because their order of precedence differs between speed and
  // acceleration.
  Movement->WantsToFly = true;
  Movement->WantsToSprint = true;
  EXPECT_FLOAT_EQ(Movement->GetMaxSpeed(), 900.f) << "flight first for speed";
  EXPECT_FLOAT_EQ(Movement->GetMaxAcceleration(), 3000.f) << "sprint first for acceleration";
  Movement->WantsToFly = Movement->WantsToSprint = false;
  Movement->WantsToClimb = true;
  // Climbing has had no setter call in this test, unlike flight and sprint, so its initial 1.0
  // shows through for both values.
  EXPECT_FLOAT_EQ(Movement->GetMaxSpeed(), 1.f) << "a wish whose setter never ran keeps 1.0";
  EXPECT_FLOAT_EQ(Movement->GetMaxAcceleration(), 1.f);
  Movement->WantsToClimb = false;
  Movement->SetMaxWalkSpeedAndAcceleration(150.f, 500.f);
  Movement->WantsToSlowWalk = true;
  EXPECT_FLOAT_EQ(Movement->GetMaxSpeed(), 150.f);
  EXPECT_FLOAT_EQ(Movement->GetMaxAcceleration(), 500.f);
  Movement->WantsToSlowWalk = false;

  Movement->bWantsToCrouch = true;
  EXPECT_TRUE(Movement->CanAttemptJump()) << "a crouch wish does not hold a jump back";
  Movement->bWantsToCrouch = false;
  Movement->SetMovementMode(MOVE_Swimming);
  // Just short of full immersion a jump is still allowed; at exactly 1 it is refused.
  Movement->SetSwimImmersionDepth(0.9f);
  EXPECT_TRUE(Movement->CanAttemptJump());
  Movement->SetSwimImmersionDepth(1.f);
  EXPECT_FALSE(Movement->CanAttemptJump());
  // The slide starts straight from swimming at full depth. The jump is allowed again because the
  // mode has changed, although the immersion depth is still 1.
  Movement->StartSlide();
  EXPECT_TRUE(Movement->CanAttemptJump());
  EXPECT_TRUE(Movement->IsMovingOnGround()) << "sliding counts as on the ground";
  EXPECT_TRUE(Movement->bCrouchMaintainsBaseLocation);
  Movement->EndSlide();
  EXPECT_TRUE(Movement->IsMovingOnGround());
  EXPECT_FALSE(Movement->IsSliding());
  // A second call must not disturb the mode that the first one left, so ending a slide twice is
  // harmless.
  Movement->EndSlide();
  EXPECT_EQ(Movement->MovementMode, MOVE_Walking) << "outside sliding it does nothing";
}

TEST_F(DruvelMovementTest, AnAgentThatMayNotJumpStaysDownExceptOnARopeOrASlide) {
  ADruvelMoveTester* Character = SpawnOnFloor();
  UTestRopeMovement* Movement = Character->Movement();
  FNavAgentProperties Agent;
  ASSERT_TRUE(GetNavAgentPropertiesOf(Character, Agent));
  EXPECT_TRUE(Agent.bCanJump);

  // Changes what the agent is able to do, which both navigation and CanAttemptJump read.
  Movement->NavAgentProps.bCanJump = false;
  ASSERT_TRUE(GetNavAgentPropertiesOf(Character, Agent));
  EXPECT_FALSE(Agent.bCanJump) << "navigation sees what the movement's agent can do";
  struct FCase {
    const char* Name;
    EMovementMode Mode;
    ECustomMovementMode Custom;
    bool bCanJump;
  };
  // CMOVE_MAX fills the custom field for the engine's own modes, where it has no bearing. The rows
  // show that the agent's ban binds on the ground and in a fall, but not at the surface, on a
  // slide or on a rope.
  const FCase Cases[] = {
      {"walking", MOVE_Walking, CMOVE_MAX, false},
      {"falling", MOVE_Falling, CMOVE_MAX, false},
      {"swimming at the surface", MOVE_Swimming, CMOVE_MAX, true},
      {"sliding", MOVE_Custom, CMOVE_Sliding, true},
      {"on a rope", MOVE_Custom, CMOVE_Zipline, true},
  };
  // Half immersion is needed for the swimming row: at full depth the jump would be refused for
  // another reason.
  Movement->SetSwimImmersionDepth(0.5f);
  for (const FCase& Case : Cases) {
    Movement->SetMovementMode(Case.Mode, uint8(Case.Custom));
    EXPECT_EQ(Movement->CanAttemptJump(), Case.bCanJump) << Case.Name;
  }

  // The loop leaves the character on a rope, where jumping is allowed, so walking has to be
  // restored before the jump key is tried.
  Movement->SetMovementMode(MOVE_Walking);
  Character->Jump();
  TickFrames(3);
  EXPECT_TRUE(Movement->IsMovingOnGround()) << "the jump key does not lift an agent that may not jump";
  // The agent's permission is given back first, so that the next refusal can come from
  // MovementState alone. On the ground both flags must be true for a jump.
  Movement->NavAgentProps.bCanJump = true;
  Movement->MovementState.bCanJump = false;
  EXPECT_FALSE(Movement->CanAttemptJump()) << "the movement's passing state holds it down too";
  Movement->MovementState.bCanJump = true;
  EXPECT_TRUE(Movement->CanAttemptJump());
}

TEST_F(DruvelMovementTest, ScriptsReachTheMovementPrimitivesByReflection) {
  ADruvelMoveTester* Character = SpawnOnFloor();
  UTestRopeMovement* Movement = Character->Movement();
  // Scripts find these functions by name, so renaming one or dropping its callable flag breaks
  // them without a compile error; this list catches it.
  for (const char* Name : {"DoFindFloor", "DoMoveAlongFloor", "DoMoveComponent", "DoSafeMoveUpdatedComponent",
                           "DoSlideAlongSurface", "DoHandleImpact", "DoStartFalling", "DoApplyRootMotionToVelocity",
                           "DoRestorePreAdditiveRootMotionVelocity", "DoAdjustFloorHeight", "OnMovementUpdated",
                           "AddMappingContext"}) {
    const UFunction* Function = Movement->FindFunction(Name);
    ASSERT_NE(Function, nullptr) << Name;
    EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_BlueprintCallable)) << Name;
  }
  const UFunction* Setup = Movement->FindFunction("ReceiveSetupInput");
  ASSERT_NE(Setup, nullptr);
  // An event flag instead of a callable one: the component raises this function and a script
  // supplies its body.
  EXPECT_TRUE(Setup->HasAnyFunctionFlags(FUNC_BlueprintEvent));

  // Calls through a parameter block, as a script makes them: the out-parameters come back.
  const FVector Feet = Character->GetActorLocation();
  FScriptCall FindFloor(Movement, "DoFindFloor");
  FindFloor.Param<FVector>("CapsuleLocation") = Feet;
  FindFloor.Call();
  EXPECT_TRUE(FindFloor.Param<FFindFloorResult>("OutFloorResult").IsWalkableFloor());
  // The character stands on the floor, so the distance from the capsule to it must be small as
  // well as the floor being walkable.
  EXPECT_LT(FindFloor.Param<FFindFloorResult>("OutFloorResult").FloorDist, 5.f);

  // The block stands 120 cm ahead and the move asks for 200, so a swept move has to run into it.
  World->SpawnActor<ATestBlock>(Feet + FVector(120, 0, 0), FRotator::ZeroRotator);
  FScriptCall Move(Movement, "DoSafeMoveUpdatedComponent");
  Move.Param<FVector>("Delta") = FVector(200, 0, 0);
  Move.Param<bool>("Sweep") = true;
  Move.Call();
  EXPECT_TRUE(Move.Param<FHitResult>("OutHit").bBlockingHit) << "the wall is met";
  // The return value sits in the block under the name "ReturnValue"; false means that the full
  // move was not made.
  EXPECT_FALSE(Move.Param<bool>("ReturnValue"));
  EXPECT_LT(Character->GetActorLocation().X, Feet.X + 120.0) << "and stops the capsule";

  USceneComponent* Mesh = Character->GetMesh();
  ASSERT_NE(Mesh, nullptr);
  const FVector MeshAt = Mesh->GetComponentLocation();
  // The mesh is moved instead of the component that the movement normally drives. The offset is
  // added to its location, while the rotation is the one it ends up with.
  EXPECT_TRUE(Movement->DoMoveComponent(Mesh, FVector(0, 0, 10), FRotator(0, 90, 0), true));
  EXPECT_NEAR(Mesh->GetComponentLocation().Z, MeshAt.Z + 10.0, 1e-6);
  EXPECT_NEAR(Mesh->GetComponentRotation().Yaw, 90.0, 1e-6);
  // A null component is answered with false, so a script may pass one without checking.
  EXPECT_FALSE(Movement->DoMoveComponent(nullptr, FVector(0, 0, 10), FRotator::ZeroRotator, true));
}

TEST_F(DruvelMovementTest, TheSwimmingStepTakesTheStreamAndItsOwnDisplacementAsVelocity) {
  ADruvelMoveTester* Character = Spawn(FVector(0, 0, 500));
  UTestRopeMovement* Movement = Character->Movement();
  Movement->SetMovementMode(MOVE_Swimming);
  Movement->SetSwimImmersionDepth(1.f);
  // Full immersion, a buoyancy of 1 and no gravity leave the stream as the one thing that moves
  // the character.
  Movement->Buoyancy = 1.f / 1.f;
  Movement->GravityScale = 0.f;
  Movement->SwimStreamVelocity = FVector(120, 0, 0);
  const FVector Before = Character->GetActorLocation();
  TickFrames(30);
  EXPECT_TRUE(Movement->IsSwimming()) << "no water volume, and still swimming";
  // Thirty frames are 0.5 s, and 0.5 * 120 gives the 60 cm.
  EXPECT_NEAR(Character->GetActorLocation().X - Before.X, 60.0, 1.0) << "half a second of a 120 cm/s stream: "
                                                                   << Character->GetActorLocation().ToString() << " "
                                                                   << Movement->Velocity.ToString();
  // The velocity is expected to match the distance really covered, so it reads as the stream's 120
  // although nothing set it directly.
  EXPECT_NEAR(Movement->Velocity.X, 120.0, 1.0);
}

TEST_F(DruvelMovementTest, InputSetUpTakesTheDataAssetAndModesAddTheirContexts) {
  FString Error;
  // Mapping contexts live in a subsystem of the local player, so one must exist before a
  // controller possesses the character.
  ULocalPlayer* Player = GameInstance->CreateLocalPlayer(0, Error);
  ASSERT_NE(Player, nullptr) << *Error;
  ADruvelMoveTester* Character = SpawnOnFloor();
  UTestRopeMovement* Movement = Character->Movement();
  auto* Controller = World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
  // Possessing before any data asset is assigned runs the set-up without one, which the log line
  // below confirms.
  Controller->Possess(Character);
  EXPECT_TRUE(Log.Contains("UQD_DidodDruvelCharacterMovementComponent::InitializeFromDataAsset No "
                           "DidodDruvelCharacterMovementComponent found for " +
                           Character->GetName()));

  auto* Data = NewObject<UDruvelMovementComponentDataAsset>();
  // Each context is a separate object, so the checks below can tell which of them was added.
  for (TObjectPtr<UInputMappingContext>* Context :
       {&Data->InputMappingContextWalking, &Data->InputMappingContextCamera, &Data->InputMappingContextSlide}) {
    *Context = NewObject<UInputMappingContext>(Data);
  }
  auto* CharacterData = NewObject<UCharacterPrimaryDataAsset>();
  CharacterData->ComponentDataAssets = {Data};
  Character->CharacterDataAsset = CharacterData;
  // Runs the set-up a second time by hand, now that the character can find the component's asset
  // through ComponentDataAssets.
  Character->SetupPlayerInputComponent(Character->InputComponent.Get());
  // Data was created without changing its tuning, so these values are the asset class's defaults
  // copied onto the component.
  EXPECT_FLOAT_EQ(Movement->MaxWalkSpeed, 400.f);
  EXPECT_FLOAT_EQ(Movement->GetWalkableFloorAngle(), 50.f);
  EXPECT_FLOAT_EQ(Movement->GetCrouchedHalfHeight(), 35.f);
  EXPECT_FLOAT_EQ(Movement->NormalLanding_RequiredTimeInAir, 0.8f);
  EXPECT_TRUE(Movement->bOrientRotationToMovement);

  auto* Input = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(Player);
  ASSERT_NE(Input, nullptr);
  int32 Priority = 0;
  ASSERT_TRUE(Input->HasMappingContext(Data->InputMappingContextWalking.Get(), &Priority));
  // HasMappingContext writes the priority it finds. Walking and camera sit at -1 so that a mode's
  // context can outrank them.
  EXPECT_EQ(Priority, -1);
  ASSERT_TRUE(Input->HasMappingContext(Data->InputMappingContextCamera.Get(), &Priority));
  EXPECT_EQ(Priority, -1);
  Movement->StartSlide();
  ASSERT_TRUE(Input->HasMappingContext(Data->InputMappingContextSlide.Get(), &Priority));
  // At 1 the slide's mappings come before those at -1 while the slide lasts; EndSlide must take
  // the context away again, or they would linger.
  EXPECT_EQ(Priority, 1);
  Movement->EndSlide();
  EXPECT_FALSE(Input->HasMappingContext(Data->InputMappingContextSlide.Get()));

  // Leaving flight stands the character upright, unless it goes on climbing.
  Movement->SetMovementMode(MOVE_Custom, uint8(CMOVE_Flight));
  // Pitch, yaw and roll are all non-zero, so it shows which of them a mode change clears.
  Character->SetActorRotation(FRotator(30, 40, 20));
  Movement->SetMovementMode(MOVE_Custom, uint8(CMOVE_Climbing));
  EXPECT_TRUE(Character->GetActorRotation().Equals(FRotator(30, 40, 20), 1e-3));
  Movement->SetMovementMode(MOVE_Custom, uint8(CMOVE_Flight));
  Movement->SetMovementMode(MOVE_Walking);
  // Pitch 30 and roll 20 are cleared while the yaw of 40 stays, so the character stands up without
  // turning.
  EXPECT_TRUE(Character->GetActorRotation().Equals(FRotator(0, 40, 0), 1e-3));
  Controller->UnPossess();
}

TEST_F(DruvelMovementTest, ARopeIsRiddenToItsEndAndLeftWithItsSpeed) {
  ADruvelMoveTester* Character = Spawn(FVector(0, 0, 950));
  UTestRopeMovement* Movement = Character->Movement();
  const EMovementMode Before = Movement->MovementMode;
  // A zero vector marks "no rope", so this call has to leave the mode alone.
  Movement->StartZiplining(FVector(0, 0, 1000), FVector::ZeroVector);
  EXPECT_EQ(Movement->MovementMode, Before) << "a zero end is no rope";

  // A rope falling 200 over 400: the rope point starts on its start.
  const FVector Start(0, 0, 1000);
  const FVector End(400, 0, 800);
  auto* Listener = NewObject<UTestRopeListener>();
  Movement->OnZiplineRopeChange.AddDynamic(Listener, &UTestRopeListener::OnRopeChange);
  // The second rope begins where the first one ends and keeps its slope. It must be queued before
  // the ride reaches that end, as an empty queue would drop the character.
  Movement->NextRopes = {{End, FVector(800, 0, 600)}};
  Movement->StartZiplining(Start, End);
  ASSERT_TRUE(Movement->IsZiplining());
  EXPECT_TRUE(Movement->Velocity.IsZero());
  // One frame count serves both loops: up to 600 for reaching the change and 1200 in total.
  int32 Frames = 0;
  while (Movement->IsZiplining() && Listener->Changes == 0 && ++Frames < 600) TickFrames(1);
  EXPECT_EQ(Listener->Changes, 1) << "the next rope takes over";
  EXPECT_TRUE(Movement->IsZiplining());
  EXPECT_EQ(Movement->ZiplineEnd, FVector(800, 0, 600));
  // The hand-over puts the rope point on the shared end and does not carry an overshoot onto the
  // next rope.
  EXPECT_TRUE(Movement->GetCurrentLocationOnZipline().Equals(End, 0.01)) << "the end is met exactly";

  float LastSpeed = 0.f;
  while (Movement->IsZiplining() && ++Frames < 1200) {
    // Read before each tick, because leaving the rope sets ZiplineSpeed to 0 in the same frame.
    LastSpeed = Movement->ZiplineSpeed;
    TickFrames(1);
  }
  ASSERT_TRUE(Movement->IsFalling());
  // Both ends return to the zero vector that means "no rope", so the state of the old ride does
  // not reach the next one.
  EXPECT_EQ(Movement->ZiplineStart, FVector::ZeroVector);
  EXPECT_EQ(Movement->ZiplineEnd, FVector::ZeroVector);
  EXPECT_EQ(Movement->ZiplineSpeed, 0.f);
  const FVector Rope = FVector(400, 0, -200).GetSafeNormal();
  EXPECT_GT(LastSpeed, 100.f);
  // The rope's direction is about (0.894, 0, -0.447), so a last speed of 500 would leave about 447
  // along X. LastSpeed is one frame old, which the 5 percent allows for.
  EXPECT_NEAR(Movement->Velocity.X, Rope.X * LastSpeed, LastSpeed * 0.05) << "the rope's speed carries on";
}

TEST_F(DruvelMovementTest, BrakingOnALevelRopeIsAsTuned) {
  ADruvelMoveTester* Character = Spawn(FVector(0, 0, 950));
  UTestRopeMovement* Movement = Character->Movement();
  // The rope is 10000 cm long, so no end is reached while the speeds are measured.
  Movement->StartZiplining(FVector(-5000, 0, 1000), FVector(5000, 0, 1000));
  Movement->ZiplineSpeed = 600.f;
  TickFrames(1);
  EXPECT_NEAR(Movement->ZiplineSpeed, 600.f, 1e-3) << "a level rope neither pulls nor brakes by itself";
  Movement->IsZiplineBraking = true;
  TickFrames(1);
  // One braked frame takes 600 / 3600, about 0.167, off the speed and leaves 599.83. The tight
  // tolerance pins the tuning.
  EXPECT_NEAR(Movement->ZiplineSpeed, 600.f - 600.f / 3600.f, 1e-3);
  Movement->IsZiplineBraking = false;
  Movement->IsZiplineClimbing = true;
  // The rope runs towards +X and the input points to -X, so the speed has to change sign.
  Movement->ZiplineInputDirection = FVector(-1, 0, 0);
  TickFrames(60);
  // The second of climbing takes the speed from nearly 600 down to -128; negative means moving
  // towards the rope's start.
  EXPECT_NEAR(Movement->ZiplineSpeed, -128.f, 1e-3) << "climbing on a level rope follows the input";
}

TEST_F(DruvelMovementTest, TheParachuteDragsAFastFallAndEndsOnTouch) {
  World->SpawnActor<ATestFloor>(FVector::ZeroVector, FRotator::ZeroRotator);
  ADruvelMoveTester* Character = Spawn(FVector(0, 0, 1500));
  UTestRopeMovement* Movement = Character->Movement();
  TickFrames(1);
  Movement->StartParachuting();
  ASSERT_TRUE(Movement->IsParachuting());
  EXPECT_FLOAT_EQ(Movement->GravityScale, 0.5f);
  // The wind starts out level and no stronger than 100, two limits that the loop below checks
  // again after each frame.
  EXPECT_EQ(Movement->CurrentParachuteWind.Z, 0.0);
  EXPECT_LE(Movement->CurrentParachuteWind.Size2D(), 100.0 + 1e-3);
  EXPECT_FLOAT_EQ(Movement->GetMaxAcceleration(), 200.f);

  // Without wind, and with its rate of change at 0, gravity and drag are left alone and the next
  // frame can be worked out exactly.
  Movement->CurrentParachuteWind = FVector::ZeroVector;
  Movement->ParachuteWindChangeRate = 0.f;
  Movement->Velocity = FVector(300, 0, -1000);
  const double T = DefaultDeltaSeconds;
  TickFrames(1);
  // Gravity of 980 * 0.5 = 490 acts first and drag then scales the result: (-1000 - 8.17) * (1 -
  // 2/60) is about -974.56. Swapping the two steps would give a different value.
  EXPECT_NEAR(Movement->Velocity.Z, (-1000.0 - 490.0 * T) * (1.0 - 2.0 * T), 1e-2);
  // Sideways drag is half as strong as vertical drag, so 300 becomes 295 after one frame.
  EXPECT_NEAR(Movement->Velocity.X, 300.0 * (1.0 - T), 1e-2);

  // The wind may vary again, so that its limits are tested while it changes during the descent.
  Movement->ParachuteWindChangeRate = 200.f;
  // The cap of 1200 frames, or 20 s, keeps a parachute that does not end from hanging the test.
  for (int32 F = 0; F < 1200 && Movement->IsParachuting(); ++F) {
    TickFrames(1);
    EXPECT_LE(Movement->CurrentParachuteWind.Size2D(), 100.0 + 1e-3);
    EXPECT_EQ(Movement->CurrentParachuteWind.Z, 0.0);
  }
  EXPECT_FALSE(Movement->IsParachuting()) << "the floor ends it";
  EXPECT_TRUE(Movement->CurrentParachuteWind.IsZero());
  // Parachuting lowered the scale to 0.5, so ending it has to put the default back or later falls
  // would stay slow.
  EXPECT_FLOAT_EQ(Movement->GravityScale, Movement->DefaultGravityScale);
}

// ---- Between machines ----

class DruvelMovementNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    // Client 0 owns the character and client 1 merely watches, so each test can tell an owner from
    // a bystander.
    Options.NumClients = 2;
    Options.SpawnLevelActors = [](UWorld& W) { W.SpawnActor<ATestFloor>(FVector::ZeroVector, FRotator::ZeroRotator); };
    return Options;
  }
  ADruvelMoveTester* SpawnOwnedByClient0() {
    Character = Net->GetServerWorld()->SpawnActor<ADruvelMoveTester>(FVector(0, 0, 90.2), FRotator::ZeroRotator);
    // Possession by the first client's controller on the server makes that client's connection the
    // character's owner.
    Net->GetServerPlayerController(0)->Possess(Character);
    // Both replicas must exist before ReplicaMovement is used, since it does not check what
    // FindReplica returns.
    EXPECT_TRUE(Net->TickUntil([&] { return Net->FindReplica(0, Character) && Net->FindReplica(1, Character); }));
    Net->Tick(5);
    return Character;
  }
  UTestRopeMovement* ReplicaMovement(int32 Client) const { return Net->FindReplica(Client, Character)->Movement(); }
  // The server's copy; the replicas are looked up from it.
  ADruvelMoveTester* Character = nullptr;
};

TEST_F(DruvelMovementNetTest, WishesReachTheServerOnlyFromTheOwningConnection) {
  SpawnOwnedByClient0();
  UTestRopeMovement* Server = Character->Movement();
  UTestRopeMovement* Owned = ReplicaMovement(0);
  // The crouch wish is put in place and confirmed on the server first, so that sprinting has
  // something to clear.
  Owned->StartCrouch();
  Net->Tick(3);
  ASSERT_TRUE(Server->bWantsToCrouch);

  Owned->SetWantToSprint(true);
  // The owning client drops the crouch at once, before any network tick; the server follows later.
  EXPECT_FALSE(Owned->bWantsToCrouch);
  Net->Tick(5);
  EXPECT_TRUE(Server->WantsToSprint);
  EXPECT_FALSE(Server->bWantsToCrouch);
  EXPECT_FALSE(Character->bIsCrouched);
  EXPECT_TRUE(ReplicaMovement(1)->WantsToSprint);
  EXPECT_FALSE(Net->FindReplica(1, Character)->bIsCrouched);

  // The other client's connection does not own the character: its calls change nothing.
  UTestRopeMovement* Other = ReplicaMovement(1);
  // Each call asks for the opposite of the server's present state, so a single accepted one would
  // show in the checks.
  Other->ServerSetSprint(false);
  Other->ServerSetCrouch(true);
  Other->ServerSetWalk(true);
  Net->Tick(5);
  EXPECT_TRUE(Server->WantsToSprint);
  EXPECT_FALSE(Server->bWantsToCrouch);
  EXPECT_FALSE(Server->WantsToSlowWalk);
}

TEST_F(DruvelMovementNetTest, TheParachutesWindAndTheRopeEndsReplicate) {
  SpawnOwnedByClient0();
  UTestRopeMovement* Server = Character->Movement();
  UTestRopeMovement* Watcher = ReplicaMovement(1);
  // A client that starts keeps its old wind until the server's arrives.
  Watcher->StartParachuting();
  // A client does not choose a wind of its own when it starts parachuting; had it done so, the two
  // machines would drift apart.
  EXPECT_TRUE(Watcher->CurrentParachuteWind.IsZero());
  Net->Tick(2);
  Server->StartParachuting();
  // A fixed wind lets the server's and the watcher's values be compared without one running ahead
  // of the other.
  Server->ParachuteWindChangeRate = 0.f;
  const FVector Wind = Server->CurrentParachuteWind;
  // The wait below looks for a non-zero wind on the watcher, so a zero one on the server would
  // leave it nothing to see.
  ASSERT_FALSE(Wind.IsZero());
  ASSERT_TRUE(Net->TickUntil([&] { return !Watcher->CurrentParachuteWind.IsZero(); }));
  EXPECT_TRUE(Watcher->CurrentParachuteWind.Equals(Server->CurrentParachuteWind, 1e-3));

  Server->StopParachuting();
  Server->ZiplineStart = FVector(1, 2, 3);
  Server->ZiplineEnd = FVector(4, 5, 6);
  ASSERT_TRUE(Net->TickUntil([&] { return Watcher->ZiplineEnd == FVector(4, 5, 6); }));
  // The wait was for the end alone, so this also checks that the start has arrived by the time the
  // end has.
  EXPECT_EQ(Watcher->ZiplineStart, FVector(1, 2, 3));
  EXPECT_TRUE(Watcher->CurrentParachuteWind.IsZero());
}

TEST_F(DruvelMovementNetTest, ASlidingProxyStaysOnItsSlideUntilTheServerSaysOtherwise) {
  SpawnOwnedByClient0();
  // Over a ledge, sliding on: the server's slide has no script, so the character stays put.
  Net->GetServerPlayerController(0)->UnPossess();
  // Far above the floor, so a proxy that looked for ground under its slide would find none and
  // start to fall.
  Character->SetActorLocation(FVector(0, 0, 400));
  UTestRopeMovement* Server = Character->Movement();
  Server->StartSlide();
  Server->Velocity = FVector(50, 0, 0);
  UTestRopeMovement* Watcher = ReplicaMovement(1);
  ASSERT_TRUE(Net->TickUntil([&] { return Watcher->IsSliding(); }));
  // Thirty ticks give the watcher time to leave the slide or sink if its own simulation were to
  // decide that.
  Net->Tick(30);
  EXPECT_TRUE(Watcher->IsSliding()) << "no floor below, and still sliding";
  EXPECT_NEAR(Net->FindReplica(1, Character)->GetActorLocation().Z, 400.0, 1.0);
  Server->EndSlide();
  // Which mode follows on the server is left open; what matters is that the slide's end reaches
  // the watcher.
  ASSERT_TRUE(Server->IsMovingOnGround() || Server->IsFalling());
  EXPECT_TRUE(Net->TickUntil([&] { return !Watcher->IsSliding(); }));
}

}  // namespace

namespace {

TEST_F(DruvelMovementTest, TheDruvelsDataAssetHoldsItsMovementTuning) {
  // This loads the stored asset, unlike the input test, which builds one in memory. The cast also
  // gives null for an asset of another class.
  auto* Asset = Cast<UCharacterPrimaryDataAsset>(FDataAssetLoader::LoadAsset("/Game/Characters/Druvel/Player.Player"));
  ASSERT_NE(Asset, nullptr);
  const auto* Movement = Asset->GetComponentDataAssetByType<UDruvelMovementComponentDataAsset>();
  ASSERT_NE(Movement, nullptr);
  // The walk speed and landing time equal the class defaults that the input test sees, so the
  // stored tuning and those defaults are held together.
  EXPECT_FLOAT_EQ(Movement->MaxWalkSpeed, 400.f);
  EXPECT_FLOAT_EQ(Movement->RotationRate.Yaw, 900.f);
  EXPECT_FLOAT_EQ(Movement->NormalLanding_RequiredTimeInAir, 0.8f);
}

}  // namespace
