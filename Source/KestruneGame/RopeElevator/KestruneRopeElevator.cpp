/*
 * Runs the rope elevator as a three-state machine that the server drives from Tick. Boarding goes
 * through ServerOnInteract, which checks the request, to OnInteract, which adds the passenger and
 * picks the next state; ActorLeavesMover removes one and sends the empty rope back down.
 * EnterState and StopElevator change the server's state and multicast it with the rope length.
 * Clients take both over in ServerEnterState and extrapolate the length in TickClient until the
 * next message. BeginPlay has to measure the rope first, since the full length decides when the
 * descent ends.
 */
#include "KestruneGame/RopeElevator/KestruneRopeElevator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Abilities/AbilitySystemComponent.h"
#include "Framework/Character.h"
#include "Framework/CharacterMovementComponent.h"
#include "Framework/PlayerController.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Character/Components/QD_DidodDruvelCharacterMovementComponent.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/GAS/KestruneGameplayAbility.h"
#include "KestruneGame/Interaction/KestruneInteractableComponent.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "Net/NetConnection.h"
#include "Net/RemoteCall.h"
#include "Net/RemoteCallContext.h"
#include "Object/Reflection.h"
#include "Physics/CollisionQueries.h"
#include "World/World.h"

QD_IMPLEMENT_ENUM(ERopeElevatorState, KestruneGame) {
  E.Value("ERopeElevatorState::Idle", int64(ERopeElevatorState::Idle));
  E.Value("ERopeElevatorState::GoingUp", int64(ERopeElevatorState::GoingUp));
  E.Value("ERopeElevatorState::Returning", int64(ERopeElevatorState::Returning));
}

QD_IMPLEMENT_CLASS(AKestruneRopeElevator, KestruneGame) {
  QD_PROPERTY(R, TopSphereComponent, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, BottomSphereComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, RopeMeshActor, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, InteractableComponent, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, AbilitySystemComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, RopeElevatorAbility, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, ElevatorSpeedZ, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, ElevatorDelay, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, FloorCheckDistance, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, TopCheckMargin, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, DistanceFromFloor, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, RopeLengthAtScale1, CPF_Edit | CPF_BlueprintVisible);
  // Replicated because TickClient walks this list to hold passengers at the top.
  QD_PROPERTY(R, CurrentDruvels, CPF_BlueprintVisible | CPF_Transient).Replicated();
  QD_FUNCTION(R, OnInteract, FUNC_Native | FUNC_BlueprintCallable, {"InteractingActor"});
  QD_FUNCTION(R, OnInteractWithConstCastHack, FUNC_Native | FUNC_BlueprintCallable, {"InteractingActor"});
  QD_FUNCTION(R, ServerOnInteract, FUNC_Net | FUNC_NetServer | FUNC_NetReliable | FUNC_BlueprintCallable,
              {"InteractingActor"});
  QD_FUNCTION(R, ServerEnterState, FUNC_Net | FUNC_NetMulticast | FUNC_NetReliable, {"NewState", "RopeLength"});
}

AKestruneRopeElevator::AKestruneRopeElevator() {
  SetReplicates(true);
  TopSphereComponent = CreateDefaultSubobject<UStaticMeshComponent>(FName("TopSphereComponent"));
  SetRootComponent(TopSphereComponent.Get());
  BottomSphereComponent = CreateDefaultSubobject<UStaticMeshComponent>(FName("BottomSphereComponent"));
  BottomSphereComponent->SetupAttachment(TopSphereComponent.Get());
  RopeMeshActor = CreateDefaultSubobject<UStaticMeshComponent>(FName("RopeMeshActor"));
  RopeMeshActor->SetupAttachment(TopSphereComponent.Get());
  AbilitySystemComponent = CreateDefaultSubobject<UKestruneAbilitySystemComponent>(FName("AbilitySystemComponent"));
  AbilitySystemComponent->SetIsReplicatedByDefault(true);
  AbilitySystemComponent->SetReplicationMode(UAbilitySystemComponent::EGameplayEffectReplicationMode::Mixed);
}

