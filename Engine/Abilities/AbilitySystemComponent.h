#pragma once
// UAbilitySystemComponent: an actor's abilities, effects, attributes and owned tags.
//
// Abilities are given on the authority as specs; the specs replicate to the owner's machines,
// which make their own instances. Activation follows the ability's net execution policy: a
// client asks the server (ServerTryActivateAbility), predicting LocalPredicted abilities with a
// key the server echoes; the server checks the request against the ability spec it holds. Cancels and
// ends of replicated activations are sent to the other side. Input events and target data
// travel keyed by (spec handle, prediction key). Nothing predicted is rolled back.

#include <memory>
#include <unordered_map>

#include "Abilities/AttributeSet.h"
#include "Abilities/GameplayAbility.h"
#include "Abilities/GameplayEffect.h"
#include "Abilities/GameplayEffectAggregator.h"
#include "Abilities/GameplayTagCountContainer.h"
#include "Object/Delegates.h"
#include "Tags/GameplayTagContainer.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"

class UAbilityTask;

// What a spec replicates to the owner: enough to make the ability there.
struct FGameplayAbilitySpecReplicated {
  QD_STRUCT(FGameplayAbilitySpecReplicated)
  FGameplayAbilitySpecHandle Handle;
  TSubclassOf<UGameplayAbility> Ability;
  int32 Level = 1;
  int32 InputID = -1;
  FGameplayTagContainer DynamicAbilityTags;
  bool operator==(const FGameplayAbilitySpecReplicated& Other) const = default;
};

struct FAbilityEndedData {
  UGameplayAbility* AbilityThatEnded = nullptr;
  FGameplayAbilitySpecHandle AbilitySpecHandle;
  bool bReplicateEndAbility = false;
  bool bWasCancelled = false;
};

DECLARE_MULTICAST_DELEGATE_OneParam(FGenericAbilityDelegate, UGameplayAbility*);
DECLARE_MULTICAST_DELEGATE_OneParam(FAbilityEnded, const FAbilityEndedData&);
DECLARE_MULTICAST_DELEGATE_TwoParams(FAbilityFailedDelegate, const UGameplayAbility*, const FGameplayTagContainer&);
DECLARE_MULTICAST_DELEGATE_TwoParams(FAbilityTargetDataSetDelegate, const FGameplayAbilityTargetDataHandle&, FGameplayTag);
DECLARE_MULTICAST_DELEGATE(FAbilityReplicatedEventDelegate);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnGameplayEffectRemoved, const FActiveGameplayEffect&);
// (the component that applied the effect, the applied effect spec, its active handle)
DECLARE_MULTICAST_DELEGATE_ThreeParams(FOnGameplayEffectAppliedDelegate, UAbilitySystemComponent*, const FGameplayEffectSpec&,
                                       FActiveGameplayEffectHandle);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnActiveGameplayEffectRemoved_Info, const FGameplayEffectRemovalInfo&);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnGameplayAttributeValueChange, const FOnAttributeChangeData&);

class UAbilitySystemComponent : public UActorComponent {
  QD_CLASS(UAbilitySystemComponent, UActorComponent)

 public:
  UAbilitySystemComponent();

  // ---- Attributes ----
  // Adds a set (usually a default sub-object of the owner) once.
  void AddAttributeSetSubobject(UAttributeSet* Set);
  void RemoveSpawnedAttribute(UAttributeSet* Set);
  const TArray<TObjectPtr<UAttributeSet>>& GetSpawnedAttributes() const { return SpawnedAttributes; }
  // Every attribute of every held set, in set order and declaration order.
  void GetAllAttributes(TArray<FGameplayAttribute>& OutAttributes) const;
  bool HasAttributeSetForAttribute(const FGameplayAttribute& Attribute) const;
  // 0 for an attribute of no held set.
  float GetNumericAttributeBase(const FGameplayAttribute& Attribute) const;
  float GetNumericAttribute(const FGameplayAttribute& Attribute) const;
  void SetNumericAttributeBase(const FGameplayAttribute& Attribute, float NewBaseValue);
  // Applies a modifier to the attribute's base value.
  void ApplyModToAttribute(const FGameplayAttribute& Attribute, EGameplayModOp ModifierOp, float ModifierMagnitude);

