/*
 * Declares static calls that work on what the caller passes in, so no instance is needed. Target
 * data usually travels from a packing call through AddTargetDataHandle into an event and comes out
 * again through a TryGetTargeting call, while the ByHandle calls read a handle directly. Failure
 * shows in the return value: false, an empty optional, an empty list or a negative length. Effect
 * specs are handed out as copies.
 */
#pragma once
// Ability-system functions for scripts beyond the engine's: packing and unpacking the game's
// target data, effect and spec queries, tag tests on any object, tag blocking, and resetting
// attribute base values to their class defaults.

#include <optional>

#include "Abilities/AbilitySystemComponent.h"
#include "KestruneGame/GAS/KestruneGameplayAbilityTargetData.h"
#include "Object/Object.h"

// Forward declarations suffice because both types appear below only as pointers.
class UAnimMontage;
class UKestruneAbilitySystemComponent;

class UKestruneGASFunctionLibrary : public UObject {
  QD_CLASS(UKestruneGASFunctionLibrary, UObject)

 public:
  // ---- Packing ----
  static FGameplayAbilityTargetDataHandle AbilityTargetDataFromClimbTarget(const FQD_ClimbData& Data);
  static FGameplayAbilityTargetDataHandle AbilityTargetDataFromInteractableTarget(const FQD_InteractableTargetData& Data);
  static FGameplayAbilityTargetDataHandle AbilityTargetDataFromInventoryItemTarget(const FQD_InventoryItemTargetData& Data);
  static FGameplayAbilityTargetDataHandle AbilityTargetDataFromRangedFireTarget(const FQD_RangedFireTargetData& Data);
  // Changes the event in place and leaves the handle as it was; an empty handle adds nothing.
  static void AddTargetDataHandle(FGameplayEventData& EventData, const FGameplayAbilityTargetDataHandle& TargetDataHandle);

  // ---- Unpacking: the first entry of the kind ----
  static bool TryGetClimbTargetByHandle(const FGameplayAbilityTargetDataHandle& TargetDataHandle,
                                        FGameplayAbilityTargetData_ClimbData& OutData);
  // False means that no entry of this exact kind exists; the output may then hold old data, so
  // test the result before reading it.
  static bool TryGetInteractableDataByHandle(const FGameplayAbilityTargetDataHandle& TargetDataHandle,
                                             FGameplayAbilityTargetData_InteractableData& OutInteractableTarget);
  static bool TryGetRangedFireTargetByHandle(const FGameplayAbilityTargetDataHandle& TargetDataHandle,
                                             FGameplayAbilityTargetData_RangedFireTarget& OutLocationInfo);
  static bool TryGetTargetingClimbData(const FGameplayEventData& EventData, FGameplayAbilityTargetData_ClimbData& OutClimbData);
  static bool TryGetTargetingInteractableData(const FGameplayEventData& EventData,
                                              FGameplayAbilityTargetData_InteractableData& OutInteractableTarget);
  static bool TryGetTargetingInventoryItemTarget(const FGameplayEventData& EventData,
                                                 FGameplayAbilityTargetData_InventoryItemTarget& OutInventoryItemTarget);
  static bool TryGetTargetingRangedFireTarget(const FGameplayEventData& EventData,
                                              FGameplayAbilityTargetData_RangedFireTarget& OutInventoryItemTarget);
  // Writes the source and target locations only.
  static bool TryGetTargetingLocationInfo(const FGameplayEventData& EventData,
                                          FGameplayAbilityTargetData_LocationInfo& OutLocationInfo);

  // ---- Effects and attributes ----
  static bool DoesGameplayEffectModifyAttribute(const UGameplayEffect* GameplayEffect, const FGameplayAttribute& Attribute);
  // An empty list can mean bad input as well as no other effect with that definition and level;
  // only bad input is logged.
  static TArray<FActiveGameplayEffectHandle> GetActiveGEHandlesWithEqualClassAndLevel(
      const UAbilitySystemComponent* AbilitySystemComponent, const FActiveGameplayEffectHandle& ActiveGEHandleToCompare);
  // Takes no component, as the handle knows its owner. Pass true for bIncludeInhibited to get
  // effects that are present but currently inhibited.
  static bool FindGameplayEffectSpecFromGEHandle(const FActiveGameplayEffectHandle& ActiveGameplayEffectHandle,
                                                 FGameplayEffectSpec& Spec, bool bIncludeInhibited);
  // Check for a value before use: it is missing once the effect has ended or its component is
  // gone.
  static std::optional<float> GetActiveGameplayEffectLevel(FActiveGameplayEffectHandle ActiveHandle);
  // Pass an empty array to receive this component's specs alone.
  static void GetAllActiveGameplayEffectSpecs(const UAbilitySystemComponent* AbilitySystemComponent,
                                              TArray<FGameplayEffectSpec>& OutSpecCopies);
  // For callers who already have the component; unlike FindGameplayEffectSpecFromGEHandle it does
  // not leave out inhibited effects.
  static std::optional<FGameplayEffectSpec> GetGameplayEffectSpecFromActiveEffectSpecHandle(
      const UAbilitySystemComponent* AbilitySystemComponent, const FActiveGameplayEffectHandle& ActiveGameplayEffectHandle);
  static bool HasDuration(const UGameplayEffect* GameplayEffect);
  // Test for a negative result before using the length in a timer or a sum.
  static float GetMontageSectionLength(const UAnimMontage* Montage, FName MontageSectionName);
  // Reaches the attribute sets the component has spawned; a null component is ignored.
  static void ResetAttributesBaseToDefaultValue(UKestruneAbilitySystemComponent* AbilitySystemComponent);
  static void RequestAllGameplayTags(FGameplayTagContainer& TagContainer, bool OnlyIncludeDictionaryTags);

  // ---- Tags on any object (through its gameplay-tag asset interface) ----
  static FGameplayTagContainer GetOwnedGameplayTags(UObject* Object);
  // The Exact variants ignore the tag hierarchy, the others let an owned child tag stand for its
  // parent.
  static bool HasMatchingGameplayTag(UObject* Object, FGameplayTag TagToCheck);
  static bool HasExactMatchingGameplayTag(UObject* Object, FGameplayTag TagToCheck);
  static bool HasAnyMatchingGameplayTags(UObject* Object, const FGameplayTagContainer& TagContainer);
  static bool HasAnyExactMatchingGameplayTags(UObject* Object, const FGameplayTagContainer& TagContainer);
  // True for an empty container, so a caller for whom no requirement means no match must check
  // that first.
  static bool HasAllMatchingGameplayTags(UObject* Object, const FGameplayTagContainer& TagContainer);
  // Takes an actor, not any object, and looks beyond the tag interface to tag user data and the
  // ability system.
  static bool IsBlockedByTag(AActor* Actor, FGameplayTag Tag);
};
