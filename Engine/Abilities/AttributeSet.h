#pragma once
// Gameplay attributes: numeric values with a base and a current value, declared as
// FGameplayAttributeData properties of attribute sets that an ability-system component holds.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/Object.h"

class FProperty;
class UStruct;

struct FGameplayAttributeData {
  QD_STRUCT(FGameplayAttributeData)
  FGameplayAttributeData() = default;
  explicit FGameplayAttributeData(float DefaultValue) : BaseValue(DefaultValue), CurrentValue(DefaultValue) {}
  float GetBaseValue() const { return BaseValue; }
  float GetCurrentValue() const { return CurrentValue; }
  void SetBaseValue(float Value) { BaseValue = Value; }
  void SetCurrentValue(float Value) { CurrentValue = Value; }

 protected:
  float BaseValue = 0.f;
  float CurrentValue = 0.f;
};

// Names one attribute: its property and the struct (attribute set class) that declares it.
struct FGameplayAttribute {
  QD_STRUCT(FGameplayAttribute)
  FGameplayAttribute() = default;
  explicit FGameplayAttribute(FProperty* InProperty);

  bool IsValid() const { return Attribute != nullptr; }
  FProperty* GetUProperty() const { return Attribute; }
  UStruct* GetAttributeSetClass() const { return AttributeOwner; }
  // Attributes that live on the ability-system component itself rather than in a set.
  bool IsSystemAttribute() const;
  const FString& GetName() const { return AttributeName; }
  bool operator==(const FGameplayAttribute& Other) const { return Attribute == Other.Attribute; }

  FString AttributeName;

 private:
  FProperty* Attribute = nullptr;
  UStruct* AttributeOwner = nullptr;
};

class FAggregator;
class UAbilitySystemComponent;

class UAttributeSet : public UObject {
  QD_CLASS(UAttributeSet, UObject)
 public:
  // A component made the aggregator of one of this set's attributes (on its first modifier).
  virtual void OnAttributeAggregatorCreated(const FGameplayAttribute& Attribute, FAggregator* NewAggregator) const {}
  // The component of the set's owner actor (its outer), or none.
  UAbilitySystemComponent* GetOwningAbilitySystemComponent() const;
};
