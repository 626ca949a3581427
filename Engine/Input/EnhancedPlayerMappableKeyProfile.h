#pragma once
// UEnhancedPlayerMappableKeyProfile: one named set of a player's key choices. Each row holds the
// mappings of one mapping name, one per key slot, with the key the player chose and the key the
// game gave.

#include "Input/InputCoreTypes.h"
#include "Object/Object.h"

enum class EPlayerMappableKeySlot : uint8 { First, Second, Third, Fourth, Fifth, Sixth, Seventh, Unspecified };

class FPlayerKeyMapping {
 public:
  FPlayerKeyMapping() = default;
  FPlayerKeyMapping(FName InMappingName, const FText& InDisplayName, const FText& InDisplayCategory,
                    EPlayerMappableKeySlot InSlot, const FKey& InDefaultKey)
      : MappingName(InMappingName),
        DisplayName(InDisplayName),
        DisplayCategory(InDisplayCategory),
        Slot(InSlot),
        DefaultKey(InDefaultKey),
        CurrentKey(InDefaultKey) {}

  FName GetMappingName() const { return MappingName; }
  const FText& GetDisplayName() const { return DisplayName; }
  const FText& GetDisplayCategory() const { return DisplayCategory; }
  EPlayerMappableKeySlot GetSlot() const { return Slot; }
  const FKey& GetDefaultKey() const { return DefaultKey; }
  const FKey& GetCurrentKey() const { return CurrentKey; }
  bool IsCustomized() const { return CurrentKey != DefaultKey; }
  // Whether the mapping belongs to the gamepad rather than to keyboard and mouse: told by the
  // game's key, or by the player's where the game gave none.
  bool IsGamepadMapping() const { return (DefaultKey.IsValid() ? DefaultKey : CurrentKey).IsGamepadKey(); }

  void SetCurrentKey(const FKey& NewKey) { CurrentKey = NewKey; }
  void ResetToDefault() { CurrentKey = DefaultKey; }

 private:
  FName MappingName;
  FText DisplayName;
  FText DisplayCategory;
  EPlayerMappableKeySlot Slot = EPlayerMappableKeySlot::First;
  FKey DefaultKey;
  FKey CurrentKey;
};

// The mappings of one mapping name, at most one per slot and device (gamepad, or keyboard and
// mouse), in the order they were added.
struct FKeyMappingRow {
  TArray<FPlayerKeyMapping> Mappings;

  bool HasAnyMappings() const { return !Mappings.empty(); }
  FPlayerKeyMapping* FindMapping(EPlayerMappableKeySlot Slot, bool bGamepad);
};

// Which mappings of a row a query takes. Each criterion left at its default takes every mapping.
struct FPlayerMappableKeyQueryOptions {
  FName MappingName;
  // With bMatchBasicKeyTypes the mapping's key need only be of the same basic type (gamepad or
  // not); otherwise a valid key to match must be the mapping's key.
  FKey KeyToMatch;
  EPlayerMappableKeySlot SlotToMatch = EPlayerMappableKeySlot::Unspecified;
  bool bMatchBasicKeyTypes = false;
};

class UEnhancedPlayerMappableKeyProfile : public UObject {
  QD_CLASS(UEnhancedPlayerMappableKeyProfile, UObject)

  void SetProfileIdentifier(const FString& InIdentifier, const FText& InDisplayName);
  const FString& GetProfileIdentifierString() const { return ProfileIdentifier; }
  const FText& GetProfileDisplayName() const { return DisplayName; }

  // Rows by mapping name, in the order the names were first registered.
  const TMap<FName, FKeyMappingRow>& GetPlayerMappingRows() const { return PlayerMappedKeys; }
  const FKeyMappingRow* FindKeyMappingRow(FName MappingName) const;
  FKeyMappingRow* FindKeyMappingRowMutable(FName MappingName);
  // The row of the name, made when missing.
  FKeyMappingRow& FindOrAddKeyMappingRow(FName MappingName);

  bool DoesMappingPassQueryOptions(const FPlayerKeyMapping& Mapping, const FPlayerMappableKeyQueryOptions& Options) const;
  // The names of the rows that hold Key as a current key, each once, in row order; returns how many.
  int32 GetMappingNamesForKey(const FKey& Key, TArray<FName>& OutMappingNames) const;

 private:
  FString ProfileIdentifier;
  FText DisplayName;
  TMap<FName, FKeyMappingRow> PlayerMappedKeys;
};
