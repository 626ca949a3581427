#pragma once
// UGameplayAbility: the base of ability classes. A component is given one with a class, a level
// and an input tag, and finds it again by its handle.

#include "Object/Object.h"
#include "Object/SubclassOf.h"
#include "Tags/GameplayTagContainer.h"

class UGameplayAbility : public UObject {
  QD_CLASS(UGameplayAbility, UObject)
};

struct FGameplayAbilitySpecHandle {
  int32 Handle = -1;
  bool IsValid() const { return Handle != -1; }
  bool operator==(const FGameplayAbilitySpecHandle& Other) const = default;
};

struct FGameplayAbilitySpec {
  FGameplayAbilitySpecHandle Handle;
  TSubclassOf<UGameplayAbility> Ability;
  int32 Level = 1;
  FGameplayTagContainer DynamicAbilityTags;
  TWeakObjectPtr<UObject> SourceObject;
};

// An effect applied to an actor: its class and level, kept until removed.
struct FActiveGameplayEffectHandle {
  int32 Handle = -1;
  bool IsValid() const { return Handle != -1; }
};
