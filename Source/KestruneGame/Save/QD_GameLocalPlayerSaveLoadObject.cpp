#include "KestruneGame/Save/QD_GameLocalPlayerSaveLoadObject.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_GameLocalPlayerSaveLoadObject, KestruneGame) {
  R.Property("LocalPlayerInitialized", &UQD_GameLocalPlayerSaveLoadObject::LocalPlayerInitialized,
             CPF_SaveGame | CPF_BlueprintVisible);
}