double AKestruneRopeElevator::TopZ() const { return GetActorLocation().Z; }

// Measures the rope by tracing down from the actor. With the top at Z 1000, a floor at Z 0 and
// DistanceFromFloor 20, the end lies at Z 20 and the full length is 980. Without a hit the rope
// gets the whole FloorCheckDistance. If a mesh component is missing, the function returns before
// the lengths are set; they stay 0 and CanMoveUp refuses.
void AKestruneRopeElevator::BeginPlay() {
  Super::BeginPlay();
  if (!BottomSphereComponent) return;
  const FVector Top = GetActorLocation();
  const FVector End = Top - FVector(0.0, 0.0, FloorCheckDistance);
  FHitResult Hit;
  FVector RopeEnd = End;
  if (QD::Physics::LineTraceSingleByChannel(GetWorld(), Hit, Top, End, ECC_WorldStatic)) {
    RopeEnd = Hit.Location + FVector(0.0, 0.0, DistanceFromFloor);
  }
  BottomSphereComponent->SetWorldLocation(RopeEnd);
  if (!RopeMeshActor) return;
  // This runs on server and clients alike, so each machine has its own MaxRopeLength; only the
  // current length travels in the multicast.
  MaxRopeLength = CurrentRopeLength = static_cast<float>(Top.Z - RopeEnd.Z);
  UpdateRopeVisuals();
  UClass* AbilityClass = RopeElevatorAbility.Get();
  if (HasAuthority() && AbilityClass && AbilityClass->IsChildOf(UKestruneGameplayAbility::StaticClass()) &&
      AbilitySystemComponent) {
    // The elevator is both owner and avatar of its ability component, and this has to be set up
    // before the ability is granted.
    AbilitySystemComponent->InitAbilityActorInfo(this, this);
    AbilitySystemComponent->GiveAbility(FGameplayAbilitySpec(RopeElevatorAbility, 1, -1, nullptr));
  }
}

// Draws the state held in CurrentRopeLength and changes none of it, so callers must set the length
// first. The Z scale is the length over the mesh's length at scale 1: 980 / 100 gives -9.8, where
// the minus flips the mesh along Z. A configured length of 0 counts as 1 to avoid dividing by
// zero.
void AKestruneRopeElevator::UpdateRopeVisuals() {
  const FVector Top = GetActorLocation();
  if (RopeMeshActor) {
    const float LengthAtScale1 = RopeLengthAtScale1 != 0.f ? RopeLengthAtScale1 : 1.f;
    RopeMeshActor->SetWorldScale3D(FVector(0.05, 0.05, -CurrentRopeLength / LengthAtScale1));
    RopeMeshActor->SetWorldLocation(Top);
  }
  if (BottomSphereComponent) BottomSphereComponent->SetWorldLocation(Top - FVector(0.0, 0.0, CurrentRopeLength));
}

// A dead weak pointer yields null and would match a null Character, so callers check the character
// for validity first.
bool AKestruneRopeElevator::IsPassenger(const ACharacter* Character) const {
  return std::any_of(CurrentDruvels.begin(), CurrentDruvels.end(),
                     [&](const TWeakObjectPtr<ACharacter>& Passenger) { return Passenger.Get() == Character; });
}

bool AKestruneRopeElevator::CanMoveUp() const {
  if (CurrentRopeLength <= 0.f) return false;
  const double Top = TopZ();
  bool bAnyPassenger = false;
  for (const TWeakObjectPtr<ACharacter>& Weak : CurrentDruvels) {
    const ACharacter* Passenger = Weak.Get();
    if (!IsValid(Passenger)) continue;
    if (std::abs(Top - Passenger->GetActorLocation().Z) <= TopCheckMargin) return false;
    bAnyPassenger = true;
  }
  return bAnyPassenger;
}

