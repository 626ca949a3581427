/*
 * Registers the identity collection's path as an editable setting in the "Game" config and gives
 * read-only access to it through the class default object.
 */
#include "KestruneGame/Settings/QD_CharacterDeveloperSettings.h"

#include "KestruneGame/Settings/KestruneSettingsRegistrationHelpers.h"

using namespace SettingsRegistration;

QD_IMPLEMENT_CLASS(UQD_CharacterDeveloperSettings, KestruneGame) {
  R.Config("Game");
  QD_PROPERTY(R, GurrowIdentityDataCollection, ConfigEdit);
}

const UQD_CharacterDeveloperSettings* UQD_CharacterDeveloperSettings::Get() {
  return GetSettingsDefault<UQD_CharacterDeveloperSettings>();
}
