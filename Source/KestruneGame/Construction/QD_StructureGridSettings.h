#pragma once
// The structure grid's settings, in "Game".

#include "Framework/DeveloperSettings.h"
#include "Object/SoftObjectPath.h"
#include "World/Actor.h"

class UQD_StructureGridSettings : public UDeveloperSettings {
  QD_CLASS(UQD_StructureGridSettings, UDeveloperSettings)

  static const UQD_StructureGridSettings* Get();

  // The actor class that holds a world's structure grid.
  TSoftClassPtr<AActor> GridActorClass;
};
