/*
 * Shows and edits one row of a key profile through the owning player's input user settings. The
 * setting holds no pointer to profile or row: it keeps the profile's identifier, the mapping name
 * and the query options, and looks the row up again on each use. InitializeFromMappingRow fills
 * these and must run first, as the lookups depend on them. Rebinding, resetting and restoring all
 * go through the user settings and announce a change when the call succeeds. A snapshot of keys by
 * slot, taken at initialization and again by StoreInitial, is what RestoreToInitial writes back.
 */
#include "KestruneGame/SettingsScreens/QD_SettingKeyboardInput.h"

#include "Input/EnhancedInputSubsystems.h"
#include "Input/EnhancedInputUserSettings.h"
#include "KestruneGame/Input/KestruneLocalPlayer.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_SettingKeyboardInput, KestruneGame) {}

namespace {
// The input user settings of the game's local player; none for any other player.
UEnhancedInputUserSettings* FindUserSettings(ULocalPlayer* Player) {
  // A player of another class ends up null here and is caught by the validity test below.
  auto* GamePlayer = Cast<UKestruneLocalPlayer>(Player);
  if (!IsValid(GamePlayer)) return nullptr;
  auto* Input = GamePlayer->GetSubsystem<UEnhancedInputLocalPlayerSubsystem>();
  return Input ? Input->GetUserSettings() : nullptr;
}

FText KeyText(const FKey& Key) { return FText::FromString(Key.GetDisplayName()); }
}  // namespace

void UQD_SettingKeyboardInput::InitializeFromMappingRow(const UEnhancedPlayerMappableKeyProfile* KeyProfile,
                                                        const FKeyMappingRow& MappingRow,
                                                        const FPlayerMappableKeyQueryOptions& QueryOptions) {
  KeyProfileId = KeyProfile ? KeyProfile->GetProfileIdentifierString() : FString();
  // Must be set before TakeKeysFromRow, which filters the mappings with it.
  KeyQueryOptions = QueryOptions;
  if (KeyProfile) TakeKeysFromRow(*KeyProfile, MappingRow, /*bTakeDisplayName=*/true);
  // Comes after the keys are taken because the name is found there: a mapping called Jump gives
  // KBM_Input_Jump.
  SetDevName(FName("KBM_Input_" + BoundMappingName.ToString()));
}

void UQD_SettingKeyboardInput::TakeKeysFromRow(const UEnhancedPlayerMappableKeyProfile& KeyProfile,
                                               const FKeyMappingRow& MappingRow, bool bTakeDisplayName) {
  for (const FPlayerKeyMapping& Mapping : MappingRow.Mappings) {
    if (!KeyProfile.DoesMappingPassQueryOptions(Mapping, KeyQueryOptions)) continue;
    // The last mapping that passes decides the name; the same holds for the display name among
    // those that have one.
    BoundMappingName = Mapping.GetMappingName();
    InitialKeysBySlot[Mapping.GetSlot()] = Mapping.GetCurrentKey();
    if (bTakeDisplayName && !Mapping.GetDisplayName().IsEmpty()) SetDisplayName(Mapping.GetDisplayName());
  }
}

// Searches by the stored identifier, so the result follows the owner's settings as they are now;
// callers must expect null.
UEnhancedPlayerMappableKeyProfile* UQD_SettingKeyboardInput::FindKeyProfile() const {
  UEnhancedInputUserSettings* Settings = FindUserSettings(GetOwningLocalPlayer());
  return Settings ? Settings->GetKeyProfileWithIdentifier(KeyProfileId) : nullptr;
}

const FKeyMappingRow* UQD_SettingKeyboardInput::FindMappingRow() const {
  const UEnhancedPlayerMappableKeyProfile* Profile = FindKeyProfile();
  return Profile ? Profile->FindKeyMappingRow(BoundMappingName) : nullptr;
}

void UQD_SettingKeyboardInput::OnInitialized() {
  // Evaluated when the details are asked for, so the text follows the row as it is then.
  SetDynamicDetails([this](ULocalPlayer&) {
    const FKeyMappingRow* Row = FindMappingRow();
    // The test for mappings guards the front() below, which is undefined on an empty list.
    if (!Row || !Row->HasAnyMappings()) return FText::GetEmpty();
    return FText::Format(NSLOCTEXT("QD_GameSettings", "DynamicDetails_KeyboardInputAction", "Bindings for {0}"),
                         {Row->Mappings.front().GetDisplayName()});
  });
  Super::OnInitialized();
}

