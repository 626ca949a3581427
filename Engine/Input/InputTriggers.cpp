/*
 * Turns an action's value into a trigger state, and a pair of successive states into events. Each
 * trigger's UpdateState tests the value with IsActuated and keeps the result in bLastActuated,
 * which lets the press and release triggers see an edge. They rely on one update per frame,
 * because a second one would overwrite that memory.
 */
#include "Input/InputTriggers.h"

#include "Input/InputAction.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UInputTrigger, QDInput) {
  QD_PROPERTY(R, ActuationThreshold, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UInputTriggerDown, QDInput) {}
QD_IMPLEMENT_CLASS(UInputTriggerPressed, QDInput) {}
QD_IMPLEMENT_CLASS(UInputTriggerReleased, QDInput) {}
QD_IMPLEMENT_CLASS(UInputTriggerHold, QDInput) {
  QD_PROPERTY(R, HoldTimeThreshold, CPF_Edit);
  QD_PROPERTY(R, bIsOneShot, CPF_Edit);
}

ETriggerEvent GetTriggerEvents(ETriggerState LastState, ETriggerState NewState) {
  using S = ETriggerState;
  using E = ETriggerEvent;
  switch (LastState) {
    case S::None:
      if (NewState == S::Ongoing) return E::Started;
      // A trigger that skips Ongoing still reports a start, so both bits are set.
      if (NewState == S::Triggered) return E::Started | E::Triggered;
      return E::None;
    case S::Ongoing:
      if (NewState == S::None) return E::Canceled;
      if (NewState == S::Ongoing) return E::Ongoing;
      // Started was already reported on entering Ongoing, so it is not repeated here.
      return E::Triggered;
    case S::Triggered:
      if (NewState == S::None) return E::Completed;
      if (NewState == S::Ongoing) return E::Ongoing;
      return E::Triggered;
  }
  return E::None;
}

bool UInputTrigger::IsActuated(const FInputActionValue& Value) const {
  // Squares are compared, which needs no root: the default 0.5 becomes 0.25, so a magnitude of 0.4
  // (0.16) fails and exactly 0.5 passes.
  return Value.GetMagnitudeSq() >= double(ActuationThreshold) * ActuationThreshold;
}

ETriggerState UInputTrigger::UpdateState(const FInputActionValue& Value, float) {
  bLastActuated = IsActuated(Value);
  return bLastActuated ? ETriggerState::Triggered : ETriggerState::None;
}

ETriggerState UInputTriggerDown::UpdateState(const FInputActionValue& Value, float DeltaTime) {
  return UInputTrigger::UpdateState(Value, DeltaTime);
}

ETriggerState UInputTriggerPressed::UpdateState(const FInputActionValue& Value, float) {
  const bool bWas = bLastActuated;
  bLastActuated = IsActuated(Value);
  return bLastActuated && !bWas ? ETriggerState::Triggered : ETriggerState::None;
}

ETriggerState UInputTriggerReleased::UpdateState(const FInputActionValue& Value, float) {
  const bool bWas = bLastActuated;
  bLastActuated = IsActuated(Value);
  if (bLastActuated) return ETriggerState::Ongoing;
  return bWas ? ETriggerState::Triggered : ETriggerState::None;
}

ETriggerState UInputTriggerHold::UpdateState(const FInputActionValue& Value, float DeltaTime) {
  bLastActuated = IsActuated(Value);
  if (!bLastActuated) {
    // Any frame below the threshold restarts the count and rearms a one-shot trigger.
    HeldDuration = 0.f;
    bFired = false;
    return ETriggerState::None;
  }
  // The first held frame counts too: with 0.1 s frames and a 0.25 s threshold, the third frame
  // (about 0.3) fires.
  HeldDuration += DeltaTime;
  if (HeldDuration < HoldTimeThreshold) return ETriggerState::Ongoing;
  // After firing, a one-shot reports None even while held, which the transition table turns into
  // Completed.
  if (bIsOneShot && bFired) return ETriggerState::None;
  bFired = true;
  return ETriggerState::Triggered;
}
