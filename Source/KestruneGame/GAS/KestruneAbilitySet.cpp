/*
 * Grants a data-authored bundle of abilities, effects and attribute sets to an ability system
 * component and can take it back. Each grant step walks its own list, logs and skips entries whose
 * class is missing or of the wrong kind, and adds the resulting handles to a caller's record if
 * there is one. TakeFromAbilitySystem replays that record in reverse effect and then empties it.
 * One shared check, CanGrant, guards both directions.
 */
#include "KestruneGame/GAS/KestruneAbilitySet.h"

#include "Abilities/AbilitySystemComponent.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/GAS/AbilitySystemComponentDataAsset.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/Data/KestruneInputConfig.h"
#include "KestruneGame/GAS/KestruneGameplayAbility.h"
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
QD_IMPLEMENT_STRUCT(FKestruneAbilitySet_GrantedHandles, KestruneGame) {
  QD_PROPERTY(R, AbilitySpecHandles);
  QD_PROPERTY(R, GameplayEffectHandles);
  QD_PROPERTY(R, GrantedAttributeSets);
}
QD_IMPLEMENT_CLASS(UKestruneAbilitySet, KestruneGame) {
  QD_PROPERTY(R, GrantedGameplayAbilities, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, GrantedGameplayEffects, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, GrantedAttributes, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, NewCachedGrantedGameplayAbilities, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}
QD_IMPLEMENT_CLASS(UQD_GrantedAbilitySetFunctionLibrary, KestruneGame) {}
QD_IMPLEMENT_CLASS(UAbilitySystemComponentDataAsset, KestruneGame) {
  QD_PROPERTY(R, AbilitySets, CPF_Edit);
  QD_PROPERTY(R, InputConfigs, CPF_Edit);
  QD_PROPERTY(R, DefaultBlockTags, CPF_Edit);
  QD_PROPERTY(R, DefaultFactionTag, CPF_Edit);
}

namespace {
// Grants and removals are the authority's to make; elsewhere the callers return quietly, with no
// log entry. A component that is being torn down is refused as well.
bool CanGrant(const UAbilitySystemComponent* ASC) {
  return IsValid(ASC) && !ASC->IsBeingDestroyed() && ASC->IsOwnerActorAuthoritative();
}
}  // namespace

void UKestruneAbilitySet::PostLoad() {
  Super::PostLoad();
  // The cache is filled by editor tooling; an empty one would grant nothing, so the authored
  // list stays until there is a cache.
  if (!NewCachedGrantedGameplayAbilities.empty()) GrantedGameplayAbilities = NewCachedGrantedGameplayAbilities;
}

void UKestruneAbilitySet::GiveToAbilitySystem(UAbilitySystemComponent* ASC,
                                              FKestruneAbilitySet_GrantedHandles* OutGrantedHandles,
                                              UObject* SourceObject) const {
  // The three steps test this again themselves, because the ability system component's data-asset
  // path calls them directly and because an ability activated by the first step could change the
  // answer for the next.
  if (!CanGrant(ASC)) return;
  GrantGameplayAbilities(ASC, OutGrantedHandles, SourceObject);
  GrantGameplayEffects(ASC, OutGrantedHandles);
  GrantAttributes(ASC, OutGrantedHandles);
}

void UKestruneAbilitySet::K2_GiveToAbilitySystem(UKestruneAbilitySystemComponent* ASC,
                                                 FKestruneAbilitySet_GrantedHandles& OutGrantedHandles,
                                                 UObject* SourceObject) const {
  // Script callers have to supply a record, so here the handles are recorded whenever they are
  // valid.
  GiveToAbilitySystem(ASC, &OutGrantedHandles, SourceObject);
}

void UKestruneAbilitySet::GrantGameplayAbilities(UAbilitySystemComponent* ASC,
                                                 FKestruneAbilitySet_GrantedHandles* OutGrantedHandles,
                                                 UObject* SourceObject) const {
  if (!CanGrant(ASC)) return;
  for (int32 Index = 0; Index < Num(GrantedGameplayAbilities); ++Index) {
    const FKestruneAbilitySet_GameplayAbility& Entry = GrantedGameplayAbilities[static_cast<size_t>(Index)];
    // The property accepts any UGameplayAbility class, but the activation policy read below exists
    // only on UKestruneGameplayAbility. A bad entry is skipped by itself: with three entries and
    // the second one empty, the first and third are still granted.
    if (!Entry.Ability || !Entry.Ability->IsChildOf(UKestruneGameplayAbility::StaticClass())) {
      UE_LOG(LogKestruneAbilitySystem, Error, "GrantedGameplayAbilities[%d] on ability set [%s] is not valid.", Index,
             *GetName());
      continue;
    }
    FGameplayAbilitySpec Spec(Entry.Ability, Entry.AbilityLevel, -1, SourceObject);
    // The tag travels with the spec, where UKestruneAbilitySystemComponent::SpecMatchesInputTag
    // looks for it when input arrives. It is added before the spec is given, so the granted
    // ability has it from the start.
    Spec.GetDynamicSpecSourceTags().AddTag(Entry.InputTag);
    // The policy comes from the class defaults, because the spec has no instance until it is
    // given.
    const auto* Defaults = Cast<UKestruneGameplayAbility>(Spec.GetAbilityDefaults());
    // OnGive abilities are given and activated in one call. The other policies are only given here
    // and are activated later by other code, such as the component's input processing.
    const FGameplayAbilitySpecHandle Handle =
        Defaults && Defaults->GetActivationPolicy() == EKestruneAbilityActivationPolicy::OnGive
            ? ASC->GiveAbilityAndActivateOnce(Spec)
            : ASC->GiveAbility(Spec);
    // A failed grant returns an invalid handle, which is kept out of the record so that the record
    // lists only what can be taken back.
    if (OutGrantedHandles && Handle.IsValid()) OutGrantedHandles->AbilitySpecHandles.push_back(Handle);
  }
}

void UKestruneAbilitySet::GrantGameplayEffects(UAbilitySystemComponent* ASC,
                                               FKestruneAbilitySet_GrantedHandles* OutGrantedHandles) const {
  if (!CanGrant(ASC)) return;
  for (int32 Index = 0; Index < Num(GrantedGameplayEffects); ++Index) {
    const FKestruneAbilitySet_GameplayEffect& Entry = GrantedGameplayEffects[static_cast<size_t>(Index)];
    if (!Entry.GameplayEffect || !Entry.GameplayEffect->IsChildOf(UGameplayEffect::StaticClass())) {
      UE_LOG(LogKestruneAbilitySystem, Error, "GrantedGameplayEffects[%d] on ability set [%s] is not valid", Index, *GetName());
      continue;
    }
    const auto* Effect = Cast<UGameplayEffect>(Entry.GameplayEffect->GetDefaultObject());
    // The class default object serves as the effect definition; the level and a fresh context are
    // what this application adds to it.
    const FActiveGameplayEffectHandle Handle = ASC->ApplyGameplayEffectToSelf(Effect, Entry.EffectLevel, ASC->MakeEffectContext());
    // An effect that leaves nothing active, such as an instant one, has no valid handle and
    // nothing to take back, so it is not recorded.
    if (OutGrantedHandles && Handle.IsValid()) OutGrantedHandles->GameplayEffectHandles.push_back(Handle);
  }
}

void UKestruneAbilitySet::GrantAttributes(UAbilitySystemComponent* ASC,
                                          FKestruneAbilitySet_GrantedHandles* OutGrantedHandles) const {
  if (!CanGrant(ASC)) return;
  for (int32 Index = 0; Index < Num(GrantedAttributes); ++Index) {
    const FKestruneAbilitySet_AttributeSet& Entry = GrantedAttributes[static_cast<size_t>(Index)];
    if (!Entry.AttributeSet || !Entry.AttributeSet->IsChildOf(UAttributeSet::StaticClass())) {
      UE_LOG(LogKestruneAbilitySystem, Error, "GrantedAttributes[%d] on ability set [%s] is not valid", Index, *GetName());
      continue;
    }
    // The owner actor is the outer of the new set, not the component, and the set is made from the
    // entry's class, so each grant has its own attribute values.
    auto* Set = NewObject<UAttributeSet>(ASC->GetOwner(), Entry.AttributeSet.Get());
    ASC->AddAttributeSetSubobject(Set);
    if (OutGrantedHandles && IsValid(Set)) OutGrantedHandles->GrantedAttributeSets.push_back(Set);
  }
}

void UQD_GrantedAbilitySetFunctionLibrary::TakeFromAbilitySystem(FKestruneAbilitySet_GrantedHandles& GrantedHandles,
                                                                 UKestruneAbilitySystemComponent* ASC) {
  // Returning here leaves the record untouched, so the call can be repeated once the component
  // qualifies.
  if (!CanGrant(ASC)) return;
  for (const FGameplayAbilitySpecHandle& Handle : GrantedHandles.AbilitySpecHandles) {
    if (Handle.IsValid()) ASC->ClearAbility(Handle);
  }
  for (const FActiveGameplayEffectHandle& Handle : GrantedHandles.GameplayEffectHandles) {
    if (Handle.IsValid()) ASC->RemoveActiveGameplayEffect(Handle, -1);
  }
  // Sets go after the effects, so that effects being removed can still reach the attributes they
  // modify.
  for (const TObjectPtr<UAttributeSet>& Set : GrantedHandles.GrantedAttributeSets) ASC->RemoveSpawnedAttribute(Set.Get());
  // Emptying the record turns a second call with it into a no-op and lets it be reused for another
  // grant.
  GrantedHandles.AbilitySpecHandles.clear();
  GrantedHandles.GameplayEffectHandles.clear();
  GrantedHandles.GrantedAttributeSets.clear();
}
