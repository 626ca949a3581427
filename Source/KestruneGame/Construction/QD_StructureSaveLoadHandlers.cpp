/*
 * Hooks construction into saving and loading: the instance subsystem and the grid actors each get
 * a handler that refreshes their state before the base handler's save step and acts on it again
 * after the base handler's load step.
 */
#include "KestruneGame/Construction/QD_StructureSaveLoadHandlers.h"

#include "KestruneGame/Construction/QD_StructureGridActor.h"
#include "KestruneGame/Construction/QD_StructureInstanceSubsystem.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_StructureInstanceSubsystem_SaveLoadHandler, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_StructureGridActor_SaveLoadHandler, KestruneGame) {}

void UQD_StructureInstanceSubsystem_SaveLoadHandler::PrepareSave(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  // Has to come first, so that the base handler meets the flushed snapshots and player records.
  if (auto* Subsystem = Cast<UQD_StructureInstanceSubsystem>(Object)) Subsystem->FlushModifiedInstances();
  Super::PrepareSave(Object, Record);
}

void UQD_StructureInstanceSubsystem_SaveLoadHandler::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::OnLoaded(Object, Record);
  if (auto* Subsystem = Cast<UQD_StructureInstanceSubsystem>(Object)) Subsystem->RestoreInstancesFromSave();
}

// False for a runtime chunk, and for an object that is not a grid actor.
bool UQD_StructureGridActor_SaveLoadHandler::CanSave(UObject* Object) {
  const auto* Grid = Cast<AQD_StructureGridActor>(Object);
  return Grid && !Grid->bIsRuntimeChunk && Super::CanSave(Object);
}

void UQD_StructureGridActor_SaveLoadHandler::PrepareSave(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  if (auto* Grid = Cast<AQD_StructureGridActor>(Object)) Grid->PrepareLegacyRecordsForSave();
  Super::PrepareSave(Object, Record);
}

void UQD_StructureGridActor_SaveLoadHandler::OnSaved(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::OnSaved(Object, Record);
  // Closes what PrepareLegacyRecordsForSave opened, once the base handler is done; the two calls
  // belong together.
  if (auto* Grid = Cast<AQD_StructureGridActor>(Object)) Grid->FinishLegacyRecordsSave();
}

void UQD_StructureGridActor_SaveLoadHandler::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::OnLoaded(Object, Record);
  auto* Grid = Cast<AQD_StructureGridActor>(Object);
  // Grids that are not inline are left alone here.
  if (Grid && Grid->IsInlineGrid()) Grid->MarkAllRecordsDirty();
}
