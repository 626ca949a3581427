// The rope elevator over the net driver: boarding, the lift after the pause, the clients'
// simulation of the rope, the return to full length, and who may board through a client call.
#include <gtest/gtest.h>

#include "Framework/Character.h"
#include "Framework/CharacterMovementComponent.h"
#include "Framework/PlayerController.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/GAS/KestruneGameplayAbility.h"
#include "KestruneGame/RopeElevator/KestruneRopeElevator.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "Net/NetDriver.h"
#include "Object/Reflection.h"
#include "Tags/NativeGameplayTag.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace {
// Joins the two halves of the test: SetUp writes this tag into the settings as
// StartExternalMovement, and the test ability is triggered by it. Boarding therefore shows up as a
// counted activation.
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_StartExternalMovement, "Test.Rope.StartExternalMovement")

constexpr double TopZ = 2000.0;

// No floor within reach: the rope hangs 1500 units, to the end of its trace.
class ATestRopeElevator : public AKestruneRopeElevator {
  QD_CLASS(ATestRopeElevator, AKestruneRopeElevator)
 public:
  // With the elevator at TopZ = 2000 the rope ends at height 500, so passengers placed at TopZ -
  // 1000 hang beside it with 500 units of rope below them.
  ATestRopeElevator() { FloorCheckDistance = 1500.f; }
};

// Counts the boarding events it receives.
class URopeBoardingTestAbility : public UKestruneGameplayAbility {
  // Stands in for the ability that boarding triggers. It does no movement of its own, so what
  // happens to a passenger in these tests comes from the elevator.
  QD_CLASS(URopeBoardingTestAbility, UKestruneGameplayAbility)
 public:
  URopeBoardingTestAbility() {
    // Server and clients run in one process and share the static counter. Running on the server
    // only keeps one boarding at one count.
    NetExecutionPolicy = EGameplayAbilityNetExecutionPolicy::ServerOnly;
    AbilityTriggers.push_back({TAG_Test_StartExternalMovement, EGameplayAbilityTriggerSource::GameplayEvent});
  }
  // Counts and ends within the same call, so the ability is free to be triggered again. A count of
  // 1 after two boardings thus means that the second sent no event, not that the ability was still
  // busy.
  void ActivateAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                       const FGameplayAbilityActivationInfo& ActivationInfo,
                       const FGameplayEventData* TriggerEventData) override {
    ++Activations;
    // An activation without event data leaves the previous instigator in place, so read this only
    // after an activation that is known to carry data.
    if (TriggerEventData) LastInstigator = TriggerEventData->Instigator.Get();
    EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
  }
  // Static because the ability system makes and owns the ability instance; the tests have no
  // pointer to it. SetUp of the net fixture puts the count back to zero.
  static inline int32 Activations = 0;
  static inline AActor* LastInstigator = nullptr;
};

// An elevator with its ability set, and one whose rope mesh is missing.
class AGrantingRopeElevator : public ATestRopeElevator {
  QD_CLASS(AGrantingRopeElevator, ATestRopeElevator)
 public:
  // Any ability class would do here, because the test looks only at how many abilities the
  // elevator's own component holds.
  AGrantingRopeElevator() { RopeElevatorAbility = URopeBoardingTestAbility::StaticClass(); }
};
// Derives from the granting elevator so that the ability class is set here as well. The missing
// rope is then the only difference that can explain an empty ability list.
class ARopelessElevator : public AGrantingRopeElevator {
  QD_CLASS(ARopelessElevator, AGrantingRopeElevator)
 public:
  // Runs after the base constructors, so it clears the mesh they leave behind and keeps the
  // ability class.
  ARopelessElevator() { RopeMeshActor = nullptr; }
};