  // ---- Granting (authority only; an invalid handle otherwise) ----
  FGameplayAbilitySpecHandle GiveAbility(const FGameplayAbilitySpec& Spec);
  // Gives the ability, activates it once (with the event data) and clears it when that
  // activation ends. Invalid (and nothing kept) when it could not activate.
  FGameplayAbilitySpecHandle GiveAbilityAndActivateOnce(FGameplayAbilitySpec& Spec,
                                                         const FGameplayEventData* GameplayEventData = nullptr);
  // Removes the ability (ending its activations); deferred while the list is being walked.
  void ClearAbility(const FGameplayAbilitySpecHandle& Handle);
  void ClearAllAbilities();
  const TArray<FGameplayAbilitySpec>& GetActivatableAbilities() const { return ActivatableAbilities; }
  TArray<FGameplayAbilitySpec>& GetActivatableAbilities() { return ActivatableAbilities; }
  void GetAllAbilities(TArray<FGameplayAbilitySpecHandle>& OutAbilityHandles) const;
  // What was given under the handle; none once removed or never given. Pending additions
  // (given while the list was being walked) are found too.
  FGameplayAbilitySpec* FindAbilitySpecFromHandle(FGameplayAbilitySpecHandle Handle);
  const FGameplayAbilitySpec* FindAbilitySpecFromHandle(FGameplayAbilitySpecHandle Handle) const;
  FGameplayAbilitySpec* FindAbilitySpecFromClass(TSubclassOf<UGameplayAbility> AbilityClass);

  // ---- Activation ----
  // Activates the ability given under the handle; false when it did not start here. A client
  // asks the server for abilities that run there; with bAllowRemoteActivation false it only
  // runs what it may run locally.
  bool TryActivateAbility(FGameplayAbilitySpecHandle Handle, bool bAllowRemoteActivation = true);
  // Every given ability with a matching asset tag (all, not one).
  bool TryActivateAbilitiesByTag(const FGameplayTagContainer& Tags, bool bAllowRemoteActivation = true);
  bool TryActivateAbilityByClass(TSubclassOf<UGameplayAbility> AbilityClass, bool bAllowRemoteActivation = true);
  // Triggers the abilities that listen for the event tag (or a parent of it) on this machine;
  // returns how many activated.
  int32 HandleGameplayEvent(FGameplayTag EventTag, const FGameplayEventData* Payload);

  // ---- Cancel and end ----
  void CancelAbilityHandle(const FGameplayAbilitySpecHandle& Handle);
  void CancelAbilitySpec(FGameplayAbilitySpec& Spec, UGameplayAbility* Ignore);
  // Cancels the activations of abilities with any of the tags (all abilities when none given).
  void CancelAbilities(const FGameplayTagContainer* WithTags = nullptr, const FGameplayTagContainer* WithoutTags = nullptr,
                       UGameplayAbility* Ignore = nullptr);
  void CancelAllAbilities(UGameplayAbility* Ignore = nullptr);
  // Ends one activation of the ability spec (what an ability's EndAbility reports).
  virtual void NotifyAbilityEnded(FGameplayAbilitySpecHandle Handle, UGameplayAbility* Ability, bool bWasCancelled);

  // ---- Blocking ----
  void BlockAbilitiesWithTags(const FGameplayTagContainer& Tags) { BlockedAbilityTags.UpdateTagCount(Tags, 1); }
  void UnBlockAbilitiesWithTags(const FGameplayTagContainer& Tags) { BlockedAbilityTags.UpdateTagCount(Tags, -1); }
  // Any of the tags (or a parent of them) is blocked.
  bool AreAbilityTagsBlocked(const FGameplayTagContainer& Tags) const;
  const FGameplayTagCountContainer& GetBlockedAbilityTags() const { return BlockedAbilityTags; }
  // Applies an activating ability's block and cancel tags (and takes the block back when false).
  void ApplyAbilityBlockAndCancelTags(const FGameplayTagContainer& AbilityTags, UGameplayAbility* RequestingAbility,
                                      bool bEnableBlockTags, const FGameplayTagContainer& BlockTags,
                                      bool bExecuteCancelTags, const FGameplayTagContainer& CancelTags);

