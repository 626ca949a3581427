#pragma once
// Input components: the bindings an actor makes from actions to its handlers. A player's
// input walks its controller's stack of input components once a frame.

#include <functional>

#include "Input/InputAction.h"
#include "Object/WeakObjectPtr.h"
#include "World/ActorComponent.h"

class UInputComponent : public UActorComponent {
  QD_CLASS(UInputComponent, UActorComponent)
  // Higher priorities are asked first.
  int32 Priority = 0;
};

struct FEnhancedInputActionEventBinding {
  uint32 Handle = 0;
  TWeakObjectPtr<const UInputAction> Action;
  ETriggerEvent TriggerEvent = ETriggerEvent::None;
  // The bound object: the handler is skipped once it is gone.
  TWeakObjectPtr<UObject> Object;
  bool bHasObject = false;
  std::function<void(const FInputActionValue&)> Handler;
};

class UEnhancedInputComponent : public UInputComponent {
  QD_CLASS(UEnhancedInputComponent, UInputComponent)

  // Binds a handler to an action's event (None: every frame the action has no event).
  // Returns the binding's handle (never 0).
  template <class UserClass>
  uint32 BindAction(const UInputAction* Action, ETriggerEvent TriggerEvent, UserClass* Object,
                    void (UserClass::*Func)(const FInputActionValue&)) {
    return AddBinding(Action, TriggerEvent, Object, [Object, Func](const FInputActionValue& V) { (Object->*Func)(V); });
  }
  template <class UserClass>
  uint32 BindAction(const UInputAction* Action, ETriggerEvent TriggerEvent, UserClass* Object,
                    void (UserClass::*Func)()) {
    return AddBinding(Action, TriggerEvent, Object, [Object, Func](const FInputActionValue&) { (Object->*Func)(); });
  }
  uint32 BindActionLambda(const UInputAction* Action, ETriggerEvent TriggerEvent,
                          std::function<void(const FInputActionValue&)> Handler) {
    return AddBinding(Action, TriggerEvent, nullptr, std::move(Handler));
  }
  bool RemoveBindingByHandle(uint32 Handle);
  void ClearActionBindings() { Bindings.clear(); }
  const TArray<FEnhancedInputActionEventBinding>& GetActionEventBindings() const { return Bindings; }

  // Runs the bindings of Action that match Events (the player input calls this).
  void DispatchAction(const UInputAction* Action, ETriggerEvent Events, const FInputActionValue& Value);

 private:
  uint32 AddBinding(const UInputAction* Action, ETriggerEvent TriggerEvent, UObject* Object,
                    std::function<void(const FInputActionValue&)> Handler);
  TArray<FEnhancedInputActionEventBinding> Bindings;
  uint32 NextHandle = 1;
};
