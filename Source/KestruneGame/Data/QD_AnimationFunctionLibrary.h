#pragma once
// Reading an animation's notifies.

#include "Framework/AnimSequenceBase.h"
#include "Framework/SkeletalMeshComponent.h"

class UQD_AnimationFunctionLibrary : public UObject {
  QD_CLASS(UQD_AnimationFunctionLibrary, UObject)
  static TArray<FAnimNotifyEvent> GetAnimNotifies(UAnimSequenceBase* Animation);
  static float GetAnimNotifyTriggerTime(const FAnimNotifyEvent& Notify) { return Notify.GetTriggerTime(); }
  static float GetAnimNotifyTriggerEndTime(const FAnimNotifyEvent& Notify) { return Notify.GetEndTriggerTime(); }
  // Unset for a missing montage or a section it does not have.
  static TOptional<float> GetMontageSectionLength(const UAnimMontage* Montage, FName MontageSectionName);
  static TOptional<float> GetMontageSectionStartTime(const UAnimMontage* Montage, FName MontageSectionName);
};
