#pragma once
// A rope hanging from a top point to the floor: characters that interact with it become
// passengers, the rope end rises and lifts them to the top, and when the last one has left the
// rope lowers back to the floor. The server decides; clients get each state change by a
// reliable multicast and simulate the rope length between messages.

#include "KestruneGame/RopeElevator/KestruneExternalMover.h"
#include "Object/SubclassOf.h"
#include "Object/WeakObjectPtr.h"

class ACharacter;
class UGameplayAbility;
class UKestruneAbilitySystemComponent;
class UKestruneInteractableComponent;
class UStaticMeshComponent;

enum class ERopeElevatorState : uint8 { Idle = 0, GoingUp = 1, Returning = 2 };
QD_DECLARE_ENUM(ERopeElevatorState)

class AKestruneRopeElevator : public AKestruneExternalMover {
  QD_CLASS(AKestruneRopeElevator, AKestruneExternalMover)

 public:
  // How far from the rope (top to floor) a client's own pawn may be when it asks to board.
  static constexpr float MaxBoardingDistance = 500.f;

  AKestruneRopeElevator();
  void BeginPlay() override;
  void Tick(float DeltaSeconds) override;
  void ActorLeavesMover(AActor* Actor) override;

  // The server's handling of an interaction.
  void OnInteract(AActor* InteractingActor);
  void OnInteractWithConstCastHack(const AActor* InteractingActor) { OnInteract(const_cast<AActor*>(InteractingActor)); }
  // A client asks to board: only its own pawn, and only near the rope.
  virtual void ServerOnInteract(AActor* InteractingActor);
  // Reliable multicast of every state change.
  virtual void ServerEnterState(ERopeElevatorState NewState, float RopeLength);

  ERopeElevatorState GetElevatorState() const { return ElevatorState; }
  float GetCurrentRopeLength() const { return CurrentRopeLength; }
  float GetMaxRopeLength() const { return MaxRopeLength; }
  float GetStateDelayRemaining() const { return StateDelayRemaining; }

  TObjectPtr<UStaticMeshComponent> TopSphereComponent;
  TObjectPtr<UStaticMeshComponent> BottomSphereComponent;
  TObjectPtr<UStaticMeshComponent> RopeMeshActor;
  TObjectPtr<UKestruneInteractableComponent> InteractableComponent;
  TObjectPtr<UKestruneAbilitySystemComponent> AbilitySystemComponent;
  TSubclassOf<UGameplayAbility> RopeElevatorAbility;
  float ElevatorSpeedZ = 2500.f;
  float ElevatorDelay = 1.f;
  float FloorCheckDistance = 100000.f;
  float TopCheckMargin = 0.1f;
  float DistanceFromFloor = 20.f;
  float RopeLengthAtScale1 = 100.f;
  TArray<TWeakObjectPtr<ACharacter>> CurrentDruvels;

 private:
  double TopZ() const;
  bool IsPassenger(const ACharacter* Character) const;
  bool CanMoveUp() const;
  bool IsNearRope(const AActor* Actor) const;
  void EnterState(ERopeElevatorState NewState);
  void StopElevator();
  void MovePassenger(ACharacter* Passenger, float Step) const;
  void UpdateRopeVisuals();
  void TickServer(float DeltaSeconds);
  void TickClient(float DeltaSeconds);

  ERopeElevatorState ElevatorState = ERopeElevatorState::Idle;
  float CurrentRopeLength = 0.f;
  float StateDelayRemaining = 0.f;
  float MaxRopeLength = 0.f;
};
