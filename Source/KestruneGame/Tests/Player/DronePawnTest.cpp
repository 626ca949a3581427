// The drone driven through the input layer: launching and ejecting it, flying within its
// radius, speed and orbit limits from scrolling, following a target on an orbit, teleporting
// the character and showing the mesh.

#include <gtest/gtest.h>

#include <cmath>

#include "KestruneGame/Character/QD_CharacterBase.h"
#include "CharacterTestTypes.h"
#include "KestruneGame/Components/QD_CinematicSequenceComponent.h"
#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "Core/Math/MathUtility.h"
#include "Framework/CharacterMovementComponent.h"
#include "Framework/PlayerCameraManager.h"
#include "Framework/PlayerController.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Input/EnhancedInputSubsystems.h"
#include "Input/EnhancedPlayerInput.h"
#include "Input/InputComponent.h"
#include "Input/InputMappingContext.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Object/WeakObjectPtr.h"
#include "KestruneGame/Player/QD_DroneMovementComponent.h"
#include "KestruneGame/Player/QD_DronePawn.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/ActorIterator.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/SceneComponent.h"
#include "World/World.h"

// The character a drone is launched from; it counts camera resets.
class ADroneTestCharacter : public AQD_CharacterBase {
  QD_CLASS(ADroneTestCharacter, AQD_CharacterBase)
  void ResetCamera(bool SkipCameraBlend) override { ++CameraResets; }
  // The override counts and does not call the base, so the number shows exactly how often a reset
  // was asked for: once after ejecting, never after a plain destruction.
  int32 CameraResets = 0;
};

// Something to follow.
class ADroneTestTarget : public AActor {
  QD_CLASS(ADroneTestTarget, AActor)
  ADroneTestTarget() { SetRootComponent(CreateDefaultSubobject<USceneComponent>(FName("Root"))); }
};

// A drone that counts the possession event.
class ADroneTestDrone : public AQD_DronePawn {
  QD_CLASS(ADroneTestDrone, AQD_DronePawn)
  void ReceivePossessed(AActor* NewController) override { Possessions.push_back(NewController); }
  // Holds one element per possession event, in order, so a repeated event shows up as a second
  // element.
  TArray<AActor*> Possessions;
};

QD_IMPLEMENT_CLASS(ADroneTestCharacter, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ADroneTestTarget, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ADroneTestDrone, KestruneGameTests) {}

