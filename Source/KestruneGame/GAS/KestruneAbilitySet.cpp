#include "KestruneGame/GAS/KestruneAbilitySet.h"

#include "Abilities/AbilitySystemComponent.h"
#include "KestruneGame/GAS/AbilitySystemComponentDataAsset.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_STRUCT(FKestruneAbilitySet_GameplayAbility, KestruneGame) {
  QD_PROPERTY(R, Ability, CPF_Edit);
  QD_PROPERTY(R, AbilityLevel, CPF_Edit);
  QD_PROPERTY(R, InputTag, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FKestruneAbilitySet_GameplayEffect, KestruneGame) {
  QD_PROPERTY(R, GameplayEffect, CPF_Edit);
  QD_PROPERTY(R, EffectLevel, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FKestruneAbilitySet_AttributeSet, KestruneGame) {
  QD_PROPERTY(R, AttributeSet, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UKestruneAbilitySet, KestruneGame) {
  QD_PROPERTY(R, GrantedGameplayAbilities, CPF_Edit);
  QD_PROPERTY(R, GrantedGameplayEffects, CPF_Edit);
  QD_PROPERTY(R, GrantedAttributes, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UAbilitySystemComponentDataAsset, KestruneGame) {
  QD_PROPERTY(R, AbilitySets, CPF_Edit);
  QD_PROPERTY(R, DefaultBlockTags, CPF_Edit);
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
