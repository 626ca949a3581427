#pragma once
// Creates the engine's attribute and tag-count async actions, binds a script function to
// their output by name and activates them, in one call.

#include "Abilities/AbilityAsync.h"

class UKestruneAsyncLibrary : public UObject {
  QD_CLASS(UKestruneAsyncLibrary, UObject)

 public:
  static bool ActivateAsyncAction(UBlueprintAsyncActionBase* InAsyncAction);
  static bool ActivateWaitForAttributeChanged(AActor* TargetActor, const FGameplayAttribute& GameplayAttribute,
                                              const bool OnlyTriggerOnce, UObject* ObjectToBind, const FName FunctionName,
                                              UAbilityAsync_WaitAttributeChanged*& AsyncAction);
  static bool ActivateWaitGameplayTagCountChanged(AActor* TargetActor, const FGameplayTag& GameplayTag, UObject* ObjectToBind,
                                                  const FName FunctionName,
                                                  UAbilityAsync_WaitGameplayTagCountChanged*& AsyncAction);
};