// Measures to the nearest point of the rope's vertical line, not to the actor's origin at the top.
// On a rope from Z 1000 to Z 20, a pawn at Z 500 and 300 units aside is 300 away and passes; one
// 600 aside fails.
bool AKestruneRopeElevator::IsNearRope(const AActor* Actor) const {
  const FVector Top = GetActorLocation();
  const FVector Where = Actor->GetActorLocation();
  // The longer of the two lengths is used, so a pawn on the floor is still near the rope while the
  // end is raised.
  const double BottomZ = Top.Z - std::max(MaxRopeLength, CurrentRopeLength);
  const FVector OnRope(Top.X, Top.Y, std::clamp(Where.Z, BottomZ, Top.Z));
  return FVector::Dist(Where, OnRope) <= MaxBoardingDistance;
}

// Starts a moving state and its waiting time again. The fields are set here because
// ServerEnterState returns early on the server.
void AKestruneRopeElevator::EnterState(ERopeElevatorState NewState) {
  StateDelayRemaining = ElevatorDelay;
  ElevatorState = NewState;
  ServerEnterState(NewState, CurrentRopeLength);
}

void AKestruneRopeElevator::StopElevator() {
  ElevatorState = ERopeElevatorState::Idle;
  ServerEnterState(ERopeElevatorState::Idle, CurrentRopeLength);
  // Passengers lose the upward velocity MovePassenger gave them but stay in the list; the rope
  // won't return until they leave or cease to exist.
  for (const TWeakObjectPtr<ACharacter>& Weak : CurrentDruvels) {
    ACharacter* Passenger = Weak.Get();
    UCharacterMovementComponent* Movement = IsValid(Passenger) ? Passenger->GetCharacterMovement() : nullptr;
    if (IsValid(Movement)) Movement->Velocity = FVector::ZeroVector;
  }
}

// Boards a character once; a repeated interaction by a passenger changes nothing. The character
// joins the list and is placed on the rope before CanMoveUp is asked, because that check reads
// both. Boarding during a rise enters GoingUp again, so the delay restarts for everybody.
void AKestruneRopeElevator::OnInteract(AActor* InteractingActor) {
  auto* Character = Cast<ACharacter>(InteractingActor);
  if (!IsValid(Character) || IsPassenger(Character)) return;
  CurrentDruvels.push_back(TWeakObjectPtr<ACharacter>(Character));
  auto* CharacterAbilities = Cast<UKestruneAbilitySystemComponent>(GetAbilitySystemComponentFromActor(Character));
  const UKestruneTags* Tags = UKestruneTags::Get();
  if (IsValid(CharacterAbilities) && Tags) {
    FGameplayEventData Payload;
    Payload.Instigator = this;
    Payload.Target = Character;
    // The event goes to the passenger's own ability component, with the elevator as instigator; a
    // character without one still boards.
    CharacterAbilities->HandleGameplayEvent(Tags->TagAbilities.StartExternalMovement, &Payload);
  }
  const FVector Top = GetActorLocation();
  FVector Where = Character->GetActorLocation();
  Where.X = Top.X;
  Where.Y = Top.Y;
  // The height is kept but capped at the top: boarding from Z 1050 with the top at 1000 puts the
  // character at 1000, where CanMoveUp is false and the elevator stops.
  Where.Z = std::min(Where.Z, Top.Z);
  Character->SetActorLocation(Where, false);
  if (CanMoveUp()) {
    EnterState(ERopeElevatorState::GoingUp);
  } else {
    StopElevator();
  }
}

void AKestruneRopeElevator::ServerOnInteract(AActor* InteractingActor) {
  QD_RPC(ServerOnInteract, InteractingActor);
  // A client may board only its own pawn, and only from near the rope.
  bool bAllowed = IsValid(InteractingActor);
  if (bAllowed) {
    // Without a remote caller there is no connection to compare, so a call made on the server
    // skips the pawn check but still has to pass the distance check.
    if (UNetConnection* Caller = QD::Net::GetRemoteCallConnection()) {
      auto* Controller = Cast<APlayerController>(Caller->GetOwningActor());
      bAllowed = Controller && Controller->GetPawn() == InteractingActor;
    }
  }
  if (bAllowed) bAllowed = IsNearRope(InteractingActor);
  if (!bAllowed) {
    UE_LOG(LogKestrune, Warning, "%s refuses to carry %s: only the caller's own pawn near the rope may board.",
           *GetName(), *GetNameSafe(InteractingActor));
    return;
  }
  OnInteract(InteractingActor);
}

