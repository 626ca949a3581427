// The walk and camera components driven through the input layer, and the camera arm's wall
// margin, ground lift and pitch lengthening.

#include <gtest/gtest.h>

#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "CharacterTestTypes.h"
#include "KestruneGame/Components/KestruneCameraComponent.h"
#include "KestruneGame/Components/KestruneSpringArmComponent.h"
#include "KestruneGame/Components/KestruneWalkComponent.h"
#include "Framework/CurveFloat.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Input/EnhancedPlayerInput.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {

// Move on W/A/S/D-like keys and look on the mouse, in a data asset walkers take.
struct FWalkerSetup {
  // Builds the input actions, the key mapping and the data asset, then publishes the asset through
  // KestruneTest::WalkerDataAsset(). The tests build this object before they spawn a walker,
  // because a walker spawned earlier would find no asset there.
  FWalkerSetup() {
    Move = NewObject<UInputAction>();
    Move->ValueType = EInputActionValueType::Axis2D;
    Look = NewObject<UInputAction>();
    Look->ValueType = EInputActionValueType::Axis2D;
    Context = NewObject<UInputMappingContext>();
    // A key delivers its value on X. The swizzle moves W's value to Y, so W gives (0, 1) and D
    // gives (1, 0), and one two-axis action can tell forward from sideways.
    Context->MapKey(Move, "W").bSwizzleYXZ = true;
    Context->MapKey(Move, "D");
    Context->MapKey(Look, "Mouse2D");
    auto* WalkData = NewObject<UWalkComponentDataAsset>();
    WalkData->InputActionMove = Move;
    auto* CameraData = NewObject<UCameraComponentDataAsset>();
    CameraData->InputActionLook = Look;
    // An asset as content holds it: the server names it to its clients with the character.
    DataAsset = NewObject<UCharacterPrimaryDataAsset>(CreatePackage("/Game/Tests/DA_TestWalker"), FName("DA_TestWalker"));
    DataAsset->ComponentDataAssets = {WalkData, CameraData};
    // These are plain pointers in a struct that the garbage collector does not see, so rooting
    // keeps the objects alive. It has to come after ComponentDataAssets is filled, since Objects()
    // reads its first two elements.
    for (UObject* O : Objects()) O->AddToRoot();
    KestruneTest::WalkerDataAsset() = DataAsset;
  }
  // Clears the shared pointer first, so that nothing can pick up the asset through it once the
  // objects are unrooted and marked as garbage.
  ~FWalkerSetup() {
    KestruneTest::WalkerDataAsset() = nullptr;
    for (UObject* O : Objects()) {
      O->RemoveFromRoot();
      O->MarkAsGarbage();
    }
  }
  // The one list that both the constructor and the destructor walk, so what was rooted is also
  // released. It indexes elements 0 and 1 of ComponentDataAssets without a check; a test that
  // shortens that array breaks the destructor.
  TArray<UObject*> Objects() const {
    return {Move, Look, Context, DataAsset, DataAsset->ComponentDataAssets[0].Get(), DataAsset->ComponentDataAssets[1].Get()};
  }
  UInputAction* Move = nullptr;
  UInputAction* Look = nullptr;
  UInputMappingContext* Context = nullptr;
  UCharacterPrimaryDataAsset* DataAsset = nullptr;
};

// A walker at the origin facing +X, possessed and with its keys mapped, on a floor with a wall
// ahead of it.
class WalkComponentTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    // Comes before the walker is spawned, because the walker takes its data asset from what this
    // object publishes.
    Setup = std::make_unique<FWalkerSetup>();
    World->SpawnActor<ATestFloor>(FVector::ZeroVector, FRotator::ZeroRotator);
    auto* Wall = World->SpawnActor<ATestBlock>(FVector(600, 0, 100), FRotator::ZeroRotator);
    // The extent is a half size, so the box spans 600 ± 50 in X and reaches 1000 to either side,
    // too wide for the walker to slip past.
    Wall->Box->SetBoxExtent(FVector(50, 1000, 100));  // its face at x = 550
    Walker = World->SpawnActor<ATestWalker>(FVector(0, 0, 90.2), FRotator::ZeroRotator);
    Controller = World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
    Controller->Possess(Walker);
    Controller->GetPlayerInput()->AddMappingContext(Setup->Context, 0);
  }
  void TearDown() override {
    // The setup unroots and marks its objects while the engine is still up, hence before the base
    // class tears it down.
    Setup.reset();
    FEngineTestFixture::TearDown();
  }
  std::unique_ptr<FWalkerSetup> Setup;
  ATestWalker* Walker = nullptr;
  APlayerController* Controller = nullptr;
};

