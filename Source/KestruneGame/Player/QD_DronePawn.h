#pragma once
// AQD_DronePawn: a free-flying camera a player launches from their character, for looking
// around, orbiting another actor, recording and replaying camera paths and, when allowed,
// bringing the character to where the drone is. The player's controller keeps possessing the
// character: the drone takes the controller only for its input (its input component goes onto
// the controller's input stack, its mapping context above the character's) and as the view.

#include "Core/Math/Vector.h"
#include "Framework/Pawn.h"
#include "Input/InputAction.h"
#include "Object/SubclassOf.h"

class APlayerController;
class UInputMappingContext;
class UEnhancedInputComponent;
class UQD_CinematicSequenceComponent;
class UQD_DroneMovementComponent;
class USkeletalMeshComponent;
class USphereComponent;

class AQD_DronePawn : public APawn {
  QD_CLASS(AQD_DronePawn, APawn)

  AQD_DronePawn();
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void Tick(float DeltaSeconds) override;
  // Takes the controller for input only: no player state, and the controller keeps its pawn.
  void PossessedBy(AActor* NewController) override;
  void SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) override;
  UPawnMovementComponent* GetMovementComponent() const override;

  // The drone's input starts and the view moves to it.
  void InitializeDrone(APawn* InOriginalPawn, APlayerController* InPlayerController);
  // The input goes back to the character, and the drone is destroyed on the next frame.
  void EjectDrone();
  void DestroyDrone();
  void Move(const FInputActionValue& Value);
  void Look(const FInputActionValue& Value);
  void Scroll(const FInputActionValue& Value);
  // Authority only.
  void ToggleShowMesh();
  void ToggleFollowTarget();
  void TeleportOwnerToDrone();
  AActor* GetFollowTarget() const;
  bool IsFollowingTarget() const;
  void OnRep_bMeshHiddenInGame();

  UQD_DroneMovementComponent* GetDroneMovementComponent() const { return MovementComponent.Get(); }
  UQD_CinematicSequenceComponent* GetCinematicSequenceComponent() const { return CinematicSequenceComponent.Get(); }
  USkeletalMeshComponent* GetSkeletalMeshComponent() const { return SkeletalMeshComponent.Get(); }
  USphereComponent* GetCollisionComponent() const { return CollisionComponent.Get(); }

  // Per-axis factor of forward, right and up movement.
  FVector AxisModifiers = FVector(1.0, 1.0, 1.0);
  TSubclassOf<AActor> FollowTargetClass;
  float FollowSearchRadius = 10000.f;
  float FollowInterpSpeed = 5.f;
  // The orbit's starting offset from the target.
  FVector FollowOffset = FVector(-300.0, 0.0, 200.0);
  bool bFollowOffsetRelativeToTarget = true;
  // Degrees per second per unit of input while orbiting.
  float OrbitSpeed = 90.f;
  float OrbitMinElevation = -80.f;
  float OrbitMaxElevation = 85.f;
  bool MeshHiddenInGame = true;

  TObjectPtr<UInputMappingContext> InputMappingContext;
  TObjectPtr<UInputAction> MovementInputAction;
  TObjectPtr<UInputAction> LookInputAction;
  TObjectPtr<UInputAction> EjectDroneAction;
  TObjectPtr<UInputAction> ScrollInputAction;
  TObjectPtr<UInputAction> ToggleShowMeshAction;
  TObjectPtr<UInputAction> FollowTargetAction;
  TObjectPtr<UInputAction> TeleportOwnerToDroneAction;
  double BaseTurnRate = 50.0;

  // The character that launched the drone.
  TObjectPtr<APawn> OriginalPawn;
  TObjectPtr<AActor> CurrentFollowTarget;
  // Degrees, degrees and units.
  float OrbitAzimuth = 0.f;
  float OrbitElevation = 0.f;
  float OrbitRadius = 0.f;
  uint32 MovementHandle = 0;
  uint32 LookHandle = 0;
  uint32 EjectDroneHandle = 0;
  uint32 ToggleShowMeshHandle = 0;
  uint32 ScrollHandle = 0;
  uint32 FollowTargetHandle = 0;
  uint32 TeleportOwnerToDroneHandle = 0;
  // Changed by scrolling in free flight.
  float GlobalSpeedModifier = 1.f;

 private:
  void RemoveActionBindings(UEnhancedInputComponent* Input);
  // Takes the drone's bindings, input component and mapping context off the player's input.
  void ReleaseInput(APlayerController* PC);
  void StopFollowing();
  void ApplyMeshHidden();

  TObjectPtr<UQD_DroneMovementComponent> MovementComponent;
  TObjectPtr<USphereComponent> CollisionComponent;
  TObjectPtr<USkeletalMeshComponent> SkeletalMeshComponent;
  TObjectPtr<UQD_CinematicSequenceComponent> CinematicSequenceComponent;
};