  // ---- Input ----
  // A press or release of the input bound to an ability: the flag, then the instances.
  virtual void AbilitySpecInputPressed(FGameplayAbilitySpec& Spec);
  virtual void AbilitySpecInputReleased(FGameplayAbilitySpec& Spec);

  // ---- Generic replicated events and target data, keyed by (handle, prediction key) ----
  // Fires the event here (and marks it, for a listener that binds later).
  bool InvokeReplicatedEvent(EAbilityGenericReplicatedEvent EventType, FGameplayAbilitySpecHandle AbilityHandle,
                             FPredictionKey AbilityOriginalPredictionKey);
  FAbilityReplicatedEventDelegate& AbilityReplicatedEventDelegate(EAbilityGenericReplicatedEvent EventType,
                                                                   FGameplayAbilitySpecHandle AbilityHandle,
                                                                   FPredictionKey AbilityOriginalPredictionKey);
  // Calls Callback at once when the event already came; true then.
  bool CallReplicatedEventDelegateIfSet(EAbilityGenericReplicatedEvent EventType, FGameplayAbilitySpecHandle AbilityHandle,
                                        FPredictionKey AbilityOriginalPredictionKey);
  void ConsumeGenericReplicatedEvent(EAbilityGenericReplicatedEvent EventType, FGameplayAbilitySpecHandle AbilityHandle,
                                     FPredictionKey AbilityOriginalPredictionKey);
  // Client to server: an input or generic event of an activation.
  void ServerSetReplicatedEvent(uint8 EventType, FGameplayAbilitySpecHandle AbilityHandle,
                                FPredictionKey AbilityOriginalPredictionKey, FPredictionKey CurrentPredictionKey);
  FAbilityTargetDataSetDelegate& AbilityTargetDataSetDelegate(FGameplayAbilitySpecHandle AbilityHandle,
                                                               FPredictionKey AbilityOriginalPredictionKey);
  // Client to server: target data of an activation; the server stores it and fires the delegate.
  void ServerSetReplicatedTargetData(FGameplayAbilitySpecHandle AbilityHandle, FPredictionKey AbilityOriginalPredictionKey,
                                     FGameplayAbilityTargetDataHandle ReplicatedTargetDataHandle, FGameplayTag ApplicationTag,
                                     FPredictionKey CurrentPredictionKey);
  // The stored target data of (handle, key), none when there is none.
  const FGameplayAbilityTargetDataHandle* GetReplicatedTargetData(FGameplayAbilitySpecHandle AbilityHandle,
                                                                  FPredictionKey AbilityOriginalPredictionKey) const;
  bool CallReplicatedTargetDataDelegatesIfSet(FGameplayAbilitySpecHandle AbilityHandle,
                                              FPredictionKey AbilityOriginalPredictionKey);
  void ConsumeClientReplicatedTargetData(FGameplayAbilitySpecHandle AbilityHandle,
                                         FPredictionKey AbilityOriginalPredictionKey);
  // The key of the prediction window open now (see FScopedPredictionWindow).
  FPredictionKey GetPredictionKeyForNewAction() const { return ScopedPredictionKey; }
  FPredictionKey ScopedPredictionKey;

  // ---- Remote calls (reflected; validate everything) ----
  void ServerTryActivateAbility(FGameplayAbilitySpecHandle AbilityToActivate, bool InputPressed,
                                FPredictionKey PredictionKey);
  void ClientActivateAbilitySucceed(FGameplayAbilitySpecHandle AbilityToActivate, FPredictionKey PredictionKey);
  void ClientActivateAbilityFailed(FGameplayAbilitySpecHandle AbilityToActivate, FPredictionKey PredictionKey);
  void ServerEndAbility(FGameplayAbilitySpecHandle AbilityToEnd, FPredictionKey PredictionKey);
  void ClientEndAbility(FGameplayAbilitySpecHandle AbilityToEnd, FPredictionKey PredictionKey);
  void ServerCancelAbility(FGameplayAbilitySpecHandle AbilityToCancel, FPredictionKey PredictionKey);
  void ClientCancelAbility(FGameplayAbilitySpecHandle AbilityToCancel, FPredictionKey PredictionKey);

