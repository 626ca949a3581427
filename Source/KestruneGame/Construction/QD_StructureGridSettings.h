#pragma once
// The structure grid's settings, in "Game".

#include "Framework/DeveloperSettings.h"
#include "Object/SoftObjectPath.h"

#include "KestruneGame/Construction/QD_StructureGridActor.h"

class UQD_StructureGridSettings : public UDeveloperSettings {
  QD_CLASS(UQD_StructureGridSettings, UDeveloperSettings)

  static const UQD_StructureGridSettings* Get();

  // The class of the runtime chunks the instance subsystem spawns; loaded by the asset manager
  // at start-up, never here.
  TSoftClassPtr<AQD_StructureGridActor> GridActorClass;
};
