/*
 * Registers the input mapping list and the key order asset as config properties in "Game" and
 * hands out the object that holds them.
 */
#include "KestruneGame/Settings/QD_GameSettingSettings.h"

#include "KestruneGame/Settings/QD_KeyBindingOrderDataAsset.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_InputMappingContextAndPriority, KestruneGame) { QD_PROPERTY(R, InputMapping, CPF_Edit); }

QD_IMPLEMENT_CLASS(UQD_GameSettingSettings, KestruneGame) {
  R.Config("Game");
  QD_PROPERTY(R, InputMappingsToRegister, CPF_Config | CPF_Edit);
  QD_PROPERTY(R, KeyBindingOrderAsset, CPF_Config | CPF_Edit);
}

// The pointer is not const, so a write through it changes the one default object that every caller
// shares.
UQD_GameSettingSettings* UQD_GameSettingSettings::Get() {
  return Cast<UQD_GameSettingSettings>(StaticClass()->GetDefaultObject());
}
