/*
 * Finds the input action that belongs to a gameplay tag, using two separately edited lists, one
 * native and one for abilities. Both lookups share one linear search and differ only in the list
 * they read and the error they log. Reflection for the config, its entries and the input component
 * class is registered here as well.
 */
#include "KestruneGame/Input/KestruneInputConfig.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Input/KestruneInputComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FKestruneInputAction, KestruneGame) {
  R.Property("InputAction", &FKestruneInputAction::InputAction, CPF_Edit);
  R.Property("InputTag", &FKestruneInputAction::InputTag, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UKestruneInputConfig, KestruneGame) {
  R.Property("NativeInputActions", &UKestruneInputConfig::NativeInputActions, CPF_Edit);
  R.Property("AbilityInputActions", &UKestruneInputConfig::AbilityInputActions, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UKestruneInputComponent, KestruneGame) {}

namespace {
// The first entry with a set action and an equal tag wins, so a later duplicate of that tag is not
// reached. An entry whose action is unset is passed over, and a later one with the same tag can
// still answer.
const UInputAction* FindForTag(const TArray<FKestruneInputAction>& Actions, const FGameplayTag& InputTag) {
  for (const FKestruneInputAction& Entry : Actions) {
    if (Entry.InputAction && Entry.InputTag == InputTag) return Entry.InputAction.Get();
  }
  return nullptr;
}
}  // namespace

const UInputAction* UKestruneInputConfig::FindNativeInputActionForTag(const FGameplayTag& InputTag, bool bLogNotFound) const {
  const UInputAction* Found = FindForTag(NativeInputActions, InputTag);
  if (!Found && bLogNotFound) {
    UE_LOG(LogKestrune, Error, "Can't find NativeInputAction for InputTag [%s] on InputConfig [%s].", *InputTag.ToString(),
           *GetName());
  }
  // A miss returns null whether or not it was logged, so callers have to check.
  return Found;
}

const UInputAction* UKestruneInputConfig::FindAbilityInputActionForTag(const FGameplayTag& InputTag, bool bLogNotFound) const {
  const UInputAction* Found = FindForTag(AbilityInputActions, InputTag);
  if (!Found && bLogNotFound) {
    UE_LOG(LogKestrune, Error, "Can't find AbilityInputAction for InputTag [%s] on InputConfig [%s].", *InputTag.ToString(),
           *GetName());
  }
  return Found;
}
