#pragma once
// UGameplayEffect: the base of gameplay effect classes. An effect is applied by class; its
// class default object describes it. An applied effect lives in the component's active-effect
// list until removed (instant effects are not kept).

#include "Abilities/GameplayPrediction.h"
#include "Object/Class.h"
#include "Object/Object.h"
#include "Object/SubclassOf.h"
#include "Object/WeakObjectPtr.h"
#include "Tags/GameplayTagContainer.h"

class UAbilitySystemComponent;

enum class EGameplayEffectDurationType : uint8 { Instant, Infinite, HasDuration };
QD_DECLARE_ENUM(EGameplayEffectDurationType)

class UGameplayEffect : public UObject {
  QD_CLASS(UGameplayEffect, UObject)

 public:
  EGameplayEffectDurationType DurationPolicy = EGameplayEffectDurationType::Instant;
};

// Who caused an effect.
struct FGameplayEffectContextHandle {
  QD_STRUCT(FGameplayEffectContextHandle)
  TWeakObjectPtr<UAbilitySystemComponent> InstigatorAbilitySystemComponent;
  TWeakObjectPtr<UObject> SourceObject;
  bool IsValid() const { return InstigatorAbilitySystemComponent.IsValid(); }
  UAbilitySystemComponent* GetInstigatorAbilitySystemComponent() const;
};

// One application of an effect: the definition, its level and its context.
struct FGameplayEffectSpec {
  QD_STRUCT(FGameplayEffectSpec)
  FGameplayEffectSpec() = default;
  FGameplayEffectSpec(const UGameplayEffect* InDef, const FGameplayEffectContextHandle& InContext, float InLevel = 1.f)
      : Def(InDef), EffectContext(InContext), Level(InLevel) {}

  const UGameplayEffect* Def = nullptr;
  FGameplayEffectContextHandle EffectContext;
  float Level = 1.f;
  const FGameplayEffectContextHandle& GetContext() const { return EffectContext; }
  float GetLevel() const { return Level; }
};

struct FActiveGameplayEffectHandle {
  QD_STRUCT(FActiveGameplayEffectHandle)
  int32 Handle = -1;
  bool IsValid() const { return Handle != -1; }
  bool operator==(const FActiveGameplayEffectHandle& Other) const = default;
};
inline uint32 GetTypeHash(const FActiveGameplayEffectHandle& H) { return static_cast<uint32>(H.Handle); }

struct FActiveGameplayEffect {
  FActiveGameplayEffectHandle Handle;
  FGameplayEffectSpec Spec;
  double StartWorldTime = 0.0;
  bool bIsInhibited = false;
  bool IsPendingRemove = false;
};