namespace {

using namespace KestruneConsoleVariables;

// The drone's actions, each on a key of one mapping context.
struct FDroneInputSetup {
  // Must run before InitializeDrone, which binds these actions and adds the mapping context. The
  // movement action takes a whole vector from the single key W, so a test flies forward with (1,
  // 0, 0) and sideways with (0, 1, 0).
  void Apply(AQD_DronePawn* Drone) {
    Drone->MovementInputAction = MakeAction(EInputActionValueType::Axis3D, "W");
    Drone->LookInputAction = MakeAction(EInputActionValueType::Axis2D, "Mouse2D");
    Drone->ScrollInputAction = MakeAction(EInputActionValueType::Axis1D, "MouseWheelAxis");
    Drone->EjectDroneAction = MakeAction(EInputActionValueType::Boolean, "Q");
    Drone->ToggleShowMeshAction = MakeAction(EInputActionValueType::Boolean, "M");
    Drone->FollowTargetAction = MakeAction(EInputActionValueType::Boolean, "F");
    Drone->TeleportOwnerToDroneAction = MakeAction(EInputActionValueType::Boolean, "T");
    // Assigned after the MakeAction calls because the first of them creates the context.
    Drone->InputMappingContext = Context;
    Drone->FollowTargetClass = ADroneTestTarget::StaticClass();
  }
  UInputAction* MakeAction(EInputActionValueType Type, FKey Key) {
    // The context is created on first use and then shared, so all the actions end up in the one
    // mapping that the drone adds and removes.
    if (!Context) Context = NewObject<UInputMappingContext>();
    auto* Action = NewObject<UInputAction>();
    Action->ValueType = Type;
    Context->MapKey(Action, Key);
    return Action;
  }
  UInputMappingContext* Context = nullptr;
};

// Sets up a character standing on a floor, a local player's controller that possesses it, and a
// drone already launched from it. Tests feed key values into the controller's input and step whole
// frames.
class DronePawnTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    FString Error;
    Player = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Player, nullptr) << *Error;
    World->SpawnActor<ATestFloor>(FVector::ZeroVector, FRotator::ZeroRotator);
    Character = World->SpawnActor<ADroneTestCharacter>(FVector(0, 0, 90.2), FRotator::ZeroRotator);
    Controller = World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
    Controller->Possess(Character);
    // A manager is spawned only if the controller has none yet. The tests read its view target, so
    // one has to exist before the drone is launched.
    if (!Controller->PlayerCameraManager.Get()) {
      Controller->PlayerCameraManager = World->SpawnActor<APlayerCameraManager>(FVector::ZeroVector, FRotator::ZeroRotator);
      Controller->PlayerCameraManager->InitializeFor(Controller);
    }
    TickFrames(30);  // the character settles on the floor

    // Placed relative to the settled character, so the drone begins exactly 100 above it. Spawned
    // before the settling frames, it would start from a height the character then leaves.
    Drone = World->SpawnActor<ADroneTestDrone>(Character->GetActorLocation() + FVector(0, 0, 100), FRotator::ZeroRotator);
    Setup.Apply(Drone);
    Context = Setup.Context;
    // Comes last, since it needs the actions from Apply as well as the possessed character and its
    // controller.
    Drone->InitializeDrone(Character, Controller);
  }
  void TearDown() override {
    // Console variables outlive the fixture, so a value set by one test would leak into the next.
    // These are the ones the tests here change; a test that sets another has to add it.
    for (IConsoleVariable* Variable : {CVarDrone_CanTeleportToDrone.AsVariable(), CVarDrone_Follow_SearchRadius.AsVariable(),
                                       CVarDrone_Follow_OffsetX.AsVariable(), CVarDrone_Follow_InterpSpeed.AsVariable()}) {
      Variable->ResetToDefault();
    }
    FEngineTestFixture::TearDown();
  }

  UEnhancedPlayerInput* Input() const { return Controller->GetPlayerInput(); }
  // One frame with the key held, then one with it let go.
  void Press(FKey Key) {
    Input()->InjectInputForKey(Key, 1.f);
    TickFrames(1);
    // The release needs a frame of its own, otherwise the next Press would look like the same key
    // still being held and a toggle would not fire again.
    Input()->InjectInputForKey(Key, 0.f);
    TickFrames(1);
  }
  void Hold(FKey Key, const FVector& Value, int32 Frames) {
    // The value is injected once and stays in force over all the frames. The zero that follows is
    // seen only by the next tick, so checks made right after Hold read the state of the last held
    // frame.
    Input()->InjectInputForKey(Key, Value);
    TickFrames(Frames);
    Input()->InjectInputForKey(Key, FVector::ZeroVector);
  }
  UEnhancedInputLocalPlayerSubsystem* InputSubsystem() const {
    return ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(Player);
  }

  FDroneInputSetup Setup;
  ULocalPlayer* Player = nullptr;
  ADroneTestCharacter* Character = nullptr;
  APlayerController* Controller = nullptr;
  ADroneTestDrone* Drone = nullptr;
  UInputMappingContext* Context = nullptr;
};

