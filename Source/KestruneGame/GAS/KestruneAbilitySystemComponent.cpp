/*
 * Extends the ability system component with grants from a settings asset, tag-driven input,
 * ticking abilities and queries on effects and triggers. Input callbacks only note spec handles
 * and tags; ProcessAbilityInput later turns those notes into activations, input events and
 * cancellations, so it has to be called regularly. Work is kept by spec handle and looked up anew,
 * because specs can move or vanish when abilities are given or removed. Bindings live in two
 * places: those from input configs in RegisteredInputConfigs, those from AddToInput on the ability
 * instance.
 */
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"

#include "KestruneGame/GAS/AbilitySystemComponentDataAsset.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "KestruneGame/GAS/KestruneAbilitySet.h"
#include "KestruneGame/GAS/KestruneGameplayAbility.h"
#include "Object/Reflection.h"
#include <cmath>

#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "KestruneGame/GAS/AbilitySystemComponentDataAsset.h"
#include "KestruneGame/GAS/KestruneAbilitySet.h"
#include "KestruneGame/GAS/KestruneAttributeSet.h"
#include "KestruneGame/GAS/KestruneGameplayAbility.h"
#include "KestruneGame/Data/KestruneInputComponent.h"
#include "KestruneGame/Data/KestruneInputConfig.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_AttributeContribution, KestruneGame) {
  QD_PROPERTY(R, Contribution, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, DoesQualify, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}
QD_IMPLEMENT_CLASS(UKestruneAbilitySystemComponent, KestruneGame) {
  R.Interface<UQD_ActorComponentInterface>();
  QD_PROPERTY(R, GrantAbilitiesOnBeginPlay, CPF_Edit);
  QD_PROPERTY(R, AbilitySystemComponentDataAsset, CPF_SaveGame);
  QD_PROPERTY(R, InputComponent, CPF_Transient);
  QD_PROPERTY(R, EnableTickableAbilities, CPF_Edit);
  QD_FUNCTION(R, ReactivateOnSpawnAbilities);
  QD_FUNCTION(R, FindInputActionFromTag, FUNC_BlueprintCallable, {"Tag"});
  QD_FUNCTION(R, BlockTag, FUNC_BlueprintCallable, {"Tag"});
  QD_FUNCTION(R, BlockTags, FUNC_BlueprintCallable, {"Tags"});
  QD_FUNCTION(R, UnblockTag, FUNC_BlueprintCallable, {"Tag"});
  QD_FUNCTION(R, UnblockTags, FUNC_BlueprintCallable, {"Tags"});
}

namespace {
bool IsLive(const UObject* Object) { return IsValid(Object); }
bool IsLiveComponent(const UActorComponent* Component) { return IsValid(Component) && !Component->IsBeingDestroyed(); }

const UKestruneGameplayAbility* GameDefaults(const FGameplayAbilitySpec& Spec) {
  return Cast<UKestruneGameplayAbility>(Spec.GetAbilityDefaults());
}
// False for abilities that are not UKestruneGameplayAbility, so they match no policy and are not
// activated by the policy checks below.
bool HasPolicy(const FGameplayAbilitySpec& Spec, EKestruneAbilityActivationPolicy Policy) {
  const UKestruneGameplayAbility* Defaults = GameDefaults(Spec);
  return Defaults && Defaults->GetActivationPolicy() == Policy;
}
bool HasLiveAbility(const FGameplayAbilitySpec& Spec) { return IsLive(Spec.GetAbilityDefaults()); }

// Builds a new array, so a callback on one ability may change the spec's own instance list without
// disturbing the caller's loop. Instances of other classes and dead ones are left out.
TArray<UKestruneGameplayAbility*> GameInstances(const FGameplayAbilitySpec& Spec) {
  TArray<UKestruneGameplayAbility*> Result;
  for (UGameplayAbility* Instance : Spec.GetAbilityInstances()) {
    if (auto* Game = Cast<UKestruneGameplayAbility>(Instance); IsLive(Game)) Result.push_back(Game);
  }
  return Result;
}
}  // namespace

UKestruneAbilitySystemComponent::UKestruneAbilitySystemComponent() { SetIsReplicatedByDefault(true); }

// ---- Settings asset and granting ----

bool UKestruneAbilitySystemComponent::CacheAbilitySystemDataAsset() {
  // An asset found once is kept; a failed search is tried again on the next call, since the owner
  // may get its asset later.
  if (AbilitySystemComponentDataAsset.Get()) return true;
  AbilitySystemComponentDataAsset =
      FindComponentDataAssetOf<UAbilitySystemComponentDataAsset>(GetOwner());
  return AbilitySystemComponentDataAsset.Get() != nullptr;
}

// Requires a cached settings asset, which both callers make sure of through
// CacheAbilitySystemDataAsset. The grants are made without a record, so TakeFromAbilitySystem has
// no handles with which to undo them.
void UKestruneAbilitySystemComponent::GrantDataAssetSets() {
  const UAbilitySystemComponentDataAsset* DataAsset = AbilitySystemComponentDataAsset.Get();
  for (const TObjectPtr<UKestruneAbilitySet>& Set : DataAsset->AbilitySets) {
    // Asked again for each set, because granting the previous one may have activated an ability
    // that changed the owner's state.
    if (!IsOwnerActorAuthoritative()) break;
    if (!Set) continue;
    Set->GrantGameplayAbilities(this, nullptr, nullptr);
    Set->GrantGameplayEffects(this, nullptr);
    Set->GrantAttributes(this, nullptr);
  }
  // Keeps a copy of the tags that are blocked, so a later change to the asset does not alter what
  // this component remembers.
  DefaultBlockedTags = DataAsset->DefaultBlockTags;
  BlockAbilitiesWithTags(DefaultBlockedTags);
  bDataAssetAbilitiesGranted = true;
}

