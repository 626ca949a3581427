#pragma once
// Authored population of points of interest: per location, how many of which archetype, as a
// count range; the location fragment that carries it with the place's difficulty.

#include "KestruneGame/PCG/QD_MicroBiomeReferences.h"
#include "Object/Range.h"
#include "Object/SubclassOf.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "QD_SpawningSettings.h"

struct FQD_POIPopulatorEntry : public FQD_PopulatorArchetypeEntry {
  QD_STRUCT_DERIVED(FQD_POIPopulatorEntry, FQD_PopulatorArchetypeEntry)
  // Only the two bound values are read, both as inclusive.
  FInt32Range CountRange = FInt32Range(1, 1);
};

class UQD_POIActorPopulationSettings : public UQD_ActorPopulationSettings {
  QD_CLASS(UQD_POIActorPopulationSettings, UQD_ActorPopulationSettings)
  TArray<FQD_POIPopulatorEntry> Populators;
};

class UQD_PopulationDensity_LocationFragment : public UQD_LocationFragment {
  QD_CLASS(UQD_PopulationDensity_LocationFragment, UQD_LocationFragment)
  TSubclassOf<UQD_DifficultyProvider> Difficulty;
  TObjectPtr<UQD_POIActorPopulationSettings> PopulationSettings;
};
