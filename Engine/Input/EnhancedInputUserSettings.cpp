#include "Input/EnhancedInputUserSettings.h"

#include <algorithm>

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UEnhancedInputUserSettings, QDInput) {}

const FString UEnhancedInputUserSettings::DefaultProfileIdentifier("Default");

void UEnhancedInputUserSettings::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(Registered);
  for (const auto& [Id, Profile] : SavedKeyProfiles) Collector.AddReferencedObject(Profile);
}

bool UEnhancedInputUserSettings::RegisterInputMappingContext(const UInputMappingContext* Context) {
  if (!IsValid(Context) || IsMappingContextRegistered(Context)) return false;
  Registered.emplace_back(const_cast<UInputMappingContext*>(Context));
  for (const auto& [Id, Profile] : SavedKeyProfiles) {
    if (IsValid(Profile.Get())) AddContextRows(*Profile, *Context);
  }
  return true;
}

bool UEnhancedInputUserSettings::IsMappingContextRegistered(const UInputMappingContext* Context) const {
  return Context && std::any_of(Registered.begin(), Registered.end(),
                                [Context](const TObjectPtr<UInputMappingContext>& Entry) { return Entry.Get() == Context; });
}

void UEnhancedInputUserSettings::AddContextRows(UEnhancedPlayerMappableKeyProfile& Profile,
                                                const UInputMappingContext& Context) {
  // Slots are counted per name and device.
  TMap<FName, int32> NextSlot[2];
  for (const FEnhancedActionKeyMapping& Mapping : Context.Mappings) {
    if (!Mapping.IsPlayerMappable() || !Mapping.Key.IsValid()) continue;
    const FPlayerMappableKeySettings& Settings = Mapping.PlayerMappableKeySettings;
    const bool bGamepad = Mapping.Key.IsGamepadKey();
    const int32 SlotIndex = NextSlot[bGamepad ? 1 : 0][Settings.Name]++;
    if (SlotIndex >= static_cast<int32>(EPlayerMappableKeySlot::Unspecified)) continue;  // more keys than slots
    const auto Slot = static_cast<EPlayerMappableKeySlot>(SlotIndex);
    FKeyMappingRow& Row = Profile.FindOrAddKeyMappingRow(Settings.Name);
    if (Row.FindMapping(Slot, bGamepad)) continue;
    Row.Mappings.emplace_back(Settings.Name, Settings.DisplayName, Settings.DisplayCategory, Slot, Mapping.Key);
  }
}

UEnhancedPlayerMappableKeyProfile* UEnhancedInputUserSettings::CreateNewKeyProfile(
    const FPlayerMappableKeyProfileCreationArgs& Args) {
  if (Args.ProfileIdentifier.empty() || SavedKeyProfiles.contains(Args.ProfileIdentifier)) return nullptr;
  auto* Profile = NewObject<UEnhancedPlayerMappableKeyProfile>(this);
  Profile->SetProfileIdentifier(Args.ProfileIdentifier, Args.DisplayName);
  for (const TObjectPtr<UInputMappingContext>& Context : Registered) {
    if (IsValid(Context.Get())) AddContextRows(*Profile, *Context);
  }
  SavedKeyProfiles[Args.ProfileIdentifier] = Profile;
  if (Args.bSetAsCurrentProfile || CurrentProfileIdentifier.empty()) CurrentProfileIdentifier = Args.ProfileIdentifier;
  return Profile;
}

UEnhancedPlayerMappableKeyProfile* UEnhancedInputUserSettings::GetKeyProfileWithIdentifier(const FString& ProfileId) const {
  auto It = SavedKeyProfiles.find(ProfileId);
  return It == SavedKeyProfiles.end() ? nullptr : It->second.Get();
}

UEnhancedPlayerMappableKeyProfile* UEnhancedInputUserSettings::FindProfileToEdit(const FMapPlayerKeyArgs& Args) const {
  return Args.ProfileIdToEdit.empty() ? GetCurrentKeyProfile() : GetKeyProfileWithIdentifier(Args.ProfileIdToEdit);
}

bool UEnhancedInputUserSettings::MapPlayerKey(const FMapPlayerKeyArgs& Args) {
  if (Args.Slot == EPlayerMappableKeySlot::Unspecified || !Args.NewKey.IsValid()) return false;
  UEnhancedPlayerMappableKeyProfile* Profile = FindProfileToEdit(Args);
  FKeyMappingRow* Row = Profile ? Profile->FindKeyMappingRowMutable(Args.MappingName) : nullptr;
  if (!Row || !Row->HasAnyMappings()) return false;
  if (FPlayerKeyMapping* Mapping = Row->FindMapping(Args.Slot, Args.NewKey.IsGamepadKey())) {
    Mapping->SetCurrentKey(Args.NewKey);
    return true;
  }
  if (!Args.bCreateMatchingSlotIfNeeded) return false;
  // A slot the game gave no key: the player's key is all it has.
  const FPlayerKeyMapping& First = Row->Mappings.front();
  FPlayerKeyMapping& Added = Row->Mappings.emplace_back(Args.MappingName, First.GetDisplayName(),
                                                        First.GetDisplayCategory(), Args.Slot, EKeys::Invalid);
  Added.SetCurrentKey(Args.NewKey);
  return true;
}

bool UEnhancedInputUserSettings::ResetAllPlayerKeysInRow(const FMapPlayerKeyArgs& Args) {
  UEnhancedPlayerMappableKeyProfile* Profile = FindProfileToEdit(Args);
  FKeyMappingRow* Row = Profile ? Profile->FindKeyMappingRowMutable(Args.MappingName) : nullptr;
  if (!Row) return false;
  for (FPlayerKeyMapping& Mapping : Row->Mappings) Mapping.ResetToDefault();
  return true;
}

void UEnhancedInputUserSettings::ApplySettings() { OnSettingsApplied.Broadcast(); }