void UKestruneAbilitySystemComponent::BeginPlay() {
  Super::BeginPlay();
  // The flag keeps the sets from being granted twice when TryGrantDataAssetAbilities ran before
  // play began. The asset search comes last, so it is skipped where no grant could follow.
  if (GrantAbilitiesOnBeginPlay && !bDataAssetAbilitiesGranted && IsOwnerActorAuthoritative() &&
      CacheAbilitySystemDataAsset()) {
    GrantDataAssetSets();
  }
  UpdateShouldTick();
}

bool UKestruneAbilitySystemComponent::TryGrantDataAssetAbilities() {
  // False covers three cases alike: already granted, not the authority, or no settings asset. True
  // means that this very call did the granting.
  if (bDataAssetAbilitiesGranted || !IsOwnerActorAuthoritative() || !CacheAbilitySystemDataAsset()) return false;
  GrantDataAssetSets();
  return true;
}

void UKestruneAbilitySystemComponent::ReactivateOnSpawnAbilities() {
  TArray<FGameplayAbilitySpecHandle> Handles;
  GetAllAbilities(Handles);
  // Works on a copied list of handles and finds each spec anew, because an activation may add or
  // remove abilities. The walk goes from the last handle to the first.
  for (auto It = Handles.rbegin(); It != Handles.rend(); ++It) {
    const FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(*It);
    const UKestruneGameplayAbility* Ability = Spec ? GetPrimaryGameAbility(*Spec) : nullptr;
    if (Ability && Ability->GetActivationPolicy() == EKestruneAbilityActivationPolicy::OnSpawn) TryActivateAbility(*It, true);
  }
}

// ---- Input ----

UKestruneGameplayAbility* UKestruneAbilitySystemComponent::GetPrimaryGameAbility(const FGameplayAbilitySpec& Spec) {
  // Gives null for a spec without a primary instance, so input matching and AddToInput pass over
  // abilities that have not been instanced.
  auto* Ability = Cast<UKestruneGameplayAbility>(Spec.GetPrimaryInstance());
  return IsLive(Ability) ? Ability : nullptr;
}

bool UKestruneAbilitySystemComponent::SpecMatchesInputTag(const FGameplayAbilitySpec& Spec, const FGameplayTag& Tag) {
  const UKestruneGameplayAbility* Ability = GetPrimaryGameAbility(Spec);
  if (!Ability) return false;
  // Either source is enough: the tag stored on the spec when it was granted, or a binding made
  // later by AddToInput. The tag comparison is exact, so a parent tag does not stand in for its
  // child.
  return Spec.GetDynamicSpecSourceTags().HasTagExact(Tag) || Ability->GetInputBindings().contains(Tag);
}

void UKestruneAbilitySystemComponent::SetupInputComponent(UEnhancedInputComponent* Component) {
  if (!CacheAbilitySystemDataAsset()) return;
  // A new input component replaces the old one, whose bindings go with it.
  RegisteredInputConfigs.clear();
  // The cast gives null for another kind of input component. Registration then returns at once,
  // while ReceiveSetupInput still gets the component that was passed in.
  InputComponent = Cast<UKestruneInputComponent>(Component);
  RegisterInputConfigs(InputComponent.Get(), AbilitySystemComponentDataAsset->InputConfigs);
  ReceiveSetupInput(Component);
}

void UKestruneAbilitySystemComponent::RegisterInputConfigs(UKestruneInputComponent* InInputComponent,
                                                           const TArray<TObjectPtr<UKestruneInputConfig>>& InputConfigs) {
  if (!IsLiveComponent(InInputComponent)) return;
  for (const TObjectPtr<UKestruneInputConfig>& Config : InputConfigs) {
    UKestruneInputConfig* Raw = Config.Get();
    // A config is registered once, however often it is listed; a second registration would bind
    // its actions twice and lose the first handles.
    if (!Raw || RegisteredInputConfigs.contains(Raw)) continue;
    TArray<int32> Handles;
    for (const FKestruneInputAction& Entry : Raw->AbilityInputActions) {
      if (!Entry.InputAction || !Entry.InputTag.IsValid()) continue;
      const FGameplayTag Tag = Entry.InputTag;
      // The input component may outlive this one, so the callbacks hold a weak pointer and do
      // nothing once it is gone.
      TWeakObjectPtr<UKestruneAbilitySystemComponent> Weak(this);
      // Triggered can fire again on each frame the input is held. The pressed and held lists take
      // a handle only once, so repeats between two processing passes add nothing.
      Handles.push_back(static_cast<int32>(InInputComponent->BindActionLambda(
          Entry.InputAction.Get(), ETriggerEvent::Triggered, [Weak, Tag](const FInputActionValue&) {
            if (auto* Self = Weak.Get()) Self->HandleInputTagPressed(Tag);
          })));
      Handles.push_back(static_cast<int32>(InInputComponent->BindActionLambda(
          Entry.InputAction.Get(), ETriggerEvent::Completed, [Weak, Tag](const FInputActionValue&) {
            if (auto* Self = Weak.Get()) Self->HandleInputTagReleased(Tag);
          })));
    }
    // Two handles are stored per bound entry, so three usable entries give six. A config with none
    // is recorded too, because FindInputActionFromTag searches the recorded configs, including
    // their native actions.
    RegisteredInputConfigs[Raw] = std::move(Handles);
  }
  OnInputConfigsChanged.Broadcast();
}