TEST_F(DronePawnTest, TheDroneTakesTheControllersInputUntilEjectedAndThenGoes) {
  // The link runs one way: the drone knows the controller, while the controller's own pawn remains
  // the character.
  EXPECT_EQ(Drone->GetController(), Controller);
  EXPECT_EQ(Drone->GetOwner(), Controller);
  EXPECT_EQ(Controller->GetPawn(), Character) << "the controller keeps possessing the character";
  EXPECT_EQ(Drone->GetPlayerState(), nullptr);
  EXPECT_EQ(Controller->PlayerCameraManager->GetViewTarget(), Drone) << "the view switches to the drone at once";
  EXPECT_EQ(Drone->Possessions, TArray<AActor*>{Controller});
  ASSERT_NE(Drone->InputComponent.Get(), nullptr);
  EXPECT_TRUE(Controller->IsInputComponentInStack(Drone->InputComponent.Get()));
  int32 Priority = 0;
  ASSERT_TRUE(InputSubsystem()->HasMappingContext(Context, &Priority));
  EXPECT_EQ(Priority, 5);
  // A handle other than 0 means the action is bound; ejecting sets the eject handle back to 0, as
  // checked below.
  EXPECT_NE(Drone->MovementHandle, 0u);
  EXPECT_NE(Drone->TeleportOwnerToDroneHandle, 0u);
  EXPECT_EQ(Drone->GetMovementComponent(), Drone->GetDroneMovementComponent());

  // A second initialisation binds afresh instead of twice.
  Drone->InitializeDrone(Character, Controller);
  auto* DroneInput = Cast<UEnhancedInputComponent>(Drone->InputComponent.Get());
  // One binding for each of the seven actions in Apply. Binding again without clearing would make
  // 14.
  EXPECT_EQ(Num(DroneInput->GetActionEventBindings()), 7);
  EXPECT_EQ(Num(Drone->Possessions), 1) << "the same controller raises no second possession";

  // A weak pointer lets the test see the drone's destruction without holding it alive.
  TWeakObjectPtr<AQD_DronePawn> Weak(Drone);
  // The key is held by hand instead of with Press, because the checks belong to the frame between
  // ejecting and destruction, while the drone and its input component can still be read.
  Input()->InjectInputForKey("Q", 1.f);
  TickFrames(1);
  EXPECT_EQ(Character->CameraResets, 1);
  EXPECT_FALSE(InputSubsystem()->HasMappingContext(Context));
  EXPECT_FALSE(Controller->IsInputComponentInStack(Drone->InputComponent.Get()));
  EXPECT_TRUE(DroneInput->GetActionEventBindings().empty());
  EXPECT_EQ(Drone->EjectDroneHandle, 0u);
  TickFrames(2);
  EXPECT_FALSE(Weak.IsValid()) << "destroyed on the next frame";
  Input()->InjectInputForKey("Q", 0.f);
  TickFrames(1);
}

TEST_F(DronePawnTest, ADroneDestroyedWithoutEjectingGivesTheKeysBack) {
  // Fetched beforehand so that the stack can be searched for this component after the drone has
  // been destroyed.
  UInputComponent* DroneInput = Drone->InputComponent.Get();
  Drone->DestroyDrone();
  EXPECT_FALSE(InputSubsystem()->HasMappingContext(Context));
  EXPECT_FALSE(Controller->IsInputComponentInStack(DroneInput));
  // Destroying the drone gives back the keys but, unlike ejecting, does not ask the character to
  // reset its camera.
  EXPECT_EQ(Character->CameraResets, 0);
  TickFrames(1);
}