  // ---- Effects ----
  FActiveGameplayEffectHandle ApplyGameplayEffectToSelf(const UGameplayEffect* GameplayEffect, float Level,
                                                        const FGameplayEffectContextHandle& EffectContext,
                                                        FPredictionKey PredictionKey = FPredictionKey());
  FActiveGameplayEffectHandle ApplyGameplayEffectToSelf(TSubclassOf<UGameplayEffect> EffectClass, float Level = 1.f);
  FActiveGameplayEffectHandle ApplyGameplayEffectSpecToSelf(const FGameplayEffectSpec& Spec,
                                                            FPredictionKey PredictionKey = FPredictionKey());
  FGameplayEffectContextHandle MakeEffectContext() const;
  // Removes StacksToRemove stacks (-1: all); false when nothing was removed.
  virtual bool RemoveActiveGameplayEffect(FActiveGameplayEffectHandle Handle, int32 StacksToRemove = -1);
  const FActiveGameplayEffect* GetActiveGameplayEffect(FActiveGameplayEffectHandle Handle) const;
  FActiveGameplayEffect* GetActiveGameplayEffectMutable(FActiveGameplayEffectHandle Handle);
  // Re-arms a timed effect after its spec's duration changed (the end time follows the effect spec).
  void RestartActiveGameplayEffectDuration(FActiveGameplayEffectHandle Handle);
  // The aggregator of an attribute that has modifiers, or none.
  FAggregator* GetAggregator(const FGameplayAttribute& Attribute) const;
  // The evaluation parameters of this component's own view: its owned tags as target tags.
  FAggregatorEvaluateParameters MakeEvaluationParameters() const;
  // How much the effect changes the attribute's value now.
  float GetGameplayEffectContribution(FActiveGameplayEffectHandle Handle, const FGameplayAttribute& Attribute) const;
  // The world time active effects are timed by.
  double GetWorldTime() const;
  const TArray<FActiveGameplayEffect>& GetActiveGameplayEffects() const { return ActiveGameplayEffects; }
  // The classes of the effects applied so far, in order.
  const TArray<TSubclassOf<UGameplayEffect>>& GetAppliedEffectClasses() const { return AppliedEffectClasses; }
  FOnGameplayEffectRemoved OnAnyGameplayEffectRemovedDelegate;
  // An effect with a duration was added to this component's active effects.
  FOnGameplayEffectAppliedDelegate OnActiveGameplayEffectAddedDelegateToSelf;
  // The removal event of one active effect; none when no such effect is active.
  FOnActiveGameplayEffectRemoved_Info* OnGameplayEffectRemoved_InfoDelegate(FActiveGameplayEffectHandle Handle);
  // Fired whenever the attribute's current value changes.
  FOnGameplayAttributeValueChange& GetGameplayAttributeValueChangeDelegate(const FGameplayAttribute& Attribute);