// Runs three stages on one walker, each starting from where the last one left it: walking into the
// wall, turning the view and walking along the wall, then being refused by a tag.
TEST_F(WalkComponentTest, InjectedMoveInputWalksTheCharacterUntilAWall) {
  UEnhancedPlayerInput* Input = Controller->GetPlayerInput();
  Input->InjectInputForKey("W", 1.f);
  TickFrames(30);
  const double Moved = Walker->GetActorLocation().X;
  EXPECT_GT(Moved, 100.0);
  EXPECT_NEAR(Walker->GetActorLocation().Y, 0.0, 1e-6);
  // W was injected once and is still held: an injected value stays until another one replaces it,
  // which is why each stage ends by injecting 0.
  TickFrames(90);
  // The walker's centre comes to rest 34 units short of the wall's face, at about x = 516.
  EXPECT_NEAR(Walker->GetActorLocation().X, 550.0 - 34.0, 1.0) << "it stops at the wall";
  Input->InjectInputForKey("W", 0.f);

  // Looking turns the view; moving then follows the view's yaw.
  Input->InjectInputForKey("Mouse2D", FVector(90, 0, 0));
  // One tick applies the look value once and turns the view by 90 degrees. If the value were not
  // zeroed afterwards, the following ticks would go on turning it.
  TickFrames(1);
  Input->InjectInputForKey("Mouse2D", FVector::ZeroVector);
  EXPECT_NEAR(Controller->GetControlRotation().Yaw, 90.0, 1e-6);
  const double Y = Walker->GetActorLocation().Y;
  Input->InjectInputForKey("W", 1.f);
  TickFrames(20);
  EXPECT_GT(Walker->GetActorLocation().Y, Y + 50.0) << "forward is now +Y";
  Input->InjectInputForKey("W", 0.f);

  // A movement-blocking tag refuses the input.
  UKestruneAbilitySystemComponent* ASC = Walker->GetKestruneAbilitySystemComponent();
  // The project's tag groups come from configuration; the test names the movement tag itself.
  auto* Tags = GetMutableDefault<UKestruneTags>();
  // GetMutableDefault returns the class default object, which the whole process shares, so the tag
  // is saved here and put back at the end.
  const FGameplayTag Saved = Tags->TagAbilities.Movement;
  Tags->TagAbilities.Movement = FGameplayTag::RequestGameplayTag("Gameplay.AbilityInputBlocked");
  ASSERT_TRUE(Tags->TagAbilities.Movement.IsValid());
  ASC->AddLooseGameplayTag(Tags->TagAbilities.Movement);
  // Gives the walker time to come to rest after the last stage. Without it, leftover speed would
  // move the walker and fail the exact comparison below.
  TickFrames(60);
  const FVector Still = Walker->GetActorLocation();
  Input->InjectInputForKey("W", 1.f);
  TickFrames(20);
  EXPECT_EQ(Walker->GetActorLocation(), Still);
  Tags->TagAbilities.Movement = Saved;
}

// The asset is cleared after spawning but before possession. The two messages are expected
// straight after Possess, without a tick, so it is possession that makes the components look for
// their data.
TEST_F(WalkComponentTest, AMissingDataAssetIsLogged) {
  auto* Stranger = World->SpawnActor<ATestWalker>(FVector(0, 500, 90.2), FRotator::ZeroRotator);
  Stranger->CharacterDataAsset = nullptr;
  auto* Other = World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
  Other->Possess(Stranger);
  const std::string Name(*Stranger->GetName());
  EXPECT_TRUE(Log.Contains("UKestruneWalkComponent::InitializeFromDataAsset No UWalkComponentDataAsset found for " + Name));
  EXPECT_TRUE(Log.Contains("UKestruneCameraComponent::InitializeFromDataAsset No CameraComponentDataAsset found for " + Name));
}

// Two clients are needed: one that owns the walker and sends input, and one that merely watches
// it.
class WalkComponentNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 2;
    Options.SpawnLevelActors = [](UWorld& W) { W.SpawnActor<ATestFloor>(FVector::ZeroVector, FRotator::ZeroRotator); };
    return Options;
  }
};

TEST_F(WalkComponentNetTest, TheServerAndTheOtherClientFollowAPlayersInput) {
  // Lives on the stack for the whole test, so the published asset is there when the server spawns
  // the walker and when the clients make their copies.
  FWalkerSetup Setup;
  auto* Walker = Net->GetServerWorld()->SpawnActor<ATestWalker>(FVector(0, 0, 90.2), FRotator::ZeroRotator);
  Net->GetServerPlayerController(0)->Possess(Walker);
  // Both clients must have a copy before input starts, and the checks at the end dereference
  // FindReplica without testing it again.
  ASSERT_TRUE(Net->TickUntil([&] { return Net->FindReplica(0, Walker) && Net->FindReplica(1, Walker); }));
  Net->Tick(3);
  APlayerController* Player = Net->GetClientPlayerController(0);
  // The mapping goes on the client's own controller, so the key press exists only there. Whatever
  // moves on the server and on the other client got there over the network.
  Player->GetPlayerInput()->AddMappingContext(Setup.Context, 0);
  Player->GetPlayerInput()->InjectInputForKey("D", 1.f);
  Net->Tick(40);
  Player->GetPlayerInput()->InjectInputForKey("D", 0.f);
  // After the key is released, these ticks let all three copies settle, so the tolerances compare
  // walkers at rest and not copies that trail a moving one.
  Net->Tick(30);
  EXPECT_GT(Walker->GetActorLocation().Y, 200.0);
  EXPECT_NEAR(Net->FindReplica(0, Walker)->GetActorLocation().Y, Walker->GetActorLocation().Y, 2.0);
  EXPECT_NEAR(Net->FindReplica(1, Walker)->GetActorLocation().Y, Walker->GetActorLocation().Y, 1.0);
}