TEST_F(DronePawnTest, TheDroneFliesAlongTheViewAndStopsOnTheFlyRadiusSphere) {
  const FVector Start = Drone->GetActorLocation();
  Hold("W", FVector(1, 0, 0), 10);
  EXPECT_GT(Drone->GetActorLocation().X, Start.X + 10.0);
  EXPECT_NEAR(Drone->GetActorLocation().Y, Start.Y, 1e-6);
  TickFrames(30);  // brakes to a stop

  // Looking turns the view (50 degrees a second per unit); forward then follows the view.
  Hold("Mouse2D", FVector(54, 0, 0), 2);
  // Two frames at 60 a second: 54 * 50 * 2 / 60 = 90 degrees.
  EXPECT_NEAR(Controller->GetControlRotation().Yaw, 90.0, 1e-3);
  EXPECT_GT(Drone->GetActorRotation().Yaw, 0.0) << "the drone faces the view";
  // Taken after the braking frames, so that leftover speed along X does not disturb the check that
  // forward now means +Y.
  const FVector Turned = Drone->GetActorLocation();
  Hold("W", FVector(1, 0, 0), 10);
  EXPECT_GT(Drone->GetActorLocation().Y, Turned.Y + 10.0);
  EXPECT_NEAR(Drone->GetActorLocation().X, Turned.X, 1e-3);
  TickFrames(30);

  // Flying out along the view ends on the sphere around the character.
  UQD_DroneMovementComponent* Movement = Drone->GetDroneMovementComponent();
  Movement->FlyRadius = 1000.0;
  Hold("W", FVector(1, 0, 0), 120);
  const FVector Centre = Character->GetActorLocation();
  // The tight tolerance demands a position on the sphere itself, not merely one near it. The
  // radius is measured from the character, not from where the drone started.
  EXPECT_NEAR(FVector::Dist(Drone->GetActorLocation(), Centre), 1000.0, 1e-6);
  TickFrames(60);
  // A second after the input ends the drone is still at that distance, so it neither drifts in nor
  // slips out.
  EXPECT_NEAR(FVector::Dist(Drone->GetActorLocation(), Centre), 1000.0, 1e-6);
  EXPECT_LT(Movement->Velocity.Size(), 1e-3) << "a move cut at the sphere leaves no speed";

  // Unlimited radius lets it fly on.
  Movement->FlyRadius = 0.0;
  // A radius of 0 means no limit. The drone starts on the old sphere, so passing 1100 shows that
  // it was not held there.
  Hold("W", FVector(1, 0, 0), 30);
  EXPECT_GT(FVector::Dist(Drone->GetActorLocation(), Centre), 1100.0);
}

TEST_F(DronePawnTest, ScrollingKeepsSpeedAndOrbitRadiusAboveTheirFloors) {
  UQD_DroneMovementComponent* Movement = Drone->GetDroneMovementComponent();
  // The starting speed does not follow from the modifier; the first scroll replaces it with a
  // computed one.
  EXPECT_FLOAT_EQ(Movement->MaxSpeed, 10000.f);
  Hold("MouseWheelAxis", FVector(5, 0, 0), 1);
  // Each unit of scroll adds 0.1 to a modifier that starts at 1, so 5 units in one frame give 1.5.
  // The speed of 1650 is 1100 times that.
  EXPECT_FLOAT_EQ(Drone->GlobalSpeedModifier, 1.5f);
  EXPECT_FLOAT_EQ(Movement->MaxSpeed, 1650.f);
  Hold("MouseWheelAxis", FVector(-3, 0, 0), 40);
  // Forty frames of -0.3 would take the modifier far below zero, but it stops at 0.1. The same
  // factor of 1100 would then give a speed of 110, so the 500 checked next is a separate floor.
  EXPECT_FLOAT_EQ(Drone->GlobalSpeedModifier, 0.1f);
  EXPECT_FLOAT_EQ(Movement->MaxSpeed, 500.f);

  // While following, scrolling pulls the orbit in, to no less than 50.
  World->SpawnActor<ADroneTestTarget>(Drone->GetActorLocation() + FVector(400, 0, 0), FRotator::ZeroRotator);
  Press("F");
  ASSERT_TRUE(Drone->IsFollowingTarget());
  Hold("MouseWheelAxis", FVector(1, 0, 0), 1);
  // The orbit starts at the length of the offset (-300, 0, 200), about 360.555, and one unit of
  // scroll takes off 50.
  EXPECT_NEAR(Drone->OrbitRadius, std::sqrt(300.0 * 300.0 + 200.0 * 200.0) - 50.0, 1e-3);
  // Each frame takes off 4 * 50 = 200, so the radius goes from about 310.6 to 110.6 and reaches
  // its floor on the next frame.
  Hold("MouseWheelAxis", FVector(4, 0, 0), 10);
  EXPECT_FLOAT_EQ(Drone->OrbitRadius, 50.f);
  EXPECT_FLOAT_EQ(Drone->GlobalSpeedModifier, 0.1f) << "the speed is left alone while orbiting";
}

