#pragma once
// Per-game options chosen before a world is hosted.

#include "Object/Class.h"

struct FQD_Mutators {
  QD_STRUCT(FQD_Mutators)

  int32 Seed = 0;
  int32 SpawnCharactersModifier = 0;
  bool SkipTutorial = false;
  bool UsePOICameras = false;

  bool operator==(const FQD_Mutators& Other) const = default;
};
