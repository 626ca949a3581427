#pragma once
// Target data of abilities: what an ability aimed at, sent with its activation. Kinds derive
// from FGameplayAbilityTargetData and may give their own text form.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"

struct FGameplayAbilityTargetData {
  QD_STRUCT(FGameplayAbilityTargetData)

  virtual ~FGameplayAbilityTargetData() = default;
  // A readable form for logs.
  virtual FString ToString() const { return FString("BASE CLASS"); }
};
