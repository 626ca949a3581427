/*
 * Declares the multi-attribute wait, its trigger modes and the entry that ties an attribute to its
 * binding. The entries are both the watch list and the progress record, so the handler and
 * EndAction work on the same array.
 */
#pragma once
// Waits for any of several attributes to change.

#include "Abilities/AbilityAsync.h"
#include "Abilities/AttributeSet.h"

struct FOnAttributeChangeData;

// The numbers have to stay equal to those registered for reflection in the source file.
enum class EWaitAttributeTrigger : uint8 { Always = 0, TriggerOnceInTotal = 1, TriggerOncePerAttribute = 2 };
QD_DECLARE_ENUM(EWaitAttributeTrigger)

struct FWaitedAttribute {
  FGameplayAttribute Attribute;
  FDelegateHandle Handle;
  // Set in each mode, but only the two once modes read it.
  bool bTriggered = false;
};

class UAbilityAsync_WaitAttributesChanged : public UAbilityAsync {
  QD_CLASS(UAbilityAsync_WaitAttributesChanged, UAbilityAsync)

 public:
  static UAbilityAsync_WaitAttributesChanged* WaitForAttributesChanged(AActor* TargetActor,
                                                                       const TArray<FGameplayAttribute>& Attributes,
                                                                       EWaitAttributeTrigger Trigger);
  void Activate() override;
  void EndAction() override;

  FAttributeChangedAsyncDelegate Changed;

 private:
  void OnAttributeChanged(const FOnAttributeChangeData& ChangeData);

  EWaitAttributeTrigger Trigger = EWaitAttributeTrigger::Always;
  TArray<FWaitedAttribute> Attributes;
};
