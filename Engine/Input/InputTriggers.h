#pragma once
// Triggers: each frame they turn an action's value into a state (none, ongoing, triggered).

#include "Core/CoreMinimal.h"
#include "Object/Object.h"

struct FInputActionValue;

enum class ETriggerState : uint8 { None, Ongoing, Triggered };

// What happened to an action this frame; several bits may be set at once (Started and
// Triggered on the frame a Down trigger first fires). None is 0.
enum class ETriggerEvent : uint8 {
  None = 0,
  Triggered = 1 << 0,
  Started = 1 << 1,
  Ongoing = 1 << 2,
  Canceled = 1 << 3,
  Completed = 1 << 4,
};
inline ETriggerEvent operator|(ETriggerEvent A, ETriggerEvent B) {
  return static_cast<ETriggerEvent>(static_cast<uint8>(A) | static_cast<uint8>(B));
}
inline bool HasAnyTriggerEvent(ETriggerEvent Events, ETriggerEvent Test) {
  return (static_cast<uint8>(Events) & static_cast<uint8>(Test)) != 0;
}
// The events of a change of state, as the engine's transition table gives them.
ETriggerEvent GetTriggerEvents(ETriggerState LastState, ETriggerState NewState);

class UInputTrigger : public UObject {
  QD_CLASS(UInputTrigger, UObject)
  // Values at or above this magnitude count as actuated.
  float ActuationThreshold = 0.5f;
  bool IsActuated(const FInputActionValue& Value) const;
  // Called once a frame with the action's value; LastValue is the previous frame's.
  virtual ETriggerState UpdateState(const FInputActionValue& Value, float DeltaTime);

 protected:
  bool bLastActuated = false;
};

// Fires every frame the input is actuated.
class UInputTriggerDown : public UInputTrigger {
  QD_CLASS(UInputTriggerDown, UInputTrigger)
  ETriggerState UpdateState(const FInputActionValue& Value, float DeltaTime) override;
};

// Fires once, on the frame the input becomes actuated.
class UInputTriggerPressed : public UInputTrigger {
  QD_CLASS(UInputTriggerPressed, UInputTrigger)
  ETriggerState UpdateState(const FInputActionValue& Value, float DeltaTime) override;
};

// Ongoing while held; fires once, on the frame the input is let go.
class UInputTriggerReleased : public UInputTrigger {
  QD_CLASS(UInputTriggerReleased, UInputTrigger)
  ETriggerState UpdateState(const FInputActionValue& Value, float DeltaTime) override;
};

// Ongoing while held; fires once held for HoldTimeThreshold seconds (every frame after that
// unless one-shot).
class UInputTriggerHold : public UInputTrigger {
  QD_CLASS(UInputTriggerHold, UInputTrigger)
  ETriggerState UpdateState(const FInputActionValue& Value, float DeltaTime) override;
  float HoldTimeThreshold = 1.f;
  bool bIsOneShot = false;

 private:
  float HeldDuration = 0.f;
  bool bFired = false;
};
