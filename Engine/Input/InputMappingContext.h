#pragma once
// A mapping context: which keys drive which actions. A player's input holds several, by
// priority; a key mapped in a higher-priority context is not seen by lower ones.

#include "Input/InputAction.h"
#include "Input/InputModifiers.h"

// What a player sees of a mapping they may remap: the row it joins in their key profiles.
struct FPlayerMappableKeySettings {
  QD_STRUCT(FPlayerMappableKeySettings)
  // The mapping name; none keeps the mapping out of the player's key profiles.
  FName Name;
  FText DisplayName;
  FText DisplayCategory;
};

struct FEnhancedActionKeyMapping {
  QD_STRUCT(FEnhancedActionKeyMapping)
  TObjectPtr<UInputAction> Action;
  FKey Key;
  // Applied to the key's value in order: swizzle (X to Y, for a key that drives an axis's
  // second component), then scale (negate with -1).
  bool bSwizzleYXZ = false;
  FVector Scale = FVector::OneVector;
  // Then each modifier, in order.
  TArray<TObjectPtr<UInputModifier>> Modifiers;
  FPlayerMappableKeySettings PlayerMappableKeySettings;

  bool IsPlayerMappable() const { return !PlayerMappableKeySettings.Name.IsNone(); }
};

class UInputMappingContext : public UObject {
  QD_CLASS(UInputMappingContext, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  FEnhancedActionKeyMapping& MapKey(const UInputAction* Action, FKey Key);
  void UnmapKey(const UInputAction* Action, FKey Key);

  TArray<FEnhancedActionKeyMapping> Mappings;
};
