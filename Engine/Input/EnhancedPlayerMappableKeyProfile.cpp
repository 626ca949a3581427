/*
 * Stores and searches one profile's rows of key mappings, keyed by mapping name. The lookups hand
 * out pointers and references into the profile's own containers, so callers edit rows in place and
 * should not keep them across additions. The queries compare the player's current keys, not the
 * defaults.
 */
#include "Input/EnhancedPlayerMappableKeyProfile.h"

#include <algorithm>

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UEnhancedPlayerMappableKeyProfile, QDInput) {}

// Slot alone is not enough: First may hold both a keyboard key and a gamepad button, and bGamepad
// picks between them. Null when neither fits.
FPlayerKeyMapping* FKeyMappingRow::FindMapping(EPlayerMappableKeySlot Slot, bool bGamepad) {
  auto It = std::find_if(Mappings.begin(), Mappings.end(), [Slot, bGamepad](const FPlayerKeyMapping& Mapping) {
    return Mapping.GetSlot() == Slot && Mapping.IsGamepadMapping() == bGamepad;
  });
  return It == Mappings.end() ? nullptr : &*It;
}

void UEnhancedPlayerMappableKeyProfile::SetProfileIdentifier(const FString& InIdentifier, const FText& InDisplayName) {
  ProfileIdentifier = InIdentifier;
  DisplayName = InDisplayName;
}

const FKeyMappingRow* UEnhancedPlayerMappableKeyProfile::FindKeyMappingRow(FName MappingName) const {
  auto It = PlayerMappedKeys.find(MappingName);
  return It == PlayerMappedKeys.end() ? nullptr : &It->second;
}

FKeyMappingRow* UEnhancedPlayerMappableKeyProfile::FindKeyMappingRowMutable(FName MappingName) {
  auto It = PlayerMappedKeys.find(MappingName);
  return It == PlayerMappedKeys.end() ? nullptr : &It.value();
}

FKeyMappingRow& UEnhancedPlayerMappableKeyProfile::FindOrAddKeyMappingRow(FName MappingName) {
  // A new row starts without mappings, so a row being found does not mean that it holds a key.
  return PlayerMappedKeys[MappingName];
}

bool UEnhancedPlayerMappableKeyProfile::DoesMappingPassQueryOptions(const FPlayerKeyMapping& Mapping,
                                                                     const FPlayerMappableKeyQueryOptions& Options) const {
  if (!Options.MappingName.IsNone() && Options.MappingName != Mapping.GetMappingName()) return false;
  if (Options.SlotToMatch != EPlayerMappableKeySlot::Unspecified && Options.SlotToMatch != Mapping.GetSlot()) {
    return false;
  }
  // Without a valid key to match there is no key test, and bMatchBasicKeyTypes has no effect.
  if (!Options.KeyToMatch.IsValid()) return true;
  if (Options.bMatchBasicKeyTypes) return Options.KeyToMatch.IsGamepadKey() == Mapping.GetCurrentKey().IsGamepadKey();
  return Options.KeyToMatch == Mapping.GetCurrentKey();
}

int32 UEnhancedPlayerMappableKeyProfile::GetMappingNamesForKey(const FKey& Key, TArray<FName>& OutMappingNames) const {
  int32 Found = 0;
  // An invalid key would otherwise match mappings that hold no key.
  if (!Key.IsValid()) return Found;
  for (const auto& [Name, Row] : PlayerMappedKeys) {
    const bool bHoldsKey = std::any_of(Row.Mappings.begin(), Row.Mappings.end(),
                                       [&Key](const FPlayerKeyMapping& Mapping) { return Mapping.GetCurrentKey() == Key; });
    if (!bHoldsKey) continue;
    // Names are appended without clearing the array: with two names in it and one match, it ends
    // with three and the call returns 1.
    OutMappingNames.push_back(Name);
    ++Found;
  }
  return Found;
}
