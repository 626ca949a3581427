#include "KestruneGame/GAS/KestruneAbilitySet.h"

#include "Abilities/AbilitySystemComponent.h"
#include "KestruneGame/GAS/AbilitySystemComponentDataAsset.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_STRUCT(FKestruneAbilitySet_GameplayAbility, KestruneGame) {
  R.Property("Ability", &FKestruneAbilitySet_GameplayAbility::Ability, CPF_Edit);
  R.Property("AbilityLevel", &FKestruneAbilitySet_GameplayAbility::AbilityLevel, CPF_Edit);
  R.Property("InputTag", &FKestruneAbilitySet_GameplayAbility::InputTag, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FKestruneAbilitySet_GameplayEffect, KestruneGame) {
  R.Property("GameplayEffect", &FKestruneAbilitySet_GameplayEffect::GameplayEffect, CPF_Edit);
  R.Property("EffectLevel", &FKestruneAbilitySet_GameplayEffect::EffectLevel, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FKestruneAbilitySet_AttributeSet, KestruneGame) {
  R.Property("AttributeSet", &FKestruneAbilitySet_AttributeSet::AttributeSet, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UKestruneAbilitySet, KestruneGame) {
  R.Property("GrantedGameplayAbilities", &UKestruneAbilitySet::GrantedGameplayAbilities, CPF_Edit);
  R.Property("GrantedGameplayEffects", &UKestruneAbilitySet::GrantedGameplayEffects, CPF_Edit);
  R.Property("GrantedAttributes", &UKestruneAbilitySet::GrantedAttributes, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UAbilitySystemComponentDataAsset, KestruneGame) {
  R.Property("AbilitySets", &UAbilitySystemComponentDataAsset::AbilitySets, CPF_Edit);
  R.Property("DefaultBlockTags", &UAbilitySystemComponentDataAsset::DefaultBlockTags, CPF_Edit);
}

namespace {
bool CanGrant(const UAbilitySystemComponent* ASC) {
  return IsValid(ASC) && !ASC->IsBeingDestroyed() && ASC->GetOwnerRole() == ROLE_Authority;
}
}  // namespace

void UKestruneAbilitySet::GrantGameplayAbilities(UAbilitySystemComponent* ASC,
                                                 FKestruneAbilitySet_GrantedHandles* OutGrantedHandles,
                                                 UObject* SourceObject) const {
  if (!CanGrant(ASC)) return;
  for (const FKestruneAbilitySet_GameplayAbility& Entry : GrantedGameplayAbilities) {
    if (!Entry.Ability) continue;
    FGameplayAbilitySpec Spec;
    Spec.Ability = Entry.Ability;
    Spec.Level = Entry.AbilityLevel;
    Spec.SourceObject = SourceObject;
    if (Entry.InputTag.IsValid()) Spec.DynamicAbilityTags.AddTag(Entry.InputTag);
    const FGameplayAbilitySpecHandle Handle = ASC->GiveAbility(Spec);
    if (OutGrantedHandles && Handle.IsValid()) OutGrantedHandles->AbilitySpecHandles.push_back(Handle);
  }
}

void UKestruneAbilitySet::GrantGameplayEffects(UAbilitySystemComponent* ASC,
                                               FKestruneAbilitySet_GrantedHandles* OutGrantedHandles,
                                               UObject* SourceObject) const {
  (void)SourceObject;
  if (!CanGrant(ASC)) return;
  for (const FKestruneAbilitySet_GameplayEffect& Entry : GrantedGameplayEffects) {
    if (!Entry.GameplayEffect) continue;
    const FActiveGameplayEffectHandle Handle = ASC->ApplyGameplayEffectToSelf(Entry.GameplayEffect, Entry.EffectLevel);
    if (OutGrantedHandles && Handle.IsValid()) OutGrantedHandles->GameplayEffectHandles.push_back(Handle);
  }
}

void UKestruneAbilitySet::GrantAttributes(UAbilitySystemComponent* ASC,
                                          FKestruneAbilitySet_GrantedHandles* OutGrantedHandles,
                                          UObject* SourceObject) const {
  (void)SourceObject;
  if (!CanGrant(ASC)) return;
  for (const FKestruneAbilitySet_AttributeSet& Entry : GrantedAttributes) {
    if (!Entry.AttributeSet) continue;
    auto* Set = NewObject<UAttributeSet>(ASC->GetOwner(), Entry.AttributeSet.Get());
    ASC->AddAttributeSetSubobject(Set);
    if (OutGrantedHandles) OutGrantedHandles->GrantedAttributeSets.push_back(Set);
  }
}
