#pragma once
// AKestruneCharacterSpawner: a placed actor that spawns characters; it stays on the machine
// that placed it and ticks only once enabled.

#include "World/Actor.h"

class AKestruneCharacterSpawner : public AActor {
  QD_CLASS(AKestruneCharacterSpawner, AActor)

  AKestruneCharacterSpawner();
};