void AKestruneRopeElevator::ServerEnterState(ERopeElevatorState NewState, float RopeLength) {
  QD_RPC(ServerEnterState, NewState, RopeLength);
  // The server has already set its state in EnterState or StopElevator.
  if (HasAuthority()) return;
  StateDelayRemaining = ElevatorDelay;
  // A NaN would pass through the clamp in TickClient, since its comparisons are false, and spoil
  // each later length and the mesh scale.
  if (std::isfinite(RopeLength)) CurrentRopeLength = RopeLength;
  ElevatorState = NewState;
  UpdateRopeVisuals();
}

// Only the last passenger's leaving changes the state. A rope at full length just stops, while a
// raised one starts its return after the delay.
void AKestruneRopeElevator::ActorLeavesMover(AActor* Actor) {
  if (!HasAuthority()) return;
  auto* Character = Cast<ACharacter>(Actor);
  if (!IsValid(Character) || !IsPassenger(Character)) return;
  std::erase_if(CurrentDruvels, [&](const TWeakObjectPtr<ACharacter>& Passenger) { return Passenger.Get() == Character; });
  if (!CurrentDruvels.empty()) return;
  if (CurrentRopeLength >= MaxRopeLength) {
    StopElevator();
  } else {
    EnterState(ERopeElevatorState::Returning);
  }
}

void AKestruneRopeElevator::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  if (HasAuthority()) {
    TickServer(DeltaSeconds);
  } else {
    TickClient(DeltaSeconds);
  }
}

// Lifts a passenger by velocity while it is further from the top than this tick's step, and
// otherwise snaps it to the top and stops it. Step comes from the highest passenger: with the top
// at 1000 and passengers at 990 and 600, a Step of 10 snaps the first, while the second gets
// ElevatorSpeedZ.
void AKestruneRopeElevator::MovePassenger(ACharacter* Passenger, float Step) const {
  UCharacterMovementComponent* Movement = Passenger->GetCharacterMovement();
  if (!IsValid(Movement)) return;
  const double Top = TopZ();
  FVector Where = Passenger->GetActorLocation();
  const double Gap = Top - Where.Z;
  if (Gap > TopCheckMargin && Step < Gap) {
    Movement->Velocity = FVector(0.0, 0.0, ElevatorSpeedZ);
    return;
  }
  Where.Z = Top;
  Passenger->SetActorLocation(Where, false);
  Movement->Velocity = FVector::ZeroVector;
}

