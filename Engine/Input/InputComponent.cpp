/*
 * Keeps a component's list of action bindings and runs those that match an action's events.
 * Handles, not positions, identify bindings, because handlers may change the list during dispatch.
 */
#include "Input/InputComponent.h"

#include <algorithm>

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UInputComponent, QDInput) {}
QD_IMPLEMENT_CLASS(UEnhancedInputComponent, QDInput) {}

uint32 UEnhancedInputComponent::AddBinding(const UInputAction* Action, ETriggerEvent TriggerEvent, UObject* Object,
                                           std::function<void(const FInputActionValue&)> Handler) {
  FEnhancedInputActionEventBinding& Binding = Bindings.emplace_back();
  Binding.Handle = NextHandle++;
  Binding.Action = Action;
  Binding.TriggerEvent = TriggerEvent;
  Binding.Object = Object;
  // Remembered separately so that a lambda bound without an object still runs, while a binding
  // whose object has died is skipped.
  Binding.bHasObject = Object != nullptr;
  Binding.Handler = std::move(Handler);
  return Binding.Handle;
}

bool UEnhancedInputComponent::RemoveBindingByHandle(uint32 Handle) {
  return std::erase_if(Bindings, [Handle](const FEnhancedInputActionEventBinding& B) { return B.Handle == Handle; }) > 0;
}

void UEnhancedInputComponent::DispatchAction(const UInputAction* Action, ETriggerEvent Events,
                                             const FInputActionValue& Value) {
  // A handler may add or remove bindings: run those present now, found again by handle.
  TArray<uint32> Matching;
  for (const FEnhancedInputActionEventBinding& B : Bindings) {
    if (B.Action.Get() != Action) continue;
    // A None binding runs only on frames without events; others need at least one event in common.
    const bool bMatch = B.TriggerEvent == ETriggerEvent::None ? Events == ETriggerEvent::None
                                                              : HasAnyTriggerEvent(Events, B.TriggerEvent);
    if (bMatch) Matching.push_back(B.Handle);
  }
  for (uint32 Handle : Matching) {
    auto It = std::find_if(Bindings.begin(), Bindings.end(),
                           [Handle](const FEnhancedInputActionEventBinding& B) { return B.Handle == Handle; });
    // An earlier handler may have removed this binding or destroyed its object.
    if (It == Bindings.end() || (It->bHasObject && !It->Object.IsValid())) continue;
    // Run from a copy: a handler that removes its own binding or adds others could otherwise
    // destroy or move the function while it executes.
    auto Handler = It->Handler;
    Handler(Value);
  }
}