// A character that carries its own ability system component, so that it can receive the boarding
// event.
class ARopeTestPassenger : public ACharacter {
  QD_CLASS(ARopeTestPassenger, ACharacter)
 public:
  ARopeTestPassenger() {
    Abilities = CreateDefaultSubobject<UKestruneAbilitySystemComponent>(FName("AbilitySystemComponent"));
    Abilities->SetIsReplicatedByDefault(true);
  }
  TObjectPtr<UKestruneAbilitySystemComponent> Abilities;
};
}  // namespace

QD_IMPLEMENT_CLASS(ATestRopeElevator, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(URopeBoardingTestAbility, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ARopeTestPassenger, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(AGrantingRopeElevator, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ARopelessElevator, KestruneGameTests) {}

namespace {
using RopeElevatorSetup = FEngineTestFixture;

TEST_F(RopeElevatorSetup, TheAbilityIsGrantedOnlyToAnElevatorWithARopeAndARopelessOneNeverMoves) {
  const FVector Top(0.0, 0.0, TopZ);
  auto* WithRope = World->SpawnActor<AGrantingRopeElevator>(Top, FRotator::ZeroRotator);
  auto* Ropeless = World->SpawnActor<ARopelessElevator>(Top, FRotator::ZeroRotator);
  ASSERT_TRUE(WithRope && Ropeless);
  // Read straight after spawning, without a tick: the grant has to happen while the actor is being
  // spawned.
  EXPECT_EQ(WithRope->AbilitySystemComponent->GetActivatableAbilities().size(), 1u);
  EXPECT_TRUE(Ropeless->AbilitySystemComponent->GetActivatableAbilities().empty());
  auto* Passenger = World->SpawnActor<ARopeTestPassenger>(FVector(0.0, 0.0, TopZ - 1000.0), FRotator::ZeroRotator);
  // Without this, gravity could change the velocity, and the zero check at the end would no longer
  // speak about the elevator alone.
  Passenger->GetCharacterMovement()->SetComponentTickEnabled(false);
  Ropeless->OnInteract(Passenger);
  // Twice the 60 frames that the net test counts as the pause, so a lift that was merely delayed
  // would show.
  TickFrames(120);
  EXPECT_EQ(Ropeless->GetElevatorState(), ERopeElevatorState::Idle);
  EXPECT_EQ(Passenger->GetCharacterMovement()->Velocity, FVector::ZeroVector);
}
}  // namespace

namespace {
// Runs a server and two clients with one elevator in the level and one passenger per client. Tests
// act on the server's objects and read the clients' copies through FindReplica, so a tick is
// needed between a change and a check on a client.
class RopeElevatorNet : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are handed out as const and outlive the test. The cast lets SetUp change the
    // one shared object, which is why TearDown has to put the old tag back.
    Tags = const_cast<UKestruneTags*>(UKestruneTags::Get());
    ASSERT_NE(Tags, nullptr);
    SavedTag = Tags->TagAbilities.StartExternalMovement;
    // Set before the worlds start, so that elevator code sees the test's tag whenever it reads the
    // setting.
    Tags->TagAbilities.StartExternalMovement = TAG_Test_StartExternalMovement;
    URopeBoardingTestAbility::Activations = 0;
    FNetTestOptions Options;
    Options.NumClients = 2;
    Options.SpawnLevelActors = [](UWorld& World) {
      FActorSpawnParameters Params;
      // A fixed name together with bPlacedInLevel makes this a level actor, which server and
      // clients match by name instead of the server spawning a copy on each client.
      Params.Name = FName("Rope");
      Params.bPlacedInLevel = true;
      World.SpawnActor<ATestRopeElevator>(FVector(0.0, 0.0, TopZ), FRotator::ZeroRotator, Params);
    };
    Net = std::make_unique<FNetTestFixture>(Options);
    ASSERT_TRUE(Net->Start());
    for (TActorIterator<ATestRopeElevator> It(Net->GetServerWorld()); It; ++It) Elevator = *It;
    ASSERT_NE(Elevator, nullptr);
    for (int32 Client = 0; Client < 2; ++Client) Passengers.push_back(SpawnPassenger(Client, FVector(0.0, 0.0, TopZ - 1000.0)));
    // Gives the passengers time to reach the clients; the loop below finds a replica only after
    // that.
    Net->Tick(5);
    for (int32 Client = 0; Client < 2; ++Client) {
      for (ARopeTestPassenger* Passenger : Passengers) {
        // Switching off the server's component does not cover the clients' copies. Each client
        // holds copies of both passengers, and movement simulated there would disturb the
        // positions the test sets.
        if (auto* Replica = Net->FindReplica(Client, Passenger)) Replica->GetCharacterMovement()->SetComponentTickEnabled(false);
      }
    }
  }
  void TearDown() override {
    // The worlds go first, while the test's tag is still in the settings, and only then does the
    // old tag return. Elevator and Passengers point into the server world and are dangling from
    // here on.
    Net.reset();
    Tags->TagAbilities.StartExternalMovement = SavedTag;
  }
  // Spawns on the server and hands the pawn to the given client's controller. That possession is
  // what makes it the client's own pawn in the boarding test.
  ARopeTestPassenger* SpawnPassenger(int32 Client, const FVector& Where) {
    auto* Passenger = Net->GetServerWorld()->SpawnActor<ARopeTestPassenger>(Where, FRotator::ZeroRotator);
    // The passenger is both owner and avatar of its abilities. This comes before the grant, so the
    // ability is given to a component that already knows its actor.
    Passenger->Abilities->InitAbilityActorInfo(Passenger, Passenger);
    Passenger->Abilities->GiveAbility(FGameplayAbilitySpec(URopeBoardingTestAbility::StaticClass()));
    Net->GetServerPlayerController(Client)->Possess(Passenger);
    // The test holds the passengers where it puts them: only the elevator moves them.
    Passenger->GetCharacterMovement()->SetComponentTickEnabled(false);
    return Passenger;
  }
  // Counts over the whole capture, not since the last call. The expected numbers therefore run 1,
  // 2, 2: two refusals, then an accepted boarding that adds none.
  static int32 Refusals(const FLogCapture& Log) {
    int32 Count = 0;
    for (const FLogLine& Line : Log.GetLines()) {
      if (Line.Verbosity == ELogVerbosity::Warning && Line.Message.Contains("refuses to carry")) ++Count;
    }
    return Count;
  }
  AKestruneRopeElevator* ClientElevator(int32 Client) const { return Net->FindReplica(Client, Elevator); }

  UKestruneTags* Tags = nullptr;
  FGameplayTag SavedTag;
  std::unique_ptr<FNetTestFixture> Net;
  AKestruneRopeElevator* Elevator = nullptr;
  TArray<ARopeTestPassenger*> Passengers;
};

TEST_F(RopeElevatorNet, APassengerIsLiftedAfterThePauseAndTheRopeReturnsWhenTheLastLeaves) {
  EXPECT_FLOAT_EQ(Elevator->GetMaxRopeLength(), 1500.f);
  EXPECT_FLOAT_EQ(Elevator->GetCurrentRopeLength(), 1500.f);
  ARopeTestPassenger* Passenger = Passengers[0];
  // Starts 120 and 40 units off the axis, so the move onto the rope can be seen; the height is to
  // stay at 1000.
  Passenger->SetActorLocation(FVector(120.0, -40.0, TopZ - 1000.0));
  UCharacterMovementComponent* Movement = Passenger->GetCharacterMovement();
  Movement->Velocity = FVector::ZeroVector;
  Elevator->OnInteract(Passenger);
  EXPECT_EQ(URopeBoardingTestAbility::Activations, 1);
  EXPECT_EQ(URopeBoardingTestAbility::LastInstigator, Elevator);
  // Put on the rope's axis at its own height.
  EXPECT_EQ(Passenger->GetActorLocation(), FVector(0.0, 0.0, TopZ - 1000.0));
  EXPECT_EQ(Elevator->GetElevatorState(), ERopeElevatorState::GoingUp);
  Net->Tick(1);
  for (int32 Client = 0; Client < 2; ++Client) EXPECT_EQ(ClientElevator(Client)->GetElevatorState(), ERopeElevatorState::GoingUp);

  // One second of pause (60 frames), then the lift.
  Net->Tick(58);
  // With the tick above this is frame 59 of 60, the last point at which there must be no lift yet.
  EXPECT_LE(Movement->Velocity.Z, 0.0);
  ASSERT_TRUE(Net->TickUntil([&] { return Movement->Velocity.Z > 0.0; }, 4));
  // The whole velocity is compared, so any sideways part would fail too.
  EXPECT_EQ(Movement->Velocity, FVector(0.0, 0.0, 2500.0));
  float Before = Elevator->GetCurrentRopeLength();
  for (int32 Frame = 0; Frame < 10; ++Frame) {
    Net->Tick(1);
    // Positive while the rope shortens. At 2500 units a second one frame takes at most 2500 / 60 =
    // 41.67 units, and 0.01 allows for rounding.
    const float Step = Before - Elevator->GetCurrentRopeLength();
    EXPECT_GT(Step, 0.f);
    EXPECT_LE(Step, 2500.f / 60.f + 0.01f);
    Before = Elevator->GetCurrentRopeLength();
  }
  // The clients simulate the same rope from the state message.
  for (int32 Client = 0; Client < 2; ++Client) {
    // The clients run a little behind or ahead of the server, so three frames of travel, 125
    // units, are allowed.
    EXPECT_NEAR(ClientElevator(Client)->GetCurrentRopeLength(), Elevator->GetCurrentRopeLength(), 2500.f / 60.f * 3.f);
  }

  // Arriving at the top stops the elevator.
  Passenger->SetActorLocation(FVector(0.0, 0.0, TopZ));
  // The passenger's movement component does not tick, so its velocity carries it nowhere. The test
  // puts it at the top by hand, and the elevator notices this on a tick.
  Net->Tick(2);
  EXPECT_EQ(Elevator->GetElevatorState(), ERopeElevatorState::Idle);
  EXPECT_EQ(Movement->Velocity, FVector::ZeroVector);

  // The last passenger leaving starts the return after the pause; the rope grows back.
  Elevator->ActorLeavesMover(Passenger);
  EXPECT_TRUE(Elevator->CurrentDruvels.empty());
  // The state changes within the call, although the rope itself still waits for the pause.
  EXPECT_EQ(Elevator->GetElevatorState(), ERopeElevatorState::Returning);
  // At 60 frames a second the limit is about 3.3 seconds, which has to cover both the pause and
  // the growth of the rope.
  ASSERT_TRUE(Net->TickUntil([&] { return Elevator->GetElevatorState() == ERopeElevatorState::Idle; }, 200));
  EXPECT_FLOAT_EQ(Elevator->GetCurrentRopeLength(), 1500.f);
  Net->Tick(2);
  for (int32 Client = 0; Client < 2; ++Client) {
    EXPECT_EQ(ClientElevator(Client)->GetElevatorState(), ERopeElevatorState::Idle);
    EXPECT_FLOAT_EQ(ClientElevator(Client)->GetCurrentRopeLength(), 1500.f);
  }
}

TEST_F(RopeElevatorNet, StrangersAndRepeatedBoardingChangeNothingAndBoardingFromAboveArrivesAtOnce) {
  // A plain actor is no character, so there is nothing the elevator could carry. It must be
  // ignored just as a null pointer is.
  auto* Stranger = Net->GetServerWorld()->SpawnActor<AActor>();
  Elevator->OnInteract(Stranger);
  Elevator->OnInteract(nullptr);
  EXPECT_TRUE(Elevator->CurrentDruvels.empty());
  EXPECT_EQ(Elevator->GetElevatorState(), ERopeElevatorState::Idle);

  ARopeTestPassenger* Passenger = Passengers[0];
  // Above the top and off the axis. Boarding brings it to the axis and down to TopZ, whereas a
  // passenger below the top keeps its height.
  Passenger->SetActorLocation(FVector(50.0, 0.0, TopZ + 300.0));
  Elevator->OnInteract(Passenger);
  Elevator->OnInteract(Passenger);
  EXPECT_EQ(URopeBoardingTestAbility::Activations, 1);
  ASSERT_EQ(Elevator->CurrentDruvels.size(), 1u);
  EXPECT_EQ(Passenger->GetActorLocation(), FVector(0.0, 0.0, TopZ));
  // Already at the top, so there is no way left to go and no lift starts.
  EXPECT_EQ(Elevator->GetElevatorState(), ERopeElevatorState::Idle);

  // A passenger that is destroyed aboard does not hold the rope up.
  Passenger->Destroy();
  // The entry need not vanish inside Destroy; the elevator has up to ten frames to drop it.
  ASSERT_TRUE(Net->TickUntil([&] { return Elevator->CurrentDruvels.empty(); }, 10));
}

TEST_F(RopeElevatorNet, AClientBoardsOnlyItsOwnPawnFromNearTheRope) {
  // Server calls are taken only from the connection that owns the actor: client 0's.
  Elevator->SetOwner(Net->GetServerPlayerController(0));
  // The new owner has to reach client 0 first, since a client can send server calls only through
  // an actor that its own connection owns.
  Net->Tick(3);
  AKestruneRopeElevator* Seen = ClientElevator(0);
  ASSERT_NE(Seen, nullptr);
  ARopeTestPassenger* Mine = Net->FindReplica(0, Passengers[0]);
  ARopeTestPassenger* Theirs = Net->FindReplica(0, Passengers[1]);
  ASSERT_TRUE(Mine && Theirs);

  FLogCapture Log;
  // The call itself is allowed, as client 0 owns the elevator, but the pawn belongs to client 1.
  // The refusal must therefore come from the elevator's own check and leave its warning.
  Seen->ServerOnInteract(Theirs);
  Net->Tick(3);
  EXPECT_TRUE(Elevator->CurrentDruvels.empty());
  EXPECT_EQ(Refusals(Log), 1);

  // Its own pawn this time, but 3000 units from the axis, so distance is the only ground for the
  // refusal.
  Passengers[0]->SetActorLocation(FVector(3000.0, 0.0, TopZ - 1000.0));
  Net->Tick(3);
  Seen->ServerOnInteract(Mine);
  Net->Tick(3);
  EXPECT_TRUE(Elevator->CurrentDruvels.empty());
  EXPECT_EQ(Refusals(Log), 2);

  // 200 units from the axis is near enough. The limit lies between this and 3000, and the test
  // does not pin it down further.
  Passengers[0]->SetActorLocation(FVector(200.0, 0.0, TopZ - 1000.0));
  Net->Tick(3);
  Seen->ServerOnInteract(Mine);
  Net->Tick(3);
  ASSERT_EQ(Elevator->CurrentDruvels.size(), 1u);
  EXPECT_EQ(Elevator->CurrentDruvels[0].Get(), Passengers[0]);
  EXPECT_EQ(Refusals(Log), 2);
  ASSERT_TRUE(Net->TickUntil([&] { return !Seen->CurrentDruvels.empty(); }, 10));
  // The list reaches the client as references to its own copies, so the entry is compared with
  // Mine and not with the server's passenger.
  EXPECT_EQ(Seen->CurrentDruvels[0].Get(), Mine);

  // Another client's call on an elevator it does not own does not reach the elevator.
  const int32 Refused = Net->GetServerDriver()->GetStats().RejectedRemoteCalls;
  ClientElevator(1)->ServerOnInteract(Net->FindReplica(1, Passengers[1]));
  Net->Tick(3);
  // Still the one passenger from before: the net driver turned the call away.
  EXPECT_EQ(Elevator->CurrentDruvels.size(), 1u);
  EXPECT_GT(Net->GetServerDriver()->GetStats().RejectedRemoteCalls, Refused);
}
}  // namespace
