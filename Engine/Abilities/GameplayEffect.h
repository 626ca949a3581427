#pragma once
// UGameplayEffect: the base of gameplay effect classes. An effect is applied by class; its
// class default object describes it. An applied effect lives in the component's active-effect
// list until removed (instant effects are not kept).

#include <memory>

#include "Abilities/GameplayPrediction.h"
#include "Object/Class.h"
#include "Object/Object.h"
#include "Object/SubclassOf.h"
#include "Object/WeakObjectPtr.h"
#include "Tags/GameplayTagContainer.h"

class UAbilitySystemComponent;

#include "Abilities/AttributeSet.h"

enum class EGameplayEffectDurationType : uint8 { Instant, Infinite, HasDuration };
QD_DECLARE_ENUM(EGameplayEffectDurationType)
enum class EGameplayModOp : uint8 { Additive = 0, Multiplicitive = 1, Division = 2, Override = 3 };
QD_DECLARE_ENUM(EGameplayModOp)
enum class EGameplayEffectStackingType : uint8 { None, AggregateBySource, AggregateByTarget };
QD_DECLARE_ENUM(EGameplayEffectStackingType)

// A float that may scale with the level (curve tables are not loaded here: the value holds).
struct FScalableFloat {
  QD_STRUCT(FScalableFloat)
  FScalableFloat() = default;
  FScalableFloat(float InValue) : Value(InValue) {}  // NOLINT: a plain number is a scalable float
  float Value = 0.f;
  float GetValueAtLevel(float Level) const {
    (void)Level;
    return Value;
  }
};

// One attribute change an effect makes while active (or once, for an instant effect).
struct FGameplayModifierInfo {
  FGameplayAttribute Attribute;
  EGameplayModOp ModifierOp = EGameplayModOp::Additive;
  FScalableFloat ModifierMagnitude;
  // The modifier counts only while source and target have these tags.
  FGameplayTagContainer SourceRequiredTags;
  FGameplayTagContainer TargetRequiredTags;
};

class UGameplayEffect : public UObject {
  QD_CLASS(UGameplayEffect, UObject)

 public:
  EGameplayEffectDurationType DurationPolicy = EGameplayEffectDurationType::Instant;
  // Seconds, for HasDuration.
  FScalableFloat DurationMagnitude;
  // Seconds between executions of a periodic effect; 0 is not periodic.
  FScalableFloat Period;
  EGameplayEffectStackingType StackingType = EGameplayEffectStackingType::None;
  TArray<FGameplayModifierInfo> Modifiers;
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
  // Seconds; set from the definition when applied (-1: infinite, 0: instant).
  float Duration = 0.f;
  bool bDurationLocked = false;
  const FGameplayEffectContextHandle& GetContext() const { return EffectContext; }
  float GetLevel() const { return Level; }
  float GetDuration() const { return Duration; }
  float GetPeriod() const { return Def ? Def->Period.GetValueAtLevel(Level) : 0.f; }
  // Ignored while the duration is locked.
  void SetDuration(float NewDuration, bool bLockDuration);
  // The definition's duration at the effect spec's level.
  float CalculateDuration() const;
};

// A spec made ahead of applying it, shared by whoever holds the handle.
struct FGameplayEffectSpecHandle {
  FGameplayEffectSpecHandle() = default;
  explicit FGameplayEffectSpecHandle(const FGameplayEffectSpec& Spec) : Data(std::make_shared<FGameplayEffectSpec>(Spec)) {}
  std::shared_ptr<FGameplayEffectSpec> Data;
  bool IsValid() const { return Data != nullptr; }
};

struct FActiveGameplayEffectHandle {
  QD_STRUCT(FActiveGameplayEffectHandle)
  int32 Handle = -1;
  // The component that made the handle (none for a handle built from a number).
  TWeakObjectPtr<UAbilitySystemComponent> Owner;
  bool IsValid() const { return Handle != -1; }
  UAbilitySystemComponent* GetOwningAbilitySystemComponent() const;
  // Handles are numbered per component: the number alone names the effect there.
  bool operator==(const FActiveGameplayEffectHandle& Other) const { return Handle == Other.Handle; }
};
inline uint32 GetTypeHash(const FActiveGameplayEffectHandle& H) { return static_cast<uint32>(H.Handle); }

// What the removal event of one active effect tells its listeners.
struct FGameplayEffectRemovalInfo {
  // Removed before its duration ran out (or, for an infinite effect, at all).
  bool bPrematureRemoval = false;
  int32 StackCount = 1;
  FGameplayEffectContextHandle EffectContext;
};

// One change of an attribute's current value.
struct FOnAttributeChangeData {
  FGameplayAttribute Attribute;
  float NewValue = 0.f;
  float OldValue = 0.f;
};

struct FActiveGameplayEffect {
  FActiveGameplayEffectHandle Handle;
  FGameplayEffectSpec Spec;
  double StartWorldTime = 0.0;
  bool bIsInhibited = false;
  bool IsPendingRemove = false;
  // When a timed effect ends (world seconds); infinite effects never do.
  double GetEndTime() const { return Spec.Duration > 0.f ? StartWorldTime + Spec.Duration : -1.0; }
};
