/*
 * Ties a pawn's capsule, mesh and movement component together and forwards jump, launch, crouch
 * and network calls to the movement component. The constructor builds the three components;
 * PostInitializeComponents then gives the movement a starting mode. Jump only sets a flag, which
 * the movement component reads on its tick, while launching and crouching act at once. Replicated
 * state flows the other way: the movement component fills ReplicatedMovement on the server, and
 * OnRep_ReplicatedMovement feeds it back into the movement on simulated proxies.
 */
#include "Framework/Character.h"

#include "Framework/CharacterMovementComponent.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"

QD_IMPLEMENT_STRUCT(FRepMovement, QDFramework) {
  QD_PROPERTY(R, Location);
  QD_PROPERTY(R, Rotation);
  QD_PROPERTY(R, LinearVelocity);
  QD_PROPERTY(R, MovementMode);
  QD_PROPERTY(R, CustomMovementMode);
}

QD_IMPLEMENT_CLASS(ACharacter, QDFramework) {
  QD_PROPERTY(R, CapsuleComponent);
  QD_PROPERTY(R, Mesh);
  QD_PROPERTY(R, CharacterMovement);
  // Goes to simulated proxies alone; the owning client moves itself and is put right through
  // ClientAdjustPosition.
  QD_PROPERTY(R, ReplicatedMovement)
      .Replicated(COND_SimulatedOnly)
      .RepNotify(&ACharacter::OnRep_ReplicatedMovement);
  QD_FUNCTION(R, OnRep_ReplicatedMovement);
  QD_FUNCTION(R, ServerMove, FUNC_Net | FUNC_NetServer,
             {"ClientAcceleration", "ClientDeltaTime", "ClientLocation", "ClientMovementMode"});
  QD_FUNCTION(R, ClientAdjustPosition, FUNC_Net | FUNC_NetClient | FUNC_NetReliable,
             {"NewLocation", "NewVelocity", "NewMovementMode"});
}

const FName ACharacter::CharacterMovementComponentName("CharMoveComp");
const FName ACharacter::CapsuleComponentName("CollisionCylinder");
const FName ACharacter::MeshComponentName("CharacterMesh0");

ACharacter::ACharacter() : ACharacter(UCharacterMovementComponent::StaticClass()) {}

ACharacter::ACharacter(UClass* MovementComponentClass) {
  CapsuleComponent = CreateDefaultSubobject<UCapsuleComponent>(CapsuleComponentName);
  CapsuleComponent->SetCapsuleSize(34.f, 88.f);
  CapsuleComponent->SetCollisionObjectType(ECC_Pawn);
  SetRootComponent(CapsuleComponent.Get());
  Mesh = CreateDefaultSubobject<USkeletalMeshComponent>(MeshComponentName);
  Mesh->SetupAttachment(CapsuleComponent.Get());
  // A null or unrelated class falls back to the standard one, since the result is cast without a
  // check below.
  if (!MovementComponentClass || !MovementComponentClass->IsChildOf(UCharacterMovementComponent::StaticClass())) {
    MovementComponentClass = UCharacterMovementComponent::StaticClass();
  }
  CharacterMovement =
      static_cast<UCharacterMovementComponent*>(CreateDefaultSubobject(CharacterMovementComponentName, MovementComponentClass));
}

void ACharacter::PostInitializeComponents() {
  Super::PostInitializeComponents();
  if (UCharacterMovementComponent* Movement = CharacterMovement.Get()) {
    // A mode chosen before this point is kept; only an unset one is replaced.
    if (Movement->MovementMode == MOVE_None) Movement->SetMovementMode(Movement->DefaultLandMovementMode);
  }
}

bool ACharacter::TeleportTo(const FVector& DestLocation, const FRotator& DestRotation, bool bIsATest, bool bNoCheck) {
  if (!Super::TeleportTo(DestLocation, DestRotation, bIsATest, bNoCheck)) return false;
  // The stored floor belongs to the old place, so it is looked up again after a real move. A test
  // moves nothing and leaves it alone.
  if (!bIsATest && CharacterMovement) CharacterMovement->FindFloor(GetActorLocation(), CharacterMovement->CurrentFloor);
  TeleportSucceeded(bIsATest);
  return true;
}

float ACharacter::PlayAnimMontage(UAnimMontage* AnimMontage, float InPlayRate, FName StartSectionName) {
  USkeletalMeshComponent* MeshComponent = Mesh.Get();
  UAnimInstance* Anim = MeshComponent ? MeshComponent->GetAnimInstance() : nullptr;
  if (!Anim || !IsValid(AnimMontage)) return 0.f;
  float Start = 0.f;
  if (StartSectionName != NAME_None) {
    const int32 Section = AnimMontage->GetSectionIndex(StartSectionName);
    // With no section named, or a name the montage lacks, Start stays 0 and the montage plays from
    // its beginning.
    if (Section != INDEX_NONE) Start = AnimMontage->CompositeSections[size_t(Section)].StartTime;
  }
  return Anim->Montage_Play(AnimMontage, InPlayRate, Start);
}

