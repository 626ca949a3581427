/*
 * While the locations subsystem is being saved, walks all locations and has the subsystem save
 * those whose level is loaded.
 */
#include "KestruneGame/Save/QD_LocationSubsystem_SaveLoadHandler.h"

#include "Object/Reflection.h"
#include "QD_Location.h"
#include "QD_LocationsWorldSubsystem.h"
#include "KestruneGame/Save/QD_LocationsSaveSubsystem.h"
#include "World/LevelStreaming.h"

QD_IMPLEMENT_CLASS(UQD_LocationSubsystem_SaveLoadHandler, KestruneGame) {}

void UQD_LocationSubsystem_SaveLoadHandler::OnSaved(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::OnSaved(Object, Record);
  auto* Subsystem = Cast<UQD_LocationsSaveSubsystem>(Object);
  if (!IsValid(Subsystem) || !Subsystem->LocationsWorldSubsystem) return;
  TArray<UQD_Location*> Locations;
  Subsystem->LocationsWorldSubsystem->GetAllLocations(Locations);
  for (UQD_Location* Location : Locations) {
    const ULevelStreaming* Streaming = Location->StreamingDynamic.Get();
    // The parent is the save being written, not the active one looked up for content changes.
    // PersistLocation still skips levels that are not visible or not yet restored.
    if (Streaming && Streaming->IsLevelLoaded()) Subsystem->PersistLocation(Location, /*bRestore=*/false, GetSaveLoadObject());
  }
}
