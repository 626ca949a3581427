#pragma once
// UGameplayAbility: the base of ability classes. A component is given one with a class, a level
// and an input tag, and finds it again by its handle.

#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"
#include "Object/SubclassOf.h"
#include "Tags/GameplayTagContainer.h"

class AActor;
class UAbilitySystemComponent;
struct FGameplayAbilitySpecHandle;

// What an activation of an ability knows of where it runs.
struct FGameplayAbilityActivationInfo {
  bool bCanBeEndedByOtherInstance = false;
};

// The actors an ability acts through.
struct FGameplayAbilityActorInfo {
  TWeakObjectPtr<AActor> OwnerActor;
  TWeakObjectPtr<AActor> AvatarActor;
  TWeakObjectPtr<UAbilitySystemComponent> AbilitySystemComponent;
};

// Abilities are instanced once per actor: the component makes the instance on the first
// activation of a spec and keeps it.
class UGameplayAbility : public UObject {
  QD_CLASS(UGameplayAbility, UObject)

  virtual bool CanActivateAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo) const {
    return true;
  }
  // Runs when activated; the ability stays active until EndAbility or a cancel.
  virtual void ActivateAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                               const FGameplayAbilityActivationInfo& ActivationInfo) {}
  virtual void CancelAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo) {}
  const FGameplayAbilityActivationInfo& GetCurrentActivationInfo() const { return CurrentActivationInfo; }

  FGameplayAbilityActivationInfo CurrentActivationInfo;
};

struct FGameplayAbilitySpecHandle {
  int32 Handle = -1;
  bool IsValid() const { return Handle != -1; }
  bool operator==(const FGameplayAbilitySpecHandle& Other) const = default;
};

struct FGameplayAbilitySpec {
  FGameplayAbilitySpecHandle Handle;
  TSubclassOf<UGameplayAbility> Ability;
  int32 Level = 1;
  FGameplayTagContainer DynamicAbilityTags;
  TWeakObjectPtr<UObject> SourceObject;
  // Set while the input bound to the ability is held.
  bool InputPressed = false;
  // Activations running now.
  uint8 ActiveCount = 0;
  // The ability's per-actor instance, made on first activation.
  TObjectPtr<UGameplayAbility> Instance;

  bool IsActive() const { return ActiveCount > 0; }
  // The ability's default object (its class's defaults), or none without a class.
  UGameplayAbility* GetAbilityDefaults() const;
  TArray<UGameplayAbility*> GetAbilityInstances() const;
};

// An effect applied to an actor: its class and level, kept until removed.
struct FActiveGameplayEffectHandle {
  int32 Handle = -1;
  bool IsValid() const { return Handle != -1; }
};