void ACharacter::StopAnimMontage(UAnimMontage* AnimMontage) {
  USkeletalMeshComponent* MeshComponent = Mesh.Get();
  if (UAnimInstance* Anim = MeshComponent ? MeshComponent->GetAnimInstance() : nullptr) Anim->Montage_Stop(0.f, AnimMontage);
}

UAnimMontage* ACharacter::GetCurrentMontage() const {
  const USkeletalMeshComponent* MeshComponent = Mesh.Get();
  const UAnimInstance* Anim = MeshComponent ? MeshComponent->GetAnimInstance() : nullptr;
  return Anim ? Anim->GetCurrentActiveMontage() : nullptr;
}

// The flag stays up until a jump succeeds or StopJumping clears it, so a press made just before
// landing is tried again on later ticks.
void ACharacter::Jump() { bPressedJump = true; }
void ACharacter::StopJumping() { bPressedJump = false; }

bool ACharacter::CanJumpInternal_Implementation() const { return !bIsCrouched && JumpIsAllowedInternal(); }

// With JumpMaxCount 1, a character on the ground passes (0 < 1), but one that walked off a ledge
// does not (0 + 1 < 1 is false).
bool ACharacter::JumpIsAllowedInternal() const {
  const UCharacterMovementComponent* Movement = CharacterMovement.Get();
  if (!Movement || Movement->MovementMode == MOVE_None || !Movement->CanAttemptJump()) return false;
  // The first jump leaves from where the movement allows one; in the air only extra jumps are left.
  if (JumpCurrentCount == 0 && Movement->IsFalling()) return JumpCurrentCount + 1 < JumpMaxCount;
  return JumpCurrentCount < JumpMaxCount;
}

void ACharacter::LaunchCharacter(FVector LaunchVelocity, bool bXYOverride, bool bZOverride) {
  UCharacterMovementComponent* Movement = CharacterMovement.Get();
  if (!Movement) return;
  FVector Final = LaunchVelocity;
  const FVector Current = Movement->Velocity;
  // Without an override the launch adds to the present velocity: moving at (300, 0, 0), a launch
  // of (0, 0, 500) gives (300, 0, 500). An override replaces those axes instead.
  if (!bXYOverride) {
    Final.X += Current.X;
    Final.Y += Current.Y;
  }
  if (!bZOverride) Final.Z += Current.Z;
  Movement->Launch(Final);
}

void ACharacter::Crouch() {
  if (!CharacterMovement) return;
  // The wish is stored as well as acted on, because the movement component compares it with
  // bIsCrouched before each move and would otherwise undo the change.
  CharacterMovement->bWantsToCrouch = true;
  CharacterMovement->Crouch();
}

void ACharacter::UnCrouch() {
  if (!CharacterMovement) return;
  CharacterMovement->bWantsToCrouch = false;
  CharacterMovement->UnCrouch();
}

void ACharacter::SetBase(UPrimitiveComponent* NewBase, FName BoneName, bool) {
  MovementBase = NewBase;
  // A bone name without a base would mean nothing, so it is cleared together with the base.
  BasedBoneName = NewBase ? BoneName : NAME_None;
}

void ACharacter::ServerMove(FVector ClientAcceleration, float ClientDeltaTime, FVector ClientLocation,
                            uint8 ClientMovementMode) {
  QD_RPC(ServerMove, ClientAcceleration, ClientDeltaTime, ClientLocation, ClientMovementMode);
  if (CharacterMovement) {
    CharacterMovement->ServerMoveHandled(ClientAcceleration, ClientDeltaTime, ClientLocation, ClientMovementMode);
  }
}

void ACharacter::ClientAdjustPosition(FVector NewLocation, FVector NewVelocity, uint8 NewMovementMode) {
  QD_RPC(ClientAdjustPosition, NewLocation, NewVelocity, NewMovementMode);
  if (CharacterMovement) CharacterMovement->ClientAdjustPosition(NewLocation, NewVelocity, NewMovementMode);
}

void ACharacter::OnRep_ReplicatedMovement() {
  // The role can differ from the one the property is sent for, so it is checked before the
  // server's state overrides local movement.
  if (GetLocalRole() != ROLE_SimulatedProxy || !CharacterMovement) return;
  // Rotation is applied here because SmoothCorrection takes only location, velocity and mode.
  SetActorRotation(ReplicatedMovement.Rotation);
  CharacterMovement->SmoothCorrection(ReplicatedMovement.Location, ReplicatedMovement.LinearVelocity,
                                      ReplicatedMovement.MovementMode, ReplicatedMovement.CustomMovementMode);
}
