#pragma once
// Effect components: the options of a gameplay effect beyond its modifiers, each a sub-object
// of the effect in its component list (one per class). The ability-system component reads them
// when it applies and removes the effect, and tells each one the effect was applied.

#include "Abilities/GameplayEffect.h"

class UAbilitySystemComponent;

// Tags added and removed against what a parent definition has: CombinedTags is the result.
struct FInheritedTagContainer {
  QD_STRUCT(FInheritedTagContainer)
  FGameplayTagContainer CombinedTags;
  FGameplayTagContainer Added;
  FGameplayTagContainer Removed;
  // Adds to Added (and takes the tag out of Removed's effect on the combined tags).
  void AddTag(const FGameplayTag& Tag);
  // Records the tag in Removed; it stays in Added if it was there.
  void RemoveTag(const FGameplayTag& Tag);
  // CombinedTags from a parent's combined tags (none here) and Added, less Removed.
  void UpdateInheritedTagProperties(const FInheritedTagContainer* Parent = nullptr);
};

// Tags a target must have (RequireTags) and must not have (IgnoreTags).
struct FGameplayTagRequirements {
  QD_STRUCT(FGameplayTagRequirements)
  FGameplayTagContainer RequireTags;
  FGameplayTagContainer IgnoreTags;
  bool RequirementsMet(const FGameplayTagContainer& Tags) const;
  bool IsEmpty() const { return RequireTags.IsEmpty() && IgnoreTags.IsEmpty(); }
};

class UGameplayEffectComponent : public UObject {
  QD_CLASS(UGameplayEffectComponent, UObject)
 public:
  // The effect holding this component.
  UGameplayEffect* GetOwner() const;
  // Where the effect was applied (an instant one too), after its modifiers.
  virtual void OnGameplayEffectApplied(UAbilitySystemComponent& Target, const FGameplayEffectSpec& Spec,
                                       const FPredictionKey& PredictionKey) const {}
};

// Application, ongoing and removal tag requirements of the target.
class UTargetTagRequirementsGameplayEffectComponent : public UGameplayEffectComponent {
  QD_CLASS(UTargetTagRequirementsGameplayEffectComponent, UGameplayEffectComponent)
 public:
  FGameplayTagRequirements ApplicationTagRequirements;
  FGameplayTagRequirements OngoingTagRequirements;
  FGameplayTagRequirements RemovalTagRequirements;
};

// The tags the effect itself has.
class UAssetTagsGameplayEffectComponent : public UGameplayEffectComponent {
  QD_CLASS(UAssetTagsGameplayEffectComponent, UGameplayEffectComponent)
 public:
  const FInheritedTagContainer& GetConfiguredAssetTagChanges() const { return InheritableAssetTags; }
  void SetAndApplyAssetTagChanges(const FInheritedTagContainer& TagChanges);
  FInheritedTagContainer InheritableAssetTags;
};

// The tags the effect grants its target while it is active.
class UTargetTagsGameplayEffectComponent : public UGameplayEffectComponent {
  QD_CLASS(UTargetTagsGameplayEffectComponent, UGameplayEffectComponent)
 public:
  const FInheritedTagContainer& GetConfiguredTargetTagChanges() const { return InheritableGrantedTagsContainer; }
  void SetAndApplyTargetTagChanges(const FInheritedTagContainer& TagChanges);
  FInheritedTagContainer InheritableGrantedTagsContainer;
};

// The ability tags blocked on the target while the effect is active.
class UBlockAbilityTagsGameplayEffectComponent : public UGameplayEffectComponent {
  QD_CLASS(UBlockAbilityTagsGameplayEffectComponent, UGameplayEffectComponent)
 public:
  const FInheritedTagContainer& GetConfiguredBlockedAbilityTagChanges() const { return InheritableBlockedAbilityTagsContainer; }
  void SetAndApplyBlockedAbilityTagChanges(const FInheritedTagContainer& TagChanges);
  FInheritedTagContainer InheritableBlockedAbilityTagsContainer;
};

// Effects applied with this one, and when it ends.
class UAdditionalEffectsGameplayEffectComponent : public UGameplayEffectComponent {
  QD_CLASS(UAdditionalEffectsGameplayEffectComponent, UGameplayEffectComponent)
 public:
  void OnGameplayEffectApplied(UAbilitySystemComponent& Target, const FGameplayEffectSpec& Spec,
                               const FPredictionKey& PredictionKey) const override;
  // Applies the completion effects of a removed effect: always, and normal (it ran out) or
  // premature (it was removed before).
  void OnGameplayEffectCompleted(UAbilitySystemComponent& Target, const FGameplayEffectSpec& Spec, bool bPrematurely) const;

  bool bOnApplicationCopyDataFromOriginalSpec = false;
  TArray<FConditionalGameplayEffect> OnApplicationGameplayEffects;
  TArray<TSubclassOf<UGameplayEffect>> OnCompleteAlways;
  TArray<TSubclassOf<UGameplayEffect>> OnCompleteNormal;
  TArray<TSubclassOf<UGameplayEffect>> OnCompletePrematurely;
};
