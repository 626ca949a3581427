/*
 * Registers the effect components for reflection and implements the ones that do work. The tag
 * components store a set of changes and rebuild its combined tags from the added and removed
 * lists. The additional-effects component turns its configured classes into new specs, which it
 * applies to the same target when the owning effect is applied or completes. Those specs take over
 * the context and level of the original spec, so the chain keeps its instigator.
 */
#include "Abilities/GameplayEffectComponent.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

// CombinedTags is registered beside the two lists it is derived from, but it is output only: a
// value edited by hand lasts until the next UpdateInheritedTagProperties.
QD_IMPLEMENT_STRUCT(FInheritedTagContainer, GameplayAbilities) {
  QD_PROPERTY(R, CombinedTags, CPF_Edit);
  QD_PROPERTY(R, Added, CPF_Edit);
  QD_PROPERTY(R, Removed, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FGameplayTagRequirements, GameplayAbilities) {
  QD_PROPERTY(R, RequireTags, CPF_Edit);
  QD_PROPERTY(R, IgnoreTags, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UGameplayEffectComponent, GameplayAbilities) {}
QD_IMPLEMENT_CLASS(UTargetTagRequirementsGameplayEffectComponent, GameplayAbilities) {
  QD_PROPERTY(R, ApplicationTagRequirements, CPF_Edit);
  QD_PROPERTY(R, OngoingTagRequirements, CPF_Edit);
  QD_PROPERTY(R, RemovalTagRequirements, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UAssetTagsGameplayEffectComponent, GameplayAbilities) {
  QD_PROPERTY(R, InheritableAssetTags, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UTargetTagsGameplayEffectComponent, GameplayAbilities) {
  QD_PROPERTY(R, InheritableGrantedTagsContainer, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UBlockAbilityTagsGameplayEffectComponent, GameplayAbilities) {
  QD_PROPERTY(R, InheritableBlockedAbilityTagsContainer, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UAdditionalEffectsGameplayEffectComponent, GameplayAbilities) {
  QD_PROPERTY(R, bOnApplicationCopyDataFromOriginalSpec, CPF_Edit);
  QD_PROPERTY(R, OnApplicationGameplayEffects, CPF_Edit);
  QD_PROPERTY(R, OnCompleteAlways, CPF_Edit);
  QD_PROPERTY(R, OnCompleteNormal, CPF_Edit);
  QD_PROPERTY(R, OnCompletePrematurely, CPF_Edit);
}

void FInheritedTagContainer::AddTag(const FGameplayTag& Tag) {
  Added.AddTag(Tag);
  UpdateInheritedTagProperties();
}

void FInheritedTagContainer::RemoveTag(const FGameplayTag& Tag) {
  Removed.AddTag(Tag);
  UpdateInheritedTagProperties();
}

// Rebuilds from scratch, so earlier contents of CombinedTags never matter. Removal runs last and
// therefore beats both the parent and Added: parent {A.B, C}, Added {A.D} and Removed {A} leave
// {C}. Without a parent the result comes from Added alone.
void FInheritedTagContainer::UpdateInheritedTagProperties(const FInheritedTagContainer* Parent) {
  FGameplayTagContainer Combined = Parent ? Parent->CombinedTags : FGameplayTagContainer();
  Combined.AppendTags(Added);
  // A removed tag goes with its children, as the parent's tags it stands against.
  for (const FGameplayTag& Tag : Removed.GetGameplayTagArray()) {
    // Iterates over a copy because RemoveTag changes the container's own array during the loop.
    const TArray<FGameplayTag> Held = Combined.GetGameplayTagArray();
    for (const FGameplayTag& Each : Held) {
      if (Each.MatchesTag(Tag)) Combined.RemoveTag(Each);
    }
  }
  CombinedTags = Combined;
}

// Both halves must hold, so a tag listed in RequireTags and IgnoreTags alike makes the requirement
// impossible to meet.
bool FGameplayTagRequirements::RequirementsMet(const FGameplayTagContainer& Tags) const {
  return Tags.HasAll(RequireTags) && !Tags.HasAny(IgnoreTags);
}

// Relies on the component being created with the effect as its outer; under any other outer the
// cast gives null.
UGameplayEffect* UGameplayEffectComponent::GetOwner() const { return Cast<UGameplayEffect>(GetOuter()); }

// The combined tags that come in with TagChanges are discarded and rebuilt from its added and
// removed lists, with no parent taken into account. Assigning InheritableAssetTags directly would
// skip that step and could leave them stale.
void UAssetTagsGameplayEffectComponent::SetAndApplyAssetTagChanges(const FInheritedTagContainer& TagChanges) {
  InheritableAssetTags = TagChanges;
  InheritableAssetTags.UpdateInheritedTagProperties();
}

void UTargetTagsGameplayEffectComponent::SetAndApplyTargetTagChanges(const FInheritedTagContainer& TagChanges) {
  InheritableGrantedTagsContainer = TagChanges;
  InheritableGrantedTagsContainer.UpdateInheritedTagProperties();
}

void UBlockAbilityTagsGameplayEffectComponent::SetAndApplyBlockedAbilityTagChanges(const FInheritedTagContainer& TagChanges) {
  InheritableBlockedAbilityTagsContainer = TagChanges;
  InheritableBlockedAbilityTagsContainer.UpdateInheritedTagProperties();
}

// The conditions are tested against the instigator's tags, not the target's. They are gathered
// once before the loop, so a tag granted by one additional effect cannot satisfy the condition of
// a later one. Without an instigator component the set stays empty, and entries that require tags
// are skipped.
void UAdditionalEffectsGameplayEffectComponent::OnGameplayEffectApplied(UAbilitySystemComponent& Target,
                                                                        const FGameplayEffectSpec& Spec,
                                                                        const FPredictionKey& PredictionKey) const {
  const UAbilitySystemComponent* Source = Spec.GetContext().GetInstigatorAbilitySystemComponent();
  FGameplayTagContainer SourceTags;
  if (Source) Source->GetOwnedGameplayTags(SourceTags);
  for (const FConditionalGameplayEffect& Conditional : OnApplicationGameplayEffects) {
    const UGameplayEffect* Effect = Conditional.EffectClass.GetDefaultObject();
    if (!Effect || !SourceTags.HasAll(Conditional.RequiredSourceTags)) continue;
    FGameplayEffectSpec Additional(Effect, Spec.GetContext(), Spec.GetLevel());
    // Magnitudes set by the caller are carried over only on request; otherwise the additional spec
    // has just the context and level of the original.
    if (bOnApplicationCopyDataFromOriginalSpec) Additional.SetByCallerTagMagnitudes = Spec.SetByCallerTagMagnitudes;
    // Passing the key on ties the additional effect to the same prediction as the effect that
    // caused it.
    Target.ApplyGameplayEffectSpecToSelf(Additional, PredictionKey);
  }
}

// Not part of the base class's interface, so the caller needs this concrete type. Unlike on
// application, there are no tag conditions, no prediction key is passed and caller-set magnitudes
// are not copied.
void UAdditionalEffectsGameplayEffectComponent::OnGameplayEffectCompleted(UAbilitySystemComponent& Target,
                                                                          const FGameplayEffectSpec& Spec,
                                                                          bool bPrematurely) const {
  const auto ApplyAll = [&](const TArray<TSubclassOf<UGameplayEffect>>& Classes) {
    for (const TSubclassOf<UGameplayEffect>& Class : Classes) {
      if (const UGameplayEffect* Effect = Class.GetDefaultObject()) {
        Target.ApplyGameplayEffectSpecToSelf(FGameplayEffectSpec(Effect, Spec.GetContext(), Spec.GetLevel()));
      }
    }
  };
  // The unconditional effects go first, then exactly one of the other two lists; entries without a
  // default object are skipped.
  ApplyAll(OnCompleteAlways);
  ApplyAll(bPrematurely ? OnCompletePrematurely : OnCompleteNormal);
}
