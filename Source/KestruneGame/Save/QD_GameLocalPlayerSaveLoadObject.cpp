/*
 * Registers the flag as a reflected property, marked for saving and visible to Blueprints.
 */
#include "KestruneGame/Save/QD_GameLocalPlayerSaveLoadObject.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_GameLocalPlayerSaveLoadObject, KestruneGame) {
  QD_PROPERTY(R, LocalPlayerInitialized,
             CPF_SaveGame | CPF_BlueprintVisible);
}
