#pragma once
// A player's input: the mapping contexts in force, the key values injected by devices (or by
// tests and headless runs), and each action's trigger state, evaluated once a frame.

#include "Input/InputComponent.h"
#include "Input/InputMappingContext.h"

struct FModifyContextOptions {
  QD_STRUCT(FModifyContextOptions)
  // Keys held when the context is added do nothing through it until they are let go.
  bool bIgnoreAllPressedKeysUntilRelease = true;
};

// One action's state in this player's input.
struct FInputActionInstance {
  TObjectPtr<UInputAction> Action;
  FInputActionValue Value;
  ETriggerState LastState = ETriggerState::None;
  ETriggerEvent Events = ETriggerEvent::None;
  float ElapsedTriggeredTime = 0.f;
  // Copies of the action's triggers, so their state is this player's.
  TArray<TObjectPtr<UInputTrigger>> Triggers;
};

class UEnhancedPlayerInput : public UObject {
  QD_CLASS(UEnhancedPlayerInput, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Adds the context, or changes its priority when it is already there.
  void AddMappingContext(const UInputMappingContext* Context, int32 Priority, const FModifyContextOptions& Options = {});
  void RemoveMappingContext(const UInputMappingContext* Context);
  void ClearAllMappings();
  bool HasMappingContext(const UInputMappingContext* Context, int32* OutPriority = nullptr) const;

  // A device's key or axis value; it stays until another value (zero lets it go) arrives.
  void InjectInputForKey(FKey Key, const FVector& Value);
  void InjectInputForKey(FKey Key, float Value) { InjectInputForKey(Key, FVector(Value, 0, 0)); }
  // Lets go of every held key (as if each were released), so their actions complete.
  void FlushPressedKeys();
  // Whether the key holds a non-zero value.
  bool IsPressed(FKey Key) const;
  // A value for an action for the next evaluation only, whatever keys are mapped.
  void InjectInputForAction(const UInputAction* Action, const FInputActionValue& Value);

  // Evaluates every mapped action and dispatches its events to the stack, top (last) first.
  void ProcessInputStack(const TArray<UEnhancedInputComponent*>& InputStack, float DeltaTime);

  FInputActionValue GetActionValue(const UInputAction* Action) const;
  const FInputActionInstance* FindActionInstanceData(const UInputAction* Action) const;
  // The keys the applied contexts map to the action, highest priority first.
  TArray<FKey> QueryKeysMappedToAction(const UInputAction* Action) const;

 private:
  struct FAppliedContext {
    TObjectPtr<UInputMappingContext> Context;
    int32 Priority = 0;
  };
  FInputActionInstance& FindOrAddInstance(const UInputAction* Action);

  TArray<FAppliedContext> AppliedContexts;
  TMap<FName, FVector> KeyValues;
  // Keys held when a context was added, ignored through it until released.
  TArray<std::pair<const UInputMappingContext*, FName>> IgnoredHeldKeys;
  TArray<std::pair<TObjectPtr<UInputAction>, FInputActionValue>> InjectedActions;
  TArray<FInputActionInstance> Instances;
};