void UKestruneAbilitySystemComponent::UnregisterInputConfigs(UKestruneInputComponent* InInputComponent,
                                                             const TArray<TObjectPtr<UKestruneInputConfig>>& InputConfigs) {
  if (!IsLiveComponent(InInputComponent)) return;
  for (const TObjectPtr<UKestruneInputConfig>& Config : InputConfigs) {
    auto It = RegisteredInputConfigs.find(Config.Get());
    // Configs that were not registered are passed over, so the caller may hand in a list that is
    // only partly in use.
    if (It == RegisteredInputConfigs.end()) continue;
    for (int32 Handle : It->second) InInputComponent->RemoveBindingByHandle(static_cast<uint32>(Handle));
    RegisteredInputConfigs.erase(It);
  }
  OnInputConfigsChanged.Broadcast();
}

UInputAction* UKestruneAbilitySystemComponent::FindInputActionFromTag(FGameplayTag Tag) const {
  for (const auto& [Config, Handles] : RegisteredInputConfigs) {
    if (!IsLive(Config)) continue;
    // Ability actions are searched before native ones within a config, and the first exact match
    // wins. Actions bound only through AddToInput are not found here, since they belong to no
    // registered config.
    for (const TArray<FKestruneInputAction>* List : {&Config->AbilityInputActions, &Config->NativeInputActions}) {
      for (const FKestruneInputAction& Entry : *List) {
        if (Entry.InputAction && Entry.InputTag.MatchesTagExact(Tag)) return Entry.InputAction.Get();
      }
    }
  }
  return nullptr;
}

void UKestruneAbilitySystemComponent::AddToInput(FGameplayAbilitySpecHandle InHandle, UQD_AbilityInputAction* InInputAction) {
  static const char* Function = "UKestruneAbilitySystemComponent::AddToInput";
  const FString OwnerName = GetOwner() ? GetOwner()->GetName() : FString("None");
  if (!IsLive(InInputAction)) {
    UE_LOG(LogKestruneAbilitySystem, Warning, "%s InInputAction was nullptr when trying to add an input on %s ", Function,
           *OwnerName);
    return;
  }
  const FGameplayTag Tag = InInputAction->InputTag;
  UKestruneInputComponent* Input = InputComponent.Get();
  // Needs SetupInputComponent to have run with a suitable component; before that the request is
  // logged and dropped, not kept for later.
  if (!IsLiveComponent(Input)) {
    UE_LOG(LogKestruneAbilitySystem, Warning, "%s InputComponent wasn't cached when trying to Input %s on %s", Function,
           *Tag.ToString(), *OwnerName);
    return;
  }
  FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(InHandle);
  if (!Spec) {
    UE_LOG(LogKestruneAbilitySystem, Warning, "%s No AbilitySpec Found when trying to add input %s", Function, *Tag.ToString());
    return;
  }
  UKestruneGameplayAbility* Ability = GetPrimaryGameAbility(*Spec);
  if (!Ability) {
    UGameplayAbility* Instance = Spec->GetPrimaryInstance();
    UE_LOG(LogKestruneAbilitySystem, Warning,
           "%s Wrong type of gameplay ability %s when trying to add input %s, it should derive from KestruneGameplayAbility.",
           Function, Instance ? *Instance->GetName() : "None", *Tag.ToString());
    return;
  }
  auto& Bindings = Ability->GetInputBindings();
  // The same action under the same tag is bound once, so a repeated call returns without a second
  // binding or broadcast. A different action that shares the tag still gets its own pair.
  if (auto It = Bindings.find(Tag); It != Bindings.end()) {
    for (const UKestruneGameplayAbility::FInputBinding& Binding : It->second) {
      if (Binding.Action.Get() == InInputAction) {
        UE_LOG(LogKestruneAbilitySystem, Verbose, "Input %s was already bound on: %s", *Tag.ToString(), *Ability->GetName());
        return;
      }
    }
  }
  if (Tag.IsValid()) {
    TWeakObjectPtr<UKestruneAbilitySystemComponent> Weak(this);
    // Started fires once as the input begins, unlike the Triggered event that the config bindings
    // use.
    const uint32 Pressed = Input->BindActionLambda(InInputAction, ETriggerEvent::Started, [Weak, Tag](const FInputActionValue&) {
      if (auto* Self = Weak.Get()) Self->HandleInputTagPressed(Tag);
    });
    const uint32 Released = Input->BindActionLambda(InInputAction, ETriggerEvent::Completed, [Weak, Tag](const FInputActionValue&) {
      if (auto* Self = Weak.Get()) Self->HandleInputTagReleased(Tag);
    });
    for (uint32 Handle : {Pressed, Released}) {
      if (!IsLive(InInputAction)) {
        UE_LOG(LogKestruneAbilitySystem, Warning, "Trying to add an input action bind handle with an invalid tag");
        continue;
      }
      // Both handles are stored under the tag, so that removal takes away the press and the
      // release callback together. The entry also makes SpecMatchesInputTag accept this ability
      // for the tag.
      Bindings[Tag].push_back({InInputAction, static_cast<int32>(Handle)});
    }
  }
  OnInputAdded.Broadcast(*Spec, InInputAction);
}

