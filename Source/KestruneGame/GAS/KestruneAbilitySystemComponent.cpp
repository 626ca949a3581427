#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"

#include "KestruneGame/GAS/AbilitySystemComponentDataAsset.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "KestruneGame/GAS/KestruneAbilitySet.h"
#include "KestruneGame/GAS/KestruneGameplayAbility.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestruneAbilitySystemComponent, KestruneGame) {
  R.Interface<UQD_ActorComponentInterface>();
  QD_PROPERTY(R, AbilitySystemDataAsset, CPF_Transient);
}

UKestruneAbilitySystemComponent::UKestruneAbilitySystemComponent() { SetIsReplicatedByDefault(true); }

bool UKestruneAbilitySystemComponent::InitializeFromDataAssetOnce() {
  if (bInitializedFromDataAsset || GetOwnerRole() != ROLE_Authority) return false;
  bInitializedFromDataAsset = true;
  GrantDefaultAbilitySets();
  return true;
}

bool UKestruneAbilitySystemComponent::CacheAbilitySystemDataAsset() {
  if (!AbilitySystemDataAsset.Get()) {
    AbilitySystemDataAsset =
        FindComponentDataAssetOf<UAbilitySystemComponentDataAsset>(GetOwner());
  }
  return AbilitySystemDataAsset.Get() != nullptr;
}

bool UKestruneAbilitySystemComponent::GrantDefaultAbilitySets() {
  if (bDefaultAbilitySetsGranted || GetOwnerRole() != ROLE_Authority || !CacheAbilitySystemDataAsset()) return false;
  const UAbilitySystemComponentDataAsset* DataAsset = AbilitySystemDataAsset.Get();
  for (const TObjectPtr<UKestruneAbilitySet>& Set : DataAsset->AbilitySets) {
    if (GetOwnerRole() != ROLE_Authority) break;
    if (!Set) continue;
    Set->GrantGameplayAbilities(this, nullptr, nullptr);
    Set->GrantGameplayEffects(this, nullptr, nullptr);
    Set->GrantAttributes(this, nullptr, nullptr);
  }
  DefaultBlockTags = DataAsset->DefaultBlockTags;
  for (const FGameplayTag& Tag : DefaultBlockTags) AddLooseGameplayTag(Tag);
  bDefaultAbilitySetsGranted = true;
  return true;
}

namespace {
const UKestruneGameplayAbility* KestruneDefaults(const FGameplayAbilitySpec& Spec) {
  return Cast<UKestruneGameplayAbility>(Spec.GetAbilityDefaults());
}
bool HasPolicy(const FGameplayAbilitySpec& Spec, EKestruneAbilityActivationPolicy Policy) {
  const UKestruneGameplayAbility* Defaults = KestruneDefaults(Spec);
  return Defaults && Defaults->GetActivationPolicy() == Policy;
}
}  // namespace

void UKestruneAbilitySystemComponent::HandleInputTagPressed(const FGameplayTag& InputTag) {
  if (!InputTag.IsValid()) return;
  HeldInputTags.AddTag(InputTag);
  FrameInputTags.AddTag(InputTag);
  for (const FGameplayAbilitySpec& Spec : GetActivatableAbilities()) {
    if (!Spec.Ability || !Spec.DynamicAbilityTags.HasTagExact(InputTag)) continue;
    AddUnique(PressedInputHandles, Spec.Handle);
    AddUnique(HeldInputHandles, Spec.Handle);
  }
}

void UKestruneAbilitySystemComponent::HandleInputTagReleased(const FGameplayTag& InputTag) {
  if (!InputTag.IsValid()) return;
  HeldInputTags.RemoveTag(InputTag);
  for (const FGameplayAbilitySpec& Spec : GetActivatableAbilities()) {
    if (!Spec.Ability || !Spec.DynamicAbilityTags.HasTagExact(InputTag)) continue;
    AddUnique(ReleasedInputHandles, Spec.Handle);
    std::erase(HeldInputHandles, Spec.Handle);
  }
}

void UKestruneAbilitySystemComponent::ClearAbilityInput() {
  PressedInputHandles.clear();
  ReleasedInputHandles.clear();
  HeldInputHandles.clear();
}

void UKestruneAbilitySystemComponent::ProcessAbilityInput(float DeltaTime, bool bGamePaused) {
  // Blocked input is dropped, not deferred to the frame the block ends.
  if (HasMatchingGameplayTag(KestruneGameplayTags::TAG_Gameplay_AbilityInputBlocked)) {
    ClearAbilityInput();
    return;
  }
  HandlesToActivate.clear();
  const FGameplayAbilityActorInfo ActorInfo = GetAbilityActorInfo();

  for (const FGameplayAbilitySpecHandle& Handle : HeldInputHandles) {
    const FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle);
    if (!Spec || !Spec->Ability || !HasPolicy(*Spec, EKestruneAbilityActivationPolicy::WhileInputActive)) continue;
    if (!Spec->IsActive() || !Spec->InputPressed) {
      AddUnique(HandlesToActivate, Handle);
      continue;
    }
    for (UGameplayAbility* Instance : Spec->GetAbilityInstances()) {
      auto* Ability = Cast<UKestruneGameplayAbility>(Instance);
      if (!IsValid(Ability)) continue;
      Ability->InputHeld(Handle, ActorInfo, Ability->GetCurrentActivationInfo());
      Ability->OnInputHeldByTags(HeldInputTags);
    }
  }

  for (const FGameplayAbilitySpecHandle& Handle : PressedInputHandles) {
    FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle);
    if (!Spec || !Spec->Ability) continue;
    Spec->InputPressed = true;
    if (Spec->IsActive()) {
      AbilitySpecInputPressed(*Spec);
    } else if (HasPolicy(*Spec, EKestruneAbilityActivationPolicy::OnInputTriggered)) {
      AddUnique(HandlesToActivate, Handle);
    }
  }

  // Activation may give or remove abilities, so the list is copied first.
  const TArray<FGameplayAbilitySpecHandle> ToActivate = HandlesToActivate;
  for (const FGameplayAbilitySpecHandle& Handle : ToActivate) TryActivateAbility(Handle, /*bAllowRemoteActivation=*/true);

  for (const FGameplayAbilitySpecHandle& Handle : ReleasedInputHandles) {
    FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle);
    if (!Spec || !Spec->Ability) continue;
    Spec->InputPressed = false;
    if (!Spec->IsActive()) continue;
    AbilitySpecInputReleased(*Spec);
    if (HasPolicy(*Spec, EKestruneAbilityActivationPolicy::WhileInputActive)) CancelAbilityHandle(Handle);
  }

  PressedInputHandles.clear();
  ReleasedInputHandles.clear();
  FrameInputTags = FrameInputTags.Filter(HeldInputTags);
}

void UKestruneAbilitySystemComponent::AbilitySpecInputPressed(FGameplayAbilitySpec& Spec) {
  Super::AbilitySpecInputPressed(Spec);
}

void UKestruneAbilitySystemComponent::AbilitySpecInputReleased(FGameplayAbilitySpec& Spec) {
  Super::AbilitySpecInputReleased(Spec);
}