class SpringArmTest : public FEngineTestFixture {
 protected:
  // The actor has no rotation, so an unobstructed camera sits 300 units behind the pivot, at the
  // actor's X minus 300.
  ATestArmActor* SpawnArm(const FVector& Location) {
    ATestArmActor* Actor = World->SpawnActor<ATestArmActor>(Location, FRotator::ZeroRotator);
    Actor->Arm->TargetArmLength = 300.f;
    return Actor;
  }
};

TEST_F(SpringArmTest, AWallBehindKeepsTheCameraItsMarginInFront) {
  ATestArmActor* Actor = SpawnArm(FVector(0, 0, 500));
  // A target of 0 turns the ground lift off, leaving the wall as the one thing that acts on the
  // camera.
  Actor->Arm->GroundDistanceTarget = 0.f;
  auto* Wall = World->SpawnActor<ATestBlock>(FVector(-360, 0, 500), FRotator::ZeroRotator);
  Wall->Box->SetBoxExtent(FVector(50, 500, 500));  // its face 310 behind the pivot
  TickFrames(1);
  // The probe (radius 12) stops 298 behind the pivot; the camera sits 16 in front of that.
  EXPECT_NEAR(Actor->Arm->GetEndpointLocation().X, -298.0 + 16.0, 0.05);
  EXPECT_TRUE(Actor->Arm->IsCollisionFixApplied());
  Wall->Destroy();
  TickFrames(1);
  EXPECT_NEAR(Actor->Arm->GetEndpointLocation().X, -300.0, 1e-6) << "with nothing behind, the full arm";
}

TEST_F(SpringArmTest, GroundBelowLiftsTheCameraSmoothly) {
  ATestArmActor* Actor = SpawnArm(FVector(0, 0, 500));
  // The ground probe (radius 6) meets a floor 36 below the camera 30 units down.
  World->SpawnActor<ATestFloor>(FVector(0, 0, 464), FRotator::ZeroRotator);
  TickFrames(1);
  EXPECT_NEAR(Actor->Arm->GetGroundLiftTarget(), 80.f, 0.05f);
  // One frame covers the remaining distance times speed times frame time: 80 × 20 / 60 = 26.67.
  // Each later frame again closes a third of what is left (53.3, then 35.6), so sixty more leave
  // nothing measurable.
  EXPECT_NEAR(Actor->Arm->GetCurrentGroundLift(), 80.f * 20.f / 60.f, 0.05f) << "a third of the way at speed 20";
  TickFrames(60);
  EXPECT_NEAR(Actor->Arm->GetCurrentGroundLift(), 80.f, 0.05f);
  // The pivot height of 500 plus the full lift of 80.
  EXPECT_NEAR(Actor->Arm->GetEndpointLocation().Z, 580.0, 0.1);
  Actor->Arm->GroundDistanceTarget = 0.f;
  TickFrames(60);
  EXPECT_NEAR(Actor->Arm->GetCurrentGroundLift(), 0.f, 0.05f) << "the lift decays once switched off";
}

TEST_F(SpringArmTest, APitchChangeOfThirtyDegreesLengthensTheArmByAnEighth) {
  ATestArmActor* Actor = SpawnArm(FVector(0, 0, 500));
  // Without the collision test, only the pitch can change the arm's length here.
  Actor->Arm->bDoCollisionTest = false;
  auto* Curve = NewObject<UCurveFloat>(Actor->Arm);
  // The two keys make a straight line that adds 30 to the pitch: -90 becomes -60 and 90 becomes
  // 120. The actor's pitch of 0 therefore becomes 30, the change the test is about, and the arm
  // grows from 300 to 337.5.
  Curve->AddKey(-90.f, -60.f);
  Curve->AddKey(90.f, 120.f);
  Actor->Arm->PitchRemapCurve = Curve;
  TickFrames(1);
  EXPECT_NEAR(Actor->Arm->GetLastArmLength(), 300.f * 1.125f, 1e-3f);
  // Without the curve the next tick gives exactly 300 again, so the lengthening is worked out
  // afresh and does not build up from frame to frame.
  Actor->Arm->PitchRemapCurve = nullptr;
  TickFrames(1);
  EXPECT_NEAR(Actor->Arm->GetLastArmLength(), 300.f, 1e-6f);
}

}  // namespace