void UKestruneAbilitySystemComponent::RemoveFromInput(FGameplayAbilitySpecHandle InHandle,
                                                      const UQD_AbilityInputAction* InInputAction) {
  static const char* Function = "UKestruneAbilitySystemComponent::RemoveFromInput";
  if (!IsLive(InInputAction)) return;
  const FGameplayTag Tag = InInputAction->InputTag;
  FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(InHandle);
  if (!Spec) {
    UE_LOG(LogKestruneAbilitySystem, Warning, "%s No AbilitySpec Found when trying to remove from input", Function);
    return;
  }
  UKestruneGameplayAbility* Ability = GetPrimaryGameAbility(*Spec);
  if (!Ability) {
    UGameplayAbility* Instance = Spec->GetPrimaryInstance();
    UE_LOG(LogKestruneAbilitySystem, Warning,
           "%s Wrong type of gameplay ability %s when trying to remove input %s, it should derive from KestruneGameplayAbility.",
           Function, Instance ? *Instance->GetName() : "None", *Tag.ToString());
    return;
  }
  auto& Bindings = Ability->GetInputBindings();
  if (auto It = Bindings.find(Tag); It != Bindings.end()) {
    if (UKestruneInputComponent* Input = InputComponent.Get(); IsLiveComponent(Input)) {
      const TArray<UKestruneGameplayAbility::FInputBinding> Copy = It->second;
      // The handles mean something only to the component that issued them, so they are removed
      // through the cached input component, and only while it is live.
      for (const auto& Binding : Copy) Input->RemoveBindingByHandle(static_cast<uint32>(Binding.Handle));
    }
  }
  Bindings.erase(Tag);
  OnInputRemoved.Broadcast(*Spec, InInputAction);
  // The release callback has just been unbound and can no longer take the tag out, so a tag still
  // held at this point is dropped by hand.
  if (HeldInputTags.HasTagExact(Tag)) HeldInputTags.RemoveTag(Tag);
}

void UKestruneAbilitySystemComponent::HandleInputTagPressed(FGameplayTag InputTag) {
  HeldInputTags.AddTag(InputTag);
  // Unlike HeldInputTags, this container keeps the tag after a release, until the next processing
  // pass has been able to report it.
  InputTagsPressedSinceProcessing.AddTag(InputTag);
  if (!InputTag.IsValid()) return;
  for (const FGameplayAbilitySpec& Spec : GetActivatableAbilities()) {
    if (Spec.PendingRemove || !SpecMatchesInputTag(Spec, InputTag)) continue;
    // Only notes the handle; activation waits for ProcessAbilityInput. The pressed list is emptied
    // after each pass, while the held list keeps the handle until release.
    AddUnique(InputPressedSpecHandles, Spec.Handle);
    AddUnique(InputHeldSpecHandles, Spec.Handle);
  }
}

void UKestruneAbilitySystemComponent::HandleInputTagReleased(FGameplayTag InputTag) {
  HeldInputTags.RemoveTag(InputTag);
  if (!InputTag.IsValid()) return;
  for (const FGameplayAbilitySpec& Spec : GetActivatableAbilities()) {
    if (Spec.PendingRemove || !SpecMatchesInputTag(Spec, InputTag)) continue;
    AddUnique(InputReleasedSpecHandles, Spec.Handle);
    // The handle stays in the pressed list. A tap that starts and ends between two passes is
    // therefore still seen as a press followed by a release.
    std::erase(InputHeldSpecHandles, Spec.Handle);
  }
}

