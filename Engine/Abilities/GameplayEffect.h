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

struct FGameplayEffectSpec;
class UGameplayEffect;
class UGameplayEffectComponent;

enum class EGameplayEffectMagnitudeCalculation : uint8 { ScalableFloat, AttributeBased, CustomCalculationClass, SetByCaller };
QD_DECLARE_ENUM(EGameplayEffectMagnitudeCalculation)
enum class EGameplayEffectAttributeCaptureSource : uint8 { Source, Target };
QD_DECLARE_ENUM(EGameplayEffectAttributeCaptureSource)

// Which attribute a magnitude reads, of whom, and whether when the effect spec is made.
struct FGameplayEffectAttributeCaptureDefinition {
  QD_STRUCT(FGameplayEffectAttributeCaptureDefinition)
  FGameplayAttribute AttributeToCapture;
  EGameplayEffectAttributeCaptureSource AttributeSource = EGameplayEffectAttributeCaptureSource::Source;
  bool bSnapshot = false;
};

// Coefficient * (captured attribute + PreMultiplyAdditiveValue) + PostMultiplyAdditiveValue.
struct FAttributeBasedFloat {
  QD_STRUCT(FAttributeBasedFloat)
  FScalableFloat Coefficient = 1.f;
  FScalableFloat PreMultiplyAdditiveValue = 0.f;
  FScalableFloat PostMultiplyAdditiveValue = 0.f;
  FGameplayEffectAttributeCaptureDefinition BackingAttribute;
  FGameplayTagContainer SourceTagFilter;
  FGameplayTagContainer TargetTagFilter;
};

// A magnitude computed by a class of its own from the effect spec.
class UGameplayModMagnitudeCalculation : public UObject {
  QD_CLASS(UGameplayModMagnitudeCalculation, UObject)
 public:
  virtual float CalculateBaseMagnitude(const FGameplayEffectSpec& Spec) const { return 0.f; }
};

struct FCustomCalculationBasedFloat {
  QD_STRUCT(FCustomCalculationBasedFloat)
  TSubclassOf<UGameplayModMagnitudeCalculation> CalculationClassMagnitude;
  FScalableFloat Coefficient = 1.f;
  FScalableFloat PreMultiplyAdditiveValue = 0.f;
  FScalableFloat PostMultiplyAdditiveValue = 0.f;
};

// A magnitude the applier sets on the effect spec, by data tag (or name).
struct FSetByCallerFloat {
  QD_STRUCT(FSetByCallerFloat)
  FName DataName;
  FGameplayTag DataTag;
};

// How a modifier's (or a duration's) size is found.
struct FGameplayEffectModifierMagnitude {
  QD_STRUCT(FGameplayEffectModifierMagnitude)
  FGameplayEffectModifierMagnitude() = default;
  FGameplayEffectModifierMagnitude(const FScalableFloat& Value) : ScalableFloatMagnitude(Value) {}  // NOLINT
  FGameplayEffectModifierMagnitude(float Value) : ScalableFloatMagnitude(Value) {}                 // NOLINT

  EGameplayEffectMagnitudeCalculation MagnitudeCalculationType = EGameplayEffectMagnitudeCalculation::ScalableFloat;
  FScalableFloat ScalableFloatMagnitude;
  FAttributeBasedFloat AttributeBasedMagnitude;
  FCustomCalculationBasedFloat CustomMagnitude;
  FSetByCallerFloat SetByCallerMagnitude;

  EGameplayEffectMagnitudeCalculation GetMagnitudeCalculationType() const { return MagnitudeCalculationType; }
  // The scalable float's value; 0 for the kinds that need a spec.
  float GetValueAtLevel(float Level) const;
  // The magnitude for Spec applied to Target (attributes read now; set-by-caller values from the
  // spec, 0 when it has none).
  float CalculateMagnitude(const FGameplayEffectSpec& Spec, const UAbilitySystemComponent* Target) const;
};

// An execution calculation run when the effect executes.
struct FGameplayEffectExecutionDefinition {
  QD_STRUCT(FGameplayEffectExecutionDefinition)
  TSubclassOf<UObject> CalculationClass;
};

// An effect applied with another, when the target meets its tags.
struct FConditionalGameplayEffect {
  QD_STRUCT(FConditionalGameplayEffect)
  TSubclassOf<UGameplayEffect> EffectClass;
  FGameplayTagContainer RequiredSourceTags;
};

// A gameplay cue the effect shows, sized by an attribute.
struct FGameplayEffectCue {
  QD_STRUCT(FGameplayEffectCue)
  FGameplayAttribute MagnitudeAttribute;
  float MinLevel = 0.f;
  float MaxLevel = 0.f;
  FGameplayTagContainer GameplayCueTags;
};

// One attribute change an effect makes while active (or once, for an instant effect).
struct FGameplayModifierInfo {
  FGameplayAttribute Attribute;
  EGameplayModOp ModifierOp = EGameplayModOp::Additive;
  FGameplayEffectModifierMagnitude ModifierMagnitude;
  // The modifier counts only while source and target have these tags.
  FGameplayTagContainer SourceRequiredTags;
  FGameplayTagContainer TargetRequiredTags;
};

class UGameplayEffect : public UObject {
  QD_CLASS(UGameplayEffect, UObject)

 public:
  EGameplayEffectDurationType DurationPolicy = EGameplayEffectDurationType::Instant;
  // Seconds, for HasDuration.
  FGameplayEffectModifierMagnitude DurationMagnitude;
  // Seconds between executions of a periodic effect; 0 is not periodic.
  FScalableFloat Period;
  EGameplayEffectStackingType StackingType = EGameplayEffectStackingType::None;
  TArray<FGameplayModifierInfo> Modifiers;
  TArray<FGameplayEffectExecutionDefinition> Executions;
  TArray<FGameplayEffectCue> GameplayCues;
  // The effect's options beyond its modifiers, one component of a class each.
  TArray<TObjectPtr<UGameplayEffectComponent>> GEComponents;

  // The first component of the class (or a subclass); none without one.
  UGameplayEffectComponent* FindComponent(const UClass* ComponentClass) const;
  template <class T>
  T* FindComponent() const {
    return static_cast<T*>(FindComponent(T::StaticClass()));
  }
  // The first component of the class, else a new one named Name appended to the list.
  UGameplayEffectComponent* FindOrAddComponent(UClass* ComponentClass, FName Name);
  template <class T>
  T* FindOrAddComponent(FName Name) {
    return static_cast<T*>(FindOrAddComponent(T::StaticClass(), Name));
  }
  // The tags the effect grants its target while active (its target-tags component's).
  FGameplayTagContainer GetGrantedTags() const;
  // The tags the effect has (its asset-tags component's).
  FGameplayTagContainer GetAssetTags() const;
  // The ability tags blocked while the effect is active.
  FGameplayTagContainer GetBlockedAbilityTags() const;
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
  // Magnitudes the applier gives by data tag (a set-by-caller duration, say).
  TMap<FGameplayTag, float> SetByCallerTagMagnitudes;
  void SetSetByCallerMagnitude(const FGameplayTag& DataTag, float Magnitude) { SetByCallerTagMagnitudes[DataTag] = Magnitude; }
  // 0 when this effect spec has no value under the tag.
  float GetSetByCallerMagnitude(const FGameplayTag& DataTag) const;
  // The tags this effect spec grants: its definition's.
  void GetAllGrantedTags(FGameplayTagContainer& Out) const;
  // "<definition name> (level <n>)", for log lines.
  FString ToSimpleString() const;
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
