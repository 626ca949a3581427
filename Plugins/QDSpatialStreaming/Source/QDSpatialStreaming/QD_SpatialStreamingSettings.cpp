/*
 * Exposes the spatial loading settings to the configuration and looks up an asset's grids by its
 * soft object path.
 */
#include "QD_SpatialStreamingSettings.h"

#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_SpatialStreamingSettings, QDSpatialStreaming) {
  R.Config("Game");
  R.ClassFlags(CLASS_DefaultConfig);
  constexpr EPropertyFlags EditConfig = CPF_Edit | CPF_Config;
  QD_PROPERTY(R, StartStreamingOnBeginPlay, EditConfig);
  QD_PROPERTY(R, GridSettings, EditConfig);
  QD_PROPERTY(R, LevelInstanceGrids, EditConfig);
  QD_PROPERTY(R, UpdateRate, EditConfig);
  QD_PROPERTY(R, UpdateDistance, EditConfig);
  QD_PROPERTY(R, ObjectGrids, EditConfig);
}

bool UQD_SpatialStreamingSettings::GetGridNamesForObject(const UObject* Object, TArray<FName>& OutGridNames) const {
  if (!Object) return false;
  const FSoftObjectPath Path(Object);
  for (const FQD_ObjectGridSettings& Entry : ObjectGrids) {
    if (Entry.GridObject == Path) {
      // Replaces the caller's names rather than adding to them. Later entries for the same object
      // are not reached.
      OutGridNames = Entry.GridNames;
      return true;
    }
  }
  return false;
}