void UKestruneAbilitySystemComponent::ProcessAbilityInput(float DeltaTime, bool bGamePaused) {
  (void)DeltaTime;
  (void)bGamePaused;
  // Blocked input is dropped, not deferred to the frame the block ends.
  if (HasMatchingGameplayTag(KestruneGameplayTags::TAG_Gameplay_AbilityInputBlocked)) {
    InputPressedSpecHandles.clear();
    InputReleasedSpecHandles.clear();
    InputHeldSpecHandles.clear();
    return;
  }
  if (InputHeldSpecHandles.empty() && InputPressedSpecHandles.empty() && InputReleasedSpecHandles.empty()) {
    // With no handles queued there is still upkeep to do: tags released in the meantime are
    // dropped, leaving those still held.
    if (!InputTagsPressedSinceProcessing.IsEmpty()) InputTagsPressedSinceProcessing = InputTagsPressedSinceProcessing.FilterExact(HeldInputTags);
    return;
  }
  AbilitiesToActivate.clear();
  const FGameplayAbilityActorInfo& ActorInfo = GetAbilityActorInfo();

  for (const FGameplayAbilitySpecHandle& Handle : InputHeldSpecHandles) {
    const FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle);
    // Only WhileInputActive abilities react to being held. Since a release empties the held list,
    // a tap that is over before the pass does not activate such an ability.
    if (!Spec || !HasLiveAbility(*Spec) || !HasPolicy(*Spec, EKestruneAbilityActivationPolicy::WhileInputActive)) continue;
    // On the first pass after a press the spec is inactive and is queued; the pressed loop below
    // then sets InputPressed. On the next pass an active spec gets InputHeld instead. If the
    // ability ends by itself while the input is down, it is queued again.
    if (!Spec->IsActive() || !Spec->InputPressed) {
      AddUnique(AbilitiesToActivate, Handle);
      continue;
    }
    for (UKestruneGameplayAbility* Ability : GameInstances(*Spec)) {
      Ability->InputHeld(Handle, ActorInfo, Ability->GetCurrentActivationInfo());
      Ability->OnInputHeldByTags(HeldInputTags);
    }
  }

  for (const FGameplayAbilitySpecHandle& Handle : InputPressedSpecHandles) {
    FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle);
    if (!Spec || !Spec->Ability) continue;
    Spec->InputPressed = true;
    // A press on a running ability is passed to it as an event and does not start it again. An
    // inactive one is queued only under the OnInputTriggered policy.
    if (Spec->IsActive()) {
      AbilitySpecInputPressed(*Spec);
    } else if (HasPolicy(*Spec, EKestruneAbilityActivationPolicy::OnInputTriggered)) {
      AddUnique(AbilitiesToActivate, Handle);
    }
  }

  // Activation may give or remove abilities, so the list is copied first.
  const TArray<FGameplayAbilitySpecHandle> ToActivate = AbilitiesToActivate;
  // Runs after InputPressed has been set, so an ability can see the press while it activates.
  // AddUnique above limits each handle to one attempt per pass.
  for (const FGameplayAbilitySpecHandle& Handle : ToActivate) TryActivateAbility(Handle, /*bAllowRemoteActivation=*/true);

  // Releases come after activations, so an OnInputTriggered ability that was tapped between two
  // passes starts first and then hears its release in the same pass.
  const TArray<FGameplayAbilitySpecHandle> Released = InputReleasedSpecHandles;
  for (const FGameplayAbilitySpecHandle& Handle : Released) {
    FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle);
    if (!Spec || !HasLiveAbility(*Spec)) continue;
    // Cleared for inactive specs too; otherwise the flag would linger into the next press.
    Spec->InputPressed = false;
    if (!Spec->IsActive()) continue;
    AbilitySpecInputReleased(*Spec);
    if (HasPolicy(*Spec, EKestruneAbilityActivationPolicy::WhileInputActive)) {
      // The release callbacks may have removed the ability, so the spec is found again before it
      // is cancelled. This is what ends a WhileInputActive ability when its input is let go.
      if (FGameplayAbilitySpec* Again = FindAbilitySpecFromHandle(Handle)) CancelAbilitySpec(*Again, nullptr);
    }
  }

  // The held list is left alone on purpose, as its handles stay until their release arrives.
  InputPressedSpecHandles.clear();
  InputReleasedSpecHandles.clear();
  // If A is still held and B was only tapped, A stays and B goes.
  InputTagsPressedSinceProcessing = InputTagsPressedSinceProcessing.FilterExact(HeldInputTags);
}

void UKestruneAbilitySystemComponent::AbilitySpecInputPressed(FGameplayAbilitySpec& Spec) {
  Super::AbilitySpecInputPressed(Spec);
  if (!Spec.IsActive()) return;
  const UGameplayAbility* Primary = Spec.GetPrimaryInstance();
  // An instanced ability keeps its activation info on the instance, so that is preferred; the
  // spec's own info serves when there is no primary instance.
  const FPredictionKey Key = Primary ? Primary->GetCurrentActivationInfo().GetActivationPredictionKey()
                                     : Spec.ActivationInfo.GetActivationPredictionKey();
  // Ability tasks that wait for a press listen to this replicated event, not to the spec's
  // InputPressed flag.
  InvokeReplicatedEvent(EAbilityGenericReplicatedEvent::InputPressed, Spec.Handle, Key);
  for (UKestruneGameplayAbility* Ability : GameInstances(Spec)) Ability->OnInputPressedByTags(HeldInputTags);
}

void UKestruneAbilitySystemComponent::AbilitySpecInputReleased(FGameplayAbilitySpec& Spec) {
  Super::AbilitySpecInputReleased(Spec);
  // The base call runs first and may lead to the ability ending, in which case no release event is
  // sent.
  if (!Spec.IsActive()) return;
  const UGameplayAbility* Primary = Spec.GetPrimaryInstance();
  const FPredictionKey Key = Primary ? Primary->GetCurrentActivationInfo().GetActivationPredictionKey()
                                     : Spec.ActivationInfo.GetActivationPredictionKey();
  InvokeReplicatedEvent(EAbilityGenericReplicatedEvent::InputReleased, Spec.Handle, Key);
  // The released tag has already left HeldInputTags by now, so the tags pressed since processing
  // supply it. If A is pressed on pass 1 and let go before pass 10, A has survived each filter
  // while held, so here the held tags are empty and the union is A.
  FGameplayTagContainer Tags = InputTagsPressedSinceProcessing;
  Tags.AppendTags(HeldInputTags);
  if (Tags.IsEmpty()) return;
  for (UKestruneGameplayAbility* Ability : GameInstances(Spec)) Ability->OnInputReleasedByTags(Tags);
}

// ---- Give and remove ----

