#pragma once

#include <memory>
// UAbilitySystemComponent: the part of the ability system the save system reads and writes:
// the attribute sets an actor holds and their attributes' base values; the tags the actor owns;
// and the actor info (the owner and the avatar the abilities act through).

#include "Abilities/AttributeSet.h"
#include "Abilities/GameplayAbility.h"
#include "Abilities/GameplayEffect.h"
#include "Object/Delegates.h"
#include "Tags/GameplayTagContainer.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"

enum class EGameplayModOp : uint8 { Additive = 0, Multiplicitive = 1, Division = 2, Override = 3 };

enum class EGameplayTagEventType : uint8 { NewOrRemoved, AnyCountChange };
DECLARE_MULTICAST_DELEGATE_TwoParams(FOnGameplayEffectTagCountChanged, const FGameplayTag, int32);

class UAbilitySystemComponent : public UActorComponent {
  QD_CLASS(UAbilitySystemComponent, UActorComponent)

  // Adds a set (usually a default sub-object of the owner) once.
  void AddAttributeSetSubobject(UAttributeSet* Set);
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

  // ---- Abilities and effects (authority only; an invalid handle otherwise) ----
  FGameplayAbilitySpecHandle GiveAbility(const FGameplayAbilitySpec& Spec);
  const TArray<FGameplayAbilitySpec>& GetActivatableAbilities() const { return ActivatableAbilities; }
  // What was given under the handle; none once removed or never given.
  FGameplayAbilitySpec* FindAbilitySpecFromHandle(FGameplayAbilitySpecHandle Handle);
  // Activates the ability given under the handle when its class allows it; false when it did
  // not start. On a machine without authority only with bAllowRemoteActivation (a locally
  // predicted start).
  bool TryActivateAbility(FGameplayAbilitySpecHandle Handle, bool bAllowRemoteActivation = true);
  // Ends every running activation of the ability given under the handle.
  void CancelAbilityHandle(const FGameplayAbilitySpecHandle& Handle);
  // Ends one activation (what an ability calls when it finishes).
  void NotifyAbilityEnded(FGameplayAbilitySpecHandle Handle);
  // A press or release of the input bound to an active ability.
  virtual void AbilitySpecInputPressed(FGameplayAbilitySpec& Spec) {}
  virtual void AbilitySpecInputReleased(FGameplayAbilitySpec& Spec) {}
  FGameplayAbilityActorInfo GetAbilityActorInfo() const;
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  FActiveGameplayEffectHandle ApplyGameplayEffectToSelf(TSubclassOf<UGameplayEffect> EffectClass, float Level = 1.f);
  // The classes of the effects applied so far, in order.
  const TArray<TSubclassOf<UGameplayEffect>>& GetAppliedEffectClasses() const { return AppliedEffectClasses; }

  // ---- Owned tags (counted: a tag added twice stays until removed twice) ----
  void AddLooseGameplayTag(const FGameplayTag& Tag, int32 Count = 1);
  void RemoveLooseGameplayTag(const FGameplayTag& Tag, int32 Count = 1);
  void GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const { TagContainer.AppendTags(OwnedTags); }
  const FGameplayTagContainer& GetOwnedGameplayTags() const { return OwnedTags; }
  bool HasMatchingGameplayTag(const FGameplayTag& Tag) const { return OwnedTags.HasTag(Tag); }
  bool HasAnyMatchingGameplayTags(const FGameplayTagContainer& Tags) const { return OwnedTags.HasAny(Tags); }
  // The stack count of exactly this tag (0 when not owned).
  int32 GetTagCount(const FGameplayTag& Tag) const;
  // The event raised with (tag, new count) whenever that tag's count changes.
  FOnGameplayEffectTagCountChanged& RegisterGameplayTagEvent(const FGameplayTag& Tag,
                                                             EGameplayTagEventType EventType = EGameplayTagEventType::NewOrRemoved);
  bool UnregisterGameplayTagEvent(FDelegateHandle Handle, const FGameplayTag& Tag,
                                  EGameplayTagEventType EventType = EGameplayTagEventType::NewOrRemoved);

  // ---- Actor info ----
  virtual void InitAbilityActorInfo(AActor* InOwnerActor, AActor* InAvatarActor);
  virtual void ClearActorInfo();
  AActor* GetOwnerActor() const { return OwnerActor.Get(); }
  AActor* GetAvatarActor() const { return AvatarActor.Get(); }

  // How much of the gameplay effects' state replicates.
  enum class EGameplayEffectReplicationMode : uint8 { Minimal, Mixed, Full };
  void SetReplicationMode(EGameplayEffectReplicationMode NewMode) { ReplicationMode = NewMode; }
  EGameplayEffectReplicationMode GetReplicationMode() const { return ReplicationMode; }

 private:
  FGameplayAttributeData* FindAttributeData(const FGameplayAttribute& Attribute) const;

  TArray<TObjectPtr<UAttributeSet>> SpawnedAttributes;
  TArray<FGameplayAbilitySpec> ActivatableAbilities;
  TArray<TSubclassOf<UGameplayEffect>> AppliedEffectClasses;
  int32 NextHandle = 0;
  FGameplayTagContainer OwnedTags;
  TMap<FGameplayTag, int32> TagCounts;
  struct FTagEvents {
    FOnGameplayEffectTagCountChanged OnNewOrRemove;
    FOnGameplayEffectTagCountChanged OnAnyChange;
  };
  TMap<FGameplayTag, std::unique_ptr<FTagEvents>> TagEvents;
  void NotifyTagCountChanged(const FGameplayTag& Tag, int32 OldCount, int32 NewCount);
  TWeakObjectPtr<AActor> OwnerActor;
  TWeakObjectPtr<AActor> AvatarActor;
  EGameplayEffectReplicationMode ReplicationMode = EGameplayEffectReplicationMode::Full;
};

// The actor's ability system component (its first), or none.
UAbilitySystemComponent* GetAbilitySystemComponentFromActor(const AActor* Actor);