TEST_F(DronePawnTest, FollowingOrbitsTheNearestTargetFromTheOffset) {
  const FVector Here = Drone->GetActorLocation();
  auto* Far = World->SpawnActor<ADroneTestTarget>(Here + FVector(20000, 0, 0), FRotator::ZeroRotator);
  auto* Near = World->SpawnActor<ADroneTestTarget>(Here + FVector(600, 0, 0), FRotator(0, 90, 0));
  // Spawned after the one at 600, so simply taking the first target found would pick the wrong
  // actor.
  auto* Nearer = World->SpawnActor<ADroneTestTarget>(Here + FVector(0, 500, 0), FRotator(0, 90, 0));
  (void)Far;
  (void)Near;
  // The drone ticks as an actor only while it follows something; the checks after each toggle hold
  // it to that.
  EXPECT_FALSE(Drone->IsActorTickEnabled());
  Press("F");
  ASSERT_EQ(Drone->GetFollowTarget(), Nearer);
  EXPECT_TRUE(Drone->IsActorTickEnabled());
  // The offset (-300, 0, 200) in spherical form: the radius is sqrt(300² + 200²), the elevation is
  // atan(200 / 300), and the azimuth is 180 because it points along -X.
  EXPECT_NEAR(Drone->OrbitRadius, 360.555, 1e-3);
  EXPECT_NEAR(Drone->OrbitElevation, 33.690, 1e-3);
  EXPECT_NEAR(Drone->OrbitAzimuth, 180.0, 1e-4);

  // The offset turns with the target: behind a target facing +Y is -Y.
  TickFrames(240);
  // With the target's yaw of 90, (-300, 0, 200) becomes (0, -300, 200). The drone approaches this
  // point gradually, hence the 240 frames before it.
  const FVector Goal = Nearer->GetActorLocation() + FVector(0, -300, 200);
  EXPECT_NEAR(FVector::Dist(Drone->GetActorLocation(), Goal), 0.0, 1e-2);

  // Moving input orbits instead of flying; the elevation stops at its limit.
  Hold("W", FVector(1, 0, 0), 120);
  // Forward input raises the elevation and leaves the azimuth alone, which is why the next check
  // can still count from 180.
  EXPECT_FLOAT_EQ(Drone->OrbitElevation, 85.f);
  Hold("W", FVector(0, 1, 0), 30);
  // Sideways input turns the orbit by 90 degrees a second, so 30 frames take it from 180 to 135.
  EXPECT_NEAR(Drone->OrbitAzimuth, 180.0 - 90.0 * 30 / 60.0, 1e-2);

  // In world axes the orbit ignores the target's facing.
  CVarDrone_Follow_InterpSpeed->Set(0.f, ECVF_SetByConsole);
  Drone->bFollowOffsetRelativeToTarget = false;
  TickFrames(1);
  // Rebuilds the offset from the orbit's angles. At elevation 85, azimuth 135 and radius 360.555
  // it is about (-22.2, 22.2, 359.2); the target's yaw of 90 must not be added to it.
  const double E = FMath::DegreesToRadians(double(Drone->OrbitElevation));
  const double A = FMath::DegreesToRadians(double(Drone->OrbitAzimuth));
  const double R = Drone->OrbitRadius;
  const FVector WorldOffset(std::cos(E) * std::cos(A) * R, std::cos(E) * std::sin(A) * R, std::sin(E) * R);
  EXPECT_NEAR(FVector::Dist(Drone->GetActorLocation(), Nearer->GetActorLocation() + WorldOffset), 0.0, 1e-3)
      << "an interpolation speed of 0 jumps to the goal";

  // Toggling again, or losing the target, returns to free flight.
  Press("F");
  EXPECT_FALSE(Drone->IsFollowingTarget());
  EXPECT_FALSE(Drone->IsActorTickEnabled());
  Press("F");
  ASSERT_TRUE(Drone->IsFollowingTarget());
  Drone->GetFollowTarget()->Destroy();
  // The loss is noticed on the drone's next tick, so one frame has to pass before the checks.
  TickFrames(1);
  EXPECT_FALSE(Drone->IsFollowingTarget());
  EXPECT_FALSE(Drone->IsActorTickEnabled());
}