void UKestruneAbilitySystemComponent::OnGiveAbility(FGameplayAbilitySpec& Spec) {
  // The listeners the base tells may give abilities and so move the list Spec lives in: what is
  // needed of it is taken first.
  const FGameplayAbilitySpecHandle Handle = Spec.Handle;
  const UKestruneGameplayAbility* Defaults = GameDefaults(Spec);
  Super::OnGiveAbility(Spec);
  // With EnableTickableAbilities on, each game ability is listed even if its class does not tick;
  // TickComponent still checks ShouldTick on the instance, which may differ from the defaults.
  if (Defaults && (Defaults->ShouldTick || EnableTickableAbilities)) {
    AddUnique(TickableSpecHandles, Handle);
    UpdateShouldTick();
  }
}

void UKestruneAbilitySystemComponent::OnRemoveAbility(FGameplayAbilitySpec& Spec) {
  // Bindings are removed before the base call, because they are stored on the instance, which the
  // base may destroy.
  if (UKestruneGameplayAbility* Ability = GetPrimaryGameAbility(Spec)) {
    if (UKestruneInputComponent* Input = InputComponent.Get(); IsLiveComponent(Input)) {
      for (const auto& [Tag, Bindings] : Ability->GetInputBindings()) {
        for (const auto& Binding : Bindings) Input->RemoveBindingByHandle(static_cast<uint32>(Binding.Handle));
      }
    }
  }
  std::erase(TickableSpecHandles, Spec.Handle);
  // Handles left in the pressed or released list need no cleaning here, since ProcessAbilityInput
  // skips those that no longer lead to a spec.
  std::erase(InputHeldSpecHandles, Spec.Handle);
  Super::OnRemoveAbility(Spec);
}

// ---- Effects ----

bool UKestruneAbilitySystemComponent::RemoveActiveGameplayEffect(FActiveGameplayEffectHandle Handle, int32 StacksToRemove) {
  const AActor* Owner = GetOwner();
  // Off the authority nothing is removed and the caller gets false, the same answer as without an
  // owner.
  if (!Owner || Owner->GetLocalRole() != ROLE_Authority) return false;
  return Super::RemoveActiveGameplayEffect(Handle, StacksToRemove);
}

void UKestruneAbilitySystemComponent::OnRemoveGameplayEffect(const FActiveGameplayEffect& Effect) {
  // Listeners get the default object of the effect's class, not the definition in the spec, so
  // they can compare against a class default even if the effect came from another object. Without
  // a definition they get null.
  const UGameplayEffect* Definition = Effect.Spec.Def ? Cast<UGameplayEffect>(Effect.Spec.Def->GetClass()->GetDefaultObject()) : nullptr;
  OnEffectEnded.Broadcast(Definition);
}

// ---- Ticking ----

bool UKestruneAbilitySystemComponent::GetShouldTick() const {
  // UpdateShouldTick is called after a handle is listed, so the first ticking ability can switch
  // the component's tick on.
  return Super::GetShouldTick() || EnableTickableAbilities || !TickableSpecHandles.empty();
}

void UKestruneAbilitySystemComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                                    FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  if (!TickableSpecHandles.empty()) {
    const UWorld* World = GetWorld();
    const float Now = World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
    // Copied, because a ticked ability may give or remove abilities and so change the list during
    // the loop.
    const TArray<FGameplayAbilitySpecHandle> Handles = TickableSpecHandles;
    for (const FGameplayAbilitySpecHandle& Handle : Handles) {
      const FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle);
      const UGameplayAbility* Defaults = Spec ? Spec->GetAbilityDefaults() : nullptr;
      // A non-instanced ability has no object of its own in which to keep NextTickTime.
      if (!Defaults || Defaults->GetInstancingPolicy() == EGameplayAbilityInstancingPolicy::NonInstanced) continue;
      for (UKestruneGameplayAbility* Ability : GameInstances(*Spec)) {
        if (!Ability->ShouldTick || (!Ability->IsActive() && !Ability->ShouldTickWhileInactive)) continue;
        if (Ability->NextTickTime > Now) continue;
        // The next time counts from now, not from when the tick was due, so late frames are not
        // made up for: with an interval of 0.5, a tick at 1.03 puts the next at 1.53 or later.
        Ability->NextTickTime = Now + Ability->TickInterval;
        // Passes the frame's delta, not the time since this ability last ticked.
        Ability->ReceiveTickAbility(DeltaTime);
      }
    }
  }
  OnTickDone.Broadcast(DeltaTime);
}

// ---- Effect, attribute and trigger queries ----

TArray<FQD_AttributeContribution> UKestruneAbilitySystemComponent::GetQualifiedAdditiveAttributeContributions(
    const FGameplayAttribute& Attribute) const {
  TArray<FQD_AttributeContribution> Result;
  // Null when the attribute has no aggregator, in which case the result is empty.
  const FAggregator* Aggregator = GetAggregator(Attribute);
  if (!Attribute.IsValid() || !HasAttributeSetForAttribute(Attribute) || !Aggregator) return Result;
  FAggregatorEvaluateParameters Parameters;
  // Predicted modifiers count only off the authority.
  Parameters.bIncludePredictiveMods = !IsOwnerActorAuthoritative();
  // Has to run before the loop, as it works out the result that Qualifies reads for each modifier.
  Aggregator->EvaluateQualificationForAllMods(Parameters);
  for (const FAggregatorMod& Mod : Aggregator->GetMods()) {
    if (Mod.ModifierOp != EGameplayModOp::Additive || !Mod.Qualifies()) continue;
    const FActiveGameplayEffect* Effect = GetActiveGameplayEffect(Mod.ActiveHandle);
    if (!Effect || Effect->bIsInhibited || Effect->IsPendingRemove) continue;
    auto It = std::find_if(Result.begin(), Result.end(), [&](const FQD_AttributeContribution& C) {
      return C.ActiveGameplayEffectHandle == Mod.ActiveHandle;
    });
    // One entry per active effect: if an effect adds 5 and 3 to the attribute through two
    // modifiers, the result holds a single entry of 8.
    if (It != Result.end()) {
      It->Contribution += Mod.EvaluatedMagnitude;
      continue;
    }
    Result.push_back({Mod.EvaluatedMagnitude, Effect->Spec, Mod.ActiveHandle, true});
  }
  return Result;
}

