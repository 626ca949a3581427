#pragma once
// UEnhancedInputUserSettings: a local player's own input settings: the mapping contexts whose
// keys the player may remap, and the key profiles that hold the player's choices for them.

#include "Input/EnhancedPlayerMappableKeyProfile.h"
#include "Input/InputMappingContext.h"
#include "Object/Delegates.h"

DECLARE_MULTICAST_DELEGATE(FOnEnhancedInputSettingsApplied);

struct FPlayerMappableKeyProfileCreationArgs {
  FString ProfileIdentifier;
  FText DisplayName;
  bool bSetAsCurrentProfile = true;
};

// One key for one slot of a row.
struct FMapPlayerKeyArgs {
  FName MappingName;
  EPlayerMappableKeySlot Slot = EPlayerMappableKeySlot::First;
  FKey NewKey;
  // The profile to change; empty for the current one.
  FString ProfileIdToEdit;
  // A row without a mapping in the slot gets one.
  bool bCreateMatchingSlotIfNeeded = true;
};

class UEnhancedInputUserSettings : public UObject {
  QD_CLASS(UEnhancedInputUserSettings, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // The identifier of the profile every player starts with.
  static const FString DefaultProfileIdentifier;

  // False for none or for a context registered before. The context's player-mappable mappings
  // become rows of every key profile: the mappings of one name and device take the slots First,
  // Second … in the context's order; a slot the row holds already keeps the player's key.
  bool RegisterInputMappingContext(const UInputMappingContext* Context);
  bool IsMappingContextRegistered(const UInputMappingContext* Context) const;
  const TArray<TObjectPtr<UInputMappingContext>>& GetRegisteredInputMappingContexts() const { return Registered; }

  // A new profile, holding the rows of the contexts registered so far; none for an empty or
  // taken identifier.
  UEnhancedPlayerMappableKeyProfile* CreateNewKeyProfile(const FPlayerMappableKeyProfileCreationArgs& Args);
  UEnhancedPlayerMappableKeyProfile* GetKeyProfileWithIdentifier(const FString& ProfileId) const;
  UEnhancedPlayerMappableKeyProfile* GetCurrentKeyProfile() const { return GetKeyProfileWithIdentifier(CurrentProfileIdentifier); }
  const TMap<FString, TObjectPtr<UEnhancedPlayerMappableKeyProfile>>& GetAllSavedKeyProfiles() const { return SavedKeyProfiles; }

  // Sets the player's key for a slot of a row, in the mapping of the key's device. False,
  // changing nothing, when the profile or the row does not exist, the slot is unspecified, the
  // key is invalid, or the row has no such mapping and none may be made.
  bool MapPlayerKey(const FMapPlayerKeyArgs& Args);
  // Gives every mapping of the row its default key again; false when the profile or row is missing.
  bool ResetAllPlayerKeysInRow(const FMapPlayerKeyArgs& Args);

  // Makes the player's keys take effect (raises OnSettingsApplied).
  void ApplySettings();
  // Writes the player's own keys of every profile (and the current profile) to the save file.
  // Headless the write finishes before this returns. False without a save file or when the
  // write fails.
  bool AsyncSaveSettings();
  int32 GetSaveRequestCount() const { return SaveRequests; }
  FOnEnhancedInputSettingsApplied OnSettingsApplied;

  // Where the keys are kept, and reads it: profiles it names are made, and each saved key goes
  // into its row now or, for a row whose context registers later, then. A missing, damaged or
  // oversized file leaves the game's keys. Returns whether a file was read.
  bool LoadSettings(const FString& InSaveFilename);
  const FString& GetSaveFilename() const { return SaveFilename; }
  // "SaveGames/EnhancedInputUserSettings.sav" of the saved folder ("_<user>" for other users),
  // beside the player's shared settings.
  static FString GetSaveFilenameForUser(int32 UserIndex);

 private:
  UEnhancedPlayerMappableKeyProfile* FindProfileToEdit(const FMapPlayerKeyArgs& Args) const;
  static void AddContextRows(UEnhancedPlayerMappableKeyProfile& Profile, const UInputMappingContext& Context);

  // A key read from the save file.
  struct FSavedPlayerKey {
    FName MappingName;
    EPlayerMappableKeySlot Slot = EPlayerMappableKeySlot::First;
    FKey Key;
  };
  // Puts the saved keys whose rows exist into them; the others stay waiting.
  void ApplySavedKeys();

  TArray<TObjectPtr<UInputMappingContext>> Registered;
  // Saved keys by profile whose rows no registered context has made yet.
  TMap<FString, TArray<FSavedPlayerKey>> PendingSavedKeys;
  FString SaveFilename;
  TMap<FString, TObjectPtr<UEnhancedPlayerMappableKeyProfile>> SavedKeyProfiles;
  FString CurrentProfileIdentifier;
  int32 SaveRequests = 0;
};
