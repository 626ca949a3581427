/*
 * Passes the mapping contexts listed in the game settings to the player's enhanced input user
 * settings, then requests a rebuild of the control mappings. One handler does all of it, called by
 * the input subsystem's delegate and once directly at start, and it returns early while there are
 * no user settings. Deinitialize takes the binding off again.
 */
#include "KestruneGame/Input/QD_EnhancedInputLocalPlayerSubsystem.h"

#include "Input/EnhancedInputSubsystems.h"
#include "Object/Reflection.h"
#include "KestruneGame/Settings/QD_GameSettingSettings.h"
#include "KestruneGame/System/KestruneAssetManager.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UQD_EnhancedInputLocalPlayerSubsystem, KestruneGame) {
  QD_FUNCTION(R, HandleUserSettingsInitialized,
             FUNC_Native, {"Settings"});
}

void UQD_EnhancedInputLocalPlayerSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // Asking the collection for the input subsystem brings it up first, so its delegate exists to
  // bind to whatever the start order.
  if (auto* Input = Collection.InitializeDependency<UEnhancedInputLocalPlayerSubsystem>()) {
    Input->OnUserSettingsInitialized.AddUniqueDynamic(this, &UQD_EnhancedInputLocalPlayerSubsystem::HandleUserSettingsInitialized);
  }
  // The user settings may have been initialised before the binding above, and that broadcast would
  // have been missed. Null is fine here because the handler ignores its argument and fetches the
  // settings itself.
  HandleUserSettingsInitialized(nullptr);
}

void UQD_EnhancedInputLocalPlayerSubsystem::Deinitialize() {
  if (auto* Input = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(GetLocalPlayer())) {
    Input->OnUserSettingsInitialized.RemoveDynamic(this, &UQD_EnhancedInputLocalPlayerSubsystem::HandleUserSettingsInitialized);
  }
  Super::Deinitialize();
}

void UQD_EnhancedInputLocalPlayerSubsystem::HandleUserSettingsInitialized(UEnhancedInputUserSettings*) {
  auto* Input = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(GetLocalPlayer());
  UEnhancedInputUserSettings* Settings = Input ? Input->GetUserSettings() : nullptr;
  if (!Settings) return;
  const UQD_GameSettingSettings* GameSettings = UQD_GameSettingSettings::Get();
  for (const FQD_InputMappingContextAndPriority& Registration : GameSettings->InputMappingsToRegister) {
    const TSoftObjectPtr<UInputMappingContext>& Entry = Registration.InputMapping;
    UInputMappingContext* Context = Entry.Get();
    // A soft pointer that names an asset not yet in memory gives null without being a null
    // pointer. Only that case pays for a blocking load.
    if (!Context && !Entry.IsNull()) {
      Context = Cast<UInputMappingContext>(UKestruneAssetManager::LoadAssetSynchronously(Entry.ToSoftObjectPath()));
    }
    // A context that cannot be found or loaded is left out quietly.
    if (!IsValid(Context)) continue;
    UKestruneAssetManager::GetPtr()->AddLoadedAsset(Context, Context->GetName());
    Settings->RegisterInputMappingContext(Context);
  }
  FModifyContextOptions Options;
  // Keys held down during the rebuild are ignored until released, so a held key does not set off
  // an action it has just been mapped to.
  Options.bIgnoreAllPressedKeysUntilRelease = true;
  Input->RequestRebuildControlMappings(Options);
}