TEST_F(DronePawnTest, ConsoleVariablesOverrideTheSearchRadiusAndTheOffset) {
  World->SpawnActor<ADroneTestTarget>(Drone->GetActorLocation() + FVector(500, 0, 0), FRotator::ZeroRotator);
  struct FCase {
    float SearchRadius;
    float OffsetX;
    bool bFinds;
    float Radius, Elevation, Azimuth;
  };
  // In this table NaN means that the offset variable is left at its default; it is not a value to
  // be set.
  const float NaN = std::nanf("");
  // The target is 500 away, so a radius of 400 misses it and 600 finds it. With a zero X offset
  // only the 200 upwards is left: radius 200, straight up at 90 degrees, and azimuth 0 since no
  // horizontal part remains.
  const FCase Cases[] = {
      {-1.f, NaN, true, 360.555f, 33.690f, 180.f},  // the drone's own radius and offset
      {0.f, NaN, false, 0, 0, 0},                   // a zero radius finds nothing
      {400.f, NaN, false, 0, 0, 0},
      {600.f, 0.f, true, 200.f, 90.f, 0.f},  // a zero X offset leaves (0, 0, 200)
      {600.f, INFINITY, true, 360.555f, 33.690f, 180.f},  // only a finite value overrides
  };
  for (const FCase& Case : Cases) {
    CVarDrone_Follow_SearchRadius->Set(Case.SearchRadius, ECVF_SetByConsole);
    if (std::isnan(Case.OffsetX)) {
      // Needed because an offset set by an earlier case would otherwise still apply.
      CVarDrone_Follow_OffsetX->ResetToDefault();
    } else {
      CVarDrone_Follow_OffsetX->Set(Case.OffsetX, ECVF_SetByConsole);
    }
    Press("F");
    ASSERT_EQ(Drone->IsFollowingTarget(), Case.bFinds) << Case.SearchRadius;
    // With nothing followed there is nothing to switch off; another press of F would start a new
    // search instead.
    if (!Case.bFinds) continue;
    EXPECT_NEAR(Drone->OrbitRadius, Case.Radius, 1e-3);
    EXPECT_NEAR(Drone->OrbitElevation, Case.Elevation, 1e-3);
    EXPECT_NEAR(Drone->OrbitAzimuth, Case.Azimuth, 1e-3);
    // Ends the following, so that the next case's press starts a search and does not merely toggle
    // this one off.
    Press("F");
  }
}

TEST_F(DronePawnTest, TeleportingTheCharacterNeedsTheCheatVariable) {
  // The character stands still, so only the teleport moves it.
  Character->GetCharacterMovement()->SetMovementMode(MOVE_None);
  // The drone is set away from the character on all three axes, so a teleport that copied only
  // some of them would be caught.
  Drone->SetActorLocation(FVector(300, 200, 500));
  const FVector Before = Character->GetActorLocation();
  Press("T");
  EXPECT_EQ(Character->GetActorLocation(), Before);

  CVarDrone_CanTeleportToDrone->Set(true, ECVF_SetByConsole);
  // A yaw other than 0 makes the later check meaningful, since the teleport has to change the
  // rotation as well.
  Character->SetActorRotation(FRotator(0, 45, 0));
  Input()->InjectInputForKey("T", 1.f);
  TickFrames(1);
  // The character arrives 150 above the drone: 500 + 150 = 650. Only one frame has passed since
  // the key went down, so this is the spot it was put on.
  EXPECT_EQ(Character->GetActorLocation(), FVector(300, 200, 650));
  EXPECT_NEAR(Character->GetActorRotation().Yaw, 0.0, 1e-9);
  Input()->InjectInputForKey("T", 0.f);
}

