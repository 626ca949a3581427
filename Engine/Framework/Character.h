#pragma once
// ACharacter: a pawn with a capsule, a skeletal mesh and a character movement component, and
// the jump, launch, land and crouch hooks game characters override.

#include "Core/Math/Rotator.h"
#include "Framework/CharacterMovementComponent.h"
#include "Framework/Pawn.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Physics/ShapeComponent.h"

class UCapsuleComponent;
class UCharacterMovementComponent;
class UPrimitiveComponent;
class USkeletalMeshComponent;
struct FHitResult;

// The server's movement state as simulated proxies receive it.
struct FRepMovement {
  QD_STRUCT(FRepMovement)
  FVector Location = FVector::ZeroVector;
  FRotator Rotation = FRotator::ZeroRotator;
  FVector LinearVelocity = FVector::ZeroVector;
  uint8 MovementMode = 0;
  uint8 CustomMovementMode = 0;
  bool operator==(const FRepMovement&) const = default;
};

class ACharacter : public APawn {
  QD_CLASS(ACharacter, APawn)

  ACharacter();
  void PostInitializeComponents() override;
  bool TeleportTo(const FVector& DestLocation, const FRotator& DestRotation, bool bIsATest = false,
                  bool bNoCheck = false) override;

  UCharacterMovementComponent* GetCharacterMovement() const { return CharacterMovement.Get(); }
  UCapsuleComponent* GetCapsuleComponent() const { return CapsuleComponent.Get(); }
  USkeletalMeshComponent* GetMesh() const { return Mesh.Get(); }

  // ---- Montages (through the mesh's animation instance; none or 0 without one) ----
  // Plays from the start of StartSectionName (the montage's start for none or a missing name).
  virtual float PlayAnimMontage(UAnimMontage* AnimMontage, float InPlayRate = 1.f, FName StartSectionName = NAME_None);
  // Stops the given montage, or whichever plays for none.
  virtual void StopAnimMontage(UAnimMontage* AnimMontage = nullptr);
  UAnimMontage* GetCurrentMontage() const;

  // ---- Jumping, launching, landing, crouching ----
  void Jump();
  void StopJumping();
  bool CanJump() const { return CanJumpInternal_Implementation(); }
  virtual bool CanJumpInternal_Implementation() const;
  // The engine's own test: on the ground (or within the jump count in the air), and not held
  // down by a movement mode that cannot jump.
  bool JumpIsAllowedInternal() const;
  virtual void OnJumped_Implementation() {}
  virtual void LaunchCharacter(FVector LaunchVelocity, bool bXYOverride, bool bZOverride);
  virtual void Landed(const FHitResult& Hit) {}
  void Crouch();
  void UnCrouch();
  virtual void OnStartCrouch(float HalfHeightAdjust, float ScaledHalfHeightAdjust) {}
  virtual void OnEndCrouch(float HalfHeightAdjust, float ScaledHalfHeightAdjust) {}
  // After a teleport that moved the character.
  virtual void TeleportSucceeded(bool bIsATest) {}

  // ---- Movement base ----
  void SetBase(UPrimitiveComponent* NewBase, FName BoneName = NAME_None, bool bNotifyActor = true);
  UPrimitiveComponent* GetMovementBase() const { return MovementBase.Get(); }
  // A base was set and is gone (on a client: not replicated yet).
  bool HasUnresolvedMovementBase() const { return MovementBase.IsStale(); }
  FName GetBasedBoneName() const { return BasedBoneName; }

  // ---- Networked movement ----
  // Owning client to server: one move.
  void ServerMove(FVector ClientAcceleration, float ClientDeltaTime, FVector ClientLocation, uint8 ClientMovementMode);
  // Server to owning client: where the character really is.
  void ClientAdjustPosition(FVector NewLocation, FVector NewVelocity, uint8 NewMovementMode);
  virtual void OnRep_ReplicatedMovement();

  static const FName CharacterMovementComponentName;
  static const FName CapsuleComponentName;
  static const FName MeshComponentName;

  bool bIsCrouched = false;
  bool bPressedJump = false;
  int32 JumpMaxCount = 1;
  int32 JumpCurrentCount = 0;
  FRepMovement ReplicatedMovement;

 protected:
  // For characters whose movement component is of a subclass.
  explicit ACharacter(UClass* MovementComponentClass);

 private:
  TObjectPtr<UCapsuleComponent> CapsuleComponent;
  TObjectPtr<USkeletalMeshComponent> Mesh;
  TObjectPtr<UCharacterMovementComponent> CharacterMovement;
  TWeakObjectPtr<UPrimitiveComponent> MovementBase;
  FName BasedBoneName;

  friend class UCharacterMovementComponent;
};
