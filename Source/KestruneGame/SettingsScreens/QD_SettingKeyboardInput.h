#pragma once
// UQD_SettingKeyboardInput: the controls page's setting for one row of the player's key
// profile: the keys bound to the row's slots, rebinding a slot, and putting the row back.

#include "GameSettings/GameSettingValue.h"
#include "Input/EnhancedPlayerMappableKeyProfile.h"

class UQD_SettingKeyboardInput : public UGameSettingValue {
  QD_CLASS(UQD_SettingKeyboardInput, UGameSettingValue)

  // Takes the row's mappings that pass the options: their name, display name and current keys.
  void InitializeFromMappingRow(const UEnhancedPlayerMappableKeyProfile* KeyProfile, const FKeyMappingRow& MappingRow,
                                const FPlayerMappableKeyQueryOptions& QueryOptions);

  // The key profile the row came from, in the owning player's input user settings; none when
  // the owner is not the game's local player or any link is missing.
  UEnhancedPlayerMappableKeyProfile* FindKeyProfile() const;

  // The long name of the slot's current key; that of the invalid key without profile, row or key.
  FText GetKeyTextForSlot(EPlayerMappableKeySlot Slot) const;
  // The names of the profile's rows bound to the key; nothing without a profile.
  void GetMappingNamesBoundToKey(EPlayerMappableKeySlot Slot, const FKey& Key, TArray<FName>& OutMappingNames) const;
  // Maps the key into the slot. False, changing nothing, for a gamepad key or when the player's
  // user settings, the profile or the row are missing.
  bool RebindSlot(EPlayerMappableKeySlot Slot, const FKey& NewKey);

  void StoreInitial() override;
  void ResetToDefault() override;
  void RestoreToInitial() override;

  FName GetBoundMappingName() const { return BoundMappingName; }
  const FString& GetKeyProfileId() const { return KeyProfileId; }
  const TMap<EPlayerMappableKeySlot, FKey>& GetInitialKeysBySlot() const { return InitialKeysBySlot; }

 protected:
  void OnInitialized() override;

 private:
  const FKeyMappingRow* FindMappingRow() const;
  // Takes the name and current key of every mapping of the row that passes the options (a slot
  // taken before gets the new key), and with bTakeDisplayName its display name when it has one.
  void TakeKeysFromRow(const UEnhancedPlayerMappableKeyProfile& KeyProfile, const FKeyMappingRow& MappingRow,
                       bool bTakeDisplayName);

  FName BoundMappingName;
  FPlayerMappableKeyQueryOptions KeyQueryOptions;
  FString KeyProfileId;
  TMap<EPlayerMappableKeySlot, FKey> InitialKeysBySlot;
};