TEST_F(DronePawnTest, TheMeshShowsOnTogglingAndPlaybackHoldsTheDroneStill) {
  USkeletalMeshComponent* Mesh = Drone->GetSkeletalMeshComponent();
  // A child of the mesh, there to show that hiding and showing does not spread to attached
  // components.
  auto* Attached = NewObject<USceneComponent>(Drone, "AttachedToMesh");
  Attached->SetupAttachment(Mesh);
  Attached->RegisterComponent();
  EXPECT_TRUE(Drone->MeshHiddenInGame);
  EXPECT_TRUE(Mesh->bHiddenInGame);
  EXPECT_TRUE(Mesh->bOwnerNoSee);
  Press("M");
  EXPECT_FALSE(Drone->MeshHiddenInGame);
  EXPECT_FALSE(Mesh->bHiddenInGame);
  Press("M");
  EXPECT_TRUE(Mesh->bHiddenInGame);
  EXPECT_FALSE(Attached->bHiddenInGame) << "the toggle leaves what is attached to the mesh alone";

  // While a recording plays, move and look input do nothing; scrolling still works.
  UQD_CinematicSequenceComponent* Sequence = Drone->GetCinematicSequenceComponent();
  Sequence->StartRecording();
  // Two seconds without input record a drone at rest, so the playback itself gives it no reason to
  // move. They also outlast the 20 frames of playback checked below.
  AdvanceSeconds(2.0);
  Sequence->StartPlayback();
  const FVector Location = Drone->GetActorLocation();
  const FRotator View = Controller->GetControlRotation();
  Input()->InjectInputForKey("W", FVector(1, 0, 0));
  Input()->InjectInputForKey("Mouse2D", FVector(30, 0, 0));
  TickFrames(20);
  Input()->InjectInputForKey("W", FVector::ZeroVector);
  Input()->InjectInputForKey("Mouse2D", FVector::ZeroVector);
  // Confirms that playback was still running at the end; had it finished early, the unchanged
  // location and view would prove nothing.
  EXPECT_TRUE(Sequence->IsPlaying());
  EXPECT_EQ(Drone->GetActorLocation(), Location);
  EXPECT_EQ(Controller->GetControlRotation(), View);
  Hold("MouseWheelAxis", FVector(2, 0, 0), 1);
  EXPECT_FLOAT_EQ(Drone->GlobalSpeedModifier, 1.2f);
}

class DronePawnNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 2;
    // The game instances are needed because the test creates a local player on the client's one.
    Options.bCreateGameInstances = true;
    Options.SpawnLevelActors = [](UWorld& W) { W.SpawnActor<ATestFloor>(FVector::ZeroVector, FRotator::ZeroRotator); };
    return Options;
  }
};

