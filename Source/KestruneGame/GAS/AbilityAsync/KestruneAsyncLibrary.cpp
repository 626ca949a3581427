/*
 * Starts async actions on behalf of callers that cannot bind and activate in separate steps. The
 * two wait helpers share one path: check the arguments, create the action, bind the caller's
 * function to its output by name, then activate. A false result means that nothing was activated;
 * true means only that Activate was called, since an action may end itself at once.
 */
#include "KestruneGame/GAS/AbilityAsync/KestruneAsyncLibrary.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestruneAsyncLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, ActivateAsyncAction, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable, {"InAsyncAction"});
}

bool UKestruneAsyncLibrary::ActivateAsyncAction(UBlueprintAsyncActionBase* InAsyncAction) {
  // IsValid also turns away an action already marked for destruction, not only a null pointer.
  if (!IsValid(InAsyncAction)) {
    UE_LOG(LogKestrune, Error, "Trying to activate a null async action");
    return false;
  }
  InAsyncAction->Activate();
  return true;
}

bool UKestruneAsyncLibrary::ActivateWaitForAttributeChanged(AActor* TargetActor, const FGameplayAttribute& GameplayAttribute,
                                                            const bool OnlyTriggerOnce, UObject* ObjectToBind,
                                                            const FName FunctionName,
                                                            UAbilityAsync_WaitAttributeChanged*& AsyncAction) {
  if (!TargetActor) {
    UE_LOG(LogKestrune, Error, "Trying to activate a WaitAttributeChanged async action with a null target actor");
    return false;
  }
  if (!ObjectToBind) {
    UE_LOG(LogKestrune, Error, "Trying to activate a WaitAttributeChanged async action with a null object to bind to");
    return false;
  }
  // The out parameter is written here for the first time, so the earlier failures leave the
  // caller's pointer as it was.
  AsyncAction = UAbilityAsync_WaitAttributeChanged::WaitForAttributeChanged(TargetActor, GameplayAttribute, OnlyTriggerOnce);
  if (!AsyncAction) {
    UE_LOG(LogKestrune, Error, "Trying to activate a WaitAttributeChanged async action with a null async action");
    return false;
  }
  FAttributeChangedAsyncDelegate::FDelegate Delegate;
  Delegate.BindUFunction(ObjectToBind, FunctionName);
  // Bound before Activate, so that a change reported during or right after activation already
  // reaches the function.
  AsyncAction->Changed.AddUnique(Delegate);
  AsyncAction->Activate();
  return true;
}

bool UKestruneAsyncLibrary::ActivateWaitGameplayTagCountChanged(AActor* TargetActor, const FGameplayTag& GameplayTag,
                                                                UObject* ObjectToBind, const FName FunctionName,
                                                                UAbilityAsync_WaitGameplayTagCountChanged*& AsyncAction) {
  if (!TargetActor) {
    UE_LOG(LogKestrune, Error, "Trying to activate a WaitGameplayTagCountChanged async action with a null target actor");
    return false;
  }
  if (!ObjectToBind) {
    UE_LOG(LogKestrune, Error, "Trying to activate a WaitGameplayTagCountChanged async action with a null object to bind to");
    return false;
  }
  // Same steps as for the attribute wait, but there is no trigger-once choice to pass on.
  AsyncAction = UAbilityAsync_WaitGameplayTagCountChanged::WaitGameplayTagCountChangedOnActor(TargetActor, GameplayTag);
  if (!AsyncAction) {
    UE_LOG(LogKestrune, Error, "Trying to activate a WaitGameplayTagCountChanged async action with a null async action");
    return false;
  }
  FAsyncWaitGameplayTagCountDelegate::FDelegate Delegate;
  Delegate.BindUFunction(ObjectToBind, FunctionName);
  AsyncAction->TagCountChanged.AddUnique(Delegate);
  // Comes last, after the binding, for the same reason as in the attribute helper.
  AsyncAction->Activate();
  return true;
}
