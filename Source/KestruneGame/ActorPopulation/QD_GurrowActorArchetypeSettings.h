#pragma once
// The default world's creature archetype: Gurrows of the "Character.Gurrow" actor type, spawned
// through character spawning, kept away from players, the start, each other and blocking volumes,
// and more plentiful where players gather. Archetypes are read from class defaults, which the
// game's documents cannot author, so this one is a class.

#include "QD_SpawningSettings.h"

class UQD_GurrowActorArchetypeSettings : public UQD_ActorArchetypeSettings {
  QD_CLASS(UQD_GurrowActorArchetypeSettings, UQD_ActorArchetypeSettings)
  UQD_GurrowActorArchetypeSettings();
  void PostInitProperties() override;

  static constexpr const char* ActorTypePath = "/Game/ActorPopulation/AT_Gurrow.AT_Gurrow";
};
