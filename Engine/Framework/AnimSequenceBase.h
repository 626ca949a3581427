#pragma once
// Animations as data: their length and the notify events along them.

#include "Object/Class.h"
#include "Object/Object.h"

// A notify on an animation: when it triggers and, for a state notify, how long it lasts.
struct FAnimNotifyEvent {
  QD_STRUCT(FAnimNotifyEvent)
  FName NotifyName;
  float TriggerTime = 0.f;
  float Duration = 0.f;
  float GetTriggerTime() const { return TriggerTime; }
  float GetEndTriggerTime() const { return TriggerTime + Duration; }
};

class UAnimSequenceBase : public UObject {
  QD_CLASS(UAnimSequenceBase, UObject)
  float SequenceLength = 0.f;
  TArray<FAnimNotifyEvent> Notifies;
};
