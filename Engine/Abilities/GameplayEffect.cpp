/*
 * Registers the effect types with reflection and works out the numbers and tags of an effect. An
 * effect spec supplies the level, the context and the set-by-caller values, and its definition
 * supplies the policy and the magnitudes; CalculateDuration joins the two through
 * CalculateMagnitude. Tag queries go through FindComponent, so an effect's tags come from its
 * component list. Missing input mostly yields 0, an empty container or null instead of an error.
 */
#include "Abilities/GameplayEffect.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Abilities/GameplayEffectComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

// The numbers repeat the enumerator order in the header, here and in the enums below. Reordering
// an enum there without changing its list here would pair names with the wrong values.
QD_IMPLEMENT_ENUM(EGameplayEffectDurationType, GameplayAbilities) {
  E.Value("Instant", 0);
  E.Value("Infinite", 1);
  E.Value("HasDuration", 2);
}
QD_IMPLEMENT_ENUM(EGameplayModOp, GameplayAbilities) {
  E.Value("Additive", 0);
  E.Value("Multiplicitive", 1);
  E.Value("Division", 2);
  E.Value("Override", 3);
}
QD_IMPLEMENT_ENUM(EGameplayEffectStackingType, GameplayAbilities) {
  E.Value("None", 0);
  E.Value("AggregateBySource", 1);
  E.Value("AggregateByTarget", 2);
}
QD_IMPLEMENT_ENUM(EGameplayEffectMagnitudeCalculation, GameplayAbilities) {
  E.Value("ScalableFloat", 0);
  E.Value("AttributeBased", 1);
  E.Value("CustomCalculationClass", 2);
  E.Value("SetByCaller", 3);
}
QD_IMPLEMENT_ENUM(EGameplayEffectAttributeCaptureSource, GameplayAbilities) {
  E.Value("Source", 0);
  E.Value("Target", 1);
}
QD_IMPLEMENT_STRUCT(FScalableFloat, GameplayAbilities) {
  QD_PROPERTY(R, Value, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FGameplayEffectAttributeCaptureDefinition, GameplayAbilities) {
  QD_PROPERTY(R, AttributeSource, CPF_Edit);
  QD_PROPERTY(R, bSnapshot, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FAttributeBasedFloat, GameplayAbilities) {
  QD_PROPERTY(R, Coefficient, CPF_Edit);
  QD_PROPERTY(R, PreMultiplyAdditiveValue, CPF_Edit);
  QD_PROPERTY(R, PostMultiplyAdditiveValue, CPF_Edit);
  QD_PROPERTY(R, BackingAttribute, CPF_Edit);
  QD_PROPERTY(R, SourceTagFilter, CPF_Edit);
  QD_PROPERTY(R, TargetTagFilter, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UGameplayModMagnitudeCalculation, GameplayAbilities) {}
QD_IMPLEMENT_STRUCT(FCustomCalculationBasedFloat, GameplayAbilities) {
  QD_PROPERTY(R, CalculationClassMagnitude, CPF_Edit);
  QD_PROPERTY(R, Coefficient, CPF_Edit);
  QD_PROPERTY(R, PreMultiplyAdditiveValue, CPF_Edit);
  QD_PROPERTY(R, PostMultiplyAdditiveValue, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FSetByCallerFloat, GameplayAbilities) {
  QD_PROPERTY(R, DataName, CPF_Edit);
  QD_PROPERTY(R, DataTag, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FGameplayEffectModifierMagnitude, GameplayAbilities) {
  QD_PROPERTY(R, MagnitudeCalculationType, CPF_Edit);
  QD_PROPERTY(R, ScalableFloatMagnitude, CPF_Edit);
  QD_PROPERTY(R, AttributeBasedMagnitude, CPF_Edit);
  QD_PROPERTY(R, CustomMagnitude, CPF_Edit);
  QD_PROPERTY(R, SetByCallerMagnitude, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FGameplayEffectExecutionDefinition, GameplayAbilities) {
  QD_PROPERTY(R, CalculationClass, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FConditionalGameplayEffect, GameplayAbilities) {
  QD_PROPERTY(R, EffectClass, CPF_Edit);
  QD_PROPERTY(R, RequiredSourceTags, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FGameplayEffectCue, GameplayAbilities) {
  QD_PROPERTY(R, MinLevel, CPF_Edit);
  QD_PROPERTY(R, MaxLevel, CPF_Edit);
  QD_PROPERTY(R, GameplayCueTags, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UGameplayEffect, GameplayAbilities) {
  QD_PROPERTY(R, DurationPolicy, CPF_Edit);
  QD_PROPERTY(R, DurationMagnitude, CPF_Edit);
  QD_PROPERTY(R, Period, CPF_Edit);
  QD_PROPERTY(R, StackingType, CPF_Edit);
  QD_PROPERTY(R, Executions, CPF_Edit);
  QD_PROPERTY(R, GameplayCues, CPF_Edit);
  QD_PROPERTY(R, GEComponents, CPF_Edit | CPF_InstancedReference);
}

float FGameplayEffectModifierMagnitude::GetValueAtLevel(float Level) const {
  return MagnitudeCalculationType == EGameplayEffectMagnitudeCalculation::ScalableFloat
             ? ScalableFloatMagnitude.GetValueAtLevel(Level)
             : 0.f;
}

// Attribute-based and custom magnitudes share one formula. With coefficient 2, base 10,
// pre-multiply 5 and post-multiply 3 the result is 2 * (10 + 5) + 3 = 33.
float FGameplayEffectModifierMagnitude::CalculateMagnitude(const FGameplayEffectSpec& Spec,
                                                         const UAbilitySystemComponent* Target) const {
  const float Level = Spec.GetLevel();
  switch (MagnitudeCalculationType) {
    case EGameplayEffectMagnitudeCalculation::ScalableFloat: return ScalableFloatMagnitude.GetValueAtLevel(Level);
    case EGameplayEffectMagnitudeCalculation::AttributeBased: {
      const FAttributeBasedFloat& Based = AttributeBasedMagnitude;
      // The source side comes from the spec's context and the target side from the argument.
      // Either can be null, as when CalculateDuration passes no target.
      const UAbilitySystemComponent* Of =
          Based.BackingAttribute.AttributeSource == EGameplayEffectAttributeCaptureSource::Source
              ? Spec.GetContext().GetInstigatorAbilitySystemComponent()
              : Target;
      const FGameplayAttribute& Attribute = Based.BackingAttribute.AttributeToCapture;
      // Without a component or a valid attribute only the captured part is 0, and the additive
      // values still count: coefficient 2, pre-multiply 5 and post-multiply 3 then give 13.
      const float Captured = Of && Attribute.IsValid() ? Of->GetNumericAttribute(Attribute) : 0.f;
      return Based.Coefficient.GetValueAtLevel(Level) * (Captured + Based.PreMultiplyAdditiveValue.GetValueAtLevel(Level)) +
             Based.PostMultiplyAdditiveValue.GetValueAtLevel(Level);
    }
    case EGameplayEffectMagnitudeCalculation::CustomCalculationClass: {
      // The calculation runs on the class default object, which every spec using the class shares,
      // so an override must take its input from Spec and keep nothing between calls. With no class
      // set the base is 0, and the coefficient and additive values still apply.
      const UGameplayModMagnitudeCalculation* Calculation = CustomMagnitude.CalculationClassMagnitude.GetDefaultObject();
      const float Base = Calculation ? Calculation->CalculateBaseMagnitude(Spec) : 0.f;
      return CustomMagnitude.Coefficient.GetValueAtLevel(Level) * (Base + CustomMagnitude.PreMultiplyAdditiveValue.GetValueAtLevel(Level)) +
             CustomMagnitude.PostMultiplyAdditiveValue.GetValueAtLevel(Level);
    }
    case EGameplayEffectMagnitudeCalculation::SetByCaller:
      return Spec.GetSetByCallerMagnitude(SetByCallerMagnitude.DataTag);
  }
  // Reached only when the type holds a value outside the enum, since each case above returns.
  return 0.f;
}

UGameplayEffectComponent* UGameplayEffect::FindComponent(const UClass* ComponentClass) const {
  if (!ComponentClass) return nullptr;
  for (const TObjectPtr<UGameplayEffectComponent>& Component : GEComponents) {
    // The validity test must come before GetClass, because an entry may be null. List order
    // decides between matches: a subclass placed earlier wins over an exact match placed later.
    if (IsValid(Component.Get()) && Component->GetClass()->IsChildOf(ComponentClass)) return Component.Get();
  }
  return nullptr;
}

// When a component already matches, it is returned under the name it has and Name goes unused. A
// null or unrelated class gives null, so callers must check the result.
UGameplayEffectComponent* UGameplayEffect::FindOrAddComponent(UClass* ComponentClass, FName Name) {
  if (UGameplayEffectComponent* Found = FindComponent(ComponentClass)) return Found;
  if (!ComponentClass || !ComponentClass->IsChildOf(UGameplayEffectComponent::StaticClass())) return nullptr;
  // A name taken by another sub-object of the effect gets a number of its own.
  auto* Component = Cast<UGameplayEffectComponent>(
      StaticFindObjectFast(nullptr, this, Name) ? NewObject<UObject>(this, ComponentClass) : NewObject<UObject>(this, ComponentClass, Name));
  if (!Component) return nullptr;
  // FindComponent searches this list and not the effect's sub-objects, so a component left out of
  // it would not be found, and the next call would make another.
  GEComponents.push_back(Component);
  return Component;
}

// Like the two getters below, this reads only the first matching component and returns a copy, so
// changing the result leaves the effect as it was.
FGameplayTagContainer UGameplayEffect::GetGrantedTags() const {
  const auto* Granted = FindComponent<UTargetTagsGameplayEffectComponent>();
  return Granted ? Granted->GetConfiguredTargetTagChanges().CombinedTags : FGameplayTagContainer();
}

FGameplayTagContainer UGameplayEffect::GetAssetTags() const {
  const auto* Asset = FindComponent<UAssetTagsGameplayEffectComponent>();
  return Asset ? Asset->GetConfiguredAssetTagChanges().CombinedTags : FGameplayTagContainer();
}

FGameplayTagContainer UGameplayEffect::GetBlockedAbilityTags() const {
  const auto* Blocked = FindComponent<UBlockAbilityTagsGameplayEffectComponent>();
  return Blocked ? Blocked->GetConfiguredBlockedAbilityTagChanges().CombinedTags : FGameplayTagContainer();
}

// Uses find and not the index operator, which would add an entry for a missing tag and cannot be
// used on a const map. A stored 0 and a missing tag look the same to the caller.
float FGameplayEffectSpec::GetSetByCallerMagnitude(const FGameplayTag& DataTag) const {
  const auto It = SetByCallerTagMagnitudes.find(DataTag);
  return It != SetByCallerTagMagnitudes.end() ? It->second : 0.f;
}

// Appends to Out without clearing it, so tags from several specs can be gathered in one container.
void FGameplayEffectSpec::GetAllGrantedTags(FGameplayTagContainer& Out) const {
  if (Def) Out.AppendTags(Def->GetGrantedTags());
}

FString FGameplayEffectSpec::ToSimpleString() const {
  return FString::Printf("%s (level %g)", Def ? *Def->GetName() : "None", static_cast<double>(Level));
}

// After SetDuration(5, true), a call of SetDuration(8, false) changes nothing: the duration stays
// 5 and the lock stays on.
void FGameplayEffectSpec::SetDuration(float NewDuration, bool bLockDuration) {
  if (bDurationLocked) return;
  Duration = NewDuration;
  bDurationLocked = bLockDuration;
}

// Only computes the value; storing it is left to SetDuration, which respects the lock. A timed
// result must be above 0 for GetEndTime to give an end: 5 seconds started at 100 ends at 105.
float FGameplayEffectSpec::CalculateDuration() const {
  if (!Def) return 0.f;
  switch (Def->DurationPolicy) {
    case EGameplayEffectDurationType::Instant: return 0.f;
    case EGameplayEffectDurationType::Infinite: return -1.f;
    // No target is known here, so a duration based on a target attribute is worked out with a
    // captured value of 0.
    case EGameplayEffectDurationType::HasDuration: return Def->DurationMagnitude.CalculateMagnitude(*this, nullptr);
  }
  return 0.f;
}
QD_IMPLEMENT_STRUCT(FGameplayEffectContextHandle, GameplayAbilities) {}
QD_IMPLEMENT_STRUCT(FGameplayEffectSpec, GameplayAbilities) {
  QD_PROPERTY(R, Level);
}
QD_IMPLEMENT_STRUCT(FActiveGameplayEffectHandle, GameplayAbilities) {
  QD_PROPERTY(R, Handle);
}

// The context holds the component weakly, so this turns null once the component is gone, and
// callers must test it as CalculateMagnitude does.
UAbilitySystemComponent* FGameplayEffectContextHandle::GetInstigatorAbilitySystemComponent() const {
  return InstigatorAbilitySystemComponent.Get();
}

// Handles compare by number alone, so number 3 of two components counts as equal; the owner is
// what tells them apart.
UAbilitySystemComponent* FActiveGameplayEffectHandle::GetOwningAbilitySystemComponent() const { return Owner.Get(); }
