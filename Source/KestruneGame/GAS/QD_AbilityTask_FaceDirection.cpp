/*
 * Turns the avatar character to a given yaw while its movement abilities are blocked, and
 * announces when it gets there. The factory records the target and takes the block, Activate halts
 * the character, and each tick eases the rotation until it is close enough for FinishRotation. The
 * task does not end itself: the block stays until OnDestroy releases it, so whoever started the
 * task must see that it ends.
 */
#include "KestruneGame/GAS/QD_AbilityTask_FaceDirection.h"

#include <cmath>

#include "Abilities/AbilitySystemComponent.h"
#include "Core/Math/MathUtility.h"
#include "Framework/Character.h"
#include "Framework/CharacterMovementComponent.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_AbilityTask_FaceDirection, KestruneGame) {
  QD_FUNCTION(R, FaceDirectionTask, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable,
              {"OwningAbility", "TaskInstanceName", "NewEventData", "NewTargetYaw"});
}

namespace {
constexpr double ToleranceDegrees = 10.0;
constexpr double InterpSpeed = 12.0;

// Each axis may be off by up to 10 degrees, inclusive. Normalizing handles the wrap: yaw 175
// against -175 differs by 350, which becomes -10 and still passes.
bool IsWithinTolerance(const FRotator& Current, const FRotator& Target) {
  return std::abs(FRotator::NormalizeAxis(Current.Pitch - Target.Pitch)) <= ToleranceDegrees &&
         std::abs(FRotator::NormalizeAxis(Current.Yaw - Target.Yaw)) <= ToleranceDegrees &&
         std::abs(FRotator::NormalizeAxis(Current.Roll - Target.Roll)) <= ToleranceDegrees;
}
}  // namespace

UQD_AbilityTask_FaceDirection::UQD_AbilityTask_FaceDirection() { bTickingTask = true; }

// Gives an empty container when the settings or the tag are missing, so the block then covers
// nothing.
FGameplayTagContainer UQD_AbilityTask_FaceDirection::MovementTags() {
  const UKestruneTags* Tags = UKestruneTags::Get();
  return Tags && Tags->TagAbilities.Movement.IsValid() ? FGameplayTagContainer(Tags->TagAbilities.Movement)
                                                       : FGameplayTagContainer();
}

// Returns null without a valid ability or a character avatar, so callers must test the result.
UQD_AbilityTask_FaceDirection* UQD_AbilityTask_FaceDirection::FaceDirectionTask(UGameplayAbility* OwningAbility,
                                                                                FName TaskInstanceName,
                                                                                FGameplayEventData NewEventData,
                                                                                float NewTargetYaw) {
  if (!IsValid(OwningAbility)) return nullptr;
  auto* Character = Cast<ACharacter>(OwningAbility->GetAvatarActorFromActorInfo());
  if (!IsValid(Character)) return nullptr;
  auto* Task = NewAbilityTask<UQD_AbilityTask_FaceDirection>(OwningAbility, TaskInstanceName);
  Task->CharacterOwner = Character;
  const UWorld* World = Character->GetWorld();
  Task->StartTime = World ? World->GetTimeSeconds() : 0.0;
  Task->EventData = NewEventData;
  const FRotator Current = Character->GetActorRotation();
  // Only yaw is asked for; pitch and roll are held at their values from this moment.
  Task->TargetRotation = FRotator(Current.Pitch, NewTargetYaw, Current.Roll);
  if (UAbilitySystemComponent* ASC = Task->GetAbilitySystemComponent()) {
    // Kept on the task so that OnDestroy releases exactly the tags blocked here. The block starts
    // at creation, before Activate has run.
    Task->BlockedTags = MovementTags();
    ASC->BlockAbilitiesWithTags(Task->BlockedTags);
    Task->bBlockedMovement = true;
  }
  return Task;
}

void UQD_AbilityTask_FaceDirection::Activate() {
  Super::Activate();
  StopCharacter();
}

void UQD_AbilityTask_FaceDirection::TickTask(float DeltaTime) {
  Super::TickTask(DeltaTime);
  const UGameplayAbility* OwningAbility = GetAbility();
  if (!OwningAbility) return;
  // Fetched anew each tick, so a changed avatar is the one turned from then on.
  CharacterOwner = Cast<ACharacter>(OwningAbility->GetAvatarActorFromActorInfo());
  ACharacter* Character = CharacterOwner.Get();
  if (!IsValid(Character)) return;
  if (!IsWithinTolerance(Character->GetActorRotation(), TargetRotation)) {
    // Each step covers DeltaTime times 12 of the remaining angle. At 60 ticks a second that is a
    // fifth: a gap of 90 degrees goes to 72, then 57.6, and falls within tolerance on the tenth
    // tick.
    Character->SetActorRotation(FMath::RInterpTo(Character->GetActorRotation(), TargetRotation, DeltaTime, InterpSpeed));
    if (!IsWithinTolerance(Character->GetActorRotation(), TargetRotation)) return;
  }
  FinishRotation();
}

void UQD_AbilityTask_FaceDirection::FinishRotation() {
  // Ticks go on after the turn is done, so this keeps the delegate from firing again.
  if (bFinished) return;
  StopCharacter();
  // Set before the broadcast, so a listener that leads back here finds the turn already finished.
  bFinished = true;
  OnRotationDone.Broadcast(EventData);
  // Closes the last few degrees. Listeners have run by now and saw a rotation within tolerance,
  // not yet the exact one.
  if (ACharacter* Character = CharacterOwner.Get(); IsValid(Character)) Character->SetActorRotation(TargetRotation);
}

void UQD_AbilityTask_FaceDirection::StopCharacter() const {
  ACharacter* Character = CharacterOwner.Get();
  if (!IsValid(Character)) return;
  if (UCharacterMovementComponent* Movement = Character->GetCharacterMovement()) {
    Movement->StopMovementImmediately();
    Movement->Velocity = FVector::ZeroVector;
  }
}

void UQD_AbilityTask_FaceDirection::OnDestroy(bool bInOwnerFinished) {
  // What the component was when the block was taken: the block goes back there whatever else
  // has gone meanwhile.
  UAbilitySystemComponent* ASC = GetAbilitySystemComponent();
  // The component was read above, ahead of the base teardown, so the release does not rely on what
  // that leaves in place.
  Super::OnDestroy(bInOwnerFinished);
  // The flag pairs one release with one block: a task that never took the block releases nothing.
  if (ASC && bBlockedMovement) {
    ASC->UnBlockAbilitiesWithTags(BlockedTags);
    bBlockedMovement = false;
  }
  StopCharacter();
}
