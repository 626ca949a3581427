/*
 * Hands scripts an animation's notify events and, for a single event, its start and end trigger
 * times, read straight from the event's own accessors.
 */
#pragma once
// Reading an animation's notifies.

#include "Framework/AnimSequenceBase.h"

class UQD_AnimationFunctionLibrary : public UObject {
  QD_CLASS(UQD_AnimationFunctionLibrary, UObject)
  static TArray<FAnimNotifyEvent> GetAnimNotifies(UAnimSequenceBase* Animation);
  static float GetAnimNotifyTriggerTime(const FAnimNotifyEvent& Notify) { return Notify.GetTriggerTime(); }
  static float GetAnimNotifyTriggerEndTime(const FAnimNotifyEvent& Notify) { return Notify.GetEndTriggerTime(); }
};
