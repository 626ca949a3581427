#pragma once
// The game's ability system component. It grants the ability sets of its character's settings
// asset once, on the authority; binds input by gameplay tags (input configurations and per-
// ability input actions) into pressed, held and released lists processed once per frame under
// the abilities' activation policies; ticks abilities that ask for it; and answers the game's
// queries about effects, attributes and triggers.

#include "Abilities/AngelscriptAbilitySystemComponent.h"
#include "KestruneGame/Core/QD_ActorComponent.h"
#include "KestruneGame/GAS/AbilitySystemComponentDataAsset.h"
#include "KestruneGame/Data/KestruneInputComponent.h"
#include "Object/Delegates.h"

class UInputAction;
class UEnhancedInputComponent;
class UKestruneGameplayAbility;
class UKestruneInputConfig;
class UQD_AbilityInputAction;

#include <optional>

// One active effect's contribution to one attribute.
struct FQD_AttributeContribution {
  QD_STRUCT(FQD_AttributeContribution)
  float Contribution = 0.f;
  FGameplayEffectSpec GameplayEffectSpec;
  std::optional<FActiveGameplayEffectHandle> ActiveGameplayEffectHandle;
  bool DoesQualify = true;
};

DECLARE_MULTICAST_DELEGATE_OneParam(FOnKestruneEffectEnded, const UGameplayEffect*);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnKestruneAttributeModifiersChanged, FGameplayAttribute);
DECLARE_MULTICAST_DELEGATE(FOnKestruneInputConfigsChanged);
DECLARE_MULTICAST_DELEGATE_TwoParams(FOnKestruneInputChanged, const FGameplayAbilitySpec&, const UQD_AbilityInputAction*);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnKestruneTickDone, float);

class UKestruneAbilitySystemComponent : public UAngelscriptAbilitySystemComponent, public IQD_ActorComponentInterface {
  QD_CLASS(UKestruneAbilitySystemComponent, UAngelscriptAbilitySystemComponent)

 public:
  UKestruneAbilitySystemComponent();

  // ---- Settings asset and granting ----
  // Finds the owner's ability settings asset once and keeps it; whether there is one.
  bool CacheAbilitySystemDataAsset();
  bool CacheDataAsset() override { return CacheAbilitySystemDataAsset(); }
  void OnOwnerPreInitializeComponents() override {}
  void OnOwnerPostInitializeComponents() override {}
  // Grants the settings asset's sets and blocks its default tags; false (nothing done) when
  // granted already, without authority or without a settings asset.
  bool TryGrantDataAssetAbilities();
  bool HasGrantedDataAssetAbilities() const { return bDataAssetAbilitiesGranted; }
  // Tries every on-spawn ability again, last given first.
  void ReactivateOnSpawnAbilities();
  UAbilitySystemComponentDataAsset* GetAbilitySystemDataAsset() const { return AbilitySystemComponentDataAsset.Get(); }
  const FGameplayTagContainer& GetDefaultBlockedTags() const { return DefaultBlockedTags; }

  // ---- Input ----
  // The owner hands over its input component (the character does when it sets up input).
  void SetupInputComponent(UEnhancedInputComponent* Component);
  void RegisterInputConfigs(UKestruneInputComponent* InInputComponent, const TArray<TObjectPtr<UKestruneInputConfig>>& InputConfigs);
  void UnregisterInputConfigs(UKestruneInputComponent* InInputComponent, const TArray<TObjectPtr<UKestruneInputConfig>>& InputConfigs);
  void AddToInput(FGameplayAbilitySpecHandle InHandle, UQD_AbilityInputAction* InInputAction);
  void RemoveFromInput(FGameplayAbilitySpecHandle InHandle, const UQD_AbilityInputAction* InInputAction);
  UInputAction* FindInputActionFromTag(FGameplayTag Tag) const;
  void HandleInputTagPressed(FGameplayTag InputTag);
  void HandleInputTagReleased(FGameplayTag InputTag);
  // The frame's pass over the queued input, run once per frame after input processing.
  void ProcessAbilityInput(float DeltaTime, bool bGamePaused);
  void AbilitySpecInputPressed(FGameplayAbilitySpec& Spec) override;
  void AbilitySpecInputReleased(FGameplayAbilitySpec& Spec) override;
  const FGameplayTagContainer& GetHeldInputTags() const { return HeldInputTags; }
  UKestruneInputComponent* GetInputComponent() const { return InputComponent.Get(); }
  // Script event: the owner handed over its input component.
  virtual void ReceiveSetupInput(UEnhancedInputComponent* Component) {}

  // ---- Blocking ----
  void BlockTag(FGameplayTag Tag) { BlockAbilitiesWithTags(FGameplayTagContainer(Tag)); }
  void BlockTags(FGameplayTagContainer Tags) { BlockAbilitiesWithTags(Tags); }
  void UnblockTag(FGameplayTag Tag) { UnBlockAbilitiesWithTags(FGameplayTagContainer(Tag)); }
  void UnblockTags(FGameplayTagContainer Tags) { UnBlockAbilitiesWithTags(Tags); }