TEST_F(DronePawnNetTest, AClientFliesItsOwnDroneAroundItsReplicatedCharacter) {
  UWorld* Server = Net->GetServerWorld();
  auto* Character = Server->SpawnActor<ADroneTestCharacter>(FVector(0, 0, 90.2), FRotator::ZeroRotator);
  Net->GetServerPlayerController(0)->Possess(Character);
  // The client's copy arrives only after some network ticks. The assertion ends the test if it
  // never comes, since the pointer is used from here on.
  ASSERT_TRUE(Net->TickUntil([&] { return Net->FindReplica(0, Character) != nullptr; }));
  Net->Tick(10);
  FString Error;
  // Has to happen before the drone is initialised: mapping contexts are added through a subsystem
  // that belongs to a local player.
  ASSERT_NE(Net->GetClientWorld(0)->GetGameInstance()->CreateLocalPlayer(0, Error), nullptr) << *Error;

  // The drone exists on the launching client only.
  UWorld* Client = Net->GetClientWorld(0);
  auto* OnClient = Net->FindReplica(0, Character);
  APlayerController* Player = Net->GetClientPlayerController(0);
  FDroneInputSetup Setup;
  auto* Drone = Client->SpawnActor<AQD_DronePawn>(OnClient->GetActorLocation() + FVector(0, 0, 100), FRotator::ZeroRotator);
  Setup.Apply(Drone);
  Drone->InitializeDrone(OnClient, Player);
  Player->GetPlayerInput()->InjectInputForKey("W", FVector(1, 0, 0));
  Net->Tick(120);
  Player->GetPlayerInput()->InjectInputForKey("W", FVector::ZeroVector);
  // No radius is set here, so the 1000 is the drone's own default. It is measured from the
  // client's copy of the character, not from the server's actor.
  EXPECT_NEAR(FVector::Dist(Drone->GetActorLocation(), OnClient->GetActorLocation()), 1000.0, 1e-6);
  EXPECT_EQ(Net->GetServerPlayerController(0)->GetPawn(), Character);
  int32 ServerDrones = 0;
  for (TActorIterator<AQD_DronePawn> It(Server); It; ++It) ++ServerDrones;
  // Flying for 120 ticks created no drone on the server, and the check before it shows that the
  // server's controller still possesses the character.
  EXPECT_EQ(ServerDrones, 0);

  Player->GetPlayerInput()->InjectInputForKey("Q", 1.f);
  // The first tick ejects and the drone goes on a later one, so the count of client drones below
  // needs more than one.
  Net->Tick(3);
  Player->GetPlayerInput()->InjectInputForKey("Q", 0.f);
  // The cast holds because the replica has the class of the server's actor, which was spawned as
  // the test character.
  EXPECT_EQ(static_cast<ADroneTestCharacter*>(OnClient)->CameraResets, 1);
  EXPECT_EQ(Character->CameraResets, 0) << "the camera is the client's own";
  int32 ClientDrones = 0;
  for (TActorIterator<AQD_DronePawn> It(Client); It; ++It) ++ClientDrones;
  EXPECT_EQ(ClientDrones, 0);
}

class DroneListenHostTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    // On a listen server the host plays in the server's own world, so a local key press there can
    // change a replicated actor directly.
    Options.ServerNetMode = NM_ListenServer;
    Options.bCreateGameInstances = true;
    return Options;
  }
};

TEST_F(DroneListenHostTest, AReplicatedDronesMeshShowsOnClientsWhenTheHostTogglesIt) {
  UWorld* Server = Net->GetServerWorld();
  FString Error;
  ASSERT_NE(Server->GetGameInstance()->CreateLocalPlayer(0, Error), nullptr) << *Error;
  auto* Host = Server->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
  // The drone's input depends on the controller being local, so the test stops here if the host's
  // is not.
  ASSERT_TRUE(Host->IsLocalController());

  FDroneInputSetup Setup;
  auto* Drone = Server->SpawnActor<AQD_DronePawn>(FVector(0, 0, 300), FRotator::ZeroRotator);
  // Without this the drone would exist on the host alone and the wait for a replica below would
  // fail.
  Drone->SetReplicates(true);
  Setup.Apply(Drone);
  // There is no character in this test; the drone is initialised with a null one and still takes
  // the host's input.
  Drone->InitializeDrone(nullptr, Host);
  ASSERT_TRUE(Net->TickUntil([&] { return Net->FindReplica(0, Drone) != nullptr; }));
  AQD_DronePawn* Replica = Net->FindReplica(0, Drone);
  // The replica has to start hidden, or finding it visible at the end would not show that the
  // toggle reached it.
  EXPECT_TRUE(Replica->GetSkeletalMeshComponent()->bHiddenInGame);

  Host->GetPlayerInput()->InjectInputForKey("M", 1.f);
  Net->Tick(3);
  Host->GetPlayerInput()->InjectInputForKey("M", 0.f);
  EXPECT_FALSE(Drone->GetSkeletalMeshComponent()->bHiddenInGame);
  // The flag and the mesh are checked separately, because the flag could arrive on the client
  // without being applied to the component.
  EXPECT_FALSE(Replica->MeshHiddenInGame);
  EXPECT_FALSE(Replica->GetSkeletalMeshComponent()->bHiddenInGame) << "applied by the replication notify";
}

}  // namespace
