#pragma once
// UKestruneInputConfig: maps gameplay tags to input actions, those with native handlers and
// those that trigger abilities. A tag finds the first entry with an action and exactly that tag.

#include "Framework/PrimaryDataAsset.h"
#include "Input/InputAction.h"
#include "Tags/GameplayTag.h"

struct FKestruneInputAction {
  QD_STRUCT(FKestruneInputAction)
  TObjectPtr<UInputAction> InputAction;
  FGameplayTag InputTag;
};

class UKestruneInputConfig : public UPrimaryDataAsset {
  QD_CLASS(UKestruneInputConfig, UPrimaryDataAsset)

  // None when no entry matches; with bLogNotFound the miss is logged as an error.
  const UInputAction* FindNativeInputActionForTag(const FGameplayTag& InputTag, bool bLogNotFound = true) const;
  const UInputAction* FindAbilityInputActionForTag(const FGameplayTag& InputTag, bool bLogNotFound = true) const;

  TArray<FKestruneInputAction> NativeInputActions;
  TArray<FKestruneInputAction> AbilityInputActions;
};