  // ---- Effects, attributes and triggers ----
  // Only the authority removes effects.
  bool RemoveActiveGameplayEffect(FActiveGameplayEffectHandle Handle, int32 StacksToRemove = -1) override;
  TArray<FQD_AttributeContribution> GetAttributeGameplayEffectContributions(const FGameplayAttribute& Attribute) const;
  // Per active effect, the add-to-base modifiers that qualify now (one entry per effect).
  TArray<FQD_AttributeContribution> GetQualifiedAdditiveAttributeContributions(const FGameplayAttribute& Attribute) const;
  // Whether every add-to-base modifier of the effect spec leaves its attribute at 0 or more.
  bool CanApplyEffectSpecAttributeModifiers(const FGameplayEffectSpecHandle& SpecHandle) const;
  // Sets what remains of a timed effect; false for a non-finite or non-positive time, an unknown
  // or ending effect, an effect without a duration, or without authority.
  bool SetTimedEffectRemainingDuration(FActiveGameplayEffectHandle Handle, float RemainingSeconds);
  // Binds InFunctionName on InObject (called by name with the tag and its new count) to a tag
  // event; one binding per object and function, whatever tag it was bound under before.
  void RegisterGameplayTagEventCallback(FGameplayTag InTag, EGameplayTagEventType InEventType, UObject* InObject,
                                        FName InFunctionName);
  void UnregisterGameplayTagEventCallback(FGameplayTag InTag, EGameplayTagEventType InEventType, UObject* InObject,
                                          FName InFunctionName);
  bool GetAbilitiesThatRespondsToTrigger(FGameplayTag Tag, EGameplayAbilityTriggerSource SourceType,
                                         TArray<UKestruneGameplayAbility*>& OutAbilities) const;
  UKestruneGameplayAbility* GetAbilityInstanceThatRespondsToTrigger(FGameplayTag Tag, EGameplayAbilityTriggerSource SourceType) const;
  bool HasAbilityThatRespondsToTrigger(FGameplayTag Tag, EGameplayAbilityTriggerSource SourceType) const;
  bool IsActiveGameplayEffect(FActiveGameplayEffectHandle Handle) const { return Handle.IsValid() && GetActiveGameplayEffect(Handle); }
  std::optional<float> GetActiveGameplayEffectLevel(FActiveGameplayEffectHandle Handle) const;
  void ApplyModMagnitudeToAttribute(FGameplayAttribute Attribute, EGameplayModOp ModifierOp, float ModifierMagnitude) {
    ApplyModToAttribute(Attribute, ModifierOp, ModifierMagnitude);
  }
  void SetAttributeBase(FGameplayAttribute Attribute, float Value) { SetNumericAttributeBase(Attribute, Value); }
  float GetGameplayAttributeBaseValue(FGameplayAttribute Attribute) const { return GetNumericAttributeBase(Attribute); }
  float GetGameplayAttributeCurrentValue(FGameplayAttribute Attribute) const { return GetNumericAttribute(Attribute); }
  bool TryGetGameplayAttributeValue(FGameplayAttribute Attribute, float& FoundValue) const;
  void SetGEReplicationMode(EGameplayEffectReplicationMode Mode) { SetReplicationMode(Mode); }

  // ---- Ticking ----
  void BeginPlay() override;
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
  bool GetShouldTick() const override;

  FOnKestruneEffectEnded OnEffectEnded;
  FOnKestruneAttributeModifiersChanged OnAttributeModifiersChanged;
  FOnKestruneInputConfigsChanged OnInputConfigsChanged;
  FOnKestruneInputChanged OnInputAdded;
  FOnKestruneInputChanged OnInputRemoved;
  FOnKestruneTickDone OnTickDone;
  bool GrantAbilitiesOnBeginPlay = true;
  TObjectPtr<UAbilitySystemComponentDataAsset> AbilitySystemComponentDataAsset;
  TObjectPtr<UKestruneInputComponent> InputComponent;
  bool EnableTickableAbilities = false;

 protected:
  void OnGiveAbility(FGameplayAbilitySpec& Spec) override;
  void OnRemoveAbility(FGameplayAbilitySpec& Spec) override;
  void OnRemoveGameplayEffect(const FActiveGameplayEffect& Effect) override;

 private:
  void GrantDataAssetSets();
  // The ability spec's primary instance when it is a live game ability (per-actor abilities only).
  static UKestruneGameplayAbility* GetPrimaryGameAbility(const FGameplayAbilitySpec& Spec);
  static bool SpecMatchesInputTag(const FGameplayAbilitySpec& Spec, const FGameplayTag& Tag);
  // Abilities that may tick, so an idle tick walks no other spec.
  void RefreshTickableSpecs();

  TArray<FGameplayAbilitySpecHandle> InputPressedSpecHandles;
  TArray<FGameplayAbilitySpecHandle> InputReleasedSpecHandles;
  TArray<FGameplayAbilitySpecHandle> InputHeldSpecHandles;
  TArray<FGameplayAbilitySpecHandle> AbilitiesToActivate;
  TMap<UKestruneInputConfig*, TArray<int32>> RegisteredInputConfigs;
  FGameplayTagContainer DefaultBlockedTags;
  FGameplayTagContainer HeldInputTags;
  FGameplayTagContainer InputTagsPressedSinceProcessing;
  bool bDataAssetAbilitiesGranted = false;
  TArray<FGameplayAbilitySpecHandle> TickableSpecHandles;
  struct FTagEventRegistration {
    TWeakObjectPtr<UObject> Object;
    FName FunctionName;
    // Kept, so a later registration under another tag unbinds this one from its own tag.
    FGameplayTag Tag;
    EGameplayTagEventType EventType = EGameplayTagEventType::NewOrRemoved;
    FDelegateHandle Handle;
  };
  TArray<FTagEventRegistration> TagEventRegistrations;
};
