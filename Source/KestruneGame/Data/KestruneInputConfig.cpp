/*
 * Looks up input actions by gameplay tag in two separate lists. Both public finders use the same
 * linear scan and differ in the list they pass and in the wording of the error for a miss. The
 * empty input component class is registered here too.
 */
#include "KestruneGame/Data/KestruneInputConfig.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Data/KestruneInputComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FKestruneInputAction, KestruneGame) {
  QD_PROPERTY(R, InputAction, CPF_Edit);
  QD_PROPERTY(R, InputTag, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UKestruneInputConfig, KestruneGame) {
  QD_PROPERTY(R, NativeInputActions, CPF_Edit);
  QD_PROPERTY(R, AbilityInputActions, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UKestruneInputComponent, KestruneGame) {}

namespace {
const UInputAction* FindForTag(const TArray<FKestruneInputAction>& Actions, const FGameplayTag& InputTag) {
  for (const FKestruneInputAction& Entry : Actions) {
    // An entry without an action is passed over and does not end the search: with (none, Jump)
    // followed by (ActionA, Jump), the tag Jump finds ActionA.
    if (Entry.InputAction && Entry.InputTag == InputTag) return Entry.InputAction.Get();
  }
  return nullptr;
}
}  // namespace

const UInputAction* UKestruneInputConfig::FindNativeInputActionForTag(const FGameplayTag& InputTag, bool bLogNotFound) const {
  const UInputAction* Found = FindForTag(NativeInputActions, InputTag);
  // The flag affects just the log; a caller that expects misses passes false and still has to
  // handle null.
  if (!Found && bLogNotFound) {
    UE_LOG(LogKestrune, Error, "Can't find NativeInputAction for InputTag [%s] on InputConfig [%s].", *InputTag.ToString(),
           *GetName());
  }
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
