/*
 * Runs the base's load hook first, then asks a valid map manager to restore its markers; anything
 * else is skipped.
 */
#include "KestruneGame/Save/QD_MapManager_SaveLoadHandler.h"

#include "Components/QD_MapManager.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_MapManager_SaveLoadHandler, KestruneGame) {}

void UQD_MapManager_SaveLoadHandler::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::OnLoaded(Object, Record);
  if (auto* Manager = Cast<UQD_MapManager>(Object); IsValid(Manager)) Manager->RestorePersistentMarkers();
}