// Advances the state machine by at most one transition per tick. The list is cleared of dead
// passengers first, and the rising branch relies on that when it dereferences them unchecked.
void AKestruneRopeElevator::TickServer(float DeltaSeconds) {
  // A passenger that no longer exists never leaves on its own: dropping it lets the rope return.
  std::erase_if(CurrentDruvels, [](const TWeakObjectPtr<ACharacter>& Passenger) { return !IsValid(Passenger.Get()); });
  switch (ElevatorState) {
    case ERopeElevatorState::Idle:
      // Brings down a raised rope whose passengers ceased to exist, since ActorLeavesMover never
      // ran for them. In a rise, that case first stops in Idle and then gets here on the next
      // tick.
      if (CurrentRopeLength < MaxRopeLength && CurrentDruvels.empty()) {
        EnterState(ERopeElevatorState::Returning);
      } else if (CanMoveUp()) {
        EnterState(ERopeElevatorState::GoingUp);
      }
      return;
    case ERopeElevatorState::GoingUp: {
      // Checked before the delay, so an elevator whose passengers vanish or reach the top stops
      // without waiting it out.
      if (!CanMoveUp()) {
        // The rising branch draws the rope before it shortens it, so the last step only becomes
        // visible here.
        UpdateRopeVisuals();
        StopElevator();
        return;
      }
      if (StateDelayRemaining > 0.f) {
        StateDelayRemaining -= DeltaSeconds;
        return;
      }
      // CanMoveUp has just confirmed a living passenger, so the infinity is always replaced.
      double Highest = -std::numeric_limits<double>::infinity();
      for (const TWeakObjectPtr<ACharacter>& Passenger : CurrentDruvels) {
        Highest = std::max(Highest, Passenger.Get()->GetActorLocation().Z);
      }
      const float TopGap = static_cast<float>(TopZ() - Highest);
      // The step ends at whichever comes first: the highest passenger reaching the top, the
      // distance for this tick, or the end of the rope. At 2500 units per second and 0.02 seconds,
      // with a gap of 890 and 980 of rope, min(890, 50, 980) gives 50. The outer max keeps a
      // passenger above the top from lengthening the rope.
      const float Step = std::max(0.f, std::min({TopGap, DeltaSeconds * ElevatorSpeedZ, CurrentRopeLength}));
      for (const TWeakObjectPtr<ACharacter>& Passenger : CurrentDruvels) MovePassenger(Passenger.Get(), Step);
      UpdateRopeVisuals();
      CurrentRopeLength -= Step;
      return;
    }
    case ERopeElevatorState::Returning:
      if (CurrentRopeLength >= MaxRopeLength) {
        StopElevator();
        return;
      }
      // A passenger on board ends the descent: the rope rises again if it can, or stops.
      if (!CurrentDruvels.empty()) {
        if (CanMoveUp()) {
          EnterState(ERopeElevatorState::GoingUp);
        } else {
          StopElevator();
        }
        return;
      }
      if (StateDelayRemaining > 0.f) {
        StateDelayRemaining -= DeltaSeconds;
        return;
      }
      // The cap makes the end exact: 960 + 50 becomes 980 on a 980 rope, and the next tick sees
      // the full length and stops.
      CurrentRopeLength = std::min(MaxRopeLength, CurrentRopeLength + DeltaSeconds * ElevatorSpeedZ);
      UpdateRopeVisuals();
      return;
  }
}

// Predicts the rope between multicasts and never changes the state itself. Reaching either end
// only holds the length there until the server's next message.
void AKestruneRopeElevator::TickClient(float DeltaSeconds) {
  if (ElevatorState == ERopeElevatorState::Idle) return;
  if (ElevatorState == ERopeElevatorState::GoingUp) {
    const double Top = TopZ();
    for (const TWeakObjectPtr<ACharacter>& Weak : CurrentDruvels) {
      ACharacter* Passenger = Weak.Get();
      if (!IsValid(Passenger)) continue;
      FVector Where = Passenger->GetActorLocation();
      // Only passengers at or past the top are corrected, so that local movement doesn't carry
      // them above it. This runs before the delay check and thus applies during the wait too.
      if (Where.Z < Top) continue;
      Where.Z = Top;
      Passenger->SetActorLocation(Where, false);
      auto* Movement = Cast<UQD_DidodDruvelCharacterMovementComponent>(Passenger->GetCharacterMovement());
      if (IsValid(Movement)) Movement->Velocity.Z = 0.0;
    }
  }
  if (StateDelayRemaining > 0.f) {
    StateDelayRemaining -= DeltaSeconds;
    return;
  }
  const float Change = DeltaSeconds * ElevatorSpeedZ;
  CurrentRopeLength += ElevatorState == ERopeElevatorState::GoingUp ? -Change : Change;
  // The inner max keeps the upper bound from dropping below 0, which std::clamp requires.
  CurrentRopeLength = std::clamp(CurrentRopeLength, 0.f, std::max(MaxRopeLength, 0.f));
  UpdateRopeVisuals();
}
