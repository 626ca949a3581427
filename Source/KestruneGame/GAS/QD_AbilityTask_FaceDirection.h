#pragma once
// Turns the avatar character smoothly to a yaw while movement abilities are blocked, then
// reports with the event data it was given.

#include "Abilities/AngelscriptAbilityTask.h"
#include "Core/Math/Rotator.h"

class ACharacter;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_FaceDirectionDone, FGameplayEventData, EventData);

class UQD_AbilityTask_FaceDirection : public UAngelscriptAbilityTask {
  QD_CLASS(UQD_AbilityTask_FaceDirection, UAngelscriptAbilityTask)

 public:
  UQD_AbilityTask_FaceDirection();

  static UQD_AbilityTask_FaceDirection* FaceDirectionTask(UGameplayAbility* OwningAbility, FName TaskInstanceName,
                                                          FGameplayEventData NewEventData, float NewTargetYaw);
  void Activate() override;
  void TickTask(float DeltaTime) override;
  void OnDestroy(bool bInOwnerFinished) override;

  FQD_FaceDirectionDone OnRotationDone;

  const FRotator& GetTargetRotation() const { return TargetRotation; }
  bool HasReportedOutcome() const { return bFinished; }

 private:
  void FinishRotation();
  void StopCharacter() const;
  // The movement tag of the game's tag settings, which the task blocks while it lives.
  static FGameplayTagContainer MovementTags();

  TWeakObjectPtr<ACharacter> CharacterOwner;
  double StartTime = 0.0;
  FRotator TargetRotation = FRotator::ZeroRotator;
  FGameplayEventData EventData;
  bool bFinished = false;
  // What was blocked at creation, given back exactly once.
  FGameplayTagContainer BlockedTags;
  bool bBlockedMovement = false;
};