TArray<FQD_AttributeContribution> UKestruneAbilitySystemComponent::GetAttributeGameplayEffectContributions(
    const FGameplayAttribute& Attribute) const {
  const UStruct* Owner = Attribute.GetAttributeSetClass();
  // Attributes of this set type go through the aggregator, so only modifiers that qualify are
  // counted. For the rest, the loop below asks for each effect's contribution separately.
  if (Owner && Owner->IsChildOf(UQD_BestPerEffectDefModifierAttributeSet::StaticClass())) {
    return GetQualifiedAdditiveAttributeContributions(Attribute);
  }
  TArray<FQD_AttributeContribution> Result;
  for (const FActiveGameplayEffect& Effect : GetActiveGameplayEffects()) {
    // Periodic effects are left out, since they change the base value each time they execute
    // instead of holding a modifier.
    if (Effect.IsPendingRemove || Effect.Spec.GetPeriod() != 0.f) continue;
    const float Contribution = GetGameplayEffectContribution(Effect.Handle, Attribute);
    // Zero means that the effect does not move this attribute, so an unrelated effect adds no
    // entry.
    if (Contribution != 0.f) Result.push_back({Contribution, Effect.Spec, Effect.Handle, true});
  }
  return Result;
}

bool UKestruneAbilitySystemComponent::CanApplyEffectSpecAttributeModifiers(const FGameplayEffectSpecHandle& SpecHandle) const {
  // An empty handle holds nothing that could be afforded.
  if (!SpecHandle.IsValid() || !SpecHandle.Data->Def) return false;
  const FGameplayEffectSpec Spec = *SpecHandle.Data;
  for (const FGameplayModifierInfo& Mod : Spec.Def->Modifiers) {
    // Only additive modifiers can rule the effect out; other operations are not examined.
    if (Mod.ModifierOp != EGameplayModOp::Additive || !Mod.Attribute.IsValid()) continue;
    // An attribute without a set here cannot be afforded either.
    if (!HasAttributeSetForAttribute(Mod.Attribute)) return false;
    // Uses the current value and the magnitude at the spec's level. With 30 available, a modifier
    // of -30 leaves 0 and passes, while -31 gives -1 and fails.
    const float Sum = GetNumericAttribute(Mod.Attribute) + Mod.ModifierMagnitude.GetValueAtLevel(Spec.Level);
    if (!(Sum >= 0.f)) return false;  // a NaN sum fails too
  }
  return true;
}

bool UKestruneAbilitySystemComponent::SetTimedEffectRemainingDuration(FActiveGameplayEffectHandle Handle,
                                                                      float RemainingSeconds) {
  // Zero, negative, infinite and NaN times are refused, so this cannot be used to end an effect or
  // to make it endless.
  if (!IsOwnerActorAuthoritative() || !std::isfinite(RemainingSeconds) || RemainingSeconds <= 0.f) return false;
  FActiveGameplayEffect* Effect = GetActiveGameplayEffectMutable(Handle);
  // Lets through only effects that already have a positive duration; instant and infinite ones are
  // refused.
  if (!Effect || Effect->IsPendingRemove || !(Effect->Spec.GetDuration() > 0.f)) return false;
  // SetDuration leaves a locked duration as it is, so the lock is lifted first; the true passed
  // below locks the new value again.
  Effect->Spec.bDurationLocked = false;
  // The total is measured from the start time, so the time already spent is added. An effect
  // started at 100, with the time now 104 and 10 seconds wanted, gets a duration of 14.
  Effect->Spec.SetDuration(static_cast<float>(GetWorldTime() - Effect->StartWorldTime + RemainingSeconds), true);
  RestartActiveGameplayEffectDuration(Handle);
  return true;
}