FText UQD_SettingKeyboardInput::GetKeyTextForSlot(EPlayerMappableKeySlot Slot) const {
  const UEnhancedPlayerMappableKeyProfile* Profile = FindKeyProfile();
  const FKeyMappingRow* Row = Profile ? Profile->FindKeyMappingRow(BoundMappingName) : nullptr;
  if (Row) {
    // A copy narrowed to one slot; the member keeps matching the slots it was set up for. The
    // first mapping that passes wins.
    FPlayerMappableKeyQueryOptions SlotOptions = KeyQueryOptions;
    SlotOptions.SlotToMatch = Slot;
    for (const FPlayerKeyMapping& Mapping : Row->Mappings) {
      if (Profile->DoesMappingPassQueryOptions(Mapping, SlotOptions)) return KeyText(Mapping.GetCurrentKey());
    }
  }
  return KeyText(EKeys::Invalid);
}

// The slot is ignored: the search covers the whole profile, and this setting's own row is not
// filtered out.
void UQD_SettingKeyboardInput::GetMappingNamesBoundToKey(EPlayerMappableKeySlot, const FKey& Key,
                                                         TArray<FName>& OutMappingNames) const {
  if (const UEnhancedPlayerMappableKeyProfile* Profile = FindKeyProfile()) {
    Profile->GetMappingNamesForKey(Key, OutMappingNames);
  }
}

bool UQD_SettingKeyboardInput::RebindSlot(EPlayerMappableKeySlot Slot, const FKey& NewKey) {
  // Refused before anything is looked up, so a gamepad key can neither change the profile nor
  // raise a change event.
  if (NewKey.IsGamepadKey()) return false;
  UEnhancedInputUserSettings* Settings = FindUserSettings(GetOwningLocalPlayer());
  if (!Settings) return false;
  FMapPlayerKeyArgs Args;
  Args.MappingName = BoundMappingName;
  Args.Slot = Slot;
  Args.NewKey = NewKey;
  // The profile this setting shows, which need not be the player's current one.
  Args.ProfileIdToEdit = KeyProfileId;
  if (!Settings->MapPlayerKey(Args)) return false;
  NotifySettingChanged(EGameSettingChangeReason::Change);
  return true;
}

// Makes the row's current keys the ones RestoreToInitial returns to. If profile or row cannot be
// found, the earlier snapshot stays. The display name is left alone.
void UQD_SettingKeyboardInput::StoreInitial() {
  const UEnhancedPlayerMappableKeyProfile* Profile = FindKeyProfile();
  const FKeyMappingRow* Row = Profile ? Profile->FindKeyMappingRow(BoundMappingName) : nullptr;
  if (Row) TakeKeysFromRow(*Profile, *Row, /*bTakeDisplayName=*/false);
}

void UQD_SettingKeyboardInput::ResetToDefault() {
  UEnhancedInputUserSettings* Settings = FindUserSettings(GetOwningLocalPlayer());
  if (!Settings) return;
  // No slot is set, because the reset applies to the whole row.
  FMapPlayerKeyArgs Args;
  Args.MappingName = BoundMappingName;
  Args.ProfileIdToEdit = KeyProfileId;
  if (Settings->ResetAllPlayerKeysInRow(Args)) NotifySettingChanged(EGameSettingChangeReason::Change);
}

void UQD_SettingKeyboardInput::RestoreToInitial() {
  UEnhancedInputUserSettings* Settings = FindUserSettings(GetOwningLocalPlayer());
  if (!Settings) return;
  // Slots are mapped back one at a time, each with its own change event: two restored slots notify
  // twice, and a slot that fails does not stop the rest.
  for (const auto& [Slot, Key] : InitialKeysBySlot) {
    // Same rule as in RebindSlot: this setting does not map gamepad keys.
    if (Key.IsGamepadKey()) continue;
    FMapPlayerKeyArgs Args;
    Args.MappingName = BoundMappingName;
    Args.Slot = Slot;
    Args.NewKey = Key;
    Args.ProfileIdToEdit = KeyProfileId;
    if (Settings->MapPlayerKey(Args)) NotifySettingChanged(EGameSettingChangeReason::Change);
  }
}