  // ---- Owned tags ----
  void AddLooseGameplayTag(const FGameplayTag& Tag, int32 Count = 1);
  void RemoveLooseGameplayTag(const FGameplayTag& Tag, int32 Count = 1);
  void AddLooseGameplayTags(const FGameplayTagContainer& Tags, int32 Count = 1);
  void RemoveLooseGameplayTags(const FGameplayTagContainer& Tags, int32 Count = 1);
  void GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const {
    TagContainer.AppendTags(OwnedTags.GetExplicitGameplayTags());
  }
  const FGameplayTagContainer& GetOwnedGameplayTags() const { return OwnedTags.GetExplicitGameplayTags(); }
  bool HasMatchingGameplayTag(const FGameplayTag& Tag) const { return OwnedTags.HasMatchingGameplayTag(Tag); }
  bool HasAnyMatchingGameplayTags(const FGameplayTagContainer& Tags) const { return OwnedTags.HasAnyMatchingGameplayTags(Tags); }
  bool HasAllMatchingGameplayTags(const FGameplayTagContainer& Tags) const { return OwnedTags.HasAllMatchingGameplayTags(Tags); }
  int32 GetTagCount(const FGameplayTag& Tag) const { return OwnedTags.GetTagCount(Tag); }
  FOnGameplayEffectTagCountChanged& RegisterGameplayTagEvent(FGameplayTag Tag,
                                                             EGameplayTagEventType EventType = EGameplayTagEventType::NewOrRemoved) {
    return OwnedTags.RegisterGameplayTagEvent(Tag, EventType);
  }
  bool UnregisterGameplayTagEvent(FDelegateHandle DelegateHandle, FGameplayTag Tag,
                                  EGameplayTagEventType EventType = EGameplayTagEventType::NewOrRemoved) {
    return OwnedTags.RegisterGameplayTagEvent(Tag, EventType).Remove(DelegateHandle);
  }

  // ---- Actor info ----
  virtual void InitAbilityActorInfo(AActor* InOwnerActor, AActor* InAvatarActor);
  virtual void ClearActorInfo();
  AActor* GetOwnerActor() const { return AbilityActorInfo.OwnerActor.Get(); }
  AActor* GetAvatarActor() const { return AbilityActorInfo.AvatarActor.Get(); }
  const FGameplayAbilityActorInfo& GetAbilityActorInfo() const { return AbilityActorInfo; }
  bool IsOwnerActorAuthoritative() const;

  // How much of the gameplay effects' state replicates.
  enum class EGameplayEffectReplicationMode : uint8 { Minimal, Mixed, Full };
  void SetReplicationMode(EGameplayEffectReplicationMode NewMode) { ReplicationMode = NewMode; }
  EGameplayEffectReplicationMode GetReplicationMode() const { return ReplicationMode; }

  // ---- Notifications ----
  FGenericAbilityDelegate AbilityActivatedCallbacks;
  FGenericAbilityDelegate AbilityCommittedCallbacks;
  FGenericAbilityDelegate AbilityEndedCallbacks;
  FAbilityEnded OnAbilityEnded;
  FAbilityFailedDelegate AbilityFailedCallbacks;

  // ---- Tasks ----
  void AddTickingTask(UAbilityTask* Task);
  void RemoveTickingTask(UAbilityTask* Task);
  bool HasTickingTasks() const { return !TickingTasks.empty(); }

  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
  // Whether anything here wants the component ticked (tasks that tick).
  virtual bool GetShouldTick() const { return HasTickingTasks() || NumTimedEffects > 0; }
  // Turns the component tick on or off as GetShouldTick says.
  void UpdateShouldTick();
  void BeginPlay() override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;

 protected:
  // Hooks for subclasses: after a spec was given / before it is removed.
  virtual void OnGiveAbility(FGameplayAbilitySpec& Spec);
  virtual void OnRemoveAbility(FGameplayAbilitySpec& Spec);
  // Every active effect leaving the list passes here.
  virtual void OnRemoveGameplayEffect(const FActiveGameplayEffect& Effect) {}
  void OnRep_ReplicatedAbilities();

  // While above zero, gives and removals are held back and done when the scope ends.
  struct FScopedAbilityListLock {
    explicit FScopedAbilityListLock(UAbilitySystemComponent& InComponent);
    ~FScopedAbilityListLock();
    UAbilitySystemComponent& Component;
  };

 private:
  // Set while timed effects run out, so that their completion counts as normal, not premature.
  bool bRemovingExpiredEffects = false;
  friend class UGameplayAbility;
  // The activation itself, on whichever machine runs it.
  bool InternalTryActivateAbility(FGameplayAbilitySpecHandle Handle, FPredictionKey PredictionKey,
                                  UGameplayAbility** OutInstancedAbility, const FGameplayEventData* TriggerEventData,
                                  bool bFromServerRequest = false);
  void RemoveSpecNow(int32 Index);
  void FlushPendingAbilityChanges();
  void MarkSpecsDirty();
  FGameplayAttributeData* FindAttributeData(const FGameplayAttribute& Attribute) const;
  void OnOwnedTagCountChanged(const FGameplayTag& Tag, int32 NewCount);
  void TriggerOwnedTagAbilities(const FGameplayTag& Tag, bool bAdded);
  // Whether the peer's request may act on the ability spec: it exists and may run on the server.
  bool IsRemoteRequestAllowed(const FGameplayAbilitySpec* Spec) const;