void UKestruneAbilitySystemComponent::RegisterGameplayTagEventCallback(FGameplayTag InTag, EGameplayTagEventType InEventType,
                                                                       UObject* InObject, FName InFunctionName) {
  if (!IsValid(InObject)) return;
  // Object and function name identify a registration, so registering the pair again replaces the
  // earlier record instead of calling the function twice.
  UnregisterGameplayTagEventCallback(InTag, InEventType, InObject, InFunctionName);
  TWeakObjectPtr<UObject> Weak(InObject);
  const FDelegateHandle Handle =
      RegisterGameplayTagEvent(InTag, InEventType).AddLambda([Weak, InFunctionName](const FGameplayTag Tag, int32 Count) {
        // The function is looked up by name at each event through a weak pointer, so a destroyed
        // object or a missing function makes the event do nothing.
        UObject* Target = Weak.Get();
        UFunction* Function = IsValid(Target) ? Target->FindFunction(InFunctionName) : nullptr;
        if (!Function) return;
        // The handler takes (tag, count), the tag alone, or nothing.
        FValueBuffer Parms(Function);
        const auto& Props = Function->GetOwnProperties();
        // A parameter is filled only if its kind fits its position, a struct first and an integer
        // second.
        if (Props.size() >= 1 && CastField<FStructProperty>(Props[0])) {
          Props[0]->CopySingleValue(Props[0]->ContainerPtrToValuePtr<void>(Parms.Get()), &Tag);
        }
        if (Props.size() >= 2 && CastField<FIntProperty>(Props[1])) {
          Props[1]->CopySingleValue(Props[1]->ContainerPtrToValuePtr<void>(Parms.Get()), &Count);
        }
        Target->ProcessEvent(Function, Parms.Get());
      });
  // The tag and type are stored with the handle, because unregistering needs all three.
  TagEventRegistrations.push_back({InObject, InFunctionName, InTag, InEventType, Handle});
}

void UKestruneAbilitySystemComponent::UnregisterGameplayTagEventCallback(FGameplayTag InTag, EGameplayTagEventType InEventType,
                                                                         UObject* InObject, FName InFunctionName) {
  (void)InTag;
  (void)InEventType;
  // Each record is unbound from the tag and type it was made with.
  for (int32 Index = Num(TagEventRegistrations) - 1; Index >= 0; --Index) {
    FTagEventRegistration& Record = TagEventRegistrations[static_cast<size_t>(Index)];
    // Records whose object has died are cleared out too, whichever object the call was made for.
    const bool bStale = !Record.Object.IsValid();
    if (!bStale && (Record.Object.Get() != InObject || Record.FunctionName != InFunctionName)) continue;
    UnregisterGameplayTagEvent(Record.Handle, Record.Tag, Record.EventType);
    // The loop runs from the end, so erasing a record does not shift those still to be visited.
    TagEventRegistrations.erase(TagEventRegistrations.begin() + Index);
  }
}

bool UKestruneAbilitySystemComponent::GetAbilitiesThatRespondsToTrigger(FGameplayTag Tag, EGameplayAbilityTriggerSource SourceType,
                                                                        TArray<UKestruneGameplayAbility*>& OutAbilities) const {
  OutAbilities.clear();
  for (const FGameplayAbilitySpec& Spec : GetActivatableAbilities()) {
    const UGameplayAbility* Defaults = Spec.GetAbilityDefaults();
    // This query returns instances, which non-instanced abilities do not have.
    // HasAbilityThatRespondsToTrigger does consider them, through their defaults.
    if (!Defaults || Defaults->GetInstancingPolicy() == EGameplayAbilityInstancingPolicy::NonInstanced) continue;
    for (UKestruneGameplayAbility* Ability : GameInstances(Spec)) {
      if (Ability->HasAbilityTrigger(Tag, SourceType)) AddUnique(OutAbilities, Ability);
    }
  }
  return !OutAbilities.empty();
}

UKestruneGameplayAbility* UKestruneAbilitySystemComponent::GetAbilityInstanceThatRespondsToTrigger(
    FGameplayTag Tag, EGameplayAbilityTriggerSource SourceType) const {
  TArray<UKestruneGameplayAbility*> Abilities;
  // If several respond, the last one found is returned; a true result means that the list is not
  // empty, so back is valid.
  return GetAbilitiesThatRespondsToTrigger(Tag, SourceType, Abilities) ? Abilities.back() : nullptr;
}

bool UKestruneAbilitySystemComponent::HasAbilityThatRespondsToTrigger(FGameplayTag Tag,
                                                                      EGameplayAbilityTriggerSource SourceType) const {
  // A blocked tag counts as having no responder, a test that the two instance queries above do not
  // make.
  if (AreAbilityTagsBlocked(FGameplayTagContainer(Tag))) return false;
  if (GetBlockedAbilityTags().GetTagCount(Tag) > 0) return false;
  for (const FGameplayAbilitySpec& Spec : GetActivatableAbilities()) {
    const UGameplayAbility* Candidate = Spec.GetPrimaryInstance();
    // Falls back to the class defaults, so an ability that has not been instanced yet can still
    // answer.
    if (!Candidate) Candidate = Spec.GetAbilityDefaults();
    const auto* Ability = Cast<UKestruneGameplayAbility>(Candidate);
    if (IsLive(Ability) && Ability->HasAbilityTrigger(Tag, SourceType)) return true;
  }
  return false;
}

std::optional<float> UKestruneAbilitySystemComponent::GetActiveGameplayEffectLevel(FActiveGameplayEffectHandle Handle) const {
  // An unknown handle gives no value at all, which keeps it apart from any real level.
  if (const FActiveGameplayEffect* Effect = GetActiveGameplayEffect(Handle)) return Effect->Spec.GetLevel();
  return std::nullopt;
}

bool UKestruneAbilitySystemComponent::TryGetGameplayAttributeValue(FGameplayAttribute Attribute, float& FoundValue) const {
  // On false, FoundValue keeps what the caller put there, so a missing set can be told from an
  // attribute whose value is 0.
  if (!HasAttributeSetForAttribute(Attribute)) return false;
  FoundValue = GetNumericAttribute(Attribute);
  return true;
}