  TArray<TObjectPtr<UAttributeSet>> SpawnedAttributes;
  TArray<FGameplayAbilitySpec> ActivatableAbilities;
  TArray<FGameplayAbilitySpec> PendingAbilityAdds;
  TArray<FGameplayAbilitySpecReplicated> ReplicatedAbilities;
  int32 AbilityScopeLockCount = 0;
  int32 NextAbilityHandle = 0;

  FAggregator& FindOrCreateAggregator(const FGameplayAttribute& Attribute);
  void UpdateAttributeFromAggregator(const FGameplayAttribute& Attribute, bool bNotify = true);
  void RemoveExpiredEffects();
  struct FAttributeAggregator {
    FGameplayAttribute Attribute;
    std::unique_ptr<FAggregator> Aggregator;
  };
  TArray<FAttributeAggregator> Aggregators;
  // Current value of Data changed from OldValue: tells the attribute's listeners.
  void NotifyAttributeChanged(const FGameplayAttribute& Attribute, float OldValue, float NewValue);
  struct FAttributeValueListeners {
    FGameplayAttribute Attribute;
    std::unique_ptr<FOnGameplayAttributeValueChange> Delegate;
  };
  TArray<FAttributeValueListeners> AttributeValueChangeDelegates;
  // Removal events per active effect handle, dropped with their effect.
  std::unordered_map<int32, std::unique_ptr<FOnActiveGameplayEffectRemoved_Info>> EffectRemovedDelegates;
  int32 NumTimedEffects = 0;
  TArray<FActiveGameplayEffect> ActiveGameplayEffects;
  TArray<TSubclassOf<UGameplayEffect>> AppliedEffectClasses;
  int32 NextEffectHandle = 0;

  FGameplayTagCountContainer OwnedTags;
  FGameplayTagCountContainer BlockedAbilityTags;
  FGameplayAbilityActorInfo AbilityActorInfo;
  EGameplayEffectReplicationMode ReplicationMode = EGameplayEffectReplicationMode::Full;

  struct FReplicatedKey {
    FGameplayAbilitySpecHandle Handle;
    FPredictionKey Key;
    bool operator==(const FReplicatedKey& Other) const = default;
  };
  struct FReplicatedKeyHash {
    size_t operator()(const FReplicatedKey& K) const {
      return (static_cast<size_t>(static_cast<uint32>(K.Handle.Handle)) << 32) ^ static_cast<uint32>(K.Key.Current);
    }
  };
  struct FAbilityReplicatedData {
    bool bTriggered[static_cast<int32>(EAbilityGenericReplicatedEvent::Max)] = {};
    FAbilityReplicatedEventDelegate Delegates[static_cast<int32>(EAbilityGenericReplicatedEvent::Max)];
    FGameplayAbilityTargetDataHandle TargetData;
    FGameplayTag ApplicationTag;
    bool bTargetSet = false;
    FAbilityTargetDataSetDelegate TargetSetDelegate;
  };
  FAbilityReplicatedData& FindOrAddReplicatedData(const FReplicatedKey& Key);
  std::unordered_map<FReplicatedKey, std::unique_ptr<FAbilityReplicatedData>, FReplicatedKeyHash> ReplicatedData;
  // Insertion order of ReplicatedData, to drop the oldest entries a peer's keys made.
  TArray<FReplicatedKey> ReplicatedDataOrder;

  TArray<TObjectPtr<UAbilityTask>> TickingTasks;
};

// The actor's ability system component (its first), or none.
UAbilitySystemComponent* GetAbilitySystemComponentFromActor(const AActor* Actor);
